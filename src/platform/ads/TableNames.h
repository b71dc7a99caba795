#pragma once
// How table names are written in SQL.
//
// A table of the classic file layout ("LOCATIONS.DBF", "BadgeLayouts.adt", "readers1.dbf") is the SQL
// table named by its file's base name in upper case ("LOCATIONS", "BADGELAYOUTS", "READERS1"): names
// resolve case-blind, with or without the extension and any folder before it.
//
// Tables named after user data (a location's answer and send-archive tables, transaction archives)
// take their SQL name from UserTableName only: a fixed prefix and an encoding of the name that keeps
// letters and digits and writes every other byte as "_XX". Such a name can never equal a table of the
// dictionary (those have no "$") nor another user table, and it holds nothing that needs quoting.
#include <QString>

namespace ads {

// The SQLite file of a database folder.
inline constexpr const char* kDatabaseFileName = "TALVEXDATA.sqlite";
// A Remote database's backup file (a pg_dump archive) in a backup folder.
inline constexpr const char* kServerBackupFileName = "TALVEXDATA.backup";

enum class TAdsUserTable {
    TransactionArchive, // "<name>.DBF" archives of the transaction table
    AnswerTable, // "<location>Ans.DBF"
    SendArchive, // "<location>.DBF"
};

// The SQL name of a table named after user data. The name is trimmed of blanks and blind to the case
// of ASCII letters only, as the engine compares table names and as every existing database's tables
// were named ("Main", " MAIN ", "main" give one table; "é" and "É", "ı" and "I", "Straße" and "STRASSE"
// give different ones).
QString UserTableName(TAdsUserTable kind, const QString& name);

// The SQL name for a file-style or SQL table name; raises EAdsDatabaseError (BadName) for a name
// that is neither.
QString ResolveTableName(const QString& name);

// "name" with embedded double quotes doubled.
QString QuoteIdentifier(const QString& name);

} // namespace ads
