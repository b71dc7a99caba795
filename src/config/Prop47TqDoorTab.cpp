// The Door Controls page of the Dorvelle 46TQ+ panel dialog: the four door commands, the door state of the
// reader status report, the door schedule override, and the openers of the time-zone editor (zones and
// door schedule), the holiday dialog and the icon chooser.
#include "config/Prop47TqForm.h"

#include "config/Prop47TqTexts.h"

#include "comm/DorvelleReports.h"
#include "comm/DorvelleSettings.h"
#include "comm/MessageTypes.h"
#include "comm/TQVProtocolForm.h"
#include "services/CardHolderServices.h"
#include "services/ConfigServices.h"
#include "services/DoorStateTexts.h"
#include "services/ExplorerServices.h"
#include "services/MainFormState.h"
#include "services/SitePaneTargets.h"
#include "texts/LangStrings.h"
#include "widgets/SiteImages.h"

#include "platform/vcl/MessageBoxes.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace tqprops;

namespace {

// DoorMode codes.
constexpr std::uint8_t DoorNormal = 0;
constexpr std::uint8_t DoorUnlock = 1;
constexpr std::uint8_t DoorInactive = 2;
constexpr std::uint8_t DoorOpen = 3;
// The two schedule codes go out through the same set-door-mode message as the door commands;
// btnSendDZDClick picks one from the checkbox.
constexpr std::uint8_t ScheduleEnabled = 0x20;
constexpr std::uint8_t ScheduleDisabled = 0x30;

// Same as the configuration page's helper but with a C-string name; a hintId of 0 leaves no
// tooltip.
QPushButton* PageButton(const char* name, int captionId, int hintId, QWidget* parent)
{
    auto* button = new QPushButton(LoadLangString(captionId), parent);
    button->setObjectName(name);
    if (hintId)
        button->setToolTip(LoadLangString(hintId));
    return button;
}

} // namespace

// Stacks two boxes: the door commands with the state label below them, and the schedule override.
// The schedule checkbox and its Send button start disabled and are enabled only by
// btnEditDZDClick.
void TProp47TqForm::BuildDoorSheet()
{
    auto* layout = new QVBoxLayout(DoorSheet);
    GroupBox4 = new QGroupBox(LoadLangString(kDoorControlsBox), DoorSheet);
    GroupBox4->setObjectName("GroupBox4");
    auto* door = new QGridLayout(GroupBox4);
    // Captions and hints come in pairs of ids from kOpenDoor: each button takes its caption at an
    // even offset and its hint at the next id.
    OpenDoorBtn = PageButton("OpenDoorBtn", kOpenDoor, kOpenDoor + 1, GroupBox4);
    UnlockDoorBtn = PageButton("UnlockDoorBtn", kOpenDoor + 2, kOpenDoor + 3, GroupBox4);
    LockDoorBtn = PageButton("LockDoorBtn", kOpenDoor + 4, kOpenDoor + 5, GroupBox4);
    NormalDoorBtn = PageButton("NormalDoorBtn", kOpenDoor + 6, kOpenDoor + 7, GroupBox4);
    RefreshDoorBtn = PageButton("RefreshDoorBtn", kOpenDoor + 8, kOpenDoor + 9, GroupBox4);
    int column = 0;
    for (QPushButton* button : { OpenDoorBtn, UnlockDoorBtn, LockDoorBtn, NormalDoorBtn, RefreshDoorBtn })
        door->addWidget(button, 0, column++);
    lblDoorState = new QLabel(LoadLangString(kCurrentDoorState), GroupBox4);
    lblDoorState->setObjectName("lblDoorState");
    // column is 5 after the loop, so the state label spans all five buttons.
    door->addWidget(lblDoorState, 1, 0, 1, column);
    layout->addWidget(GroupBox4);

    grpBxDZO = new QGroupBox(LoadLangString(kDoorScheduleBox), DoorSheet);
    grpBxDZO->setObjectName("grpBxDZO");
    auto* schedule = new QGridLayout(grpBxDZO);
    chkBxDoorZonDis = new QCheckBox(LoadLangString(kScheduleDisabled), grpBxDZO);
    chkBxDoorZonDis->setObjectName("chkBxDoorZonDis");
    chkBxDoorZonDis->setEnabled(false);
    btnEditDZD = PageButton("btnEditDZD", kEdit, 0, grpBxDZO);
    btnSendDZD = PageButton("btnSendDZD", kSend, 0, grpBxDZO);
    btnSendDZD->setEnabled(false);
    btnRefreshDZD = PageButton("btnRefreshDZD", kRefresh, kRefreshSettingsHint, grpBxDZO);
    btnDoorSchedule = PageButton("btnDoorSchedule", kSchedule, 0, grpBxDZO);
    schedule->addWidget(chkBxDoorZonDis, 0, 0, 1, 3);
    schedule->addWidget(btnDoorSchedule, 0, 3);
    schedule->addWidget(btnEditDZD, 1, 0);
    schedule->addWidget(btnSendDZD, 1, 1);
    schedule->addWidget(btnRefreshDZD, 1, 2);
    layout->addWidget(grpBxDZO);
    layout->addStretch();

    connect(OpenDoorBtn, &QPushButton::clicked, this, [this] { OpenDoorBtnClick(); });
    connect(UnlockDoorBtn, &QPushButton::clicked, this, [this] { UnlockDoorBtnClick(); });
    connect(LockDoorBtn, &QPushButton::clicked, this, [this] { LockDoorBtnClick(); });
    connect(NormalDoorBtn, &QPushButton::clicked, this, [this] { NormalDoorBtnClick(); });
    connect(RefreshDoorBtn, &QPushButton::clicked, this, [this] { RefreshDoorBtnClick(); });
    // The schedule refresh sends the same status request as the door refresh, because the reader
    // status report also carries the schedule-disabled flag.
    connect(btnRefreshDZD, &QPushButton::clicked, this, [this] { RefreshDoorBtnClick(); });
    connect(btnEditDZD, &QPushButton::clicked, this, [this] { btnEditDZDClick(); });
    connect(btnSendDZD, &QPushButton::clicked, this, [this] { btnSendDZDClick(); });
    connect(btnDoorSchedule, &QPushButton::clicked, this, [this] { btnDoorScheduleClick(); });
}

