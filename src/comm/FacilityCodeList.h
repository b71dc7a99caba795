#pragma once
// The facility codes a panel accepts cards of. The QV-LPX family keeps a count and 16 slots (the
// facility-code report, type 51: count at [5], slots from [6]; Set FAC, type 52: count, then the slots);
// the 46TQ+ keeps three codes and no count (report: codes at [4], [6], [8]). Each code is two bytes, high
// byte first.
#include <array>
#include <cstdint>

namespace comm {

struct FacilityCodeList {
    static constexpr int MaxCodes = 16;
    static constexpr int ShortFormCodes = 3;
    static constexpr int SlotBytes = 2 * MaxCodes;

    int Count = 0; // 0 to MaxCodes
    std::array<std::uint16_t, MaxCodes> Codes {};

    // The 16-slot report: the count capped at MaxCodes and every slot as the panel sent it. False, with the
    // list left alone, when the message is too short to hold them.
    bool ReadReport(const std::uint8_t* message, int length);
    // The three-code report of the 46TQ+: Count 3.
    bool ReadShortReport(const std::uint8_t* message, int length);
    // Sets the slots beyond the count to 0, as a list read from a report is shown.
    void ClearUnusedSlots();

    // The 32 slot bytes of Set FAC's 16-code form (its count byte is Count).
    std::array<std::uint8_t, SlotBytes> SlotData() const;
    // The six code bytes of Set FAC's three-code form.
    std::array<std::uint8_t, 2 * ShortFormCodes> ShortFormData() const;

    // Adds a code of value 0 at the end; false when the list is full.
    bool Add();
    // Takes code number n (1-based) out, moving the later ones up; the freed last slot becomes 0.
    bool Remove(int n);
};

} // namespace comm
