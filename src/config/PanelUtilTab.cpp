// The Utilities tab of the panel properties dialog: the panel's self test, its Panel Data (panel ID,
// gateway mark, controller firmware, serial number, battery monitoring and the wireless readers switch),
// and on the Settings tab the panel's clock and the reader ID with its key filter.
#include "config/PanelPropsForm.h"
#include "config/PanelPropsTexts.h"
#include "config/PanelPropsWidgets.h"
#include "config/TcpConfigForm.h"

#include "comm/MessageTypes.h"
#include "comm/PanelIdLayout.h"
#include "comm/TQVProtocolForm.h"
#include "services/FirmwareVersions.h"
#include "services/SiteItemNames.h"
#include "services/SiteTreeNodes.h"
#include "texts/LangStrings.h"

#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Timer.h"

#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>
#include <array>

using namespace panelprops;

namespace {

// Longest panel or reader ID the edits take. SendPanelData's buffer holds one more byte, so the
// text sent always ends in a zero.
constexpr int PanelIdChars = 19;
// Milliseconds tmrRespond waits for the self-test reply, set by RefreshSelfTestBtnClick;
// ShowSelfTestReport puts RespondInterval back.
constexpr int SelfTestInterval = 5000;
// A battery byte m[5] at or above this shows as failed and below it as healthy: 31 is healthy, 32
// is failed.
constexpr int BatteryFailedFrom = 32;

void SetColour(QLabel* label, const QColor& colour)
{
    label->setStyleSheet(QString("color: %1").arg(colour.name()));
}

// Each nibble is one decimal digit: 0x59 gives 5 * 10 + 9 = 59. Nibbles above 9 are not refused,
// so 0x9F gives 105; ShowTimeDateReport checks the date and clock it builds.
int BcdToBin(std::uint8_t value)
{
    return (value >> 4) * 10 + (value & 0x0F);
}

// The zero-terminated text of a report from byte at, read no further than field bytes.
QString ReportText(const std::uint8_t* m, int at, int field)
{
    QString text;
    // Bytes are taken one by one as Latin-1 characters. A field with no zero yields all field
    // bytes, and a zero at the byte at gives an empty string.
    for (int k = at; k < at + field && m[k] != 0; ++k)
        text += QChar(m[k]);
    return text;
}

// Drops the keys a reader or panel name cannot hold, with the name rule's message.
class NameKeyFilter : public QObject {
public:
    // The filter is parented to the edit, so it is deleted with the edit and its creators keep no
    // pointer to it.
    explicit NameKeyFilter(QLineEdit* edit)
        : QObject(edit)
    {
        edit->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only key presses are filtered; every other event passes on.
        if (event->type() != QEvent::KeyPress)
            return false;
        const QString text = static_cast<QKeyEvent*>(event)->text();
        // Keys without text (arrows, modifiers), non-printing ones such as Backspace, and space
        // pass through. Any other character passes only when SiteItemNameRefusal returns 0 for it
        // alone.
        if (text.isEmpty() || !text[0].isPrint() || text == " "
            || SiteItemNameRefusal(text, FirstReaderImage) == 0)
            return false;
        vcl::ShowMessage(LoadLangString(kNameCharacters), static_cast<QWidget*>(watched));
        // Returning true swallows the key, so the refused character never reaches the edit.
        return true;
    }
};

} // namespace

