// The readers' holiday bytes: month, day and a year byte that is the year modulo 100 or 121 for every year.
#include "comm/HolidayEncodings.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(HolidayEncodingsTest, EntriesGoldenBytes)
{
    const struct {
        QDate date;
        bool yearly;
        Bytes bytes;
    } cases[] = {
        { QDate(2024, 12, 25), true, { 0x0C, 0x19, 0x79 } },
        { QDate(2024, 12, 25), false, { 0x0C, 0x19, 0x18 } },
        { QDate(1999, 1, 1), false, { 0x01, 0x01, 0x63 } },
        { QDate(2000, 2, 29), false, { 0x02, 0x1D, 0x00 } },
    };
    for (const auto& c : cases) {
        std::uint8_t at[3] = { 0xAA, 0xAA, 0xAA };
        PutHolidayEntry(at, c.date, c.yearly);
        EXPECT_EQ(Bytes(at, at + 3), c.bytes) << c.date.toString().toStdString();
    }
    std::uint8_t daylight[3] = {};
    PutMonthDayYear(daylight, QDate(2031, 3, 9));
    EXPECT_EQ(Bytes(daylight, daylight + 3), Bytes({ 0x03, 0x09, 0x1F }));
}

TEST(HolidayEncodingsTest, YearBytesDatesAndTexts)
{
    const struct {
        Bytes bytes;
        int year;
        QDate date;
        const char* text;
    } cases[] = {
        { { 0x0C, 0x19, 0x79 }, 2026, QDate(2026, 12, 25), "12/25/2026" }, // every year: the current year
        { { 0x07, 0x04, 0x4F }, 2079, QDate(2079, 7, 4), "07/04/2079" }, // 79: the last of the 2000s
        { { 0x07, 0x04, 0x50 }, 1980, QDate(1980, 7, 4), "07/04/1980" }, // 80: the first of the 1900s
        { { 0x02, 0x1D, 0x19 }, 2025, QDate(), "02/29/2025" }, // no such date: the raw numbers
        { { 0x00, 0x00, 0x00 }, 2000, QDate(), "00/00/2000" }, // an empty entry
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(YearOfByte(c.bytes[2], 2026), c.year);
        EXPECT_EQ(DateOfBytes(c.bytes.data(), 2026), c.date);
        EXPECT_EQ(HolidayDateText(c.bytes.data(), 2026).toStdString(), c.text);
    }
}

} // namespace
