// The panel configuration record against bytes worked out by hand from its layout, for each form of its
// model-dependent bytes, and the terminal rates each model takes.
#include "comm/PanelConfigRecord.h"

#include <gtest/gtest.h>

namespace {

using Record = std::array<std::uint8_t, 10>;

TEST(PanelConfigRecord, EncodesEachFieldIntoItsBits)
{
    struct Case {
        const char* what;
        comm::PanelConfigRecord record;
        Record bytes;
    };
    // The expected bytes fix the layout. Apb sits three bits up in byte 0 (30 gives 0xF0). Latch
    // fills the low five bits of byte 1, with the remote value from bit 6 (1 gives 0x40, so 0x43).
    // The baud code sits five bits up in byte 2 (4 gives 0x80). The tail goes to bytes 4 to 7 and
    // the hour to byte 9, where a default record still encodes 24.
    const Case cases[] = {
        { "blank", {}, { 0, 0, 0, 0, 0, 0, 0, 0, 0, 24 } },
        { "apb 30, latch 3, remote in, 38400 on an LPX, hour 7",
            { 30, 3, 1, 4, { 0x00, 0x01, 0x0F, 0xA0 }, 7 },
            { 0xF0, 0x43, 0x80, 0, 0x00, 0x01, 0x0F, 0xA0, 0, 7 } },
        { "widest values, remote out", { 31, 31, 2, 7, { 1, 2, 3, 4 }, 23 },
            { 0xF8, 0x9F, 0xE0, 0, 1, 2, 3, 4, 0, 23 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.record.Encode(), c.bytes);
    }
}

TEST(PanelConfigRecord, TheModelBytesFollowModelAndFirmware)
{
    const comm::ConfigTailValues values { 1, 4000, true, 1 };
    struct Case {
        int model, swRev;
        std::array<std::uint8_t, 4> tail;
    };
    // Models 1 and 3, and model 4 below rev 314, share one form. Model 4 from rev 314 gives
    // another, and models 5 and 6 a third, so the same values yield three different tails.
    const Case cases[] = {
        { 1, 0, { 0x00, 0x01, 0x0F, 0xA0 } },
        { 3, 314, { 0x00, 0x01, 0x0F, 0xA0 } },
        { 4, 313, { 0x00, 0x01, 0x0F, 0xA0 } },
        { 4, 314, { 0, 1, 17, 34 } },
        { 5, 0, { 1, 1, 0, 0 } },
        { 6, 400, { 1, 1, 0, 0 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "model " << c.model << " rev " << c.swRev);
        EXPECT_EQ(comm::ConfigTail(comm::ConfigTailFormOf(c.model, c.swRev), values), c.tail);
    }
    EXPECT_EQ(comm::ConfigTail(comm::ConfigTailForm::LatchPolarityAndMode, { 0, 0, false, 0 }),
        (std::array<std::uint8_t, 4> { 0, 0, 0, 0 }));
}

TEST(PanelConfigRecord, TheFortySixTqTakesOnlyRatesUpTo38400)
{
    for (int index = 0; index < comm::TerminalBaudCount; ++index) {
        SCOPED_TRACE(index);
        // Model 4 uses each index as its code. Model 1 adds 2 to indexes 0 to 4 and has no code
        // above index 4.
        EXPECT_EQ(comm::TerminalBaudCodeFor(4, index), std::optional<std::uint8_t>(index));
        if (index <= 4)
            EXPECT_EQ(comm::TerminalBaudCodeFor(1, index), std::optional<std::uint8_t>(index + 2));
        else
            EXPECT_EQ(comm::TerminalBaudCodeFor(1, index), std::nullopt);
    }
    EXPECT_EQ(comm::TerminalBaudCodeFor(3, 7), std::nullopt);
    // An index past the table or below zero gives no code for any model.
    EXPECT_EQ(comm::TerminalBaudCodeFor(3, -1), std::nullopt);
}

} // namespace
