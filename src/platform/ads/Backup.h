#pragma once
// Online backup of a connection's database into one file, taken while the database stays in use,
// and the restore that reads such a file back. A Local database's backup is a copy of its file; a
// Remote database's is a pg_dump archive (custom format).
#include <QString>
#include <functional>

namespace ads {

class TAdsConnection;

// A table's SQL name (upper case) -> whether a rule applies to it.
using TableRule = std::function<bool(const QString& sqlTable)>;

// The name a backup of the connection's database has in a backup folder.
QString BackupFileName(const TAdsConnection& connection);

// Writes a consistent copy of the whole database to file (replacing it), readable by its owner only,
// without the tables leaveOut names. The copy is written beside the file first and moved into place,
// so a failed backup never leaves a half-written file.
void BackupDatabase(TAdsConnection& connection, const QString& file, const TableRule& leaveOut = {});

// Replaces the connection's database with the copy in file: afterwards it holds exactly the copy's
// tables and rows (tables made after the backup are gone), and on a failure it is left as it was.
// Open cursors and other connections see the restored rows at their next read.
void RestoreDatabase(TAdsConnection& connection, const QString& file);

} // namespace ads
