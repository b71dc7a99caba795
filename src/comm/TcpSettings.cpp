/*
 * Converts a panel's TCP/IP settings and bus biasing between record fields and the bytes the
 * panels send and receive. Encode writes each address as fixed-width text through Ipv4Text into
 * its 16-byte slot and adds the gateway port only when one is set, and Flags gives the matching
 * flags byte. ReadReport goes the other way: it reads each zero-terminated text with FieldText and
 * checks it with ParseIpv4. Both report readers check the length first and return no record for a
 * message that is too short.
 */
#include "comm/TcpSettings.h"

#include <cstdio>

namespace comm {

namespace {

// Offsets and widths within a TCP/IP report: four 16-byte address texts start at byte 4 and end at
// 68, where the 18-byte MAC text starts, and the port follows it at 86.
constexpr int ReportTextsAt = 4;
constexpr int TextBytes = 16;
constexpr int MacAt = 68;
constexpr int MacBytes = 18;
constexpr int ReportPortAt = 86;

// Strips leading and trailing blanks only; a text of nothing but blanks becomes empty, which
// ParseIpv4 then refuses.
std::string Trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Reads at most field bytes from at and stops at the first zero byte, so a field with no
// terminator gives all of its bytes.
std::string FieldText(const std::uint8_t* m, int at, int field)
{
    std::string text;
    for (int k = at; k < at + field && m[k] != 0; ++k)
        text += static_cast<char>(m[k]);
    return text;
}

} // namespace

std::optional<Ipv4Groups> ParseIpv4(const std::string& text)
{
    Ipv4Groups groups {};
    std::size_t start = 0;
    for (int i = 0; i < 4; ++i) {
        const std::size_t dot = text.find('.', start);
        // The first three groups must each end at a dot and the fourth must not, so "1.2.3" and
        // "1.2.3.4.5" are both refused.
        if ((i < 3) != (dot != std::string::npos))
            return std::nullopt;
        const std::string group = Trimmed(text.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (group.empty() || group.size() > 3 || group.find_first_not_of("0123456789") != std::string::npos)
            return std::nullopt;
        groups[i] = std::stoi(group);
        if (groups[i] > 255)
            return std::nullopt;
        start = dot + 1;
    }
    return groups;
}

std::string Ipv4Text(const Ipv4Groups& groups)
{
    char text[TextBytes];
    // Masking keeps each group at three digits, so the text is always 15 characters and its
    // terminator fits the 16-byte buffer.
    std::snprintf(text, sizeof text, "%03d.%03d.%03d.%03d", groups[0] & 0xFF, groups[1] & 0xFF, groups[2] & 0xFF,
        groups[3] & 0xFF);
    return text;
}

std::uint8_t TcpSettingsRecord::Flags() const
{
    // The port flag follows whether GatewayPort holds a value, so Flags and EncodedSize always
    // agree on whether the last two bytes are sent.
    return static_cast<std::uint8_t>((GatewayPort ? PortPresent : 0) | (UdpBroadcastsOff ? UdpDisabled : 0));
}

std::array<std::uint8_t, TcpSettingsRecord::Bytes> TcpSettingsRecord::Encode() const
{
    std::array<std::uint8_t, Bytes> record {};
    const Ipv4Groups* fields[] = { &Address, &SubnetMask, &DefaultGateway, &DnsServer };
    for (int f = 0; f < 4; ++f) {
        // Each text is copied without its terminator; the zero-filled array supplies the zero at
        // the end of each slot.
        const std::string text = Ipv4Text(*fields[f]);
        for (std::size_t k = 0; k < text.size(); ++k)
            record[f * TextBytes + k] = static_cast<std::uint8_t>(text[k]);
    }
    // Without a port, bytes 64 and 65 stay zero, and EncodedSize leaves them out.
    if (GatewayPort) {
        record[AddressBytes] = static_cast<std::uint8_t>(*GatewayPort & 0xFF);
        record[AddressBytes + 1] = static_cast<std::uint8_t>((*GatewayPort >> 8) & 0xFF);
    }
    return record;
}

std::optional<TcpSettingsRecord> TcpSettingsRecord::ReadReport(const std::uint8_t* message, int length)
{
    // This check covers all four texts and the MAC field, so every FieldText read stays inside the
    // message; the port needs its own length check below.
    if (length < MacAt + MacBytes)
        return std::nullopt;
    TcpSettingsRecord record;
    Ipv4Groups* fields[] = { &record.Address, &record.SubnetMask, &record.DefaultGateway, &record.DnsServer };
    for (int f = 0; f < 4; ++f) {
        const std::optional<Ipv4Groups> groups = ParseIpv4(FieldText(message, ReportTextsAt + f * TextBytes, TextBytes));
        if (!groups)
            return std::nullopt;
        *fields[f] = *groups;
    }
    record.MacAddress = FieldText(message, MacAt, MacBytes);
    const std::uint8_t flags = message[2];
    record.UdpBroadcastsOff = (flags & UdpDisabled) != 0;
    if ((flags & PortPresent) && length >= ReportPortAt + 2)
        record.GatewayPort = message[ReportPortAt] | (message[ReportPortAt + 1] << 8);
    return record;
}

std::array<std::uint8_t, 2> BusBiasSettings::Encode() const
{
    return { static_cast<std::uint8_t>(CommandBus ? 1 : 0), static_cast<std::uint8_t>(PeripheralBus ? 1 : 0) };
}

std::optional<BusBiasSettings> BusBiasSettings::ReadReport(const std::uint8_t* message, int length)
{
    // Byte 2 holds the firmware flag and bytes 4 and 5 the two biases; the initializer order
    // follows CommandBus, PeripheralBus, FirmwareUpdates.
    if (length < 6)
        return std::nullopt;
    return BusBiasSettings { message[4] != 0, message[5] != 0, message[2] != 0 };
}

} // namespace comm
