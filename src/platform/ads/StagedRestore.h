#pragma once
// Backup files examined and restored without touching the live database before the last step. A Local
// restore is built as a database of its own beside the live one and then put in its place in one step;
// a Remote one is built in one transaction of the connection, which commits only at its end.
#include "platform/ads/Backup.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>

namespace ads {

class TAdsConnection;

// What a backup file holds, read without changing it.
struct BackupFileFacts {
    bool Exists = false;
    // A backup of the connection's kind that reads back in full (a Local one passes the engine's
    // integrity check; a Remote one is an archive the server's tools read to its end).
    bool Intact = false;
    // It carries this layer's dictionary.
    bool HasDictionary = false;
    int VersionMajor = 0;
    int VersionMinor = 0;
    // The dictionary's named properties (TAdsDictionary::Property).
    QHash<QString, QString> Properties;
    // SQL names of the tables that hold data, upper case.
    QStringList Tables;
};
BackupFileFacts InspectBackupFile(const TAdsConnection& connection, const QString& file);
// The SQL names (upper case) of the tables a backup file holds, the layer's own among them, read
// without the full check of InspectBackupFile. Raises EAdsDatabaseError when the file cannot be read.
QStringList BackupFileTables(const TAdsConnection& connection, const QString& file);
// Notes one row of a backup's dictionary table (its key and value) in facts.
void NoteDictionaryRow(BackupFileFacts& facts, const QString& key, const QString& value);

// Drops the tables the rule names from a Local backup file, with their dictionary definitions, and
// compacts the file. Raises EAdsDatabaseError.
void LeaveTablesOut(const QString& file, const TableRule& leaveOut);

struct StagedRestoreSteps {
    // Tables that keep the live database's rows and definitions (also when the backup has none of
    // them, or only the backup has them: then they are gone afterwards).
    TableRule KeepLive;
    // The last changes to the staged database, on a connection of its own, before it is swapped in.
    std::function<void(TAdsConnection& staged)> Prepare;
};

// Replaces the connection's database with the backup in file, changed as the steps say; any failure
// before or during the last step leaves the live database as it was. A Local result is built in a
// folder beside the database and renamed over the live file (copied into it through the engine while
// other connections are open on it); a Remote one in a
// transaction of the connection, on which Prepare then runs. Raises EAdsDatabaseError, or what
// Prepare raises.
void RestoreDatabaseStaged(TAdsConnection& connection, const QString& file, const StagedRestoreSteps& steps);

// The folder beside a Local database where a restore is staged.
QString StagingFolder(const TAdsConnection& connection);

} // namespace ads
