/*
 * Builds the reference setup record once and uses it to test and patch records read from a
 * converter; also maps reply bytes and banner numbers to display texts. Only the first three bytes
 * of each channel block are compared. WithReferenceSettings replaces those bytes and the four-byte
 * header as well.
 */
#include "linksetup/ConverterRecord.h"

#include <algorithm>

namespace linksetup {

namespace {

// The bytes the wizard compares and replaces: the header and the first three bytes of each channel.
constexpr std::size_t HeaderSize = 4;
// Offsets of the two channel blocks inside the 124-byte record.
constexpr std::array<std::size_t, 2> ChannelStarts = { 20, 68 };
constexpr std::size_t ChannelSettingsSize = 3;

ConverterSetupRecord MakeReference()
{
    ConverterSetupRecord record {};
    // Writes a byte list at an offset; every byte not written stays zero.
    const auto put = [&record](std::size_t at, std::initializer_list<std::uint8_t> bytes) {
        std::copy(bytes.begin(), bytes.end(), record.begin() + static_cast<std::ptrdiff_t>(at));
    };
    put(0, { 0x00, 0x00, 0x00, 0xC0 });
    put(4, { 0xFF, 0xFF, 0xFF, 0xFF });
    put(8, { 0x00, 0x00, 0x00, 0x2D });
    put(20, { 0x4C, 0x00, 0x00 });
    put(24, { 0x11, 0x27 }); // 10001
    put(32, { 0xC0 });
    put(68, { 0x4C, 0x00, 0x00 });
    put(72, { 0x12, 0x27 }); // 10002
    put(80, { 0xC0 });
    return record;
}

} // namespace

const ConverterSetupRecord& ReferenceSetupRecord()
{
    // Built on the first call and shared after that.
    static const ConverterSetupRecord reference = MakeReference();
    return reference;
}

bool MatchesReference(const ConverterSetupRecord& record)
{
    const ConverterSetupRecord& reference = ReferenceSetupRecord();
    // Both channels must match. The header is not compared, so a record that differs only there
    // still matches.
    return std::all_of(ChannelStarts.begin(), ChannelStarts.end(), [&](std::size_t start) {
        return std::equal(record.begin() + start, record.begin() + start + ChannelSettingsSize,
            reference.begin() + start);
    });
}

ConverterSetupRecord WithReferenceSettings(ConverterSetupRecord record)
{
    const ConverterSetupRecord& reference = ReferenceSetupRecord();
    std::copy_n(reference.begin(), HeaderSize, record.begin());
    for (std::size_t start : ChannelStarts)
        std::copy_n(reference.begin() + start, ChannelSettingsSize, record.begin() + start);
    return record;
}

QString DeviceKindText(std::uint8_t firstByte)
{
    switch (firstByte) {
    case 0xAA:
        return QStringLiteral("QV-LPXE");
    case 0xAB:
        return QStringLiteral("QV-KELD");
    default:
        return LantronixKind;
    }
}

const std::vector<std::string>& GatewayBanners()
{
    // The order fixes the numbers: the first entry is banner 1, the last is banner 4, and
    // GatewayLineText uses the same numbering.
    static const std::vector<std::string> banners = { "QV-LPX ", "46TQ+", "QV-LPXE", "QV-KELD" };
    return banners;
}

QString GatewayLineText(int banner, bool secondPort)
{
    switch (banner) {
    case 1:
        // secondPort changes the text only for banners 1 and 2.
        return secondPort ? QStringLiteral(": Wireless QV-LPX Gateway") : QStringLiteral(": QV-LPX Gateway");
    case 2:
        return secondPort ? QStringLiteral(": Wireless 46TQ+ Gateway") : QStringLiteral(": 46TQ+ Gateway");
    case 3:
        return QStringLiteral(": QV-LPXE Gateway");
    case 4:
        return QStringLiteral(": QV-KELD Gateway");
    default:
        // 0, or any number outside 1 to 4.
        return QStringLiteral(": Gateway Not Present");
    }
}

} // namespace linksetup
