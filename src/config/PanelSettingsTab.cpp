// The Settings tab of the panel properties dialog: the panel's terminal rate and timed anti-passback, the
// reader's ID, latch time, latch relay polarity and reader mode, edited and sent as the configuration
// record; the configuration report that fills them and decides which model-dependent controls show; the
// group report of the reader type.
#include "config/PanelPropsForm.h"

#include "config/PanelDialogFrame.h"
#include "config/PanelPropsTexts.h"
#include "config/PanelPropsWidgets.h"
#include "config/TimeDateForm.h"

#include "comm/MessageTypes.h"
#include "comm/NetMessage.h"
#include "comm/TQVProtocolForm.h"
#include "services/ExplorerServices.h"
#include "services/FirmwareVersions.h"
#include "services/SiteItemNames.h"
#include "services/SiteTreeNodes.h"
#include "texts/LangStrings.h"

#include "platform/vcl/MessageBoxes.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace panelprops;

namespace {

// Ids of texts passed to LoadLangString for this tab.
constexpr int kTimeLabel = 1752;
constexpr int kDateLabel = 552;
constexpr int kTermBaudLabel = 3401;
constexpr int kTimedApbLabel = 3404;
constexpr int kLatchLabel = 1754;
constexpr int kSecondsLabel = 1755;
constexpr int kMinutesLabel = 1758;
constexpr int kLatchPolarity = 4890;
constexpr int kModeLabel = 4891;
constexpr int kCardsOnly = 4892;
constexpr int kLatchAbove30 = 4894;
constexpr int kUnconfirmed = 4896;
constexpr int kRefused = 4897;
constexpr int kNoAnswer = 4898;
constexpr int kPanelConfigStep = 4899;
constexpr int kSentSettings = 4189;
constexpr int kRangeCaption = 917;
// One ceiling for both timed anti-passback minutes and latch seconds: 0 to 30.
constexpr int MaxMinutesOrSeconds = 30;
// The item kind passed to SiteItemNameRefusal when checking a reader name.
constexpr int ReaderItemKind = 20;
// The panel reports service time in counts of this many hours.
constexpr int HoursPerServiceCount = 4;

// The combo index is the baud code put in the configuration record, so the order of these rates
// must not change. Index 2 is the default until a report sets it.
const char* const BaudRates[] = { "2400", "4800", "9600", "19200", "38400", "57600", "115200" };

} // namespace

