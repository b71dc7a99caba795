#pragma once
// Tables as a whole: whether one exists, its structure, creating, renaming, dropping, emptying and
// packing it, and its named indexes. Names are file-style or SQL names (see TableNames.h).
//
// Every table carries two columns of the layer besides its fields: __recno, the row's record number
// (permanent: a pack does not renumber), and __deleted, the deleted mark that cursors hide unless
// show-deleted is on.
#include "platform/ads/FieldDefs.h"

#include <QStringList>
#include <optional>

namespace ads {

class TAdsConnection;

struct TAdsIndexInfo {
    QString name; // as defined, compared case-blind
    QString sqlName;
    QStringList keyFields;
    bool unique = false;
};

struct TAdsTableStructure {
    QString sqlName;
    QList<TAdsFieldDef> fields;
    QList<TAdsIndexInfo> indexes;

    const TAdsFieldDef* Field(const QString& name) const;
    const TAdsIndexInfo* Index(const QString& name) const;
};

bool TableExists(TAdsConnection& connection, const QString& tableName);
TAdsTableStructure ReadStructure(TAdsConnection& connection, const QString& tableName);

// Inside a transaction: holds the database's schema lock until the transaction ends, so that other
// connections (other workstations) that create tables or change the dictionary wait meanwhile. A
// start that builds missing tables and their first rows takes it before it looks at what is missing.
// Raises BadState outside a transaction.
void LockSchemaChanges(TAdsConnection& connection);

// Creates a table; raises when it exists already.
void CreateTable(TAdsConnection& connection, const QString& tableName, const QList<TAdsFieldDef>& fields,
    const QList<TAdsIndexDef>& indexes = {});
void CreateTable(TAdsConnection& connection, const QString& tableName, const QString& fieldList);
// Creates the table from its dictionary definition when it does not exist; raises TableNotFound when
// there is no definition either. Also creates indexes the definition has and the table lacks. A table
// another connection creates at the same time counts as created.
void EnsureTable(TAdsConnection& connection, const QString& tableName);

// Adds a named index (replacing one of the same name).
void CreateIndex(TAdsConnection& connection, const QString& tableName, const TAdsIndexDef& index);
void DropIndex(TAdsConnection& connection, const QString& tableName, const QString& indexName);

// Rename and drop need the table to themselves: they raise TableLocked while another connection or
// process, or a cursor of this connection, has it open.
void RenameTable(TAdsConnection& connection, const QString& from, const QString& to);
void DropTable(TAdsConnection& connection, const QString& tableName);
// Drops the table when it exists; "delete the file" of the classic layout.
bool DropTableIfExists(TAdsConnection& connection, const QString& tableName);

// Removes every row (zap) / the rows marked deleted (pack). Both need the table exclusively: they
// raise TableLocked while another connection or process has it open.
void EmptyTable(TAdsConnection& connection, const QString& tableName);
void PackTable(TAdsConnection& connection, const QString& tableName);

// Runs the CREATE TABLE of a table with the layer's columns and fields (no check, no index); prefix
// goes before the table name (a schema such as the temporary one, with its dot).
void CreateTableStatement(TAdsConnection& connection, const QString& sqlTable, const QList<TAdsFieldDef>& fields,
    const QString& prefix = {});

// The layer's own columns.
inline constexpr const char* kRecNoColumn = "__recno";
inline constexpr const char* kDeletedColumn = "__deleted";

} // namespace ads
