/*
 * Turns one PC-built message (CRC included) into a DecodedMessage that tests can query by field
 * name. Decode reads the four header bytes (node, source, flags, type), names the type with
 * NameOf, takes bytes 4 and 5 as the password value when the type has one, then asks LayoutOf for
 * the type's field list and reads each field within the data, that is, everything before the two
 * CRC bytes. LayoutOf picks a layout from byte [2] for two types, otherwise looks in the static
 * Layouts table, and otherwise falls back to a single "data" block. DecodeReceived applies Decode
 * to every good-CRC message a PanelBus recorded, and the DecodedMessage accessors find fields by
 * name.
 */
#include "sim/MessageDecoder.h"

#include "comm/EngineTexts.h"
#include "comm/MessageTypes.h"
#include "comm/NetMessage.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace sim {

namespace {

namespace MessageType = comm::MessageType;

// How a payload field is read.
enum class Read {
    Byte, // one byte
    Word, // 16 bits, high byte first
    Long, // 32 bits, high byte first
    Bytes, // size bytes
    Rest, // every byte up to the CRC
    Text, // characters up to a zero, within size bytes
    // Parsed with strtoul in base 16, so parsing stops at the first byte that is not a hex digit,
    // and eight non-digits give 0.
    HexId, // 8 hexadecimal digits, read as a number
};

// The offset counts from byte 0 of the whole message, header included, so 6 is the first byte
// after a password value. The size is used only by Bytes and Text reads; the other kinds have
// fixed or derived lengths.
struct FieldLayout {
    const char* name;
    std::size_t offset;
    Read read;
    std::size_t size = 0;
};

// The fields are decoded in their listed order, not offset order, and appear in
// DecodedMessage::fields in that order. SetLockdownMode therefore lists "d" (offset 2) last.
struct TypeLayout {
    std::uint8_t type;
    std::vector<FieldLayout> fields;
};

// Payload layouts of the messages the PC builds. Types whose layout depends on byte [2] are handled in
// LayoutOf.
const std::vector<TypeLayout>& Layouts()
{
    // Built once on first use. LayoutOf scans it linearly, and the first row whose type matches is
    // used.
    static const std::vector<TypeLayout> layouts = {
        { MessageType::RequestTrasaction, { { "code", 2, Read::Byte } } },
        { MessageType::Ack, { { "acknowledged", 2, Read::Byte } } },
        { MessageType::PcServerStatus, { { "status", 6, Read::Byte }, { "serial", 7, Read::Byte } } },
        { MessageType::RequestConfiguration, {} },
        { MessageType::SetConfiguration, { { "configuration", 6, Read::Bytes, 10 } } },
        { MessageType::DownloadReaderSw,
            { { "length", 2, Read::Byte }, { "phase", 6, Read::Byte }, { "device", 7, Read::Byte },
                { "block", 8, Read::Word }, { "data", 10, Read::Rest } } },
        { MessageType::TimeSynch, { { "dateTime", 6, Read::Bytes, 7 } } },
        { MessageType::GroupControl, { { "command", 2, Read::Byte }, { "nodeMap", 6, Read::Bytes, 28 } } },
        { MessageType::ReTransmitLastMsg, { { "code", 2, Read::Byte } } },
        { MessageType::ProgramCards,
            { { "code", 2, Read::Byte }, { "first", 6, Read::Word }, { "last", 8, Read::Word } } },
        { MessageType::RequestCardStatus, { { "first", 6, Read::Word }, { "last", 8, Read::Word } } },
        { MessageType::SetCardStatus,
            { { "value", 6, Read::Word }, { "cards", 8, Read::Byte }, { "first", 10, Read::Word },
                { "status", 12, Read::Rest } } },
        { MessageType::ChangeBusAddress, { { "address", 7, Read::Byte }, { "text", 8, Read::Text, 10 } } },
        { MessageType::RequestReaderStatus, { { "code", 2, Read::Byte } } },
        { MessageType::SetDoorMode, { { "parameter", 6, Read::Byte }, { "mode", 7, Read::Byte } } },
        { MessageType::RequestSelfTest, { { "code", 2, Read::Byte } } },
        { MessageType::AntipassbackForgive, { { "first", 6, Read::Word }, { "last", 8, Read::Word } } },
        { MessageType::RequestTimeZone, { { "zone", 7, Read::Byte } } },
        { MessageType::SetTimeZone, { { "zone", 7, Read::Byte }, { "block", 8, Read::Bytes, 68 } } },
        { MessageType::SetNetworkPassword, { { "password", 6, Read::Text, 16 } } },
        { MessageType::ProgramLimitedUse,
            { { "a", 7, Read::Byte }, { "d", 8, Read::Word }, { "b", 10, Read::Word },
                { "c", 12, Read::Word } } },
        { MessageType::SetInputConfig, { { "data", 6, Read::Rest } } },
        { MessageType::RequestHolidays, { { "block", 2, Read::Byte } } },
        { MessageType::SetHolidays,
            { { "block", 2, Read::Byte }, { "count", 6, Read::Byte }, { "dstMode", 7, Read::Byte } } },
        { MessageType::SetApb, { { "data", 6, Read::Bytes, 10 } } },
        { MessageType::SetPinRange,
            { { "first", 6, Read::Word }, { "last", 8, Read::Word }, { "pins", 10, Read::Rest } } },
        { MessageType::SetReaderId, { { "name", 6, Read::Bytes, 20 } } },
        { MessageType::RequestTimeStamp, { { "code", 2, Read::Byte } } },
        { MessageType::SetTimeStamp, { { "code", 2, Read::Byte }, { "stamp", 6, Read::Bytes, 8 } } },
        { MessageType::SetCtrlId, { { "id", 6, Read::Bytes, 20 } } },
        { MessageType::RequestOutputConfig, { { "output", 2, Read::Byte } } },
        { MessageType::RequestInOutStatus, { { "card", 6, Read::Word } } },
        { MessageType::SetWiegand, { { "a", 6, Read::Byte }, { "b", 7, Read::Byte } } },
        { MessageType::PassThroughText, { { "text", 4, Read::Text, 250 } } },
        { MessageType::SetTransactionLog, { { "bitmap", 6, Read::Bytes, 12 } } },
        { MessageType::SetBatteryStatus, { { "on", 6, Read::Byte } } },
        { MessageType::SetInputPolarity, { { "settings", 6, Read::Bytes, 2 } } },
        { MessageType::SetTcpIp, { { "settings", 6, Read::Rest } } },
        { MessageType::SetConfiguration2, { { "settings", 6, Read::Bytes, 2 } } },
        { MessageType::SetLockdownMode,
            { { "a", 6, Read::Byte }, { "e", 7, Read::Byte }, { "b", 8, Read::Word }, { "c", 10, Read::Word },
                { "d", 2, Read::Byte } } },
        { MessageType::SetPanelConfig,
            { { "serial", 6, Read::Text, 7 }, { "a", 14, Read::Byte }, { "d", 15, Read::Byte },
                { "b", 16, Read::Word }, { "c", 18, Read::Word }, { "e", 20, Read::Long } } },
        { MessageType::DownloadFirmware,
            { { "length", 2, Read::Byte }, { "serial", 6, Read::Text, 7 }, { "phase", 14, Read::Byte },
                { "device", 15, Read::Byte }, { "block", 16, Read::Word }, { "data", 18, Read::Rest } } },
        { MessageType::ModifyWirelessReaders,
            { { "serial", 6, Read::Text, 7 }, { "code", 14, Read::Byte }, { "id", 16, Read::HexId },
                { "secondSerial", 24, Read::Text, 7 } } },
        { MessageType::RequestWirelessReaders,
            { { "serial", 6, Read::Text, 7 }, { "code", 14, Read::Byte } } },
        { MessageType::RequestPanelConfig, { { "serial", 6, Read::Text, 7 } } },
        { MessageType::SetWirelessConfig,
            { { "serial", 6, Read::Text, 7 }, { "code", 14, Read::Byte }, { "id", 16, Read::HexId } } },
        { MessageType::SetSerialNumber, { { "serial", 6, Read::Bytes, 10 } } },
        { MessageType::SetServiceHours, { { "hours", 6, Read::Word } } },
        { MessageType::SetMacAddress, { { "address", 6, Read::Bytes, 18 } } },
        { MessageType::SetTcpParameters, { { "parameters", 6, Read::Bytes, 66 } } },
        // The panel utility's messages; the requests 91, 94 and 204 carry nothing but the password.
        { MessageType::SetWirelessLan,
            { { "encryptionKey", 6, Read::Text, 40 }, { "ssid", 46, Read::Text, 40 }, { "adHoc", 86, Read::Byte },
                { "channel", 87, Read::Byte }, { "security", 88, Read::Byte }, { "module", 89, Read::Byte } } },
        { MessageType::WirelessLanReport,
            { { "encryptionKey", 4, Read::Text, 40 }, { "ssid", 44, Read::Text, 40 }, { "adHoc", 84, Read::Byte },
                { "channel", 85, Read::Byte }, { "security", 86, Read::Byte }, { "module", 87, Read::Byte } } },
        { MessageType::SetModemSetup,
            { { "use", 6, Read::Byte }, { "zero", 7, Read::Byte }, { "modemString", 8, Read::Text, 32 } } },
        { MessageType::ModemSetupReport, { { "inUse", 4, Read::Byte }, { "modemString", 6, Read::Text, 32 } } },
        { MessageType::RequestProductionParams, {} },
        { MessageType::ProductionParamsReport,
            { { "kind", 2, Read::Byte }, { "serial", 24, Read::Text, 10 }, { "serviceHours", 34, Read::Word },
                { "firmware", 36, Read::Word } } },
    };
    return layouts;
}

// The two flag-dependent types in the switch take precedence over any table row. Types with no row
// get either no fields or one "data" block.
std::vector<FieldLayout> LayoutOf(std::uint8_t type, std::uint8_t flags)
{
    switch (type) {
    // Facility codes: six bytes, or a count and sixteen 16-bit codes when [2] is 3.
    case MessageType::SetFac:
        // Only the exact value 3 selects the counted form. Any other flags byte, such as 1 or 7,
        // gives the six-byte form.
        if (flags == 3)
            return { { "count", 7, Read::Byte }, { "codes", 8, Read::Bytes, 32 } };
        return { { "codes", 6, Read::Bytes, 6 } };
    // Output settings: one output, or 12 bytes for each of [2] & 0x7F outputs.
    case MessageType::SetOutputConfig:
        // The "outputs" field is the raw flags byte with its high bit still set, so flags 0x83
        // decodes as outputs=131, followed by every byte up to the CRC.
        if (flags & 0x80)
            return { { "outputs", 2, Read::Byte }, { "settings", 6, Read::Rest } };
        return { { "output", 2, Read::Byte }, { "settings", 6, Read::Bytes, 10 } };
    default:
        break;
    }
    for (const TypeLayout& layout : Layouts()) {
        if (layout.type == type)
            return layout.fields;
    }
    // These types decode to the header and password value alone, with an empty field list.
    if (type <= MessageType::HighestTabled || type == MessageType::ResetPanel
        || type == MessageType::GatewayDisconnect)
        return {};
    // The block starts after the password value when the type has one. For example, a 12-byte
    // message with a password field yields data = bytes 6 to 9.
    return { { "data", comm::HasPasswordField(type) ? 6u : 4u, Read::Rest } };
}

std::string NameOf(std::uint8_t type)
{
    // Low types are named from the engine text table at an index offset by MessageTypeNameBase.
    // Higher types use the fixed strings below, and an unlisted type such as 250 gives "250,
    // unknown".
    if (type <= MessageType::HighestTabled)
        return comm::EngineText(comm::EngineTextId::MessageTypeNameBase + type);
    switch (type) {
    case MessageType::InputEventReport:
        return "189, Input Event report";
    case MessageType::SetPanelConfig:
        return "190, Set Panel config";
    case MessageType::DownloadFirmware:
        return "191, Download firmware";
    case MessageType::ModifyWirelessReaders:
        return "192, Modify wireless readers";
    case MessageType::RequestWirelessReaders:
        return "193, Request wireless readers report";
    case MessageType::WirelessReport:
        return "194, Wireless report";
    case MessageType::RequestPanelConfig:
        return "195, Request Panel config";
    case MessageType::PanelConfigReport:
        return "196, Panel config report";
    case MessageType::SetWirelessConfig:
        return "197, Set wireless config";
    case MessageType::SetSerialNumber:
        return "200, Set serial number";
    case MessageType::SetServiceHours:
        return "201, Set service hours";
    case MessageType::SetMacAddress:
        return "202, Set MAC address";
    case MessageType::SetTcpParameters:
        return "203, Set TCP parameters";
    case MessageType::RequestProductionParams:
        return "204, Request production parameters";
    case MessageType::ProductionParamsReport:
        return "205, Production parameters report";
    case MessageType::ResetPanel:
        return "254, Reset panel";
    case MessageType::GatewayDisconnect:
        return "255, Gateway disconnect";
    default:
        return std::to_string(type) + ", unknown";
    }
}

// Lowercase two-digit hex separated by single spaces with no leading space: {0x0A, 0xFF} becomes
// "0a ff", and an empty block becomes "". The four-char buffer fits a space, two digits and the
// terminator.
std::string Hex(const Bytes& bytes)
{
    std::string text;
    char digits[4];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(digits, sizeof digits, i == 0 ? "%02x" : " %02x", bytes[i]);
        text += digits;
    }
    return text;
}

} // namespace