// Adds the panel, reader and button rows to the tab. GroupBox12 and SettingsSheet must already
// carry grid layouts, since qobject_cast gives null otherwise. Row 0 of the reader grid is not
// filled here.
void TfrmPropQVACB::BuildSettingsTab()
{
    auto* panel = new QGridLayout(gboxSettingsPanel);
    // The panel's clock, as its time-date report gives it.
    panel->addWidget(NamedLabel("lblPanelTime", LoadLangString(kTimeLabel) + ": ", gboxSettingsPanel), 0, 0);
    pnlTime = NamedLabel("pnlTime", "00:00", gboxSettingsPanel);
    panel->addWidget(pnlTime, 0, 1);
    panel->addWidget(NamedLabel("lblPanelDate", LoadLangString(kDateLabel) + ": ", gboxSettingsPanel), 1, 0);
    pnlDate = NamedLabel("pnlDate", QString(), gboxSettingsPanel);
    panel->addWidget(pnlDate, 1, 1);
    panel->addWidget(NamedLabel("Label21", LoadLangString(kTermBaudLabel), gboxSettingsPanel), 2, 0);
    BaudComboBox = new QComboBox(gboxSettingsPanel);
    BaudComboBox->setObjectName("BaudComboBox");
    for (const char* rate : BaudRates)
        BaudComboBox->addItem(rate);
    BaudComboBox->setCurrentIndex(2);
    BaudComboBox->setEnabled(false);
    panel->addWidget(BaudComboBox, 2, 1);
    panel->addWidget(NamedLabel("Label22", LoadLangString(kTimedApbLabel), gboxSettingsPanel), 3, 0);
    TapbTimeEdit = new QLineEdit("00", gboxSettingsPanel);
    TapbTimeEdit->setObjectName("TapbTimeEdit");
    TapbTimeEdit->setEnabled(false);
    panel->addWidget(TapbTimeEdit, 3, 1);
    panel->addWidget(NamedLabel("Label23", LoadLangString(kMinutesLabel), gboxSettingsPanel), 3, 2);

    auto* reader = qobject_cast<QGridLayout*>(GroupBox12->layout());
    reader->addWidget(NamedLabel("Label18", LoadLangString(kLatchLabel), GroupBox12), 1, 0);
    LatchTimeEdit = new QLineEdit("00", GroupBox12);
    LatchTimeEdit->setObjectName("LatchTimeEdit");
    LatchTimeEdit->setEnabled(false);
    reader->addWidget(LatchTimeEdit, 1, 1);
    reader->addWidget(NamedLabel("Label19", LoadLangString(kSecondsLabel), GroupBox12), 1, 2);
    lblLatchPol = NamedLabel("lblLatchPol", LoadLangString(kLatchPolarity), GroupBox12);
    reader->addWidget(lblLatchPol, 2, 0);
    cBoxLatchPol = new QCheckBox(GroupBox12);
    cBoxLatchPol->setObjectName("cBoxLatchPol");
    cBoxLatchPol->setEnabled(false);
    reader->addWidget(cBoxLatchPol, 2, 1);
    LblMode = NamedLabel("LblMode", LoadLangString(kModeLabel), GroupBox12);
    reader->addWidget(LblMode, 3, 0);
    cBoxReaderMode = new QComboBox(GroupBox12);
    cBoxReaderMode->setObjectName("cBoxReaderMode");
    // The two mode texts use consecutive ids. The selected index is the reader mode value sent in
    // the record tail.
    cBoxReaderMode->addItems({ LoadLangString(kCardsOnly), LoadLangString(kCardsOnly + 1) });
    cBoxReaderMode->setEnabled(false);
    reader->addWidget(cBoxReaderMode, 3, 1);
    // These start hidden. ShowConfigurationReport makes the mode label and combo visible when the
    // model, firmware and PIN gates all pass.
    for (QWidget* hidden : std::initializer_list<QWidget*> { lblLatchPol, cBoxLatchPol, LblMode, cBoxReaderMode })
        hidden->setVisible(false);

    auto* settings = qobject_cast<QGridLayout*>(SettingsSheet->layout());
    auto* buttons = new QHBoxLayout;
    SettingsEditBtn = NamedButton("SettingsEditBtn", kEdit, 0, SettingsSheet);
    SettingsSendBtn = NamedButton("SettingsSendBtn", kSend, 0, SettingsSheet);
    SettingsSendBtn->setEnabled(false);
    buttons->addWidget(SettingsEditBtn);
    buttons->addWidget(SettingsSendBtn);
    settings->addLayout(buttons, 1, 0);

    connect(SettingsEditBtn, &QPushButton::clicked, this, [this] { SettingsEditBtnClick(); });
    connect(SettingsSendBtn, &QPushButton::clicked, this, [this] { SettingsSendBtnClick(); });
    // editingFinished arrives on Enter or when focus leaves the edit. The exit checks below refuse
    // out-of-range values at that point.
    connect(TapbTimeEdit, &QLineEdit::editingFinished, this, [this] { TapbTimeEditExit(); });
    connect(LatchTimeEdit, &QLineEdit::editingFinished, this, [this] { LatchTimeEditExit(); });
}

namespace {

// Enabling and read-only styling move together for the three edits, and Send follows the edit
// state.
void SetSettingsFields(TfrmPropQVACB& form, bool editable)
{
    for (QLineEdit* edit : { form.IDEdit, form.TapbTimeEdit, form.LatchTimeEdit }) {
        edit->setEnabled(editable);
        SetEditable(edit, editable);
    }
    for (QWidget* control : std::initializer_list<QWidget*> { form.cBoxLatchPol, form.cBoxReaderMode, form.BaudComboBox })
        control->setEnabled(editable);
    form.SettingsSendBtn->setEnabled(editable);
}

} // namespace

