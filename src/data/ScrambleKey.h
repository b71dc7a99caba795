#pragma once
// The two key bytes that scramble stored location passwords (LOCATIONS.PASSWORD): one for even
// positions, one for odd positions. The program, the panel simulator and the tools must all use these.
// Both are below 0x20, so printable ASCII stays printable; only '<' (even positions) and '>' (odd
// positions) scramble to a blank.

constexpr unsigned char ScrambleKeyEven = 0x1C;
constexpr unsigned char ScrambleKeyOdd = 0x1E;
