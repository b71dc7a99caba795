#pragma once
// What the main window and the job dialog ask of the panel and site configuration dialogs, which live
// in a higher folder and implement this interface.

class ConfigServices {
public:
    virtual ~ConfigServices() = default;

    virtual bool PasswordSendRunning() const = 0;   // the password dialog's tmrPass enabled
    virtual void AbortPasswordSend() = 0;
    virtual void AbortConnectionWizard() = 0;
    virtual void AbortFirmwareSend() = 0;
};
