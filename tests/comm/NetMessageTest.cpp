/*
 * Checks the message buffer. An ack gets its header, a CRC in its last two bytes and a frame
 * around it, and the CRC check catches a single changed byte. A new message starts zero-filled,
 * its size must be 6 to 255, and any write into the CRC bytes or past the end throws
 * std::out_of_range.
 */
#include "comm/NetMessage.h"

#include <gtest/gtest.h>

using namespace comm;

TEST(NetMessage, AnAckIsFramedWithItsSourceAndCrc)
{
    NetMessage ack(6);
    ack.SetHeader(0x02, 0x05, 0x0C, 0x04);
    // AppendCrc16 fills the final two of the six bytes (0x03 0x71 in the frame), so it runs after
    // SetHeader and before framing.
    AppendCrc16(ack.data(), ack.size());
    const std::vector<std::uint8_t> frame = BuildNetFrame(ack.data(), ack.size());
    EXPECT_EQ(
        frame, (std::vector<std::uint8_t> { 0xAA, 0x55, 0xAA, 0x05, 0x02, 0x05, 0x0C, 0x04, 0x03, 0x71 }));
    EXPECT_TRUE(HasValidCrc(ack.data(), ack.size()));
    ack[2] = 0x0D;
    EXPECT_FALSE(HasValidCrc(ack.data(), ack.size()));
}

TEST(NetMessage, StartsZeroFilledAndRefusesWritesPastItsFields)
{
    NetMessage message(10);
    for (std::size_t i = 0; i < message.size(); ++i)
        EXPECT_EQ(message[i], 0) << i;
    message.SetPasswordValue(0xBEEF);
    // The password value goes high byte first into bytes 4 and 5, so 0xBEEF gives 0xBE and then
    // 0xEF.
    EXPECT_EQ(message[4], 0xBE);
    EXPECT_EQ(message[5], 0xEF);

    const std::uint8_t data[4] = { 1, 2, 3, 4 };
    EXPECT_NO_THROW(message.SetBytes(6, data, 2));
    EXPECT_THROW(message.SetBytes(6, data, 3), std::out_of_range); // would overwrite the CRC
    EXPECT_THROW(message[10], std::out_of_range);
    EXPECT_THROW(NetMessage(5), std::out_of_range);
    EXPECT_THROW(NetMessage(256), std::out_of_range);
    EXPECT_NO_THROW(NetMessage(255));
}
