#pragma once
// The card data format a panel accepts from its Wiegand readers, as Set Wiegand (type 75) and the Wiegand
// report (type 74) carry it in two bytes: byte 0 holds the total bits of a card message (bits 0-5, 0 for
// the panel's own format), "ignore parity" (bit 6) and "no parity" (bit 7); byte 1 the ID bits. The
// facility-code bits are never sent: they are what the data bits leave beside the ID.
#include <array>
#include <cstdint>

namespace comm {

struct WiegandSettings {
    static constexpr int MaxTotalBits = 0x3F;

    int TotalBits = 0; // parity bits included; 0: the panel's default format
    bool IgnoreParity = false; // the two parity bits are present but not checked
    bool NoParity = false; // the card message has no parity bits
    int IdBits = 0;

    static WiegandSettings Decode(std::uint8_t byte0, std::uint8_t byte1);
    // The total is cut to its six bits and the ID to a byte; both flags go as they are set.
    std::array<std::uint8_t, 2> Encode() const;

    bool DefaultFormat() const { return TotalBits == 0; }
    // The bits of the card message that are not parity.
    int DataBits() const { return NoParity ? TotalBits : TotalBits - 2; }
    // Negative when the ID claims more bits than the data holds.
    int FacilityBits() const { return DataBits() - IdBits; }
};

} // namespace comm
