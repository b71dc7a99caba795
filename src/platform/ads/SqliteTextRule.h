#pragma once
// The case-blind rule of CaseBlindText.h on an embedded database handle: the collation that Char
// columns and their indexes are declared with (kCaseBlindCollation), and UPPER, LOWER and LIKE. The
// program's connections and the loadable extension talvex_caseblind, which gives the rule to other
// programs, register it through this one function.
struct sqlite3;

namespace ads {

// SQLITE_OK, or the engine's code of the first registration that failed.
int RegisterCaseBlindRule(sqlite3* db);

} // namespace ads
