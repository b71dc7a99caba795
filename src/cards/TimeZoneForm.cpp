/*
 * Edits one access time zone: a row of 48 half-hour slots for each day and for holidays, with its
 * anti-passback mode, valid-date window and start and end delays, or, for the door-schedule zone,
 * its unlock choice. In database mode the values come from the zone table, keyed by zone number
 * and location, and Save writes them back. In reader mode LoadZone asks the reader through the
 * protocol engine, and the reply handlers registered in FormShow fill the editor, while tmrRespond
 * repeats the requests until both reports arrive or the attempts run out. FormShow must run before
 * editing, since it opens the table, starts the timer and registers the handlers that closeEvent
 * releases. DayMasks holds the slot bits and Slots the panels that show them, and SetAmMask and
 * SetPmMask keep the two in step.
 */
#include "cards/TimeZoneForm.h"

#include "comm/MessageTypes.h"
#include "comm/TQVProtocolForm.h"
#include "data/DataModule.h"
#include "data/LocationFilter.h"
#include "services/CardHolderHostServices.h"
#include "services/SiteTreeNodes.h"
#include "texts/LangStrings.h"

#include "platform/vcl/Clock.h"
#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Timer.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidgetItem>
#include <QVBoxLayout>

// Global pointer to the open form, through which TTagUserForm forwards acknowledgements and job
// questions; the destructor resets it only while it still points at this form.
TTimeZoneForm* TimeZoneForm = nullptr;

namespace {

// Ids of language strings read through LoadLangString by ApplyTexts and the message boxes; some
// come in runs that the code steps through by offset, so those must stay consecutive.
constexpr int kTimeZone = 157;
constexpr int kZoneName = 4195;
constexpr int kRefresh = 1804, kRefreshHint = 2250;
constexpr int kSave = 970, kSaveHint = 2251;
constexpr int kSend = 1802, kSendHint = 2253;
constexpr int kAll = 2254, kAllHint = 2255;
constexpr int kConfiguration = 2262;
// ApplyTexts adds the day index, so day 0 reads kFirstDayName and the holiday row, day 7, reads
// kFirstDayName + 7.
constexpr int kFirstDayName = 2263; // Sunday .. Holiday: 2263 .. 2270
constexpr int kAllOff = 2260, kAllOn = 2261;
constexpr int kDzGroup = 2275, kAutomatic = 2276, kCardActivate = 2277;
// kApbNone labels radio item 0; items 1..4 read kFirstApbMode + item − 1, so item 4 reads
// kFirstApbMode + 3.
constexpr int kApbGroup = 2280, kApbNone = 1680, kFirstApbMode = 2281; // 2281 .. 2284
constexpr int kValidDates = 2290, kStartUnrestricted = 2291, kEndUnrestricted = 2292;
constexpr int kBeginDate = 2293, kEndDate = 2294;
constexpr int kMinutes = 1758;
constexpr int kClose = 1896;
constexpr int kDelayGroup = 4047, kDelayStart = 4048, kDelayEnd = 4049;
constexpr int kTo = 366;
constexpr int kCancelChanges = 485, kRefreshFromReader = 486;
constexpr int kDoorSavedText = 487, kZoneSavedText = 488, kHolidaysQuestion = 4196;
constexpr int kSavedLog = 4197;
constexpr int kInvalidDate = 489;
constexpr int kBadDelay = 4199;
constexpr int kSendNowQuestion = 484;
constexpr int kNotSentWarning = 4054;

// Indexed by day; used only to build object names such as "RzPanelSunday" and "RzPnlSunday01".
const char* const kDayNames[ScheduleDays]
    = { "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Holiday" };
// Column prefixes of the zone table: each day has an "_AM" and a "_PM" column, e.g. "TUES_AM",
// holding that half day's slot mask.
const char* const kMaskFields[ScheduleDays] = { "SUN", "MON", "TUES", "WED", "THURS", "FRI", "SAT", "HOL" };

// Format in which dates are written to the edits; DateOf reads them back with looser formats.
constexpr const char* kDateFormat = "MM/dd/yyyy";

QString SlotHint(int slot)
{
    // Slot n starts (n − 1) × 30 minutes after midnight: slot 3 starts at 01:00, so its hint is
    // "01:00 - 01:30".
    const QTime start = QTime(0, 0).addSecs((slot - 1) * 1800);
    // Slot 48 starts at 23:30, and adding 30 minutes would wrap QTime round to "00:00", so the end
    // is written as "24:00".
    const QString end = slot == 48 ? QString("24:00") : start.addSecs(1800).toString("HH:mm");
    return start.toString("HH:mm") + " - " + end;
}

} // namespace

// ---- TRadioChoice ----

TRadioChoice::TRadioChoice(const QString& name, const QStringList& items, QWidget* parent)
    : QGroupBox(parent)
    , buttons_(new QButtonGroup(this))
{
    setObjectName(name);
    auto* layout = new QVBoxLayout(this);
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], this);
        // Button object names are the group name plus the index, e.g. "grpApbConfig2".
        button->setObjectName(name + QString::number(i));
        // Button ids equal their positions, so ItemIndex and SetItemIndex work in list positions.
        buttons_->addButton(button, i);
        layout->addWidget(button);
    }
    // idClicked fires only on a user click, not on setChecked, so SetItemIndex called while
    // loading never runs OnClick.
    connect(buttons_, &QButtonGroup::idClicked, this, [this] {
        if (OnClick)
            OnClick();
    });
}

// Returns -1 when no button is checked.
int TRadioChoice::ItemIndex() const { return buttons_->checkedId(); }

void TRadioChoice::SetItemIndex(int index)
{
    // An index with no button, such as -1, falls through to unchecking them all.
    if (QAbstractButton* button = buttons_->button(index)) {
        button->setChecked(true);
        return;
    }
    // An exclusive group refuses to uncheck its checked button, so exclusivity is switched off
    // while all are cleared and then restored.
    buttons_->setExclusive(false);
    for (QAbstractButton* button : buttons_->buttons())
        button->setChecked(false);
    buttons_->setExclusive(true);
}

// Gives nullptr for an index with no button.
QRadioButton* TRadioChoice::Item(int index) const { return static_cast<QRadioButton*>(buttons_->button(index)); }

// ---- TSlotPanel ----

