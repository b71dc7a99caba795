#pragma once
// The management port of the TCP/IP serial converters: the disconnect notice goes to it by UDP, and the
// converter set-up wizard finds the converters and reads and writes their settings through it.
#include <cstdint>

namespace comm {

inline constexpr std::uint16_t ConverterManagementPort = 30718;

} // namespace comm
