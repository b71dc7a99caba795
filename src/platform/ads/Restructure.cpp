/*
 * Changes a table's layout in place. RestructureTable resolves the name and parses the additions
 * and changes. It refuses a missing table or one this connection has open as a cursor, then takes
 * an exclusive lock and does all the work inside one transaction. Changed fields go through
 * Rebuild, which builds the new layout under a scratch name and copies every row, converting each
 * column with Convert. Rebuild then swaps the new table in for the old one and recreates the
 * indexes under the new field names. Added fields are appended afterwards by ALTER TABLE, and the
 * transaction commits only after every step has succeeded.
 */
#include "platform/ads/Restructure.h"

#include "platform/ads/AdsError.h"
#include "platform/ads/Backend.h"
#include "platform/ads/Connection.h"
#include "platform/ads/Schema.h"
#include "platform/ads/TableLocks.h"
#include "platform/ads/TableNames.h"

namespace ads {

namespace {

    // The SQL that turns a value of field from into a value of field to, the same on every backend:
    // memo and blob values are read and written through the layer's functions MEMO_TEXT and
    // TEXT_MEMO, and a text is read as a number by NUMBER_OF (0 when it is none).
    QString Convert(const TAdsFieldDef& from, const TAdsFieldDef& to)
    {
        // The source value is expressed three ways, as text, as a number and as a truth, and the
        // target type then picks one of them. A Numeric with 2 decimals holding 3.5 reads as the
        // text "3.50", so converting it to a Char of width 2 gives "3.".
        const QString x = QuoteIdentifier(from.name);
        const bool fromNumber = from.type == TAdsFieldType::Numeric || from.type == TAdsFieldType::Integer;
        const bool fromBytes = from.type == TAdsFieldType::Memo || from.type == TAdsFieldType::Blob;
        // The value as text, as a number and as a truth.
        QString text = QString("CAST(%1 AS TEXT)").arg(x);
        if (fromBytes)
            text = QString("memo_text(%1)").arg(x);
        else if (from.type == TAdsFieldType::Logical)
            text = QString("CASE WHEN %1 <> 0 THEN 'T' ELSE 'F' END").arg(x);
        else if (from.type == TAdsFieldType::Numeric && from.decimals > 0)
            text = QString("printf('%.%1f', %2)").arg(from.decimals).arg(x);
        // Numbers and logicals are used directly; any other type is read from its text through
        // number_of.
        const QString number = fromNumber || from.type == TAdsFieldType::Logical
            ? x
            : QString("number_of(trim(%1))").arg(text);
        const QString truth = fromNumber || from.type == TAdsFieldType::Logical
            ? QString("%1 <> 0").arg(x)
            : QString("upper(trim(%1)) IN ('T', 'Y', 'TRUE', 'YES', '1', '.T.')").arg(text);
        switch (to.type) {
        case TAdsFieldType::Char:
            // The text is cut to the target width and trailing spaces are removed; a null becomes
            // ''.
            return QString("coalesce(rtrim(substr(%1, 1, %2)), '')").arg(text).arg(to.width);
        case TAdsFieldType::Numeric:
            // With no decimals the value is rounded to a whole number, for example 2.6 becomes 3,
            // and a null becomes 0.
            if (to.decimals == 0)
                return QString("coalesce(CAST(round(CAST(%1 AS NUMERIC)) AS INTEGER), 0)").arg(number);
            return QString("coalesce(round(CAST(%1 AS NUMERIC), %2), 0)").arg(number).arg(to.decimals);
        case TAdsFieldType::Integer:
            // Integer truncates instead of rounding: 2.9 gives 2 and -2.9 gives -2.
            return QString("coalesce(CAST(trunc(%1) AS INTEGER), 0)").arg(number);
        case TAdsFieldType::Logical:
            return QString("CASE WHEN %1 THEN 1 ELSE 0 END").arg(truth);
        case TAdsFieldType::Date:
            // A date stays a date. Any other text is kept only when it has the form NNNN-NN-NN: 10
            // characters, only digits and dashes, with dashes at positions 5 and 8. Everything
            // else becomes ''.
            if (from.type == TAdsFieldType::Date)
                return x;
            return QString("CASE WHEN length(%1) = 10 AND ltrim(%1, '0123456789-') = '' AND substr(%1, 5, 1) = '-'"
                           " AND substr(%1, 8, 1) = '-' THEN %1 ELSE '' END")
                .arg(text);
        case TAdsFieldType::Memo:
        case TAdsFieldType::Blob:
            // Values move unchanged between memo and blob; other types go through their text.
            return fromBytes ? x : QString("text_memo(%1)").arg(text);
        }
        // A target type not listed above keeps the source column unchanged.
        return x;
    }