TSlotPanel::TSlotPanel(int day, int slot, QWidget* parent)
    : QFrame(parent)
    , Day(day)
    , Slot(slot)
{
    // Names carry the day and a two-digit slot, e.g. "RzPnlMonday07".
    setObjectName(QString("RzPnl%1%2").arg(kDayNames[day]).arg(slot, 2, 10, QChar('0')));
    setToolTip(SlotHint(slot));
    setFixedSize(12, 18);
    setLineWidth(1);
    // Every panel starts off; the form sets its real state through SetAmMask and SetPmMask.
    SetOn(false);
}

void TSlotPanel::SetOn(bool on)
{
    on_ = on;
    // Raised frame for an on slot, sunken for an off one.
    setFrameStyle(QFrame::Panel | (on ? QFrame::Raised : QFrame::Sunken));
    update();
}

void TSlotPanel::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    // Fills inside the 1-pixel frame: green when on, red when off.
    painter.fillRect(rect().adjusted(1, 1, -1, -1), on_ ? QColor(Qt::green) : QColor(Qt::red));
}

void TSlotPanel::mousePressEvent(QMouseEvent* event)
{
    // The press only reports whether Ctrl is held; the slot itself changes on release.
    if (OnPress)
        OnPress(*this, event->modifiers() & Qt::ControlModifier);
}

void TSlotPanel::mouseReleaseEvent(QMouseEvent* event)
{
    // Releasing outside the panel cancels the click, as it does on a button.
    const bool inside = rect().contains(event->position().toPoint());
    // OnClick runs before OnRelease, so the RangeKey the press set is still valid inside
    // SlotClick; OnRelease then clears it.
    if (inside && OnClick)
        OnClick(*this);
    if (OnRelease)
        OnRelease(*this);
}

// ---- TTimeZoneForm: construction ----

TTimeZoneForm::TTimeZoneForm(CardHolderHostServices* host, comm::TQVProtocolForm* engine, QWidget* parent)
    : QDialog(parent)
    , apllZoneData(DM->TalvexConnection, "TZONE.DBF")
    , apllReaders(DM->TalvexConnection, "READERS.DBF")
    , host_(host)
    , engine_(engine)
{
    setObjectName("TimeZoneForm");
    setWindowTitle("Time Zone Control");
    // tmrRespond repeats unanswered reader requests; FormShow sets its interval by reader model
    // and enables it.
    tmrRespond = new vcl::TTimer(this, 2100, false);
    tmrRespond->SetOnTimer([this] { tmrRespondTimer(); });
    tmrTzoneSend = new vcl::TTimer(this, 250, false);
    tmrTzoneSend->SetOnTimer([this] { tmrTzoneSendTimer(); });
    tmrGeneral = new vcl::TTimer(this, 2000, false);
    tmrGeneral->SetOnTimer([this] { tmrGeneralTimer(); });
    // BuildControls creates every widget that ApplyTexts writes to, so it must run first.
    BuildControls();
    ApplyTexts();
}

TTimeZoneForm::~TTimeZoneForm()
{
    // LoadZone pushed a single wait cursor while either report was awaited; it is given back if
    // the form goes away still waiting.
    if (WaitZoneReport || WaitApbReport)
        QApplication::restoreOverrideCursor();
    // Clears the host's open flag only for a form still showing; on a normal close closeEvent has
    // already cleared it.
    if (host_ && host_->RunState().TimeZoneFormOpen && isVisible())
        host_->RunState().TimeZoneFormOpen = false;
    if (TimeZoneForm == this)
        TimeZoneForm = nullptr;
}

