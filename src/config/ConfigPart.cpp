/*
 * Gives the rest of the program one entry point to the configuration dialogs. Property dialogs go
 * through the DialogOpeners passed in, while the lockdown dialog is owned here and reused. The
 * password form, Advanced, TimeDate and the wizard flag are reached through members that may be
 * null. Each Show method copies its inputs in, runs the dialog, and copies results out only when
 * the dialog was shown or accepted.
 */
#include "config/ConfigPart.h"

#include "config/ChangeIcon.h"
#include "config/ConnectionWizard.h"
#include "config/LockdownControl.h"
#include "config/PasswordForm.h"
#include "config/TcpConfigForm.h"
#include "config/TimeDateForm.h"

#include "services/DialogOpeners.h"

#include "platform/vcl/Timer.h"

TConfigPart::TConfigPart(const DialogOpeners* dialogs)
    : dialogs_(dialogs)
    , lockdownControl_(std::make_unique<TfrmLockdownControl>())
{
}

template <class Request>
bool TConfigPart::Open(Request& request) const
{
    // Without openers, every request reports that it was not shown.
    return dialogs_ && dialogs_->Open(request);
}

bool TConfigPart::PasswordSendRunning() const
{
    return FrmPassword && FrmPassword->SendRunning();
}

void TConfigPart::AbortPasswordSend()
{
    // This only sets the form's flag and stops nothing directly; it does nothing when there is no
    // password form.
    if (FrmPassword)
        FrmPassword->PasswordJobAbort = true;
}

void TConfigPart::AbortFirmwareSend()
{
    if (Advanced)
        Advanced->AbortFirmwareSend();
}

FirmwareFileSender* TConfigPart::FirmwareSender()
{
    // Advanced is returned as its FirmwareFileSender and may be null.
    return Advanced;
}

void TConfigPart::AbortConnectionWizard()
{
    ConnectionWizardAbort = true;
}

bool TConfigPart::ChangeNetworkPassword(NetworkPasswordRequest& request)
{
    return Open(request);
}

bool TConfigPart::ShowLocationProperties(const QString& location)
{
    LocationPropertiesRequest request { location };
    return Open(request);
}

bool TConfigPart::ShowGroupProperties(
    const QString& caption, const QString& group, int groupNode, const QString& location, bool& settingsSent)
{
    GroupPropertiesRequest request;
    request.Caption = caption;
    request.Group = group;
    request.GroupNode = groupNode;
    request.Location = location;
    const bool shown = Open(request);
    // settingsSent is false whenever the dialog was not shown, whatever the request held.
    settingsSent = shown && request.SettingsSent;
    return shown;
}

bool TConfigPart::ShowAccessGroupProperties(const QString& group, const QString& location)
{
    AccessGroupPropertiesRequest request { group, location };
    return Open(request);
}

bool TConfigPart::ShowPanelProperties(const PanelPropertiesRequest& request, PanelPropertiesOutcome& outcome)
{
    PanelPropertiesOpening opening { request, outcome };
    const bool shown = Open(opening);
    // The caller's outcome is replaced only when the dialog was shown; otherwise it keeps its
    // value.
    if (shown)
        outcome = opening.Outcome;
    return shown;
}

TConfigPart::~TConfigPart() = default;

void TConfigPart::SetLockdownLevel(int level)
{
    lockdownControl_->SetLevel(level);
}

void TConfigPart::SetLockdownOverride(quint16 overrideStart, quint16 overrideEnd)
{
    lockdownControl_->OverrideStart = overrideStart;
    lockdownControl_->OverrideEnd = overrideEnd;
}

bool TConfigPart::ShowLockdownControl(int& level, quint16& overrideStart, quint16& overrideEnd)
{
    SetLockdownOverride(overrideStart, overrideEnd);
    SetLockdownLevel(level);
    // A cancelled dialog leaves the caller's level and override values untouched.
    if (!lockdownControl_->Execute())
        return false;
    level = lockdownControl_->Level();
    overrideStart = lockdownControl_->OverrideStart;
    overrideEnd = lockdownControl_->OverrideEnd;
    return true;
}

bool TConfigPart::ShowTimeDate()
{
    if (!TimeDate)
        return false;
    // ExecTimeDate, when set, runs in place of exec. Either way the dialog's result is ignored,
    // and true only means the form exists.
    if (ExecTimeDate)
        ExecTimeDate(*TimeDate);
    else
        TimeDate->exec();
    return true;
}

void TConfigPart::StopTimeDateClock()
{
    // Stops the form's clock timer; does nothing when there is no form.
    if (TimeDate)
        TimeDate->Timer1->SetEnabled(false);
}

void TConfigPart::StartTimeDateClock()
{
    if (TimeDate)
        TimeDate->Timer1->SetEnabled(true);
}

std::optional<int> TConfigPart::ChooseReaderIcon(const QString& caption, int preselected)
{
    // A new chooser is created for each call, so nothing from an earlier choice carries over.
    TfrmChangeIcon chooser;
    chooser.setWindowTitle(caption);
    chooser.Preselect(preselected);
    // ExecChangeIcon, when set, replaces the modal exec.
    const int result = ExecChangeIcon ? ExecChangeIcon(chooser) : chooser.exec();
    if (result != QDialog::Accepted)
        return std::nullopt;
    const int picture = chooser.SelectedEntryPicture();
    // The result comes from the list selection, not SelectedIcon, so an accepted dialog with
    // nothing selected also gives no picture.
    return picture >= 0 ? std::optional<int>(picture) : std::nullopt;
}
