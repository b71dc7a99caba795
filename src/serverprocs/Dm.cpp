/*
 * Does the work of a client's TDM1: building a location's download list and updating one
 * location's answer and archive tables for a card range. BuildDownloadList prepares the answer
 * table, empties the download list and then runs AppendDownloadRows with hooks. These hooks poll
 * AbortRequested, update the atomic counters that GetProgress reads and keep a ProgressRow in the
 * progress table. That row is created when the build reports its total, is written at each commit
 * and is finished at the end, also when the build throws.
 */
#include "serverprocs/Dm.h"

#include "data/DownloadLists.h"

#include "platform/ads/AdsError.h"
#include "platform/ads/Connection.h"
#include "platform/ads/Schema.h"
#include "platform/ads/Statement.h"
#include "platform/ads/Table.h"
#include "platform/ads/TableNames.h"

namespace {

// The progress row of one build.
class ProgressRow {
public:
    // Appends this build's row (trimmed location, 0 of total, in progress) and keeps its record
    // number, so later updates touch only that row.
    ProgressRow(ads::TAdsConnection& connection, const QString& location, int total)
        : connection_(connection)
        , table_(ads::QuoteIdentifier(ads::ResolveTableName(download::kProgressTable)))
    {
        ads::TAdsTable progress(connection, download::kProgressTable);
        progress.Open();
        progress.Append();
        progress.FieldByName("Location").SetString(location.trimmed());
        progress.FieldByName("PartsComplete").SetInteger(0);
        progress.FieldByName("TotalParts").SetInteger(total);
        progress.FieldByName("inProgress").SetBool(true);
        progress.Post();
        recNo_ = progress.RecNo();
    }

    // A bound UPDATE addressed by the kept record number.
    void SetPartsComplete(int done)
    {
        ads::Statement update(connection_,
            QString("UPDATE %1 SET PartsComplete = ? WHERE %2 = ?").arg(table_, ads::kRecNoColumn));
        update.BindInt(1, done);
        update.BindInt(2, recNo_);
        update.Execute(false);
    }

    // Clears inProgress, so other connections see the build as over.
    void Finish()
    {
        connection_.Execute(
            QString("UPDATE %1 SET inProgress = 0 WHERE %2 = ?").arg(table_, ads::kRecNoColumn), { recNo_ });
    }

private:
    ads::TAdsConnection& connection_;
    QString table_;
    qint64 recNo_ = 0;
};

} // namespace

TDM1::TDM1(ads::TAdsConnection& dataConn)
    : DataConn(dataConn)
{
}

bool TDM1::BuildDownloadList(const QString& location)
{
    // Reset before any early return, so a refused build still reports that there is nothing to
    // send.
    NothingToSend = true;
    // The answer table keeps its rows: only the end of a successful full send empties it.
    if (!location.trimmed().isEmpty() && ads::TableExists(DataConn, download::AnswerTableName(location)))
        download::PrepareLocationTable(DataConn, ads::TAdsUserTable::AnswerTable, location);
    // When the download list cannot be emptied, no progress row is written and the build reports
    // false.
    if (!download::EmptyDownloadList(DataConn))
        return false;

    std::unique_ptr<ProgressRow> progress;
    download::BuildHooks hooks;
    hooks.Aborted = [this] { return AbortRequested.load(); };
    // Runs inside AppendDownloadRows once the total is known; the counters are reset first, so
    // GetProgress does not show the last build's numbers.
    hooks.Started = [&](int total) {
        PartsComplete = 0;
        TotalParts = total;
        progress = std::make_unique<ProgressRow>(DataConn, location, total);
    };
    hooks.Progress = [&](int done, int) { PartsComplete = done; };
    // Other connections see the progress row at each commit: it is written once per batch.
    hooks.Committing = [&](int done) { progress->SetPartsComplete(done); };
    download::BuildResult result;
    try {
        result = download::AppendDownloadRows(DataConn, location, hooks);
    } catch (...) {
        if (progress)
            progress->Finish();
        throw;
    }
    NothingToSend = result.NothingToSend;
    progress->Finish();
    return result.Complete;
}

bool TDM1::UpdateAnswerBlockRange(quint16 first, quint16 last, const QString& location, const QString& group)
{
    // Card 0 or a blank location changes nothing.
    if (first == 0 || last == 0 || location.trimmed().isEmpty())
        return false;
    if (!ads::TableExists(DataConn, download::AnswerTableName(location)))
        return false;
    // A missing archive raises instead of returning false, so the caller gets an error row with
    // this message.
    if (!ads::TableExists(DataConn, download::ArchiveTableName(location)))
        throw ads::EAdsDatabaseError(ads::AdsErrorKind::TableNotFound,
            QString("The send archive of %1 does not exist").arg(location.trimmed()));
    download::PrepareLocationTable(DataConn, ads::TAdsUserTable::AnswerTable, location);
    download::PrepareLocationTable(DataConn, ads::TAdsUserTable::SendArchive, location);
    download::UpdateAnswerRows(DataConn, location, group, first, last);
    return true;
}