void TfrmPropQVACB::LockSettings()
{
    SettingsEditBtn->setText(LoadLangString(kEdit));
    SetSettingsFields(*this, false);
}

// Same Edit/Cancel toggle as the Wiegand box: a Cancel caption means editing is active and the
// press locks the fields.
void TfrmPropQVACB::SettingsEditBtnClick()
{
    if (SettingsEditBtn->text() == LoadLangString(kCancel)) {
        LockSettings();
        return;
    }
    if (!MaySend())
        return;
    SettingsEditBtn->setText(LoadLangString(kCancel));
    SetSettingsFields(*this, true);
}

// Accepts text that parses and is at most 30. It also accepts anything while the edit is
// read-only. exitRefusing_ stops a second refusal while the error dialog is up, since the dialog
// taking focus can end editing again. A refused value is cleared before the dialog.
bool TfrmPropQVACB::TapbTimeEditExit()
{
    bool ok = false;
    const int minutes = TapbTimeEdit->text().trimmed().toInt(&ok);
    if ((ok && minutes <= MaxMinutesOrSeconds) || exitRefusing_ || TapbTimeEdit->isReadOnly())
        return true;
    exitRefusing_ = true;
    TapbTimeEdit->clear();
    vcl::MessageDlg("0 - 30 " + LoadLangString(kMinutesLabel), vcl::MsgKind::Error, vcl::mbOK, this);
    TapbTimeEdit->setFocus();
    exitRefusing_ = false;
    return false;
}

// The same check for latch seconds. Here the refused text is kept and focus is returned to it.
bool TfrmPropQVACB::LatchTimeEditExit()
{
    bool ok = false;
    const int seconds = LatchTimeEdit->text().trimmed().toInt(&ok);
    if ((ok && seconds <= MaxMinutesOrSeconds) || exitRefusing_ || LatchTimeEdit->isReadOnly())
        return true;
    exitRefusing_ = true;
    vcl::MessageDlg(LoadLangString(kLatchAbove30), vcl::MsgKind::Error, vcl::mbOK, this);
    LatchTimeEdit->setFocus();
    exitRefusing_ = false;
    return false;
}

// Turns version texts into hundredths for LayoutsOf. For example, "2.22" becomes 222; qRound
// absorbs floating error. Non-numeric text gives 0.
comm::ReaderLayouts TfrmPropQVACB::Layouts() const
{
    const auto revision = [](const QString& text) { return qRound(text.toDouble() * 100); };
    return comm::LayoutsOf(ModelCode, { revision(FirmwareVersion), revision(SecondFirmware) });
}