DecodedMessage Decode(const Bytes& message)
{
    DecodedMessage decoded;
    // A message shorter than the header returns a default value: type 0, an empty name, no
    // password value and no fields.
    if (message.size() < 4)
        return decoded;
    decoded.node = message[0];
    decoded.source = message[1];
    decoded.flags = message[2];
    decoded.type = message[3];
    decoded.name = NameOf(decoded.type);
    // Eight bytes are the minimum that holds the header, the password value and the CRC. Shorter
    // messages leave passwordValue empty even for password types.
    if (comm::HasPasswordField(decoded.type) && message.size() >= 8)
        decoded.passwordValue = static_cast<std::uint16_t>(message[4] << 8 | message[5]);

    // Fields must end at or before dataEnd. For a 12-byte message dataEnd is 10, so bytes 10 and
    // 11 (the CRC) are never read as data.
    const std::size_t dataEnd = message.size() >= 2 ? message.size() - 2 : 0; // the CRC follows the data
    for (const FieldLayout& layout : LayoutOf(decoded.type, decoded.flags)) {
        DecodedField field;
        field.name = layout.name;
        const std::size_t at = layout.offset;
        // A field that does not fit is skipped by the continue below and is absent from fields, so
        // Has returns false for it and Number, Block and Text throw.
        auto fits = [&](std::size_t size) { return at + size <= dataEnd; };
        switch (layout.read) {
        case Read::Byte:
            if (!fits(1))
                continue;
            field.number = message[at];
            break;
        case Read::Word:
            if (!fits(2))
                continue;
            // High byte first: bytes 0x01 0x2C give 300.
            field.number = message[at] << 8 | message[at + 1];
            break;
        case Read::Long:
            if (!fits(4))
                continue;
            // The top byte is widened to 32 bits unsigned before the 24-bit shift, so a top byte
            // of 0x80 or more cannot overflow int. The result lies between 0 and 4294967295.
            field.number = static_cast<std::int64_t>(static_cast<std::uint32_t>(message[at]) << 24
                | message[at + 1] << 16 | message[at + 2] << 8 | message[at + 3]);
            break;
        case Read::Bytes:
        case Read::Rest: {
            // Rest covers what is left before the CRC. When the offset lies beyond dataEnd the
            // size is 0 and fits fails, so the field is dropped; an offset exactly at dataEnd
            // gives an empty block. For example, DownloadReaderSw data at offset 10 in a 14-byte
            // message is 2 bytes.
            const std::size_t size
                = layout.read == Read::Rest ? (at < dataEnd ? dataEnd - at : 0) : layout.size;
            if (!fits(size))
                continue;
            field.kind = DecodedField::Block;
            field.bytes.assign(message.begin() + static_cast<std::ptrdiff_t>(at),
                message.begin() + static_cast<std::ptrdiff_t>(at + size));
            break;
        }
        // Text fields are always added: reading stops at a zero byte, at dataEnd or after size
        // bytes. A short message therefore yields an empty string rather than a missing field.
        case Read::Text:
            field.kind = DecodedField::Text;
            for (std::size_t i = at; i < dataEnd && i < at + layout.size && message[i] != 0; ++i)
                field.text.push_back(static_cast<char>(message[i]));
            break;
        // Eight ASCII hex digits. An embedded zero byte ends the C string early, which limits what
        // strtoul sees.
        case Read::HexId: {
            if (!fits(8))
                continue;
            const std::string digits(message.begin() + static_cast<std::ptrdiff_t>(at),
                message.begin() + static_cast<std::ptrdiff_t>(at + 8));
            field.number = static_cast<std::int64_t>(std::strtoul(digits.c_str(), nullptr, 16));
            break;
        }
        }
        decoded.fields.push_back(std::move(field));
    }

    // The holidays of a Set Holidays message: three bytes each, after the count and daylight-saving byte.
    if (decoded.type == MessageType::SetHolidays && message.size() > 8) {
        // The count is byte 6, the same byte as the "count" field. The block runs from byte 8 for
        // three bytes per holiday, capped at dataEnd: count 2 in a 20-byte message gives end =
        // min(18, 14) = 14, that is, bytes 8 to 13.
        const std::size_t count = message.size() > 6 ? message[6] : 0;
        const std::size_t end = std::min(dataEnd, 8 + 3 * count);
        // Members in order: name, kind, number, bytes, text. The max against 8 keeps the range
        // from inverting when dataEnd is 7, as with a 9-byte message, which gives an empty block.
        decoded.fields.push_back({ "holidays", DecodedField::Block, 0,
            Bytes(message.begin() + 8,
                message.begin() + static_cast<std::ptrdiff_t>(std::max<std::size_t>(end, 8))),
            {} });
    }
    // The nodes marked in a Group Control node map.
    if (decoded.type == MessageType::GroupControl && decoded.Has("nodeMap")) {
        std::string nodes;
        const Bytes& map = decoded.Block("nodeMap");
        // Bits are read most significant first: node n is byte n/8 under mask 0x80 >> (n % 8). A
        // first byte of 0x41 marks nodes 1 and 7, giving "1,7". When no bit is set the text is
        // empty, and a 28-byte map covers nodes 0 to 223.
        for (std::size_t n = 0; n < map.size() * 8; ++n) {
            if (map[n / 8] & (0x80 >> (n % 8)))
                nodes += (nodes.empty() ? "" : ",") + std::to_string(n);
        }
        decoded.fields.push_back({ "marked", DecodedField::Text, 0, {}, nodes });
    }
    return decoded;
}

