/*
 * Converts a panel's Wiegand card format between its two-byte wire form and WiegandSettings.
 * Decode splits byte 0 into the six-bit total and the two parity flags and takes byte 1 as the ID
 * bits. Encode builds the same two bytes back from the fields.
 */
#include "comm/WiegandSettings.h"

namespace comm {

namespace {
constexpr std::uint8_t IgnoreParityBit = 0x40;
constexpr std::uint8_t NoParityBit = 0x80;
} // namespace

WiegandSettings WiegandSettings::Decode(std::uint8_t byte0, std::uint8_t byte1)
{
    WiegandSettings settings;
    settings.TotalBits = byte0 & MaxTotalBits;
    settings.IgnoreParity = (byte0 & IgnoreParityBit) != 0;
    settings.NoParity = (byte0 & NoParityBit) != 0;
    settings.IdBits = byte1;
    return settings;
}

std::array<std::uint8_t, 2> WiegandSettings::Encode() const
{
    // Example: a TotalBits of 70 goes out as 70 & 0x3F = 6.
    auto byte0 = static_cast<std::uint8_t>(TotalBits & MaxTotalBits);
    if (IgnoreParity)
        byte0 |= IgnoreParityBit;
    if (NoParity)
        byte0 |= NoParityBit;
    return { byte0, static_cast<std::uint8_t>(IdBits) };
}

} // namespace comm