// Checks each field in order and stops at the first refusal with no value, so nothing is sent
// until all fields pass. The tail form chosen by model and firmware decides whether the
// limited-use range goes into the model bytes.
std::optional<comm::PanelConfigRecord> TfrmPropQVACB::BuildPanelConfig()
{
    comm::PanelConfigRecord record;
    const auto apb = CheckedNumber(this, TapbTimeEdit, 0, MaxMinutesOrSeconds);
    if (!apb)
        return std::nullopt;
    const auto latch = CheckedNumber(this, LatchTimeEdit, 0, MaxMinutesOrSeconds);
    if (!latch)
        return std::nullopt;
    record.TimedApbMinutes = static_cast<std::uint8_t>(*apb);
    record.LatchSeconds = static_cast<std::uint8_t>(*latch);
    // An index of -1 means the reported baud code was outside the list. The reported code is then
    // sent back unchanged.
    record.TerminalBaudCode = BaudComboBox->currentIndex() < 0 ? ReportedBaudCode
                                                               : static_cast<std::uint8_t>(BaudComboBox->currentIndex());
    comm::ConfigTailValues tail;
    const comm::ConfigTailForm form = Layouts().settingsTail;
    if (form == comm::ConfigTailForm::LimitedUseRange) {
        const auto start = CheckedNumber(this, LimUseStartEdit, 0, 65535);
        if (!start)
            return std::nullopt;
        const auto end = CheckedNumber(this, LimUseEndEdit, 0, 65535);
        if (!end)
            return std::nullopt;
        tail.LimitedUseStart = static_cast<std::uint16_t>(*start);
        tail.LimitedUseEnd = static_cast<std::uint16_t>(*end);
    }
    // An empty mode combo reports -1, which is sent as mode 0.
    tail.ReaderMode = static_cast<std::uint8_t>(std::max(0, cBoxReaderMode->currentIndex()));
    tail.LatchNormallyClosed = cBoxLatchPol->isChecked();
    record.ModelBytes = comm::ConfigTail(form, tail);
    if (DailyRAPBOnButton->isChecked()) {
        bool ok = false;
        const int hour = DialyRAPBHourEdit->text().trimmed().toInt(&ok);
        if (!ok || hour < 0 || hour > 23) {
            vcl::MessageDlg(LoadLangString(4905), vcl::MsgKind::Error, vcl::mbOK, this);
            DialyRAPBHourEdit->setFocus();
            return std::nullopt;
        }
        // With daily forgiveness off, the hour byte carries ForgiveHourOff instead of an hour.
        record.ForgiveHour = static_cast<std::uint8_t>(hour);
    } else {
        record.ForgiveHour = comm::ForgiveHourOff;
    }
    // The menu-disabled bit shares byte 9 with the hour: it goes back as the panel reported it.
    record.MenuDisabled = ReportedMenuDisabled;
    return record;
}

// Waits for the acknowledgement of one step and records it as unconfirmed if none came. Either way
// it asks for the matching report so the shown values follow the panel.
bool TfrmPropQVACB::ConfirmStep(int ackType, int stepText, PendingReply reply)
{
    const bool confirmed = WaitForAck(ackType);
    if (!confirmed)
        NoteUnconfirmed(stepText);
    Request(reply);
    return confirmed;
}

void TfrmPropQVACB::NoteUnconfirmed(int stepText)
{
    // The line says whether the panel refused the step or did not answer, according to
    // ackRefused_.
    unconfirmed_ << LoadLangString(stepText) + ": " + LoadLangString(ackRefused_ ? kRefused : kNoAnswer);
}

// Returns true when every step was confirmed. Otherwise it shows all recorded lines in one warning
// and clears them for the next send.
bool TfrmPropQVACB::ReportUnconfirmed()
{
    if (unconfirmed_.isEmpty())
        return true;
    const QString text = LoadLangString(kUnconfirmed).arg(ReaderName) + "\n" + unconfirmed_.join("\n");
    unconfirmed_.clear();
    vcl::MessageDlg(text, vcl::MsgKind::Warning, vcl::mbOK, this);
    return false;
}

// Returns false without sending or recording anything when there is no engine link. AckReceived is
// reset before sending so that an earlier acknowledgement is not taken for this one.
bool TfrmPropQVACB::SendPanelConfig(const comm::PanelConfigRecord& record)
{
    if (!links_.Engine)
        return false;
    AckReceived = false;
    const auto bytes = record.Encode();
    links_.Engine->TxSetConfig(static_cast<comm::PortHandle>(Port), NodeAddress, 0, bytes);
    const bool confirmed = ConfirmStep(comm::MessageType::SetConfiguration, kPanelConfigStep, PendingReply::Config);
    // For the limited-use form, the box title is rebuilt from the edits just sent rather than from
    // a report.
    if (Layouts().settingsTail == comm::ConfigTailForm::LimitedUseRange)
        LimUseBox->setTitle(LoadLangString(kLimUseBox) + " - " + LoadLangString(kRangeCaption) + " "
            + LimUseStartEdit->text() + LoadLangString(kTo) + LimUseEndEdit->text());
    return confirmed;
}

