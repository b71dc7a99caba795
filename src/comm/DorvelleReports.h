#pragma once
// The reports a Dorvelle 46TQ+ answers its properties dialog with, besides the configuration report
// (DorvelleSettings.h), the input configuration (ReaderIoRecords.h, short layout), the facility codes
// (FacilityCodeList.h, three-code form), the event-type exclusions (ExclusionBitmap.h) and the card
// status blocks (CardStatusBlock.h). Each reader takes a report as received ([0] destination, [1] source
// node, [2] flags, [3] type) with its length, gives none when the report is too short for its fields and
// reads no byte beyond it.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace comm {

// Reader status report (type 22): the door state in bits 0-4 of byte 5, the door schedule override in
// bit 1 of byte 4.
struct DorvelleDoorStatus {
    static constexpr int FirstNamedState = 7, LastNamedState = 21;

    int Node = 0;
    int DoorState = 0; // 0-31; 7 to 21 have names
    bool DoorScheduleDisabled = false;

    static std::optional<DorvelleDoorStatus> Read(const std::uint8_t* message, int length);
};

// Self test report (type 25): the fail bits of byte 5 and bits 6-7 of byte 2.
struct DorvelleSelfTest {
    static constexpr int Items = 6;
    // Clock RAM, Serial Eprom, RAM, Flash Eprom, System Clock, Sens/Hall Test.
    std::array<bool, Items> Failed {};

    static std::optional<DorvelleSelfTest> Read(const std::uint8_t* message, int length);
};

// Transaction statistics report (type 48): the transactions in memory at bytes 4-5, big-endian, and the
// memory used in percent at byte 7.
struct DorvelleTransStats {
    int Node = 0;
    int Transactions = 0;
    int PercentUsed = 0;

    static std::optional<DorvelleTransStats> Read(const std::uint8_t* message, int length);
};

// Group report (type 62): byte 4 bit 0 set when the panel is in the IN readers' group 224, bit 1 in the
// OUT readers' group 225. A panel in both reads as In.
struct DorvelleGroups {
    static constexpr int InGroup = 224, OutGroup = 225;
    enum class Primary { None, In, Out };

    int Node = 0;
    Primary Type = Primary::None;

    static std::optional<DorvelleGroups> Read(const std::uint8_t* message, int length);
};

// Time-date report (type 57), packed BCD: minute at byte 5, hour 6, day 8, month 9, two-digit year 10
// (below 90: 2000-2089, else 1990-1999). The values are decoded as they come; whether they form a date
// and a time is the reader's to judge.
struct DorvelleTimeDate {
    int Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0;

    bool ValidTime() const { return Hour >= 0 && Hour <= 23 && Minute >= 0 && Minute <= 59; }
    static std::optional<DorvelleTimeDate> Read(const std::uint8_t* message, int length);
};
int FromPackedBcd(std::uint8_t value);

// Reader ID report (type 54): the reader's name from byte 4, ended by a zero byte, at most 20 bytes.
std::optional<std::string> ReadDorvelleReaderName(const std::uint8_t* message, int length);

// Hall sensor report (type 64): thirty base values at bytes 4-63 and thirty current values at 64-123,
// 16-bit big-endian, sensor 1 first.
struct DorvelleHallReport {
    static constexpr int Sensors = 30;
    static constexpr int Lines = Sensors / 2;
    static constexpr int Bytes = 4 + 4 * Sensors;
    static constexpr int LowestGood = 593, HighestGood = 974;

    std::array<int, Sensors> Base {};
    std::array<int, Sensors> Current {};

    static std::optional<DorvelleHallReport> Read(const std::uint8_t* message, int length);
    // Whether base and current value of sensor index i (0-based) lie in the good range.
    bool Good(int i) const;
    // Display line k (1 to 15): sensor k on the left, k + 15 on the right, each with its mark ("*" when
    // out of range), number, base, current and absolute difference in hexadecimal; empty for another k.
    std::string Line(int k) const;
};

} // namespace comm
