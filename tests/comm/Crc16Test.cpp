/*
 * Checks calc_crc16 against a table of byte strings and their expected values. It also checks that
 * NetworkPasswordValueOf runs the same CRC over a password's text together with its terminating
 * zero byte.
 */
#include "comm/Crc16.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace comm;

TEST(Crc16, MatchesKnownValues)
{
    struct Case {
        std::vector<std::uint8_t> bytes;
        std::uint16_t crc;
    };
    const Case cases[] = {
        { {}, 0x0000 },
        { { '1', '2', '3', '4', '5', '6', '7', '8', '9' }, 0x31C3 }, // the published check value
        { { 0x02, 0x05, 0x0C, 0x04 }, 0x0371 }, // Ack from node 5 for type 12
        { { 0x00 }, 0x0000 },
        { { 0x80 }, 0x9188 }, // bytes with the high bit set count as unsigned
        { { 0xFF, 0xFF }, 0x1D0F },
    };
    for (const auto& c : cases)
        EXPECT_EQ(calc_crc16(c.bytes.data(), c.bytes.size()), c.crc) << c.bytes.size() << " bytes";
}

TEST(Crc16, PasswordValueCoversTheTerminatingZero)
{
    EXPECT_EQ(NetworkPasswordValueOf(""), 0x0000);
    const std::string text = "90517";
    // size() + 1 bytes from c_str() take in the zero that ends the text, and the next check shows
    // that leaving the zero out changes the value.
    EXPECT_EQ(NetworkPasswordValueOf(text), calc_crc16(text.c_str(), text.size() + 1));
    EXPECT_NE(NetworkPasswordValueOf(text), calc_crc16(text.c_str(), text.size()));
}
