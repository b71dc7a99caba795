/*
 * Computes the panel protocol's CRC-16 one byte at a time from a 256-entry table built at compile
 * time. Both calc_crc16 and the network password value go through UpdateCrc16, so a CRC can be
 * carried on over several pieces of data.
 */
#include "comm/Crc16.h"

#include <array>

namespace comm {

namespace {

constexpr std::array<std::uint16_t, 256> MakeTable()
{
    std::array<std::uint16_t, 256> table {};
    for (unsigned byte = 0; byte < 256; ++byte) {
        // The byte starts in the high half, so the eight shifts below run it through the
        // polynomial the way a leading message byte would.
        std::uint16_t crc = static_cast<std::uint16_t>(byte << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<std::uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
        table[byte] = crc;
    }
    return table;
}

constexpr std::array<std::uint16_t, 256> CrcTable = MakeTable();

} // namespace

std::uint16_t UpdateCrc16(std::uint16_t crc, const std::uint8_t* bytes, std::size_t length)
{
    for (std::size_t i = 0; i < length; ++i)
        crc = static_cast<std::uint16_t>((crc << 8) ^ CrcTable[((crc >> 8) ^ bytes[i]) & 0xFF]);
    return crc;
}

std::uint16_t calc_crc16(const void* buffer, std::size_t length)
{
    return UpdateCrc16(0, static_cast<const std::uint8_t*>(buffer), length);
}

std::uint16_t NetworkPasswordValueOf(std::string_view password)
{
    const std::uint8_t zero = 0;
    std::uint16_t crc
        = UpdateCrc16(0, reinterpret_cast<const std::uint8_t*>(password.data()), password.size());
    // One more zero byte after the text gives the CRC of the text with its terminating zero.
    return UpdateCrc16(crc, &zero, 1);
}

} // namespace comm
