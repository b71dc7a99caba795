#pragma once
// The case-blind columns and indexes of a Local database file name the program's own collation
// (kCaseBlindCollation). A file of an earlier release names the engine's NOCASE instead, which every
// other program folds A-Z: it is renamed here, and its indexes are built again by the caller, in one
// write transaction.
#include <QString>

struct sqlite3;

namespace ads {

// Whether a table, index or view of the file still names the engine's NOCASE.
bool NamesEngineNoCase(sqlite3* db);

// Within the caller's write transaction: every NOCASE of the file's schema becomes kCaseBlindCollation,
// and the connection reads the schema again. The indexes are then still in their old order: the
// caller rebuilds them (REINDEX) before the transaction ends. Raises EAdsDatabaseError.
void RenameEngineNoCase(sqlite3* db);

// After a rebuild of the case-blind indexes that a unique index stopped, within the same transaction:
// that index, its table and two of its rows whose keys the rule takes for one ("rowid 12 (LASTNAME
// 'Ÿvonne') and rowid 40 (LASTNAME 'ÿvonne')"); empty when no such rows are found.
QString CollidingKeys(sqlite3* db);

} // namespace ads
