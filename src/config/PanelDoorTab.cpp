// The Door Controls tab of the panel properties dialog: the four door commands, the door state from the
// Reader Status report (22) or, on gateway panels with the door status function and new enough
// firmware, from the Door State report (101), and the door schedule.
#include "config/PanelPropsForm.h"
#include "config/PanelPropsTexts.h"

#include "comm/TQVProtocolForm.h"
#include "services/DoorStateTexts.h"
#include "services/FirmwareVersions.h"
#include "services/MainFormState.h"
#include "services/MainShell.h"
#include "services/SiteTreeNodes.h"
#include "texts/LangStrings.h"

#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Timer.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace panelprops;

namespace {

// DoorMode codes.
constexpr std::uint8_t DoorNormal = 0;
constexpr std::uint8_t DoorUnlock = 1;
constexpr std::uint8_t DoorInactive = 2;
constexpr std::uint8_t DoorOpen = 3;
// Not door modes but the schedule switch: btnSendDZDClick sends one of these two through the same
// Set Door Mode command, 0x30 when the schedule-disabled box is checked and 0x20 otherwise.
constexpr std::uint8_t ScheduleEnabled = 0x20;
constexpr std::uint8_t ScheduleDisabled = 0x30;

// Each door command owns two consecutive string ids, caption then hint, so the tooltip is
// captionId + 1; for Unlock, kOpenDoor + 2 gives the caption and kOpenDoor + 3 the hint.
QPushButton* DoorButton(const char* name, int captionId, QWidget* parent)
{
    auto* button = new QPushButton(LoadLangString(captionId), parent);
    button->setObjectName(name);
    button->setToolTip(LoadLangString(captionId + 1));
    return button;
}

} // namespace

// Fills DoorSheet, which BuildFrame must already have created: the state box with the five command
// buttons in row 0 and the state label across all five columns in row 1, the schedule box, and a
// row of buttons that open the schedule, time zone and holiday editors.
void TfrmPropQVACB::BuildDoorTab()
{
    auto* layout = new QVBoxLayout(DoorSheet);
    GroupBox4 = new QGroupBox(QStringLiteral("Door State"), DoorSheet);
    GroupBox4->setObjectName("GroupBox4");
    auto* state = new QGridLayout(GroupBox4);
    OpenDoorBtn = DoorButton("OpenDoorBtn", kOpenDoor, GroupBox4);
    UnlockDoorBtn = DoorButton("UnlockDoorBtn", kOpenDoor + 2, GroupBox4);
    LockDoorBtn = DoorButton("LockDoorBtn", kOpenDoor + 4, GroupBox4);
    NormalDoorBtn = DoorButton("NormalDoorBtn", kOpenDoor + 6, GroupBox4);
    RefreshDoorBtn = DoorButton("RefreshDoorBtn", kOpenDoor + 8, GroupBox4);
    state->addWidget(OpenDoorBtn, 0, 0);
    state->addWidget(UnlockDoorBtn, 0, 1);
    state->addWidget(LockDoorBtn, 0, 2);
    state->addWidget(NormalDoorBtn, 0, 3);
    state->addWidget(RefreshDoorBtn, 0, 4);
    lblDoorState = new QLabel(LoadLangString(kCurrentDoorState), GroupBox4);
    lblDoorState->setObjectName("lblDoorState");
    state->addWidget(lblDoorState, 1, 0, 1, 5);
    layout->addWidget(GroupBox4);

    grpBxDZO = new QGroupBox(LoadLangString(kDoorScheduleBox), DoorSheet);
    grpBxDZO->setObjectName("grpBxDZO");
    auto* schedule = new QGridLayout(grpBxDZO);
    chkBxDoorZonDis = new QCheckBox(LoadLangString(kScheduleDisabled), grpBxDZO);
    chkBxDoorZonDis->setObjectName("chkBxDoorZonDis");
    // The schedule checkbox and Send stay disabled until Edit is pressed; btnEditDZDClick and
    // btnSendDZDClick switch them.
    chkBxDoorZonDis->setEnabled(false);
    btnEditDZD = new QPushButton(LoadLangString(kEdit), grpBxDZO);
    btnEditDZD->setObjectName("btnEditDZD");
    btnSendDZD = new QPushButton(LoadLangString(kSend), grpBxDZO);
    btnSendDZD->setObjectName("btnSendDZD");
    btnSendDZD->setEnabled(false);
    btnRefreshDZD = new QPushButton(LoadLangString(kRefresh), grpBxDZO);
    btnRefreshDZD->setObjectName("btnRefreshDZD");
    schedule->addWidget(chkBxDoorZonDis, 0, 0, 1, 3);
    schedule->addWidget(btnEditDZD, 1, 0);
    schedule->addWidget(btnSendDZD, 1, 1);
    schedule->addWidget(btnRefreshDZD, 1, 2);
    layout->addWidget(grpBxDZO);

    auto* buttons = new QHBoxLayout;
    btnDoorSchedule = new QPushButton(LoadLangString(kSchedule), DoorSheet);
    btnDoorSchedule->setObjectName("btnDoorSchedule");
    btnTimeZones = new QPushButton(LoadLangString(kTimeZones), DoorSheet);
    btnTimeZones->setObjectName("btnTimeZones");
    btnTimeZones->setToolTip(LoadLangString(kTimeZonesHint));
    btnPropHol = new QPushButton(LoadLangString(kHolidays), DoorSheet);
    btnPropHol->setObjectName("btnPropHol");
    buttons->addWidget(btnDoorSchedule);
    buttons->addWidget(btnTimeZones);
    buttons->addWidget(btnPropHol);
    buttons->addStretch();
    layout->addLayout(buttons);
    layout->addStretch();

    connect(OpenDoorBtn, &QPushButton::clicked, this, [this] { OpenDoorBtnClick(); });
    connect(UnlockDoorBtn, &QPushButton::clicked, this, [this] { UnlockDoorBtnClick(); });
    connect(LockDoorBtn, &QPushButton::clicked, this, [this] { LockDoorBtnClick(); });
    connect(NormalDoorBtn, &QPushButton::clicked, this, [this] { NormalDoorBtnClick(); });
    connect(RefreshDoorBtn, &QPushButton::clicked, this, [this] { RefreshDoorBtnClick(); });
    // The schedule's Refresh shares the door refresh, since the reports that bring the door state
    // also set the schedule checkbox.
    connect(btnRefreshDZD, &QPushButton::clicked, this, [this] { RefreshDoorBtnClick(); });
    connect(btnEditDZD, &QPushButton::clicked, this, [this] { btnEditDZDClick(); });
    connect(btnSendDZD, &QPushButton::clicked, this, [this] { btnSendDZDClick(); });
    connect(btnDoorSchedule, &QPushButton::clicked, this, [this] { btnDoorScheduleClick(); });
    connect(btnTimeZones, &QPushButton::clicked, this, [this] { btnTimeZonesClick(); });
    connect(btnPropHol, &QPushButton::clicked, this, [this] { btnPropHolClick(); });
}