// A name that is unchanged once trimmed needs no message. A failed rename returns false without
// adding an unconfirmed line.
bool TfrmPropQVACB::SendReaderIdChange()
{
    const QString name = IDEdit->text().trimmed();
    if (name == ReaderName.trimmed())
        return true;
    if (!links_.Explorer
        || !links_.Explorer->RenameReader(Port, ReaderName, name, NodeAddress, LocationName, IconIndex))
        return false;
    SetReaderName(name);
    Request(PendingReply::ReaderId);
    // The main window's list shows the new name too.
    if (SelectedTreeNode)
        links_.Explorer->FillListView(SelectedTreeNode);
    return true;
}

// The name and all record fields are checked before anything is sent. The time sync, configuration
// and rename then go out in that order. The activity is logged only when every step was confirmed
// and the rename succeeded, although SettingsChanged is set in every case that reaches sending.
void TfrmPropQVACB::SettingsSendBtnClick()
{
    if (!MaySend())
        return;
    // Every field is checked before anything is sent.
    if (const int refusal = SiteItemNameRefusal(IDEdit->text(), ReaderItemKind)) {
        vcl::MessageDlg(LoadLangString(refusal), vcl::MsgKind::Error, vcl::mbOK, this);
        IDEdit->setFocus();
        return;
    }
    const std::optional<comm::PanelConfigRecord> record = BuildPanelConfig();
    if (!record)
        return;
    RestartRespondTimer();
    LockSettings();
    if (links_.TimeDate)
        links_.TimeDate->SendTimeSynch();
    unconfirmed_.clear();
    SendPanelConfig(*record);
    const bool renamed = SendReaderIdChange();
    SettingsChanged = true;
    if (ReportUnconfirmed() && renamed)
        LogActivity(LoadLangString(kSentSettings) + ReaderName + LoadLangString(kInLocation) + LocationName);
}