void TTimeZoneForm::BuildControls()
{
    auto* top = new QVBoxLayout(this);
    auto* head = new QHBoxLayout;
    lblTimeZone = new QLabel(this);
    lblTimeZone->setObjectName("lblTimeZone");
    bxZoneNumber = new QComboBox(this);
    bxZoneNumber->setObjectName("bxZoneNumber");
    // Item index equals zone number; CurrentZoneNumber maps index 0 to VoidZone.
    for (int zone = 0; zone <= LastAccessZone; ++zone)
        bxZoneNumber->addItem(QString::number(zone));
    bxZoneNumber->setMaxVisibleItems(17);
    lblZoneName = new QLabel(this);
    lblZoneName->setObjectName("lblZoneName");
    edtZoneName = new QLineEdit(this);
    edtZoneName->setObjectName("edtZoneName");
    edtZoneName->setMaxLength(40);
    head->addWidget(lblTimeZone);
    head->addWidget(bxZoneNumber);
    head->addWidget(lblZoneName);
    head->addWidget(edtZoneName, 1);
    top->addLayout(head);

    bxZoneConfig = new QGroupBox(this);
    bxZoneConfig->setObjectName("bxZoneConfig");
    auto* grid = new QGridLayout(bxZoneConfig);
    grid->setHorizontalSpacing(0);
    // One row per day: a label, 48 slot panels with no spacing, then a "+" and a "-" button that
    // set or clear the whole day.
    for (int day = 0; day < ScheduleDays; ++day) {
        auto* row = new QWidget(bxZoneConfig);
        row->setObjectName(QString("RzPanel") + kDayNames[day]);
        row->setProperty("tag", day);
        auto* slotRow = new QHBoxLayout(row);
        slotRow->setContentsMargins(0, 0, 0, 0);
        slotRow->setSpacing(0);
        auto* label = new QLabel(row);
        label->setObjectName(QString("lbl") + kDayNames[day]);
        label->setMinimumWidth(90);
        slotRow->addWidget(label);
        for (int slot = 1; slot <= 48; ++slot) {
            auto* panel = new TSlotPanel(day, slot, row);
            // Ctrl held on the press turns the coming click into a range click in SlotClick.
            panel->OnPress = [this](TSlotPanel&, bool ctrl) { RangeKey = ctrl; };
            panel->OnRelease = [this](TSlotPanel&) { RangeKey = false; };
            panel->OnClick = [this](TSlotPanel& p) { SlotClick(p); };
            // Slots is indexed by slot − 1, so slot 1 is Slots[day][0].
            Slots[day][slot - 1] = panel;
            slotRow->addWidget(panel);
        }
        DayPanels[day] = row;
        grid->addWidget(row, day, 0);
        SetButtons[day] = new QPushButton("+", bxZoneConfig);
        SetButtons[day]->setObjectName(QString("btnSet") + kDayNames[day]);
        ClearButtons[day] = new QPushButton("-", bxZoneConfig);
        ClearButtons[day]->setObjectName(QString("btnClear") + kDayNames[day]);
        // Each lambda captures its own day, so the buttons act only on their row.
        connect(SetButtons[day], &QPushButton::clicked, this, [this, day] { btnSetDayClick(day); });
        connect(ClearButtons[day], &QPushButton::clicked, this, [this, day] { btnClearDayClick(day); });
        grid->addWidget(SetButtons[day], day, 1);
        grid->addWidget(ClearButtons[day], day, 2);
    }
    top->addWidget(bxZoneConfig);

    auto* groups = new QHBoxLayout;
    // Two items: 0 is automatic unlock and 1 is card-activated; LoadZone maps DZ_AUTO true to item
    // 0.
    grpDZUnlock = new TRadioChoice("grpDZUnlock", { QString(), QString() }, this);
    grpDZUnlock->OnClick = [this] {
        // Reader mode: the activation choice sets the door schedule's bit in the reader's block.
        if (!DatabaseMode) {
            // Item 1 sets the bit and item 0 clears it; in database mode SaveZone stores the
            // choice in DZ_AUTO instead.
            if (grpDZUnlock->ItemIndex() == 1)
                ApbBlock[1] |= DoorScheduleCardActivatedBit;
            else
                ApbBlock[1] &= ~DoorScheduleCardActivatedBit;
        }
    };
    // Five items, 0 for none and 1..4 for the APB modes; the index is what APB_MODE stores.
    grpApbConfig = new TRadioChoice("grpApbConfig", QStringList(5, QString()), this);
    grpValidDates = new QGroupBox(this);
    grpValidDates->setObjectName("grpValidDates");
    auto* dates = new QGridLayout(grpValidDates);
    chkStartUnrestricted = new QCheckBox(grpValidDates);
    chkStartUnrestricted->setObjectName("chkStartUnrestricted");
    chkEndUnrestricted = new QCheckBox(grpValidDates);
    chkEndUnrestricted->setObjectName("chkEndUnrestricted");
    edtBeginDate = new QLineEdit(grpValidDates);
    edtBeginDate->setObjectName("edtBeginDate");
    edtEndDate = new QLineEdit(grpValidDates);
    edtEndDate->setObjectName("edtEndDate");
    auto* lblBegin = new QLabel(grpValidDates);
    lblBegin->setObjectName("lblBeginDate");
    auto* lblEnd = new QLabel(grpValidDates);
    lblEnd->setObjectName("lblEndDate");
    dates->addWidget(chkStartUnrestricted, 0, 0, 1, 2);
    dates->addWidget(lblBegin, 1, 0);
    dates->addWidget(edtBeginDate, 1, 1);
    dates->addWidget(chkEndUnrestricted, 2, 0, 1, 2);
    dates->addWidget(lblEnd, 3, 0);
    dates->addWidget(edtEndDate, 3, 1);
    // A typed '-' is replaced by '/' at once, with the cursor kept where it was.
    for (QLineEdit* edit : { edtBeginDate, edtEndDate }) {
        connect(edit, &QLineEdit::textEdited, this, [edit](const QString& text) {
            if (text.contains('-')) {
                const int cursor = edit->cursorPosition();
                edit->setText(QString(text).replace('-', '/'));
                edit->setCursorPosition(cursor);
            }
        });
        // Leaving an edit checks it; DateCheck replaces a bad date with today.
        connect(edit, &QLineEdit::editingFinished, this, [this, edit] { DateCheck(edit); });
    }
    // Ticking an unrestricted box locks its date edit, and unticking unlocks it.
    connect(chkStartUnrestricted, &QCheckBox::toggled, this,
        [this](bool on) { SetUnrestricted(chkStartUnrestricted, edtBeginDate, on); });
    connect(chkEndUnrestricted, &QCheckBox::toggled, this,
        [this](bool on) { SetUnrestricted(chkEndUnrestricted, edtEndDate, on); });

    grpBxDelay = new QGroupBox(this);
    grpBxDelay->setObjectName("grpBxDelay");
    auto* delays = new QGridLayout(grpBxDelay);
    edtDelayOn = new QLineEdit(grpBxDelay);
    edtDelayOn->setObjectName("edtDelayOn");
    edtDelayOff = new QLineEdit(grpBxDelay);
    edtDelayOff->setObjectName("edtDelayOff");
    auto* lblOn = new QLabel(grpBxDelay);
    lblOn->setObjectName("lblDelayStart");
    auto* lblOff = new QLabel(grpBxDelay);
    lblOff->setObjectName("lblDelayEnd");
    delays->addWidget(lblOn, 0, 0);
    delays->addWidget(edtDelayOn, 0, 1);
    delays->addWidget(new QLabel(LoadLangString(kMinutes), grpBxDelay), 0, 2);
    delays->addWidget(lblOff, 1, 0);
    delays->addWidget(edtDelayOff, 1, 1);
    delays->addWidget(new QLabel(LoadLangString(kMinutes), grpBxDelay), 1, 2);
    for (QLineEdit* edit : { edtDelayOn, edtDelayOff }) {
        // Two characters are enough for the allowed range 0..29.
        edit->setMaxLength(2);
        // Checked on every change, typed or pasted: a refused text gives way to the last accepted one.
        connect(edit, &QLineEdit::textChanged, this, [edit](const QString& text) {
            bool isNumber = false;
            const int value = text.toInt(&isNumber);
            // Empty text is accepted so the field can be cleared while typing, so the property
            // only ever holds empty text or a number 0..29.
            if (text.isEmpty() || (isNumber && value >= 0 && value <= 29))
                edit->setProperty("accepted", text);
        });
        // A refused edit shows DelayCheck's error and goes back to the accepted text: typing 3
        // then 5 gives "35", which is refused, and the field returns to "3"; setText emits no
        // textEdited, so this does not repeat.
        connect(edit, &QLineEdit::textEdited, this, [this, edit](const QString& text) {
            if (!text.isEmpty() && !DelayCheck(edit))
                edit->setText(edit->property("accepted").toString());
        });
        // An empty field passes while typing but fails here, because toInt finds no number in
        // empty text.
        connect(edit, &QLineEdit::editingFinished, this, [this, edit] { DelayCheck(edit); });
    }
    groups->addWidget(grpDZUnlock);
    groups->addWidget(grpApbConfig);
    groups->addWidget(grpValidDates);
    groups->addWidget(grpBxDelay);
    top->addLayout(groups);

    auto* buttons = new QHBoxLayout;
    btnRefresh = new QPushButton(this);
    btnRefresh->setObjectName("btnRefresh");
    btnSave = new QPushButton(this);
    btnSave->setObjectName("btnSave");
    btnSend = new QPushButton(this);
    btnSend->setObjectName("btnSend");
    btnSendAll = new QPushButton(this);
    btnSendAll->setObjectName("btnSendAll");
    BitBtn1 = new QPushButton(this);
    BitBtn1->setObjectName("BitBtn1");
    for (QPushButton* button : { btnRefresh, btnSave, btnSend, btnSendAll, BitBtn1 }) {
        // Not auto-default, so Enter in an edit does not press the first button.
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    top->addLayout(buttons);

    // Refresh reloads the zone from the table or asks the reader again, dropping unsaved edits.
    connect(btnRefresh, &QPushButton::clicked, this, [this] { Refresh(); });
    connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
    connect(btnSend, &QPushButton::clicked, this, [this] { btnSendClick(); });
    connect(btnSendAll, &QPushButton::clicked, this, [this] { btnSendAllClick(); });
    // close() goes through closeEvent and so through CanClose.
    connect(BitBtn1, &QPushButton::clicked, this, [this] { close(); });
    // activated fires only on a user choice, so setCurrentIndex in FormShow does not trigger a
    // second Refresh.
    connect(bxZoneNumber, &QComboBox::activated, this, [this] { Refresh(); });
}

void TTimeZoneForm::ApplyTexts()
{
    lblTimeZone->setText(LoadLangString(kTimeZone));
    lblZoneName->setText(LoadLangString(kZoneName));
    btnRefresh->setText(LoadLangString(kRefresh));
    btnRefresh->setToolTip(LoadLangString(kRefreshHint));
    btnSave->setText(LoadLangString(kSave));
    btnSave->setToolTip(LoadLangString(kSaveHint));
    btnSend->setText(LoadLangString(kSend));
    btnSend->setToolTip(LoadLangString(kSendHint));
    btnSendAll->setText(LoadLangString(kAll));
    btnSendAll->setToolTip(LoadLangString(kAllHint));
    bxZoneConfig->setTitle(LoadLangString(kConfiguration));
    for (int day = 0; day < ScheduleDays; ++day) {
        // The day label is the only QLabel in its row, since the slot panels are frames, so
        // findChild finds it.
        DayPanels[day]->findChild<QLabel*>()->setText(LoadLangString(kFirstDayName + day) + " - ");
        SetButtons[day]->setToolTip(LoadLangString(kAllOn));
        ClearButtons[day]->setToolTip(LoadLangString(kAllOff));
    }
    grpDZUnlock->setTitle(LoadLangString(kDzGroup));
    grpDZUnlock->Item(0)->setText(LoadLangString(kAutomatic));
    grpDZUnlock->Item(1)->setText(LoadLangString(kCardActivate));
    grpApbConfig->setTitle(LoadLangString(kApbGroup));
    grpApbConfig->Item(0)->setText(LoadLangString(kApbNone));
    for (int mode = 1; mode <= 4; ++mode)
        grpApbConfig->Item(mode)->setText(LoadLangString(kFirstApbMode + mode - 1));
    grpValidDates->setTitle(LoadLangString(kValidDates));
    chkStartUnrestricted->setText(LoadLangString(kStartUnrestricted));
    chkEndUnrestricted->setText(LoadLangString(kEndUnrestricted));
    // These labels are found by the object names given in BuildControls; renaming one there makes
    // findChild return null here.
    findChild<QLabel*>("lblBeginDate")->setText(LoadLangString(kBeginDate) + ": ");
    findChild<QLabel*>("lblEndDate")->setText(LoadLangString(kEndDate) + ": ");
    BitBtn1->setText(LoadLangString(kClose));
    grpBxDelay->setTitle(LoadLangString(kDelayGroup));
    findChild<QLabel*>("lblDelayStart")->setText(LoadLangString(kDelayStart));
    findChild<QLabel*>("lblDelayEnd")->setText(LoadLangString(kDelayEnd));
    // The hint reads "0", the "to" text, then "29": the delay range DelayCheck enforces.
    const QString delayHint = "0" + LoadLangString(kTo) + "29";
    edtDelayOn->setToolTip(delayHint);
    edtDelayOff->setToolTip(delayHint);
}

// ---- Showing, refreshing, closing ----

bool TTimeZoneForm::EditedLocationConnected() const
{
    // Location names compare blind to case, as the location table's keys do.
    return ConnectedLocationNode
        && ConnectedLocationNode->text(0).trimmed().compare(Location.trimmed(), Qt::CaseInsensitive) == 0;
}

void TTimeZoneForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, as when a minimised window is restored;
    // only a show by the program reloads the form.
    if (!event->spontaneous())
        FormShow();
}

