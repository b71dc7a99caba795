#pragma once
// The two bytes that start a panel gateway once it asked for its password: a control character, then a
// capital letter, written one at a time. The program, the communication library and the simulator share
// this one definition.
#include <cstdint>

namespace comm {

inline constexpr std::uint8_t GatewayStartSequence[2] = { 0x07, 'C' };

} // namespace comm
