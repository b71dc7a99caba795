#pragma once
// CRC-16 of the panel protocol (polynomial 0x1021, initial value 0, not reflected, no final XOR) and the
// network password value derived from it.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace comm {

// CRC-16 of the first length bytes of buffer.
std::uint16_t calc_crc16(const void* buffer, std::size_t length);

// Continues a CRC-16 over further bytes (calc_crc16 is UpdateCrc16(0, ...)).
std::uint16_t UpdateCrc16(std::uint16_t crc, const std::uint8_t* bytes, std::size_t length);

// The NetworkPasswordValue of a password text: the CRC-16 of its bytes and its terminating zero.
std::uint16_t NetworkPasswordValueOf(std::string_view password);

// The panels' factory default network password.
inline constexpr std::string_view FactoryDefaultPassword = "90517";

} // namespace comm
