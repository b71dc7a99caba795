/*
 * Gives the fixed length of each message type the panel utility adds, and passes any other type
 * below 100 to MessageLengthRule; an unlisted type of 100 or more comes back as BadType. The
 * message is read through the accessor m, and only byte 3, the type, is read here.
 */
#include "comm/EngineBuild.h"

namespace comm {

LengthVerdict UtilityMessageLengthRule(
    const std::function<std::uint8_t(std::size_t)>& m, std::size_t frameAvail)
{
    const std::uint8_t type = m(3);
    auto length = [](std::size_t n) { return LengthVerdict { LengthVerdict::Length, n }; };
    switch (type) {
    case MessageType::DownloadReaderSw:
    case MessageType::SetPinRange:
        return length(8);
    case MessageType::RequestPinRange:
        return length(12);
    case MessageType::DeviceStatusReport:
        return length(50);
    case MessageType::SetSerialNumber:
        return length(18);
    case MessageType::SetServiceHours:
        return length(10);
    case MessageType::SetMacAddress:
        return length(26);
    case MessageType::SetTcpParameters:
        return length(74);
    case MessageType::RequestProductionParams:
    case MessageType::ResetPanel:
        return length(8);
    case MessageType::ProductionParamsReport:
        return length(40);
    default:
        // frameAvail is used only by the shared rule, since every utility type listed here has a
        // fixed length.
        if (type < 100)
            return MessageLengthRule(m, frameAvail);
        return { LengthVerdict::BadType, 0 };
    }
}

} // namespace comm
