// The Settings page of the Dorvelle 46TQ+ panel dialog: the panel's clock, latch time, timed
// anti-passback, terminal baud rate, device ID, firmware version and icon; the configuration record both
// this page and the Configuration page send; the configuration, time-date and reader ID reports.
#include "config/Prop47TqForm.h"

#include "config/PanelDialogFrame.h"
#include "config/Prop47TqTexts.h"
#include "config/TimeDateForm.h"

#include "comm/DorvelleReports.h"
#include "comm/DorvelleSettings.h"
#include "comm/TQVProtocolForm.h"
#include "services/ExplorerServices.h"
#include "services/SiteTreeNodes.h"
#include "texts/LangStrings.h"

#include "platform/vcl/Clock.h"
#include "platform/vcl/MessageBoxes.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace tqprops;

namespace {

// Passed to setMaxLength, so typed, pasted and report-set text alike is cut to 19 characters.
constexpr int DeviceIdChars = 19;

QLabel* NamedLabel(const char* name, const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

QLineEdit* ViewEdit(const char* name, const QString& text, QWidget* parent)
{
    auto* edit = new QLineEdit(text, parent);
    edit->setObjectName(name);
    return edit;
}

// A zero hintId leaves the button without a tooltip; both caption and hint come from the language
// strings.
QPushButton* PageButton(const char* name, int captionId, int hintId, QWidget* parent)
{
    auto* button = new QPushButton(LoadLangString(captionId), parent);
    button->setObjectName(name);
    if (hintId)
        button->setToolTip(LoadLangString(hintId));
    return button;
}

} // namespace

// A read-only edit shows the button face, an editable one the window colour.
void SetTqEditable(QLineEdit* edit, bool editable)
{
    // Read-only is set here too, so callers need not call setReadOnly themselves; background
    // autofill is on only for the read-only look.
    edit->setReadOnly(!editable);
    edit->setBackgroundRole(editable ? QPalette::Base : QPalette::Button);
    edit->setAutoFillBackground(!editable);
}

// Judges one character by its UTF-16 code. The 'A'..'z' range also takes in the six ASCII
// characters between 'Z' and 'a', such as '_' and '['.
bool DeviceIdCharacter(QChar c)
{
    const ushort code = c.unicode();
    return (code >= 'A' && code <= 'z') || (code >= '0' && code <= '9') || code == ' ';
}

namespace {

// Keeps keys other than "A" to "z", digits and space out of the Device ID, with the message that says so.
class DeviceIdKeys : public QObject {
public:
    // Parented to the edit, so it lives as long as the edit; dialog_ serves only as the parent of
    // the message.
    DeviceIdKeys(QWidget* dialog, QLineEdit* edit)
        : QObject(edit)
        , dialog_(dialog)
    {
        edit->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Keys without text (arrows, Home, End) and backspace and delete pass.
        if (text.isEmpty() || text == "\b" || text == QChar(127) || key->key() == Qt::Key_Backspace
            || key->key() == Qt::Key_Delete)
            return false;
        // Ctrl, Alt and Meta combinations pass unchecked so that editing shortcuts keep working;
        // CheckedDeviceId still checks the whole text at Send.
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            return false;
        // For example, typing "a" or "7" passes, while "-" brings up the message and is swallowed
        // by returning true.
        if (std::all_of(text.begin(), text.end(), DeviceIdCharacter))
            return false;
        vcl::MessageDlg(LoadLangString(kOnlyLettersDigits), vcl::MsgKind::Error, vcl::mbOK, dialog_);
        return true;
    }

private:
    QWidget* dialog_;
};

} // namespace

// Each row advances with the row++ on the last widget placed in it. The page starts locked, so
// every button and edit that LockSettings touches must exist before the call at the end.
void TProp47TqForm::BuildSettingsSheet()
{
    auto* layout = new QGridLayout(SettingsSheet);
    GroupBox5 = new QGroupBox(LoadLangString(kSystemSettingsBox) + ": ", SettingsSheet);
    GroupBox5->setObjectName("GroupBox5");
    auto* grid = new QGridLayout(GroupBox5);
    int row = 0;
    grid->addWidget(NamedLabel("Label10", LoadLangString(kTime) + ": ", GroupBox5), row, 0);
    pnlTime = NamedLabel("pnlTime", QString(), GroupBox5);
    grid->addWidget(pnlTime, row, 1);
    grid->addWidget(NamedLabel("Label13", LoadLangString(kTimeFormat), GroupBox5), row++, 2);
    grid->addWidget(NamedLabel("Label12", LoadLangString(kDate) + ": ", GroupBox5), row, 0);
    pnlDate = NamedLabel("pnlDate", QString(), GroupBox5);
    grid->addWidget(pnlDate, row++, 1);
    grid->addWidget(NamedLabel("Label17", LoadLangString(kLatchTimer) + ": ", GroupBox5), row, 0);
    LatchTimeEdit = ViewEdit("LatchTimeEdit", "0", GroupBox5);
    grid->addWidget(LatchTimeEdit, row, 1);
    grid->addWidget(NamedLabel("Label18", LoadLangString(kSeconds), GroupBox5), row++, 2);
    grid->addWidget(NamedLabel("Label19", LoadLangString(kTimed), GroupBox5), row++, 0);
    grid->addWidget(NamedLabel("Label14", LoadLangString(kAntipassback) + ": ", GroupBox5), row, 0);
    TapbTimeEdit = ViewEdit("TapbTimeEdit", "0", GroupBox5);
    grid->addWidget(TapbTimeEdit, row, 1);
    grid->addWidget(NamedLabel("Label20", LoadLangString(kMinutes), GroupBox5), row++, 2);
    grid->addWidget(NamedLabel("Label21", LoadLangString(kBaudrate) + ": ", GroupBox5), row, 0);
    BaudComboBox = new QComboBox(GroupBox5);
    BaudComboBox->setObjectName("BaudComboBox");
    // The combo's item index is the panel's baud index, so the list keeps the order of
    // DorvelleBaudRates.
    for (int rate : comm::DorvelleBaudRates)
        BaudComboBox->addItem(QString::number(rate));
    grid->addWidget(BaudComboBox, row, 1);
    grid->addWidget(NamedLabel("Label22", LoadLangString(kTerminal), GroupBox5), row++, 2);
    grid->addWidget(NamedLabel("Label23", LoadLangString(kDeviceId) + ": ", GroupBox5), row, 0);
    IDEdit = ViewEdit("IDEdit", QString(), GroupBox5);
    IDEdit->setMaxLength(DeviceIdChars);
    new DeviceIdKeys(this, IDEdit);
    grid->addWidget(IDEdit, row++, 1, 1, 2);
    grid->addWidget(NamedLabel("Label33", LoadLangString(kSoftwareVersion) + ": ", GroupBox5), row, 0);
    SoftwareVersionPanel = NamedLabel("SoftwareVersionPanel", QStringLiteral("1.00"), GroupBox5);
    grid->addWidget(SoftwareVersionPanel, row++, 1);
    layout->addWidget(GroupBox5, 0, 0, 3, 1);

    GroupBox1 = new QGroupBox(LoadLangString(kReaderIcon) + ": ", SettingsSheet);
    GroupBox1->setObjectName("GroupBox1");
    auto* icon = new QHBoxLayout(GroupBox1);
    Image1 = NamedLabel("Image1", QString(), GroupBox1);
    icon->addWidget(Image1);
    BitBtn1 = PageButton("BitBtn1", kChange, 0, GroupBox1);
    icon->addWidget(BitBtn1);
    layout->addWidget(GroupBox1, 0, 1);

    auto* buttons = new QVBoxLayout;
    SettingsEditBtn = PageButton("SettingsEditBtn", kEdit, kSettingsEditHint, SettingsSheet);
    SettingsSendBtn = PageButton("SettingsSendBtn", kSend, kSettingsSendHint, SettingsSheet);
    RefreshBtn = PageButton("RefreshBtn", kRefresh, kRefreshSettingsHint, SettingsSheet);
    btnTimeZones = PageButton("btnTimeZones", kZones, kZonesHint, SettingsSheet);
    btnPropHol = PageButton("btnPropHol", kHolidays, 0, SettingsSheet);
    for (QPushButton* button : { SettingsEditBtn, SettingsSendBtn, RefreshBtn, btnTimeZones, btnPropHol })
        buttons->addWidget(button);
    buttons->addStretch();
    layout->addLayout(buttons, 1, 1);
    LockSettings();

    connect(SettingsEditBtn, &QPushButton::clicked, this, [this] { SettingsEditBtnClick(); });
    connect(SettingsSendBtn, &QPushButton::clicked, this, [this] { SettingsSendBtnClick(); });
    connect(RefreshBtn, &QPushButton::clicked, this, [this] { RefreshBtnClick(); });
    connect(btnTimeZones, &QPushButton::clicked, this, [this] { btnTimeZonesClick(); });
    connect(btnPropHol, &QPushButton::clicked, this, [this] { btnPropHolClick(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(TapbTimeEdit, &QLineEdit::editingFinished, this, [this] { TapbTimeEditExit(); });
}

// Returns to view mode without restoring any values, so text typed before a Cancel stays until the
// next report overwrites it.
void TProp47TqForm::LockSettings()
{
    SettingsEditBtn->setText(LoadLangString(kEdit));
    SettingsSendBtn->setEnabled(false);
    for (QLineEdit* edit : { LatchTimeEdit, TapbTimeEdit, IDEdit })
        SetTqEditable(edit, false);
    IDEdit->setEnabled(false);
    BaudComboBox->setEnabled(false);
}

// One reply is due for each of the three requests: the time-date and reader ID handlers count
// theirs through ReplyCounted, and the configuration handler through CountConfigurationReply. The
// pending flags are set even when no engine is linked.
void TProp47TqForm::RefreshBtnClick()
{
    SetBusyCursor();
    SettingsRepliesDue = 3;
    if (comm::TQVProtocolForm* engine = links_.Engine) {
        const auto port = static_cast<comm::PortHandle>(Port);
        engine->TxRequestConfig(port, NodeId);
        engine->TxRequestTimeDate(port, NodeId);
        engine->TxRequestRdrId(port, NodeId);
    }
    ConfigPending = TimeDatePending = ReaderIdPending = true;
}

// One button does both jobs: its caption decides whether a click cancels or starts editing, so
// kEdit and kCancel must give different text. Cancelling needs no rights; starting to edit does.
void TProp47TqForm::SettingsEditBtnClick()
{
    if (SettingsEditBtn->text() == LoadLangString(kCancel)) {
        LockSettings();
        return;
    }
    if (!MaySend()) {
        vcl::MessageDlg(LoadLangString(kNoRights), vcl::MsgKind::Error, vcl::mbOK, this);
        return;
    }
    SettingsEditBtn->setText(LoadLangString(kCancel));
    SettingsSendBtn->setEnabled(true);
    for (QLineEdit* edit : { LatchTimeEdit, TapbTimeEdit, IDEdit })
        SetTqEditable(edit, true);
    IDEdit->setEnabled(true);
    BaudComboBox->setEnabled(true);
}

// Only checks an editable field; text that is not a number passes here and is caught by
// CheckedNumber at Send. refusingExit_ stops a second run while the message box has focus and ends
// editing again. A number above DorvelleMaxMinutesOrSeconds clears the field and puts focus back;
// true means the value may stay.
bool TProp47TqForm::TapbTimeEditExit()
{
    if (TapbTimeEdit->isReadOnly() || refusingExit_)
        return true;
    bool ok = false;
    const int minutes = TapbTimeEdit->text().trimmed().toInt(&ok);
    if (!ok || minutes <= comm::DorvelleMaxMinutesOrSeconds)
        return true;
    refusingExit_ = true;
    TapbTimeEdit->clear();
    vcl::MessageDlg("0 - 30 " + LoadLangString(kMinutes), vcl::MsgKind::Error, vcl::mbOK, this);
    TapbTimeEdit->setFocus();
    refusingExit_ = false;
    return false;
}

// Reads both the Settings and the Configuration page and stops at the first field CheckedNumber
// refuses. The order is anti-passback, latch, limited-use start, limited-use end, then the forgive
// hour only when daily anti-passback is on; with it off, ForgiveHour is not assigned. Nothing is
// sent from here.
std::optional<comm::DorvelleSettings> TProp47TqForm::CheckedSettings()
{
    comm::DorvelleSettings settings;
    const auto apb = CheckedNumber(this, TapbTimeEdit, 0, comm::DorvelleMaxMinutesOrSeconds);
    if (!apb)
        return std::nullopt;
    const auto latch = CheckedNumber(this, LatchTimeEdit, 0, comm::DorvelleMaxMinutesOrSeconds);
    if (!latch)
        return std::nullopt;
    const auto start = CheckedNumber(this, LimUseStartEdit, 0, comm::DorvelleTopCard);
    if (!start)
        return std::nullopt;
    const auto end = CheckedNumber(this, LimUseEndEdit, 0, comm::DorvelleTopCard);
    if (!end)
        return std::nullopt;
    settings.TimedApbMinutes = *apb;
    settings.LatchSeconds = *latch;
    settings.LimitedUseStart = *start;
    settings.LimitedUseEnd = *end;
    settings.RemoteReaderType = RemoteReaderType;
    // A combo showing no rate, index -1, keeps the index the panel last reported, so a Send never
    // changes a rate the list cannot show.
    settings.BaudIndex = BaudComboBox->currentIndex() < 0 ? ReportedBaudIndex : BaudComboBox->currentIndex();
    if (DailyRAPBOnButton->isChecked()) {
        const auto hour = CheckedNumber(this, DialyRAPBHourEdit, 0, 23);
        if (!hour)
            return std::nullopt;
        settings.ForgiveHour = *hour;
    }
    return settings;
}

// Trims first, so spaces at the ends don't count. An empty or all-space name is refused, as is any
// pasted character that DeviceIdCharacter rejects.
bool TProp47TqForm::CheckedDeviceId()
{
    const QString name = IDEdit->text().trimmed();
    if (!name.isEmpty() && std::all_of(name.begin(), name.end(), DeviceIdCharacter))
        return true;
    vcl::MessageDlg(LoadLangString(kOnlyLettersDigits), vcl::MsgKind::Error, vcl::mbOK, this);
    IDEdit->setFocus();
    return false;
}

void TProp47TqForm::SendConfiguration(const comm::DorvelleSettings& settings)
{
    // Sends the ten-byte record, then asks for the configuration back; that report clears
    // ConfigPending. The range title is updated from the edits at once, before any reply.
    const std::array<std::uint8_t, 10> record = settings.Encode();
    if (comm::TQVProtocolForm* engine = links_.Engine) {
        const auto port = static_cast<comm::PortHandle>(Port);
        engine->TxSetConfig(port, NodeId, 0, record);
        engine->TxRequestConfig(port, NodeId);
    }
    ConfigPending = true;
    ShowLimitedUseRange();
}

// Checks and sends the configuration alone. It returns false when a field was refused, and then
// nothing went out.
bool TProp47TqForm::SendConfiguration()
{
    const std::optional<comm::DorvelleSettings> settings = CheckedSettings();
    if (settings)
        SendConfiguration(*settings);
    return settings.has_value();
}

void TProp47TqForm::ShowLimitedUseRange()
{
    // LimUseBox is null until its page has been built. The title reads box, range, start, the
    // to-text, then end, with no spaces added around the to-text.
    if (LimUseBox)
        LimUseBox->setTitle(LoadLangString(kLimUseBox) + " - " + LoadLangString(kRange) + " "
            + LimUseStartEdit->text() + LoadLangString(kTo) + LimUseEndEdit->text());
}

void TProp47TqForm::SendReaderIdChange()
{
    const QString name = IDEdit->text().trimmed();
    // ReaderName holds the trimmed name from the last reader ID report, so an unchanged name sends
    // nothing and asks for no readback.
    if (name == ReaderName)
        return;
    // The main window's list shows the new name too.
    if (links_.Explorer && links_.Explorer->RenameReader(Port, ReaderName, name, NodeId, LocationName, IconImageIndex)
        && SelectedTreeNode)
        links_.Explorer->FillListView(SelectedTreeNode);
    // The report tells which name the panel holds now, refused or not.
    if (links_.Engine)
        links_.Engine->TxRequestRdrId(static_cast<comm::PortHandle>(Port), NodeId);
    ReaderIdPending = true;
}

// The device ID is checked first, then the settings. Only then is the page locked and the messages
// sent: time synch, configuration, and the name change if any. SettingsChanged and the log entry
// follow whether or not an engine is linked.
void TProp47TqForm::SettingsSendBtnClick()
{
    if (!MaySend()) {
        vcl::MessageDlg(LoadLangString(kNoRights), vcl::MsgKind::Error, vcl::mbOK, this);
        return;
    }
    // Every field is checked before the first message; a refusal leaves the page in edit mode.
    if (!CheckedDeviceId())
        return;
    const std::optional<comm::DorvelleSettings> settings = CheckedSettings();
    if (!settings)
        return;
    LockSettings();
    if (links_.TimeDate)
        links_.TimeDate->SendTimeSynch();
    SendConfiguration(*settings);
    SendReaderIdChange();
    SettingsChanged = true;
    LogActivity(LoadLangString(kSentSettings) + ReaderInLocation());
}

// A report that Read refuses, or one for another node, is dropped and ConfigPending stays set.
void TProp47TqForm::ShowConfigurationReport(const std::uint8_t* m)
{
    const auto report = comm::DorvelleConfigReport::Read(m, ReportLength);
    if (!report || report->Node != NodeId)
        return;
    ConfigPending = false;
    PanelSerialNumber = QString::fromLatin1(report->SerialNumber.c_str());
    if (SerialNumberEdit)
        SerialNumberEdit->setText(PanelSerialNumber);
    FirmwareRevision = report->FirmwareRevision;
    // The revision is in hundredths: for example, 123 shows as "1.23".
    SoftwareVersionPanel->setText(QString::asprintf("%.2f", FirmwareRevision / 100.0));
    ApplyFirmwareGates();
    // The panel counts service hours in fours: that is what is shown.
    if (ServiceHoursEdit)
        ServiceHoursEdit->setText(QString::number(report->ServiceHours));

    const comm::DorvelleSettings& settings = report->Settings;
    TapbTimeEdit->setText(QString::number(settings.TimedApbMinutes));
    LatchTimeEdit->setText(QString::number(settings.LatchSeconds));
    // Type 1 checks the In button, 2 the Out button, and any other value None.
    RemoteReaderType = settings.RemoteReaderType;
    (RemoteReaderType == 1 ? RemoteInButton : RemoteReaderType == 2 ? RemoteOutButton : RemoteNoneButton)
        ->setChecked(true);
    ReportedBaudIndex = settings.BaudIndex;
    // An index the list lacks shows no rate; a Send then keeps the reported index.
    BaudComboBox->setCurrentIndex(comm::DorvelleBaudRate(settings.BaudIndex) ? settings.BaudIndex : -1);
    LimUseStartEdit->setText(QString::number(settings.LimitedUseStart));
    LimUseEndEdit->setText(QString::number(settings.LimitedUseEnd));
    ShowLimitedUseRange();
    // With no forgive hour the field shows "00" and Off is checked; a Send then leaves ForgiveHour
    // unassigned, since CheckedSettings reads the hour only when On is checked.
    if (settings.ForgiveHour) {
        DialyRAPBHourEdit->setText(QString::number(*settings.ForgiveHour));
        DailyRAPBOnButton->setChecked(true);
    } else {
        DialyRAPBHourEdit->setText(QStringLiteral("00"));
        DailyRAPBOffButton->setChecked(true);
    }
    CountConfigurationReply();
}

void TProp47TqForm::ShowTimeDateReport(const std::uint8_t* m)
{
    // The flag is cleared even for a report that cannot be read. Such a report, or a date QDate
    // rejects such as month 13, shows the computer's date, leaves the time as it was and counts no
    // reply.
    TimeDatePending = false;
    const auto clock = comm::DorvelleTimeDate::Read(m, ReportLength);
    const QDate date = clock ? QDate(clock->Year, clock->Month, clock->Day) : QDate();
    if (!date.isValid()) {
        pnlDate->setText(QLocale().toString(vcl::Now().date(), QLocale::ShortFormat));
        return;
    }
    pnlDate->setText(QLocale().toString(date, QLocale::ShortFormat));
    // A time that ValidTime refuses shows as "00:00".
    pnlTime->setText(clock->ValidTime() ? QString::asprintf("%02d:%02d", clock->Hour, clock->Minute)
                                        : QStringLiteral("00:00"));
    ReplyCounted(SettingsRepliesDue);
}

void TProp47TqForm::ShowReaderIdReport(const std::uint8_t* m)
{
    // An unreadable report is dropped and ReaderIdPending stays set.
    const auto name = comm::ReadDorvelleReaderName(m, ReportLength);
    if (!name)
        return;
    ReaderIdPending = false;
    IDEdit->setText(QString::fromLatin1(name->c_str()));
    // ReaderName is read back from the edit after its 19-character limit and a trim, so
    // SendReaderIdChange compares against exactly what the field shows.
    ReaderName = IDEdit->text().trimmed();
    ReplyCounted(SettingsRepliesDue);
}
