// TQVProtocolForm: the extended panels' service messages: TCP/IP settings, MAC address, serial number,
// firmware blocks, the panel configuration and the wireless readers behind a hub.
#include "comm/MessageTypes.h"
#include "comm/TQVProtocolForm.h"

#include <algorithm>
#include <cstdio>

namespace comm {

namespace {

// The two caps differ by the 8 bytes the serial number takes in type 191, so a full block makes a
// 128-byte message either way: 116 + 12 and 108 + 20.
constexpr int MaxFirmwareBlock = 116; // type 10
constexpr int MaxFirmwareBlockBySerial = 108; // type 191
constexpr std::size_t PanelSerialLength = 7;

// The panel serial number at offset: its first 7 characters, zeros after a shorter text.
void SetPanelSerial(NetMessage& message, std::size_t offset, const std::string& serial)
{
    // The view is built from c_str(), so it ends at the first NUL and text after an embedded NUL
    // is never sent. At most 7 bytes are copied: "ABC" writes 3 bytes and "ABCDEFGHI" writes
    // "ABCDEFG".
    const std::string_view text(serial.c_str());
    message.SetBytes(offset, text.data(), std::min(text.size(), PanelSerialLength));
}

// A 32-bit id as 8 upper-case hexadecimal digits.
void SetHexId(NetMessage& message, std::size_t offset, std::int32_t id)
{
    // Nine bytes leave room for the NUL that snprintf writes, and only the 8 digits go into the
    // message. The cast through uint32_t prints a negative id in two's complement: -1 gives
    // FFFFFFFF and 255 gives 000000FF.
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08X", static_cast<unsigned>(static_cast<std::uint32_t>(id)));
    message.SetBytes(offset, digits, 8);
}

} // namespace

// The checks both firmware senders share run in order: the node, then 0 <= length <= maxLength,
// refused with both numbers in the text. The data is checked only for a non-empty block, so an
// empty block never looks at data.
bool TQVProtocolForm::FirmwareAccepted(const char* builder, PortHandle handle, std::uint8_t node,
    std::span<const std::uint8_t> data, int length, int maxLength)
{
    if (!NodeAccepted(builder, handle, node))
        return false;
    if (length < 0 || length > maxLength)
        return Refuse(builder, handle,
            "firmware block of " + std::to_string(length) + " bytes, at most " + std::to_string(maxLength));
    return length == 0
        || BlockAccepted(builder, handle, data, static_cast<std::size_t>(length), "firmware data");
}

void TQVProtocolForm::TxSetTCP(
    PortHandle handle, std::uint8_t node, std::uint8_t flags, std::span<const std::uint8_t> settings)
{
    // 64 setting bytes; 66 when the gateway port follows (flags bit 7).
    QueueBlock("TxSetTCP", handle, node, MessageType::SetTcpIp, flags, settings, (flags & 0x80) ? 66 : 64,
        "settings");
}

void TQVProtocolForm::TxSetMACAddr(
    PortHandle handle, std::uint8_t node, std::span<const std::uint8_t> address)
{
    QueueBlock("TxSetMACAddr", handle, node, MessageType::SetMacAddress, 0, address, 18, "MAC address");
}

void TQVProtocolForm::TxSetTCPParams(
    PortHandle handle, std::uint8_t node, std::span<const std::uint8_t> parameters)
{
    QueueBlock(
        "TxSetTCPParams", handle, node, MessageType::SetTcpParameters, 0, parameters, 66, "parameters");
}

void TQVProtocolForm::TxSetSerialNumber(
    PortHandle handle, std::uint8_t node, std::span<const std::uint8_t> serial)
{
    QueueBlock(
        "TxSetSerialNumber", handle, node, MessageType::SetSerialNumber, 0, serial, 10, "serial number");
}

void TQVProtocolForm::TxDownloadFirmware(PortHandle handle, std::uint8_t node,
    std::span<const std::uint8_t> data, int length, std::uint8_t phase, std::uint16_t block,
    std::uint8_t device)
{
    if (!FirmwareAccepted("TxDownloadFirmware", handle, node, data, length, MaxFirmwareBlock))
        return;
    const auto count = static_cast<std::size_t>(length);
    // The length also goes to NewMessage as one byte, which the 116 cap keeps in range. The layout
    // is phase at 6, device at 7, block word at 8 and data from 10, in a message 12 bytes longer
    // than the data: a 116-byte block ends at byte 125 of 128.
    NetMessage message = NewMessage(
        handle, node, MessageType::DownloadReaderSw, count + 12, static_cast<std::uint8_t>(length));
    message[6] = phase;
    message[7] = device;
    message.SetWord(8, block);
    message.SetBytes(10, data.data(), count);
    queMessage(handle, message);
}

void TQVProtocolForm::TxDownloadFirmwareNoNode(PortHandle handle, std::uint8_t node,
    std::span<const std::uint8_t> data, int length, std::uint8_t phase, std::uint16_t block,
    std::uint8_t device, const std::string& serial)
{
    if (!FirmwareAccepted("TxDownloadFirmwareNoNode", handle, node, data, length, MaxFirmwareBlockBySerial))
        return;
    const auto count = static_cast<std::size_t>(length);
    NetMessage message = NewMessage(
        handle, node, MessageType::DownloadFirmware, count + 20, static_cast<std::uint8_t>(length));
    // The serial fills bytes 6-12 and byte 13 is left as NewMessage made it. Phase, device and
    // block then sit 8 places later than in type 10, with the data from 18.
    SetPanelSerial(message, 6, serial);
    message[14] = phase;
    message[15] = device;
    message.SetWord(16, block);
    message.SetBytes(18, data.data(), count);
    queMessage(handle, message);
}

void TQVProtocolForm::TxSetPanelConfig(PortHandle handle, std::uint8_t node, const std::string& serial,
    std::uint8_t a, std::uint16_t b, std::uint16_t c, std::uint8_t d, std::int32_t e)
{
    if (!NodeAccepted("TxSetPanelConfig", handle, node))
        return;
    NetMessage message = NewMessage(handle, node, MessageType::SetPanelConfig, 60);
    SetPanelSerial(message, 6, serial);
    // d lands at 15, ahead of the words b and c at 16 and 18, so the bytes do not follow the
    // argument order.
    message[14] = a;
    message[15] = d;
    message.SetWord(16, b);
    message.SetWord(18, c);
    // e goes out as two words, high half at 20 and low half at 22. For example, 0x12345678 writes
    // 0x1234 and then 0x5678, and a negative e keeps its two's complement bits.
    const auto value = static_cast<std::uint32_t>(e);
    message.SetWord(20, static_cast<std::uint16_t>(value >> 16));
    message.SetWord(22, static_cast<std::uint16_t>(value));
    queMessage(handle, message);
}

void TQVProtocolForm::TxReqPanelConfig(PortHandle handle, std::uint8_t node, const std::string& serial)
{
    if (!NodeAccepted("TxReqPanelConfig", handle, node))
        return;
    NetMessage message = NewMessage(handle, node, MessageType::RequestPanelConfig, 16);
    SetPanelSerial(message, 6, serial);
    queMessage(handle, message);
}

void TQVProtocolForm::TxReqWirelessRdrs(
    PortHandle handle, std::uint8_t node, const std::string& serial, std::uint8_t code)
{
    if (!NodeAccepted("TxReqWirelessRdrs", handle, node))
        return;
    NetMessage message = NewMessage(handle, node, MessageType::RequestWirelessReaders, 18);
    SetPanelSerial(message, 6, serial);
    message[14] = code;
    queMessage(handle, message);
}

void TQVProtocolForm::TxModifyWirelessRdrs(PortHandle handle, std::uint8_t node, std::int32_t id,
    const std::string& serial, const std::string& secondSerial, std::uint8_t code)
{
    if (!NodeAccepted("TxModifyWirelessRdrs", handle, node))
        return;
    // The layout is serial at 6-12, code at 14, the id as 8 hex digits at 16-23 and the second
    // serial at 24-30.
    NetMessage message = NewMessage(handle, node, MessageType::ModifyWirelessReaders, 34);
    SetPanelSerial(message, 6, serial);
    message[14] = code;
    SetHexId(message, 16, id);
    SetPanelSerial(message, 24, secondSerial);
    queMessage(handle, message);
}

void TQVProtocolForm::TxSetWirelessConfig(
    PortHandle handle, std::uint8_t node, std::int32_t id, const std::string& serial, std::uint8_t code)
{
    if (!NodeAccepted("TxSetWirelessConfig", handle, node))
        return;
    // This uses the serial, code and hex id layout of TxModifyWirelessRdrs without a second
    // serial, in a 54-byte message.
    NetMessage message = NewMessage(handle, node, MessageType::SetWirelessConfig, 54);
    SetPanelSerial(message, 6, serial);
    message[14] = code;
    SetHexId(message, 16, id);
    queMessage(handle, message);
}

} // namespace comm
