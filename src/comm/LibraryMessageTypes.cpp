/*
 * Decides a received message's length for the library build. The program's own report and set
 * types go to MessageLengthRule, and a few types get fixed or flag-dependent lengths. Any other
 * code below 80 gets its base length from ReplyLength.
 */
#include "comm/EngineBuild.h"

namespace comm {

LengthVerdict LibraryMessageLengthRule(
    const std::function<std::uint8_t(std::size_t)>& m, std::size_t frameAvail)
{
    const std::uint8_t type = m(3);
    auto length = [](std::size_t n) { return LengthVerdict { LengthVerdict::Length, n }; };
    switch (type) {
    case MessageType::TransactionReport:
    case MessageType::CardStatusReport:
    case MessageType::SetCardStatus:
    case MessageType::SetHolidays:
    case MessageType::TagReport:
    case MessageType::FacReport:
    case MessageType::SetFac:
    case MessageType::PassThroughText:
        return MessageLengthRule(m, frameAvail); // the program's additions
    case MessageType::DownloadReaderSw:
    case MessageType::SetPinRange:
        return length(8);
    case MessageType::RequestPinRange:
        return length(12);
    case MessageType::PanelIdReport:
        // Bit 7 of byte [2] adds 10, so the base length 26 becomes 36.
        return length(ReplyLength(type) + ((m(2) & 0x80) ? 10 : 0));
    case MessageType::OutputConfigReport:
    case MessageType::SetOutputConfig:
        return length(ReplyLength(type) + ((m(2) & 0x80) ? 2 : 0));
    case MessageType::SetSerialNumber:
        return length(18);
    case MessageType::SetServiceHours:
        return length(10);
    default:
        // Codes 80 and above with no case here are BadType, even those that have a base length.
        if (type < 80)
            return length(ReplyLength(type));
        return { LengthVerdict::BadType, 0 };
    }
}

} // namespace comm
