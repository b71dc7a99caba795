/*
 * Converts the panel configuration between its fields and its 10-byte record, and reads and writes
 * the model-dependent bytes 4-7. Encode masks each field to its bit width and shifts it into
 * place, Decode masks and shifts the same bits back out, and ModelBytes pass through unchanged.
 * ConfigTailFormOf picks the layout of bytes 4-7, and ConfigTail and ReadConfigTail must be given
 * that same form.
 */
#include "comm/PanelConfigRecord.h"

namespace comm {

namespace {

constexpr int FortySixTqModel = 1;
constexpr int LpxeModel = 4;
constexpr int FirstLatchPolarityModel = 5;
constexpr int LpxeFixedModeRevision = 314;
constexpr int FortySixTqCodeOffset = 2;
constexpr int FortySixTqFastestIndex = 4; // 38400

} // namespace

std::array<std::uint8_t, 10> PanelConfigRecord::Encode() const
{
    std::array<std::uint8_t, 10> record {};
    // A value wider than its field loses its high bits: 10 minutes encodes as 0x50, and 33 encodes
    // like 1.
    record[0] = static_cast<std::uint8_t>((TimedApbMinutes & 0x1F) << 3);
    record[1] = static_cast<std::uint8_t>((LatchSeconds & 0x1F) | ((RemoteReaderType & 0x03) << 6));
    record[2] = static_cast<std::uint8_t>((TerminalBaudCode & 0x07) << 5);
    for (int i = 0; i < 4; ++i)
        record[4 + i] = ModelBytes[i];
    record[9] = static_cast<std::uint8_t>(ForgiveHour | (MenuDisabled ? 0x20 : 0));
    return record;
}

PanelConfigRecord PanelConfigRecord::Decode(const std::uint8_t* r)
{
    PanelConfigRecord record;
    record.TimedApbMinutes = static_cast<std::uint8_t>(r[0] >> 3);
    record.LatchSeconds = static_cast<std::uint8_t>(r[1] & 0x1F);
    record.RemoteReaderType = static_cast<std::uint8_t>(r[1] >> 6);
    record.TerminalBaudCode = static_cast<std::uint8_t>(r[2] >> 5);
    for (int i = 0; i < 4; ++i)
        record.ModelBytes[i] = r[4 + i];
    record.ForgiveHour = static_cast<std::uint8_t>(r[9] & 0x1F);
    record.MenuDisabled = (r[9] & 0x20) != 0;
    return record;
}

ConfigTailForm ConfigTailFormOf(int model, int swRev)
{
    // Model 5 and above is decided before any revision check. Model 4 needs revision 314 or more
    // (firmware x 100), so model 4 at 313 falls back to the limited-use range, as does every other
    // model.
    if (model >= FirstLatchPolarityModel)
        return ConfigTailForm::LatchPolarityAndMode;
    if (model == LpxeModel && swRev >= LpxeFixedModeRevision)
        return ConfigTailForm::ReaderModeFixed;
    return ConfigTailForm::LimitedUseRange;
}

std::array<std::uint8_t, 4> ConfigTail(ConfigTailForm form, const ConfigTailValues& values)
{
    switch (form) {
    case ConfigTailForm::LatchPolarityAndMode:
        return { static_cast<std::uint8_t>(values.LatchNormallyClosed ? 1 : 0), values.ReaderMode, 0, 0 };
    case ConfigTailForm::ReaderModeFixed:
        return { 0, values.ReaderMode, 17, 34 };
    case ConfigTailForm::LimitedUseRange:
        break;
    }
    // Each card number goes out big-endian: start 300 and end 1000 give 0x01 0x2C 0x03 0xE8, which
    // ReadConfigTail turns back into 300 and 1000.
    return { static_cast<std::uint8_t>(values.LimitedUseStart >> 8),
        static_cast<std::uint8_t>(values.LimitedUseStart & 0xFF), static_cast<std::uint8_t>(values.LimitedUseEnd >> 8),
        static_cast<std::uint8_t>(values.LimitedUseEnd & 0xFF) };
}

ConfigTailValues ReadConfigTail(ConfigTailForm form, const std::array<std::uint8_t, 4>& b)
{
    ConfigTailValues values;
    switch (form) {
    case ConfigTailForm::LatchPolarityAndMode:
        values.LatchNormallyClosed = b[0] & 1;
        values.ReaderMode = b[1];
        break;
    case ConfigTailForm::ReaderModeFixed:
        values.ReaderMode = b[1];
        break;
    case ConfigTailForm::LimitedUseRange:
        values.LimitedUseStart = static_cast<std::uint16_t>((b[0] << 8) | b[1]);
        values.LimitedUseEnd = static_cast<std::uint16_t>((b[2] << 8) | b[3]);
        break;
    }
    return values;
}

std::optional<std::uint8_t> TerminalBaudCodeFor(int model, int index)
{
    // For model 1 the code is the index plus 2, so index 2 (9600) gives code 4, and index 5 or 6
    // gives none. Other models use the index itself as the code.
    if (index < 0 || index >= TerminalBaudCount)
        return std::nullopt;
    if (model != FortySixTqModel)
        return static_cast<std::uint8_t>(index);
    if (index > FortySixTqFastestIndex)
        return std::nullopt;
    return static_cast<std::uint8_t>(index + FortySixTqCodeOffset);
}

} // namespace comm
