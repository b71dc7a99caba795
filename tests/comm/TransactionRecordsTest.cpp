// The panels' event records and report and event layouts, decoded without a database.
#include "comm/TransactionRecords.h"

#include "eventlog/PanelRecord.h"

#include <gtest/gtest.h>
#include <vector>

using namespace eventlog;

namespace {

// Feeds hand-built panel records through DecodeTransactionRecord and StampRecord and checks the
// verdict together with the full date and time. PanelRecord takes day, month, hour, minute, type
// and card, and a seventh argument sets the reader number. Further tests read single fields, the
// category rules by type, whole transaction reports with their count, final flag and check word,
// and live events with their 20-byte reader name and trailing record. Every test works on plain
// byte vectors.
struct StampCase {
    const char* name;
    std::vector<std::uint8_t> record;
    // The PC clock's year and month. The record carries no year, so the stamp's year comes from
    // comparing the record's month with clockMonth. For example, month 12 read with clock 2026-01
    // lands in 2025.
    int clockYear, clockMonth;
    RecordVerdict verdict;
    int year, month, day, hour, minute;
};

const StampCase StampCases[] = {
    { "CurrentMonthKeepsTheYearEvenForALaterDay", PanelRecord(28, 3, 9, 5, 0, 7), 2025, 3,
        RecordVerdict::Accepted, 2025, 3, 28, 9, 5 },
    { "DecemberReadInJanuaryIsLastYear", PanelRecord(31, 12, 23, 59, 12, 7), 2026, 1, RecordVerdict::Accepted,
        2025, 12, 31, 23, 59 },
    { "MonthAboveTwelveTakesTheClockMonth", PanelRecord(4, 14, 8, 0, 0, 7), 2026, 5, RecordVerdict::Adjusted,
        2026, 5, 4, 8, 0 },
    { "HourAboveTwentyThreeBecomesZero", PanelRecord(4, 5, 27, 10, 0, 7), 2026, 5, RecordVerdict::Adjusted,
        2026, 5, 4, 0, 10 },
    { "MinuteAboveFiftyNineBecomesZero", PanelRecord(4, 5, 7, 62, 0, 7), 2026, 5, RecordVerdict::Adjusted,
        2026, 5, 4, 7, 0 },
    { "AugustJustAfterMidnightIsARealRecord", PanelRecord(9, 8, 0, 30, 0, 7), 2026, 8,
        RecordVerdict::Accepted, 2026, 8, 9, 0, 30 },
    { "MonthZeroIsNoDate", PanelRecord(9, 0, 1, 1, 0, 7), 2026, 8, RecordVerdict::RefusedDate, 0, 0, 0, 0,
        0 },
    { "ThirtiethOfFebruaryIsNoDate", PanelRecord(30, 2, 1, 1, 0, 7), 2026, 3, RecordVerdict::RefusedDate, 0,
        0, 0, 0, 0 },
    { "LeapDayOfALeapYear", PanelRecord(29, 2, 1, 1, 0, 7), 2024, 3, RecordVerdict::Accepted, 2024, 2, 29, 1,
        1 },
    { "CommunicationsLostIsThePcsOwn", PanelRecord(1, 1, 1, 1, 70, 0), 2026, 1, RecordVerdict::RefusedType, 0,
        0, 0, 0, 0 },
    { "CommunicationsRestoredIsThePcsOwn", PanelRecord(1, 1, 1, 1, 71, 0), 2026, 1,
        RecordVerdict::RefusedType, 0, 0, 0, 0, 0 },
    { "NoSuchType", PanelRecord(1, 1, 1, 1, 88, 0), 2026, 1, RecordVerdict::RefusedType, 0, 0, 0, 0, 0 },
    { "LastType", PanelRecord(1, 1, 1, 1, 87, 0), 2026, 1, RecordVerdict::Accepted, 2026, 1, 1, 1, 1 },
};

class StampTest : public ::testing::TestWithParam<StampCase> { };

} // namespace

TEST_P(StampTest, DateTimeAndVerdict)
{
    const StampCase& c = GetParam();
    // The stamp uses only the decoded record and the clock's year and month. An hour above 23 or a
    // minute above 59 becomes 0, and a month above 12 takes clockMonth. Each of these gives
    // Adjusted rather than a refusal.
    const RecordStamp s = StampRecord(DecodeTransactionRecord(c.record.data()), c.clockYear, c.clockMonth);
    EXPECT_EQ(s.verdict, c.verdict);
    // RefusedDate and RefusedType carry no date to compare, so their expected fields are left at
    // zero and only the verdict is checked.
    if (s.verdict == RecordVerdict::RefusedDate || s.verdict == RecordVerdict::RefusedType)
        return;
    EXPECT_EQ(std::vector<int>({ s.year, s.month, s.day, s.hour, s.minute }),
        std::vector<int>({ c.year, c.month, c.day, c.hour, c.minute }));
}

// Each case's name becomes the test name, so names must stay unique and use only letters, digits
// and underscores, as googletest requires.
INSTANTIATE_TEST_SUITE_P(Records, StampTest, ::testing::ValuesIn(StampCases),
    [](const ::testing::TestParamInfo<StampCase>& info) { return std::string(info.param.name); });

