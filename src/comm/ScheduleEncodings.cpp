/*
 * Converts schedule fields between host values and the panels' byte layouts. Half-hour masks are
 * bit-reversed into 3 bytes per half day, and day groups sit 8 bytes apart in the time-zone block.
 * Dates pack into 2 bytes. Each zone's anti-passback mode lives in four big-endian 16-bit masks,
 * where zone n is bit n - 1.
 */
#include "comm/ScheduleEncodings.h"

#include "platform/vcl/Clock.h"

namespace {

constexpr int TimedZones = 2;
constexpr int TimedHard = 4;
constexpr int RealZones = 6;
constexpr int RealHard = 8;

int GroupOffset(int day) { return day * 8; }

bool ZoneBit(const ApbConfigBlock& block, int mask, int zone)
{
    // Zone 10 reads bit 9 of the value, which is bit 1 of the byte at offset mask.
    const int value = block[mask] << 8 | block[mask + 1];
    return value & (1 << (zone - 1));
}

void SetZoneBit(ApbConfigBlock& block, int mask, int zone, bool on)
{
    int value = block[mask] << 8 | block[mask + 1];
    value = on ? value | 1 << (zone - 1) : value & ~(1 << (zone - 1));
    block[mask] = static_cast<std::uint8_t>(value >> 8);
    block[mask + 1] = static_cast<std::uint8_t>(value);
}

} // namespace

void PutHalfHourMask(std::uint8_t* bytes, HalfHourMask mask)
{
    // The first half hour (bit 23) lands in bit 0 of byte 0, and the last (bit 0) in bit 7 of byte
    // 2. ReadHalfHourMask walks the same loop in reverse.
    for (int j = 0; j < 3; ++j) {
        std::uint8_t byte = 0;
        for (int i = 0; i < 8; ++i)
            if (mask & (HalfHourMask(1) << (23 - 8 * j - i)))
                byte |= static_cast<std::uint8_t>(1 << i);
        bytes[j] = byte;
    }
}

HalfHourMask ReadHalfHourMask(const std::uint8_t* bytes)
{
    HalfHourMask mask = 0;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 8; ++i)
            if (bytes[j] & (1 << i))
                mask |= HalfHourMask(1) << (23 - 8 * j - i);
    return mask;
}

void SetDayMasks(TimeZoneBlock& block, int day, HalfHourMask am, HalfHourMask pm)
{
    PutHalfHourMask(block.data() + GroupOffset(day), am);
    PutHalfHourMask(block.data() + GroupOffset(day) + 3, pm);
}

HalfHourMask DayAmMask(const TimeZoneBlock& block, int day) { return ReadHalfHourMask(block.data() + GroupOffset(day)); }

HalfHourMask DayPmMask(const TimeZoneBlock& block, int day)
{
    return ReadHalfHourMask(block.data() + GroupOffset(day) + 3);
}

void SetBlockDelays(TimeZoneBlock& block, int onDelay, int offDelay)
{
    for (int day = 0; day < ScheduleDays; ++day) {
        // Only the low byte of each delay is stored, so 300 becomes 44.
        block[GroupOffset(day) + 6] = static_cast<std::uint8_t>(onDelay);
        block[GroupOffset(day) + 7] = static_cast<std::uint8_t>(offDelay);
    }
}

std::array<std::uint8_t, 2> EncodePanelDate(const QDate& date)
{
    const int day = date.day();
    // Example: 15 March 2024 gives 0x37 (3 << 4 | 7) and then 0x98 (1 << 7 | 24).
    return { static_cast<std::uint8_t>(date.month() << 4 | day >> 1),
        static_cast<std::uint8_t>((day & 1) << 7 | date.year() % 100) };
}

void PutPanelDate(std::uint8_t* bytes, const QDate& date)
{
    const auto encoded = EncodePanelDate(date);
    bytes[0] = encoded[0];
    bytes[1] = encoded[1];
}

std::optional<QDate> DecodePanelDate(const std::uint8_t* bytes)
{
    const int month = bytes[0] >> 4;
    if (month == 0)
        return std::nullopt;
    const int day = (bytes[0] & 0x0F) << 1 | bytes[1] >> 7;
    const int shortYear = bytes[1] & 0x7F;
    const QDate date(shortYear >= 90 ? 1900 + shortYear : 2000 + shortYear, month, day);
    // A month of 13, or day 31 in a 30-day month, yields today's date from the clock rather than
    // nullopt.
    return date.isValid() ? date : vcl::Now().date();
}

void SetZoneApbMode(ApbConfigBlock& block, int zone, int mode)
{
    if (zone < 1 || zone > 15)
        return;
    // Each mode sets its own type bit and clears the other type's bit, so ZoneApbMode reads back
    // the same mode. The hard bit of the type not chosen is left as it was.
    switch (mode) {
    case ApbTimedHard:
    case ApbTimedSoft:
        SetZoneBit(block, TimedZones, zone, true);
        SetZoneBit(block, TimedHard, zone, mode == ApbTimedHard);
        SetZoneBit(block, RealZones, zone, false);
        break;
    case ApbRealHard:
    case ApbRealSoft:
        SetZoneBit(block, TimedZones, zone, false);
        SetZoneBit(block, RealZones, zone, true);
        SetZoneBit(block, RealHard, zone, mode == ApbRealHard);
        break;
    default:
        SetZoneBit(block, TimedZones, zone, false);
        SetZoneBit(block, RealZones, zone, false);
        break;
    }
}

ApbMode ZoneApbMode(const ApbConfigBlock& block, int zone)
{
    if (zone < 1 || zone > 16)
        return ApbNone;
    // The timed bit is tested first, so a zone with both type bits set reads as timed.
    if (ZoneBit(block, TimedZones, zone))
        return ZoneBit(block, TimedHard, zone) ? ApbTimedHard : ApbTimedSoft;
    if (!ZoneBit(block, RealZones, zone))
        return ApbNone;
    return ZoneBit(block, RealHard, zone) ? ApbRealHard : ApbRealSoft;
}
