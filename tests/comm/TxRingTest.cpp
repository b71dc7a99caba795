/*
 * Exercises TxRing, a byte ring that stores each queued message behind a one-byte length. A
 * message therefore takes its own length plus one byte, and it may be 1 to 255 bytes long. Enqueue
 * refuses a message that does not fit, while EnqueueOrWait parks it instead. Parked messages move
 * into the ring, in order, as Dequeue frees room. The tests fill the ring to its last byte, 7 x
 * 256 + 255 = 2047, and walk its indexes round the wrap.
 */
#include "comm/TxRing.h"

#include <gtest/gtest.h>
#include <vector>

using namespace comm;

namespace {
std::vector<std::uint8_t> Message(std::size_t length, std::uint8_t fill)
{
    std::vector<std::uint8_t> message(length, fill);
    // Byte 3 is what NextType reports for the head message, so the length must be at least 4.
    message[3] = static_cast<std::uint8_t>(fill + 1); // type byte
    return message;
}
} // namespace

TEST(TxRing, KeepsMessagesInOrderAcrossTheWrap)
{
    TxRing ring;
    std::uint8_t out[255];
    // Walk the indexes round the ring several times with messages of odd sizes.
    for (int round = 0; round < 40; ++round) {
        // The rounds queue 101 to 140 bytes plus 8 each, about 5,140 bytes in all, which is well
        // past the ring's 2047.
        const auto first = Message(100 + round, static_cast<std::uint8_t>(round));
        const auto second = Message(7, static_cast<std::uint8_t>(round + 100));
        ASSERT_TRUE(ring.Enqueue(first.data(), first.size()));
        ASSERT_TRUE(ring.Enqueue(second.data(), second.size()));
        EXPECT_EQ(ring.NextType(), first[3]);
        ASSERT_EQ(ring.Dequeue(out), first.size());
        EXPECT_EQ(std::vector<std::uint8_t>(out, out + first.size()), first);
        ASSERT_EQ(ring.Dequeue(out), second.size());
        EXPECT_EQ(std::vector<std::uint8_t>(out, out + second.size()), second);
        EXPECT_TRUE(ring.Empty());
    }
    // An empty ring dequeues 0 bytes.
    EXPECT_EQ(ring.Dequeue(out), 0u);
}

TEST(TxRing, RefusesAMessageThatDoesNotFitAndKeepsWhatIsQueued)
{
    TxRing ring;
    const auto longest = Message(255, 1);
    ASSERT_TRUE(ring.Enqueue(longest.data(), longest.size()));
    EXPECT_EQ(ring.Used(), 256u); // the length byte and 255 message bytes
    for (int i = 1; i < 7; ++i)
        ASSERT_TRUE(ring.Enqueue(longest.data(), longest.size()));
    // 7 x 256 = 1792 bytes used, 255 free: a 255-byte message needs 256.
    EXPECT_EQ(ring.Free(), 255u);
    EXPECT_FALSE(ring.Enqueue(longest.data(), longest.size()));
    EXPECT_EQ(ring.queued, 7);
    const auto fits = Message(254, 9);
    EXPECT_TRUE(ring.Enqueue(fits.data(), fits.size()));
    EXPECT_EQ(ring.Free(), 0u);

    std::uint8_t out[255];
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(ring.Dequeue(out), 255u);
    EXPECT_EQ(ring.Dequeue(out), 254u);
    EXPECT_EQ(out[0], 9);
    EXPECT_TRUE(ring.Empty());

    EXPECT_FALSE(ring.Enqueue(longest.data(), 0));
    // Lengths 0 and 256 are refused, since a length byte holds at most 255.
    EXPECT_FALSE(ring.Enqueue(longest.data(), 256));
}

TEST(TxRing, MessagesThatMustNotBeLostWaitForRoomAndGoInTheirOrder)
{
    TxRing ring;
    std::uint8_t out[255];
    const auto longest = Message(255, 1);
    for (int i = 0; i < 7; ++i)
        ASSERT_TRUE(ring.Enqueue(longest.data(), longest.size()));
    // 255 bytes free: 36 six-byte messages fit (7 bytes each), the other 24 wait.
    for (int i = 0; i < 60; ++i) {
        const auto ack = Message(6, static_cast<std::uint8_t>(10 + i));
        ASSERT_TRUE(ring.EnqueueOrWait(ack.data(), ack.size()));
    }
    EXPECT_EQ(ring.Waiting(), 24u);
    EXPECT_FALSE(ring.EnqueueOrWait(longest.data(), 0));
    for (int i = 0; i < 7; ++i)
        ASSERT_EQ(ring.Dequeue(out), 255u);
    for (int i = 0; i < 60; ++i) {
        ASSERT_EQ(ring.Dequeue(out), 6u);
        EXPECT_EQ(out[0], 10 + i);
    }
    EXPECT_TRUE(ring.Empty());

    // Once one waits, a later one waits behind it even where it would fit; a reset drops both.
    for (int i = 0; i < 7; ++i)
        ASSERT_TRUE(ring.Enqueue(longest.data(), longest.size()));
    const auto ack = Message(6, 99);
    // The 255-byte message needs 256 of the 255 free bytes, so it parks. The 6-byte message would
    // fit, but it parks behind it.
    ASSERT_TRUE(ring.EnqueueOrWait(longest.data(), longest.size()));
    ASSERT_TRUE(ring.EnqueueOrWait(ack.data(), ack.size()));
    EXPECT_EQ(ring.Waiting(), 2u);
    ASSERT_EQ(ring.Dequeue(out), 255u);
    // Dequeuing 256 bytes leaves 511 free, which is enough for both parked messages (256 + 7).
    EXPECT_EQ(ring.Waiting(), 0u);
    ring.Reset();
    EXPECT_TRUE(ring.Empty());
    EXPECT_EQ(ring.Waiting(), 0u);
}
