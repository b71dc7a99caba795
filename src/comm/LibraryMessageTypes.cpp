#include "comm/EngineBuild.h"

namespace comm {

LengthVerdict LibraryMessageLengthRule(
    const std::function<std::uint8_t(std::size_t)>& m, std::size_t frameAvail)
{
    const std::uint8_t type = m(3);
    auto length = [](std::size_t n) { return LengthVerdict { LengthVerdict::Length, n }; };
    switch (type) {
    case 3:
    case 18:
    case 19:
    case 37:
    case 42:
    case 51:
    case 52:
    case 76:
        return MessageLengthRule(m, frameAvail); // the program's additions
    case 10:
    case 46:
        return length(8);
    case 44:
        return length(12);
    case 66:
        return length(ReplyLength(type) + ((m(2) & 0x80) ? 10 : 0));
    case 69:
    case 70:
        return length(ReplyLength(type) + ((m(2) & 0x80) ? 2 : 0));
    case 200:
        return length(18);
    case 201:
        return length(10);
    default:
        if (type < 80)
            return length(ReplyLength(type));
        return { LengthVerdict::BadType, 0 };
    }
}

} // namespace comm
