// TQVProtocolForm: the builders of panel requests and short commands.
#include "comm/Crc16.h"
#include "comm/TQVProtocolForm.h"

#include <charconv>
#include <optional>

namespace comm {

namespace {

namespace Type {
constexpr std::uint8_t RequestTrasaction = 2;
constexpr std::uint8_t PcServerStatus = 6;
constexpr std::uint8_t RequestConfiguration = 7;
constexpr std::uint8_t TimeSynch = 11;
constexpr std::uint8_t GroupControl = 14;
constexpr std::uint8_t RequestCardStatus = 17;
constexpr std::uint8_t RequestReaderStatus = 21;
constexpr std::uint8_t SetDoorMode = 23;
constexpr std::uint8_t RequestSelfTest = 24;
constexpr std::uint8_t AntipassbackForgive = 26;
constexpr std::uint8_t RequestTimeZone = 27;
constexpr std::uint8_t RequestInputConfig = 32;
constexpr std::uint8_t RequestHolidays = 35;
constexpr std::uint8_t RequestApbConfig = 38;
constexpr std::uint8_t RequestTagReport = 41;
constexpr std::uint8_t RequestTransStats = 47;
constexpr std::uint8_t ClearTransBuffer = 49;
constexpr std::uint8_t RequestFac = 50;
constexpr std::uint8_t RequestReaderId = 53;
constexpr std::uint8_t RequestTimeDate = 56;
constexpr std::uint8_t RequestTimeStamp = 58;
constexpr std::uint8_t RequestGroupReport = 61;
constexpr std::uint8_t RequestHallReport = 63;
constexpr std::uint8_t RequestCtrlId = 65;
constexpr std::uint8_t RequestOutputConfig = 68;
constexpr std::uint8_t RequestInOutStatus = 71;
constexpr std::uint8_t RequestWiegand = 73;
constexpr std::uint8_t SetWiegand = 75;
constexpr std::uint8_t RequestTransactionLog = 77;
constexpr std::uint8_t RequestBatteryStatus = 80;
constexpr std::uint8_t SetBatteryStatus = 82;
constexpr std::uint8_t RequestInputPolarity = 83;
constexpr std::uint8_t SetInputPolarity = 85;
constexpr std::uint8_t RequestTcpIpStatus = 86;
constexpr std::uint8_t RequestDeviceStatus = 89;
constexpr std::uint8_t RequestConfiguration2 = 97;
constexpr std::uint8_t SetConfiguration2 = 99;
constexpr std::uint8_t RequestDoorState = 100;
constexpr std::uint8_t SetLockdownMode = 102;
constexpr std::uint8_t SetServiceHours = 201;
constexpr std::uint8_t ResetPanel = 254;
constexpr std::uint8_t GatewayDisconnect = 255;
} // namespace Type

// The value of a text that reads wholly as a decimal integer (optionally signed), or nothing.
std::optional<std::int32_t> IntegerOf(const std::string& text)
{
    const char* first = text.c_str();
    const char* last = first + std::char_traits<char>::length(first);
    if (first != last && *first == '+' && last - first > 1 && first[1] != '-')
        ++first;
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end != last || first == last)
        return std::nullopt;
    return value;
}

constexpr char PassThroughTestText[] = "\n\rThis is a test of the Pass Through Message\n\r";

} // namespace

// ---- Requests ----

void TQVProtocolForm::TxRequestConfig(PortHandle handle, std::uint8_t node)
{
    QueueRequest(handle, node, Type::RequestConfiguration, "TxRequestConfig", 0, true);
}

void TQVProtocolForm::TxReqConfigDefPass(PortHandle handle, std::uint8_t node)
{
    if (!NodeAccepted("TxReqConfigDefPass", handle, node))
        return;
    NetMessage message = NewMessage(handle, node, Type::RequestConfiguration, 8, 0, false, true);
    message.SetPasswordValue(NetworkPasswordValueOf(FactoryDefaultPassword));
    queMessage(handle, message);
}

void TQVProtocolForm::TxRequestTrans(PortHandle handle, std::uint8_t node, std::uint8_t code)
{
    QueueRequest(handle, node, Type::RequestTrasaction, "TxRequestTrans", code);
}

void TQVProtocolForm::TxRequestTags(PortHandle handle, std::uint8_t node)
{
    QueueRequest(handle, node, Type::RequestTagReport, "TxRequestTags");
}