// Lays out the self test and Panel Data groups on UtilSheet, creates the battery test timer, and
// applies the ID length and key rules to the Settings tab's IDEdit too.
void TfrmPropQVACB::BuildUtilTab()
{
    auto* util = new QVBoxLayout(UtilSheet);
    GroupBox8 = new QGroupBox(LoadLangString(kSelfTestBox), UtilSheet);
    GroupBox8->setObjectName("GroupBox8");
    auto* selfTest = new QGridLayout(GroupBox8);
    const char* const suffixes[] = { "9", "A", "B", "C", "D" };
    // Row i takes text id kClockRam + i and becomes SelfTestLabels[i], so the order must match the
    // failed[] array in ShowSelfTestReport. The suffixes give names STTextLbl9 to STTextLblD and
    // STLbl9 to STLblD.
    for (int i = 0; i < 5; ++i) {
        selfTest->addWidget(NamedLabel(QString("STTextLbl") + suffixes[i], LoadLangString(kClockRam + i) + " : ",
                                GroupBox8),
            i, 0);
        SelfTestLabels[i] = NamedLabel(QString("STLbl") + suffixes[i], QString(), GroupBox8);
        selfTest->addWidget(SelfTestLabels[i], i, 1);
    }
    RefreshSelfTestBtn = NamedButton("RefreshSelfTestBtn", kRefresh, kSelfTestHint, GroupBox8);
    selfTest->addWidget(RefreshSelfTestBtn, 5, 1);
    util->addWidget(GroupBox8);

    gBoxUtilPanel = new QGroupBox(LoadLangString(kPanelDataBox), UtilSheet);
    gBoxUtilPanel->setObjectName("gBoxUtilPanel");
    auto* panel = new QGridLayout(gBoxUtilPanel);
    panel->addWidget(NamedLabel("Label41", LoadLangString(kPanelIdLabel) + ": ", gBoxUtilPanel), 0, 0);
    CtrlIDEdit = new QLineEdit(gBoxUtilPanel);
    CtrlIDEdit->setObjectName("CtrlIDEdit");
    CtrlIDEdit->setMaxLength(PanelIdChars);
    // The panel ID stays locked until btnUtilEditClick unlocks it.
    SetEditable(CtrlIDEdit, false);
    new NameKeyFilter(CtrlIDEdit);
    panel->addWidget(CtrlIDEdit, 0, 1);
    panel->addWidget(NamedLabel("Label43", LoadLangString(kSerialLabel) + ": ", gBoxUtilPanel), 1, 0);
    SerialNumberEdit = new QLineEdit("0", gBoxUtilPanel);
    SerialNumberEdit->setObjectName("SerialNumberEdit");
    SerialNumberEdit->setReadOnly(true);
    panel->addWidget(SerialNumberEdit, 1, 1);
    panel->addWidget(NamedLabel("Label42", LoadLangString(kServiceHoursLabel) + ": ", gBoxUtilPanel), 2, 0);
    ServiceHoursEdit = new QLineEdit("0", gBoxUtilPanel);
    ServiceHoursEdit->setObjectName("ServiceHoursEdit");
    ServiceHoursEdit->setReadOnly(true);
    panel->addWidget(ServiceHoursEdit, 2, 1);
    // The gateway mark, battery controls and wireless switch all start hidden; ShowCtrlIdReport
    // sets rzLblGW's visibility.
    rzLblGW = NamedLabel("rzLblGW", LoadLangString(kGatewayOn), gBoxUtilPanel);
    rzLblGW->setVisible(false);
    panel->addWidget(rzLblGW, 3, 0);
    cBoxBatteryMonitoring = new QCheckBox(LoadLangString(kBatteryMonitoring), gBoxUtilPanel);
    cBoxBatteryMonitoring->setObjectName("cBoxBatteryMonitoring");
    cBoxBatteryMonitoring->setChecked(true);
    cBoxBatteryMonitoring->setEnabled(false);
    cBoxBatteryMonitoring->setVisible(false);
    panel->addWidget(cBoxBatteryMonitoring, 4, 0);
    lblBatteryStatus = NamedLabel("lblBatteryStatus", LoadLangString(kBatteryNone), gBoxUtilPanel);
    lblBatteryStatus->setVisible(false);
    panel->addWidget(lblBatteryStatus, 4, 1);
    cBoxWirelessRdrs = new QCheckBox(LoadLangString(kWirelessReaders), gBoxUtilPanel);
    cBoxWirelessRdrs->setObjectName("cBoxWirelessRdrs");
    cBoxWirelessRdrs->setEnabled(false);
    cBoxWirelessRdrs->setVisible(false);
    panel->addWidget(cBoxWirelessRdrs, 5, 0);
    auto* buttons = new QHBoxLayout;
    btnUtilEdit = NamedButton("btnUtilEdit", kEdit, kUtilEditHint, gBoxUtilPanel);
    btnUtilSend = NamedButton("btnUtilSend", kSend, kUtilEditHint + 1, gBoxUtilPanel);
    btnUtilSend->setEnabled(false);
    btnUtilRefresh = NamedButton("btnUtilRefresh", kRefresh, kUtilEditHint + 2, gBoxUtilPanel);
    for (QPushButton* button : { btnUtilEdit, btnUtilSend, btnUtilRefresh })
        buttons->addWidget(button);
    panel->addLayout(buttons, 6, 0, 1, 2);
    util->addWidget(gBoxUtilPanel);
    util->addStretch();

    // The timer is created with a 2000 ms interval and not running. SendPanelData starts it when
    // battery monitoring is on for a gateway panel.
    batTestTimer = new vcl::TTimer(this, 2000, false);
    batTestTimer->SetOnTimer([this] { batTestTimerTimer(); });
    // The reader ID on the Settings tab follows the same length limit and key filter as the panel
    // ID.
    IDEdit->setMaxLength(PanelIdChars);
    new NameKeyFilter(IDEdit);

    connect(RefreshSelfTestBtn, &QPushButton::clicked, this, [this] { RefreshSelfTestBtnClick(); });
    connect(btnUtilEdit, &QPushButton::clicked, this, [this] { btnUtilEditClick(); });
    connect(btnUtilSend, &QPushButton::clicked, this, [this] { btnUtilSendClick(); });
    connect(btnUtilRefresh, &QPushButton::clicked, this, [this] { btnUtilRefreshClick(); });
}

