/*
 * Holds a panel's event-type exclusions as a 12-byte bitmap. The bitmap is changed bit by bit or
 * filled whole from a transaction-log report, and lookups and changes ignore types outside 0 to
 * 87.
 */
#include "comm/ExclusionBitmap.h"

#include <algorithm>

namespace comm {

namespace {
constexpr int ReportAt = 4;
// 87 / 8 + 1 = 11 bytes cover types 0 to 87.
constexpr int ReportedBytes = ExclusionBitmap::LastType / 8 + 1;

bool Listed(int type)
{
    return type >= 0 && type <= ExclusionBitmap::LastType;
}
} // namespace

bool ExclusionBitmap::Excluded(int type) const
{
    return Listed(type) && (Data[type / 8] & (1u << (type % 8))) != 0;
}

void ExclusionBitmap::SetExcluded(int type, bool excluded)
{
    if (!Listed(type))
        return;
    const auto bit = static_cast<std::uint8_t>(1u << (type % 8));
    if (excluded)
        Data[type / 8] |= bit;
    else
        Data[type / 8] &= static_cast<std::uint8_t>(~bit);
}

bool ExclusionBitmap::ReadReport(const std::uint8_t* message, int length)
{
    if (length < ReportAt + ReportedBytes)
        return false;
    // Clearing first leaves the twelfth byte zero after the eleven reported bytes are copied.
    Data.fill(0);
    std::copy(message + ReportAt, message + ReportAt + ReportedBytes, Data.begin());
    return true;
}

} // namespace comm
