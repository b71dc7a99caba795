// The panels' schedule encodings: half-hour masks in their three bytes, the groups of a time-zone
// block, panel dates with their century rule, and each zone's anti-passback mode set and read back.
#include "comm/ScheduleEncodings.h"

#include "platform/vcl/Clock.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(ScheduleEncodings, HalfHourMasksGoFirstHalfHourInTheLowestBit)
{
    const struct {
        HalfHourMask mask;
        Bytes bytes;
    } cases[] = {
        { 0x800001, { 0x01, 0x00, 0x80 } }, // the first and the last half hour
        { 0xFFFFFF, { 0xFF, 0xFF, 0xFF } },
        { 0, { 0, 0, 0 } },
        { 0x010000, { 0x80, 0x00, 0x00 } }, // 03:30-04:00: byte 0 bit 7
        { 0xF00F0F, { 0x0F, 0xF0, 0xF0 } },
    };
    for (const auto& c : cases) {
        std::uint8_t bytes[3] = { 0xAA, 0xAA, 0xAA };
        PutHalfHourMask(bytes, c.mask);
        EXPECT_EQ(Bytes(bytes, bytes + 3), c.bytes) << std::hex << c.mask;
        EXPECT_EQ(ReadHalfHourMask(bytes), c.mask);
    }
    // Editor slots: 1 is the AM's first half hour, 24 its last, 25 the PM's first, 48 its last.
    EXPECT_EQ(SlotBit(1), 0x800000u);
    EXPECT_EQ(SlotBit(24), 1u);
    EXPECT_EQ(SlotBit(25), 0x800000u);
    EXPECT_FALSE(SlotIsAm(25));
    EXPECT_EQ(SlotBit(48), 1u);
}

TEST(ScheduleEncodings, ABlockKeepsEachDaysMasksApartAndTheDelaysInEveryGroup)
{
    TimeZoneBlock block {};
    for (int day = 0; day < ScheduleDays; ++day)
        SetDayMasks(block, day, 0x100000u * (day + 1) + day, 0xFFFFFFu - static_cast<HalfHourMask>(day));
    SetBlockDelays(block, 5, 29);
    for (int day = 0; day < ScheduleDays; ++day) {
        EXPECT_EQ(DayAmMask(block, day), 0x100000u * (day + 1) + day) << day;
        EXPECT_EQ(DayPmMask(block, day), 0xFFFFFFu - static_cast<HalfHourMask>(day)) << day;
        EXPECT_EQ(block[day * 8 + 6], 5);
        EXPECT_EQ(block[day * 8 + 7], 29);
    }
    EXPECT_EQ(block[StartDateOffset], 0); // the masks never reach the dates
    EXPECT_EQ(block[EndDateOffset + 1], 0);
}

TEST(ScheduleEncodings, PanelDatesEncodeAndDecodeWithTheCenturyPivot)
{
    const struct {
        QDate date;
        Bytes bytes;
    } cases[] = {
        { QDate(2024, 3, 14), { 0x37, 0x18 } },
        { QDate(1999, 12, 31), { 0xCF, 0xE3 } },
        { QDate(2031, 1, 1), { 0x10, 0x9F } },
        { QDate(1990, 6, 2), { 0x61, 0x5A } }, // 90 is the first year of the 1990s
        { QDate(2089, 7, 17), { 0x78, 0xD9 } }, // 89 the last of the 2000s
    };
    for (const auto& c : cases) {
        const auto encoded = EncodePanelDate(c.date);
        EXPECT_EQ(Bytes(encoded.begin(), encoded.end()), c.bytes) << c.date.toString().toStdString();
        EXPECT_EQ(DecodePanelDate(encoded.data()), c.date);
    }

    vcl::TestClock clock(QDateTime(QDate(2026, 1, 5), QTime(9, 0)));
    const std::uint8_t unrestricted[][2] = { { 0x00, 0x00 }, { 0x0F, 0xFF } };
    for (const auto& bytes : unrestricted)
        EXPECT_FALSE(DecodePanelDate(bytes).has_value());
    const std::uint8_t impossible[][2] = {
        { 0x2F, 0x98 }, // 31 February
        { 0xD1, 0x18 }, // month 13
        { 0x10, 0x18 }, // day 0
    };
    for (const auto& bytes : impossible)
        EXPECT_EQ(DecodePanelDate(bytes), QDate(2026, 1, 5));
}

