/*
 * Converts the reader's input, polarity and output settings to and from raw bytes. Encoders build
 * only the data part of a Set message, while decoders read a whole report whose data starts at
 * byte 4. The codes and flags of several inputs, and the fields of one output, share bytes at bit
 * positions that depend on the layout. Each encoder and its decoder must therefore stay mirror
 * images.
 */
#include "comm/ReaderIoRecords.h"

#include <algorithm>

namespace comm {

namespace {

// Report byte where the first text slot starts: the four header bytes plus the two code bytes.
constexpr int InputReportTexts = 6;

std::uint16_t Word(const std::uint8_t* m)
{
    // Big-endian, so {0x01, 0x2C} reads as 300.
    return static_cast<std::uint16_t>((m[0] << 8) | m[1]);
}

void PutWord(std::uint8_t* to, std::uint16_t value)
{
    to[0] = static_cast<std::uint8_t>(value >> 8);
    to[1] = static_cast<std::uint8_t>(value);
}

std::uint8_t Bit(bool on, int bit)
{
    return static_cast<std::uint8_t>(on ? 1 << bit : 0);
}

bool Has(int value, int bit)
{
    return (value >> bit) & 1;
}

// The text of a slot up to its zero byte, at most 27 characters, within the message.
std::string SlotText(const std::uint8_t* m, int length, int at)
{
    std::string text;
    // Stops at whichever comes first: a zero byte, 27 characters, or the end of the received
    // message. A truncated report therefore gives a shorter or empty text.
    for (int i = at; i < std::min(at + InputTextChars, length) && m[i] != 0; ++i)
        text += static_cast<char>(m[i]);
    return text;
}

std::uint8_t ZoneByte(const OutputSetting& output)
{
    // The low four bits hold the zone, and bit 4 is set only for zone 0; the decoders ignore that
    // bit. Zone 5 gives 0x05, zone 0 gives 0x10.
    return static_cast<std::uint8_t>((output.zone & 0x0F) | (output.zone == 0 ? 0x10 : 0));
}

} // namespace

std::vector<std::uint8_t> EncodeInputConfig(const InputSettings& in, InputLayout layout)
{
    const bool isLong = layout == InputLayout::Long;
    const int texts = isLong ? 4 : 3;
    // The buffer is zero-filled, so every text keeps a terminating zero and unused slots stay
    // empty.
    std::vector<std::uint8_t> data(2 + texts * InputTextSlot, 0);
    const int code3 = in[2].code & 7;
    // Input 3's three-bit code is split: its high two bits end byte 0 and its low bit becomes bit
    // 7 of byte 1. Codes 6, 3 and 5 give byte 0 = 0xCE and set bit 7 of byte 1.
    data[0] = static_cast<std::uint8_t>(((in[0].code & 7) << 5) | ((in[1].code & 7) << 2) | (code3 >> 1));
    if (isLong)
        data[1] = static_cast<std::uint8_t>(Bit(code3 & 1, 7) | ((in[3].code & 7) << 4) | Bit(in[0].remoteOpen, 3)
            | Bit(in[1].remoteOpen, 2) | Bit(in[2].remoteOpen, 1) | Bit(in[3].remoteOpen, 0));
    else
        data[1] = static_cast<std::uint8_t>(Bit(code3 & 1, 7) | Bit(in[0].bell, 6) | Bit(in[0].remoteOpen, 5)
            | Bit(in[1].bell, 4) | Bit(in[1].remoteOpen, 3) | Bit(in[2].bell, 2) | Bit(in[2].remoteOpen, 1));
    for (int i = 0; i < texts; ++i) {
        const std::string& text = in[i].text;
        const std::size_t n = std::min<std::size_t>(text.size(), InputTextChars);
        std::copy_n(text.begin(), n, data.begin() + 2 + i * InputTextSlot);
    }
    return data;
}

std::optional<InputSettings> DecodeInputConfigReport(const std::uint8_t* m, int length, InputLayout layout)
{
    if (length < 6)
        return std::nullopt;
    InputSettings in;
    const int codes = m[4], flags = m[5];
    const int code3 = ((codes & 3) << 1) | Has(flags, 7);
    in[0].code = static_cast<std::uint8_t>(codes >> 5);
    in[1].code = static_cast<std::uint8_t>((codes >> 2) & 7);
    in[2].code = static_cast<std::uint8_t>(code3);
    const bool isLong = layout == InputLayout::Long;
    if (isLong) {
        in[3].code = static_cast<std::uint8_t>((flags >> 4) & 7);
        for (int i = 0; i < 4; ++i)
            in[i].remoteOpen = Has(flags, 3 - i);
    } else {
        // The panel reports the flags of inputs 1 and 3 in each other's places.
        for (int i = 0; i < 3; ++i) {
            // Input i reads remote open from bit 1+2i and bell from bit 2+2i, so input 1 uses bits
            // 1-2 and input 3 uses bits 5-6.
            in[i].remoteOpen = Has(flags, 1 + 2 * i);
            in[i].bell = Has(flags, 2 + 2 * i);
        }
    }
    for (int i = 0; i < (isLong ? 4 : 3); ++i)
        in[i].text = SlotText(m, length, InputReportTexts + i * InputTextSlot);
    return in;
}

std::uint16_t ShortInputWordForSet(std::uint16_t reportWord)
{
    const int flags = reportWord & 0xFF;
    // Keeps bits 7, 4, 3 and 0 and swaps the bit pairs 1-2 and 5-6, so report flags 0x06 become
    // 0x60; the high byte is untouched.
    const int swapped = (flags & 0x99) | ((flags & 0x06) << 4) | ((flags & 0x60) >> 4);
    return static_cast<std::uint16_t>((reportWord & 0xFF00) | swapped);
}

std::array<std::uint8_t, 2> EncodeInputPolarity(const InputPolarity& polarity)
{
    return { static_cast<std::uint8_t>(polarity.normallyClosedBits & 0x0F),
        static_cast<std::uint8_t>(polarity.secureRelay ? 1 : 0) };
}

std::optional<InputPolarity> DecodeInputPolarityReport(const std::uint8_t* m, int length)
{
    if (length < 6)
        return std::nullopt;
    // Byte 4 is kept whole, without the encoder's four-bit mask, and any nonzero byte 5 means the
    // secure relay option.
    return InputPolarity { m[4], m[5] != 0 };
}

std::array<std::uint8_t, 10> EncodeLegacyOutput(const OutputSetting& o)
{
    std::array<std::uint8_t, 10> b {};
    // The function keeps only its low three bits (bits 7-5), and the card mode sits in bit 4.
    b[0] = static_cast<std::uint8_t>(((o.function & 7) << 5) | ((o.cardMode & 1) << 4));
    b[1] = ZoneByte(o);
    PutWord(&b[2], o.expiration);
    PutWord(&b[4], o.cardStart);
    PutWord(&b[6], o.cardEnd);
    PutWord(&b[8], o.errors);
    return b;
}

OutputSetting DecodeLegacyOutput(const std::uint8_t* b)
{
    OutputSetting o;
    // The fields activateUntil, relayBit and elapsed, which only the extended form has, stay at
    // their zero defaults.
    o.function = static_cast<std::uint8_t>(b[0] >> 5);
    o.cardMode = static_cast<std::uint8_t>((b[0] >> 4) & 1);
    o.zone = static_cast<std::uint8_t>(b[1] & 0x0F);
    o.expiration = Word(&b[2]);
    o.cardStart = Word(&b[4]);
    o.cardEnd = Word(&b[6]);
    o.errors = Word(&b[8]);
    return o;
}

std::array<std::uint8_t, 12> EncodeExtendedOutput(const OutputSetting& o)
{
    std::array<std::uint8_t, 12> b {};
    // The three-bit activateUntil is split like input 3's code: a value of 5 puts 2 in byte 0's
    // low bits and sets bit 7 of byte 1.
    b[0] = static_cast<std::uint8_t>(((o.function & 0x0F) << 4) | ((o.activateUntil >> 1) & 3));
    b[1] = static_cast<std::uint8_t>(Bit(o.activateUntil & 1, 7) | Bit(o.relayBit & 1, 6) | Bit(o.cardMode & 1, 5)
        | ZoneByte(o));
    PutWord(&b[2], o.elapsed);
    PutWord(&b[4], o.expiration);
    PutWord(&b[6], o.cardStart);
    PutWord(&b[8], o.cardEnd);
    PutWord(&b[10], o.errors);
    return b;
}

OutputSetting DecodeExtendedOutput(const std::uint8_t* b)
{
    OutputSetting o;
    o.function = static_cast<std::uint8_t>(b[0] >> 4);
    o.activateUntil = static_cast<std::uint8_t>(((b[0] & 3) << 1) | (b[1] >> 7));
    o.relayBit = static_cast<std::uint8_t>((b[1] >> 6) & 1);
    o.cardMode = static_cast<std::uint8_t>((b[1] >> 5) & 1);
    o.zone = static_cast<std::uint8_t>(b[1] & 0x0F);
    o.elapsed = Word(&b[2]);
    o.expiration = Word(&b[4]);
    o.cardStart = Word(&b[6]);
    o.cardEnd = Word(&b[8]);
    o.errors = Word(&b[10]);
    return o;
}

std::vector<std::uint8_t> EncodeOutputConfig(const OutputSettings& outputs, OutputLayout layout)
{
    std::vector<std::uint8_t> data;
    if (layout == OutputLayout::Legacy) {
        // The legacy form has one ten-byte record, taken from outputs[0]; outputs[1] is ignored.
        const auto b = EncodeLegacyOutput(outputs[0]);
        data.assign(b.begin(), b.end());
        return data;
    }
    for (int i = 0; i < OutputCount(layout); ++i) {
        const auto b = EncodeExtendedOutput(outputs[i]);
        data.insert(data.end(), b.begin(), b.end());
    }
    return data;
}

std::optional<OutputSettings> DecodeOutputConfigReport(const std::uint8_t* m, int length, OutputLayout layout)
{
    // The report must hold the four header bytes plus the layout's data: 14 bytes for Legacy, 16
    // for OneExtended and 28 for TwoExtended.
    if (layout == OutputLayout::None || length < 4 + OutputDataBytes(layout))
        return std::nullopt;
    OutputSettings outputs;
    if (layout == OutputLayout::Legacy) {
        outputs[0] = DecodeLegacyOutput(m + 4);
        return outputs;
    }
    for (int i = 0; i < OutputCount(layout); ++i)
        outputs[i] = DecodeExtendedOutput(m + 4 + 12 * i);
    return outputs;
}

} // namespace comm
