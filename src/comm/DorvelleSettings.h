#pragma once
// The settings of a Dorvelle 46TQ+ (RDR_TYPE 1) as its properties dialog reads and writes them.
//
// DorvelleSettings is the 10-byte configuration record of Set Configuration (type 9) in the form this
// panel uses: the shared PanelConfigRecord with the limited-use card range in bytes 4-7 and the terminal
// baud index of the Dorvelle list (300 to 38400) in bits 5-7 of byte 2, carried as it is. The configuration
// report (type 8) of the panel carries, besides the record at bytes 18-27, the serial number text at
// bytes 4-13 (ended by a zero byte when shorter), the firmware revision x 100 at 14-15 and the service
// hours divided by 4 at 16-17, both big-endian.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace comm {

inline constexpr int DorvelleModel = 1;
// The terminal rates of the baud list, by the index the record carries.
inline constexpr std::array<int, 7> DorvelleBaudRates { 300, 1200, 2400, 4800, 9600, 19200, 38400 };
// The rate of a baud index; none for an index the list lacks (a report may carry 7).
std::optional<int> DorvelleBaudRate(int index);

inline constexpr int DorvelleMaxMinutesOrSeconds = 30; // timed anti-passback and latch, as labelled
inline constexpr int DorvelleTopCard = 65503;
inline constexpr int DorvelleLimitedUseSpan = 3999; // end - start of at most 4000 cards
inline constexpr int DorvelleFirstNode = 1, DorvelleLastNode = 223;

// The first setting that cannot be sent as it is, in the order the dialog's edits stand.
enum class DorvelleSettingsFault {
    None,
    TimedApb, // above 30 minutes
    Latch, // above 30 seconds
    BaudIndex, // not in the list
    RemoteReaderType, // not 0 to 2
    LimitedUseCard, // a card of the range outside 0 to 65503
    LimitedUseOrder, // start above end
    LimitedUseSpan, // more than 4000 cards
    ForgiveHour, // not 0 to 23
};

struct DorvelleSettings {
    int TimedApbMinutes = 0;
    int LatchSeconds = 0;
    int RemoteReaderType = 0; // 0 none, 1 in, 2 out; a reported 3 reads as out
    int BaudIndex = 0; // into DorvelleBaudRates
    int LimitedUseStart = 0;
    int LimitedUseEnd = 0;
    std::optional<int> ForgiveHour; // the daily anti-passback forgive hour 0-23; none: off (24 sent)

    bool operator==(const DorvelleSettings&) const = default;

    DorvelleSettingsFault FirstFault() const;
    // The record of Set Configuration; meant for settings without a fault.
    std::array<std::uint8_t, 10> Encode() const;
    // The record as a configuration report carries it (report bytes 18-27); a forgive hour above 23
    // reads as off.
    static DorvelleSettings Decode(const std::uint8_t* record);
};

struct DorvelleConfigReport {
    static constexpr int Bytes = 28;
    static constexpr int SerialChars = 10;

    int Node = 0; // the sender, byte 1
    std::string SerialNumber; // 8-bit characters up to the zero byte
    int FirmwareRevision = 0; // x 100: 223 is "2.23"
    int ServiceHours = 0; // the reported count x 4
    DorvelleSettings Settings;

    // A configuration report as received ([0] destination ... [3] type); none when it is shorter than
    // the record's end.
    static std::optional<DorvelleConfigReport> Read(const std::uint8_t* message, int length);
};

// The word of Set service hours (type 201): the hours divided by 4; none for hours below 0 or beyond what
// the panel can count.
std::optional<std::uint16_t> DorvelleServiceHoursWord(int hours);
// The ten data bytes of Set serial number (type 200): the text cut to ten bytes, zero bytes after it.
std::array<std::uint8_t, DorvelleConfigReport::SerialChars> DorvelleSerialNumberData(const std::string& text);

} // namespace comm
