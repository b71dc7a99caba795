// TQVProtocolForm: the set messages that carry card, schedule and configuration blocks to a panel. The
// blocks are encoded by their callers; the builders copy them unchanged.
#include "comm/Crc16.h"
#include "comm/MessageTypes.h"
#include "comm/TQVProtocolForm.h"

#include <algorithm>
#include <optional>

namespace comm {

namespace {

constexpr int MaxStatusCards = 255; // [8] counts the cards of a status block in one byte
// These are the limits of the count and length checks below; input beyond them is refused, not
// truncated.
constexpr int MaxPinCards = 28;
constexpr int MaxHolidays = 32;
constexpr std::size_t MaxBusAddressNameLength = 9;
constexpr int MaxOutputs = 9;
constexpr std::size_t InputConfigBytes = 86;
constexpr std::size_t ExtendedInputConfigBytes = 114;

// The characters of a text up to its first zero (a text is zero-terminated on the wire).
std::string_view TextOf(const std::string& text)
{
    // Building from c_str stops at the first zero byte: a string of A, B, zero, C gives AB.
    return std::string_view(text.c_str());
}

// Card pairs (1,2), (3,4), ... that a card range touches; two cards share a status byte.
std::size_t CardPairsTouched(std::uint16_t first, std::uint16_t last)
{
    // Example: cards 2 to 5 touch pairs (1,2), (3,4) and (5,6), computed as 6 / 2 - 3 / 2 + 1 = 3
    // - 1 + 1 = 3.
    return (last + 1u) / 2 - (first + 1u) / 2 + 1;
}

} // namespace

void TQVProtocolForm::TxProgCards(PortHandle handle, std::uint8_t node, std::uint16_t first,
    std::uint16_t last, std::uint8_t code, bool bit7)
{
    // GroupNodeAccepted also admits reader group addresses, so one message can program a whole
    // group.
    if (!GroupNodeAccepted("TxProgCards", handle, node))
        return;
    // The code goes in the flags byte [2], with bit 7 added on request. The 12 bytes end with the
    // CRC.
    NetMessage message = NewMessage(
        handle, node, MessageType::ProgramCards, 12, static_cast<std::uint8_t>(code | (bit7 ? 0x80 : 0)));
    message.SetWord(6, first);
    message.SetWord(8, last);
    queMessage(handle, message);
}

void TQVProtocolForm::TxSetCardStatus(PortHandle handle, std::uint8_t node, std::uint16_t value,
    std::uint16_t first, std::uint16_t last, std::span<const std::uint8_t> status, bool noBit0, bool bit7)
{
    constexpr const char* builder = "TxSetCardStatus";
    if (!NodeAccepted(builder, handle, node))
        return;
    if (first == 0 || last == 0)
        return void(Refuse(builder, handle, "card number 0"));
    if (status.data() == nullptr)
        return void(Refuse(builder, handle, "no status block"));
    // The uint16 operands are promoted to int, so last - first + 1 cannot wrap. Cards 1 to 255
    // pass, while 1 to 256 is refused.
    if (last < first || last - first + 1 > MaxStatusCards)
        return void(Refuse(builder, handle,
            "cards " + std::to_string(first) + " to " + std::to_string(last)
                + " are not a range of 1 to 255"));
    // The caller's block covers the card pairs the range touches; the byte that makes the count even may
    // be left out of it and is then sent as zero.
    const std::size_t touched = CardPairsTouched(first, last);
    // Example: cards 2 to 5 touch 3 pairs, so 4 bytes are carried and the message is 18 bytes
    // long.
    const std::size_t carried
        = touched + touched % 2; // raised to an even count, as frame extraction reads it
    // Only touched bytes are demanded, so a block one byte short of carried still passes. The min
    // below copies what is there, and the zero-filled message supplies the rest.
    if (!BlockAccepted(builder, handle, status, touched, "status block"))
        return;

    const std::uint8_t flags = static_cast<std::uint8_t>((noBit0 ? 0 : 1) | (bit7 ? 0x80 : 0));
    NetMessage message = NewMessage(handle, node, MessageType::SetCardStatus, 14 + carried, flags);
    message.SetWord(6, value);
    // The card count is at most 255 after the check above, so it fits one byte.
    message[8] = static_cast<std::uint8_t>(last - first + 1);
    message[9] = 0;
    message.SetWord(10, first);
    message.SetBytes(12, status.data(), std::min(carried, status.size()));
    queMessage(handle, message);
}

void TQVProtocolForm::TxProgPINRange(PortHandle handle, std::uint8_t node, bool clearAll, std::uint16_t first,
    std::uint16_t last, std::span<const std::uint8_t> pins, bool second)
{
    constexpr const char* builder = "TxProgPINRange";
    if (!NodeAccepted(builder, handle, node))
        return;
    // clearAll wins over second. Only with flags 0 is a PIN block sent; otherwise the message is
    // 12 bytes carrying the range alone.
    const std::uint8_t flags = clearAll ? 0x80 : second ? 1 : 0;
    std::size_t cards = 0;
    // Without a PIN block the range is not checked at all.
    if (flags == 0 && pins.data() != nullptr) {
        if (last < first || last - first + 1 > MaxPinCards)
            return void(Refuse(builder, handle,
                "cards " + std::to_string(first) + " to " + std::to_string(last)
                    + " are not a range of 1 to 28"));
        // Example: cards 10 to 13 give 4 cards, 16 PIN bytes and a 28-byte message.
        cards = last - first + 1u;
        if (!BlockAccepted(builder, handle, pins, 4 * cards, "PIN block"))
            return;
    }
    NetMessage message = NewMessage(handle, node, MessageType::SetPinRange, 12 + 4 * cards, flags);
    message.SetWord(6, first);
    message.SetWord(8, last);
    if (cards != 0)
        message.SetBytes(10, pins.data(), 4 * cards);
    queMessage(handle, message);
}

void TQVProtocolForm::TxProgLimUse(
    PortHandle handle, std::uint8_t node, std::uint8_t a, std::uint16_t b, std::uint16_t c, std::uint16_t d)
{
    if (!GroupNodeAccepted("TxProgLimUse", handle, node))
        return;
    // The parameters are not in field order: d goes to [8], b to [10] and c to [12].
    NetMessage message = NewMessage(handle, node, MessageType::ProgramLimitedUse, 16);
    message[7] = a;
    message.SetWord(8, d);
    message.SetWord(10, b);
    message.SetWord(12, c);
    queMessage(handle, message);
}

void TQVProtocolForm::TxSetTimeZone(
    PortHandle handle, std::uint8_t node, std::uint8_t zone, std::span<const std::uint8_t> block)
{
    // The checks short-circuit, so a refused node is traced once and its block is never inspected.
    if (!NodeAccepted("TxSetTimeZone", handle, node)
        || !BlockAccepted("TxSetTimeZone", handle, block, 68, "time zone block"))
        return;
    // The 68 block bytes from [8], plus header and CRC, make 78 bytes.
    NetMessage message = NewMessage(handle, node, MessageType::SetTimeZone, 78);
    message[7] = zone;
    message.SetBytes(8, block.data(), 68);
    queMessage(handle, message);
}

void TQVProtocolForm::TxSetApb(
    PortHandle handle, std::uint8_t node, std::span<const std::uint8_t> data, std::uint8_t flags)
{
    // QueueBlock builds an 18-byte message: 10 settings bytes from [6], plus header and CRC.
    QueueBlock("TxSetApb", handle, node, MessageType::SetApb, flags, data, 10, "settings");
}

void TQVProtocolForm::TxSetHolidays(
    PortHandle handle, std::uint8_t node, int count, std::span<const std::uint8_t> holidays)
{
    // This always writes holiday block 0; TxSetHolidayMem carries the block number in the flags
    // byte.
    TxSetHolidayMem(handle, node, 0, count, holidays);
}

void TQVProtocolForm::TxSetHolidayMem(
    PortHandle handle, std::uint8_t node, int block, int count, std::span<const std::uint8_t> holidays)
{
    constexpr const char* builder = "TxSetHolidays";
    if (!NodeAccepted(builder, handle, node))
        return;
    // Negative counts are refused too, so the size arithmetic below never sees one.
    if (count < 0 || count > MaxHolidays)
        return void(Refuse(builder, handle, std::to_string(count) + " holidays, at most 32 are sent"));
    // A leading byte (replaced by the count), the daylight-saving byte, then 3 bytes per holiday.
    const std::size_t copied = 3 * static_cast<std::size_t>(count) + 2;
    if (!BlockAccepted(builder, handle, holidays, copied, "holiday block"))
        return;
    // Example: 5 holidays copy 17 bytes, and 17 + 8 = 25 is odd, so the message is 26 bytes. 4
    // holidays copy 14 bytes and give 22.
    const std::size_t length = (copied + 8 + 1) / 2 * 2; // an odd length gets a zero pad byte
    NetMessage message
        = NewMessage(handle, node, MessageType::SetHolidays, length, static_cast<std::uint8_t>(block));
    message.SetBytes(6, holidays.data(), copied);
    // The whole block is copied first and [6] is then overwritten, so the caller's leading byte is
    // never sent.
    message[6] = static_cast<std::uint8_t>(count);
    queMessage(handle, message);
}

void TQVProtocolForm::TxSetFAC(PortHandle handle, std::uint8_t node, std::span<const std::uint8_t> codes)
{
    QueueBlock("TxSetFAC", handle, node, MessageType::SetFac, 0, codes, 6, "facility codes");
}

void TQVProtocolForm::TxSetFAC16(
    PortHandle handle, std::uint8_t node, std::uint8_t count, std::span<const std::uint8_t> codes)
{
    if (!NodeAccepted("TxSetFAC16", handle, node)
        || !BlockAccepted("TxSetFAC16", handle, codes, 32, "facility codes"))
        return;
    // The message type is the same as TxSetFAC's, but with flags 3 instead of 0. It carries a
    // count in [7] and 32 code bytes from [8].
    NetMessage message = NewMessage(handle, node, MessageType::SetFac, 42, 3);
    message[7] = count;
    message.SetBytes(8, codes.data(), 32);
    queMessage(handle, message);
}

std::optional<NetMessage> TQVProtocolForm::NetworkPasswordMessage(
    const char* builder, PortHandle handle, std::uint8_t node, std::uint16_t currentValue, std::string_view text)
{
    if (!NodeAccepted(builder, handle, node))
        return std::nullopt;
    // 15 characters fill [6..20], which leaves the zero-filled [21] before the CRC at [22..23].
    if (text.size() > MaxNetworkPasswordLength) {
        Refuse(builder, handle, "network password longer than 15 characters");
        return std::nullopt;
    }
    NetMessage message = NewMessage(handle, node, MessageType::SetNetworkPassword, 24);
    message.SetPasswordValue(currentValue);
    message.SetBytes(6, text.data(), text.size()); // the zero after it is already there
    return message;
}

void TQVProtocolForm::TxSetNwPassword(
    PortHandle handle, std::uint8_t node, std::uint16_t currentValue, const std::string& password)
{
    const std::string_view text = TextOf(password);
    std::optional<NetMessage> message = NetworkPasswordMessage("TxSetNwPassword", handle, node, currentValue, text);
    if (!message)
        return;

    // A channel takes the new password only when the message is queued on it: a dropped link or a gateway
    // logon refuses the message, and the panels keep the old password.
    const std::string newPassword(text);
    if (handle != AllChannels) {
        if (queMessage(handle, *message))
            SetNetworkPassword(handle, newPassword);
        return;
    }
    bool queued = false;
    for (int target = 1; target <= highestHandle_; ++target) {
        const auto channel = static_cast<PortHandle>(target);
        if (IsChannelOpen(channel) && queMessage(channel, *message)) {
            SetNetworkPassword(channel, newPassword);
            queued = true;
        }
    }
    // The broadcast value changes only when at least one channel took the message.
    if (queued)
        broadcastPasswordValue_ = NetworkPasswordValueOf(newPassword);
}

bool TQVProtocolForm::TxSetNwPasswordKeepingLink(
    PortHandle handle, std::uint8_t node, std::uint16_t currentValue, const std::string& password)
{
    // Handle 0 is refused without a trace line.
    if (handle == AllChannels)
        return false;
    std::optional<NetMessage> message
        = NetworkPasswordMessage("TxSetNwPasswordKeepingLink", handle, node, currentValue, TextOf(password));
    // The result is false both when a check refused the message and when the channel did not queue
    // it.
    return message && queMessage(handle, *message);
}

void TQVProtocolForm::TxSetRdrId(PortHandle handle, std::uint8_t node, std::span<const std::uint8_t> name)
{
    QueueBlock("TxSetRdrId", handle, node, MessageType::SetReaderId, 0, name, 20, "reader name");
}

void TQVProtocolForm::TxSetConfig(
    PortHandle handle, std::uint8_t node, std::uint8_t flags, std::span<const std::uint8_t> configuration)
{
    // Of the 12-byte configuration record the first 10 bytes are carried.
    QueueBlock("TxSetConfig", handle, node, MessageType::SetConfiguration, flags, configuration, 10,
        "configuration");
}

void TQVProtocolForm::TxSetInputConfig(
    PortHandle handle, std::uint8_t node, std::span<const std::uint8_t> data, bool extended)
{
    // Example: the extended form sends 114 bytes in a 122-byte message, and the plain form sends
    // 86 bytes in 94.
    QueueBlock("TxSetInputConfig", handle, node, MessageType::SetInputConfig, extended ? 0x80 : 0, data,
        extended ? ExtendedInputConfigBytes : InputConfigBytes, "input configuration");
}

void TQVProtocolForm::TxSetOutputCfg(
    PortHandle handle, std::uint8_t node, std::uint8_t output, std::span<const std::uint8_t> settings)
{
    // The output number goes in the flags field, and 10 settings bytes give an 18-byte message.
    QueueBlock("TxSetOutputCfg", handle, node, MessageType::SetOutputConfig, output, settings, 10,
        "output settings");
}

void TQVProtocolForm::TxSetOutput2Cfg(
    PortHandle handle, std::uint8_t node, std::uint8_t count, std::span<const std::uint8_t> settings)
{
    constexpr const char* builder = "TxSetOutput2Cfg";
    if (!NodeAccepted(builder, handle, node))
        return;
    // count is a byte, so this range check also catches 0. 9 outputs give 108 bytes and a 116-byte
    // message.
    if (count < 1 || count > MaxOutputs)
        return void(Refuse(builder, handle, std::to_string(count) + " outputs, 1 to 9 are carried"));
    const std::size_t carried = 12u * count;
    if (!BlockAccepted(builder, handle, settings, carried, "output settings"))
        return;
    NetMessage message = NewMessage(
        handle, node, MessageType::SetOutputConfig, carried + 8, static_cast<std::uint8_t>(count + 0x80));
    message.SetBytes(6, settings.data(), carried);
    queMessage(handle, message);
}

void TQVProtocolForm::TxSetTimeStamp(
    PortHandle handle, std::uint8_t node, int code, std::span<const std::uint8_t> stamp)
{
    // code is cut to its low 8 bits for the flags byte, and 8 stamp bytes make a 16-byte message.
    QueueBlock("TxSetTimeStamp", handle, node, MessageType::SetTimeStamp, static_cast<std::uint8_t>(code),
        stamp, 8, "time stamp");
}

void TQVProtocolForm::TxSetTransLog(
    PortHandle handle, std::uint8_t node, std::span<const std::uint8_t> bitmap)
{
    // A reader group takes its excluded event types at once.
    if (!GroupNodeAccepted("TxSetTransLog", handle, node)
        || !BlockAccepted("TxSetTransLog", handle, bitmap, 12, "transaction log bitmap"))
        return;
    NetMessage message = NewMessage(handle, node, MessageType::SetTransactionLog, 20);
    message.SetBytes(6, bitmap.data(), 12);
    queMessage(handle, message);
}

void TQVProtocolForm::TxChgBusAddr(
    PortHandle handle, std::uint8_t node, const std::string& name, std::uint8_t address)
{
    constexpr const char* builder = "TxChgBusAddr";
    if (!NodeAccepted(builder, handle, node))
        return;
    const std::string_view text = TextOf(name);
    // The limit counts characters up to the first zero. 9 characters fill [8..16], and the
    // zero-filled [17] ends the text before the CRC at [18..19].
    if (text.size() > MaxBusAddressNameLength)
        return void(Refuse(builder, handle, "text longer than 9 characters"));
    // The last two arguments keep the password field and turn on the source rule, which puts 3
    // instead of 2 in [1] when node is 2.
    NetMessage message = NewMessage(handle, node, MessageType::ChangeBusAddress, 20, 0, true, true);
    message[7] = address;
    message.SetBytes(8, text.data(), text.size());
    queMessage(handle, message);
}

void TQVProtocolForm::TxSetCtrlID(PortHandle handle, std::uint8_t node, std::span<const std::uint8_t> id)
{
    QueueBlock("TxSetCtrlID", handle, node, MessageType::SetCtrlId, 0, id, 20, "panel id");
}

void TQVProtocolForm::TxSetCtrlIDEx(
    PortHandle handle, std::uint8_t node, std::span<const std::uint8_t> id, std::uint8_t flags)
{
    QueueBlock("TxSetCtrlIDEx", handle, node, MessageType::SetCtrlId, flags, id, 20, "panel id");
}

} // namespace comm
