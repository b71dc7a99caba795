// The data of Set Card Status: four bits of time zone per card, two cards a byte, odd cards low.
#include "comm/CardStatusBlocks.h"

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Each case appends one group of four zones to a block that already holds the byte 0x55, so it
// checks the packing and also that earlier bytes are left as they were. Zones 1, 2, 3, 4 put card
// 1 low and card 2 high (0x21), then 0x43; 0x1F and 0x20 keep only their low nibbles, 0xF and 0x0,
// giving 0x0F.
TEST(CardStatusBlocksTest, GroupsOfFourPositionsGoldenBytes)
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
        AppendCardStatusGroup(block, c.nibbles);
        EXPECT_EQ(Bytes(block.begin() + 1, block.end()), c.bytes) << c.name;
        EXPECT_EQ(block[0], 0x55) << c.name;
    }
}

// Model 1 tops out at 65503, while each other listed model reaches 65535.
TEST(CardStatusBlocksTest, TopCardOfEachReaderModel)
{
    const std::pair<int, int> cases[] = { { 0, 65535 }, { 1, 65503 }, { 2, 65535 }, { 4, 65535 }, { 6, 65535 } };
    for (auto [model, top] : cases)
        EXPECT_EQ(CardStatusTopCard(model), top) << model;
    EXPECT_EQ(CardStatusBlockMaxBytes, 100);
}

} // namespace