TEST(ScheduleEncodings, ApbModesSetOnlyTheirOwnZonesBitsAndReadBack)
{
    ApbConfigBlock block {};
    block[0] = 0x5A;
    block[1] = 0x81; // the master bit and a bit of the reader's own stay
    const int modes[] = { 0, ApbTimedHard, ApbTimedSoft, ApbRealHard, ApbRealSoft, ApbTimedHard, ApbRealSoft,
        ApbNone, ApbRealHard, ApbTimedSoft, ApbRealHard, ApbTimedHard, ApbRealSoft, ApbTimedSoft, ApbRealHard,
        ApbTimedHard };
    for (int zone = 1; zone <= 15; ++zone)
        SetZoneApbMode(block, zone, modes[zone]);
    for (int zone = 1; zone <= 15; ++zone)
        EXPECT_EQ(ZoneApbMode(block, zone), modes[zone]) << "zone " << zone;
    EXPECT_EQ(block[0], 0x5A);
    EXPECT_EQ(block[1], 0x81);
    // Zones 1-8 in the second byte of each mask, 9-16 in the first: zone 1 timed hard, zone 10 real hard.
    EXPECT_EQ(block[3] & 0x01, 0x01);
    EXPECT_EQ(block[5] & 0x01, 0x01);
    EXPECT_EQ(block[6] & 0x02, 0x02);
    EXPECT_EQ(block[8] & 0x02, 0x02);
    EXPECT_EQ(block[2] & 0x02, 0x00);

    // Changing a zone's mode leaves no stale bit that would read back wrongly.
    const int sequence[] = { ApbRealHard, ApbTimedSoft, ApbRealSoft, ApbTimedHard, ApbNone, 7, -1 };
    for (int mode : sequence) {
        SetZoneApbMode(block, 4, mode);
        EXPECT_EQ(ZoneApbMode(block, 4), mode >= 0 && mode <= 4 ? mode : ApbNone) << mode;
        EXPECT_EQ(ZoneApbMode(block, 3), modes[3]);
        EXPECT_EQ(ZoneApbMode(block, 5), modes[5]);
    }
    // Zones outside 1-15 are never written.
    const ApbConfigBlock before = block;
    SetZoneApbMode(block, 0, ApbTimedHard);
    SetZoneApbMode(block, 16, ApbRealHard);
    EXPECT_EQ(block, before);
}

} // namespace

namespace {

// The 68-byte block and the 10-byte anti-passback block, written out from their layouts.
TEST(ScheduleEncodings, BlocksGoldenBytes)
{
    TimeZoneBlock zone {};
    SetDayMasks(zone, 1, 0x800000, 0x000001); // Monday 00:00-00:30 and 23:30-24:00
    SetBlockDelays(zone, 2, 3);
    PutPanelDate(zone.data() + StartDateOffset, QDate(2024, 3, 14));
    Bytes expected;
    for (int day = 0; day < ScheduleDays; ++day) {
        const Bytes group = day == 1 ? Bytes { 0x01, 0x00, 0x00, 0x00, 0x00, 0x80, 0x02, 0x03 }
                                     : Bytes { 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x03 };
        expected.insert(expected.end(), group.begin(), group.end());
    }
    expected.insert(expected.end(), { 0x37, 0x18, 0x00, 0x00 });
    EXPECT_EQ(Bytes(zone.begin(), zone.end()), expected);

    ApbConfigBlock apb {};
    SetZoneApbMode(apb, 1, ApbTimedHard);
    SetZoneApbMode(apb, 2, ApbTimedSoft);
    SetZoneApbMode(apb, 9, ApbRealHard);
    SetZoneApbMode(apb, 10, ApbRealSoft);
    // Timed zones 0x0003, timed hard 0x0001, real zones 0x0300, real hard 0x0100.
    EXPECT_EQ(Bytes(apb.begin(), apb.end()), Bytes({ 0x00, 0x00, 0x00, 0x03, 0x00, 0x01, 0x03, 0x00, 0x01, 0x00 }));
}

} // namespace
