#pragma once
// The case-blind rule of CaseBlindText.h on an embedded database handle: the NOCASE collation that
// Char columns and their indexes are declared with, and UPPER, LOWER and LIKE, follow it instead of
// folding A-Z alone. The file keeps the engine's own collation name, so programs without this layer
// still open, read and write it; indexes are built again when the order changes (see SqliteBackend).
struct sqlite3;

namespace ads {

void RegisterCaseBlindRule(sqlite3* db);

} // namespace ads
