/*
 * The job dialog's form: it builds its labels, buttons and hidden details list in code, and runs
 * its life cycle through its own handlers. A show made in code (FormShow) makes the host's status
 * pane blink, disables the main window, sets the busy cursor and starts both clocks; the timer
 * then updates the elapsed time until FinishJob shows OK. ShowJobStatus feeds the status line and
 * the capped details list. Abort calls the job's abort and closes the dialog only when that
 * returns false. Every close goes through FormClose once, which undoes what FormShow did to the
 * host.
 */
#include "widgets/JobDialog.h"

#include "services/DialogReplies.h"
#include "services/ExplorerServices.h"
#include "services/MainFormState.h"
#include "services/NeighbourServices.h"
#include "texts/LangStrings.h"
#include "widgets/TopLines.h"
#include "platform/vcl/Clock.h"
#include "platform/vcl/Timer.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>

// Cleared by the destructor only when it still points at the dialog being destroyed.
TfrmTagUpdateWait* frmTagUpdateWait = nullptr;

namespace {
constexpr int ClientWidth = 378;
constexpr int ClientHeight = 116;
// The memo sits at y = ClientHeight, just below the form's first fixed size, so it appears only
// when btnDetailsClick grows the dialog.
constexpr int MemoHeight = 160;

QString ElapsedText(std::int64_t ms)
{
    // For example 3725000 ms gives 3725 s and "1:02:05" plus padding blanks; hours do not wrap at
    // 24, so 360000 s gives "100:00:00".
    const std::int64_t seconds = ms / 1000;
    return QStringLiteral("%1:%2:%3     ")
        .arg(seconds / 3600)
        .arg((seconds / 60) % 60, 2, 10, QChar('0'))
        .arg(seconds % 60, 2, 10, QChar('0'));
}
} // namespace

TfrmTagUpdateWait::TfrmTagUpdateWait(JobDialogHost* host, QWidget* parent)
    : QDialog(parent)
    , host_(host)
{
    setObjectName("frmTagUpdateWait");
    setWindowTitle("Job in process");
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // A fixed size stops the operator resizing the dialog; btnDetailsClick changes the fixed size
    // to open and close the details.
    setFixedSize(ClientWidth, ClientHeight);

    lblStatus = new QLabel(this);
    lblStatus->setObjectName("lblStatus");
    lblStatus->setGeometry(8, 4, ClientWidth - 16, 34);
    lblStatus->setWordWrap(true); // two lines, so a long status is shown whole
    lblStartTime = new QLabel(this);
    lblStartTime->setObjectName("lblStartTime");
    lblStartTime->setGeometry(8, 40, 180, 20);
    lblElapsedTime = new QLabel(this);
    lblElapsedTime->setObjectName("lblElapsedTime");
    lblElapsedTime->setGeometry(190, 40, 180, 20);

    btnDetails = new QPushButton(LoadLangString(4098) + " >>", this);
    btnDetails->setObjectName("btnDetails");
    btnDetails->setGeometry(8, 78, 96, 28);
    btnOK = new QPushButton(this);
    btnOK->setObjectName("btnOK");
    btnOK->setGeometry(190, 78, 86, 28);
    // OK stays hidden until FinishJob, and Timer1Timer takes a visible OK to mean that the job has
    // ended.
    btnOK->hide();
    btnAbort = new QPushButton(this);
    btnAbort->setObjectName("btnAbort");
    btnAbort->setGeometry(284, 78, 86, 28);

    MemoStatus = new QPlainTextEdit(this);
    MemoStatus->setObjectName("MemoStatus");
    MemoStatus->setReadOnly(true);
    MemoStatus->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MemoStatus->setLineWrapMode(QPlainTextEdit::NoWrap);
    MemoStatus->setGeometry(8, ClientHeight, ClientWidth - 16, MemoHeight);
    MemoStatus->hide();

    Timer1 = new vcl::TTimer(this, 1000, true);
    Timer1->setObjectName("Timer1");
    Timer1->SetOnTimer([this] { Timer1Timer(); });

    connect(btnAbort, &QPushButton::clicked, this, [this] { btnAbortClick(); });
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnDetails, &QPushButton::clicked, this, [this] { btnDetailsClick(); });

    btnOK->setText(LoadLangString(1650));
    btnAbort->setText(LoadLangString(2731));
    lblElapsedTime->setText(LoadLangString(4097));
    // FormShow rewrites these two labels with the actual times each time the dialog is shown.
    lblStartTime->setText(LoadLangString(2911));
}

