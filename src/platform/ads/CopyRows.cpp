/*
 * Copies the rows a source cursor shows into a target table inside one transaction. Target columns
 * are matched by name to the source's non-calculated fields. One INSERT statement is rebound and
 * executed for each row as the cursor walks from First to the end of its view. A stop or failure
 * bumps the write generation and re-enables controls. Only success commits and returns the cursor
 * to its former record.
 */
#include "platform/ads/CopyRows.h"

#include "platform/ads/AdsError.h"
#include "platform/ads/Connection.h"
#include "platform/ads/DataSet.h"
#include "platform/ads/FieldValues.h"
#include "platform/ads/IndexStatistics.h"
#include "platform/ads/Schema.h"
#include "platform/ads/Statement.h"
#include "platform/ads/TableLocks.h"
#include "platform/ads/TableNames.h"

namespace ads {

qint64 CopyRows(TAdsDataSet& source, const QString& target, const std::function<bool(int percent)>& progress)
{
    TAdsConnection& connection = source.Connection();
    const TAdsTableStructure structure = ReadStructure(connection, target);
    // Checked before the source is known to be open; the SQL names are compared ignoring case.
    if (structure.sqlName.compare(source.SqlTableName(), Qt::CaseInsensitive) == 0)
        throw EAdsDatabaseError(AdsErrorKind::BadValue, "A table cannot be copied into itself");
    if (!source.Active())
        throw EAdsDatabaseError(AdsErrorKind::BadState, "The table to copy from is not open");

    QList<TAdsField*> from;
    QList<const TAdsFieldDef*> to;
    QStringList columns, marks;
    // A target field with no same-named source field, or only a calculated one, is left out of the
    // INSERT.
    for (const TAdsFieldDef& field : structure.fields) {
        TAdsField* match = source.FindField(field.name);
        if (!match || match->Calculated())
            continue;
        from << match;
        to << &field;
        columns << QuoteIdentifier(field.name);
        marks << "?";
    }
    if (columns.isEmpty())
        throw EAdsDatabaseError(AdsErrorKind::FieldNotFound, QString("Table %1 has no field of the copied rows").arg(structure.sqlName));

    TableLockGuard lock(connection.Locks(), structure.sqlName, TAdsLockMode::Shared);
    // At least 1, so an empty view never divides by zero. With 7 rows, the third copied gives 300
    // / 7 = 42 percent.
    const qint64 total = std::max<qint64>(1, source.RecordCount());
    // 0 means the source had no current row to return to.
    const qint64 current = source.RecNo();
    qint64 copied = 0;
    int reported = -1;
    source.DisableControls();
    try {
        TAdsTransaction transaction(connection);
        Statement insert(connection,
            QString("INSERT INTO %1(%2) VALUES (%3)").arg(QuoteIdentifier(structure.sqlName), columns.join(", "), marks.join(", ")));
        // First runs CheckBrowseMode, so a pending edit or insert on the source is posted before
        // the copy starts.
        for (source.First(); !source.Eof(); source.Next()) {
            for (int i = 0; i < from.size(); ++i)
                insert.Bind(i + 1, NormalizeFieldValue(*to[i], from[i]->Value()));
            insert.Execute(false); // the source walks on undisturbed; cursors learn of the rows below
            ++copied;
            const int percent = static_cast<int>(std::min<qint64>(100, copied * 100 / total));
            // progress is called only when the percentage changes, so at most once per value from
            // 0 to 100, however many rows there are.
            if (progress && percent != reported) {
                reported = percent;
                // The throw leaves the transaction's scope, and its destructor rolls back every
                // row inserted so far.
                if (!progress(percent))
                    throw EAdsDatabaseError(AdsErrorKind::BadState, "The copy was stopped");
            }
        }
        UpdateIndexStatistics(connection, structure.sqlName);
        transaction.Commit();
    } catch (...) {
        // Noted on failure too, so every cursor of the connection re-reads instead of trusting its
        // windows.
        connection.NoteWrite();
        source.EnableControls();
        throw;
    }
    connection.NoteWrite();
    // GotoRecord finds the former record only if it is still in the source's view. Otherwise, or
    // when there was no current row, the source goes to its first row.
    if (current == 0 || !source.GotoRecord(current))
        source.First();
    source.EnableControls();
    return copied;
}

} // namespace ads
