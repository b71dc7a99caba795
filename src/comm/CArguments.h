#pragma once
// How the C functions of the program and of the communication library turn their C arguments into the
// engine's: handles, byte blocks of the size a function reads, texts, and texts handed back.
#include "comm/NetMessage.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>

namespace comm::capi {

// A C port number as a handle; a number no handle can have when it is out of range.
inline PortHandle Handle(int port)
{
    return port >= 0 && port <= 0xFFFF ? static_cast<PortHandle>(port) : OpenFailed;
}

// count bytes from bytes, or an empty block for a null pointer (the builders refuse it).
inline std::span<const std::uint8_t> Block(const unsigned char* bytes, std::size_t count)
{
    return bytes ? std::span<const std::uint8_t>(bytes, count) : std::span<const std::uint8_t>();
}

// A C length as a count, 0 for a negative one.
inline std::size_t Length(int length)
{
    return length > 0 ? static_cast<std::size_t>(length) : 0;
}

inline std::string Text(const char* text)
{
    return text ? std::string(text) : std::string();
}

// Cards from first to last, 0 when last is before first.
inline std::size_t Cards(std::uint16_t first, std::uint16_t last)
{
    return last >= first ? std::size_t(last - first) + 1 : 0;
}

// Status bytes of cards first to last (at most 255): one for each card pair (1,2), (3,4), ... touched.
inline std::size_t StatusBytes(std::uint16_t first, std::uint16_t last)
{
    const std::size_t cards = std::min<std::size_t>(Cards(first, last), 255);
    return cards == 0 ? 0 : (first + cards) / 2 - (first + 1u) / 2 + 1;
}

// Keeps a returned text alive until the next call that returns through the same holder.
inline const char* Keep(std::string& holder, std::string text)
{
    holder = std::move(text);
    return holder.c_str();
}

} // namespace comm::capi
