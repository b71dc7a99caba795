/*
 * Implements Conversions.h; the scramble takes its two key bytes from ScrambleKey.h.
 */
#include "data/Conversions.h"

#include "data/ScrambleKey.h"

#include <algorithm>
#include <climits>

unsigned char BinToBcd(unsigned char value)
{
    return static_cast<unsigned char>(value / 10 * 16 + value % 10);
}

int BcdToBin(unsigned char value)
{
    return (value >> 4) * 10 + (value & 0x0F);
}

void ScramblePassword(char* buffer, int length)
{
    if (!buffer || length < 0)
        return;
    for (int i = 0; i < length && buffer[i] != 0; ++i) {
        const char key = static_cast<char>(i % 2 == 0 ? ScrambleKeyEven : ScrambleKeyOdd);
        if (buffer[i] != key)
            buffer[i] = static_cast<char>(buffer[i] ^ key);
    }
    // Runs even when the loop stopped at an earlier 0, so buffer must hold length + 1 characters.
    buffer[length] = 0;
}

int SecondsToTicks(int seconds)
{
    // The product is taken in 64 bits and clamped to int: 10 s gives 16750 / 92 = 182 ticks.
    const long long ticks = static_cast<long long>(seconds) * 1675 / 92;
    return static_cast<int>(std::clamp<long long>(ticks, INT_MIN, INT_MAX));
}
