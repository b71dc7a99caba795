/*
 * Converts between holiday dates and the three-byte month, day, year form the readers keep, and
 * turns stored bytes back into dates or "mm/dd/yyyy" text.
 */
#include "comm/HolidayEncodings.h"

void PutHolidayEntry(std::uint8_t* at, const QDate& date, bool yearly)
{
    PutMonthDayYear(at, date);
    // This overwrites the year byte PutMonthDayYear wrote, so a yearly entry keeps no year.
    if (yearly)
        at[2] = EveryYearByte;
}

void PutMonthDayYear(std::uint8_t* at, const QDate& date)
{
    at[0] = static_cast<std::uint8_t>(date.month());
    at[1] = static_cast<std::uint8_t>(date.day());
    at[2] = static_cast<std::uint8_t>(date.year() % 100);
}

int YearOfByte(std::uint8_t yearByte, int currentYear)
{
    // This is checked before the century rule, which would read 121 as 2021.
    if (yearByte == EveryYearByte)
        return currentYear;
    return yearByte < 80 ? 2000 + yearByte : 1900 + yearByte;
}

QDate DateOfBytes(const std::uint8_t* at, int currentYear)
{
    return QDate(YearOfByte(at[2], currentYear), at[0], at[1]);
}

QString HolidayDateText(const std::uint8_t* at, int currentYear)
{
    return QString::asprintf("%02d/%02d/%04d", at[0], at[1], YearOfByte(at[2], currentYear));
}
