#pragma once
// What the main window's File menu asks of the system backup, restore and import, which live in a
// higher folder and implement this interface.

#include <QString>

// The three runs of the system backup dialog.
enum class SystemBackupMode { Backup, Restore, Import };

class BackupServices {
public:
    virtual ~BackupServices() = default;

    // Shows the backup dialog on the database in that mode; true when the operator chose OK and the
    // run worked. After a restore or import the cloud hears that the readers are logged out.
    virtual bool ShowSystemBackup(SystemBackupMode mode, const QString& databaseFolder, bool cloudOn) = 0;
};
