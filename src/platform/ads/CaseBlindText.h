#pragma once
// The one rule for text compared without regard to case, on both backends: letters of every script
// match their other case ("ENTREPÔT" finds "Entrepôt", "ŁUCJA" finds "Łucja"), accents still count
// ("Entrepot" is not "Entrepôt"). Texts are ordered by the root collation at its second strength,
// the collation the database server's case-blind columns use, so both backends find, filter and
// sort the same rows in the same order.
#include <QString>
#include <cstdint>

namespace ads {

// The collation the case-blind columns and indexes of a Local database name. It is the program's own
// (the engine's NOCASE folds A-Z alone): other programs get it, and UPPER, LOWER and LIKE by the same
// rule, from the loadable extension talvex_caseblind; without it they read the rows but are refused
// every comparison and write of those columns ("no such collation sequence").
inline constexpr char kCaseBlindCollation[] = "TALVEX_CASEBLIND";

// <0, 0 or >0 as a sorts before, with or after b. Both are UTF-8.
int CompareCaseBlind(const char* a, int aLength, const char* b, int bLength);
int CompareCaseBlind(const QString& a, const QString& b);

// Names the order CompareCaseBlind follows: it changes when the collation library's order does, and
// indexes built under another order must then be built again.
std::uint32_t CaseBlindOrderVersion();

// The upper and lower case of a text as the rule sees them (every script; "ß" becomes "SS").
QString UpperCaseText(const QString& text);
QString LowerCaseText(const QString& text);

// LIKE without regard to case: "%" any run of characters, "_" one character, escape (when not
// null) takes the next pattern character as it stands.
bool LikeCaseBlind(const QString& pattern, const QString& text, QChar escape = QChar());

} // namespace ads
