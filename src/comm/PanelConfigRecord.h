#pragma once
// The 10-byte panel configuration record of Set Configuration (type 9), as the configuration report
// (type 8) carries it in its bytes 18-27: timed anti-passback minutes in bits 3-7 of byte 0, the latch
// seconds in bits 0-4 and the remote reader type in bits 6-7 of byte 1, the terminal baud code in bits
// 5-7 of byte 2, four model-dependent bytes 4-7 and the daily anti-passback forgive hour in byte 9 (24:
// off). Bytes 3 and 8 go out as 0.
#include <array>
#include <cstdint>
#include <optional>

namespace comm {

inline constexpr std::uint8_t ForgiveHourOff = 24;
// The terminal rates a record offers, by index: 2400, 4800, 9600, 19200, 38400, 57600, 115200.
inline constexpr int TerminalBaudCount = 7;

struct PanelConfigRecord {
    std::uint8_t TimedApbMinutes = 0; // 0-31
    std::uint8_t LatchSeconds = 0; // 0-31
    std::uint8_t RemoteReaderType = 0; // 0 none, 1 in, 2 out
    std::uint8_t TerminalBaudCode = 0; // 0-7
    std::array<std::uint8_t, 4> ModelBytes {}; // bytes 4-7, see ConfigTail below
    std::uint8_t ForgiveHour = ForgiveHourOff; // bits 0-4 of byte 9
    bool MenuDisabled = false; // bit 5 of byte 9

    std::array<std::uint8_t, 10> Encode() const;
    // The record as a configuration report carries it (report bytes 18-27).
    static PanelConfigRecord Decode(const std::uint8_t* record);
};

// The panel's lockdown flag: bit 0 of record byte 3 in a report (the record sent carries 0 there).
inline bool LockdownFlagOf(const std::uint8_t* record)
{
    return record[3] & 1;
}

// What bytes 4-7 carry for a reader of that model (RDR_TYPE) and firmware revision x 100.
enum class ConfigTailForm {
    LimitedUseRange, // start and end card, big-endian
    LatchPolarityAndMode, // models 5 and above: latch relay normally closed, reader mode, 0, 0
    ReaderModeFixed, // model 4 from firmware 3.14: 0, reader mode, 17, 34
};
ConfigTailForm ConfigTailFormOf(int model, int swRev);

struct ConfigTailValues {
    std::uint16_t LimitedUseStart = 0;
    std::uint16_t LimitedUseEnd = 0;
    bool LatchNormallyClosed = false;
    std::uint8_t ReaderMode = 0; // 0 cards only, 1 cards and PIN
};
std::array<std::uint8_t, 4> ConfigTail(ConfigTailForm form, const ConfigTailValues& values);
// The values bytes 4-7 carry in that form; what the form does not carry stays 0.
ConfigTailValues ReadConfigTail(ConfigTailForm form, const std::array<std::uint8_t, 4>& bytes);

// The terminal baud code for the rate at that index (0-6) on a reader of that model; none when the model
// cannot take the rate (the 46TQ+, model 1, runs 2400 to 38400 as codes 2 to 6).
std::optional<std::uint8_t> TerminalBaudCodeFor(int model, int index);

} // namespace comm
