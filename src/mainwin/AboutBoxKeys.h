#pragma once
// The about box's hidden key sequence (a control character and two printable characters) and the
// credit text it shows.
#include <array>

inline constexpr std::array<char, 3> AboutCreditKeys = { '\x14', 'l', 'v' }; // Ctrl+T, "l", "v"
inline constexpr const char* AboutCreditText = "TALVEX was written by the Talvex development team.";
// The links' addresses when "OemConfig.ini" names none.
inline constexpr const char* AboutDefaultMail = "support@halvorine.example";
inline constexpr const char* AboutDefaultWeb = "https://www.halvorine.example";
