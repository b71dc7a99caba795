#include "platform/ads/Restructure.h"

#include "platform/ads/AdsError.h"
#include "platform/ads/Backend.h"
#include "platform/ads/Connection.h"
#include "platform/ads/Schema.h"
#include "platform/ads/TableLocks.h"
#include "platform/ads/TableNames.h"

namespace ads {

namespace {

    // The SQL that turns a value of field from into a value of field to.
    QString Convert(const TAdsFieldDef& from, const TAdsFieldDef& to)
    {
        const QString x = QuoteIdentifier(from.name);
        const bool fromNumber = from.type == TAdsFieldType::Numeric || from.type == TAdsFieldType::Integer;
        switch (to.type) {
        case TAdsFieldType::Char: {
            QString text = QString("CAST(%1 AS TEXT)").arg(x);
            if (from.type == TAdsFieldType::Logical)
                text = QString("CASE WHEN %1 THEN 'T' ELSE 'F' END").arg(x);
            else if (from.type == TAdsFieldType::Numeric && from.decimals > 0)
                text = QString("printf('%.%1f', %2)").arg(from.decimals).arg(x);
            return QString("coalesce(rtrim(substr(%1, 1, %2)), '')").arg(text).arg(to.width);
        }
        case TAdsFieldType::Numeric:
            if (to.decimals == 0)
                return QString("coalesce(CAST(round(CAST(%1 AS REAL)) AS INTEGER), 0)").arg(fromNumber ? x : QString("trim(%1)").arg(x));
            return QString("coalesce(round(CAST(%1 AS REAL), %2), 0)").arg(fromNumber ? x : QString("trim(%1)").arg(x)).arg(to.decimals);
        case TAdsFieldType::Integer:
            return QString("coalesce(CAST(%1 AS INTEGER), 0)").arg(fromNumber ? x : QString("trim(%1)").arg(x));
        case TAdsFieldType::Logical:
            if (fromNumber || from.type == TAdsFieldType::Logical)
                return QString("coalesce(%1 <> 0, 0)").arg(x);
            return QString("coalesce(upper(trim(%1)) IN ('T', 'Y', 'TRUE', 'YES', '1', '.T.'), 0)").arg(x);
        case TAdsFieldType::Date:
            if (from.type == TAdsFieldType::Date)
                return x;
            return QString("CASE WHEN %1 GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]' THEN %1 ELSE '' END").arg(x);
        case TAdsFieldType::Memo:
        case TAdsFieldType::Blob:
            return x;
        }
        return x;
    }

    int FieldPosition(const TAdsTableStructure& structure, const QString& name)
    {
        for (int i = 0; i < structure.fields.size(); ++i) {
            if (structure.fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
                return i;
        }
        throw EAdsDatabaseError(AdsErrorKind::FieldNotFound, QString("Table %1 has no field %2").arg(structure.sqlName, name));
    }

    void Rebuild(TAdsConnection& connection, const TAdsTableStructure& old, const QList<TAdsFieldChange>& changes)
    {
        QList<TAdsFieldDef> fields = old.fields;
        for (const TAdsFieldChange& change : changes)
            fields[FieldPosition(old, change.oldName)] = change.field;
        // The new layout is built under a name of the layer's own, which no table name can reach.
        const QString scratch = "__restructure";
        connection.Execute(QString("DROP TABLE IF EXISTS %1").arg(QuoteIdentifier(scratch)));
        CreateTableStatement(connection, scratch, fields);
        QStringList targets { kRecNoColumn, kDeletedColumn };
        QStringList sources { kRecNoColumn, kDeletedColumn };
        for (int i = 0; i < fields.size(); ++i) {
            targets << QuoteIdentifier(fields[i].name);
            sources << Convert(old.fields[i], fields[i]);
        }
        connection.Execute(QString("INSERT INTO %1(%2) SELECT %3 FROM %4")
                               .arg(QuoteIdentifier(scratch), targets.join(", "), sources.join(", "), QuoteIdentifier(old.sqlName)));
        connection.Execute(QString("DROP TABLE %1").arg(QuoteIdentifier(old.sqlName)));
        connection.Execute(QString("ALTER TABLE %1 RENAME TO %2").arg(QuoteIdentifier(scratch), QuoteIdentifier(old.sqlName)));
        connection.Engine().RecNosCopied(old.sqlName);
        for (const TAdsIndexInfo& index : old.indexes) {
            QStringList keys;
            for (const QString& key : index.keyFields)
                keys << fields[FieldPosition(old, key)].name;
            CreateIndex(connection, old.sqlName, TAdsIndexDef { index.name, keys.join(';'), index.unique });
        }
    }

} // namespace

void RestructureTable(TAdsConnection& connection, const QString& tableName, const QString& addFields, const QString& changeFields)
{
    const QString sqlTable = ResolveTableName(tableName);
    const QList<TAdsFieldDef> additions = ParseFieldList(addFields);
    const QList<TAdsFieldChange> changes = ParseChangeList(changeFields);
    if (!TableExists(connection, sqlTable))
        throw EAdsDatabaseError(AdsErrorKind::TableNotFound, QString("Table %1 does not exist").arg(tableName));
    if (connection.HasOpenCursor(sqlTable))
        throw EAdsDatabaseError(AdsErrorKind::TableLocked, QString("Table %1 is open; close it first").arg(sqlTable));
    TableLockGuard lock(connection.Locks(), sqlTable, TAdsLockMode::Exclusive);

    TAdsTransaction transaction(connection);
    const TAdsTableStructure structure = ReadStructure(connection, sqlTable);
    if (!changes.isEmpty())
        Rebuild(connection, structure, changes);
    for (const TAdsFieldDef& field : additions) {
        if (ReadStructure(connection, sqlTable).Field(field.name))
            throw EAdsDatabaseError(AdsErrorKind::BadName, QString("Table %1 already has a field %2").arg(sqlTable, field.name));
        connection.Execute(QString("ALTER TABLE %1 ADD COLUMN %2").arg(QuoteIdentifier(sqlTable), ColumnDefinition(field)));
        connection.Engine().NoteColumns(sqlTable, { BackendColumn { field.name, DeclaredType(field) } });
    }
    transaction.Commit();
}

} // namespace ads