// ---- Self test ----

void TfrmPropQVACB::RefreshSelfTestBtnClick()
{
    // tmrRespond is stopped before its interval changes and started again after the request, so
    // the wait runs the full SelfTestInterval from the request.
    SetBusyCursor();
    SelfTestRepliesDue = 1;
    for (QLabel* label : SelfTestLabels)
        label->setText(LoadLangString(kRefreshing));
    tmrRespond->SetEnabled(false);
    tmrRespond->SetInterval(SelfTestInterval);
    Request(PendingReply::SelfTest);
    tmrRespond->SetEnabled(true);
}

void TfrmPropQVACB::ShowSelfTestReport(const std::uint8_t* m)
{
    // The normal reply wait is restored before the results are shown.
    ClearWaiting(PendingReply::SelfTest);
    tmrRespond->SetEnabled(false);
    tmrRespond->SetInterval(RespondInterval);
    tmrRespond->SetEnabled(true);
    const std::uint8_t flags = m[2];
    const std::uint8_t bits = m[7];
    // Clock RAM, Serial Eprom, RAM, Flash Eprom, System Clock.
    const bool failed[5] = { (bits & 0x10) || (flags & 0x80), (bits & 0x08) != 0, (bits & 0x01) != 0,
        (bits & 0x02) || (flags & 0x40), (bits & 0x04) != 0 };
    // Label i shows Fail when failed[i] is set. For example, bits = 0x08 with flags = 0 fails only
    // the second row, while flags = 0x80 fails the first row whatever byte 7 holds.
    for (int i = 0; i < 5; ++i)
        SelfTestLabels[i]->setText(LoadLangString(failed[i] ? kFail : kPass));
    ReplyCounted(SelfTestRepliesDue);
}

// ---- Panel Data ----

void TfrmPropQVACB::LockPanelData()
{
    // Returns Panel Data to view mode: the caption goes back to Edit, the ID becomes read-only,
    // and the checkboxes and Send are disabled. Both Cancel and a successful Send use this.
    btnUtilEdit->setText(LoadLangString(kEdit));
    SetEditable(CtrlIDEdit, false);
    cBoxBatteryMonitoring->setEnabled(false);
    cBoxWirelessRdrs->setEnabled(false);
    btnUtilSend->setEnabled(false);
}

void TfrmPropQVACB::btnUtilEditClick()
{
    // The Edit button doubles as Cancel, and which role it has is read from its caption.
    if (btnUtilEdit->text() == LoadLangString(kCancel)) {
        LockPanelData();
        return;
    }
    // Without send rights, Edit quietly does nothing; Cancel is still allowed.
    if (!MaySend())
        return;
    btnUtilEdit->setText(LoadLangString(kCancel));
    SetEditable(CtrlIDEdit, true);
    CtrlIDEdit->setFocus();
    cBoxBatteryMonitoring->setEnabled(true);
    cBoxWirelessRdrs->setEnabled(true);
    btnUtilSend->setEnabled(true);
}

void TfrmPropQVACB::btnUtilSendClick()
{
    if (!MaySend()) {
        vcl::MessageDlg(LoadLangString(kNoRights), vcl::MsgKind::Error, vcl::mbOK, this);
        return;
    }
    // The panel ID follows the rule of every name the site keeps; an empty one clears it.
    const QString panelId = CtrlIDEdit->text().trimmed();
    // SiteItemNameRefusal returns the text id of the broken rule, or 0 when the name is accepted,
    // and that id is shown as the message. An empty ID skips the check.
    if (const int refusal = panelId.isEmpty() ? 0 : SiteItemNameRefusal(panelId, FirstReaderImage)) {
        vcl::ShowMessage(LoadLangString(refusal), this);
        CtrlIDEdit->setFocus();
        return;
    }
    // The form is locked again before sending, as after a Cancel.
    LockPanelData();
    btnUtilEdit->setEnabled(true);
    SendPanelData();
    SettingsChanged = true;
    LogActivity(LoadLangString(kSentPanelData) + ReaderName + LoadLangString(kIn) + LocationName);
}