TfrmTagUpdateWait::~TfrmTagUpdateWait()
{
    SetBusyCursor(false);
    if (frmTagUpdateWait == this)
        frmTagUpdateWait = nullptr;
}

void TfrmTagUpdateWait::ShowModal()
{
    setWindowModality(Qt::ApplicationModal);
    // Centres the dialog on its owner's top-level window; a dialog without a parent keeps the
    // place the window system gives it.
    if (QWidget* owner = parentWidget()) {
        const QRect area = owner->window()->geometry();
        move(area.center() - rect().center());
    }
    show();
}

void TfrmTagUpdateWait::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example on restore, so the main
    // window is disabled and the clock restarted only by a show made in code.
    if (!event->spontaneous())
        FormShow();
}

void TfrmTagUpdateWait::FormShow()
{
    host_->SetStatusPaneBlinking(true);
    raise();
    SetBusyCursor(true);

    btnOK->hide();
    btnAbort->show();
    host_->SetMainWindowEnabled(false);

    StartTime = vcl::Now();
    // The wall-clock time is only displayed, while the elapsed time is counted from the tick.
    startTick_ = vcl::TickCount();
    lblStartTime->setText(LoadLangString(2911) + ": " + StartTime.time().toString("h:mm:ss"));
    lblElapsedTime->setText(LoadLangString(4097) + ": 0:00:00");
}

void TfrmTagUpdateWait::Timer1Timer()
{
    // Once OK is shown or the dialog is hidden, the elapsed time stays at its last value.
    if (!btnOK->isHidden() || !isVisible())
        return;
    // Measured on the monotonic clock, so midnight or a clock change does not disturb it.
    lblElapsedTime->setText(LoadLangString(4097) + ": " + ElapsedText(vcl::TickCount() - startTick_));
}

void TfrmTagUpdateWait::btnDetailsClick()
{
    DetailsShown = !DetailsShown;
    // With the memo at 160 pixels the delta is 170, so the dialog grows from 116 to 286 and
    // shrinks back; both directions use the same delta so the height returns to where it started.
    const int delta = MemoStatus->height() + 10;
    if (DetailsShown) {
        btnDetails->setText(LoadLangString(4098) + " <<");
        MemoStatus->show();
        setFixedSize(width(), height() + delta);
    } else {
        btnDetails->setText(LoadLangString(4098) + " >>");
        MemoStatus->hide();
        setFixedSize(width(), height() - delta);
    }
}

QStringList TfrmTagUpdateWait::DetailLines() const
{
    QStringList lines;
    // An empty document still holds one empty block, which the loop would otherwise return as a
    // single empty line.
    if (MemoStatus->document()->isEmpty())
        return lines;
    for (QTextBlock block = MemoStatus->document()->begin(); block.isValid(); block = block.next())
        lines << block.text();
    return lines;
}

void TfrmTagUpdateWait::AddDetailLine(const QString& text)
{
    TopLines::Insert(MemoStatus->document(), text);
    MemoStatusChange();
}

void TfrmTagUpdateWait::MemoStatusChange()
{
    const int lines = TopLines::Count(MemoStatus->document());
    // At the cap of 800 lines the newest 700 are kept, so trimming runs once per 100 added lines
    // and not on every line.
    if (lines >= DetailsCap)
        TopLines::KeepNewest(MemoStatus->document(), lines - DetailsDrop);
}