void TQVProtocolForm::TxRequestSelfTest(PortHandle handle, std::uint8_t node, std::uint8_t code)
{
    QueueRequest(handle, node, Type::RequestSelfTest, "TxRequestSelfTest", code);
}

void TQVProtocolForm::TxRequestStatus(PortHandle handle, std::uint8_t node)
{
    QueueRequest(handle, node, Type::RequestReaderStatus, "TxRequestStatus");
}

void TQVProtocolForm::TxRequestStatusSN(PortHandle handle, std::uint8_t node, const std::string& serial)
{
    const auto value = IntegerOf(serial);
    QueueRequest(handle, node, Type::RequestReaderStatus, "TxRequestStatusSN",
        value ? static_cast<std::uint8_t>(*value) : 0);
}

void TQVProtocolForm::TxRequestRdrState(PortHandle handle, std::uint8_t node)
{
    QueueRequest(handle, node, Type::RequestDoorState, "TxRequestRdrState");
}

void TQVProtocolForm::TxRequestInputConfig(PortHandle handle, std::uint8_t node)
{
    QueueRequest(handle, node, Type::RequestInputConfig, "TxRequestInputConfig");
}

void TQVProtocolForm::TxRequestTransStats(PortHandle handle, std::uint8_t node)
{
    QueueRequest(handle, node, Type::RequestTransStats, "TxRequestTransStats");
}

void TQVProtocolForm::TxRequestApb(PortHandle handle, std::uint8_t node)
{
    QueueRequest(handle, node, Type::RequestApbConfig, "TxRequestApb");
}

void TQVProtocolForm::TxRequestFAC(PortHandle handle, std::uint8_t node)
{
    QueueRequest(handle, node, Type::RequestFac, "TxRequestFAC");
}

void TQVProtocolForm::TxRequestBatteryStatus(PortHandle handle, std::uint8_t node)
{
    QueueRequest(handle, node, Type::RequestBatteryStatus, "TxRequestBatteryStatus");
}

void TQVProtocolForm::TxRequestInputPolarity(PortHandle handle, std::uint8_t node)
{
    QueueRequest(handle, node, Type::RequestInputPolarity, "TxRequestInputPolarity");
}

void TQVProtocolForm::TxRequestTCP(PortHandle handle, std::uint8_t node, bool extended)
{
    QueueRequest(handle, node, Type::RequestTcpIpStatus, "TxRequestTCP", extended ? 0x80 : 0);
}

void TQVProtocolForm::TxReqHoliday(PortHandle handle, std::uint8_t node, int block)
{
    QueueRequest(handle, node, Type::RequestHolidays, "TxReqHoliday", static_cast<std::uint8_t>(block));
}

void TQVProtocolForm::TxRequestRdrId(PortHandle handle, std::uint8_t node)
{
    QueueRequest(handle, node, Type::RequestReaderId, "TxRequestRdrId", 0, true);
}

void TQVProtocolForm::TxRequestTimeDate(PortHandle handle, std::uint8_t node)
{
    QueueRequest(handle, node, Type::RequestTimeDate, "TxRequestTimeDate");
}

void TQVProtocolForm::TxReqTimeStamp(PortHandle handle, std::uint8_t node, int code)
{
    QueueRequest(handle, node, Type::RequestTimeStamp, "TxReqTimeStamp", static_cast<std::uint8_t>(code));
}

void TQVProtocolForm::TxRequestGrpRpt(PortHandle handle, std::uint8_t node)
{
    QueueRequest(handle, node, Type::RequestGroupReport, "TxRequestGrpRpt");
}

void TQVProtocolForm::TxRequestHallRpt(PortHandle handle, std::uint8_t node)
{
    QueueRequest(handle, node, Type::RequestHallReport, "TxRequestHallRpt");
}

void TQVProtocolForm::TxRequestCtrlID(PortHandle handle, std::uint8_t node)
{
    QueueRequest(handle, node, Type::RequestCtrlId, "TxRequestCtrlID", 0x80);
}

void TQVProtocolForm::TxRequestCtrlID2(PortHandle handle, std::uint8_t node)
{
    QueueRequest(handle, node, Type::RequestCtrlId, "TxRequestCtrlID2", 0xC0);
}

void TQVProtocolForm::TxRequestCtrlID3(PortHandle handle, std::uint8_t node)
{
    QueueRequest(handle, node, Type::RequestCtrlId, "TxRequestCtrlID3", 0xE0);
}