void TTimeZoneForm::FormShow()
{
    // Location is kept upper case, the form the FindZoneRow keys use.
    Location = Location.toUpper();
    // Drops any Ctrl range left half done in an earlier showing.
    RangeKey = RangeStarted = false;
    RangeStart = 0;
    SkipDateCheck = false;
    // Reopened with the TZoneLoc index, which FindKey in FindZoneRow searches by zone and
    // location.
    apllZoneData.Close();
    apllZoneData.SetIndexName("TZoneLoc");
    apllZoneData.Open();
    WaitZoneReport = WaitApbReport = false;
    // Wait before a request is repeated: 1000 ms for reader models above 3, 2100 ms for the
    // others.
    tmrRespond->SetInterval(ReaderModel > 3 ? 1000 : 2100);
    tmrRespond->SetEnabled(true);

    // ExpPriv 0 means full rights; any other value leaves the form read-only, as the end of this
    // method enforces.
    const bool fullRights = host_ && host_->RunState().ExpPriv == 0;
    btnSend->setEnabled(false);
    btnSendAll->setEnabled(false);
    if (ConnectedLocationNode) {
        if (DatabaseMode) {
            // In database mode sending needs the edited location to be the connected one.
            const bool here = EditedLocationConnected() && fullRights;
            btnSend->setEnabled(here);
            btnSendAll->setEnabled(here);
            apllReaders.Close();
            apllReaders.SetFilter(kLocationFilter, { ConnectedLocationNode->text(0).trimmed() });
            apllReaders.SetFiltered(true);
            apllReaders.Open();
            grpBxDelay->setVisible(false);
            // The delay group shows only if some reader at the location has SW_REV of 220 or more
            // or RDR_TYPE of 4 or more; otherwise it stays hidden.
            for (apllReaders.First(); !apllReaders.Eof(); apllReaders.Next())
                if (apllReaders.FieldByName("SW_REV").AsInteger() >= 220
                    || apllReaders.FieldByName("RDR_TYPE").AsInteger() >= 4) {
                    grpBxDelay->setVisible(true);
                    break;
                }
            // Leaves the filtered reader table on its first row.
            apllReaders.First();
        } else {
            btnSend->setEnabled(fullRights);
        }
    }
    // Nothing has been saved yet in this showing.
    SavedNotSent = false;
    if (host_)
        host_->RunState().TimeZoneFormOpen = true;
    ReplyWait wait;
    wait.MessageTypes = { comm::MessageType::TimeZoneReport, comm::MessageType::AntipassbackReport };
    // Registered before Refresh below, because in reader mode Refresh asks the reader and its
    // reports need a handler; byte 3 of a message carries its type, and closeEvent ends the
    // registration.
    replies_ = DialogReplies.Register(ReplyDialog::TimeZones, wait, [this](const std::uint8_t* message) {
        if (message[3] == comm::MessageType::TimeZoneReport)
            HandleTimeZoneReport(message);
        else
            HandleApbReport(message);
    });
    // With PreselectZone the caller's zone index is shown, else item 0.
    bxZoneNumber->setCurrentIndex(PreselectZone ? PreselectIndex : 0);
    // Refresh ends in EnableDayPanels, which sets the send buttons again from the connection and
    // the rights.
    Refresh();
    btnRefresh->setToolTip(LoadLangString(DatabaseMode ? kCancelChanges : kRefreshFromReader));
    // Without full rights no button that saves or sends stays enabled, whatever Refresh set.
    if (!fullRights) {
        btnSave->setEnabled(false);
        btnSend->setEnabled(false);
        btnSendAll->setEnabled(false);
    }
}

