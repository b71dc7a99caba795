/*
 * Shows the backup dialog on the program's database connection, titled and set up for a backup or
 * an import as mode asks, and returns whether the operator accepted it. After an accepted dialog
 * with cloud on, each location the dialog lists in LoggedInLocations is passed to the cloud
 * service's reader login call.
 */
#include "backup/SystemBackupService.h"

#include "backup/BackupForm.h"

#include "data/DataModule.h"
#include "services/CloudServices.h"
#include "services/MainShell.h"
#include "services/NeighbourServices.h"
#include "texts/LangStrings.h"

namespace {

constexpr int BackupCaptionText = 4611;
constexpr int ImportCaptionText = 4609;
constexpr int ImportHintText = 4610;

} // namespace

TSystemBackupService::TSystemBackupService(MainShell& shell)
    : shell_(shell)
{
}

bool TSystemBackupService::ShowSystemBackup(SystemBackupMode mode, const QString& databaseFolder, bool cloudOn)
{
    // Without the data module there is no connection to hand the dialog, so this counts as not
    // accepted.
    if (!DM)
        return false;
    TfrmBackup dialog(DM->TalvexConnection, databaseFolder, shell_.DialogParent());
    // A mode other than Backup and Import leaves both flags false.
    dialog.BackupMode = mode == SystemBackupMode::Backup;
    dialog.ImportMode = mode == SystemBackupMode::Import;
    dialog.setWindowTitle(LoadLangString(dialog.ImportMode ? ImportCaptionText : BackupCaptionText));
    dialog.setToolTip(dialog.ImportMode ? LoadLangString(ImportHintText) : QString());
    // Handed over as it is, so it stays empty unless a caller has set it.
    dialog.ExecDialog = ExecBackupDialog;
    if (dialog.ShowModal() != QDialog::Accepted)
        return false;
    // Both the cloud service and cloudOn are needed; otherwise an accepted dialog just returns
    // true.
    if (CloudServices* cloud = Neighbours.Cloud; cloud && cloudOn) {
        for (const QString& location : dialog.LoggedInLocations)
            cloud->CloudSetReadersLogin(true, false, location, QString());
    }
    return true;
}