// StatusPending is set even without an engine, so the respond timer keeps asking until
// ShowReaderStatusReport clears it.
void TProp47TqForm::RequestStatus()
{
    if (links_.Engine)
        links_.Engine->TxRequestStatus(static_cast<comm::PortHandle>(Port), NodeId);
    StatusPending = true;
}

// Door commands and schedule codes both go through here. doorCommand picks the right needed:
// door-control rights for the commands, full rights for the schedule. Each send is followed by a
// status request that shows the result.
void TProp47TqForm::SendDoorMode(std::uint8_t mode, bool doorCommand)
{
    // The rights hold for the handler too, not only for the button's state.
    if (!(doorCommand ? MayControlDoors() : MaySend())) {
        vcl::MessageDlg(LoadLangString(kNoRights), vcl::MsgKind::Error, vcl::mbOK, this);
        return;
    }
    if (links_.Engine)
        links_.Engine->TxSetDoorMode(static_cast<comm::PortHandle>(Port), NodeId, mode, 0);
    RequestStatus();
}

void TProp47TqForm::OpenDoorBtnClick()
{
    SendDoorMode(DoorOpen, true);
}

void TProp47TqForm::UnlockDoorBtnClick()
{
    SendDoorMode(DoorUnlock, true);
}

void TProp47TqForm::LockDoorBtnClick()
{
    SendDoorMode(DoorInactive, true);
}

void TProp47TqForm::NormalDoorBtnClick()
{
    SendDoorMode(DoorNormal, true);
}

void TProp47TqForm::RefreshDoorBtnClick()
{
    SetBusyCursor();
    RequestStatus();
}

// Ignores unreadable reports and reports from other nodes. A report for this node updates the
// state label and the schedule checkbox and ends the busy cursor set by RefreshDoorBtnClick.
void TProp47TqForm::ShowReaderStatusReport(const std::uint8_t* m)
{
    const auto status = comm::DorvelleDoorStatus::Read(m, ReportLength);
    if (!status || status->Node != NodeId)
        return;
    StatusPending = false;
    lblDoorState->setText(LoadLangString(kCurrentDoorState) + " " + DoorStateText(status->DoorState));
    chkBxDoorZonDis->setChecked(status->DoorScheduleDisabled);
    RestoreCursor();
}

void TProp47TqForm::btnEditDZDClick()
{
    // The caption is the mode flag: Cancel means edit mode is on, and leaving it needs no rights.
    const bool editing = btnEditDZD->text() == LoadLangString(kCancel);
    if (!editing && !MaySend()) {
        vcl::MessageDlg(LoadLangString(kNoRights), vcl::MsgKind::Error, vcl::mbOK, this);
        return;
    }
    btnEditDZD->setText(LoadLangString(editing ? kEdit : kCancel));
    chkBxDoorZonDis->setEnabled(!editing);
    btnSendDZD->setEnabled(!editing);
}

