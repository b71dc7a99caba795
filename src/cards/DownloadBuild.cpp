// The download list of a full card send: built by the server procedure BuildDownload on a worker when
// the procedures load, otherwise here with the same rows (data/DownloadLists.h); a single-reader full
// send uses the last full send's archive instead. Only the end of a successful send empties the
// answer table, never the build: an aborted or failed send keeps the changes waiting there.
#include "cards/BuildDownloadThread.h"
#include "cards/TagUserForm.h"

#include "data/DataModule.h"
#include "data/DownloadLists.h"
#include "data/LocationFilter.h"
#include "services/CardHolderHostServices.h"
#include "services/MainFormState.h"
#include "services/SiteTreeNodes.h"
#include "texts/LangStrings.h"
#include "widgets/JobDialog.h"

#include "platform/ads/AdsError.h"
#include "platform/ads/ProcedureLibraryHost.h"
#include "platform/ads/Schema.h"
#include "platform/vcl/Clock.h"
#include "platform/vcl/Wait.h"

#include <QTreeWidgetItem>

namespace {

constexpr int kUsingArchiveText = 343;
constexpr int kNoArchiveText = 344;
constexpr int kCreatingArchiveText = 345;
constexpr int kCheckingUsersText = 346;
constexpr int kCheckingReadersText = 348;
constexpr int kNothingToSendText = 349;
constexpr int kSendBusyText = 4218;
constexpr int kHoldersPerMessageRound = 64;
constexpr int kPollMs = 250;
constexpr int kWorkerGraceMs = 2000;

void Status(const QString& text)
{
    ShowJobStatus(frmTagUpdateWait, text);
}

} // namespace

QString TTagUserForm::SendLocation() const
{
    return ConnectedLocationNode ? ConnectedLocationNode->text(0).trimmed() : QString();
}

bool TTagUserForm::BuildDownloadList()
{
    const bool server = host_ && host_->RunState().HasAbortDownloadProc;
    return server ? StartServerDownloadBuild() : BuildDownloadLocal();
}

bool TTagUserForm::UseLastArchive(const QString& location)
{
    TDM& dm = *DM;
    dm.apllDownload.Close();
    const QString archive = download::ArchiveTableName(location);
    dm.apllDownload.SetTableName(archive);
    try {
        if (!ads::TableExists(dm.TalvexConnection, archive)) {
            Status(LoadLangString(kNoArchiveText));
            CardSendAbortFlag = true;
            return false;
        }
        if (download::PrepareLocationTable(dm.TalvexConnection, ads::TAdsUserTable::SendArchive, location)
            == download::TableState::Upgraded) {
            // The archive of an older version names no reader by its link: only a full send helps.
            SetLocationSendState(location, "F");
            Status(LoadLangString(kNoArchiveText));
            CardSendAbortFlag = true;
            return false;
        }
        Status(LoadLangString(kUsingArchiveText));
        dm.apllDownload.SetIndexName(download::kDownloadIndex);
        dm.apllDownload.Open();
        dm.apllDownload.First();
    } catch (const std::exception&) {
        Status(LoadLangString(kNoArchiveText));
        CardSendAbortFlag = true;
        return false;
    }
    return true;
}

void TTagUserForm::ApplySendLocationFilter(const QString& location)
{
    ads::TAdsTable& readers = DM->ApllReaders;
    readers.SetFilter(kLocationFilter, { location });
    readers.SetFiltered(true);
    if (!readers.Active())
        readers.Open();
    readers.First();
}

void TTagUserForm::CheckReaderStatus()
{
    Status(LoadLangString(kCheckingReadersText));
    ads::TAdsTable& readers = DM->ApllReaders;
    if (!readers.Active())
        readers.Open();
    for (readers.First(); !readers.Eof(); readers.Next()) {
        const qint64 port = readers.FieldByName("COM_HANDEL").AsInteger();
        const qint64 node = readers.FieldByName("NODE_ID").AsInteger();
        const bool answered = readers.FieldByName("COMM_OK").AsBool();
        const qint64 slot = port * 225 + node;
        if (port < 0 || node < 0 || node >= 225 || slot >= ReaderConnected.size())
            continue;
        ReaderConnected[int(slot)] = answered ? 1 : 0;
        if (answered)
            ++ConnectedReaderCount;
    }
}

// The end both builders share: readers of the send's location checked, the list on its first row.
void TTagUserForm::FinishListBuild(const QString& location)
{
    TDM& dm = *DM;
    ApplySendLocationFilter(location);
    if (host_)
        host_->SetJobProgress(0, 0);
    ConnectedReaderCount = 0;
    CheckReaderStatus();
    dm.apllDownload.Close();
    dm.apllDownload.SetTableName(download::kDownloadTable);
    dm.apllDownload.SetFilter({});
    dm.apllDownload.SetFiltered(false);
    dm.apllDownload.SetIndexName(download::kDownloadIndex);
    dm.apllDownload.Open();
    dm.apllDownload.First();
}

