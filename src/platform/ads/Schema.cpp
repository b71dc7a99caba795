/*
 * Runs table-level schema work against the connection's engine: checking that a table exists,
 * reading its fields and named indexes back, creating tables and indexes, and renaming, dropping,
 * emptying and packing tables. Defined index names are stored in the engine as "IX$NAME$" plus a
 * random hex suffix, so ReadStructure can recover the defined name and skip any index not made
 * that way. Creation runs inside a TAdsTransaction and takes the schema lock after it, because
 * LockSchemaChanges raises outside a transaction. Rename, drop, empty and pack take an exclusive
 * lock from connection.Locks() before their statement; rename and drop first refuse while this
 * connection has a cursor on the table.
 */
#include "platform/ads/Schema.h"

#include "platform/ads/AdsError.h"
#include "platform/ads/Backend.h"
#include "platform/ads/Connection.h"
#include "platform/ads/Dictionary.h"
#include "platform/ads/IndexStatistics.h"
#include "platform/ads/TableLocks.h"
#include "platform/ads/TableNames.h"

#include <QRandomGenerator>
#include <QRegularExpression>

namespace ads {

namespace {

    // Builds the engine name for a defined index: "cust" becomes "IX$CUST$" followed by 16
    // zero-padded hex digits of a fresh random 64-bit value, so each call gives a different name.
    QString IndexSqlName(const QString& indexName)
    {
        // Besides limiting the length to 1–100, this keeps '$' out of the defined name, so the
        // last '$' in the result is always the one before the suffix.
        static const QRegularExpression valid("^[A-Za-z0-9_]{1,100}$");
        if (!valid.match(indexName).hasMatch())
            throw EAdsDatabaseError(AdsErrorKind::BadName, QString("Invalid index name \"%1\"").arg(indexName));
        // The suffix keeps index names apart when a table is renamed and created again.
        return QString("IX$%1$%2").arg(indexName.toUpper()).arg(QRandomGenerator::global()->generate64(), 16, 16, QChar('0'));
    }

    // Gives an empty name for any engine index without the "IX$" prefix; ReadStructure drops
    // those.
    QString IndexNameFromSql(const QString& sqlName)
    {
        if (!sqlName.startsWith("IX$"))
            return {};
        // Takes the text between the prefix and the last '$': "IX$CUST$" plus its hex suffix gives
        // "CUST".
        return sqlName.mid(3, sqlName.lastIndexOf('$') - 3);
    }

    // Resolves each key field of the index expression against the structure, writing the field
    // under its defined spelling. A missing field raises FieldNotFound before any statement runs.
    void CreateIndexStatement(TAdsConnection& connection, const QString& sqlTable, const TAdsTableStructure& structure,
        const TAdsIndexDef& index)
    {
        QStringList columns;
        for (const QString& field : IndexKeyFields(index.expression)) {
            const TAdsFieldDef* def = structure.Field(field);
            if (!def)
                throw EAdsDatabaseError(AdsErrorKind::FieldNotFound,
                    QString("Index %1 of table %2 names the missing field %3").arg(index.name, sqlTable, field));
            columns << QuoteIdentifier(def->name);
        }
        // Produces CREATE [UNIQUE ]INDEX <new IX name> ON <table>(<quoted columns>); the name
        // comes from IndexSqlName, so it is new on every call.
        connection.Execute(QString("CREATE %1INDEX %2 ON %3(%4)")
                               .arg(index.unique ? "UNIQUE " : "", QuoteIdentifier(IndexSqlName(index.name)),
                                   QuoteIdentifier(sqlTable), columns.join(", ")));
    }

    // Sees only this connection's cursors; its callers take an exclusive table lock right after
    // it.
    void RequireAlone(TAdsConnection& connection, const QString& sqlTable)
    {
        if (connection.HasOpenCursor(sqlTable))
            throw EAdsDatabaseError(AdsErrorKind::TableLocked, QString("Table %1 is open; close it first").arg(sqlTable));
    }

    void RequireExists(TAdsConnection& connection, const QString& sqlTable)
    {
        if (!TableExists(connection, sqlTable))
            throw EAdsDatabaseError(AdsErrorKind::TableNotFound, QString("Table %1 does not exist").arg(sqlTable));
    }