void TQVProtocolForm::TxRequestDeviceStatus(PortHandle handle, std::uint8_t node)
{
    QueueRequest(handle, node, Type::RequestDeviceStatus, "TxRequestDeviceStatus");
}

void TQVProtocolForm::TxRequestOutputCfg(PortHandle handle, std::uint8_t node, std::uint8_t output)
{
    QueueRequest(handle, node, Type::RequestOutputConfig, "TxRequestOutputCfg", output);
}

void TQVProtocolForm::TxRequestWiegand(PortHandle handle, std::uint8_t node)
{
    QueueRequest(handle, node, Type::RequestWiegand, "TxRequestWiegand");
}

void TQVProtocolForm::TxRequestTransLog(PortHandle handle, std::uint8_t node)
{
    QueueRequest(handle, node, Type::RequestTransactionLog, "TxRequestTransLog");
}

void TQVProtocolForm::TxRequestConfig2Params(PortHandle handle, std::uint8_t node)
{
    QueueRequest(handle, node, Type::RequestConfiguration2, "TxRequestConfig2Params");
}

void TQVProtocolForm::TxRequestTimeZone(PortHandle handle, std::uint8_t node, std::uint8_t zone)
{
    if (!NodeAccepted("TxRequestTimeZone", handle, node))
        return;
    NetMessage message = NewMessage(handle, node, Type::RequestTimeZone, 10);
    message[7] = zone == 0 ? 1 : zone;
    queMessage(handle, message);
}

void TQVProtocolForm::TxRequestInOut(PortHandle handle, std::uint8_t node, std::uint16_t card)
{
    if (!NodeAccepted("TxRequestInOut", handle, node))
        return;
    NetMessage message = NewMessage(handle, node, Type::RequestInOutStatus, 10);
    message.SetWord(6, card);
    queMessage(handle, message);
}

void TQVProtocolForm::TxRequestCardStatus(
    PortHandle handle, std::uint8_t node, std::uint16_t first, std::uint16_t last)
{
    if (!NodeAccepted("TxRequestCardStatus", handle, node))
        return;
    NetMessage message = NewMessage(handle, node, Type::RequestCardStatus, 12);
    message.SetWord(6, first);
    message.SetWord(8, last);
    queMessage(handle, message);
}

// ---- Short commands ----

void TQVProtocolForm::TxAck(PortHandle handle, std::uint8_t node, std::uint8_t acknowledgedType)
{
    if (!NodeAccepted("TxAck", handle, node))
        return;
    NetMessage message = NewMessage(handle, node, MessageType::Ack, 6, acknowledgedType, false);
    queMessage(handle, message);
}

void TQVProtocolForm::TxRetransmit(PortHandle handle, std::uint8_t node, std::uint8_t code)
{
    if (!NodeAccepted("TxRetransmit", handle, node))
        return;
    NetMessage message = NewMessage(handle, node, MessageType::ReTransmitLastMsg, 6, code, false);
    queMessage(handle, message);
}

void TQVProtocolForm::TxClearTransBuff(PortHandle handle, std::uint8_t node)
{
    QueueRequest(handle, node, Type::ClearTransBuffer, "TxClearTransBuff");
}

void TQVProtocolForm::TxApbForgive(
    PortHandle handle, std::uint8_t node, std::uint16_t first, std::uint16_t last)
{
    if (!NodeAccepted("TxApbForgive", handle, node))
        return;
    NetMessage message = NewMessage(handle, node, Type::AntipassbackForgive, 12);
    message.SetWord(6, first);
    message.SetWord(8, last);
    queMessage(handle, message);
}

void TQVProtocolForm::TxSetDoorMode(
    PortHandle handle, std::uint8_t node, std::uint8_t mode, std::uint8_t parameter)
{
    if (!NodeAccepted("TxSetDoorMode", handle, node))
        return;
    NetMessage message = NewMessage(handle, node, Type::SetDoorMode, 10);
    message[6] = parameter;
    message[7] = mode;
    queMessage(handle, message);
}