void TfrmPropQVACB::SendPanelData()
{
    comm::TQVProtocolForm* engine = links_.Engine;
    const auto port = static_cast<comm::PortHandle>(Port);
    const bool gateway = GatewayPanel();
    // Battery monitoring is sent only to gateway panels; the ID and wireless switch go to every
    // panel.
    if (engine && gateway)
        engine->TxSetBatteryStatus(port, NodeAddress, cBoxBatteryMonitoring->isChecked());
    // The zero-filled buffer takes the trimmed ID as Latin-1, cut to PanelIdChars bytes. A
    // 25-character ID sends its first 19, and the last byte stays zero.
    std::array<std::uint8_t, PanelIdChars + 1> id {};
    const QByteArray text = CtrlIDEdit->text().trimmed().toLatin1().left(PanelIdChars);
    std::copy(text.begin(), text.end(), id.begin());
    // A hidden wireless checkbox counts as off, whatever its checked state.
    const bool wireless = !cBoxWirelessRdrs->isHidden() && cBoxWirelessRdrs->isChecked();
    if (engine)
        engine->TxSetCtrlIDEx(port, NodeAddress, id, wireless ? 1 : 0);
    // The panel's ID report is requested to show what it stored. A gateway panel is also asked for
    // battery status, and with monitoring on, batTestTimer asks again two seconds later.
    Request(PendingReply::CtrlId);
    if (gateway) {
        Request(PendingReply::Battery);
        if (cBoxBatteryMonitoring->isChecked())
            batTestTimer->SetEnabled(true);
    }
}

void TfrmPropQVACB::btnUtilRefreshClick()
{
    SetBusyCursor();
    // UtilRepliesDue counts the requests made through Request here: a gateway panel needs battery,
    // config and ID, 3 in all; another panel needs config only, 1, because its ID is asked
    // straight through the engine.
    UtilRepliesDue = 0;
    RestartRespondTimer();
    if (GatewayPanel()) {
        Request(PendingReply::Battery);
        ++UtilRepliesDue;
    }
    Request(PendingReply::Config);
    ++UtilRepliesDue;
    if (GatewayPanel()) {
        Request(PendingReply::CtrlId);
        ++UtilRepliesDue;
    } else if (links_.Engine) {
        links_.Engine->TxRequestCtrlID(static_cast<comm::PortHandle>(Port), NodeAddress);
    }
}

void TfrmPropQVACB::batTestTimerTimer()
{
    // Runs only where Gateway() is at least 1; it asks for battery status once and stops itself.
    if (Gateway() < 1)
        return;
    Request(PendingReply::Battery);
    batTestTimer->SetEnabled(false);
}

void TfrmPropQVACB::ShowBatteryStatusReport(const std::uint8_t* m)
{
    ClearWaiting(PendingReply::Battery);
    // Bit 0 of byte 4 says whether monitoring is on. While batTestTimer still runs, the status
    // shows as pending, so the byte 5 level is judged only after the timer has fired.
    const bool monitoring = (m[4] & 1) != 0;
    cBoxBatteryMonitoring->setChecked(monitoring);
    if (!monitoring) {
        lblBatteryStatus->setText(LoadLangString(kBatteryNone));
        SetColour(lblBatteryStatus, Qt::black);
    } else if (batTestTimer->Enabled()) {
        lblBatteryStatus->setText(LoadLangString(kBatteryPending));
        SetColour(lblBatteryStatus, QColor(0, 0, 128));
    } else if (m[5] < BatteryFailedFrom) {
        lblBatteryStatus->setText(LoadLangString(kBatteryHealthy));
        SetColour(lblBatteryStatus, Qt::black);
    } else {
        lblBatteryStatus->setText(LoadLangString(kBatteryFailed));
        SetColour(lblBatteryStatus, Qt::red);
    }
    ReplyCounted(UtilRepliesDue);
}