void TProp47TqForm::btnSendDZDClick()
{
    // Edit mode is closed before the rights check, so a refused send also leaves the checkbox and
    // Send disabled.
    btnEditDZD->setText(LoadLangString(kEdit));
    btnSendDZD->setEnabled(false);
    chkBxDoorZonDis->setEnabled(false);
    if (!MaySend()) {
        vcl::MessageDlg(LoadLangString(kNoRights), vcl::MsgKind::Error, vcl::mbOK, this);
        return;
    }
    // A checked box sends ScheduleDisabled; an unchecked one sends ScheduleEnabled.
    SendDoorMode(chkBxDoorZonDis->isChecked() ? ScheduleDisabled : ScheduleEnabled, false);
    LogActivity(LoadLangString(kSentDoorSchedule) + ReaderInLocation());
}

// Opens the time-zone editor for this reader, either as zones or as the door schedule. It returns
// false without opening when there is no site pane or a time-zone editor is already open, and true
// otherwise, whether or not anything was sent. Stay-on-top is off while the editor runs, and a
// Sent flag left in the request marks the settings as changed.
bool TProp47TqForm::OpenReaderZones(bool doorSchedule)
{
    if (!links_.SitePane || (links_.State && links_.State->TimeZoneFormOpen))
        return false;
    const QString reader = "'" + IDEdit->text().trimmed() + "'";
    TimeZoneEditorRequest request;
    request.Caption = doorSchedule ? LoadLangString(kDoorScheduleCaption) + reader
                                   : LoadLangString(kTimeZonesCaption) + reader;
    request.Location = LocationName;
    request.DoorSchedule = doorSchedule;
    request.ReaderMode = true;
    request.Port = Port;
    request.Node = NodeId;
    request.ReaderModel = comm::DorvelleModel;
    request.DelayGroupShown = FirmwareAtLeast(DelayGroupFirmware);
    request.SendAllowed = MaySend();
    SetStayOnTop(false);
    links_.SitePane->OpenTimeZoneEditor(request);
    SetStayOnTop(true);
    if (request.Sent)
        SettingsChanged = true;
    return true;
}

void TProp47TqForm::btnTimeZonesClick()
{
    OpenReaderZones(false);
}

void TProp47TqForm::btnDoorScheduleClick()
{
    // A status request follows only an opened editor, which brings the schedule-disabled flag up
    // to date.
    if (OpenReaderZones(true))
        RequestStatus();
}

void TProp47TqForm::btnPropHolClick()
{
    if (!links_.CardHolders)
        return;
    ReaderHolidaysRequest request;
    request.Caption = LoadLangString(kHolidaysCaption) + ": '" + IDEdit->text().trimmed() + "'";
    request.Port = Port;
    request.Node = NodeId;
    request.SendAllowed = MaySend();
    SetStayOnTop(false);
    const bool shown = links_.CardHolders->ShowReaderHolidays(request);
    SetStayOnTop(true);
    // SettingsChanged is set only when the holiday dialog was shown and reports something sent.
    if (shown && request.Sent)
        SettingsChanged = true;
}

void TProp47TqForm::BitBtn1Click()
{
    if (!MaySend()) {
        vcl::MessageDlg(LoadLangString(kNoRights), vcl::MsgKind::Error, vcl::mbOK, this);
        return;
    }
    if (!links_.Config)
        return;
    SetStayOnTop(false);
    const std::optional<int> chosen
        = links_.Config->ChooseReaderIcon(LoadLangString(kChangeIconCaption) + ReaderName, (IconImageIndex - 20) / 2);
    SetStayOnTop(true);
    if (!chosen)
        return;
    const int image = 20 + 2 * *chosen;
    // Choosing the current icon sends nothing.
    if (image == IconImageIndex)
        return;
    if (links_.Explorer)
        links_.Explorer->SetReaderIcon(image, ReaderName, IconImageIndex, LocationName, NodeId);
    IconImageIndex = image;
    ShowReaderIcon();
}

// Shows IconImageIndex at 32 pixels and stores the index as a property of the image widget.
void TProp47TqForm::ShowReaderIcon()
{
    constexpr int LargeImageSize = 32;
    Image1->setPixmap(SiteImage(IconImageIndex, LargeImageSize));
    Image1->setProperty("ImageIndex", IconImageIndex);
}
