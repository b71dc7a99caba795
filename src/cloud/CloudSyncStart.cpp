// The cloud form's side of the synchronisation pass: an upload pass after every connect, a full
// re-synchronisation on the operator's confirmed request, and the pass's reports in the main window.
#include "cloud/CloudDB.h"
#include "cloud/CloudSync.h"
#include "cloud/WebDataModule.h"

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
    }
    return *sync_;
}

bool TfrmCloudDB::StartSyncPass()
{
    cloud::TDtMdlCloud& module = SyncModule();
    if (module.Running() || !wdm_ || !DM)
        return false;
    cloud::SyncSetup setup;
    setup.Client = wdm_->Settings();
    setup.User = shell_.CloudAccountEmail();
    setup.Password = shell_.CloudAccountPassword();
    setup.PhotoFolder = DatabaseFolder ? PhotoFolder(DatabaseFolder()) : QString();
    const ads::TAdsConnection& db = DM->AdsConnectProc;
    setup.ConnectPath = db.ConnectPath();
    setup.AliasName = db.AliasName();
    setup.ServerType = db.ServerType();
    setup.ServerConnection = db.ServerConnection();
    syncSteps_ = 0;
    return module.Start(setup);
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