void TTimeZoneForm::Refresh()
{
    const int zone = CurrentZoneNumber();
    // In reader mode this only starts the requests; the controls fill when the reports arrive.
    LoadZone(zone);
    const bool fullRights = host_ && host_->RunState().ExpPriv == 0;
    // The master zone and every zone from VoidZone up are shown read-only.
    const bool editable = zone != MasterZone && zone < VoidZone;
    // The door-schedule zone shows the unlock choice in place of APB mode and valid dates.
    const bool door = zone == DoorScheduleZone;
    grpApbConfig->setEnabled(editable && !door);
    grpApbConfig->setVisible(!door);
    grpValidDates->setVisible(!door);
    grpValidDates->setEnabled(editable && !door);
    grpDZUnlock->setVisible(door);
    bxZoneConfig->setEnabled(editable);
    grpBxDelay->setEnabled(editable);
    for (QLineEdit* edit : { edtDelayOn, edtDelayOff })
        edit->setEnabled(editable);
    EnableDayPanels(editable);
    // Saving exists only in database mode.
    btnSave->setEnabled(editable && DatabaseMode && fullRights);
}

void TTimeZoneForm::EnableDayPanels(bool on)
{
    for (QWidget* row : DayPanels)
        row->setEnabled(on);
    // The send buttons go off first and come back only for the connected location with full
    // rights: Send follows on, while Send All is on in database mode even for a read-only zone.
    btnSend->setEnabled(false);
    btnSendAll->setEnabled(false);
    if (EditedLocationConnected() && host_ && host_->RunState().ExpPriv == 0) {
        btnSend->setEnabled(on);
        if (DatabaseMode)
            btnSendAll->setEnabled(true);
    }
}

bool TTimeZoneForm::CanClose()
{
    if (EditedLocationConnected() && SavedNotSent) {
        // Yes starts the send and keeps the form open by refusing the close; No lets it close with
        // the changes unsent.
        if (vcl::AskYesNo(LoadLangString(kSendNowQuestion), this)) {
            btnSendClick();
            return false;
        }
    } else if (SavedNotSent) {
        // When the location is not connected the user is only warned that the saved changes were
        // not sent.
        vcl::MessageDlg(LoadLangString(kNotSentWarning), vcl::MsgKind::Warning, vcl::mbOK, this);
    }
    return true;
}

void TTimeZoneForm::closeEvent(QCloseEvent* event)
{
    // CanClose started a send, so the dialog stays open.
    if (!CanClose()) {
        event->ignore();
        return;
    }
    apllZoneData.Close();
    btnSave->setEnabled(true);
    tmrRespond->SetEnabled(false);
    // One wait cursor may still be set from LoadZone; it is given back before the wait flags are
    // cleared, so it cannot be left on.
    if (WaitZoneReport || WaitApbReport || PendingReplies > 0)
        QApplication::restoreOverrideCursor();
    WaitZoneReport = WaitApbReport = false;
    PendingReplies = 0;
    if (host_)
        host_->RunState().TimeZoneFormOpen = false;
    // Stops report delivery to this form until FormShow registers again.
    replies_.Close();
    QDialog::closeEvent(event);
}