void TfrmTagUpdateWait::btnAbortClick()
{
    host_->SetStatusPaneBlinking(false);
    // True means the job was told to stop and the dialog stays to show its last lines; false means
    // nothing runs any more, so the dialog closes.
    if (!AbortRunningJob())
        close();
}

void TfrmTagUpdateWait::SetJob(const QString& caption, QObject* runner, JobAbort abort)
{
    setWindowTitle(caption);
    SetJobAbort(runner, std::move(abort));
}

void TfrmTagUpdateWait::SetJobAbort(QObject* runner, JobAbort abort)
{
    abortRunner_ = runner;
    // The QPointer becomes null when the runner is destroyed, so AbortRunningJob then returns
    // false and never calls an abort that belonged to it.
    abort_ = runner ? std::move(abort) : JobAbort();
}

bool TfrmTagUpdateWait::AbortRunningJob()
{
    if (!abortRunner_)
        return false;
    // A copy: the abort may hand the dialog to another job.
    const JobAbort abort = abort_;
    // An empty abort counts as nothing to stop and returns false.
    return abort && abort();
}

void TfrmTagUpdateWait::btnOKClick()
{
    if (Neighbours.Explorer)
        Neighbours.Explorer->ResetReaderCheckMinutes();
    close();
}

void TfrmTagUpdateWait::reject()
{
    // QDialog's own reject, reached through Escape, would only hide the dialog without a close
    // event; routing it to close makes FormClose re-enable the main window.
    close();
}

void TfrmTagUpdateWait::closeEvent(QCloseEvent* event)
{
    // A hidden dialog skips FormClose, so the host is only restored after a show; closing_ stops
    // FormClose running again if it closes the dialog a second time.
    if (isVisible() && !closing_) {
        closing_ = true;
        FormClose();
        closing_ = false;
    }
    event->accept();
}

void TfrmTagUpdateWait::FormClose()
{
    if (Neighbours.Explorer)
        Neighbours.Explorer->ResetReaderCheckMinutes();
    host_->SetStatusPaneBlinking(false);
    SetBusyCursor(false);
    host_->SetMainWindowEnabled(true);
    MemoStatus->clear();
    const TMainFormState& state = host_->RunState();
    // Focus goes back to the site tree only when the time-zone form and both reply panels are
    // closed, so the dialog does not take focus away from them.
    if (!state.TimeZoneFormOpen && !DialogReplies.IsOpen(ReplyDialog::PanelLpx)
        && !DialogReplies.IsOpen(ReplyDialog::PanelTq)) {
        host_->FocusSiteTree();
        if (Neighbours.Explorer)
            Neighbours.Explorer->UpdateExplorerSelection();
    }
}

void TfrmTagUpdateWait::SetBusyCursor(bool busy)
{
    // Override cursors stack, so the flag keeps each set paired with one restore; with no
    // application object nothing is changed.
    if (busy == busyCursor_ || !qApp)
        return;
    busyCursor_ = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::BusyCursor);
    else
        QApplication::restoreOverrideCursor();
}

void ShowJobStatus(TfrmTagUpdateWait* dialog, const QString& text)
{
    if (!dialog)
        return;
    if (dialog->isVisible())
        dialog->raise();
    dialog->lblStatus->setText(LoadLangString(2730) + " " + text);
    dialog->AddDetailLine(text);
}

void FinishJobDialog(TfrmTagUpdateWait* dialog)
{
    if (!dialog)
        return;
    dialog->FinishJob();
}

void TfrmTagUpdateWait::FinishJob()
{
    host_->SetStatusPaneBlinking(false);
    host_->HideJobProgress();
    btnOK->show();
    // As the default button, OK takes the Enter key once the job has ended.
    btnOK->setDefault(true);
    btnOK->setFocus();
    btnAbort->hide();
    SetBusyCursor(false);
}