bool TTagUserForm::BuildDownloadLocal()
{
    const QString location = SendLocation();
    if (SingleReaderSend && FullSendMode)
        return UseLastArchive(location);
    TDM& dm = *DM;
    ads::TAdsConnection& db = dm.TalvexConnection;
    try {
        if (ads::TableExists(db, download::AnswerTableName(location)))
            download::PrepareLocationTable(db, ads::TAdsUserTable::AnswerTable, location);
        if (!ads::TableExists(db, download::ArchiveTableName(location)))
            Status(LoadLangString(kCreatingArchiveText) + location);
        download::PrepareLocationTable(db, ads::TAdsUserTable::SendArchive, location);

        dm.apllDownload.Close();
        dm.apllDownload.SetTableName(download::kDownloadTable);
        if (!download::EmptyDownloadList(db)) {
            Status(LoadLangString(kSendBusyText));
            CardSendAbortFlag = true;
            return false;
        }

        Status(LoadLangString(kCheckingUsersText));
        download::BuildHooks hooks;
        hooks.Started = [this](int total) {
            if (host_) {
                host_->SetJobProgress(0, total);
                host_->ShowJobProgress();
            }
        };
        // The window's messages (the operator's Abort among them) are taken in before the first card
        // holder and then every few dozen: a message round per holder would cost more than the holder.
        hooks.Aborted = [this, asked = 0]() mutable {
            if (asked++ % kHoldersPerMessageRound == 0)
                vcl::ProcessMessages();
            return CardSendAbortFlag.load();
        };
        hooks.Progress = [this](int done, int total) {
            if (host_)
                host_->SetJobProgress(done, total);
        };
        const download::BuildResult result = download::AppendDownloadRows(db, location, hooks);
        if (!result.Complete)
            return false;
        vcl::ProcessMessages();
        FinishListBuild(location);
        if (result.NothingToSend) {
            Status(LoadLangString(kNothingToSendText));
            CardSendAbortFlag = true;
        }
    } catch (const std::exception& error) {
        Status(QString::fromUtf8(error.what()));
        CardSendAbortFlag = true;
        return false;
    }
    return true;
}

bool TTagUserForm::StartServerDownloadBuild()
{
    const QString location = SendLocation();
    if (SingleReaderSend && FullSendMode)
        return UseLastArchive(location);
    TDM& dm = *DM;
    ads::TAdsConnection& db = dm.TalvexConnection;
    ads::TAdsTable progress(db, download::kProgressTable);
    try {
        progress.Open();
        progress.Close();
        ads::EmptyTable(db, download::kProgressTable);
        if (!ads::TableExists(db, download::ArchiveTableName(location)))
            Status(LoadLangString(kCreatingArchiveText) + location);
        download::PrepareLocationTable(db, ads::TAdsUserTable::SendArchive, location);
        progress.Open();
    } catch (const std::exception& error) {
        Status(QString::fromUtf8(error.what()));
        CardSendAbortFlag = true;
        return false;
    }

    dm.apllDownload.Close();
    BuildDownloadRunning = true;
    buildWorker_ = std::make_unique<TThreadBuildDownload>(
        location, db.ConnectPath(), dm.Procedures, CardSendAbortFlag, BuildDownloadRunning);

    // The wait ends with the worker or on abort, also when the procedure fails before its progress
    // row exists.
    const auto ended = [this] { return !BuildDownloadRunning || CardSendAbortFlag; };
    while (!ended()) {
        progress.Refresh();
        progress.First();
        if (!progress.IsEmpty())
            break;
        vcl::WaitUntil(ended, kPollMs);
    }
    if (!ended()) {
        if (host_) {
            host_->SetJobProgress(0, int(progress.FieldByName("TotalParts").AsInteger()));
            host_->ShowJobProgress();
        }
        Status(LoadLangString(kCheckingUsersText));
        while (!ended()) {
            vcl::WaitUntil(ended, kPollMs);
            progress.Refresh();
            progress.First();
            if (host_ && !progress.IsEmpty())
                host_->SetJobProgress(int(progress.FieldByName("PartsComplete").AsInteger()),
                    int(progress.FieldByName("TotalParts").AsInteger()));
        }
    }
    progress.Close();

    if (CardSendAbortFlag) {
        AbortDownloadBuild();
        buildWorker_.reset(); // waits for the worker's end
        return false;
    }
    buildWorker_.reset();
    try {
        FinishListBuild(location);
    } catch (const std::exception& error) {
        Status(QString::fromUtf8(error.what()));
        CardSendAbortFlag = true;
        return false;
    }
    return true;
}

void TTagUserForm::AbortDownloadBuild()
{
    CardSendAbortFlag = true;
    if (!buildWorker_ || !DM || !DM->Procedures)
        return;
    // The worker may not have reached its build yet (the build clears the flag when it starts): the
    // signal is repeated until the worker ends, for a bounded time.
    const std::int64_t until = vcl::TickCount() + kWorkerGraceMs;
    while (BuildDownloadRunning && vcl::TickCount() < until) {
        DM->Procedures->Signal(buildWorker_->Connection(), "AbortDownload");
        vcl::WaitUntil([this] { return !BuildDownloadRunning; }, kPollMs);
    }
}
