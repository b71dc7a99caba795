#pragma once
// The layer's SQL (written once, in the embedded engine's syntax) as the database server reads it.
// This is the one place where the two differ in the text of a statement:
//   ?  :name  @name                 -> $1, $2 ... (a name used twice keeps its number)
//   "NAME" (quoted identifiers)     -> "name" (the server folds unquoted names to lower case, the
//                                      embedded engine ignores case: lower case serves both)
//   temp.X                          -> pg_temp.X
//   COLLATE NOCASE, COLLATE TALVEX_CASEBLIND / COLLATE BINARY -> COLLATE ads_nocase / COLLATE "C"
//   x LIKE p                        -> x COLLATE "und-x-icu" ILIKE p (LIKE is case-blind in every
//                                      script on both, see CaseBlindText.h)
//   BEGIN IMMEDIATE                 -> BEGIN
//   TRUE, FALSE                     -> 1, 0 (logical values are numbers in both)
//   INTEGER, REAL, BLOB             -> bigint, double precision, bytea
//   in CREATE/ALTER: CHAR(n), LOGICAL, DATE TEXT, MEMO TEXT
//                                   -> varchar(n), ads_logical, ads_date, ads_memo (the domains
//                                      keep the layer's field types apart on the server; a memo
//                                      is bytes, as it may hold any bytes in the embedded engine)
// Text in quotes is never changed.
#include <QString>
#include <QStringList>

namespace ads {

struct ServerSql {
    QString sql;
    QStringList parameterNames; // for $1, $2 ...: the name, or empty for "?"
};

ServerSql TranslateForServer(const QString& sql);

} // namespace ads