bool TfrmPropQVACB::DoorStateReportInUse() const
{
    if (!links_.Shell || !links_.Shell->DoorStatusFunctionEnabled() || !GatewayPanel())
        return false;
    return (ModelCode == 4 && VersionAtLeast(ControllerFirmware, "3.11"))
        || (ModelCode >= 5 && VersionAtLeast(ControllerFirmware, "1.04"));
}

namespace {
// The caption of the button that sends the mode, for the log line; DoorNormal and any code not
// listed fall to the Normal caption.
QString DoorCommandCaption(std::uint8_t mode)
{
    switch (mode) {
    case DoorOpen:
        return LoadLangString(kOpenDoor);
    case DoorUnlock:
        return LoadLangString(kOpenDoor + 2);
    case DoorInactive:
        return LoadLangString(kOpenDoor + 4);
    default:
        return LoadLangString(kOpenDoor + 6);
    }
}
} // namespace

// A door command: Set Door Mode, then the reader status; logged with the operator.
void TfrmPropQVACB::SendDoorMode(std::uint8_t mode)
{
    // Door commands are gated by MayControlDoors rather than MaySend; Request marks DoorStatus
    // awaited, so tmrRespond re-sends the status request until a report clears the flag.
    if (!MayControlDoors()) {
        vcl::MessageDlg(LoadLangString(kNoRights), vcl::MsgKind::Error, vcl::mbOK, this);
        return;
    }
    RestartRespondTimer();
    if (links_.Engine) {
        links_.Engine->TxSetDoorMode(static_cast<comm::PortHandle>(Port), NodeAddress, mode, 0);
        Request(PendingReply::DoorStatus);
    }
    LogActivity(LoadLangString(kSentDoorCommand) + " '" + DoorCommandCaption(mode) + "'" + LoadLangString(kIn)
        + ReaderName + LoadLangString(kInLocation) + LocationName);
}

void TfrmPropQVACB::OpenDoorBtnClick()
{
    SendDoorMode(DoorOpen);
}

void TfrmPropQVACB::UnlockDoorBtnClick()
{
    SendDoorMode(DoorUnlock);
}

void TfrmPropQVACB::LockDoorBtnClick()
{
    SendDoorMode(DoorInactive);
}