void TQVProtocolForm::TxLockdownMode(PortHandle handle, std::uint8_t node, std::uint8_t a, std::uint16_t b,
    std::uint16_t c, std::uint8_t d, std::uint8_t e)
{
    if (!NodeAccepted("TxLockdownMode", handle, node))
        return;
    NetMessage message = NewMessage(handle, node, Type::SetLockdownMode, 14, d);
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
    NetMessage message = NewMessage(handle, node, Type::PcServerStatus, 10);
    std::uint8_t flags = (bit7 ? 0x80 : 0) | (bit6 ? 0x40 : 0);
    if (node != BroadcastNode) {
        if (const auto value = IntegerOf(serial)) {
            flags |= 1;
            message[7] = static_cast<std::uint8_t>(*value);
        }
    }
    message[6] = flags;
    queMessage(handle, message);
}

void TQVProtocolForm::TxGroupControl(PortHandle handle, std::uint8_t node, std::uint8_t command, bool mark)
{
    if (!NodeAccepted("TxGroupControl", handle, node))
        return;
    NetMessage message = NewMessage(handle, node, Type::GroupControl, 36, command);
    if (mark)
        message[6 + node / 8] = static_cast<std::uint8_t>(0x80 >> (node % 8));
    queMessage(handle, message);
}

void TQVProtocolForm::TxSetBatteryStatus(PortHandle handle, std::uint8_t node, bool on)
{
    if (!NodeAccepted("TxSetBatteryStatus", handle, node))
        return;
    NetMessage message = NewMessage(handle, node, Type::SetBatteryStatus, 10);
    message[6] = on ? 1 : 0;
    queMessage(handle, message);
}

void TQVProtocolForm::TxSetWiegand(PortHandle handle, std::uint8_t node, std::uint8_t a, std::uint8_t b)
{
    if (!NodeAccepted("TxSetWiegand", handle, node))
        return;
    NetMessage message = NewMessage(handle, node, Type::SetWiegand, 10);
    message[6] = a;
    message[7] = b;
    queMessage(handle, message);
}

void TQVProtocolForm::TxSetInputPolarity(
    PortHandle handle, std::uint8_t node, std::span<const std::uint8_t> settings)
{
    QueueBlock("TxSetInputPolarity", handle, node, Type::SetInputPolarity, 0, settings, 2, "settings");
}

void TQVProtocolForm::TxSetConfig2(
    PortHandle handle, std::uint8_t node, std::span<const std::uint8_t> settings)
{
    QueueBlock("TxSetConfig2", handle, node, Type::SetConfiguration2, 0, settings, 2, "settings");
}

void TQVProtocolForm::TxSetServiceHours(PortHandle handle, std::uint8_t node, std::uint16_t hours)
{
    if (!NodeAccepted("TxSetServiceHours", handle, node))
        return;
    NetMessage message = NewMessage(handle, node, Type::SetServiceHours, 10);
    message.SetWord(6, hours);
    queMessage(handle, message);
}

void TQVProtocolForm::TxTimeSynch(
    PortHandle handle, std::uint8_t node, std::span<const std::uint8_t> dateTime)
{
    if (!NodeAccepted("TxTimeSynch", handle, node)
        || !BlockAccepted("TxTimeSynch", handle, dateTime, 7, "date and time"))
        return;
    NetMessage message = NewMessage(handle, node, Type::TimeSynch, 16);
    message.SetBytes(6, dateTime.data(), 7);
    queMessage(handle, message);
}

void TQVProtocolForm::TxTestPassThrough(PortHandle handle)
{
    // The text and its zero, padded to an even count: 46 characters give 48 bytes.
    constexpr std::size_t carried = (sizeof PassThroughTestText + 1) / 2 * 2;
    NetMessage message
        = NewMessage(handle, BroadcastNode, MessageType::PassThroughText, 4 + carried + 2, carried, false);
    message.SetBytes(4, PassThroughTestText, sizeof PassThroughTestText);
    queMessage(handle, message);
}

void TQVProtocolForm::TxResetPanel(PortHandle handle, std::uint8_t node)
{
    if (!NodeAccepted("TxResetPanel", handle, node))
        return;
    NetMessage message = NewMessage(handle, node, Type::ResetPanel, 8);
    SendAtOnce(handle, message);
}

void TQVProtocolForm::TxGatewayDiscn(PortHandle handle, std::uint8_t node)
{
    if (!NodeAccepted("TxGatewayDiscn", handle, node))
        return;
    NetMessage message = NewMessage(handle, node, Type::GatewayDisconnect, 8, 0, false);
    SendAtOnce(handle, message);
}

} // namespace comm
