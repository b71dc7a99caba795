// The reports of the 46TQ+ against bytes written out by hand, each refused when cut short of its fields.
#include "comm/DorvelleReports.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds a report as the readers take it: byte 0 zero, byte 1 the node (7 throughout), byte 2
// flags, byte 3 the type, then the data. Each Read length below is therefore 4 plus the data
// bytes, e.g. 4 + 2 = 6 for door status.
Bytes Report(std::uint8_t type, Bytes data, std::uint8_t flags = 0x01)
{
    Bytes m { 0x00, 0x07, flags, type };
    m.insert(m.end(), data.begin(), data.end());
    return m;
}

TEST(DorvelleReports, DoorStatusTransStatsAndGroups)
{
    // DoorScheduleDisabled follows bit 0x02 of the first data byte: 0xFD below has every other bit
    // set yet reads as enabled. The state comes from the second byte with its high bits dropped,
    // 0xEE giving 14.
    const Bytes status = Report(22, { 0x02, 0xEE }); // override bit, state 14 under stray high bits
    const auto door = comm::DorvelleDoorStatus::Read(status.data(), 6);
    ASSERT_TRUE(door);
    EXPECT_EQ(door->Node, 7);
    EXPECT_EQ(door->DoorState, 14);
    EXPECT_TRUE(door->DoorScheduleDisabled);
    const Bytes enabled = Report(22, { 0xFD, 0x07 });
    EXPECT_FALSE(comm::DorvelleDoorStatus::Read(enabled.data(), 6)->DoorScheduleDisabled);

    // Transactions is the big-endian word 0x12 0x34. The 0xFF byte before the percentage goes into
    // neither field, and the length is 4 + 4 = 8.
    const Bytes stats = Report(48, { 0x12, 0x34, 0xFF, 87 });
    const auto read = comm::DorvelleTransStats::Read(stats.data(), 8);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->Node, 7);
    EXPECT_EQ(read->Transactions, 0x1234);
    EXPECT_EQ(read->PercentUsed, 87);

    using P = comm::DorvelleGroups::Primary;
    // The primary type follows the two low bits: 1 In, 2 Out, 3 also In, 0 None. 0xFC, whose low
    // bits are clear, shows the high bits are ignored.
    const std::pair<std::uint8_t, P> groups[]
        = { { 0x00, P::None }, { 0x01, P::In }, { 0x02, P::Out }, { 0x03, P::In }, { 0xFC, P::None } };
    for (const auto& [bits, type] : groups) {
        const Bytes m = Report(62, { bits });
        EXPECT_EQ(comm::DorvelleGroups::Read(m.data(), 5)->Type, type) << int(bits);
    }
}

TEST(DorvelleReports, SelfTestItemsFailOnTheirBits)
{
    struct Case {
        std::uint8_t flags, bits;
        std::array<bool, 6> failed;
    };
    // Each item fails on one bit of the second data byte. The first and fourth items also fail on
    // flags bits 0x80 and 0x40 of header byte 2.
    const Case cases[] = {
        { 0x00, 0x00, { false, false, false, false, false, false } },
        { 0x00, 0x10, { true, false, false, false, false, false } },
        { 0x80, 0x00, { true, false, false, false, false, false } },
        { 0x00, 0x20, { false, true, false, false, false, false } },
        { 0x00, 0x08, { false, false, true, false, false, false } },
        { 0x00, 0x04, { false, false, false, true, false, false } },
        { 0x40, 0x00, { false, false, false, true, false, false } },
        { 0x00, 0x02, { false, false, false, false, true, false } },
        { 0x00, 0x01, { false, false, false, false, false, true } },
        { 0x3F, 0xC0, { false, false, false, false, false, false } }, // bits no item reads
    };
    for (const Case& c : cases) {
        const Bytes m = Report(25, { 0x00, c.bits }, c.flags);
        EXPECT_EQ(comm::DorvelleSelfTest::Read(m.data(), 6)->Failed, c.failed)
            << std::hex << int(c.flags) << " " << int(c.bits);
    }
}