    // Creates a defined table that was missing. Another workstation may be creating it at the same
    // moment: under the schema lock one of them does; a creator that does not take the lock makes
    // this one fail with "already exists", which counts as done.
    void CreateMissingTable(TAdsConnection& connection, const QString& sqlTable, const TAdsTableDef& definition)
    {
        try {
            TAdsTransaction transaction(connection);
            // Taken inside the transaction, since LockSchemaChanges raises BadState outside one;
            // the existence test below is repeated under the lock.
            LockSchemaChanges(connection);
            if (!TableExists(connection, sqlTable))
                CreateTable(connection, sqlTable, definition.fields, definition.indexes);
            transaction.Commit();
        } catch (const EAdsDatabaseError&) {
            if (!TableExists(connection, sqlTable))
                throw;
        }
    }

} // namespace

void LockSchemaChanges(TAdsConnection& connection)
{
    // Without an open transaction the lock would have nothing to end it, so this raises instead of
    // locking.
    if (!connection.InTransaction())
        throw EAdsDatabaseError(AdsErrorKind::BadState, "The schema lock is taken inside a transaction");
    connection.Engine().LockSchema();
}

const TAdsFieldDef* TAdsTableStructure::Field(const QString& name) const
{
    // Linear case-blind search that returns the first match. The pointer points into fields and is
    // only valid while that list is not changed.
    for (const TAdsFieldDef& field : fields) {
        if (field.name.compare(name, Qt::CaseInsensitive) == 0)
            return &field;
    }
    return nullptr;
}

const TAdsIndexInfo* TAdsTableStructure::Index(const QString& name) const
{
    for (const TAdsIndexInfo& index : indexes) {
        if (index.name.compare(name, Qt::CaseInsensitive) == 0)
            return &index;
    }
    return nullptr;
}

bool TableExists(TAdsConnection& connection, const QString& tableName)
{
    // Resolves the name first, so file-style and SQL names both work.
    return connection.Engine().TableExists(ResolveTableName(tableName));
}

TAdsTableStructure ReadStructure(TAdsConnection& connection, const QString& tableName)
{
    TAdsTableStructure structure;
    structure.sqlName = ResolveTableName(tableName);
    Backend& backend = connection.Engine();
    for (const BackendColumn& column : backend.Columns(structure.sqlName)) {
        // Leaves out the layer's own columns (__recno, __deleted), so fields holds only the
        // table's defined fields.
        if (column.name.startsWith("__"))
            continue;
        const auto field = FieldFromDeclaredType(column.name, column.declaredType);
        if (!field)
            throw EAdsDatabaseError(AdsErrorKind::Syntax,
                QString("Field %1 of table %2 has the unknown type %3").arg(column.name, structure.sqlName, column.declaredType));
        structure.fields << *field;
    }
    // An empty column list is taken to mean the table is missing.
    if (structure.fields.isEmpty())
        throw EAdsDatabaseError(AdsErrorKind::TableNotFound, QString("Table %1 does not exist").arg(tableName));
    for (const BackendIndex& found : backend.Indexes(structure.sqlName)) {
        TAdsIndexInfo index;
        index.sqlName = found.sqlName;
        index.name = IndexNameFromSql(index.sqlName);
        index.unique = found.unique;
        // Engine indexes not named by IndexSqlName get an empty name here and are left out.
        if (index.name.isEmpty())
            continue;
        // Key columns as the table names them.
        for (const QString& key : found.keyColumns) {
            const TAdsFieldDef* field = structure.Field(key);
            // Falls back to the engine's spelling when the key column matches no field.
            index.keyFields << (field ? field->name : key);
        }
        structure.indexes << index;
    }
    return structure;
}

QList<BackendColumn> DeclaredColumns(const QList<TAdsFieldDef>& fields)
{
    QList<BackendColumn> columns;
    for (const TAdsFieldDef& field : fields)
        columns << BackendColumn { field.name, DeclaredType(field) };
    return columns;
}

void CreateTableStatement(
    TAdsConnection& connection, const QString& sqlTable, const QList<TAdsFieldDef>& fields, const QString& prefix)
{
    Backend& backend = connection.Engine();
    // The layer columns come first: the backend's record-number column, then __deleted with
    // default 0, so new rows start undeleted.
    QStringList columns { backend.RecNoColumnDefinition(), QString("%1 INTEGER NOT NULL DEFAULT 0").arg(kDeletedColumn) };
    for (const TAdsFieldDef& field : fields)
        columns << ColumnDefinition(field);
    connection.Execute(QString("CREATE TABLE %1(%2)").arg(prefix + QuoteIdentifier(sqlTable), columns.join(", ")));
    // Records only the fields' declared types with the backend; the layer columns are not part of
    // this list.
    backend.NoteColumns(sqlTable, DeclaredColumns(fields));
}

void CreateTable(TAdsConnection& connection, const QString& tableName, const QList<TAdsFieldDef>& fields,
    const QList<TAdsIndexDef>& indexes)
{
    const QString sqlTable = ResolveTableName(tableName);
    // All checks up to the transaction need no database: an empty field list, a bad name, or a
    // name repeated with different case ("Name", "NAME") raises before anything is locked.
    if (fields.isEmpty())
        throw EAdsDatabaseError(AdsErrorKind::Syntax, QString("Table %1 needs at least one field").arg(tableName));
    TAdsTableStructure structure;
    for (const TAdsFieldDef& field : fields) {
        CheckFieldName(field.name);
        if (structure.Field(field.name))
            throw EAdsDatabaseError(AdsErrorKind::BadName, QString("Field %1 is defined twice").arg(field.name));
        structure.fields << field;
    }
    // Opens the transaction, then takes the schema lock, then tests existence. Two creators are
    // serialized, so only one of them passes the test.
    TAdsTransaction transaction(connection);
    LockSchemaChanges(connection);
    if (TableExists(connection, sqlTable))
        throw EAdsDatabaseError(AdsErrorKind::BadName, QString("Table %1 already exists").arg(sqlTable));
    CreateTableStatement(connection, sqlTable, fields);
    // Indexes are checked against the structure built from the given fields, since nothing can be
    // read back from the new table yet.
    for (const TAdsIndexDef& index : indexes)
        CreateIndexStatement(connection, sqlTable, structure, index);
    transaction.Commit();
}

void CreateTable(TAdsConnection& connection, const QString& tableName, const QString& fieldList)
{
    // Parses the field list; the table gets no indexes.
    CreateTable(connection, tableName, ParseFieldList(fieldList));
}

void EnsureTable(TAdsConnection& connection, const QString& tableName)
{
    const QString sqlTable = ResolveTableName(tableName);
    const auto definition = connection.Dictionary().TableDefinition(sqlTable);
    if (!TableExists(connection, sqlTable)) {
        if (!definition)
            throw EAdsDatabaseError(AdsErrorKind::TableNotFound, QString("Table %1 does not exist").arg(tableName));
        CreateMissingTable(connection, sqlTable, *definition);
        return;
    }
    // An existing table with no dictionary definition is left as it is.
    if (!definition)
        return;
    // An older table: add the defined indexes it lacks, where it has their fields.
    const TAdsTableStructure structure = ReadStructure(connection, sqlTable);
    for (const TAdsIndexDef& index : definition->indexes) {
        if (structure.Index(index.name))
            continue;
        bool fieldsPresent = true;
        // Every key field must be present; an index whose fields are missing is skipped instead of
        // raising.
        for (const QString& field : IndexKeyFields(index.expression))
            fieldsPresent = fieldsPresent && structure.Field(field);
        if (fieldsPresent)
            CreateIndexStatement(connection, sqlTable, structure, index);
    }
}

void UpdateIndexStatistics(TAdsConnection& connection, const QString& tableName)
{
    // An empty name runs ANALYZE over the whole database.
    if (tableName.isEmpty()) {
        connection.Execute("ANALYZE");
        return;
    }
    const QString sqlTable = ResolveTableName(tableName);
    RequireExists(connection, sqlTable);
    connection.Execute("ANALYZE " + QuoteIdentifier(sqlTable));
}

void CreateIndex(TAdsConnection& connection, const QString& tableName, const TAdsIndexDef& index)
{
    const QString sqlTable = ResolveTableName(tableName);
    // The drop of an existing index with the same name and the new create share one transaction,
    // which is committed only once the create has succeeded.
    TAdsTransaction transaction(connection);
    const TAdsTableStructure structure = ReadStructure(connection, sqlTable);
    if (const TAdsIndexInfo* existing = structure.Index(index.name))
        connection.Execute(QString("DROP INDEX %1").arg(QuoteIdentifier(existing->sqlName)));
    CreateIndexStatement(connection, sqlTable, structure, index);
    transaction.Commit();
}

void DropIndex(TAdsConnection& connection, const QString& tableName, const QString& indexName)
{
    // ReadStructure raises TableNotFound for a missing table; a present table without this index
    // raises IndexNotFound below.
    const TAdsTableStructure structure = ReadStructure(connection, tableName);
    const TAdsIndexInfo* index = structure.Index(indexName);
    if (!index)
        throw EAdsDatabaseError(AdsErrorKind::IndexNotFound,
            QString("Table %1 has no index %2").arg(structure.sqlName, indexName));
    connection.Execute(QString("DROP INDEX %1").arg(QuoteIdentifier(index->sqlName)));
}

void RenameTable(TAdsConnection& connection, const QString& from, const QString& to)
{
    const QString source = ResolveTableName(from);
    const QString target = ResolveTableName(to);
    RequireExists(connection, source);
    RequireAlone(connection, source);
    TableLockGuard sourceLock(connection.Locks(), source, TAdsLockMode::Exclusive);
    // The target name is locked too, so nothing else can take it between the existence test and
    // the rename.
    TableLockGuard targetLock(connection.Locks(), target, TAdsLockMode::Exclusive);
    // A rename to the same name in other case does nothing. It returns only after both locks have
    // been taken, and the guards release them.
    if (source.compare(target, Qt::CaseInsensitive) == 0)
        return;
    if (TableExists(connection, target))
        throw EAdsDatabaseError(AdsErrorKind::BadName, QString("Table %1 already exists").arg(target));
    connection.Execute(QString("ALTER TABLE %1 RENAME TO %2").arg(QuoteIdentifier(source), QuoteIdentifier(target)));
}

void DropTable(TAdsConnection& connection, const QString& tableName)
{
    const QString sqlTable = ResolveTableName(tableName);
    RequireExists(connection, sqlTable);
    RequireAlone(connection, sqlTable);
    TableLockGuard lock(connection.Locks(), sqlTable, TAdsLockMode::Exclusive);
    connection.Execute(QString("DROP TABLE %1").arg(QuoteIdentifier(sqlTable)));
}

bool DropTableIfExists(TAdsConnection& connection, const QString& tableName)
{
    // A missing table gives false without raising; otherwise DropTable runs all of its checks.
    if (!TableExists(connection, tableName))
        return false;
    DropTable(connection, tableName);
    return true;
}

void EmptyTable(TAdsConnection& connection, const QString& tableName)
{
    const QString sqlTable = ResolveTableName(tableName);
    RequireExists(connection, sqlTable);
    TableLockGuard lock(connection.Locks(), sqlTable, TAdsLockMode::Exclusive);
    // Removes every row, including rows marked deleted. Unlike rename and drop, there is no check
    // for this connection's cursors.
    connection.Execute(QString("DELETE FROM %1").arg(QuoteIdentifier(sqlTable)));
}

void PackTable(TAdsConnection& connection, const QString& tableName)
{
    const QString sqlTable = ResolveTableName(tableName);
    RequireExists(connection, sqlTable);
    TableLockGuard lock(connection.Locks(), sqlTable, TAdsLockMode::Exclusive);
    // Any nonzero mark counts as deleted; rows marked 0 are kept.
    connection.Execute(QString("DELETE FROM %1 WHERE %2 <> 0").arg(QuoteIdentifier(sqlTable), kDeletedColumn));
}

} // namespace ads
