/*
 * Runs the time-and-date dialog and the program's one-second clock on the same object. The
 * constructor builds the widgets, starts with both edits closed and hooks up the button, focus-out
 * and timer handlers. Edit mode has no flag of its own: it is read from whether the Edit button is
 * disabled, which SetEditsOpen sets. While edit mode holds, Timer1Timer stops updating the clock
 * fields and the edits. Leaving a field in edit mode, or pressing Send, checks it; Send then
 * closes the edits and broadcasts the shown date and time through the protocol engine, which the
 * timer also does once per new minute when auto sync applies.
 */
#include "config/TimeDateForm.h"

#include "comm/TQVProtocolForm.h"
#include "data/Conversions.h"
#include "services/MainFormState.h"
#include "services/MainShell.h"
#include "services/SiteTreeNodes.h"
#include "texts/LangStrings.h"
#include "widgets/DateEntry.h"

#include "platform/vcl/Clock.h"
#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Timer.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>
#include <array>

TfrmTimeDate* frmTimeDate = nullptr;

namespace {

// Trims the text and tries "h:mm", then "hh:mm"; when neither parses, the result is an invalid
// QTime, which the exit checks and SendTimeSynch treat as a refusal.
QTime ReadTime(const QString& text)
{
    QTime time = QTime::fromString(text.trimmed(), "h:mm");
    if (!time.isValid())
        time = QTime::fromString(text.trimmed(), "hh:mm");
    return time;
}

} // namespace