TEST(TransactionRecordsTest, FieldsReaderBitsAndEmptyRecords)
{
    const auto r = PanelRecord(17, 11, 13, 45, 61, 0xBEEF, 27);
    const TransactionRecord d = DecodeTransactionRecord(r.data());
    EXPECT_EQ(std::vector<int>({ d.day, d.month, d.hour, d.minute, d.type, d.card, d.readerNumber }),
        std::vector<int>({ 17, 11, 13, 45, 61, 0xBEEF, 27 }));
    // Reader number 27 decodes with secondDoor set, while reader 0 on the next line leaves it
    // clear.
    EXPECT_TRUE(d.secondDoor);
    EXPECT_FALSE(DecodeTransactionRecord(PanelRecord(17, 11, 13, 45, 0, 1, 0).data()).secondDoor);
    // Only the day makes a record empty.
    EXPECT_TRUE(IsEmptyRecord(PanelRecord(0, 5, 5, 5, 0, 1).data()));
    EXPECT_FALSE(IsEmptyRecord(PanelRecord(3, 8, 0, 0, 0, 1).data()));
}

TEST(TransactionRecordsTest, CategoriesAndWhatTheTypesCarry)
{
    const std::vector<std::pair<int, int>> categories { { 0, ValidUse }, { 33, ValidUse }, { 1, Violation },
        { 27, Violation }, { 61, Violation }, { 70, Violation }, { 86, Violation }, { 14, SystemEvent },
        { 32, SystemEvent }, { 71, SystemEvent }, { 77, SystemEvent }, { 87, SystemEvent },
        { 88, NoCategory } };
    for (auto [type, category] : categories)
        EXPECT_EQ(CategoryOfType(type), category) << type;
    EXPECT_TRUE(TypeCarriesCard(31));
    EXPECT_TRUE(TypeCarriesCard(61));
    EXPECT_FALSE(TypeCarriesCard(32));
    for (int type : { 14, 32, 59, 62, 69, 75, 77 })
        EXPECT_TRUE(TypeNamesWholePanel(type)) << type;
    for (int type : { 13, 33, 60, 70, 74, 78 })
        EXPECT_FALSE(TypeNamesWholePanel(type)) << type;
}

TEST(TransactionRecordsTest, ReportsAreReadOnlyWithinTheirBytes)
{
    std::vector<std::uint8_t> m(4 + 6 * 3 + 2, 0);
    // The buffer is 24 bytes: a 4-byte header, three 6-byte records and a 2-byte check word. Byte
    // 1 is the node, byte 2 holds 3 shifted up two bits with bit 0 set for the final flag, and
    // byte 3 is 3.
    m[1] = 9, m[2] = 3 << 2 | 1, m[3] = 3;
    m[4 + 18] = 0x12, m[4 + 19] = 0x34;
    auto report = ReadTransactionReport(m.data(), m.size());
    ASSERT_TRUE(report);
    EXPECT_EQ(report->node, 9);
    EXPECT_EQ(report->count, 3);
    EXPECT_TRUE(report->final);
    // The check word is read high byte first from the last two bytes, so 0x12 then 0x34 gives
    // 0x1234.
    EXPECT_EQ(report->checkWord, 0x1234);
    EXPECT_EQ(report->bodyLength, m.size() - 1);
    // A count beyond the bytes delivered is not read.
    EXPECT_FALSE(ReadTransactionReport(m.data(), m.size() - 1));
    // With byte 2 rewritten to 252, and then with byte 3 also raised to 12, neither header is
    // accepted over the same 24 bytes.
    m[2] = 63 << 2;
    EXPECT_FALSE(ReadTransactionReport(m.data(), m.size()));
    m[3] = 12;
    EXPECT_FALSE(ReadTransactionReport(m.data(), m.size()));
}

TEST(TransactionRecordsTest, LiveEventNameEndsAtItsZeroOrItsTwentyBytes)
{
    std::vector<std::uint8_t> m(30, 0);
    // Byte 2 is the sequence and byte 3 is 12. The reader name fills bytes 4 to 23, and the record
    // starts at byte 24.
    m[1] = 4, m[2] = 0x7E, m[3] = 12;
    for (int i = 0; i < 20; ++i)
        m[4 + i] = 'A' + i;
    auto event = ReadRealTimeEvent(m.data(), m.size());
    ASSERT_TRUE(event);
    EXPECT_EQ(event->readerName, "ABCDEFGHIJKLMNOPQRST");
    EXPECT_EQ(event->sequence, 0x7E);
    EXPECT_EQ(event->record, m.data() + 24);
    m[9] = 0;
    EXPECT_EQ(ReadRealTimeEvent(m.data(), m.size())->readerName, "ABCDE");
    // With 29 bytes the 6-byte record at byte 24 is one byte short, so no event is read.
    EXPECT_FALSE(ReadRealTimeEvent(m.data(), 29));
    // Each byte comes out as two lowercase hex digits followed by a space.
    EXPECT_EQ(HexBytes(m.data() + 1, 3), "04 7e 0c ");
}
