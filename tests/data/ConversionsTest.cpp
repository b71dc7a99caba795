/*
 * Checks the packed-decimal conversions in both directions, the conversion from seconds to timer
 * ticks, and ScramblePassword. The password tests go through Scrambled, which gives
 * ScramblePassword a zero-padded buffer and returns the whole buffer. They show three things:
 * ordinary passwords are stored as each byte xored with ScrambleKeyEven or ScrambleKeyOdd by
 * position; scrambling twice gives the text back; and a scrambled password never holds a zero
 * inside its length. The last test shows where ScramblePassword stops and the zero it writes
 * there.
 */
#include "data/Conversions.h"

#include "data/ScrambleKey.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

TEST(Conversions, BcdAndTicks)
{
    // The decimal tens go in the high nibble and the units in the low one, so 59 becomes 0x59.
    // BcdToBin reverses this.
    EXPECT_EQ(BinToBcd(59), 0x59);
    EXPECT_EQ(BinToBcd(0), 0x00);
    EXPECT_EQ(BinToBcd(99), 0x99);
    EXPECT_EQ(BcdToBin(0x23), 23);
    EXPECT_EQ(BcdToBin(0x99), 99);
    // This round trip covers every value that two packed digits can hold, from 0 to 99.
    for (int value = 0; value <= 99; ++value)
        EXPECT_EQ(BcdToBin(BinToBcd(static_cast<unsigned char>(value))), value);

    // A little over 18.2 ticks per second, truncated toward zero: 1 s gives 18, 10 s give 182, 60
    // s give 1092 and -1 s gives -18.
    EXPECT_EQ(SecondsToTicks(1), 18);
    EXPECT_EQ(SecondsToTicks(10), 182);
    EXPECT_EQ(SecondsToTicks(60), 1092);
    EXPECT_EQ(SecondsToTicks(0), 0);
    EXPECT_EQ(SecondsToTicks(-1), -18);
    EXPECT_EQ(SecondsToTicks(2000000), 36413043); // no overflow in the multiplication
}

namespace {
// Copies the text and pads it with zeros to at least length + 1 bytes, so ScramblePassword has
// length bytes to work on and a terminator after them. For "90517" with length 5 the result is 6
// bytes long, with the trailing zero included.
std::string Scrambled(std::string text, int length)
{
    text.resize(std::max<size_t>(text.size(), static_cast<size_t>(length)) + 1, '\0');
    ScramblePassword(text.data(), length);
    return text;
}
} // namespace

TEST(Conversions, ScramblingKeepsTheStoredFormatOfOrdinaryPasswords)
{
    // The comparison uses the full 6 bytes, so the terminator that ScramblePassword leaves is
    // checked as well.
    const std::string stored = Scrambled("90517", 5);
    const char expected[] = { static_cast<char>('9' ^ ScrambleKeyEven),
        static_cast<char>('0' ^ ScrambleKeyOdd), static_cast<char>('5' ^ ScrambleKeyEven),
        static_cast<char>('1' ^ ScrambleKeyOdd), static_cast<char>('7' ^ ScrambleKeyEven), 0 };
    EXPECT_EQ(stored, std::string(expected, 6));
    // A strlen of 5 shows that none of the scrambled bytes became zero. A zero would cut the
    // stored password short.
    EXPECT_EQ(std::strlen(stored.c_str()), 5u);
    EXPECT_EQ(std::string(Scrambled(stored, 5).c_str()), "90517");
}

TEST(Conversions, ScramblingNeverCutsAPasswordShort)
{
    // Every byte value at an even and an odd position, the two key bytes included.
    for (int c = 1; c < 256; ++c) {
        // Four copies put byte c at two even and two odd positions. c starts at 1 because a zero
        // byte ends a password.
        const std::string password(4, static_cast<char>(c));
        const std::string stored = Scrambled(password, 4);
        // If a byte were mapped to zero, strlen would come out below 4.
        EXPECT_EQ(std::strlen(stored.c_str()), 4u) << "byte " << c;
        EXPECT_EQ(std::string(Scrambled(stored, 4).c_str()), password) << "byte " << c;
    }
    // These are the bytes that would xor to zero under the plain rule, so they need their own
    // round trip.
    const std::string keys = { static_cast<char>(ScrambleKeyEven), static_cast<char>(ScrambleKeyOdd) };
    EXPECT_EQ(std::string(Scrambled(keys, 2).c_str()), keys);
}

TEST(Conversions, ScramblingStopsAtLengthOrTheFirstZero)
{
    std::string text = "abc";
    // With length 0 nothing is scrambled, but a zero is still written at position 0, so "abc"
    // becomes "\0bc".
    ScramblePassword(text.data(), 0);
    EXPECT_EQ(text, std::string("\0bc", 3));

    std::string shortText("ab\0cd\0", 6);
    // The zero at index 2 stops scrambling before the length of 5 is reached. Only "ab" changes
    // and the bytes after the zero stay as they were.
    ScramblePassword(shortText.data(), 5);
    EXPECT_NE(shortText[0], 'a');
    EXPECT_NE(shortText[1], 'b');
    EXPECT_EQ(shortText.substr(2), std::string("\0cd\0", 4));

    std::string longText = "abcdef";
    // Scrambling stops at the length and writes a zero at index 3. Bytes past that index are left
    // alone.
    ScramblePassword(longText.data(), 3);
    EXPECT_EQ(longText[3], '\0');
    EXPECT_EQ(longText.substr(4), "ef");
}
