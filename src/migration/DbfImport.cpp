/*
 * Creates a database table from an old DBF table's columns and fills it with that table's rows.
 * ImportedFields maps each DBF column through FieldOfDbfKind. ImportDbfTable creates the target
 * and inserts the rows one by one through a single prepared insert. ReplaceWithDbfTable imports
 * into a scratch table and only then swaps it in for the target.
 */
#include "migration/DbfImport.h"

#include "platform/ads/AdsError.h"
#include "platform/ads/Connection.h"
#include "platform/ads/FieldValues.h"
#include "platform/ads/IndexStatistics.h"
#include "platform/ads/Schema.h"
#include "platform/ads/Statement.h"
#include "platform/ads/TableNames.h"
#include "platform/dbf/DbfTable.h"

#include <QStringList>

namespace {

// everyFewRows is called after rows 4096, 8192 and so on.
constexpr int kRowsBetweenCalls = 4096;
constexpr const char* kScratchSuffix = "_MIGRATING";
// Double and currency columns become numbers of this many places, sign and point included: the
// digits a double keeps and the whole range of a currency value.
constexpr int kBinaryNumberWidth = 21;
constexpr int kCurrencyDecimals = 4;

} // namespace

ads::TAdsFieldDef FieldOfDbfKind(const QString& name, char kind, int width, int decimals)
{
    ads::TAdsFieldDef field;
    field.name = name;
    switch (kind) {
    case 'C':
        field.type = ads::TAdsFieldType::Char;
        field.width = width;
        break;
    case 'N':
    case 'F':
        field.type = ads::TAdsFieldType::Numeric;
        field.width = width;
        field.decimals = decimals;
        break;
    // Integer, Logical, Date and Memo take no width or decimals; the values passed in are ignored
    // for them.
    case 'I':
        field.type = ads::TAdsFieldType::Integer;
        break;
    // 'B' with 3 decimals gives Numeric 21,3, while 'Y' gives Numeric 21,4 whatever decimals says.
    case 'B':
        field.type = ads::TAdsFieldType::Numeric;
        field.width = kBinaryNumberWidth;
        field.decimals = decimals;
        break;
    case 'Y':
        field.type = ads::TAdsFieldType::Numeric;
        field.width = kBinaryNumberWidth;
        field.decimals = kCurrencyDecimals;
        break;
    case 'L':
        field.type = ads::TAdsFieldType::Logical;
        break;
    case 'D':
    case 'T': // the layout keeps dates; a time of day lives in a column of its own
        field.type = ads::TAdsFieldType::Date;
        break;
    // Every kind not listed above, 'M' included, becomes Memo.
    default:
        field.type = ads::TAdsFieldType::Memo;
        break;
    }
    return field;
}

QList<ads::TAdsFieldDef> ImportedFields(const dbf::TDbfTable& source)
{
    QList<ads::TAdsFieldDef> fields;
    for (const dbf::TDbfField& column : source.Fields())
        fields << FieldOfDbfKind(column.name, column.type, column.width, column.decimals);
    return fields;
}

qint64 ImportDbfTable(dbf::TDbfTable& source, ads::TAdsConnection& connection, const QString& target,
    const std::function<void()>& everyFewRows, TImportRecordNumbers numbers)
{
    const QList<ads::TAdsFieldDef> fields = ImportedFields(source);
    ads::TAdsTransaction transaction(connection);
    // The table is created inside the transaction, so a failed insert also undoes its creation.
    ads::CreateTable(connection, target, fields);
    const bool keep = numbers == TImportRecordNumbers::KeepPhysical;
    QStringList columns, marks;
    if (keep) {
        // With KeepPhysical the record-number column comes first and shifts every field's
        // parameter by one: with three fields, RecNo binds to 1 and the fields to 2, 3 and 4.
        columns << ads::kRecNoColumn;
        marks << "?";
    }
    for (const ads::TAdsFieldDef& field : fields) {
        columns << ads::QuoteIdentifier(field.name);
        marks << "?";
    }
    const QString sqlTable = ads::ResolveTableName(target);
    qint64 rows = 0;
    {
        // Scoped so that the statement is released before Commit.
        ads::Statement insert(connection,
            QString("INSERT INTO %1(%2) VALUES (%3)")
                .arg(ads::QuoteIdentifier(sqlTable), columns.join(", "), marks.join(", ")));
        for (source.First(); !source.Eof(); source.Next()) {
            if (keep)
                insert.BindInt(1, source.RecNo());
            for (int i = 0; i < fields.size(); ++i)
                insert.Bind(i + 1 + int(keep), ads::NormalizeFieldValue(fields[i], source.Value(i)));
            insert.Execute(false);
            if (++rows % kRowsBetweenCalls == 0 && everyFewRows)
                everyFewRows();
        }
    }
    transaction.Commit();
    connection.NoteWrite();
    return rows;
}

qint64 ReplaceWithDbfTable(dbf::TDbfTable& source, ads::TAdsConnection& connection, const QString& target,
    const std::function<void()>& everyFewRows)
{
    const QString sqlTable = ads::ResolveTableName(target);
    // If sqlTable is "X", the import goes to "X_MIGRATING"; a scratch table left by an earlier run
    // is dropped first.
    const QString scratch = sqlTable + kScratchSuffix;
    ads::TAdsTransaction transaction(connection);
    ads::DropTableIfExists(connection, scratch);
    const qint64 rows = ImportDbfTable(source, connection, scratch, everyFewRows);
    // The target is dropped only after its replacement is fully imported. The drop, the rename and
    // the statistics update share the transaction, so a failure at any step keeps the old target.
    ads::DropTableIfExists(connection, sqlTable);
    ads::RenameTable(connection, scratch, sqlTable);
    ads::UpdateIndexStatistics(connection, sqlTable);
    transaction.Commit();
    return rows;
}