TfrmTimeDate::TfrmTimeDate(MainShell& shell, comm::TQVProtocolForm* engine, QWidget* parent)
    : QDialog(parent)
    , shell_(shell)
    , engine_(engine)
{
    setObjectName("frmTimeDate");
    setWindowTitle(LoadLangString(3755));
    auto* layout = new QVBoxLayout(this);
    GroupBox1 = new QGroupBox(LoadLangString(2500), this);
    GroupBox1->setObjectName("GroupBox1");
    layout->addWidget(GroupBox1);
    auto* grid = new QGridLayout(GroupBox1);
    TimeTxtLbl = new QLabel(LoadLangString(1752), GroupBox1);
    DateTxtLbl = new QLabel(LoadLangString(552), GroupBox1);
    edtDate = new QLineEdit(GroupBox1);
    edtDate->setObjectName("edtDate");
    edtTime = new QLineEdit(GroupBox1);
    edtTime->setObjectName("edtTime");
    // Five characters is exactly the "hh:mm" text that ShowNow writes.
    edtTime->setMaxLength(5);
    grid->addWidget(DateTxtLbl, 0, 0);
    grid->addWidget(edtDate, 0, 1);
    grid->addWidget(TimeTxtLbl, 1, 0);
    grid->addWidget(edtTime, 1, 1);
    auto* buttons = new QHBoxLayout;
    TimeDateEditBtn = new QPushButton(LoadLangString(1800), this);
    TimeDateEditBtn->setObjectName("TimeDateEditBtn");
    TimeDateEditBtn->setToolTip(LoadLangString(2501));
    TimeDateSendBtn = new QPushButton(LoadLangString(1802), this);
    TimeDateSendBtn->setObjectName("TimeDateSendBtn");
    TimeDateSendBtn->setToolTip(LoadLangString(2502));
    btnClose = new QPushButton(LoadLangString(2503), this);
    btnClose->setObjectName("btnClose");
    for (QPushButton* b : { TimeDateEditBtn, TimeDateSendBtn, btnClose }) {
        // Without auto-default, pressing Enter in an edit does not fire one of these buttons as
        // the dialog's default.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    connect(TimeDateEditBtn, &QPushButton::clicked, this, &TfrmTimeDate::TimeDateEditBtnClick);
    connect(TimeDateSendBtn, &QPushButton::clicked, this, &TfrmTimeDate::TimeDateSendBtnClick);
    connect(btnClose, &QPushButton::clicked, this, &TfrmTimeDate::btnCloseClick);
    // The fields are checked when they are left, never while they are typed.
    edtDate->installEventFilter(this);
    edtTime->installEventFilter(this);
    // Both edits start closed, so the Edit button is enabled and EditMode() is false.
    SetEditsOpen(false);

    Timer1 = new vcl::TTimer(this, 1000, false);
    Timer1->setObjectName("Timer1");
    Timer1->SetOnTimer([this] { Timer1Timer(); });
}

TfrmTimeDate::~TfrmTimeDate()
{
    // Clears the global only when it still points at this dialog.
    if (frmTimeDate == this)
        frmTimeDate = nullptr;
}

bool TfrmTimeDate::EditMode() const
{
    // The Edit button is disabled exactly while SetEditsOpen(true) is in force, so its state
    // serves as the edit-mode flag.
    return !TimeDateEditBtn->isEnabled();
}

void TfrmTimeDate::SetEditsOpen(bool open)
{
    for (QLineEdit* edit : { edtDate, edtTime }) {
        edit->setReadOnly(!open);
        edit->setEnabled(open);
    }
    TimeDateEditBtn->setEnabled(!open);
}

void TfrmTimeDate::ShowNow()
{
    const QDateTime now = vcl::Now();
    edtDate->setText(QLocale().toString(now.date(), EditDateFormat()));
    // Zero-padded, so 9:05 shows as "09:05", a form ReadTime accepts.
    edtTime->setText(QString::asprintf("%02d:%02d", now.time().hour(), now.time().minute()));
}

void TfrmTimeDate::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TfrmTimeDate::FormShow()
{
    ShowNow();
    // Runs one tick at once, so the clock fields and the page clock are current without waiting
    // for the first second.
    Timer1Timer();
}

void TfrmTimeDate::TimeDateEditBtnClick()
{
    SetEditsOpen(true);
    edtDate->setFocus();
}

void TfrmTimeDate::TimeDateSendBtnClick()
{
    // Outside edit mode the fields hold the PC time and are not checked again; in edit mode the
    // date is checked first, and the time only if the date passed.
    if (EditMode() && (!edtDateExit() || !edtTimeExit()))
        return;
    SetEditsOpen(false);
    // The confirmation shows whenever the edits parsed, even with a null engine, where nothing is
    // handed on.
    if (SendTimeSynch())
        vcl::ShowMessage(LoadLangString(494), this);
}

void TfrmTimeDate::btnCloseClick()
{
    // The edits are closed first so the timer resumes, since Timer1Timer does nothing in edit
    // mode.
    SetEditsOpen(false);
    done(QDialog::Accepted);
}

void TfrmTimeDate::reject()
{
    // Escape and the window's close take the same path, so the dialog never closes with the edits
    // still open.
    btnCloseClick();
}

bool TfrmTimeDate::eventFilter(QObject* watched, QEvent* event)
{
    // Only a focus loss in edit mode triggers a check; the event itself still goes on to the base
    // filter.
    if (event->type() == QEvent::FocusOut && EditMode()) {
        if (watched == edtDate)
            edtDateExit();
        else if (watched == edtTime)
            edtTimeExit();
    }
    return QDialog::eventFilter(watched, event);
}

bool TfrmTimeDate::edtDateExit()
{
    if (ReadEditDate(edtDate->text()).isValid())
        return true;
    vcl::ShowMessage(LoadLangString(441), this);
    // A refused date is replaced by today's date in the edit format, and focus returns to the
    // field.
    edtDate->setText(QLocale().toString(vcl::Now().date(), EditDateFormat()));
    edtDate->setFocus();
    return false;
}

bool TfrmTimeDate::edtTimeExit()
{
    if (ReadTime(edtTime->text()).isValid())
        return true;
    vcl::ShowMessage(LoadLangString(439), this);
    const QTime now = vcl::Now().time();
    edtTime->setText(QString::asprintf("%02d:%02d", now.hour(), now.minute()));
    edtTime->setFocus();
    return false;
}

bool TfrmTimeDate::SendTimeSynch()
{
    const QDate date = ReadEditDate(edtDate->text());
    const QTime time = ReadTime(edtTime->text());
    if (!date.isValid() || !time.isValid())
        return false;
    // Seven bytes: a zero, the minute, the hour, another zero, the day, the month and the year
    // modulo 100, each of the five values passed through BinToBcd.
    const std::array<std::uint8_t, 7> record { 0, BinToBcd(static_cast<unsigned char>(time.minute())),
        BinToBcd(static_cast<unsigned char>(time.hour())), 0,
        BinToBcd(static_cast<unsigned char>(date.day())), BinToBcd(static_cast<unsigned char>(date.month())),
        BinToBcd(static_cast<unsigned char>(date.year() % 100)) };
    if (engine_)
        engine_->TxTimeSynch(0, 0, record);
    return true;
}

void TfrmTimeDate::Timer1Timer()
{
    // In edit mode the clock stands still: fields, page clock, blink and the broadcast.
    if (EditMode())
        return;
    const QDateTime now = vcl::Now();
    Clock.ClockYear = static_cast<quint16>(now.date().year());
    Clock.ClockMonth = static_cast<quint16>(now.date().month());
    Clock.ClockDay = static_cast<quint16>(now.date().day());
    Clock.ClockHour = static_cast<quint16>(now.time().hour());
    Clock.ClockMinute = static_cast<quint16>(now.time().minute());
    Clock.ClockSecond = static_cast<quint16>(now.time().second());
    if (ShowPageClock)
        ShowPageClock(now);
    if (BlinkWarningButton)
        BlinkWarningButton();
    // LastMinute starts at 0xFFFF, which no minute equals, so the first tick always passes; after
    // that, the rest runs only when the minute changes.
    if (Clock.ClockMinute == LastMinute)
        return;
    LastMinute = Clock.ClockMinute;
    ShowNow();
    // Auto sync needs an idle link, a connected location node, a logged-in location, and an
    // AutoTimeSyncOn callback that is set and returns true.
    if (shell_.IsCommIdle() && ConnectedLocationNode && shell_.RunState().LocationLoggedIn && AutoTimeSyncOn
        && AutoTimeSyncOn())
        SendTimeSynch();
}