    int FieldPosition(const TAdsTableStructure& structure, const QString& name)
    {
        for (int i = 0; i < structure.fields.size(); ++i) {
            if (structure.fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
                return i;
        }
        // Field names match without case; an unknown name raises FieldNotFound.
        throw EAdsDatabaseError(AdsErrorKind::FieldNotFound, QString("Table %1 has no field %2").arg(structure.sqlName, name));
    }

    void Rebuild(TAdsConnection& connection, const TAdsTableStructure& old, const QList<TAdsFieldChange>& changes)
    {
        // Each change replaces the field at the same position, so the field count and order stay
        // the same; this lets old.fields[i] pair with fields[i] below.
        QList<TAdsFieldDef> fields = old.fields;
        for (const TAdsFieldChange& change : changes)
            fields[FieldPosition(old, change.oldName)] = change.field;
        // The new layout is built under a name of the layer's own, which no table name can reach.
        const QString scratch = "__restructure";
        // Drops any scratch table left over from an earlier run that failed.
        connection.Execute(QString("DROP TABLE IF EXISTS %1").arg(QuoteIdentifier(scratch)));
        CreateTableStatement(connection, scratch, fields);
        // The record number and the deleted flag are copied unchanged, so each row keeps its
        // number and its deleted state.
        QStringList targets { kRecNoColumn, kDeletedColumn };
        QStringList sources { kRecNoColumn, kDeletedColumn };
        for (int i = 0; i < fields.size(); ++i) {
            targets << QuoteIdentifier(fields[i].name);
            sources << Convert(old.fields[i], fields[i]);
        }
        connection.Execute(QString("INSERT INTO %1(%2) SELECT %3 FROM %4")
                               .arg(QuoteIdentifier(scratch), targets.join(", "), sources.join(", "), QuoteIdentifier(old.sqlName)));
        // The old table must be gone before the scratch table can take its name.
        connection.Execute(QString("DROP TABLE %1").arg(QuoteIdentifier(old.sqlName)));
        connection.Execute(QString("ALTER TABLE %1 RENAME TO %2").arg(QuoteIdentifier(scratch), QuoteIdentifier(old.sqlName)));
        connection.Engine().RecNosCopied(old.sqlName);
        // Index keys are mapped to the new names by their old positions, so an index on NAME,
        // after NAME is changed to FULLNAME, is rebuilt on FULLNAME.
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
    // A cursor this connection holds on the table is refused before the lock is even tried.
    if (connection.HasOpenCursor(sqlTable))
        throw EAdsDatabaseError(AdsErrorKind::TableLocked, QString("Table %1 is open; close it first").arg(sqlTable));
    // The exclusive lock lasts until the function returns, which covers the whole transaction, the
    // commit included.
    TableLockGuard lock(connection.Locks(), sqlTable, TAdsLockMode::Exclusive);

    TAdsTransaction transaction(connection);
    // The structure is read once, before any change, because Rebuild needs the old field names and
    // types.
    const TAdsTableStructure structure = ReadStructure(connection, sqlTable);
    if (!changes.isEmpty())
        Rebuild(connection, structure, changes);
    for (const TAdsFieldDef& field : additions) {
        // The structure is read again for each addition, so a field that clashes with one added
        // earlier in the same list also raises BadName.
        if (ReadStructure(connection, sqlTable).Field(field.name))
            throw EAdsDatabaseError(AdsErrorKind::BadName, QString("Table %1 already has a field %2").arg(sqlTable, field.name));
        connection.Execute(QString("ALTER TABLE %1 ADD COLUMN %2").arg(QuoteIdentifier(sqlTable), ColumnDefinition(field)));
        connection.Engine().NoteColumns(sqlTable, { BackendColumn { field.name, DeclaredType(field) } });
    }
    transaction.Commit();
}

} // namespace ads
