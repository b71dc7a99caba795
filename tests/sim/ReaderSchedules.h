#pragma once
// The schedule memory of the readers on one simulated line: each node keeps its time-zone blocks 0 to
// 15 (68 bytes each) and its anti-passback block (10 bytes). It answers Request Time Zone with the Time
// Zone report and Request APB with the APB report, and stores and acknowledges Set Time Zone and Set APB.
// A silent node answers nothing, as a reader that is switched off.
//
// Plug it into a PanelBus responder:
//     bus.SetResponder([&](const sim::ReceivedMessage& m) { return schedules.Answer(m).value_or(std::vector<sim::Bytes> {}); });
#include "sim/PanelBus.h"

#include <array>
#include <map>
#include <mutex>
#include <optional>
#include <set>

namespace sim {

class ReaderSchedules {
public:
    using ZoneBlock = std::array<std::uint8_t, 68>;
    using ApbBlock = std::array<std::uint8_t, 10>;
    static constexpr int Zones = 16;

    // Adds a reader (zeroed memory, APB byte 0 as given) to the line.
    void AddReader(std::uint8_t node, std::uint8_t apbByte0 = 0);
    void SetSilent(std::uint8_t node, bool silent);

    // The answers to a message addressed to a reader of this line; none when the message is not one of
    // the four schedule messages or not for a reader here (so other responders may answer it).
    std::optional<std::vector<Bytes>> Answer(const ReceivedMessage& message);

    ZoneBlock Zone(std::uint8_t node, int zone) const;
    void SetZone(std::uint8_t node, int zone, const ZoneBlock& block);
    ApbBlock Apb(std::uint8_t node) const;
    void SetApb(std::uint8_t node, const ApbBlock& block);
    // The flags byte ([2]) of the last Set APB the node stored.
    std::uint8_t LastApbFlags(std::uint8_t node) const;

private:
    struct Reader {
        std::array<ZoneBlock, Zones> zones {};
        ApbBlock apb {};
        std::uint8_t lastApbFlags = 0;
        bool silent = false;
    };

    mutable std::mutex mutex_;
    std::map<std::uint8_t, Reader> readers_;
};

} // namespace sim
