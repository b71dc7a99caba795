/*
 * Holds the per-code facts the engine needs: base lengths, back-off classes, which messages carry
 * a password value, and the length rule applied while frames are extracted. MessageLengthRule
 * starts from the base length of codes up to 102. It then adds the variable part that flag byte
 * [2] or a count in the data names. Codes from 189 on get fixed lengths instead.
 */
#include "comm/MessageTypes.h"

#include <array>

namespace comm {

namespace {

// This table is indexed by type code. Entry n is the whole length of code n with no variable data,
// e.g. 8 for a plain request such as code 2.
constexpr std::array<std::uint8_t, 103> BaseLengths = {
    6, 6, 8, 6, 6, 8, 10, 8, 30, 18, // 0..9
    12, 16, 32, 6, 36, 6, 12, 12, 12, 14, // 10..19
    20, 8, 8, 10, 8, 10, 12, 10, 76, 78, // 20..29
    24, 16, 8, 92, 94, 8, 74, 10, 8, 16, // 30..39
    18, 8, 6, 10, 8, 8, 12, 8, 10, 8, // 40..49
    8, 12, 14, 8, 26, 28, 8, 14, 8, 14, // 50..59
    16, 8, 10, 8, 126, 8, 26, 28, 8, 16, // 60..69
    18, 10, 108, 8, 8, 10, 6, 8, 18, 20, // 70..79
    8, 8, 10, 8, 8, 10, 8, 88, 72, 8, // 80..89
    18, 8, 90, 92, 8, 40, 42, 8, 8, 10, // 90..99
    8, 38, 14, // 100..102
};

// Type 19's count of status bytes: card pairs (1,2), (3,4), ... that the range touches, made even.
std::size_t CardStatusByteCount(std::uint8_t m8, std::uint8_t m10, std::uint8_t m11)
{
    // Example: cards 2..5 (first 2, count 4) give last 5 and d 3, so 5/2 + 1 = 3 pairs, made even
    // to 4. Cards 1..4 give 2.
    const int first = m10 * 256 + m11;
    const int count = m8;
    const int last = (first + count - 1) & 0xFFFF;
    const int d = last - first;
    int bytes = (first % 2 != 0) ? (d + 1) / 2 + (d + 1) % 2 : (d + 2) / 2 + d % 2;
    if (bytes % 2 != 0)
        bytes += 1;
    return static_cast<std::uint8_t>(bytes);
}

} // namespace

std::size_t ReplyLength(std::uint8_t type)
{
    // Codes 103..255 give 0, even those with a fixed length in MessageLengthRule.
    return type < BaseLengths.size() ? BaseLengths[type] : 0;
}

int BackoffClass(std::uint8_t type)
{
    switch (type) {
    case MessageType::NodeIdUsed:
    case MessageType::TimeSynch:
    case MessageType::PcLogonStatus:
        return 1;
    case MessageType::TransactionReport:
    case MessageType::Ack:
    case MessageType::DownloadReaderSw:
    case MessageType::CardStatusReport:
    case MessageType::SetCardStatus:
        return 2;
    case MessageType::RequestConfiguration:
    case MessageType::ReTransmitLastMsg:
    case MessageType::SelfTestReport:
    case MessageType::TimeZoneReport:
        return 3;
    default:
        return 4;
    }
}

bool HasPasswordField(std::uint8_t type)
{
    switch (type) {
    case MessageType::Ack:
    case MessageType::ReTransmitLastMsg:
    case MessageType::PassThroughText:
    case MessageType::RealTimeTransaction:
    case MessageType::RealApbStatus:
    case MessageType::InputEventReport:
        return false;
    default:
        return true;
    }
}

LengthVerdict MessageLengthRule(const std::function<std::uint8_t(std::size_t)>& m, std::size_t frameAvail)
{
    const std::uint8_t type = m(3);
    auto length = [](std::size_t n) { return LengthVerdict { LengthVerdict::Length, n }; };
    const LengthVerdict waitAtOnce { LengthVerdict::WaitAtOnce, 0 };

    if (type <= MessageType::HighestTabled) {
        std::size_t n = BaseLengths[type];
        const std::uint8_t m2 = m(2);
        switch (type) {
        case MessageType::TransactionReport:
            // Bits 2..7 of byte [2] count six-byte records: 0x0C gives 3, so the length is 6 + 18
            // = 24.
            n += ((m2 >> 2) & 0x3F) * 6;
            break;
        case MessageType::DownloadReaderSw:
        case MessageType::PassThroughText:
            n += m2;
            break;
        case MessageType::CardStatusReport:
            // 12 frame bytes are the 4 preamble bytes plus message bytes [0..7], enough to read
            // [6] and [7].
            if (frameAvail < 12)
                return waitAtOnce;
            // Bit 0 of byte [7] picks two bytes per card (kept to 8 bits) or half a byte per card.
            // For example, [6] = 10 with the bit clear adds 5 to the base 12.
            n += (m(7) & 1) ? static_cast<std::uint8_t>(m(6) * 2) : m(6) / 2;
            break;
        case MessageType::SetCardStatus:
            if (frameAvail < 16)
                return waitAtOnce;
            n += (m(9) & 1) ? static_cast<std::uint8_t>(m(8) * 2) : CardStatusByteCount(m(8), m(10), m(11));
            break;
        case MessageType::InputConfigReport:
        case MessageType::SetInputConfig:
            if (m2 & 0x80)
                n += 28;
            break;
        case MessageType::SetHolidays:
            if (frameAvail < 11)
                return waitAtOnce;
            // Three bytes per holiday, padded to an even length: 5 holidays give 10 + 15 = 25,
            // then 26.
            n += (m(6) & 0x3F) * 3;
            if (n % 2 != 0)
                n += 1;
            break;
        case MessageType::TagReport:
            n += (m2 & 0x3F) * 6;
            break;
        case MessageType::SetPinRange:
            if ((m2 & 0x81) == 0) {
                const int first = m(6) * 256 + m(7);
                const int last = m(8) * 256 + m(9);
                // Four bytes per number in the range, kept to 8 bits: first 100 and last 104 add
                // 20 to the base 12.
                n += static_cast<std::uint8_t>((last - first) * 4 + 4);
            }
            break;
        case MessageType::FacReport:
        case MessageType::SetFac:
            if (m2 == 3)
                n += 28;
            break;
        case MessageType::PanelIdReport:
            // Bits 7, 6 and 5 add 10, 2 and 4; with all three set, the base 26 becomes 42.
            n += ((m2 & 0x80) ? 10 : 0) + ((m2 & 0x40) ? 2 : 0) + ((m2 & 0x20) ? 4 : 0);
            break;
        case MessageType::OutputConfigReport:
        case MessageType::SetOutputConfig:
            if (m2 & 0x80) {
                // A count of 0 in the low bits is taken as 1. Byte [2] = 0xFF gives k = 127 and 18
                // + 1524 - 10 = 1532 for type 70, which is MaxReceivedMessageLength.
                const int k = (m2 & 0x7F) == 0 ? 1 : (m2 & 0x7F);
                n += 12 * k - 10;
            }
            break;
        case MessageType::TcpReport:
        case MessageType::SetTcpIp:
            if (m2 & 0x80)
                n += 2;
            break;
        case MessageType::DeviceStatusReport:
            n += m2 * 2;
            break;
        default:
            break;
        }
        return length(n);
    }

    // Codes above 102 have fixed lengths here, except DownloadFirmware, whose length depends on
    // byte [2]. Codes with no case, 103..188 among them, are BadType.
    switch (type) {
    case MessageType::InputEventReport:
        return length(40);
    case MessageType::SetPanelConfig:
        return length(60);
    case MessageType::DownloadFirmware:
        return length(m(2) + 20);
    case MessageType::ModifyWirelessReaders:
        return length(34);
    case MessageType::RequestWirelessReaders:
        return length(18);
    case MessageType::WirelessReport:
        return length(40);
    case MessageType::RequestPanelConfig:
        return length(16);
    case MessageType::PanelConfigReport:
        return length(62);
    case MessageType::SetWirelessConfig:
        return length(54);
    case MessageType::SetSerialNumber:
        return length(18);
    case MessageType::SetServiceHours:
        return length(10);
    case MessageType::SetMacAddress:
        return length(26);
    case MessageType::SetTcpParameters:
        return length(74);
    default:
        return { LengthVerdict::BadType, 0 };
    }
}

} // namespace comm