void TfrmPropQVACB::NormalDoorBtnClick()
{
    SendDoorMode(DoorNormal);
}

// Marks DoorStatus awaited by hand instead of through Request because the request depends on
// DoorStateReportInUse: the Door State report when it is in use, the reader status otherwise;
// re-sends from tmrRespondTimer go through SendRequest, which asks for the reader status. The busy
// cursor set here is restored by either report handler or when the timer gives up.
void TfrmPropQVACB::RefreshDoorBtnClick()
{
    QApplication::setOverrideCursor(Qt::BusyCursor);
    RestartRespondTimer();
    const int i = static_cast<int>(PendingReply::DoorStatus);
    resends_[i] = 0;
    Waiting[i] = true;
    if (!links_.Engine)
        return;
    if (DoorStateReportInUse())
        links_.Engine->TxRequestRdrState(static_cast<comm::PortHandle>(Port), NodeAddress);
    else
        links_.Engine->TxRequestStatus(static_cast<comm::PortHandle>(Port), NodeAddress);
}

void TfrmPropQVACB::ShowReaderStatusReport(const std::uint8_t* m)
{
    // On a reader whose Door State report is in use the explorer has this report.
    if (DoorStateReportInUse())
        return;
    // The low five bits of byte 5 pick the door state text; bit 0x02 of byte 4 checks the
    // schedule-disabled box and bit 0x04 adds the holiday note to the title, so byte 4 of 0x06
    // does both.
    ClearWaiting(PendingReply::DoorStatus);
    lblDoorState->setText(LoadLangString(kCurrentDoorState) + " " + DoorStateText(m[5] & 0x1F));
    chkBxDoorZonDis->setChecked((m[4] & 0x02) != 0);
    grpBxDZO->setTitle(LoadLangString(kDoorScheduleBox) + ((m[4] & 0x04) ? QStringLiteral(" - Today is a Holiday") : QString()));
    QApplication::restoreOverrideCursor();
}

void TfrmPropQVACB::ShowDoorStateReport(const std::uint8_t* m)
{
    // Reports arriving while no location node is connected are dropped and DoorStatus stays
    // awaited.
    if (!ConnectedLocationNode)
        return;
    ClearWaiting(PendingReply::DoorStatus);
    const DoorStateReport report = ReadDoorStateReport(m);
    // The schedule checkbox follows byte 26 only while the lockdown level is 0; during a lockdown
    // it keeps its last value.
    if (report.LockdownLevel == 0)
        chkBxDoorZonDis->setChecked(m[26] != 0);
    // The label shows the current mode alone, or the mode, a comma and the physical state when the
    // report has one.
    lblDoorState->setText(
        report.PhysicalState.isEmpty() ? report.CurrentMode : report.CurrentMode + ", " + report.PhysicalState);
    QApplication::restoreOverrideCursor();
}

void TfrmPropQVACB::btnEditDZDClick()
{
    // The mode is read from the button's own text: Cancel means editing, so the click leaves
    // editing; any other text enters it.
    const bool editing = btnEditDZD->text() == LoadLangString(kCancel);
    btnEditDZD->setText(LoadLangString(editing ? kEdit : kCancel));
    chkBxDoorZonDis->setEnabled(!editing);
    btnSendDZD->setEnabled(!editing);
}

void TfrmPropQVACB::btnSendDZDClick()
{
    // Needs full rights; edit mode ends before the send, and the door status request that follows
    // shows what the panel now holds.
    if (!MaySend()) {
        vcl::MessageDlg(LoadLangString(kNoRights), vcl::MsgKind::Error, vcl::mbOK, this);
        return;
    }
    RestartRespondTimer();
    btnEditDZD->setText(LoadLangString(kEdit));
    btnSendDZD->setEnabled(false);
    chkBxDoorZonDis->setEnabled(false);
    if (links_.Engine) {
        links_.Engine->TxSetDoorMode(static_cast<comm::PortHandle>(Port), NodeAddress,
            chkBxDoorZonDis->isChecked() ? ScheduleDisabled : ScheduleEnabled, 0);
        Request(PendingReply::DoorStatus);
    }
    LogActivity(LoadLangString(kSentDoorSchedule) + ReaderName + LoadLangString(kIn) + LocationName);
}

void TfrmPropQVACB::btnDoorScheduleClick()
{
    // OpenReaderZones returns true once the editor has opened, and then the door state and
    // schedule are reread; "2.20" is the firmware from which model 3 shows the delay group in this
    // editor.
    if (OpenReaderZones(LoadLangString(kDoorScheduleCaption) + " '" + IDEdit->text() + "'", true, "2.20"))
        RefreshDoorBtnClick();
}
