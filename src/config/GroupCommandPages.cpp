// The group-wide panel commands of the reader-group dialog: the Cards page (program a card range into a
// time zone, program limited-use cards), the Configuration page (the configuration record for each member
// reader, the door-schedule override) and the Transactions page (the excluded event types). A reader group
// is reached at its group address on every open link, a connection group at node 0 on its own link; the
// configuration goes to each member by its own link and node. The readers confirm none of these.
#include "config/PropGrpForm.h"
#include "config/PropGrpFormParts.h"

#include "comm/NetMessage.h"
#include "comm/PanelConfigRecord.h"
#include "comm/TQVProtocolForm.h"
#include "config/CardNumberText.h"
#include "services/ExplorerServices.h"
#include "services/MainFormState.h"
#include "services/MainShell.h"
#include "services/SiteTreeNodes.h"

#include "data/DataModule.h"
#include "texts/LangStrings.h"

#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Wait.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeWidgetItem>
#include <QVBoxLayout>

#include <algorithm>

using namespace propgrp;

namespace {

// The Transactions list shows types 0 to 87. Their bits fit the 12-byte bitmap of
// btnSendTransTypesClick, which has room for 96, so its last byte stays 0.
constexpr int TransactionTypeCount = 88;
// Type t is named by text TransactionTypeText + t, so the type names are consecutive texts.
constexpr int TransactionTypeText = 1000;
// ProgLimUseValueEditExit clamps to this value, RzDateTimeEdit1Change caps its result at it, and
// ProgLimUseBtnClick refuses anything above it.
constexpr int MaxLimitedUseValue = 500;
// The Cards page refuses an end more than 4000 above the start. The Configuration page refuses one
// 4000 or more above it.
constexpr int MaxLimitedUseRange = 4000;
constexpr int HighestZone = 15;
// Bounds both LatchTimeEdit seconds and TapbTimeEdit minutes before they go into the configuration
// record.
constexpr int MaxMinutesOrSeconds = 30;
constexpr int HighestForgiveHour = 24;
// The pause between the two sends of the door mode and of the event bitmap.
constexpr int RepeatPauseMs = 1000;
constexpr int DefaultTerminalBaud = 4; // "38400"
constexpr std::uint8_t DoorScheduleEnabled = 0x20;
constexpr std::uint8_t DoorScheduleDisabled = 0x30;

// Texts.
constexpr int kTimeZone = 157;
constexpr int kStart = 1672;
constexpr int kEnd = 1673;
constexpr int kValue = 420;
constexpr int kInvalidZone = 429;
constexpr int kZoneAbove15 = 430;
constexpr int kCardAbove65535 = 435;
constexpr int kStartInvalid = 4398;
constexpr int kEndInvalid = 4399;
constexpr int kEndLessThanStart = 4400;
constexpr int kLimUseOver4000 = 4188;
constexpr int kStartAboveEnd = 4190;
constexpr int kSeconds = 1755;
constexpr int kMinutes = 1758;
constexpr int kNoLocationConnected = 270;
constexpr int kQueued = 4840; // the readers do not confirm
constexpr int kRateTooFast = 4841; // a 46TQ+ member
constexpr const char* ResetQuestion = "This will reset any reader specific settings with the ones shown, are you sure?";


QLineEdit* Edit(const char* name, const QString& text, QWidget* parent)
{
    return Named(new QLineEdit(text, parent), name);
}

// A whole number lo..hi typed into the edit, blanks around it ignored; none for anything else.
std::optional<int> NumberIn(const QLineEdit* edit, int lo, int hi)
{
    bool ok = false;
    const int value = edit->text().trimmed().toInt(&ok);
    if (!ok || value < lo || value > hi)
        return std::nullopt;
    return value;
}

// Refuses an entry: the message, the focus into the edit (cleared first when asked).
void Refuse(QWidget* parent, QLineEdit* edit, const QString& text, bool clear = false)
{
    // The edit is cleared and focused before the message box opens, so the operator is back in it
    // after closing the box.
    if (clear)
        edit->clear();
    edit->setFocus();
    vcl::MessageDlg(text, vcl::MsgKind::Error, vcl::mbOK, parent);
}

// A card number of a card edit, or the refusal of the edit with the text for an empty or wrong entry.
std::optional<quint16> CardOf(QWidget* parent, QLineEdit* edit, int invalidText)
{
    // A number too large for a card always gets the above-65535 text. Any other invalid state gets
    // the caller's text for that edit.
    const CardText card = ReadCardText(edit->text());
    if (card.State == CardTextState::Valid)
        return card.Number;
    Refuse(parent, edit, Text(card.State == CardTextState::OutOfRange ? kCardAbove65535 : invalidText));
    return std::nullopt;
}

QString RangeText(int hi, int unitText)
{
    // Example: RangeText(30, kMinutes) gives "0 - 30 " followed by the minutes text.
    return QString("0 - %1 ").arg(hi) + Text(unitText);
}

} // namespace

