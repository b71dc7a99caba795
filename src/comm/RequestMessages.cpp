// TQVProtocolForm: the builders of panel requests and short commands.
#include "comm/Crc16.h"
#include "comm/MessageTypes.h"
#include "comm/TQVProtocolForm.h"

#include <charconv>
#include <optional>

namespace comm {

namespace {

// The value of a text that reads wholly as a decimal integer (optionally signed), or nothing.
std::optional<std::int32_t> IntegerOf(const std::string& text)
{
    // Uses c_str with its own length, so an embedded zero ends the text there.
    const char* first = text.c_str();
    const char* last = first + std::char_traits<char>::length(first);
    // from_chars rejects a leading '+', so one is skipped unless it stands alone or comes before
    // '-'. "+42" reads 42, while "+" and "+-5" fail.
    if (first != last && *first == '+' && last - first > 1 && first[1] != '-')
        ++first;
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    // The whole text must parse: "42x", an empty text and values outside the 32-bit range all give
    // nothing.
    if (error != std::errc() || end != last || first == last)
        return std::nullopt;
    return value;
}

constexpr char PassThroughTestText[] = "\n\rThis is a test of the Pass Through Message\n\r";

} // namespace

// ---- Requests ----

void TQVProtocolForm::TxRequestConfig(PortHandle handle, std::uint8_t node)
{
    // Like TxRequestRdrId, this passes true for the last QueueRequest flag, which the other
    // requests leave at its default.
    QueueRequest(handle, node, MessageType::RequestConfiguration, "TxRequestConfig", 0, true);
}

void TQVProtocolForm::TxReqConfigDefPass(PortHandle handle, std::uint8_t node)
{
    // Methods that build their own message check the node with NodeAccepted first and return
    // without queuing when it is refused.
    if (!NodeAccepted("TxReqConfigDefPass", handle, node))
        return;
    // Built by hand rather than through QueueRequest, so the eight-byte message can carry
    // FactoryDefaultPassword in its password field.
    NetMessage message = NewMessage(handle, node, MessageType::RequestConfiguration, 8, 0, false, true);
    message.SetPasswordValue(NetworkPasswordValueOf(FactoryDefaultPassword));
    queMessage(handle, message);
}

void TQVProtocolForm::TxRequestTrans(PortHandle handle, std::uint8_t node, std::uint8_t code)
{
    // The caller's code goes into the request unchanged.
    QueueRequest(handle, node, MessageType::RequestTrasaction, "TxRequestTrans", code);
}

void TQVProtocolForm::TxRequestTags(PortHandle handle, std::uint8_t node)
{
    QueueRequest(handle, node, MessageType::RequestTagReport, "TxRequestTags");
}

void TQVProtocolForm::TxRequestSelfTest(PortHandle handle, std::uint8_t node, std::uint8_t code)
{
    QueueRequest(handle, node, MessageType::RequestSelfTest, "TxRequestSelfTest", code);
}

void TQVProtocolForm::TxRequestStatus(PortHandle handle, std::uint8_t node)
{
    QueueRequest(handle, node, MessageType::RequestReaderStatus, "TxRequestStatus");
}

void TQVProtocolForm::TxRequestStatusSN(PortHandle handle, std::uint8_t node, const std::string& serial)
{
    const auto value = IntegerOf(serial);
    // A serial that does not read as an integer sends 0. Any other serial keeps only its low byte,
    // so "300" sends 44 and "-1" sends 255.
    QueueRequest(handle, node, MessageType::RequestReaderStatus, "TxRequestStatusSN",
        value ? static_cast<std::uint8_t>(*value) : 0);
}

void TQVProtocolForm::TxRequestRdrState(PortHandle handle, std::uint8_t node)
{
    QueueRequest(handle, node, MessageType::RequestDoorState, "TxRequestRdrState");
}

void TQVProtocolForm::TxRequestInputConfig(PortHandle handle, std::uint8_t node)
{
    QueueRequest(handle, node, MessageType::RequestInputConfig, "TxRequestInputConfig");
}

void TQVProtocolForm::TxRequestTransStats(PortHandle handle, std::uint8_t node)
{
    QueueRequest(handle, node, MessageType::RequestTransStats, "TxRequestTransStats");
}

void TQVProtocolForm::TxRequestApb(PortHandle handle, std::uint8_t node)
{
    QueueRequest(handle, node, MessageType::RequestApbConfig, "TxRequestApb");
}

void TQVProtocolForm::TxRequestFAC(PortHandle handle, std::uint8_t node)
{
    QueueRequest(handle, node, MessageType::RequestFac, "TxRequestFAC");
}

void TQVProtocolForm::TxRequestBatteryStatus(PortHandle handle, std::uint8_t node)
{
    QueueRequest(handle, node, MessageType::RequestBatteryStatus, "TxRequestBatteryStatus");
}

void TQVProtocolForm::TxRequestInputPolarity(PortHandle handle, std::uint8_t node)
{
    QueueRequest(handle, node, MessageType::RequestInputPolarity, "TxRequestInputPolarity");
}

void TQVProtocolForm::TxRequestTCP(PortHandle handle, std::uint8_t node, bool extended)
{
    // The extended request is the same message with code 0x80.
    QueueRequest(handle, node, MessageType::RequestTcpIpStatus, "TxRequestTCP", extended ? 0x80 : 0);
}

void TQVProtocolForm::TxReqHoliday(PortHandle handle, std::uint8_t node, int block)
{
    QueueRequest(
        handle, node, MessageType::RequestHolidays, "TxReqHoliday", static_cast<std::uint8_t>(block));
}

void TQVProtocolForm::TxRequestRdrId(PortHandle handle, std::uint8_t node)
{
    QueueRequest(handle, node, MessageType::RequestReaderId, "TxRequestRdrId", 0, true);
}

void TQVProtocolForm::TxRequestTimeDate(PortHandle handle, std::uint8_t node)
{
    QueueRequest(handle, node, MessageType::RequestTimeDate, "TxRequestTimeDate");
}

void TQVProtocolForm::TxReqTimeStamp(PortHandle handle, std::uint8_t node, int code)
{
    // As with the holiday block, the code keeps only its low byte.
    QueueRequest(
        handle, node, MessageType::RequestTimeStamp, "TxReqTimeStamp", static_cast<std::uint8_t>(code));
}

void TQVProtocolForm::TxRequestGrpRpt(PortHandle handle, std::uint8_t node)
{
    QueueRequest(handle, node, MessageType::RequestGroupReport, "TxRequestGrpRpt");
}

void TQVProtocolForm::TxRequestHallRpt(PortHandle handle, std::uint8_t node)
{
    QueueRequest(handle, node, MessageType::RequestHallReport, "TxRequestHallRpt");
}

void TQVProtocolForm::TxRequestCtrlID(PortHandle handle, std::uint8_t node)
{
    // The three controller-ID requests differ only in their code: 0x80 here, 0xC0 for the second
    // and 0xE0 for the third.
    QueueRequest(handle, node, MessageType::RequestCtrlId, "TxRequestCtrlID", 0x80);
}

void TQVProtocolForm::TxRequestCtrlID2(PortHandle handle, std::uint8_t node)
{
    QueueRequest(handle, node, MessageType::RequestCtrlId, "TxRequestCtrlID2", 0xC0);
}

void TQVProtocolForm::TxRequestCtrlID3(PortHandle handle, std::uint8_t node)
{
    QueueRequest(handle, node, MessageType::RequestCtrlId, "TxRequestCtrlID3", 0xE0);
}

void TQVProtocolForm::TxRequestDeviceStatus(PortHandle handle, std::uint8_t node)
{
    QueueRequest(handle, node, MessageType::RequestDeviceStatus, "TxRequestDeviceStatus");
}

void TQVProtocolForm::TxRequestOutputCfg(PortHandle handle, std::uint8_t node, std::uint8_t output)
{
    // The output number travels as the request's code.
    QueueRequest(handle, node, MessageType::RequestOutputConfig, "TxRequestOutputCfg", output);
}

void TQVProtocolForm::TxRequestWiegand(PortHandle handle, std::uint8_t node)
{
    QueueRequest(handle, node, MessageType::RequestWiegand, "TxRequestWiegand");
}

void TQVProtocolForm::TxRequestTransLog(PortHandle handle, std::uint8_t node)
{
    QueueRequest(handle, node, MessageType::RequestTransactionLog, "TxRequestTransLog");
}

void TQVProtocolForm::TxRequestConfig2Params(PortHandle handle, std::uint8_t node)
{
    QueueRequest(handle, node, MessageType::RequestConfiguration2, "TxRequestConfig2Params");
}

void TQVProtocolForm::TxRequestTimeZone(PortHandle handle, std::uint8_t node, std::uint8_t zone)
{
    if (!NodeAccepted("TxRequestTimeZone", handle, node))
        return;
    // A ten-byte message whose byte 7 carries the zone.
    NetMessage message = NewMessage(handle, node, MessageType::RequestTimeZone, 10);
    // Zone 0 is sent as zone 1, so passing 0 asks for the same zone as passing 1.
    message[7] = zone == 0 ? 1 : zone;
    queMessage(handle, message);
}

void TQVProtocolForm::TxRequestInOut(PortHandle handle, std::uint8_t node, std::uint16_t card)
{
    if (!NodeAccepted("TxRequestInOut", handle, node))
        return;
    NetMessage message = NewMessage(handle, node, MessageType::RequestInOutStatus, 10);
    // The card number fills the two bytes starting at byte 6.
    message.SetWord(6, card);
    queMessage(handle, message);
}

void TQVProtocolForm::TxRequestCardStatus(
    PortHandle handle, std::uint8_t node, std::uint16_t first, std::uint16_t last)
{
    if (!NodeAccepted("TxRequestCardStatus", handle, node))
        return;
    NetMessage message = NewMessage(handle, node, MessageType::RequestCardStatus, 12);
    // The card range goes in bytes 6-7 (first) and 8-9 (last) of the 12-byte message.
    message.SetWord(6, first);
    message.SetWord(8, last);
    queMessage(handle, message);
}

// ---- Short commands ----

bool TQVProtocolForm::TxAck(PortHandle handle, std::uint8_t node, std::uint8_t acknowledgedType)
{
    if (!NodeAccepted("TxAck", handle, node))
        return false;
    // A six-byte message with the acknowledged message type as its code. Unlike the other
    // builders, this one returns whether the node was accepted and the queue call succeeded.
    NetMessage message = NewMessage(handle, node, MessageType::Ack, 6, acknowledgedType, false);
    // A panel repeats what is not acknowledged: an Ack waits for room in a full ring, never dropped.
    return QueueMessage(handle, message.data(), message.size(), true);
}

void TQVProtocolForm::TxRetransmit(PortHandle handle, std::uint8_t node, std::uint8_t code)
{
    if (!NodeAccepted("TxRetransmit", handle, node))
        return;
    // As for Ack, the caller's code rides in the header of a six-byte message.
    NetMessage message = NewMessage(handle, node, MessageType::ReTransmitLastMsg, 6, code, false);
    queMessage(handle, message);
}

void TQVProtocolForm::TxClearTransBuff(PortHandle handle, std::uint8_t node)
{
    QueueRequest(handle, node, MessageType::ClearTransBuffer, "TxClearTransBuff");
}

void TQVProtocolForm::TxApbForgive(
    PortHandle handle, std::uint8_t node, std::uint16_t first, std::uint16_t last)
{
    if (!NodeAccepted("TxApbForgive", handle, node))
        return;
    // Same layout as the card status request: first card at byte 6, last card at byte 8.
    NetMessage message = NewMessage(handle, node, MessageType::AntipassbackForgive, 12);
    message.SetWord(6, first);
    message.SetWord(8, last);
    queMessage(handle, message);
}

void TQVProtocolForm::TxSetDoorMode(
    PortHandle handle, std::uint8_t node, std::uint8_t mode, std::uint8_t parameter)
{
    // A reader group's address is allowed too: Disable Door Zone addresses a whole reader group.
    if (!GroupNodeAccepted("TxSetDoorMode", handle, node))
        return;
    NetMessage message = NewMessage(handle, node, MessageType::SetDoorMode, 10);
    // The parameter comes before the mode: byte 6 holds the parameter and byte 7 the mode.
    message[6] = parameter;
    message[7] = mode;
    queMessage(handle, message);
}

void TQVProtocolForm::TxLockdownMode(PortHandle handle, std::uint8_t node, std::uint8_t a, std::uint16_t b,
    std::uint16_t c, std::uint8_t d, std::uint8_t e)
{
    if (!NodeAccepted("TxLockdownMode", handle, node))
        return;
    // The arguments do not follow byte order: d becomes the header code, a goes to byte 6, e to
    // byte 7, and the words b and c to bytes 8 and 10.
    NetMessage message = NewMessage(handle, node, MessageType::SetLockdownMode, 14, d);
    message[6] = a;
    message[7] = e;
    message.SetWord(8, b);
    message.SetWord(10, c);
    queMessage(handle, message);
}

void TQVProtocolForm::TxPCServerStatus(
    PortHandle handle, std::uint8_t node, bool bit7, bool bit6, const std::string& serial)
{
    if (!NodeAccepted("TxPCServerStatus", handle, node))
        return;
    NetMessage message = NewMessage(handle, node, MessageType::PcServerStatus, 10);
    std::uint8_t flags = (bit7 ? 0x80 : 0) | (bit6 ? 0x40 : 0);
    // A broadcast never carries a serial. For a single node, a serial that reads as an integer
    // sets bit 0 and puts its low byte in byte 7; serial "12" to node 3 sets flag bit 0 and byte 7
    // = 12.
    if (node != BroadcastNode) {
        if (const auto value = IntegerOf(serial)) {
            flags |= 1;
            message[7] = static_cast<std::uint8_t>(*value);
        }
    }
    // The flags are written last, after bit 0 may have been added.
    message[6] = flags;
    queMessage(handle, message);
}

void TQVProtocolForm::TxGroupControl(PortHandle handle, std::uint8_t node, std::uint8_t command, bool mark)
{
    if (!NodeAccepted("TxGroupControl", handle, node))
        return;
    NetMessage message = NewMessage(handle, node, MessageType::GroupControl, 36, command);
    // Marks the node in a bitmap that starts at byte 6, most significant bit first. Node 0 sets
    // 0x80 in byte 6 and node 9 sets 0x40 in byte 7; when unmarked, nothing is written here.
    if (mark)
        message[6 + node / 8] = static_cast<std::uint8_t>(0x80 >> (node % 8));
    queMessage(handle, message);
}

void TQVProtocolForm::TxSetBatteryStatus(PortHandle handle, std::uint8_t node, bool on)
{
    if (!NodeAccepted("TxSetBatteryStatus", handle, node))
        return;
    NetMessage message = NewMessage(handle, node, MessageType::SetBatteryStatus, 10);
    message[6] = on ? 1 : 0;
    queMessage(handle, message);
}

void TQVProtocolForm::TxSetWiegand(PortHandle handle, std::uint8_t node, std::uint8_t a, std::uint8_t b)
{
    if (!NodeAccepted("TxSetWiegand", handle, node))
        return;
    NetMessage message = NewMessage(handle, node, MessageType::SetWiegand, 10);
    // a goes to byte 6 and b to byte 7 of a ten-byte message.
    message[6] = a;
    message[7] = b;
    queMessage(handle, message);
}

void TQVProtocolForm::TxSetInputPolarity(
    PortHandle handle, std::uint8_t node, std::span<const std::uint8_t> settings)
{
    // Sent with code 0 as a two-byte block, the size EncodeInputPolarity returns.
    QueueBlock("TxSetInputPolarity", handle, node, MessageType::SetInputPolarity, 0, settings, 2, "settings");
}

void TQVProtocolForm::TxSetConfig2(
    PortHandle handle, std::uint8_t node, std::span<const std::uint8_t> settings)
{
    // Same two-byte block form as the input polarity setting.
    QueueBlock("TxSetConfig2", handle, node, MessageType::SetConfiguration2, 0, settings, 2, "settings");
}

void TQVProtocolForm::TxSetServiceHours(PortHandle handle, std::uint8_t node, std::uint16_t hours)
{
    if (!NodeAccepted("TxSetServiceHours", handle, node))
        return;
    NetMessage message = NewMessage(handle, node, MessageType::SetServiceHours, 10);
    // The hour count fills the two bytes starting at byte 6.
    message.SetWord(6, hours);
    queMessage(handle, message);
}

void TQVProtocolForm::TxTimeSynch(
    PortHandle handle, std::uint8_t node, std::span<const std::uint8_t> dateTime)
{
    // The node is checked first, and then the date and time must pass BlockAccepted as seven bytes
    // before any message is built.
    if (!NodeAccepted("TxTimeSynch", handle, node)
        || !BlockAccepted("TxTimeSynch", handle, dateTime, 7, "date and time"))
        return;
    NetMessage message = NewMessage(handle, node, MessageType::TimeSynch, 16);
    // The seven bytes are copied to byte 6 onward of the 16-byte message.
    message.SetBytes(6, dateTime.data(), 7);
    queMessage(handle, message);
}

void TQVProtocolForm::TxTestPassThrough(PortHandle handle)
{
    // The text and its zero, padded to an even count: 46 characters give 48 bytes.
    constexpr std::size_t carried = (sizeof PassThroughTestText + 1) / 2 * 2;
    // Always broadcast. The code carries the padded byte count (48), and the message holds 4 bytes
    // before the text, 48 text bytes and 2 more, 54 in all.
    NetMessage message
        = NewMessage(handle, BroadcastNode, MessageType::PassThroughText, 4 + carried + 2, carried, false);
    // The text and its zero are copied from byte 4, so 47 of the 48 carried bytes come from it.
    message.SetBytes(4, PassThroughTestText, sizeof PassThroughTestText);
    queMessage(handle, message);
}

void TQVProtocolForm::TxResetPanel(PortHandle handle, std::uint8_t node)
{
    if (!NodeAccepted("TxResetPanel", handle, node))
        return;
    NetMessage message = NewMessage(handle, node, MessageType::ResetPanel, 8);
    // The Utility build queues the reset like any other message; every other build sends it at
    // once through SendAtOnce.
    if (build_ == EngineBuild::Utility)
        queMessage(handle, message);
    else
        SendAtOnce(handle, message);
}

void TQVProtocolForm::TxGatewayDiscn(PortHandle handle, std::uint8_t node)
{
    if (!NodeAccepted("TxGatewayDiscn", handle, node))
        return;
    NetMessage message = NewMessage(handle, node, MessageType::GatewayDisconnect, 8, 0, false);
    // A gateway disconnect is always sent at once, never queued, as an eight-byte message with
    // code 0.
    SendAtOnce(handle, message);
}

} // namespace comm
