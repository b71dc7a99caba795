#pragma once
// The event types a panel leaves out of its event memory: bit (t mod 8) of byte (t div 8) set for an
// excluded type t, 0 to 87. Set Transaction Log (type 79) carries all 12 bytes, the last always 0; the
// transaction-log report (type 78) carries bytes 0 to 10 from its byte 4.
#include <array>
#include <cstdint>

namespace comm {

struct ExclusionBitmap {
    static constexpr int Bytes = 12;
    static constexpr int LastType = 87;

    std::array<std::uint8_t, Bytes> Data {};

    bool Excluded(int type) const;
    // Types outside 0 to 87 are left alone.
    void SetExcluded(int type, bool excluded);
    // False, with the bitmap left alone, when the report is too short.
    bool ReadReport(const std::uint8_t* message, int length);
};

} // namespace comm
