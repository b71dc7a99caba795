#pragma once
// The card memory of the readers on one simulated line: each node keeps a 4-bit time zone per card
// (written by Program Cards and Set Card Status), its card time stamp and, for PIN panels, a PIN slot
// per card. It answers Request Time Stamp with the Time Stamp report and acknowledges Program Cards,
// Set Card Status, Set Time Stamp and Set PIN Range (node 0 reaches every reader, unacknowledged).
// On demand a reader is silent, refuses (bit 7) the next Set Card Status it gets, or has its
// acknowledgements come from another node, or refuses (bit 7) every Program Cards and keeps its memory.
//
// Plug it into a PanelBus responder:
//     bus.SetResponder([&](const sim::ReceivedMessage& m) { return cards.Answer(m).value_or(std::vector<sim::Bytes> {}); });
#include "sim/PanelBus.h"

#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace sim {

class ReaderCards {
public:
    using Zones = std::array<std::uint8_t, 65536>;
    using Pins = std::array<std::uint32_t, 65536>;

    void AddReader(std::uint8_t node, std::uint32_t stamp = 0);
    void SetSilent(std::uint8_t node, bool silent);
    // The next Set Card Status is stored but acknowledged with bit 7 set.
    void RefuseNextBlock(std::uint8_t node);
    void SetRefuseProgramming(std::uint8_t node, bool refuse);
    // Acknowledgements and reports of node name another node (0: its own).
    void SetAnswerNode(std::uint8_t node, std::uint8_t answerAs);
    // Forgets every card and the stamp, as after a memory reset.
    void ResetMemory(std::uint8_t node);

    std::optional<std::vector<Bytes>> Answer(const ReceivedMessage& message);

    std::uint8_t Zone(std::uint8_t node, int card) const;
    std::map<int, int> CardsWithAccess(std::uint8_t node) const;
    std::uint32_t Stamp(std::uint8_t node) const;
    std::map<int, std::uint32_t> PinsSet(std::uint8_t node) const;
    // Messages of these types the node stored (broadcasts included).
    int Count(std::uint8_t node, std::uint8_t type) const;
    int PinClears(std::uint8_t node) const;

private:
    struct Reader {
        std::unique_ptr<Zones> zones = std::make_unique<Zones>();
        std::unique_ptr<Pins> pins = std::make_unique<Pins>();
        std::uint32_t stamp = 0;
        bool silent = false;
        bool refuseNext = false;
        bool refuseProgramming = false;
        std::uint8_t answerAs = 0;
        std::map<std::uint8_t, int> counts;
        int pinClears = 0;
    };
    void Store(Reader& reader, const Bytes& m);

    mutable std::mutex mutex_;
    std::map<std::uint8_t, Reader> readers_;
};

} // namespace sim
