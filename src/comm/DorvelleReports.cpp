/*
 * Reads a Dorvelle panel's report fields straight from the received bytes. Each reader first
 * checks the length against the last byte it touches. It then takes single bytes, bit masks,
 * big-endian words through the local Word helper, or packed BCD. The hall report also formats
 * itself into paired display lines and marks sensors whose values leave the good range.
 */
#include "comm/DorvelleReports.h"

#include <cstdio>
#include <cstdlib>

namespace comm {

namespace {

constexpr int ReaderNameBytes = 20;

int Word(const std::uint8_t* m)
{
    return (m[0] << 8) | m[1];
}

} // namespace

std::optional<DorvelleDoorStatus> DorvelleDoorStatus::Read(const std::uint8_t* m, int length)
{
    if (length < 6)
        return std::nullopt;
    return DorvelleDoorStatus { m[1], m[5] & 0x1F, (m[4] & 0x02) != 0 };
}

std::optional<DorvelleSelfTest> DorvelleSelfTest::Read(const std::uint8_t* m, int length)
{
    if (length < 6)
        return std::nullopt;
    const int bits = m[5], flags = m[2];
    DorvelleSelfTest test;
    // Byte 2's bits 7 and 6 add to the Clock RAM and Flash Eprom failures. The other four items
    // come from byte 5 alone.
    test.Failed = { (bits & 0x10) || (flags & 0x80), (bits & 0x20) != 0, (bits & 0x08) != 0,
        (bits & 0x04) || (flags & 0x40), (bits & 0x02) != 0, (bits & 0x01) != 0 };
    return test;
}

std::optional<DorvelleTransStats> DorvelleTransStats::Read(const std::uint8_t* m, int length)
{
    if (length < 8)
        return std::nullopt;
    return DorvelleTransStats { m[1], Word(m + 4), m[7] };
}

std::optional<DorvelleGroups> DorvelleGroups::Read(const std::uint8_t* m, int length)
{
    if (length < 5)
        return std::nullopt;
    const Primary type = (m[4] & 0x01) ? Primary::In : (m[4] & 0x02) ? Primary::Out : Primary::None;
    return DorvelleGroups { m[1], type };
}

int FromPackedBcd(std::uint8_t value)
{
    // Example: 0x59 gives 5 * 10 + 9 = 59.
    return (value >> 4) * 10 + (value & 0x0F);
}

std::optional<DorvelleTimeDate> DorvelleTimeDate::Read(const std::uint8_t* m, int length)
{
    if (length < 11)
        return std::nullopt;
    const int year = FromPackedBcd(m[10]);
    // Example: a year byte 0x07 becomes 2007, and 0x95 becomes 1995.
    return DorvelleTimeDate { year + (year < 90 ? 2000 : 1900), FromPackedBcd(m[9]), FromPackedBcd(m[8]),
        FromPackedBcd(m[6]), FromPackedBcd(m[5]) };
}

std::optional<std::string> ReadDorvelleReaderName(const std::uint8_t* m, int length)
{
    if (length < 5)
        return std::nullopt;
    std::string name;
    // Stops at the report's end, at 20 name bytes or at the first zero byte, so a name that fills
    // all 20 bytes needs no terminator.
    for (int i = 4; i < length && i < 4 + ReaderNameBytes && m[i] != 0; ++i)
        name += static_cast<char>(m[i]);
    return name;
}

std::optional<DorvelleHallReport> DorvelleHallReport::Read(const std::uint8_t* m, int length)
{
    if (length < Bytes)
        return std::nullopt;
    DorvelleHallReport report;
    for (int i = 0; i < Sensors; ++i) {
        // Sensor i's base word is at byte 4 + 2i, and its current word is 60 bytes later, at 64 +
        // 2i.
        report.Base[i] = Word(m + 4 + 2 * i);
        report.Current[i] = Word(m + 4 + 2 * Sensors + 2 * i);
    }
    return report;
}

bool DorvelleHallReport::Good(int i) const
{
    const auto inRange = [](int v) { return v >= LowestGood && v <= HighestGood; };
    return inRange(Base[i]) && inRange(Current[i]);
}

std::string DorvelleHallReport::Line(int k) const
{
    if (k < 1 || k > Lines)
        return {};
    const int left = k - 1, right = k - 1 + Lines;
    const auto mark = [this](int i) { return Good(i) ? ' ' : '*'; };
    char text[128];
    std::snprintf(text, sizeof text, "%c%02d  %04X  %04X  %04X     %c%02d  %04X  %04X  %04X", mark(left),
        left + 1, Base[left], Current[left], std::abs(Base[left] - Current[left]), mark(right), right + 1,
        Base[right], Current[right], std::abs(Base[right] - Current[right]));
    return text;
}

} // namespace comm
