#pragma once
// The system backup commands on the program's database: the backup dialog in the mode the File menu
// chose, and the cloud told which readers a restore logged out.
#include "services/BackupServices.h"

#include <functional>

class MainShell;
class TfrmBackup;

class TSystemBackupService : public BackupServices {
public:
    explicit TSystemBackupService(MainShell& shell);

    bool ShowSystemBackup(SystemBackupMode mode, const QString& databaseFolder, bool cloudOn) override;
    // Acts in the backup dialog's place when set (tests).
    std::function<int(TfrmBackup&)> ExecBackupDialog;

private:
    MainShell& shell_;
};
