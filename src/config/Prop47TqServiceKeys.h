#pragma once
// The Dorvelle panel dialog's service access code: three keystrokes, the first a control character, that
// show the Service and Halls pages for the rest of a showing. It hides those pages from casual use only;
// changing what they hold still needs full explorer rights.
#include <array>

namespace prop47tq {

// Ctrl+S, then "4" and "6".
inline constexpr std::array<char, 3> ServiceKeys = { '\x13', '4', '6' };

} // namespace prop47tq
