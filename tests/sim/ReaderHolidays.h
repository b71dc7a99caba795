#pragma once
// The holiday memory of the readers on one simulated line: each node keeps 132 bytes (holidays 1 to 32,
// the daylight-saving start and end dates, then bytes of its own) and a daylight-saving mode. It answers
// Request Holidays with the Holidays report of the page asked for (66 bytes each), and stores and
// acknowledges Set Holidays: page 0 from memory byte 0, page 1 from byte 66, 3 bytes per entry counted.
// A silent node answers nothing.
//
// Plug it into a PanelBus responder beside the other memories:
//     holidays.Answer(m).value_or(std::vector<sim::Bytes> {})
#include "sim/PanelBus.h"

#include <array>
#include <map>
#include <mutex>
#include <optional>

namespace sim {

class ReaderHolidays {
public:
    using Memory = std::array<std::uint8_t, 132>;

    void AddReader(std::uint8_t node, const Memory& memory = {}, std::uint8_t daylightMode = 0);
    void SetSilent(std::uint8_t node, bool silent);

    // The answers to a message for a reader of this line; none when it is not a holiday message or not
    // for a reader here.
    std::optional<std::vector<Bytes>> Answer(const ReceivedMessage& message);

    Memory HolidayMemory(std::uint8_t node) const;
    std::uint8_t DaylightMode(std::uint8_t node) const;
    // Every Set Holidays the node received, as received (acknowledged or not).
    std::vector<Bytes> SetMessages(std::uint8_t node) const;

private:
    struct Reader {
        Memory memory {};
        std::uint8_t daylightMode = 0;
        bool silent = false;
        std::vector<Bytes> received;
    };

    mutable std::mutex mutex_;
    std::map<std::uint8_t, Reader> readers_;
};

} // namespace sim
