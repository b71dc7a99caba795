// The 20 bytes of the converter disconnect notice, and the addresses that get none.
#include "explorer/ConverterNotice.h"

#include <gtest/gtest.h>

TEST(ConverterNoticeTest, EachNumberIsWrittenWithThreeDigitsAndTheTextEndsInAZero)
{
    struct Case {
        const char* address;
        const char* text;
    };
    // A padded address is trimmed, and numbers that already have three digits are kept as they
    // are.
    for (const Case& c : { Case { "10.0.0.7", "010.000.000.007" },
             Case { "192.168.1.254", "192.168.001.254" }, Case { "0.0.0.0", "000.000.000.000" },
             Case { " 127.0.0.1  ", "127.000.000.001" }, Case { "010.000.000.007", "010.000.000.007" } }) {
        const std::optional<QByteArray> notice = ConverterDisconnectNotice(c.address);
        ASSERT_TRUE(notice) << c.address;
        // The notice is a fixed four-byte head, the fifteen-character text and one zero byte: 4 +
        // 15 + 1 = 20 bytes.
        EXPECT_EQ(*notice, QByteArray("\x00\x03\x00\xE0", 4) + c.text + QByteArray(1, '\0')) << c.address;
        EXPECT_EQ(notice->size(), ConverterNoticeLength);
    }
}

TEST(ConverterNoticeTest, AnAddressThatIsNotDottedIPv4GetsNoNotice)
{
    // Rejected are a wrong part count, an empty part, values over 255, signs, more than three
    // digits, a port, hex and IPv6.
    for (const char* address : { "", "converter.local", "10.0.0", "10.0.0.7.1", "10.0.0.256", "10.0..7",
             "10.0.0.-7", "1000.0.0.7", "::1", "10.0.0.7:10001", "0x7f.0.0.1" }) {
        EXPECT_FALSE(ConverterDisconnectNotice(address)) << address;
        EXPECT_FALSE(DottedIPv4(address)) << address;
    }
    // The first number goes to the high byte: 127 << 24 | 1 is 0x7F000001.
    EXPECT_EQ(DottedIPv4("127.0.0.1"), 0x7F000001u);
}