// Reads the configuration report. Bytes 4 to 13 hold the serial as characters up to the first
// zero. Bytes 14 and 15 hold the firmware number, high byte first. Bytes 16 and 17 hold the
// service count. The record starts at byte 18. The firmware text is set before the gates below,
// because they test it.
void TfrmPropQVACB::ShowConfigurationReport(const std::uint8_t* m)
{
    ClearWaiting(PendingReply::Config);
    answered_[static_cast<int>(PendingReply::Config)] = true;
    PanelSerialText.clear();
    for (int k = 4; k < 14 && m[k] != 0; ++k)
        PanelSerialText += QChar(m[k]);
    PanelSerialText = PanelSerialText.trimmed();
    if (ModelCode < 6)
        SerialNumberEdit->setText(PanelSerialText);
    FirmwareVersion = FirmwareText(m[14] << 8 | m[15]);
    GroupBox12->setTitle(
        LoadLangString(kReaderBox) + " - " + LoadLangString(kFirmwareVersion) + " " + FirmwareVersion);

    // Each gate only hides or only shows.
    if (ModelCode <= 3 && !VersionAtLeast(FirmwareVersion, "2.00")) {
        chkBxParityOff->setVisible(false);
        chkBxIgnoreParity->setVisible(false);
    }
    if (ModelCode >= 4 || (ModelCode == 3 && VersionAtLeast(FirmwareVersion, "2.22"))) {
        for (QWidget* shown : std::initializer_list<QWidget*> { chkBxDoorZonDis, btnEditDZD, btnSendDZD, btnRefreshDZD,
                 grpBxTransExcludeTypes })
            shown->setVisible(true);
    }
    const bool readerMode = (ModelCode == 11 && VersionAtLeast(FirmwareVersion, "1.17"))
        || (ModelCode == 4 && VersionAtLeast(FirmwareVersion, "3.14") && VersionAtLeast(SecondFirmware, "1.18"));
    if (GatewayPanel() && links_.PinAccessOn && links_.PinAccessOn() && readerMode) {
        LblMode->setVisible(true);
        cBoxReaderMode->setVisible(true);
    }

    // One count is four hours of service.
    ServiceHoursEdit->setText(QString::number(((m[16] << 8) | m[17]) * HoursPerServiceCount));
    const comm::PanelConfigRecord record = comm::PanelConfigRecord::Decode(m + 18);
    TapbTimeEdit->setText(QString::number(record.TimedApbMinutes));
    LatchTimeEdit->setText(QString::number(record.LatchSeconds));
    ReportedBaudCode = record.TerminalBaudCode;
    // A code outside the list clears the selection; BuildPanelConfig then sends ReportedBaudCode
    // back.
    BaudComboBox->setCurrentIndex(record.TerminalBaudCode < comm::TerminalBaudCount ? record.TerminalBaudCode : -1);
    LockdownFlag = comm::LockdownFlagOf(m + 18);
    ReportedMenuDisabled = record.MenuDisabled;

    const comm::ConfigTailForm form = Layouts().settingsTail;
    const comm::ConfigTailValues tail = comm::ReadConfigTail(form, record.ModelBytes);
    // Models up to 3 show the limited-use range in the box title. Other models show the plain
    // title and take latch polarity and mode from the tail where their form has them.
    if (ModelCode <= 3) {
        LimUseStartEdit->setText(QString::number(tail.LimitedUseStart));
        LimUseEndEdit->setText(QString::number(tail.LimitedUseEnd));
        LimUseBox->setTitle(LoadLangString(kLimUseBox) + " - " + LoadLangString(kRangeCaption) + " "
            + LimUseStartEdit->text() + LoadLangString(kTo) + LimUseEndEdit->text());
    } else {
        LimUseBox->setTitle(LoadLangString(kLimUseBox));
        if (form == comm::ConfigTailForm::LatchPolarityAndMode)
            cBoxLatchPol->setChecked(tail.LatchNormallyClosed);
        // Only modes 0 and 1 exist in the combo, so any other value leaves the selection as it
        // was.
        if (form != comm::ConfigTailForm::LimitedUseRange && tail.ReaderMode <= 1)
            cBoxReaderMode->setCurrentIndex(tail.ReaderMode);
    }
    // The report reads any hour above 23 as off.
    const bool forgiveOn = record.ForgiveHour <= 23;
    DialyRAPBHourEdit->setText(forgiveOn ? QString::number(record.ForgiveHour) : QStringLiteral("00"));
    (forgiveOn ? DailyRAPBOnButton : DailyRAPBOffButton)->setChecked(true);
    // With forgiveness off, the hour shows "00" and cannot be edited.
    DialyRAPBHourEdit->setEnabled(forgiveOn);

    // The report answers both the utility and configuration refresh groups, so it counts against
    // each.
    ReplyCounted(UtilRepliesDue);
    ReplyCounted(ConfigRepliesDue);
}

void TfrmPropQVACB::ShowGroupReport(const std::uint8_t* m)
{
    ClearWaiting(PendingReply::Group);
    // A late report leaves a choice the operator has not sent yet.
    if (!PrimaryTypeChanged) {
        // Bit 0 means in and bit 1 means out; bit 0 wins when both are set, and neither gives
        // none.
        PrimaryType = (m[4] & 1) ? 1 : (m[4] & 2) ? 2 : 0;
        (PrimaryType == 1 ? PrimaryInButton : PrimaryType == 2 ? PrimaryOutButton : PrimaryNoneButton)->setChecked(true);
    }
    ReplyCounted(ConfigRepliesDue);
}

// Always returns true. The flag is cleared before sending, so the group report requested
// afterwards updates the buttons again.
bool TfrmPropQVACB::SendReaderTypeChange()
{
    if (!PrimaryTypeChanged)
        return true;
    PrimaryTypeChanged = false;
    // The explorer sends the leave and the join, awaits their acknowledgements and keeps GRP_RDR.
    if (links_.Explorer)
        links_.Explorer->SetReaderInOutGroup(Port,
            PrimaryType == 1 ? comm::InReadersAddress : PrimaryType == 2 ? comm::OutReadersAddress : 0, ReaderName,
            NodeAddress, IconIndex);
    Request(PendingReply::Group);
    return true;
}
