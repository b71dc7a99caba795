#pragma once
// The sort orders of the user list: mode 0 (by card) to 14 (by user 3) and the card-holder index each
// sets, shared by the main window's sort commands and the card-holder engine.
#include <array>

inline constexpr int kUserSortModeCount = 15;
inline constexpr int kSortByCard = 0;
inline constexpr int kSortByName = 1;

inline constexpr std::array<const char*, kUserSortModeCount> kUserSortIndexNames = { "User", "Name", "Firstname",
    "ACCGRPID", "CrdInOut", "CrdDept", "CrdTITLE", "CrdTEL_EXT", "CrdEMPLAS", "CrdPRK_ID", "CrdVHC_1", "CrdVHC_2",
    "CrdUSER_1", "CrdUSER_2", "CrdUSER_7" };

// The index of a mode; nullptr for a mode outside 0-14.
inline const char* UserSortIndexName(int mode)
{
    return mode >= 0 && mode < kUserSortModeCount ? kUserSortIndexNames[mode] : nullptr;
}