TEST(DorvelleReports, TimeDateAndReaderName)
{
    struct Case {
        std::uint8_t minute, hour, day, month, year;
        comm::DorvelleTimeDate expected;
        bool validTime;
    };
    // Fields are BCD, so 0x59 reads as 59. Years 0x90 and up land in the 1900s and 0x89 and below
    // in the 2000s. Read keeps hour 24, 31 February or minute 60 as given and leaves refusing them
    // to ValidTime.
    const Case cases[] = {
        { 0x59, 0x23, 0x31, 0x12, 0x89, { 2089, 12, 31, 23, 59 }, true },
        { 0x00, 0x00, 0x01, 0x01, 0x90, { 1990, 1, 1, 0, 0 }, true },
        { 0x05, 0x09, 0x29, 0x02, 0x00, { 2000, 2, 29, 9, 5 }, true },
        { 0x30, 0x24, 0x31, 0x02, 0x99, { 1999, 2, 31, 24, 30 }, false },
        { 0x60, 0x12, 0x15, 0x06, 0x26, { 2026, 6, 15, 12, 60 }, false },
    };
    for (const Case& c : cases) {
        const Bytes m = Report(57, { 0x00, c.minute, c.hour, 0x03, c.day, c.month, c.year });
        const auto read = comm::DorvelleTimeDate::Read(m.data(), 11);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->Year, c.expected.Year);
        EXPECT_EQ(read->Month, c.expected.Month);
        EXPECT_EQ(read->Day, c.expected.Day);
        EXPECT_EQ(read->Hour, c.expected.Hour);
        EXPECT_EQ(read->Minute, c.expected.Minute);
        EXPECT_EQ(read->ValidTime(), c.validTime);
    }

    // The name ends at the first zero byte, so 'x' and 'y' are dropped. The length passed counts
    // the 4 header bytes.
    const Bytes named = Report(54, { 'O', '\'', 'B', 'r', 'i', 'e', 'n', 0, 'x', 'y' });
    EXPECT_EQ(comm::ReadDorvelleReaderName(named.data(), static_cast<int>(named.size())), "O'Brien");
    // 24 name bytes come back as 20. A name with no zero byte runs to the end of the given length,
    // 8 = 4 + 4.
    Bytes longName = Report(54, Bytes(24, 'A'));
    EXPECT_EQ(comm::ReadDorvelleReaderName(longName.data(), 28), std::string(20, 'A'));
    const Bytes unended = Report(54, { 'D', 'o', 'o', 'r' });
    EXPECT_EQ(comm::ReadDorvelleReaderName(unended.data(), 8), "Door");
}

TEST(DorvelleReports, HallLinesMarkValuesOutsideTheGoodRange)
{
    // Sixty big-endian words: sensor n's first value sits at 2(n-1) and its second at 60 + 2(n-1).
    Bytes data(120, 0);
    const auto put = [&data](int at, int value) {
        data[at] = static_cast<std::uint8_t>(value >> 8);
        data[at + 1] = static_cast<std::uint8_t>(value);
    };
    for (int i = 0; i < 30; ++i)
        put(2 * i, 700), put(60 + 2 * i, 700);
    put(0, 593), put(60, 974); // sensor 1: both ends of the range are good
    put(30, 592), put(90, 768); // sensor 16: base just below
    put(58, 975), put(118, 700); // sensor 30: base just above
    const Bytes m = Report(64, data);
    const auto halls = comm::DorvelleHallReport::Read(m.data(), 124);
    ASSERT_TRUE(halls);
    // Line n pairs sensor n with sensor n + 15, each shown as both values in hex and their
    // difference (974 - 593 = 0x17D; 975 - 700 = 0x113). A star marks a first value of 592 or 975,
    // not 593 or 974, and lines outside 1 to 15 are empty.
    EXPECT_EQ(halls->Line(1), " 01  0251  03CE  017D     *16  0250  0300  00B0");
    EXPECT_EQ(halls->Line(2), " 02  02BC  02BC  0000      17  02BC  02BC  0000");
    EXPECT_EQ(halls->Line(15), " 15  02BC  02BC  0000     *30  03CF  02BC  0113");
    EXPECT_EQ(halls->Line(0), "");
    EXPECT_EQ(halls->Line(16), "");
}

TEST(DorvelleReports, ReportsCutShortAreRefused)
{
    using Reader = std::function<bool(const std::uint8_t*, int)>;
    const struct {
        const char* what;
        int length;
        Reader read;
    } readers[] = {
        { "door status", 6, [](auto m, int n) { return bool(comm::DorvelleDoorStatus::Read(m, n)); } },
        { "self test", 6, [](auto m, int n) { return bool(comm::DorvelleSelfTest::Read(m, n)); } },
        { "statistics", 8, [](auto m, int n) { return bool(comm::DorvelleTransStats::Read(m, n)); } },
        { "groups", 5, [](auto m, int n) { return bool(comm::DorvelleGroups::Read(m, n)); } },
        { "time and date", 11, [](auto m, int n) { return bool(comm::DorvelleTimeDate::Read(m, n)); } },
        { "reader name", 5, [](auto m, int n) { return bool(comm::ReadDorvelleReaderName(m, n)); } },
        { "halls", 124, [](auto m, int n) { return bool(comm::DorvelleHallReport::Read(m, n)); } },
    };
    for (const auto& r : readers) {
        SCOPED_TRACE(r.what);
        // Each reader accepts its full length of 0x31 bytes and must refuse every shorter prefix,
        // each held in a buffer of exactly that size. The reader name needs only the header and
        // one byte.
        const Bytes full(static_cast<std::size_t>(r.length), 0x31);
        EXPECT_TRUE(r.read(full.data(), r.length));
        for (int length = 0; length < r.length; ++length) {
            const Bytes cut(full.begin(), full.begin() + length);
            EXPECT_FALSE(r.read(cut.data(), length)) << length;
        }
    }
}

} // namespace
