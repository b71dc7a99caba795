#pragma once
// The filter that keeps one location's rows of a table with a LOCATION column: the name compared
// without regard to case or trailing blanks, bound as the filter's one value.
inline constexpr const char* kLocationFilter = "UPPER(LOCATION)=UPPER(Padr(?,30,' '))";
