#pragma once
// What the main window and the job dialog ask of the panel and site configuration dialogs, which live
// in a higher folder and implement this interface.

#include <QtGlobal>

class ConfigServices {
public:
    virtual ~ConfigServices() = default;

    virtual bool PasswordSendRunning() const = 0;   // the password dialog's tmrPass enabled
    virtual void AbortPasswordSend() = 0;
    virtual void AbortConnectionWizard() = 0;
    virtual void AbortFirmwareSend() = 0;

    // ---- The lockdown dialog TfrmLockdownControl (one for the program's life) ----
    // Checks the level's button (1-3).
    virtual void SetLockdownLevel(int /*level*/) { }
    // The override card range the dialog shows next.
    virtual void SetLockdownOverride(quint16 /*overrideStart*/, quint16 /*overrideEnd*/) { }
    // Shows it modally with the override range and the checked level; on OK gives back the chosen level
    // and range (true), on Cancel leaves them (false).
    virtual bool ShowLockdownControl(int& /*level*/, quint16& /*overrideStart*/, quint16& /*overrideEnd*/)
    {
        return false;
    }

    // ---- The time-and-date dialog TfrmTimeDate (one for the program's life) ----
    // Shows it modally.
    virtual void ShowTimeDate() { }
};
