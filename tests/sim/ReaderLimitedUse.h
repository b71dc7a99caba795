#pragma once
// The limited-use entries of the extended panels on one simulated line: each node keeps a 2-byte entry
// per card (value bits 0-7 in the low byte, value bit 8 and the type in the high byte). Program Limited
// Use stores the entry of its card range and is acknowledged; Request Card Status is answered with the
// range's zone block and, once the PC acknowledges it, the limited-use block flagged as the last. A
// silent node answers nothing; a refusing node acknowledges Program Limited Use with bit 7 set and keeps
// its entries; a node can acknowledge as another node.
//
// Plug it into a PanelBus responder beside the other per-feature parts.
#include "sim/PanelBus.h"

#include <map>
#include <mutex>
#include <optional>
#include <set>

namespace sim {

class ReaderLimitedUse {
public:
    void AddReader(std::uint8_t node);
    void SetSilent(std::uint8_t node, bool silent);
    void SetRefusing(std::uint8_t node, bool refusing);
    void SetAnswerNode(std::uint8_t node, std::uint8_t answerAs); // 0: its own
    void SetEntry(std::uint8_t node, int card, int type, int value);
    // The entry as stored: type and 9-bit value; none when the card has none.
    std::optional<std::pair<int, int>> Entry(std::uint8_t node, int card) const;

    std::optional<std::vector<Bytes>> Answer(const ReceivedMessage& message);

private:
    struct Reader {
        std::map<int, std::pair<std::uint8_t, std::uint8_t>> entries; // card -> (high, low)
        bool silent = false;
        bool refusing = false;
        std::uint8_t answerAs = 0;
        // The range whose limited-use block waits for the acknowledgement of the zone block.
        std::optional<std::pair<int, int>> pending;
    };
    Bytes LimitedUseBlock(std::uint8_t node, const Reader& reader, int first, int last) const;

    mutable std::mutex mutex_;
    std::map<std::uint8_t, Reader> readers_;
};

} // namespace sim
