#pragma once
// A panel's 6-byte event record from its fields, packed as the panel packs it.
#include <cstdint>
#include <vector>

inline std::vector<std::uint8_t> PanelRecord(
    int day, int month, int hour, int minute, int type, int card, int reader = 0)
{
    return { static_cast<std::uint8_t>((day & 0x1F) | ((month >> 3) & 1) << 5 | (reader & 3) << 6),
        static_cast<std::uint8_t>((hour & 0x1F) | (month & 7) << 5),
        static_cast<std::uint8_t>((minute & 0x3F) | ((reader >> 2) & 3) << 6),
        static_cast<std::uint8_t>((type & 0x7F) | ((reader >> 4) & 1) << 7),
        static_cast<std::uint8_t>(card >> 8), static_cast<std::uint8_t>(card & 0xFF) };
}