void TfrmPropQVACB::ShowCtrlIdReport(const std::uint8_t* m)
{
    // answered_ records that this report has come at least once.
    ClearWaiting(PendingReply::CtrlId);
    answered_[static_cast<int>(PendingReply::CtrlId)] = true;
    CtrlIDEdit->setText(ReportText(m, comm::PanelIdLayout::PanelIdAt, comm::PanelIdLayout::PanelIdBytes));
    // Each flag of byte 2 announces one part after the panel ID; each is read where the report carries it.
    const comm::PanelIdLayout parts = comm::PanelIdLayout::Of(m[2]);
    // The serial number text is written only for ModelCode 6 and up, but the gateway mark follows
    // parts.Gateway for any model whose report carries the serial part; without that part the mark
    // is hidden.
    if (parts.SerialAt >= 0) {
        if (ModelCode >= 6)
            SerialNumberEdit->setText(ReportText(m, parts.SerialAt, comm::PanelIdLayout::SerialBytes));
        rzLblGW->setVisible(parts.Gateway);
    } else {
        rzLblGW->setVisible(false);
    }
    if (const int at = parts.ControllerFirmwareAt; at >= 0) {
        // Firmware is big-endian in the two bytes at its offset and formatted by FirmwareText. The
        // title prefix is chosen by ModelCode: one for 5 and up, one for 4, and one for anything
        // lower.
        ControllerFirmware = FirmwareText(m[at] << 8 | m[at + 1]);
        const QString prefix = ModelCode >= 5 ? QStringLiteral("QV-KELD Controller - ")
            : ModelCode == 4                  ? QStringLiteral("QV-LPXE Controller - ")
                                              : QStringLiteral("QV-LPX Controller - ");
        gBoxUtilPanel->setTitle(prefix + LoadLangString(kFirmwareVersion) + " " + ControllerFirmware);
    }
    if (const int at = parts.ExtendedAt; at >= 0) {
        FirmwareUpdatesAvailable = m[at] != 0;
        // The advanced dialog's update box is changed only while that dialog shows this panel.
        if (links_.Advanced && links_.Advanced->Panel == this)
            links_.Advanced->gBoxfwUpdates->setVisible(FirmwareUpdatesAvailable);
        // Bit 0 of the second extended byte sets the wireless switch; the third and fourth
        // extended bytes hold SecondFirmware, big-endian.
        cBoxWirelessRdrs->setChecked((m[at + 1] & 0x01) != 0);
        SecondFirmware = FirmwareText(m[at + 2] << 8 | m[at + 3]);
    }
    // LoadFirmwareDefinitions is a callable that may be empty; it runs after the firmware fields
    // above are updated.
    if (LoadFirmwareDefinitions)
        LoadFirmwareDefinitions();
    ReplyCounted(UtilRepliesDue);
}

// ---- Settings tab: the panel's clock and the reader ID ----

void TfrmPropQVACB::ShowTimeDateReport(const std::uint8_t* m)
{
    // The clock bytes are BCD: day m[8], month m[9], year of century m[10], hour m[6], minute
    // m[5].
    ClearWaiting(PendingReply::TimeDate);
    answered_[static_cast<int>(PendingReply::TimeDate)] = true;
    const int yearOfCentury = BcdToBin(m[10]);
    // Years below 90 fall in the 2000s and others in the 1900s: 0x24 gives 2024, 0x95 gives 1995.
    const QDate date(yearOfCentury + (yearOfCentury < 90 ? 2000 : 1900), BcdToBin(m[9]), BcdToBin(m[8]));
    if (!date.isValid()) {
        // A date that does not exist, such as month 13, shows today's date instead, and the time
        // panel is left as it was.
        pnlDate->setText(QLocale().toString(QDate::currentDate(), QLocale::ShortFormat));
    } else {
        pnlDate->setText(QLocale().toString(date, QLocale::ShortFormat));
        const int hour = BcdToBin(m[6]);
        const int minute = BcdToBin(m[5]);
        // A clock outside the day shows as midnight.
        pnlTime->setText(
            hour > 23 || minute > 59 ? QStringLiteral("00:00") : QString::asprintf("%02d:%02d", hour, minute));
    }
    ReplyCounted(UtilRepliesDue);
}

void TfrmPropQVACB::SetReaderName(const QString& name)
{
    const QString caption = windowTitle();
    // The old name is swapped only when the caption ends with it. Caption "Reader - Door1" with
    // old name "Door1" and new name "Gate" becomes "Reader - Gate"; otherwise the caption stays
    // and only ReaderName changes.
    if (!ReaderName.isEmpty() && caption.endsWith(ReaderName))
        setWindowTitle(caption.left(caption.size() - ReaderName.size()) + name);
    ReaderName = name;
}

void TfrmPropQVACB::ShowReaderIdReport(const std::uint8_t* m)
{
    ClearWaiting(PendingReply::ReaderId);
    answered_[static_cast<int>(PendingReply::ReaderId)] = true;
    // The reader ID is up to 20 bytes from byte 4. The edit shows it as sent, while the caption
    // and ReaderName get it trimmed.
    const QString name = ReportText(m, 4, 20);
    IDEdit->setText(name);
    SetReaderName(name.trimmed());
    ReplyCounted(UtilRepliesDue);
}
