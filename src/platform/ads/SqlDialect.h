#pragma once
// The SQL dialect of the program's statements, mapped to the engine's:
//   [CARDUS2.DBF], [Cardus2.dbf]      -> "CARDUS2" (bracketed and double-quoted file names resolve
//                                        as table names do, case-blind, with or without extension)
//   .T. / .F. / True / False           -> 1 / 0
//   UPPER, TRIM, PADR, STR, DTOS       -> the engine's or the layer's own functions
//   Create Table "x.DBF" ( NODE_ID Numeric( 3 ,0 ), READER_ID Char( 20 ), TRANSDATE Date, ... )
//                                      -> a table created as the layer creates tables
//   COLLATE NOCASE                     -> the case-blind collation (kCaseBlindCollation)
//   EXECUTE PROCEDURE name( args )     -> the procedure host (sp_BackupDatabase: the online backup)
// Values belong in parameters ("?" or ":name"); the dialect never builds SQL from values.
#include "platform/ads/FieldDefs.h"

#include <QStringList>
#include <QVariantList>

namespace ads {

struct TAdsStatement {
    enum Kind { Sql, CreateTable, ExecuteProcedure } kind = Sql;
    QString sql; // Sql: the engine's statement
    QStringList tables; // tables it names (SQL names)
    QString table; // CreateTable: the table
    QList<TAdsFieldDef> fields; // CreateTable: its fields
    QString procedure; // ExecuteProcedure: the procedure
    QVariantList arguments; // ExecuteProcedure: the literal arguments (placeholders hold nothing)
    QList<int> argumentParams; // ExecuteProcedure: for each argument its parameter index, or -1
};

// Raises EAdsDatabaseError (Syntax) on a statement it cannot read.
TAdsStatement TranslateStatement(const QString& text);

} // namespace ads
