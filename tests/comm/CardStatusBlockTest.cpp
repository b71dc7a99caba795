// The card-status blocks: Set Card Status packed four bits of time zone per card, two cards a byte, odd
// cards low; Card Status reports read within what the message holds.
#include "comm/CardStatusBlock.h"

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(CardStatusBlockTest, GroupsOfFourPositionsGoldenBytes)
{
    const struct {
        const char* name;
        int nibbles[4];
        Bytes bytes;
    } cases[] = {
        { "cards 1 to 4", { 1, 2, 3, 4 }, { 0x21, 0x43 } },
        { "a block from card 2: the low nibble of card 1 stays 0", { 0, 7, 0, 0 }, { 0x70, 0x00 } },
        { "only the low four bits of a zone", { 0x1F, 0x20, 0xF3, 0x0E }, { 0x0F, 0xE3 } },
        { "zones 15 everywhere", { 15, 15, 15, 15 }, { 0xFF, 0xFF } },
    };
    for (const auto& c : cases) {
        Bytes block { 0x55 };
        comm::AppendCardStatusGroup(block, c.nibbles);
        EXPECT_EQ(Bytes(block.begin() + 1, block.end()), c.bytes) << c.name;
        EXPECT_EQ(block[0], 0x55) << c.name;
    }
}

TEST(CardStatusBlockTest, TopCardOfEachReaderModel)
{
    const std::pair<int, int> cases[] = { { 0, 65535 }, { 1, 65503 }, { 2, 65535 }, { 4, 65535 }, { 6, 65535 } };
    for (auto [model, top] : cases)
        EXPECT_EQ(comm::CardStatusTopCard(model), top) << model;
    EXPECT_EQ(comm::CardStatusBlockMaxBytes, 100);
}

TEST(CardStatusBlockTest, ReadsBlocksWithinWhatTheMessageHolds)
{
    // Block 7 of statuses, last, 5 cards from card 0x0102: only 2 bytes (4 cards) travel.
    const Bytes status { 2, 5, 0x01, 18, 0x00, 0x07, 5, 0x00, 0x01, 0x02, 0x21, 0x43, 0xAA, 0xBB };
    comm::CardStatusBlock block = comm::ReadCardStatusBlock(status.data());
    EXPECT_EQ(block.Sequence, 7);
    EXPECT_TRUE(block.Last);
    EXPECT_FALSE(block.LimitedUse);
    EXPECT_EQ(block.FirstCard, 0x0102);
    EXPECT_EQ(block.DeclaredCards, 5);
    EXPECT_EQ(block.Cards, 4);
    EXPECT_EQ(comm::StatusNibble(block.Data, 0), 1);
    EXPECT_EQ(comm::StatusNibble(block.Data, 3), 4);

    // 200 limited-use entries declared: the one-byte length keeps 144 bytes, 72 entries.
    Bytes limited(10, 0);
    limited[3] = 18, limited[6] = 200, limited[7] = 1;
    block = comm::ReadCardStatusBlock(limited.data());
    EXPECT_TRUE(block.LimitedUse);
    EXPECT_EQ(block.Cards, 72);

    struct Entry {
        Bytes bytes;
        int type, count;
    } entries[] = { { { 0x08, 0x00 }, 4, 0 }, { { 0x09, 0xF4 }, 4, 500 }, { { 0x00, 0x0B }, 0, 11 } };
    for (const Entry& e : entries) {
        const comm::LimitedUseEntry read = comm::ReadLimitedUseEntry(e.bytes.data());
        EXPECT_EQ(read.Type, e.type);
        EXPECT_EQ(read.Count, e.count);
    }
}

TEST(CardStatusBlockTest, ReportOfAGivenLengthIsRefusedWhenCutShort)
{
    // Status block 3 of 5 declared cards from card 1 (two data bytes), limited-use block 4 of three entries
    // from card 10, an empty status block, and 200 limited-use entries declared (72 framed, 144 bytes).
    const Bytes status { 2, 5, 0x00, 18, 0x00, 0x03, 5, 0x00, 0x00, 0x01, 0x21, 0x43 };
    const Bytes limited { 2, 5, 0x01, 18, 0x00, 0x04, 3, 0x01, 0x00, 0x0A, 0x09, 0xF4, 0x08, 0x00, 0x00, 0x0B };
    const Bytes empty { 2, 5, 0x00, 18, 0x00, 0x01, 0, 0x00, 0x00, 0x01 };
    Bytes many(154, 0);
    many[3] = 18, many[6] = 200, many[7] = 1;
    struct Case {
        const char* what;
        const Bytes& report;
        int sequence, cards, dataBytes;
    };
    const Case cases[] = {
        { "status", status, 3, 4, 2 },
        { "limited use", limited, 4, 3, 6 },
        { "no cards", empty, 1, 0, 0 },
        { "limited use beyond the length byte", many, 0, 72, 144 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int full = static_cast<int>(c.report.size());
        const auto block = comm::ReadCardStatusBlock(c.report.data(), full);
        ASSERT_TRUE(block);
        EXPECT_EQ(block->Sequence, c.sequence);
        EXPECT_EQ(block->Cards, c.cards);
        EXPECT_EQ(block->DataBytes(), c.dataBytes);
        EXPECT_EQ(block->Data, c.report.data() + 10);
        // Every shorter copy, in a buffer of its own length, is refused.
        for (int length = 0; length < full; ++length) {
            const Bytes cut(c.report.begin(), c.report.begin() + length);
            EXPECT_FALSE(comm::ReadCardStatusBlock(cut.data(), length)) << length;
        }
    }
    const auto limitedBlock = comm::ReadCardStatusBlock(limited.data(), static_cast<int>(limited.size()));
    EXPECT_EQ(comm::ReadLimitedUseEntry(limitedBlock->Data).Count, 500);
    EXPECT_EQ(comm::ReadLimitedUseEntry(limitedBlock->Data + 4).Count, 11);
}

} // namespace
