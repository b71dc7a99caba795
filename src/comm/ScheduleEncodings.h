#pragma once
// The panels' encodings of schedules: half-hour masks, the 68-byte time-zone block, panel dates and
// the 10-byte anti-passback configuration with each zone's mode. The time-zone editor, its send jobs
// and the reader configuration backup put these on the wire.
#include <QDate>
#include <array>
#include <cstdint>
#include <optional>

// 24 half hours of a half day: bit 23 the first (00:00-00:30 or 12:00-12:30), bit 0 the last.
using HalfHourMask = std::uint32_t;
constexpr HalfHourMask AllHalfHoursOn = 0xFFFFFF;

// Eight groups of 8 bytes (Sunday to Saturday, then Holiday): AM mask, PM mask, on-delay, off-delay;
// then the start date (bytes 64-65) and the end date (66-67), 00 00 meaning unrestricted.
using TimeZoneBlock = std::array<std::uint8_t, 68>;
constexpr int ScheduleDays = 8; // Sunday 0 .. Saturday 6, Holiday 7
constexpr int StartDateOffset = 64;
constexpr int EndDateOffset = 66;

// Byte 0 as the reader keeps it; byte 1 bit 0 real anti-passback master, bit 1 the door schedule is
// card-activated; then four big-endian zone masks: timed zones, timed hard, real zones, real hard.
using ApbConfigBlock = std::array<std::uint8_t, 10>;
constexpr std::uint8_t DoorScheduleCardActivatedBit = 0x02;

// APB_MODE of a zone and the index of the editor's anti-passback choice.
enum ApbMode : int { ApbNone = 0, ApbTimedHard = 1, ApbTimedSoft = 2, ApbRealHard = 3, ApbRealSoft = 4 };

// Zone numbers: 0 the door schedule, 1 the master zone, 2-15 access zones, 16 the void zone.
constexpr int DoorScheduleZone = 0;
constexpr int MasterZone = 1;
constexpr int FirstAccessZone = 2;
constexpr int LastAccessZone = 15;
constexpr int VoidZone = 16;

// A mask into 3 bytes, the first half hour in bit 0 of byte 0; and back.
void PutHalfHourMask(std::uint8_t* bytes, HalfHourMask mask);
HalfHourMask ReadHalfHourMask(const std::uint8_t* bytes);

// The editor's slot t (1-48) of a day: slots 1-24 are AM bits 23..0, slots 25-48 PM bits 23..0.
inline bool SlotIsAm(int slot) { return slot <= 24; }
inline HalfHourMask SlotBit(int slot) { return HalfHourMask(1) << (SlotIsAm(slot) ? 24 - slot : 48 - slot); }

// The masks and delays of one day's group (day 0-7).
void SetDayMasks(TimeZoneBlock& block, int day, HalfHourMask am, HalfHourMask pm);
HalfHourMask DayAmMask(const TimeZoneBlock& block, int day);
HalfHourMask DayPmMask(const TimeZoneBlock& block, int day);
// Every group carries the same two delays (low byte of each value).
void SetBlockDelays(TimeZoneBlock& block, int onDelay, int offDelay);

// A date as 2 bytes: month << 4 | day >> 1, then (day & 1) << 7 | year % 100.
std::array<std::uint8_t, 2> EncodePanelDate(const QDate& date);
void PutPanelDate(std::uint8_t* bytes, const QDate& date);
// Month 0 (a first byte below 0x10) means unrestricted: none. Years 90-99 are 1990s, others 2000s; a day,
// month and year that form no date give today.
std::optional<QDate> DecodePanelDate(const std::uint8_t* bytes);

// Writes the mode bits of zone 1-15 (other values than 0-4 count as none); other zones' bits stay.
void SetZoneApbMode(ApbConfigBlock& block, int zone, int mode);
ApbMode ZoneApbMode(const ApbConfigBlock& block, int zone);
