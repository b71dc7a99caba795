#pragma once
// Backup files of a Local database examined, trimmed and restored without ever touching the live
// database before the last step: a restore is built as a database of its own beside the live one and
// then copied over it in one step.
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>

namespace ads {

class TAdsConnection;

// A table's SQL name (upper case) -> whether a rule applies to it.
using TableRule = std::function<bool(const QString& sqlTable)>;

// What a backup file holds, read without changing it.
struct BackupFileFacts {
    bool Exists = false;
    // An SQLite database that passes the engine's integrity check.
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
BackupFileFacts InspectBackupFile(const QString& file);

// Drops the tables the rule names from a backup file, with their dictionary definitions, and compacts
// the file. Raises EAdsDatabaseError.
void LeaveTablesOut(const QString& file, const TableRule& leaveOut);

struct StagedRestoreSteps {
    // Tables that keep the live database's rows and definitions (also when the backup has none of
    // them, or only the backup has them: then they are gone afterwards).
    TableRule KeepLive;
    // The last changes to the staged database, on a connection of its own, before it is swapped in.
    std::function<void(TAdsConnection& staged)> Prepare;
};

// Replaces the Local connection's database with the backup in file, changed as the steps say. The
// result is built in a folder beside the database and copied over the live database in one step; any
// failure before or during that step leaves the live database as it was. Raises EAdsDatabaseError.
void RestoreDatabaseStaged(TAdsConnection& connection, const QString& file, const StagedRestoreSteps& steps);

// The folder beside a database where a restore is staged.
QString StagingFolder(const TAdsConnection& connection);

} // namespace ads
