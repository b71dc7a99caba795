#pragma once
// The holiday data the readers keep: a holiday is three bytes, month (1-12), day (1-31) and a year
// byte, which is the year modulo 100 or EveryYearByte for a holiday that recurs every year; 00 00 00 is
// an empty entry. A location's list goes out in a 130-byte send block (byte 1 the daylight-saving mode,
// holiday i at 2 + 3i); a reader's own memory is 132 bytes read in two pages of 66.
#include <QDate>
#include <QString>
#include <array>
#include <cstdint>

constexpr int MaxHolidays = 32;
constexpr std::uint8_t EveryYearByte = 121;
constexpr int HolidaySendBlockSize = 130;
constexpr int ReaderHolidayMemorySize = 132;
constexpr int HolidayPageSize = 66;
// Where a reader keeps its daylight-saving start and end dates (month, day, year modulo 100).
constexpr int DaylightStartOffset = 96;
constexpr int DaylightEndOffset = 99;

using HolidaySendBlockBytes = std::array<std::uint8_t, HolidaySendBlockSize>;
using ReaderHolidayMemory = std::array<std::uint8_t, ReaderHolidayMemorySize>;

// The daylight-saving mode of a location and of a reader.
enum DaylightMode { DaylightAuto = 0, DaylightManual = 1, DaylightOff = 2 };

// Writes the entry of date at (month, day, and EveryYearByte when yearly, else the year modulo 100).
void PutHolidayEntry(std::uint8_t* at, const QDate& date, bool yearly);
// Writes a plain date as month, day, year modulo 100 (the daylight-saving dates).
void PutMonthDayYear(std::uint8_t* at, const QDate& date);
// The full year a year byte stands for: EveryYearByte is currentYear, below 80 is 2000 + y, else 1900 + y.
int YearOfByte(std::uint8_t yearByte, int currentYear);
// The date three bytes name (invalid when they name none).
QDate DateOfBytes(const std::uint8_t* at, int currentYear);
// "mm/dd/yyyy" of the three bytes, their raw numbers when they name no date.
QString HolidayDateText(const std::uint8_t* at, int currentYear);
