#pragma once
// Online backup of a connection's database into one file, taken while the database stays in use,
// and the restore that reads such a file back.
#include <QString>

namespace ads {

class TAdsConnection;

// Writes a consistent copy of the whole database to file (replacing it). The copy is written beside
// the file first and moved into place, so a failed backup never leaves a half-written file.
void BackupDatabase(TAdsConnection& connection, const QString& file);

// Replaces the connection's database with the copy in file: afterwards it holds exactly the copy's
// tables and rows (tables made after the backup are gone), and on a failure it is left as it was.
// Open cursors and other connections see the restored rows at their next read.
void RestoreDatabase(TAdsConnection& connection, const QString& file);

} // namespace ads