// Works on the copy that Received() returns. Messages with a bad CRC are dropped, and the rest
// keep their arrival order.
std::vector<DecodedMessage> DecodeReceived(const PanelBus& bus)
{
    std::vector<DecodedMessage> decoded;
    for (const ReceivedMessage& message : bus.Received()) {
        if (message.crcOk)
            decoded.push_back(Decode(message.bytes));
    }
    return decoded;
}

// The first field with a matching name wins. The exception text includes the message name to
// identify the failing assertion.
const DecodedField& DecodedMessage::Field(std::string_view field) const
{
    for (const DecodedField& candidate : fields) {
        if (candidate.name == field)
            return candidate;
    }
    throw std::out_of_range("message " + name + " has no field " + std::string(field));
}

bool DecodedMessage::Has(std::string_view field) const
{
    for (const DecodedField& candidate : fields) {
        if (candidate.name == field)
            return true;
    }
    return false;
}

// None of the accessors check kind, so Number on a Block or Text field returns the default 0, and
// Block or Text on a number gives an empty value.
std::int64_t DecodedMessage::Number(std::string_view field) const
{
    return Field(field).number;
}

// The reference points into fields and stays valid only while this DecodedMessage lives and its
// fields are not changed.
const Bytes& DecodedMessage::Block(std::string_view field) const
{
    return Field(field).bytes;
}

const std::string& DecodedMessage::Text(std::string_view field) const
{
    return Field(field).text;
}

std::string DecodedMessage::ToString() const
{
    char head[32];
    // A node of up to three digits and two hex flag digits fit easily in the 32-byte buffer.
    std::snprintf(head, sizeof head, " to %d flags %02x", node, flags);
    std::string line = name + head;
    // The source is shown only when it differs from the PC's node number.
    if (source != comm::PcNode)
        line += " from " + std::to_string(source);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const DecodedField& field = fields[i];
        // Numbers print in decimal, blocks as bracketed hex and text in quotes with no escaping,
        // so a quote inside the text is printed as is.
        line += (i == 0 ? ": " : " ") + field.name + "=";
        switch (field.kind) {
        case DecodedField::Number:
            line += std::to_string(field.number);
            break;
        case DecodedField::Block:
            line += "[" + Hex(field.bytes) + "]";
            break;
        case DecodedField::Text:
            line += "\"" + field.text + "\"";
            break;
        }
    }
    return line;
}

} // namespace sim
