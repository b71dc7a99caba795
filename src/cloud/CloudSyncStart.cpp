// The cloud form's side of the synchronisation pass: an upload pass after every connect, a full
// re-synchronisation on the operator's confirmed request, and the pass's reports in the main window.
#include "cloud/CloudDB.h"
#include "cloud/CloudSync.h"
#include "cloud/MarkWriter.h"
#include "cloud/WebDataModule.h"
#include "cloud/WriteQueue.h"

#include "data/DataModule.h"
#include "services/MainShell.h"
#include "widgets/UserPhotos.h"

cloud::TDtMdlCloud& TfrmCloudDB::SyncModule()
{
    if (!sync_) {
        sync_ = std::make_unique<cloud::TDtMdlCloud>();
        sync_->Reports.Status = [this](const QString& text) { shell_.SetCloudSyncStatus(text); };
        sync_->Reports.Step = [this] {
            ++syncSteps_;
            shell_.SetJobProgress(syncSteps_, 10);
        };
        sync_->Reports.LogLine = [](const QString& text) {
            if (DM)
                try {
                    DM->LogActivity(text);
                } catch (const std::exception&) {
                }
        };
        sync_->Reports.Ended = [this](bool answered) { SyncPassEnded(answered); };
    }
    return *sync_;
}

bool TfrmCloudDB::StartSyncPass()
{
    // The pass must see every row the cloud took as marked: it waits for the marks handed over here.
    FlushTransactionMarks();
    cloud::TDtMdlCloud& module = SyncModule();
    if (module.Running() || !wdm_ || !DM)
        return false;
    cloud::SyncSetup setup;
    setup.Client = wdm_->Settings();
    setup.User = shell_.CloudAccountEmail();
    setup.Password = shell_.CloudAccountPassword();
    setup.PhotoFolder = DatabaseFolder ? PhotoFolder(DatabaseFolder()) : QString();
    setup.Database = cloud::DatabaseReach::Of(DM->AdsConnectProc);
    if (markWriter_)
        setup.BeforeUpload = [writer = markWriter_] { writer->WaitIdle(); };
    syncSteps_ = 0;
    if (!module.Start(setup))
        return false;
    // The pass sends every unmarked row: an insert queued now would send its row twice.
    Writes().HoldInserts(true);
    return true;
}

bool TfrmCloudDB::StartFullResync(bool accountWipeConfirmed)
{
    if (!accountWipeConfirmed || !IsCloudConnected() || SyncModule().Running())
        return false;
    SyncModule().SetFullResync(true);
    return StartSyncPass();
}

bool TfrmCloudDB::CloudSyncBusy() const { return sync_ && sync_->CloudSyncBusy; }

QString TfrmCloudDB::CloudSyncStatus() const { return sync_ ? sync_->CloudSyncStatus : QString(); }
