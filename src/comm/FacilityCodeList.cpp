/*
 * Holds facility codes in MaxCodes 16-bit slots, with Count telling how many are in use. They are
 * read from and written as big-endian bytes in a full form (a count byte, then every slot) or a
 * short form of ShortFormCodes codes. Add and Remove edit the used prefix, and ClearUnusedSlots
 * zeroes the slots past it.
 */
#include "comm/FacilityCodeList.h"

#include <algorithm>

namespace comm {

namespace {
constexpr int CountAt = 5;
constexpr int SlotsAt = 6;
constexpr int ShortCodesAt = 4;

std::uint16_t Word(const std::uint8_t* m, int at)
{
    return static_cast<std::uint16_t>((m[at] << 8) | m[at + 1]);
}

template <std::size_t N>
void PutWords(std::array<std::uint8_t, N>& out, const std::uint16_t* codes, int count)
{
    for (int i = 0; i < count; ++i) {
        out[2 * i] = static_cast<std::uint8_t>(codes[i] >> 8);
        out[2 * i + 1] = static_cast<std::uint8_t>(codes[i] & 0xFF);
    }
}
} // namespace

bool FacilityCodeList::ReadReport(const std::uint8_t* message, int length)
{
    if (length < SlotsAt + SlotBytes)
        return false;
    // A count byte above MaxCodes is clamped. Every slot is read whatever the count, so slots past
    // Count keep the report's values.
    Count = std::min<int>(message[CountAt], MaxCodes);
    for (int i = 0; i < MaxCodes; ++i)
        Codes[i] = Word(message, SlotsAt + 2 * i);
    return true;
}

bool FacilityCodeList::ReadShortReport(const std::uint8_t* message, int length)
{
    if (length < ShortCodesAt + 2 * ShortFormCodes)
        return false;
    // Zeroing first leaves the slots past the short form empty.
    Codes.fill(0);
    Count = ShortFormCodes;
    for (int i = 0; i < ShortFormCodes; ++i)
        Codes[i] = Word(message, ShortCodesAt + 2 * i);
    return true;
}

void FacilityCodeList::ClearUnusedSlots()
{
    // Clamping keeps the fill start inside the array even when Count lies out of range.
    std::fill(Codes.begin() + std::clamp(Count, 0, MaxCodes), Codes.end(), 0);
}

std::array<std::uint8_t, FacilityCodeList::SlotBytes> FacilityCodeList::SlotData() const
{
    std::array<std::uint8_t, SlotBytes> data {};
    PutWords(data, Codes.data(), MaxCodes);
    return data;
}

std::array<std::uint8_t, 2 * FacilityCodeList::ShortFormCodes> FacilityCodeList::ShortFormData() const
{
    std::array<std::uint8_t, 2 * ShortFormCodes> data {};
    PutWords(data, Codes.data(), ShortFormCodes);
    return data;
}

bool FacilityCodeList::Add()
{
    if (Count >= MaxCodes)
        return false;
    Codes[Count++] = 0;
    return true;
}

bool FacilityCodeList::Remove(int n)
{
    if (n < 1 || n > Count)
        return false;
    // n counts from 1. Example: with Count 3, Remove(2) moves the third code into slot 1, zeroes
    // slot 2 and leaves Count at 2.
    std::copy(Codes.begin() + n, Codes.begin() + Count, Codes.begin() + n - 1);
    Codes[--Count] = 0;
    return true;
}

} // namespace comm
