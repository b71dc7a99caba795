#pragma once
// The panel and site configuration part as the main window and the explorer reach it: the global
// lockdown dialog, the time-and-date dialog, the reader icon chooser, the network password send and the
// Advanced dialog's firmware send; the connection wizard's abort reaches the wizard of the reader-group dialog.
#include "services/ConfigReplyServices.h"
#include "services/ConfigServices.h"

#include <functional>
#include <memory>

class DialogOpeners;
class TfrmChangeIcon;
class TfrmLockdownControl;
class TfrmTcp;
class TfrmTimeDate;

class TConfigPart : public ConfigServices, public ConfigReplyServices {
public:
    // The lockdown dialog has no parent widget: this part owns it, whatever window closes first. The
    // property dialogs are opened through dialogs (none without it).
    explicit TConfigPart(const DialogOpeners* dialogs = nullptr);
    ~TConfigPart() override;

    TfrmLockdownControl& LockdownControl() { return *lockdownControl_; }

    // The network password dialog's send (tmrPass runs) and its abort.
    bool PasswordSendRunning() const override;
    void AbortPasswordSend() override;
    void AbortConnectionWizard() override;
    void AbortFirmwareSend() override;

    void SetLockdownLevel(int level) override;
    void SetLockdownOverride(quint16 overrideStart, quint16 overrideEnd) override;
    bool ShowLockdownControl(int& level, quint16& overrideStart, quint16& overrideEnd) override;

    // The Advanced Settings dialog, made by start-up: its firmware sender serves the other dialogs.
    TfrmTcp* Advanced = nullptr;
    FirmwareFileSender* FirmwareSender() override;

    // The time-and-date dialog with the program clock, made by start-up.
    TfrmTimeDate* TimeDate = nullptr;
    bool ShowTimeDate() override;
    // Runs the dialog modally (tests answer it).
    std::function<int(TfrmTimeDate&)> ExecTimeDate;

    bool ShowLocationProperties(const QString& location) override;
    bool ShowGroupProperties(const QString& caption, const QString& group, int groupNode, const QString& location,
        bool& settingsSent) override;
    bool ShowAccessGroupProperties(const QString& group, const QString& location) override;
    bool ChangeNetworkPassword(NetworkPasswordRequest& request) override;
    bool ShowPanelProperties(const PanelPropertiesRequest& request, PanelPropertiesOutcome& outcome) override;

    void StopTimeDateClock() override;
    void StartTimeDateClock() override;
    // The reader icon chooser, created for each use.
    std::optional<int> ChooseReaderIcon(const QString& caption, int preselected = -1) override;
    // Shows the icon chooser modally and gives its result (tests drive the dialog here).
    std::function<int(TfrmChangeIcon&)> ExecChangeIcon;

private:
    template <class Request>
    bool Open(Request& request) const;

    const DialogOpeners* dialogs_ = nullptr;
    std::unique_ptr<TfrmLockdownControl> lockdownControl_;
};