void TTimeZoneForm::keyPressEvent(QKeyEvent* event)
{
    // QDialog would call reject() on Escape, which hides without a close event; close() makes
    // Escape pass through CanClose like the Close button.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TTimeZoneForm::ZoneDropDown()
{
    // Before another zone is picked, offers to send saved changes for the connected location; the
    // flag is cleared whatever the answer, so the question comes only once.
    if (EditedLocationConnected() && SavedNotSent) {
        if (vcl::AskYesNo(LoadLangString(kSendNowQuestion), this))
            btnSendClick();
        SavedNotSent = false;
    }
}

// ---- Zones in the database ----

int TTimeZoneForm::CurrentZoneNumber() const
{
    // In door-schedule mode the combo box is ignored.
    if (DoorScheduleMode)
        return DoorScheduleZone;
    const int index = bxZoneNumber->currentIndex();
    // Index 0, or -1 with nothing chosen, means VoidZone; any other index is the zone number
    // itself.
    return index <= 0 ? VoidZone : index;
}

bool TTimeZoneForm::FindZoneRow(int zone)
{
    // Opens the table on demand, so lookups also work after closeEvent has closed it.
    if (!apllZoneData.Active()) {
        apllZoneData.SetIndexName("TZoneLoc");
        apllZoneData.Open();
    }
    // The key is the zone number plus the trimmed, upper-cased location; false makes every caller
    // do nothing.
    return apllZoneData.FindKey({ zone, Location.trimmed().toUpper() });
}

void TTimeZoneForm::SetUnrestricted(QCheckBox* box, QLineEdit* edit, bool unrestricted)
{
    // The toggled signal calls this again, and that second call finds the box already matching, so
    // it goes straight to the edit state.
    if (box->isChecked() != unrestricted)
        box->setChecked(unrestricted); // comes back here through toggled
    // An unrestricted date edit is read-only and disabled; DateCheck skips disabled edits, so an
    // empty unrestricted date passes.
    edit->setReadOnly(unrestricted);
    edit->setEnabled(!unrestricted);
}

void TTimeZoneForm::SetDateText(QLineEdit* edit, const QDate& date) { edit->setText(date.toString(kDateFormat)); }

QDate TTimeZoneForm::DateOf(const QLineEdit* edit) const
{
    const QString text = edit->text().trimmed();
    // Four-digit years are tried first, then two-digit ones.
    for (const char* format : { "M/d/yyyy", "M/d/yy" }) {
        QDate date = QDate::fromString(text, format);
        if (date.isValid()) {
            // Qt reads "yy" as 1900..1999; years before 1990 move up a century, so "/25" gives
            // 2025 while "/95" stays 1995, covering 1990..2089.
            if (QString(format).endsWith("/yy") && date.year() < 1990)
                date = date.addYears(100);
            return date;
        }
    }
    // Null date when neither format fits; callers test isValid.
    return {};
}

void TTimeZoneForm::LoadZone(int zone)
{
    // Reader mode reads nothing from the table for real zones, since the reports fill the controls
    // later; the master and void zones still come from the table.
    if (!DatabaseMode && zone != MasterZone && zone != VoidZone) {
        // Only one wait cursor is pushed however many loads overlap, because every push needs its
        // own restore and the handlers restore once.
        if (!(WaitZoneReport || WaitApbReport))
            QApplication::setOverrideCursor(Qt::WaitCursor);
        // Two answers are expected, the zone report and the APB report, and each handler counts
        // one off.
        PendingReplies = 2;
        WaitZoneReport = WaitApbReport = true;
        RequestedZone = zone;
        // Fresh attempt count for tmrRespondTimer; SendRequests counts the first attempt.
        RequestAttempts = 0;
        SendRequests();
        return;
    }
    // With no row for this zone and location the controls keep what they showed.
    if (!FindZoneRow(zone))
        return;
    for (int day = 0; day < ScheduleDays; ++day) {
        SetAmMask(day, static_cast<HalfHourMask>(apllZoneData.FieldByName(QString(kMaskFields[day]) + "_AM").AsInteger()));
        SetPmMask(day, static_cast<HalfHourMask>(apllZoneData.FieldByName(QString(kMaskFields[day]) + "_PM").AsInteger()));
    }
    // APB_MODE is a radio index; a value with no button clears the choice.
    grpApbConfig->SetItemIndex(static_cast<int>(apllZoneData.FieldByName("APB_MODE").AsInteger()));
    // Unrestricted flags are set before the dates, and the date text is filled either way, just
    // shown disabled.
    SetUnrestricted(chkStartUnrestricted, edtBeginDate, apllZoneData.FieldByName("STRT_UNR").AsBool());
    SetUnrestricted(chkEndUnrestricted, edtEndDate, apllZoneData.FieldByName("END_UNR").AsBool());
    SetDateText(edtBeginDate, apllZoneData.FieldByName("STRTDATE").AsDate());
    SetDateText(edtEndDate, apllZoneData.FieldByName("ENDDATE").AsDate());
    edtDelayOn->setText(QString::number(apllZoneData.FieldByName("ST_OFFSET").AsInteger()));
    edtDelayOff->setText(QString::number(apllZoneData.FieldByName("ED_OFFSET").AsInteger()));
    // The zone name belongs to ordinary zones; the door-schedule row supplies DZ_AUTO instead,
    // true selecting item 0 (automatic) and false item 1.
    if (zone != DoorScheduleZone)
        edtZoneName->setText(apllZoneData.FieldByName("ZONE_NAME").AsString().trimmed());
    else
        grpDZUnlock->SetItemIndex(apllZoneData.FieldByName("DZ_AUTO").AsBool() ? 0 : 1);
}

void TTimeZoneForm::SaveZone(int zone)
{
    // Nothing is written when the row does not exist; rows are never created here.
    if (!FindZoneRow(zone))
        return;
    apllZoneData.Edit();
    for (int day = 0; day < ScheduleDays; ++day) {
        // DayMasks[day][0] and [1] go to the _AM and _PM columns.
        apllZoneData.FieldByName(QString(kMaskFields[day]) + "_AM").SetInteger(DayMasks[day][0]);
        apllZoneData.FieldByName(QString(kMaskFields[day]) + "_PM").SetInteger(DayMasks[day][1]);
    }
    // With no APB choice ItemIndex is -1, which is stored as 0.
    apllZoneData.FieldByName("APB_MODE").SetInteger(std::max(grpApbConfig->ItemIndex(), 0));
    apllZoneData.FieldByName("STRT_UNR").SetBool(chkStartUnrestricted->isChecked());
    apllZoneData.FieldByName("END_UNR").SetBool(chkEndUnrestricted->isChecked());
    // A date edit that holds no date (an unrestricted end left empty) keeps the stored date.
    if (const QDate start = DateOf(edtBeginDate); start.isValid())
        apllZoneData.FieldByName("STRTDATE").SetDate(start);
    if (const QDate end = DateOf(edtEndDate); end.isValid())
        apllZoneData.FieldByName("ENDDATE").SetDate(end);
    // An empty delay edit saves as 0, since toInt gives 0 for it.
    apllZoneData.FieldByName("ST_OFFSET").SetInteger(edtDelayOn->text().toInt());
    apllZoneData.FieldByName("ED_OFFSET").SetInteger(edtDelayOff->text().toInt());
    if (zone != DoorScheduleZone)
        apllZoneData.FieldByName("ZONE_NAME").SetString(edtZoneName->text());
    else
        apllZoneData.FieldByName("DZ_AUTO").SetBool(grpDZUnlock->ItemIndex() == 0);
    // Post writes the edited row back to the table.
    apllZoneData.Post();
}

void TTimeZoneForm::EncodeTimeZoneBlock(int zone, TimeZoneBlock& buffer)
{
    // Without a row the buffer is left as it was, not zeroed.
    if (!FindZoneRow(zone))
        return;
    // Builds the reader's block from the stored row, not from the editor.
    buffer.fill(0);
    for (int day = 0; day < ScheduleDays; ++day)
        SetDayMasks(buffer, day,
            static_cast<HalfHourMask>(apllZoneData.FieldByName(QString(kMaskFields[day]) + "_AM").AsInteger()),
            static_cast<HalfHourMask>(apllZoneData.FieldByName(QString(kMaskFields[day]) + "_PM").AsInteger()));
    SetBlockDelays(buffer, static_cast<int>(apllZoneData.FieldByName("ST_OFFSET").AsInteger()),
        static_cast<int>(apllZoneData.FieldByName("ED_OFFSET").AsInteger()));
    // The door-schedule block carries only the masks and delays.
    if (zone == DoorScheduleZone)
        return;
    // An unrestricted date stays as zero bytes in the block.
    if (!apllZoneData.FieldByName("STRT_UNR").AsBool())
        PutPanelDate(buffer.data() + StartDateOffset, apllZoneData.FieldByName("STRTDATE").AsDate());
    if (!apllZoneData.FieldByName("END_UNR").AsBool())
        PutPanelDate(buffer.data() + EndDateOffset, apllZoneData.FieldByName("ENDDATE").AsDate());
}

void TTimeZoneForm::EncodeEditorBlock()
{
    // Same layout as EncodeTimeZoneBlock, but taken from the editor's current masks, delays and
    // dates and written into ReceivedBlock.
    ReceivedBlock.fill(0);
    for (int day = 0; day < ScheduleDays; ++day)
        SetDayMasks(ReceivedBlock, day, DayMasks[day][0], DayMasks[day][1]);
    SetBlockDelays(ReceivedBlock, edtDelayOn->text().toInt(), edtDelayOff->text().toInt());
    if (!chkStartUnrestricted->isChecked())
        PutPanelDate(ReceivedBlock.data() + StartDateOffset, DateOf(edtBeginDate));
    if (!chkEndUnrestricted->isChecked())
        PutPanelDate(ReceivedBlock.data() + EndDateOffset, DateOf(edtEndDate));
}

void TTimeZoneForm::BuildApbBlock(int zone)
{
    // Reader mode changes only the current zone's mode in the block read from the reader, leaving
    // every other zone and the door bit as received.
    if (!DatabaseMode) {
        // Zone 0 and zones above LastAccessZone have no APB entry here.
        if (zone >= 1 && zone <= LastAccessZone)
            SetZoneApbMode(zone, std::max(grpApbConfig->ItemIndex(), 0));
        return;
    }
    // Database mode rebuilds the block from the table: all bytes but byte 0 are cleared, then the
    // door bit and each zone's mode are set; a zone without a row keeps mode 0.
    std::fill(ApbBlock.begin() + 1, ApbBlock.end(), 0);
    // DZ_AUTO false means card-activated, the same choice as item 1 of grpDZUnlock.
    if (FindZoneRow(DoorScheduleZone) && !apllZoneData.FieldByName("DZ_AUTO").AsBool())
        ApbBlock[1] |= DoorScheduleCardActivatedBit;
    for (int z = 1; z <= LastAccessZone; ++z)
        if (FindZoneRow(z))
            SetZoneApbMode(z, static_cast<int>(apllZoneData.FieldByName("APB_MODE").AsInteger()));
}

// ---- Reader mode ----

void TTimeZoneForm::SendRequests()
{
    // Counts as an attempt even without an engine, so the retry limit still ends the wait.
    ++RequestAttempts;
    if (!engine_)
        return;
    // The first call asks for both reports at once.
    if (WaitZoneReport)
        engine_->TxRequestTimeZone(static_cast<comm::PortHandle>(ReaderPort), ReaderNode,
            static_cast<std::uint8_t>(RequestedZone));
    if (WaitApbReport)
        engine_->TxRequestApb(static_cast<comm::PortHandle>(ReaderPort), ReaderNode);
}

void TTimeZoneForm::tmrRespondTimer()
{
    // Idle unless a report is still awaited.
    if (!WaitZoneReport && !WaitApbReport)
        return;
    if (RequestAttempts >= MaxRequestAttempts) {
        // The reader does not answer: stop asking, give the cursor back and say so.
        WaitZoneReport = WaitApbReport = false;
        PendingReplies = 0;
        QApplication::restoreOverrideCursor();
        vcl::MessageDlg("The reader did not answer; the data shown was not read from it.", vcl::MsgKind::Warning,
            vcl::mbOK, this);
        return;
    }
    // A retry sends one request only: the zone report while it is missing, then the APB report
    // once the zone report is in.
    ++RequestAttempts;
    if (!engine_)
        return;
    if (WaitZoneReport)
        engine_->TxRequestTimeZone(static_cast<comm::PortHandle>(ReaderPort), ReaderNode,
            static_cast<std::uint8_t>(RequestedZone));
    else
        engine_->TxRequestApb(static_cast<comm::PortHandle>(ReaderPort), ReaderNode);
}

void TTimeZoneForm::HandleTimeZoneReport(const std::uint8_t* message)
{
    // Ignores database mode, reports nobody asked for and reports from another node, whose number
    // is byte 1.
    if (DatabaseMode || !WaitZoneReport || message[1] != ReaderNode)
        return;
    // The zone block starts at byte 6 of the message.
    std::copy(message + 6, message + 6 + ReceivedBlock.size(), ReceivedBlock.begin());
    for (int day = 0; day < ScheduleDays; ++day) {
        SetAmMask(day, DayAmMask(ReceivedBlock, day));
        SetPmMask(day, DayPmMask(ReceivedBlock, day));
    }
    // Block bytes 6 and 7 hold the start and end delays.
    edtDelayOn->setText(QString::number(ReceivedBlock[6]));
    edtDelayOff->setText(QString::number(ReceivedBlock[7]));
    // A side with no date decodes to no value and becomes unrestricted, with today shown in its
    // disabled edit.
    const std::optional<QDate> start = DecodePanelDate(ReceivedBlock.data() + StartDateOffset);
    const std::optional<QDate> end = DecodePanelDate(ReceivedBlock.data() + EndDateOffset);
    const QDate today = vcl::Now().date();
    SetUnrestricted(chkStartUnrestricted, edtBeginDate, !start);
    SetDateText(edtBeginDate, start.value_or(today));
    SetUnrestricted(chkEndUnrestricted, edtEndDate, !end);
    SetDateText(edtEndDate, end.value_or(today));
    WaitZoneReport = false;
    // The wait cursor goes back when the last of the two answers arrives; the clamp at 0 keeps an
    // extra answer from driving the count negative.
    if (--PendingReplies <= 0) {
        PendingReplies = 0;
        QApplication::restoreOverrideCursor();
    }
    if (WaitApbReport)
        RequestAttempts = 0; // the reader answers: the APB request gets its own attempts
}

void TTimeZoneForm::HandleApbReport(const std::uint8_t* message)
{
    if (DatabaseMode || !WaitApbReport || message[1] != ReaderNode)
        return;
    // The APB block starts at byte 4, so ApbBlock[1] is message byte 5, the byte tested below and
    // edited by grpDZUnlock.
    std::copy(message + 4, message + 4 + ApbBlock.size(), ApbBlock.begin());
    WaitApbReport = false;
    if (--PendingReplies <= 0) {
        PendingReplies = 0;
        QApplication::restoreOverrideCursor();
    }
    // Shows the door choice, or the APB mode of the zone picked in the combo box, whose index is
    // the zone number.
    if (DoorScheduleMode)
        grpDZUnlock->SetItemIndex(message[5] & DoorScheduleCardActivatedBit ? 1 : 0);
    else if (bxZoneNumber->currentIndex() >= 1)
        grpApbConfig->SetItemIndex(ZoneApbMode(ApbBlock, bxZoneNumber->currentIndex()));
}

// ---- Editing ----

void TTimeZoneForm::SetAmMask(int day, HalfHourMask mask)
{
    // Bits outside AllHalfHoursOn are dropped before the mask is stored.
    DayMasks[day][0] = mask & AllHalfHoursOn;
    // Slots 1..24 form the AM half; SlotBit(slot) picks the slot's bit in its half's mask, and the
    // same holds for 25..48 in SetPmMask.
    for (int slot = 1; slot <= 24; ++slot)
        Slots[day][slot - 1]->SetOn(mask & SlotBit(slot));
}

void TTimeZoneForm::SetPmMask(int day, HalfHourMask mask)
{
    DayMasks[day][1] = mask & AllHalfHoursOn;
    for (int slot = 25; slot <= 48; ++slot)
        Slots[day][slot - 1]->SetOn(mask & SlotBit(slot));
}

void TTimeZoneForm::btnSetDayClick(int day)
{
    SetAmMask(day, AllHalfHoursOn);
    SetPmMask(day, AllHalfHoursOn);
}

void TTimeZoneForm::btnClearDayClick(int day)
{
    SetAmMask(day, 0);
    SetPmMask(day, 0);
}

void TTimeZoneForm::SlotClick(TSlotPanel& slot)
{
    const int day = slot.Day;
    // Changes one slot through SetAmMask or SetPmMask, so the stored mask and the panel stay in
    // step.
    auto turn = [&](int t, bool on) {
        const int half = SlotIsAm(t) ? 0 : 1;
        HalfHourMask mask = DayMasks[day][half];
        mask = on ? mask | SlotBit(t) : mask & ~SlotBit(t);
        half == 0 ? SetAmMask(day, mask) : SetPmMask(day, mask);
    };
    // A plain click toggles just this slot.
    if (!RangeKey) {
        turn(slot.Slot, !slot.On());
        return;
    }
    // A Ctrl-click turns the slot on; the first one marks the range start, and the second turns on
    // every slot between the two inclusive, so Ctrl-clicks on 10 then 6 turn on 6..10.
    if (!slot.On())
        turn(slot.Slot, true);
    if (!RangeStarted) {
        RangeStarted = true;
        RangeStart = slot.Slot;
        return;
    }
    // The range takes the second click's day and never turns a slot off.
    for (int t = std::min(RangeStart, slot.Slot); t <= std::max(RangeStart, slot.Slot); ++t)
        turn(t, true);
    RangeStarted = false;
}

bool TTimeZoneForm::DateCheck(QLineEdit* edit)
{
    // Passes when checking is switched off, when the edit is disabled (unrestricted) or when the
    // text reads as a date.
    if (SkipDateCheck || !edit->isEnabled() || DateOf(edit).isValid())
        return true;
    vcl::MessageDlg(LoadLangString(kInvalidDate), vcl::MsgKind::Error, vcl::mbOK, this);
    // A bad date is replaced by today, and the caller gets false.
    SetDateText(edit, vcl::Now().date());
    return false;
}

bool TTimeZoneForm::DelayCheck(QLineEdit* edit)
{
    bool isNumber = false;
    // Surrounding spaces are allowed; the value must lie in 0..29.
    const int value = edit->text().trimmed().toInt(&isNumber);
    if (isNumber && value >= 0 && value <= 29)
        return true;
    vcl::MessageDlg(LoadLangString(kBadDelay), vcl::MsgKind::Error, vcl::mbOK, this);
    // Focus returns to the bad edit.
    edit->setFocus();
    return false;
}

void TTimeZoneForm::btnSaveClick()
{
    // Only database mode saves; both dates and then both delays must pass first, each failing
    // check showing its own message.
    if (!DatabaseMode || !DateCheck(edtBeginDate) || !DateCheck(edtEndDate))
        return;
    if (!DelayCheck(edtDelayOn) || !DelayCheck(edtDelayOff))
        return;
    const int zone = CurrentZoneNumber();
    SaveZone(zone);
    if (zone != DoorScheduleZone)
        vcl::ShowMessage(LoadLangString(kTimeZone) + " " + QString::number(zone) + LoadLangString(kZoneSavedText), this);
    else
        vcl::ShowMessage(LoadLangString(kDoorSavedText) + LoadLangString(kHolidaysQuestion), this);
    // Marks the zone saved but not sent, so CanClose will offer to send or warn.
    SavedNotSent = true;
    // Logs the save together with the location name.
    DM->LogActivity(LoadLangString(kSavedLog) + Location);
}

// ---- TtZoneEditDlg ----

TtZoneEditDlg::TtZoneEditDlg(QWidget* parent)
    : QDialog(parent)
{
    setObjectName("tZoneEditDlg");
    setWindowTitle("Edit Time Zone");
    auto* layout = new QVBoxLayout(this);
    Label1 = new QLabel("TimeZone", this);
    comboBoxTimeZone = new QComboBox(this);
    comboBoxTimeZone->setObjectName("comboBoxTimeZone");
    // Items 0..LastAccessZone, index equal to zone number, as in the time-zone form.
    for (int zone = 0; zone <= LastAccessZone; ++zone)
        comboBoxTimeZone->addItem(QString::number(zone));
    btnOK = new QPushButton("OK", this);
    btnOK->setObjectName("btnOK");
    // OK is the default button, so Enter accepts.
    btnOK->setDefault(true);
    btnCancel = new QPushButton("Cancel", this);
    btnCancel->setObjectName("btnCancel");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addWidget(Label1);
    layout->addWidget(comboBoxTimeZone);
    layout->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TtZoneEditDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The zone list takes focus on show, so a zone can be picked by keyboard at once.
    comboBoxTimeZone->setFocus();
}
