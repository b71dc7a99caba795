/*
 * Converts Dorvelle settings between the dialog's integers and the shared 10-byte configuration
 * record. Encode masks each value to its field before PanelConfigRecord packs it. Decode unpacks
 * through PanelConfigRecord and the limited-use form of the config tail. The report reader finds
 * that record at byte 18, after the serial, firmware and service-hours fields.
 */
#include "comm/DorvelleSettings.h"

#include "comm/PanelConfigRecord.h"

#include <algorithm>

namespace comm {

namespace {

constexpr int LastRemoteType = 2;
constexpr int LastHour = 23;
// This is the largest hour count whose quarter still fits a 16-bit word: 4 * 65535 + 3 divides
// down to 65535.
constexpr int MaxServiceHours = 4 * 0xFFFF + 3;

int Word(const std::uint8_t* m)
{
    return (m[0] << 8) | m[1];
}

} // namespace

std::optional<int> DorvelleBaudRate(int index)
{
    if (index < 0 || index >= static_cast<int>(DorvelleBaudRates.size()))
        return std::nullopt;
    return DorvelleBaudRates[static_cast<std::size_t>(index)];
}

DorvelleSettingsFault DorvelleSettings::FirstFault() const
{
    using F = DorvelleSettingsFault;
    const auto outside = [](int value, int low, int high) { return value < low || value > high; };
    if (outside(TimedApbMinutes, 0, DorvelleMaxMinutesOrSeconds))
        return F::TimedApb;
    if (outside(LatchSeconds, 0, DorvelleMaxMinutesOrSeconds))
        return F::Latch;
    if (!DorvelleBaudRate(BaudIndex))
        return F::BaudIndex;
    if (outside(RemoteReaderType, 0, LastRemoteType))
        return F::RemoteReaderType;
    if (outside(LimitedUseStart, 0, DorvelleTopCard) || outside(LimitedUseEnd, 0, DorvelleTopCard))
        return F::LimitedUseCard;
    if (LimitedUseStart > LimitedUseEnd)
        return F::LimitedUseOrder;
    // Example: start 100 and end 4099 differ by 3999 and pass, while end 4100 is one card too
    // many.
    if (LimitedUseEnd - LimitedUseStart > DorvelleLimitedUseSpan)
        return F::LimitedUseSpan;
    if (ForgiveHour && outside(*ForgiveHour, 0, LastHour))
        return F::ForgiveHour;
    return F::None;
}

std::array<std::uint8_t, 10> DorvelleSettings::Encode() const
{
    PanelConfigRecord record;
    // Settings without a fault already fit their fields: 30 needs five bits, a remote type of 2
    // needs two bits, and a baud index of 6 needs three.
    record.TimedApbMinutes = static_cast<std::uint8_t>(TimedApbMinutes & 0x1F);
    record.LatchSeconds = static_cast<std::uint8_t>(LatchSeconds & 0x1F);
    record.RemoteReaderType = static_cast<std::uint8_t>(RemoteReaderType & 0x03);
    record.TerminalBaudCode = static_cast<std::uint8_t>(BaudIndex & 0x07);
    ConfigTailValues tail;
    tail.LimitedUseStart = static_cast<std::uint16_t>(LimitedUseStart);
    tail.LimitedUseEnd = static_cast<std::uint16_t>(LimitedUseEnd);
    record.ModelBytes = ConfigTail(ConfigTailForm::LimitedUseRange, tail);
    // An absent hour goes out as ForgiveHourOff, and on the way back Decode keeps only hours 0 to
    // 23.
    record.ForgiveHour = ForgiveHour ? static_cast<std::uint8_t>(*ForgiveHour & 0x1F) : ForgiveHourOff;
    return record.Encode();
}

DorvelleSettings DorvelleSettings::Decode(const std::uint8_t* bytes)
{
    const PanelConfigRecord record = PanelConfigRecord::Decode(bytes);
    DorvelleSettings settings;
    settings.TimedApbMinutes = record.TimedApbMinutes;
    settings.LatchSeconds = record.LatchSeconds;
    // Clamping keeps a reported value within the 0 to 2 that FirstFault accepts.
    settings.RemoteReaderType = std::min<int>(record.RemoteReaderType, LastRemoteType);
    // The code is kept as it is, so a reported 7 later shows up as a BaudIndex fault.
    settings.BaudIndex = record.TerminalBaudCode;
    const ConfigTailValues tail = ReadConfigTail(ConfigTailForm::LimitedUseRange, record.ModelBytes);
    settings.LimitedUseStart = tail.LimitedUseStart;
    settings.LimitedUseEnd = tail.LimitedUseEnd;
    if (record.ForgiveHour <= LastHour)
        settings.ForgiveHour = record.ForgiveHour;
    return settings;
}

std::optional<DorvelleConfigReport> DorvelleConfigReport::Read(const std::uint8_t* m, int length)
{
    if (length < Bytes)
        return std::nullopt;
    DorvelleConfigReport report;
    report.Node = m[1];
    // Stops at the tenth byte or the first zero byte, so a serial number filling all ten bytes has
    // no terminator.
    for (int i = 4; i < 4 + SerialChars && m[i] != 0; ++i)
        report.SerialNumber += static_cast<char>(m[i]);
    report.FirmwareRevision = Word(m + 14);
    // Example: a word of 250 reports 1000 hours.
    report.ServiceHours = 4 * Word(m + 16);
    report.Settings = DorvelleSettings::Decode(m + 18);
    return report;
}

std::optional<std::uint16_t> DorvelleServiceHoursWord(int hours)
{
    if (hours < 0 || hours > MaxServiceHours)
        return std::nullopt;
    // Integer division drops the remainder: 1003 hours send 250, which reads back as 1000.
    return static_cast<std::uint16_t>(hours / 4);
}

std::array<std::uint8_t, DorvelleConfigReport::SerialChars> DorvelleSerialNumberData(const std::string& text)
{
    std::array<std::uint8_t, DorvelleConfigReport::SerialChars> data {};
    std::copy_n(text.begin(), std::min(text.size(), data.size()), data.begin());
    return data;
}

} // namespace comm
