#pragma once
// The event memory statistics of the readers on one simulated line: each answers Request trans stats
// (47) with how many events it holds and how full its memory is (report 48), and Clear trans buffer (49)
// empties it (acknowledged). On demand a reader leaves its statistics requests unanswered.
//
// Plug it into a PanelBus responder beside the other simulated parts of the readers.
#include "sim/PanelBus.h"

#include <map>
#include <mutex>
#include <optional>

namespace sim {

class ReaderEventStats {
public:
    void AddReader(std::uint8_t node, int events, int percentUsed);
    void SetSilent(std::uint8_t node, bool silent);
    int Events(std::uint8_t node) const;
    int Clears(std::uint8_t node) const;

    std::optional<std::vector<Bytes>> Answer(const ReceivedMessage& message);

private:
    struct Reader {
        int events = 0;
        int percentUsed = 0;
        int clears = 0;
        bool silent = false;
    };
    mutable std::mutex mutex_;
    std::map<std::uint8_t, Reader> readers_;
};

} // namespace sim