// The three pages are built with their default entries and added to PageControl1. Then the
// buttons, radios and some of the edits are wired to their handlers. ShowCommandPages later shows
// or hides the three tabs together.
void TPropGrpForm::BuildCommandPages()
{
    // Cards page.
    tsCards = Named(new QWidget, "tsCards");
    auto* cardsColumn = new QVBoxLayout(tsCards);
    auto* zoneBox = new QGroupBox(Text(1671), tsCards);
    auto* zone = new QGridLayout(zoneBox);
    TimeZoneEdit = Edit("TimeZoneEdit", "01", zoneBox);
    StartCardEdit = Edit("StartCardEdit", "00001", zoneBox);
    EndCardEdit = Edit("EndCardEdit", "65503", zoneBox);
    SendProgCardsBtn = Named(new QPushButton(Text(1700), zoneBox), "SendProgCardsBtn");
    SendProgCardsBtn->setToolTip(Text(1701));
    zone->addWidget(new QLabel(Text(kTimeZone, ": "), zoneBox), 0, 0);
    zone->addWidget(TimeZoneEdit, 0, 1);
    zone->addWidget(new QLabel(Text(kStart, ": "), zoneBox), 1, 0);
    zone->addWidget(StartCardEdit, 1, 1);
    zone->addWidget(new QLabel(Text(kEnd, ": "), zoneBox), 2, 0);
    zone->addWidget(EndCardEdit, 2, 1);
    zone->addWidget(SendProgCardsBtn, 3, 1);
    cardsColumn->addWidget(zoneBox);

    auto* limUseBox = new QGroupBox(Text(1674), tsCards);
    auto* limUse = new QGridLayout(limUseBox);
    // Each limited-use kind gets its own row in column 0. The row order matches the kind number
    // its click handler sets, from DaysButton 0 to NoneButton 5.
    const auto kindButton = [&](const char* name, int caption, int row) {
        auto* button = Named(new QRadioButton(Text(caption), limUseBox), name);
        limUse->addWidget(button, row, 0);
        return button;
    };
    DaysButton = kindButton("DaysButton", 1675, 0);
    DaysAfterButton = kindButton("DaysAfterButton", 1676, 1);
    WeeksButton = kindButton("WeeksButton", 1677, 2);
    UsesButton = kindButton("UsesButton", 1678, 3);
    CounterButton = kindButton("CounterButton", 1679, 4);
    NoneButton = kindButton("NoneButton", 1680, 5);
    ProgLimUseStartEdit = Edit("ProgLimUseStartEdit", QString(), limUseBox);
    ProgLimUseEndEdit = Edit("ProgLimUseEndEdit", QString(), limUseBox);
    ProgLimUseValueEdit = Edit("ProgLimUseValueEdit", "500", limUseBox);
    // Once a kind is clicked, the date edit is shown only for kinds 0 and 2; a changed date fills
    // the value edit through RzDateTimeEdit1Change.
    RzDateTimeEdit1 = Named(new QDateEdit(limUseBox), "RzDateTimeEdit1");
    RzDateTimeEdit1->setCalendarPopup(true);
    ProgLimUseBtn = Named(new QPushButton(Text(1702), limUseBox), "ProgLimUseBtn");
    ProgLimUseBtn->setToolTip(Text(1703));
    limUse->addWidget(new QLabel(Text(kStart, ": "), limUseBox), 0, 1);
    limUse->addWidget(ProgLimUseStartEdit, 0, 2);
    limUse->addWidget(new QLabel(Text(kEnd, ": "), limUseBox), 1, 1);
    limUse->addWidget(ProgLimUseEndEdit, 1, 2);
    limUse->addWidget(new QLabel(Text(kValue, ": "), limUseBox), 2, 1);
    limUse->addWidget(ProgLimUseValueEdit, 2, 2);
    limUse->addWidget(RzDateTimeEdit1, 3, 2);
    limUse->addWidget(ProgLimUseBtn, 5, 2);
    cardsColumn->addWidget(limUseBox);
    PageControl1->addTab(tsCards, Text(1670));

    // Configuration page.
    tsConfiguration = Named(new QWidget, "tsConfiguration");
    auto* configColumn = new QVBoxLayout(tsConfiguration);
    auto* configBox = new QGroupBox(Text(1839), tsConfiguration);
    auto* config = new QGridLayout(configBox);
    auto* rangeBox = new QGroupBox(Text(1842) + " - QV-LPX/46TQ+", configBox);
    auto* range = new QGridLayout(rangeBox);
    LimUseStartEdit = Edit("LimUseStartEdit", "00001", rangeBox);
    LimUseEndEdit = Edit("LimUseEndEdit", "04000", rangeBox);
    range->addWidget(new QLabel(Text(kStart, ": "), rangeBox), 0, 0);
    range->addWidget(LimUseStartEdit, 0, 1);
    range->addWidget(new QLabel(Text(kEnd, ": "), rangeBox), 1, 0);
    range->addWidget(LimUseEndEdit, 1, 1);
    config->addWidget(rangeBox, 0, 0);

    auto* forgiveBox = new QGroupBox(Text(1843), configBox);
    auto* forgive = new QGridLayout(forgiveBox);
    RAPBOffButton = Named(new QRadioButton(Text(1844), forgiveBox), "RAPBOffButton");
    RAPBOnButton = Named(new QRadioButton(Text(1845), forgiveBox), "RAPBOnButton");
    // With RAPBOffButton checked, the record carries ForgiveHourOff and the hour edit is neither
    // checked nor read at send time.
    RAPBOffButton->setChecked(true);
    DialyRAPBHourEdit = Edit("DialyRAPBHourEdit", "00", forgiveBox);
    forgive->addWidget(RAPBOffButton, 0, 0);
    forgive->addWidget(RAPBOnButton, 1, 0);
    forgive->addWidget(new QLabel(Text(1846, ":"), forgiveBox), 0, 1);
    forgive->addWidget(DialyRAPBHourEdit, 0, 2);
    forgive->addWidget(new QLabel(Text(1838), forgiveBox), 0, 3);
    config->addWidget(forgiveBox, 0, 1);

    auto* remoteBox = new QGroupBox(Text(1849) + " - 46TQ+", configBox);
    auto* remote = new QVBoxLayout(remoteBox);
    RemoteNoneButton = Named(new QRadioButton(Text(1680), remoteBox), "RemoteNoneButton");
    RemoteInButton = Named(new QRadioButton(Text(1850), remoteBox), "RemoteInButton");
    RemoteOutButton = Named(new QRadioButton(Text(1851), remoteBox), "RemoteOutButton");
    RemoteNoneButton->setChecked(true);
    for (QRadioButton* button : { RemoteNoneButton, RemoteInButton, RemoteOutButton })
        remote->addWidget(button);
    config->addWidget(remoteBox, 1, 0);

    auto* generalBox = new QGroupBox(Text(1920), configBox);
    auto* general = new QGridLayout(generalBox);
    LatchTimeEdit = Edit("LatchTimeEdit", "3", generalBox);
    TapbTimeEdit = Edit("TapbTimeEdit", "30", generalBox);
    BaudComboBox = Named(new QComboBox(generalBox), "BaudComboBox");
    BaudComboBox->addItems({ "2400", "4800", "9600", "19200", "38400", "57600", "115200" });
    // BuildGroupConfigRecord passes the index, not the text, to TerminalBaudCodeFor, so the order
    // of the items below matters.
    BaudComboBox->setCurrentIndex(DefaultTerminalBaud);
    cBoxLatchPol = Named(new QCheckBox("Latch Relay NC", generalBox), "cBoxLatchPol");
    cmbReaderMode = Named(new QComboBox(generalBox), "cmbReaderMode");
    cmbReaderMode->addItems({ "Cards Only", "Cards + PIN" });
    general->addWidget(new QLabel(Text(1754, ": "), generalBox), 0, 0);
    general->addWidget(LatchTimeEdit, 0, 1);
    general->addWidget(new QLabel(Text(kSeconds), generalBox), 0, 2);
    general->addWidget(new QLabel(Text(1756) + " " + Text(1757), generalBox), 1, 0);
    general->addWidget(TapbTimeEdit, 1, 1);
    general->addWidget(new QLabel(Text(kMinutes), generalBox), 1, 2);
    general->addWidget(new QLabel(Text(151, ": "), generalBox), 2, 0);
    general->addWidget(BaudComboBox, 2, 1);
    general->addWidget(new QLabel(Text(1759), generalBox), 2, 2);
    general->addWidget(cBoxLatchPol, 3, 0);
    general->addWidget(cmbReaderMode, 3, 1);
    config->addWidget(generalBox, 1, 1);
    ConfigSendBtn = Named(new QPushButton(Text(1802), configBox), "ConfigSendBtn");
    ConfigSendBtn->setToolTip(Text(1921));
    config->addWidget(ConfigSendBtn, 2, 1);
    configColumn->addWidget(configBox);

    auto* scheduleBox = new QGroupBox(Text(4118), tsConfiguration);
    auto* schedule = new QHBoxLayout(scheduleBox);
    chkDoorScheduleDisabled = Named(new QCheckBox(Text(4057), scheduleBox), "chkDoorScheduleDisabled");
    btnSendDZD = Named(new QPushButton(Text(1802), scheduleBox), "btnSendDZD");
    schedule->addWidget(chkDoorScheduleDisabled);
    schedule->addWidget(btnSendDZD);
    configColumn->addWidget(scheduleBox);
    PageControl1->addTab(tsConfiguration, Text(1839));

    // Transactions page.
    tsTransactions = Named(new QWidget, "tsTransactions");
    auto* eventBox = new QGroupBox(Text(4060), tsTransactions);
    auto* events = new QVBoxLayout(eventBox);
    chkLstBxTransTypes = Named(new QListWidget(eventBox), "chkLstBxTransTypes");
    // Each row index equals its type number; btnSendTransTypesClick relies on this when it sets
    // the bits.
    for (int type = 0; type < TransactionTypeCount; ++type) {
        auto* item = new QListWidgetItem(
            Text(160) + " " + QString::number(type) + ": " + LoadLangString(TransactionTypeText + type), chkLstBxTransTypes);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    btnSendTransTypes = Named(new QPushButton(Text(1802), eventBox), "btnSendTransTypes");
    events->addWidget(chkLstBxTransTypes);
    events->addWidget(btnSendTransTypes);
    (new QVBoxLayout(tsTransactions))->addWidget(eventBox);
    PageControl1->addTab(tsTransactions, Text(950));

    connect(SendProgCardsBtn, &QPushButton::clicked, this, &TPropGrpForm::SendProgCardsBtnClick);
    connect(ProgLimUseBtn, &QPushButton::clicked, this, &TPropGrpForm::ProgLimUseBtnClick);
    connect(DaysButton, &QRadioButton::clicked, this, &TPropGrpForm::DaysButtonClick);
    connect(DaysAfterButton, &QRadioButton::clicked, this, &TPropGrpForm::DaysAfterButtonClick);
    connect(WeeksButton, &QRadioButton::clicked, this, &TPropGrpForm::WeeksButtonClick);
    connect(UsesButton, &QRadioButton::clicked, this, &TPropGrpForm::UsesButtonClick);
    connect(CounterButton, &QRadioButton::clicked, this, &TPropGrpForm::CounterButtonClick);
    connect(NoneButton, &QRadioButton::clicked, this, &TPropGrpForm::NoneButtonClick);
    connect(ProgLimUseValueEdit, &QLineEdit::editingFinished, this, &TPropGrpForm::ProgLimUseValueEditExit);
    connect(ProgLimUseStartEdit, &QLineEdit::editingFinished, this, &TPropGrpForm::ProgLimUseStartEditExit);
    connect(RzDateTimeEdit1, &QDateEdit::dateChanged, this, &TPropGrpForm::RzDateTimeEdit1Change);
    connect(ConfigSendBtn, &QPushButton::clicked, this, &TPropGrpForm::ConfigSendBtnClick);
    connect(RemoteNoneButton, &QRadioButton::clicked, this, &TPropGrpForm::RemoteNoneButtonClick);
    connect(RemoteInButton, &QRadioButton::clicked, this, &TPropGrpForm::RemoteInButtonClick);
    connect(RemoteOutButton, &QRadioButton::clicked, this, &TPropGrpForm::RemoteOutButtonClick);
    connect(TapbTimeEdit, &QLineEdit::editingFinished, this, &TPropGrpForm::TapbTimeEditExit);
    connect(DialyRAPBHourEdit, &QLineEdit::editingFinished, this, &TPropGrpForm::DialyRAPBHourEditExit);
    connect(btnSendDZD, &QPushButton::clicked, this, &TPropGrpForm::btnSendDZDClick);
    connect(btnSendTransTypes, &QPushButton::clicked, this, &TPropGrpForm::btnSendTransTypesClick);
}

void TPropGrpForm::ShowCommandPages(bool shown)
{
    // The three tabs are hidden or shown together, each looked up by its current index.
    for (QWidget* page : { tsCards, tsConfiguration, tsTransactions })
        PageControl1->setTabVisible(PageControl1->indexOf(page), shown);
}

bool TPropGrpForm::MaySendToGroup(int& port, int& node)
{
    // Without full rights, the method returns false with no message and no lookup.
    return FullRights() && ReachGroup(port, node);
}

bool TPropGrpForm::ReachGroup(int& port, int& node)
{
    // A missing engine, an unfound row or a different location fail silently. Only a failed
    // GroupAddress lookup reports that no location is connected.
    if (!Engine || !rowFound_ || !SameLocation())
        return false;
    if (GroupAddress(port, node))
        return true;
    vcl::MessageDlg(Text(kNoLocationConnected), vcl::MsgKind::Error, vcl::mbOK, this);
    return false;
}

void TPropGrpForm::ReportQueued()
{
    vcl::MessageDlg(Text(kQueued), vcl::MsgKind::Information, vcl::mbOK, this);
}

void TPropGrpForm::PauseBetweenSends()
{
    vcl::Delay(RepeatPauseMs);
}

// ---- Program Cards into a Time Zone ----

void TPropGrpForm::SendProgCardsBtnClick()
{
    int port = 0;
    int node = 0;
    if (!MaySendToGroup(port, node))
        return;
    // A zone the readers have not, a card number that does not fit or a reversed range is refused, never cut.
    bool numeric = false;
    // Checks run in order: zone, start card, end card, then the range. The first failure stops the
    // send, with the focus in that edit. Example: zone "16" gets the above-15 text, while "-1" or
    // "x" get the invalid-zone text.
    const int zone = TimeZoneEdit->text().trimmed().toInt(&numeric);
    if (!numeric || zone < 0) {
        Refuse(this, TimeZoneEdit, Text(kInvalidZone));
        return;
    }
    if (zone > HighestZone) {
        Refuse(this, TimeZoneEdit, Text(kZoneAbove15));
        return;
    }
    const std::optional<quint16> first = CardOf(this, StartCardEdit, kStartInvalid);
    if (!first)
        return;
    const std::optional<quint16> last = CardOf(this, EndCardEdit, kEndInvalid);
    if (!last)
        return;
    // Equal start and end pass, giving a range of one card.
    if (*first > *last) {
        Refuse(this, EndCardEdit, Text(kEndLessThanStart));
        return;
    }
    const QString consequences = Text(447) + Text(448) + Text(449);
    // With GroupNumber 0 the warning names the connected location instead of the group.
    const QString warning = GroupNumber != 0
        ? Text(445) + GroupName.trimmed() + Text(446) + consequences
        : Text(450) + ConnectedLocationName() + "\n" + consequences;
    if (vcl::MessageDlg(warning, vcl::MsgKind::Warning, vcl::mbOKCancel, this) != vcl::mrOk)
        return;
    Engine->TxProgCards(static_cast<comm::PortHandle>(port), static_cast<std::uint8_t>(node), *first, *last,
        static_cast<std::uint8_t>(zone), false);
    ReportQueued();
    // After the command is queued, the connected location is marked as needing a full send.
    if (explorer_)
        explorer_->MarkFullSendNeeded(ConnectedLocationName());
}

// ---- Program Limited Use Cards ----

void TPropGrpForm::SetLimitedUseKind(quint8 kind)
{
    LimitedUseKind = kind;
    // Kinds 0 to 3 take a value; kinds 4 and 5 make the value edit read-only. The date edit shows
    // only for kinds 0 and 2.
    SetWritable(ProgLimUseValueEdit, kind <= 3);
    RzDateTimeEdit1->setVisible(kind == 0 || kind == 2);
}

void TPropGrpForm::DaysButtonClick()
{
    SetLimitedUseKind(0);
}

void TPropGrpForm::DaysAfterButtonClick()
{
    SetLimitedUseKind(1);
}

void TPropGrpForm::WeeksButtonClick()
{
    SetLimitedUseKind(2);
}

void TPropGrpForm::UsesButtonClick()
{
    SetLimitedUseKind(3);
}

void TPropGrpForm::CounterButtonClick()
{
    SetLimitedUseKind(4);
}

void TPropGrpForm::NoneButtonClick()
{
    SetLimitedUseKind(5);
}

void TPropGrpForm::ProgLimUseValueEditExit()
{
    bool numeric = false;
    // Only a number above 500 is clamped, e.g. "750" becomes "500". Non-numbers and negatives stay
    // until ProgLimUseBtnClick refuses them.
    if (ProgLimUseValueEdit->text().trimmed().toInt(&numeric) > MaxLimitedUseValue && numeric)
        ProgLimUseValueEdit->setText(QString::number(MaxLimitedUseValue));
}

void TPropGrpForm::ProgLimUseStartEditExit()
{
    // An empty end takes the start, so one card needs only the start typed.
    if (ProgLimUseEndEdit->text().isEmpty())
        ProgLimUseEndEdit->setText(ProgLimUseStartEdit->text());
}

void TPropGrpForm::RzDateTimeEdit1Change()
{
    // Example: a date 13 days ahead gives n = 14. Kind 0 writes 14 and kind 2 writes 14 / 7 = 2. A
    // past date writes 0, and a date 800 days ahead writes 500. Any kind other than 0 divides by
    // 7.
    const qint64 days = QDate::currentDate().daysTo(RzDateTimeEdit1->date());
    if (days < 0) {
        ProgLimUseValueEdit->setText("0");
        return;
    }
    const qint64 n = days + 1; // today counts as 1
    const qint64 value = LimitedUseKind == 0 ? n : n / 7;
    ProgLimUseValueEdit->setText(QString::number(std::min<qint64>(value, MaxLimitedUseValue)));
}

void TPropGrpForm::ProgLimUseBtnClick()
{
    int port = 0;
    int node = 0;
    if (!MaySendToGroup(port, node))
        return;
    const std::optional<quint16> start = CardOf(this, ProgLimUseStartEdit, kStartInvalid);
    if (!start)
        return;
    const std::optional<quint16> end = CardOf(this, ProgLimUseEndEdit, kEndInvalid);
    if (!end)
        return;
    if (*start > *end) {
        Refuse(this, ProgLimUseEndEdit, Text(kEndLessThanStart));
        return;
    }
    // Example: start 1 and end 4001 pass with a span of 4000; end 4002 is refused.
    if (*end - *start > MaxLimitedUseRange) {
        Refuse(this, ProgLimUseStartEdit, Text(kLimUseOver4000));
        return;
    }
    // The value must be a whole number from 0 to 500; the refusal shows that range.
    const std::optional<int> value = NumberIn(ProgLimUseValueEdit, 0, MaxLimitedUseValue);
    if (!value) {
        Refuse(this, ProgLimUseValueEdit, Text(kValue, ": ") + QString("0 - %1").arg(MaxLimitedUseValue));
        return;
    }
    // GroupNumber 0 gets a question of its own, without the group name.
    const QString question = GroupNumber != 0 ? Text(453) + GroupName.trimmed() + Text(454) : Text(452);
    if (vcl::MessageDlg(question, vcl::MsgKind::Confirmation, vcl::mbOKCancel, this) != vcl::mrOk)
        return;
    // LimitedUseKind is the kind that was last set through SetLimitedUseKind.
    Engine->TxProgLimUse(static_cast<comm::PortHandle>(port), static_cast<std::uint8_t>(node), LimitedUseKind, *start,
        *end, static_cast<std::uint16_t>(*value));
    ReportQueued();
    // The activity log records the card range and the connected location.
    DM->LogActivity(Text(4187) + QString::number(*start) + Text(366) + QString::number(*end) + Text(4147) + Text(129)
        + Text(4153) + ConnectedLocationName());
    // Both card edits are cleared after the send, so a second click has no range to send until one
    // is typed again.
    ProgLimUseStartEdit->clear();
    ProgLimUseEndEdit->clear();
}

// ---- Configuration ----

void TPropGrpForm::RemoteNoneButtonClick()
{
    // The value 0, 1 or 2 goes unchanged into the configuration record by BuildGroupConfigRecord.
    RemoteReaderType = 0;
}

void TPropGrpForm::RemoteInButtonClick()
{
    RemoteReaderType = 1;
}

void TPropGrpForm::RemoteOutButtonClick()
{
    RemoteReaderType = 2;
}

void TPropGrpForm::TapbTimeEditExit()
{
    // An empty edit passes on leaving, yet ConfigSendBtnClick still refuses it. A bad entry is
    // cleared and refused.
    if (!TapbTimeEdit->text().trimmed().isEmpty() && !NumberIn(TapbTimeEdit, 0, MaxMinutesOrSeconds))
        Refuse(this, TapbTimeEdit, RangeText(MaxMinutesOrSeconds, kMinutes), true);
}

void TPropGrpForm::DialyRAPBHourEditExit()
{
    // Checked the same way as TapbTimeEditExit, against 0..HighestForgiveHour.
    if (!DialyRAPBHourEdit->text().trimmed().isEmpty() && !NumberIn(DialyRAPBHourEdit, 0, HighestForgiveHour))
        Refuse(this, DialyRAPBHourEdit, "0 - 23", true);
}

std::optional<std::array<std::uint8_t, 10>> TPropGrpForm::BuildGroupConfigRecord(int model, int swRev) const
{
    // The baud code depends on the reader's model. A model with no code for the chosen rate gives
    // no record, and ConfigSendBtnClick turns that into its rate refusal.
    const std::optional<std::uint8_t> baud = comm::TerminalBaudCodeFor(model, BaudComboBox->currentIndex());
    if (!baud)
        return std::nullopt;
    comm::PanelConfigRecord record;
    // The value_or(0) defaults are not reached from ConfigSendBtnClick, which refuses out-of-range
    // latch, timed and hour entries and invalid card numbers before building any record.
    record.TimedApbMinutes = static_cast<std::uint8_t>(NumberIn(TapbTimeEdit, 0, MaxMinutesOrSeconds).value_or(0));
    record.LatchSeconds = static_cast<std::uint8_t>(NumberIn(LatchTimeEdit, 0, MaxMinutesOrSeconds).value_or(0));
    record.RemoteReaderType = RemoteReaderType;
    record.TerminalBaudCode = *baud;
    comm::ConfigTailValues tail;
    tail.LimitedUseStart = ReadCardText(LimUseStartEdit->text()).Number;
    tail.LimitedUseEnd = ReadCardText(LimUseEndEdit->text()).Number;
    tail.LatchNormallyClosed = cBoxLatchPol->isChecked();
    // currentIndex is -1 when the combo has no selection; max maps that to mode 0.
    tail.ReaderMode = static_cast<std::uint8_t>(std::max(cmbReaderMode->currentIndex(), 0));
    // ConfigTailFormOf picks the layout of the trailing bytes from model and software revision, so
    // members of one group can get different records.
    record.ModelBytes = comm::ConfigTail(comm::ConfigTailFormOf(model, swRev), tail);
    // When on, the hour edit's number is stored; when off, the ForgiveHourOff value.
    record.ForgiveHour = RAPBOnButton->isChecked()
        ? static_cast<std::uint8_t>(NumberIn(DialyRAPBHourEdit, 0, HighestForgiveHour).value_or(0))
        : comm::ForgiveHourOff;
    return record.Encode();
}

void TPropGrpForm::ConfigSendBtnClick()
{
    // Each member is reached through its own port and node rather than MaySendToGroup. A missing
    // engine, explorer or row, or a different location, returns silently.
    if (!FullRights() || !Engine || !explorer_ || !rowFound_ || !SameLocation())
        return;
    const std::optional<quint16> start = CardOf(this, LimUseStartEdit, kStartInvalid);
    if (!start)
        return;
    const std::optional<quint16> end = CardOf(this, LimUseEndEdit, kEndInvalid);
    if (!end)
        return;
    if (*start > *end) {
        Refuse(this, LimUseStartEdit, Text(kStartAboveEnd));
        return;
    }
    // Example: start 1 and end 4000 pass with a span of 3999; end 4001 is refused.
    if (*end - *start >= MaxLimitedUseRange) {
        Refuse(this, LimUseStartEdit, Text(kLimUseOver4000));
        return;
    }
    // Wider values would spill into the neighbouring bits of the record.
    if (!NumberIn(LatchTimeEdit, 0, MaxMinutesOrSeconds)) {
        Refuse(this, LatchTimeEdit, RangeText(MaxMinutesOrSeconds, kSeconds), true);
        return;
    }
    if (!NumberIn(TapbTimeEdit, 0, MaxMinutesOrSeconds)) {
        Refuse(this, TapbTimeEdit, RangeText(MaxMinutesOrSeconds, kMinutes), true);
        return;
    }
    if (RAPBOnButton->isChecked() && !NumberIn(DialyRAPBHourEdit, 0, HighestForgiveHour)) {
        Refuse(this, DialyRAPBHourEdit, "0 - 23", true);
        return;
    }
    // The members that an open link reaches, each with its record; one that cannot take the terminal
    // rate stops the whole send before anything goes out.
    struct Target {
        int port;
        int node;
        std::array<std::uint8_t, 10> record;
    };
    std::vector<Target> targets;
    // Members not found, or without an open link (Port 0), are skipped rather than refused.
    for (const SiteReader& reader : explorer_->ReadersOfGroup(LocationName.trimmed(), GroupName.trimmed(), GroupNumber)) {
        if (!reader.Found || reader.Port == 0)
            continue;
        const auto record = BuildGroupConfigRecord(reader.Model, reader.SwRev);
        if (!record) {
            BaudComboBox->setFocus();
            vcl::MessageDlg(Text(kRateTooFast) + reader.Name.trimmed(), vcl::MsgKind::Error, vcl::mbOK, this);
            return;
        }
        // Every record is built before the question, so the operator is asked only once all
        // reachable members can take theirs.
        targets.push_back({ reader.Port, reader.Node, *record });
    }
    if (targets.empty()) {
        vcl::MessageDlg(Text(kNoLocationConnected), vcl::MsgKind::Error, vcl::mbOK, this);
        return;
    }
    if (vcl::MessageDlg(ResetQuestion, vcl::MsgKind::Warning, vcl::mbYesCancel, this) != vcl::mrYes)
        return;
    // One TxSetConfig goes out for each reachable member, each with its own record.
    for (const Target& target : targets)
        Engine->TxSetConfig(static_cast<comm::PortHandle>(target.port), static_cast<std::uint8_t>(target.node), 0,
            target.record);
    ReportQueued();
    // ReadersChanged is set after a queued configuration, door-mode or event-type send.
    ReadersChanged = true;
}

// ---- Door schedule override ----

void TPropGrpForm::btnSendDZDClick()
{
    int port = 0;
    int node = 0;
    if (!MaySendToGroup(port, node))
        return;
    // The checkbox chooses between the two mode bytes defined above.
    const std::uint8_t mode = chkDoorScheduleDisabled->isChecked() ? DoorScheduleDisabled : DoorScheduleEnabled;
    // Sent twice: a reader that missed the first is not reported.
    Engine->TxSetDoorMode(static_cast<comm::PortHandle>(port), static_cast<std::uint8_t>(node), mode, 0);
    PauseBetweenSends();
    Engine->TxSetDoorMode(static_cast<comm::PortHandle>(port), static_cast<std::uint8_t>(node), mode, 0);
    ReportQueued();
    ReadersChanged = true;
}

// ---- Excluded event types ----

void TPropGrpForm::btnSendTransTypesClick()
{
    int port = 0;
    int node = 0;
    if (!MaySendToGroup(port, node))
        return;
    const QString question = GroupNumber != 0 ? Text(455) + GroupName.trimmed() + Text(454) : Text(456);
    if (vcl::MessageDlg(question, vcl::MsgKind::Confirmation, vcl::mbOKCancel, this) != vcl::mrOk)
        return;
    // Example: checking type 10 sets bit 10 % 8 = 2 of byte 10 / 8 = 1, that is 0x04 in bitmap[1].
    // The loop also stops at TransactionTypeCount whatever the list holds.
    std::array<std::uint8_t, 12> bitmap {};
    for (int type = 0; type < chkLstBxTransTypes->count() && type < TransactionTypeCount; ++type)
        if (chkLstBxTransTypes->item(type)->checkState() == Qt::Checked)
            bitmap[type / 8] |= static_cast<std::uint8_t>(1 << (type % 8));
    Engine->TxSetTransLog(static_cast<comm::PortHandle>(port), static_cast<std::uint8_t>(node), bitmap);
    PauseBetweenSends();
    // Sent twice with a pause between, in the same way as the door mode.
    Engine->TxSetTransLog(static_cast<comm::PortHandle>(port), static_cast<std::uint8_t>(node), bitmap);
    ReportQueued();
    ReadersChanged = true;
}
