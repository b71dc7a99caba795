#include "comm/MessageTypes.h"

#include <array>

namespace comm {

namespace {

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
    return type < BaseLengths.size() ? BaseLengths[type] : 0;
}

int BackoffClass(std::uint8_t type)
{
    switch (type) {
    case 1:
    case 11:
    case 13:
        return 1;
    case 3:
    case 4:
    case 10:
    case 18:
    case 19:
        return 2;
    case 7:
    case 15:
    case 25:
    case 28:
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
        case 3:
            n += ((m2 >> 2) & 0x3F) * 6;
            break;
        case 10:
        case 76:
            n += m2;
            break;
        case 18:
            if (frameAvail < 12)
                return waitAtOnce;
            n += (m(7) & 1) ? static_cast<std::uint8_t>(m(6) * 2) : m(6) / 2;
            break;
        case 19:
            if (frameAvail < 16)
                return waitAtOnce;
            n += (m(9) & 1) ? static_cast<std::uint8_t>(m(8) * 2) : CardStatusByteCount(m(8), m(10), m(11));
            break;
        case 33:
        case 34:
            if (m2 & 0x80)
                n += 28;
            break;
        case 37:
            if (frameAvail < 11)
                return waitAtOnce;
            n += (m(6) & 0x3F) * 3;
            if (n % 2 != 0)
                n += 1;
            break;
        case 42:
            n += (m2 & 0x3F) * 6;
            break;
        case 46:
            if ((m2 & 0x81) == 0) {
                const int first = m(6) * 256 + m(7);
                const int last = m(8) * 256 + m(9);
                n += static_cast<std::uint8_t>((last - first) * 4 + 4);
            }
            break;
        case 51:
        case 52:
            if (m2 == 3)
                n += 28;
            break;
        case 66:
            n += ((m2 & 0x80) ? 10 : 0) + ((m2 & 0x40) ? 2 : 0) + ((m2 & 0x20) ? 4 : 0);
            break;
        case 69:
        case 70:
            if (m2 & 0x80) {
                const int k = (m2 & 0x7F) == 0 ? 1 : (m2 & 0x7F);
                n += 12 * k - 10;
            }
            break;
        case 87:
        case 88:
            if (m2 & 0x80)
                n += 2;
            break;
        case 90:
            n += m2 * 2;
            break;
        default:
            break;
        }
        return length(n);
    }

    switch (type) {
    case 189:
        return length(40);
    case 190:
        return length(60);
    case 191:
        return length(m(2) + 20);
    case 192:
        return length(34);
    case 193:
        return length(18);
    case 194:
        return length(40);
    case 195:
        return length(16);
    case 196:
        return length(62);
    case 197:
        return length(54);
    case 200:
        return length(18);
    case 201:
        return length(10);
    case 202:
        return length(26);
    case 203:
        return length(74);
    default:
        return { LengthVerdict::BadType, 0 };
    }
}

} // namespace comm
