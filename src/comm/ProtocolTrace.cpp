// TQVProtocolForm: trace lines describing received messages, and receive dumps.
#include "comm/TQVProtocolForm.h"

#include "comm/EngineTexts.h"
#include "comm/MessageTypes.h"

#include <algorithm>
#include <cstdio>

namespace comm {

// Writes two trace lines: the heading with the byte count, then the hex. The hex line needs 2 ×
// MaxDumpBytes + 1 characters to fit in LineSize.
void TQVProtocolForm::AddDebugHexDump(
    PortHandle handle, std::size_t count, const std::string& heading, const std::uint8_t* bytes)
{
    if (!trace_.On())
        return;
    char line[DebugTrace::LineSize];
    std::snprintf(line, sizeof line, "CH:%d %s%s%zu%s", handle, heading.c_str(),
        Text(EngineTextId::Received).c_str(), count, Text(EngineTextId::Bytes).c_str());
    trace_.Add(line);
    // Two hex digits a byte, cut to what one line holds.
    const std::size_t shown = std::min(count, DebugTrace::MaxDumpBytes);
    for (std::size_t i = 0; i < shown; ++i)
        std::snprintf(line + 2 * i, 3, "%02x", bytes[i]);
    // With 3 bytes shown, the terminator goes at index 6, after "0a1bff".
    line[2 * shown] = '\0';
    trace_.Add(line);
}

std::string TQVProtocolForm::TypeDescription(const std::uint8_t* message, std::size_t length) const
{
    const std::uint8_t destination = message[0];
    const std::uint8_t source = message[1];
    const std::uint8_t flags = message[2];
    const std::uint8_t type = message[3];
    const std::string name
        = type <= MessageType::HighestTabled ? Text(EngineTextId::MessageTypeNameBase + type) : std::string();
    char text[DebugTrace::LineSize];

    switch (type) {
    case MessageType::Ack: {
        // Acks from source 0, or with flags 0xC2, are traced by their plain name.
        if (source == 0 || flags == 0xC2)
            return name;
        // A hold control as built by TxRTTransControl becomes "Suspend" or "Unsuspend". Any other
        // ack with the high flag bit set becomes "Cancel".
        const bool holdType = (flags & 0x7F) == MessageType::RealTimeTransaction && destination == 0;
        if (flags & 0x80)
            return holdType ? "Suspend" : "Cancel";
        return holdType ? "Unsuspend" : name;
    }
    case MessageType::RealTimeTransaction:
    case MessageType::RealApbStatus:
        return source == PcNode ? name + " - Replicated from PC" : name;
    case MessageType::CardStatusReport:
        // The packet number is bytes [4] and [5], high byte first: 0x01, 0x02 gives 258, traced as
        // "pkt:00258".
        std::snprintf(text, sizeof text, "%s pkt:%05d", name.c_str(), message[4] * 256 + message[5]);
        return text;
    case MessageType::ReaderStatusReport: {
        // Only the low 5 bits are the state. States 7 to 21 have their own text, and every other
        // value shows the unknown text.
        const int state = message[5] & 0x1F;
        const int id = state >= 7 && state <= 21 ? EngineTextId::DoorStateBase + state
                                                 : EngineTextId::DoorStateUnknown;
        return name + " - Door state: " + Text(id);
    }
    case MessageType::PassThroughText: {
        // The text from byte [4] up to its zero or the end of the data.
        std::string carried;
        // Stops two bytes before the end, so the CRC never becomes part of the text.
        for (std::size_t i = 4; i + 2 < length && message[i] != 0; ++i)
            carried.push_back(static_cast<char>(message[i]));
        return name + (build_ == EngineBuild::Library ? " - Text: " : " ") + carried;
    }
    case MessageType::InputEventReport:
        return "189, Input Event report";
    case MessageType::SetPanelConfig:
        return "190, Set Panel config ";
    case MessageType::DownloadFirmware:
        return "191, Download firmware";
    case MessageType::ModifyWirelessReaders:
        return "192, Modify wireless readers ";
    case MessageType::RequestWirelessReaders:
        return "193, Request wireless readers report ";
    case MessageType::WirelessReport:
        // Flags 0 to 2 select the subtype. Any other value gives an empty description.
        switch (flags) {
        case 0:
            return "194, Wireless reader report";
        case 1:
            return "194, Wireless command report";
        case 2:
            return "194, Panel reader report";
        default:
            return {};
        }
    case MessageType::RequestPanelConfig:
        return "195, Request Panel config ";
    case MessageType::PanelConfigReport:
        return "196, Panel config report";
    case MessageType::SetWirelessConfig:
        return "197, Set wireless config ";
    default:
        return name;
    }
}

void TQVProtocolForm::DescribeMessage(PortHandle handle, const std::uint8_t* message, std::size_t length)
{
    // Messages shorter than 6 bytes are skipped, so header reads up to byte [5] stay inside the
    // message.
    if (!trace_.On() || length < 6)
        return;
    const TimeOfDay time = host_.LocalTimeOfDay();
    char line[DebugTrace::LineSize];
    const int used
        = std::snprintf(line, sizeof line, "%02d:%02d:%02d.%03d CH:%02d %03d<-%03d typ:", time.hour,
            time.minute, time.second, time.millisecond, handle, message[0], message[1]);
    // The prefix is cut to what was actually written into line, in case snprintf reports a longer
    // result.
    trace_.Add(
        std::string(line, std::min<std::size_t>(used, sizeof line - 1)) + TypeDescription(message, length));
}

} // namespace comm
