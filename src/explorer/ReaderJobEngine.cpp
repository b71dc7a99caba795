// The job timers of the explorer's reader jobs, the reply time-out tmrGeneral with the resend of a pending
// reader rename, and ResetJobFlags. The tick rules themselves are ReaderJobTables.cpp's; each handler
// here adds what its job does when it stops.
#include "explorer/ExplForm.h"
#include "explorer/ReaderJobs.h"

#include "comm/TQVProtocolForm.h"
#include "data/DataModule.h"
#include "services/MainFormState.h"
#include "services/NodeTables.h"
#include "services/SiteTreeNodes.h"
#include "texts/LangStrings.h"
#include "widgets/JobDialog.h"

#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Timer.h"

#include <QTreeWidgetItem>

namespace {

constexpr int TimeoutRetryText = 201; // "Process aborted, communications timeout error, retry?"
constexpr int RenameFailedText = 203;
constexpr int FindCompletedText = 4159;
constexpr int SearchCompletedText = 4180;
// A rename is sent once and resent while the try count, before it is incremented, is at most this.
constexpr int LastRenameResendTry = 4;
constexpr qsizetype ReaderNameFieldBytes = 20;

// Handed to CountingJobTick and PlainJobTick as their status callback, which they call with each
// row's text id when that row starts, the end row included.
void Status(int textId)
{
    ShowJobStatus(frmTagUpdateWait, LoadLangString(textId));
}

void CloseJobDialog()
{
    // The wait dialog may be absent, so it is closed only when the pointer is set.
    if (frmTagUpdateWait)
        frmTagUpdateWait->close();
}

} // namespace

// ---- Reply time-out ----

void TQVExplForm::StartStepTimeout(int n)
{
    // Converts a count of steps into tmrGeneral ticks: with n = 3 the wait is 30 ticks, or 45 on a
    // slow link.
    GeneralTimeoutTicks = n * (SlowLink ? 15 : 10);
    GeneralTicks = 0;
    // Switching the timer off and on re-arms it whether or not it was running, and GeneralTicks
    // was zeroed first so the new wait counts from scratch.
    tmrGeneral->SetEnabled(false);
    tmrGeneral->SetEnabled(true);
}

void TQVExplForm::tmrGeneralTimer()
{
    // Post-increment: with GeneralTimeoutTicks at 30 the first 30 calls return early and the 31st
    // reaches the time-out handling.
    if (GeneralTicks++ < GeneralTimeoutTicks)
        return;
    tmrGeneral->SetEnabled(false);
    // A pending rename takes over the time-out entirely: no job timer's retry runs on this tick,
    // even while a job is active.
    if (RenamePending) {
        if (RenameTryCount++ <= LastRenameResendTry) {
            // Resending through SetReaderIdInPanel rebuilds the message from the saved port, node
            // and name and restarts a three-step wait.
            SetReaderIdInPanel(RenamePort, RenameNode, RenameName);
        } else {
            // After the last resend the rename is dropped and marked failed, and a warning is
            // added instead of another send.
            RenamePending = false;
            RenameFailed = true;
            shell_.AddWarning(LoadLangString(RenameFailedText), false);
        }
        return;
    }
    // Only the first enabled job timer, in this order, gets its step retried; the backup and
    // restore retries do nothing.
    if (tmrFindReaders->Enabled())
        RetryFindStep();
    else if (tmrSearchRdrs->Enabled())
        RetrySearchStep();
    else if (tmrLoginRdrs->Enabled())
        RetryLoginStep();
    else if (tmrGetConfig->Enabled())
        RetryBackupStep();
    else if (tmrRestore->Enabled())
        RetryRestoreStep();
}

void TQVExplForm::SetReaderIdInPanel(int port, int node, const QString& name)
{
    if (engine_) {
        // The message carries the name in a zero-filled field of 20 bytes.
        QByteArray text = name.toLatin1().left(ReaderNameFieldBytes);
        text.append(ReaderNameFieldBytes - text.size(), '\0');
        engine_->TxSetRdrId(static_cast<comm::PortHandle>(port), static_cast<std::uint8_t>(node),
            std::span(reinterpret_cast<const std::uint8_t*>(text.constData()),
                static_cast<std::size_t>(text.size())));
    }
    // The rename target is saved even when engine_ is null, so tmrGeneralTimer can resend to the
    // same port and node.
    RenamePort = port;
    RenameNode = node;
    RenameName = name;
    StartStepTimeout(3);
    // Set after the time-out is armed; tmrGeneralTimer reads it on expiry to choose the resend
    // path over a job retry.
    RenamePending = true;
    RenameFailed = false;
}

// ---- Job timers ----

void TQVExplForm::HoldReadersControls()
{
    // The flag makes holding idempotent, so repeated holds call DisableControls once and a single
    // release undoes them.
    if (ReadersControlsHeld)
        return;
    DM->ApllReaders.DisableControls();
    ReadersControlsHeld = true;
}

void TQVExplForm::ReleaseReadersControls()
{
    if (!ReadersControlsHeld)
        return;
    // Cleared before EnableControls so the pair stays balanced: a second release returns at the
    // check above.
    ReadersControlsHeld = false;
    DM->ApllReaders.EnableControls();
}

void TQVExplForm::SetJobParts(int parts)
{
    JobParts = parts;
    JobPartsDone = 0;
    shell_.SetJobProgress(0, parts);
}

void TQVExplForm::AdvanceJobProgress()
{
    // Pre-increment: after SetJobParts(4) the first call shows 1 of 4.
    shell_.SetJobProgress(++JobPartsDone, JobParts);
}

void TQVExplForm::tmrFindReadersTimer()
{
    switch (CountingJobTick(FindNewReadersJob, FindJobRun, *this, Status)) {
    case TickOutcome::Running:
        return;
    case TickOutcome::Aborted:
        tmrFindReaders->SetEnabled(false);
        tmrGeneral->SetEnabled(false);
        CloseJobDialog();
        ReleaseReadersControls();
        shell_.HideJobProgress();
        return;
    // Both timers stop before the modal question so no further find or reply time-out ticks run
    // while it is open; a yes calls StartFindNewReaders.
    case TickOutcome::TimedOut:
        tmrFindReaders->SetEnabled(false);
        tmrGeneral->SetEnabled(false);
        ReleaseReadersControls();
        CloseJobDialog();
        shell_.HideJobProgress();
        if (vcl::MessageDlg(
                LoadLangString(TimeoutRetryText), vcl::MsgKind::Warning, vcl::mbYesNo, shell_.DialogParent())
            == vcl::mrYes)
            StartFindNewReaders(false);
        return;
    case TickOutcome::Ended:
        shell_.HideJobProgress();
        // CountingJobTick leaves step on the end row when it reports Ended, so it is reset here
        // for the next run.
        FindJobRun.step = 0;
        tmrFindReaders->SetEnabled(false);
        tmrGeneral->SetEnabled(false);
        OpenFoundReaders();
        DM->LogActivity(LoadLangString(FindCompletedText) + ConnectedLocationName());
        return;
    }
}

void TQVExplForm::tmrSearchRdrsTimer()
{
    switch (CountingJobTick(ReaderSearchJob, SearchJobRun, *this, Status)) {
    case TickOutcome::Running:
        // Each running tick of the search also drives ScanTick.
        ScanTick();
        return;
    case TickOutcome::Aborted:
        tmrSearchRdrs->SetEnabled(false);
        tmrGeneral->SetEnabled(false);
        CloseJobDialog();
        ReleaseReadersControls();
        shell_.HideJobProgress();
        return;
    case TickOutcome::TimedOut:
        tmrSearchRdrs->SetEnabled(false);
        tmrGeneral->SetEnabled(false);
        ReleaseReadersControls();
        CloseJobDialog();
        shell_.HideJobProgress();
        if (vcl::MessageDlg(
                LoadLangString(TimeoutRetryText), vcl::MsgKind::Warning, vcl::mbYesNo, shell_.DialogParent())
            == vcl::mrYes)
            RestartReaderSearch();
        return;
    case TickOutcome::Ended:
        SearchJobRun.step = 0;
        tmrGeneral->SetEnabled(false);
        shell_.HideJobProgress();
        tmrSearchRdrs->SetEnabled(false);
        DM->LogActivity(LoadLangString(SearchCompletedText) + ConnectedLocationName());
        OpenFoundReaders();
        return;
    }
}

void TQVExplForm::tmrGetConfigTimer()
{
    // Backup and restore share ConfigJobTick and differ only in their table, run state, timer and
    // end handler.
    ConfigJobTick(BackupReaderSettingsJob, BackupJobRun, tmrGetConfig, [this] { EndBackupJob(); });
}

void TQVExplForm::tmrRestoreTimer()
{
    ConfigJobTick(RestoreReaderSettingsJob, RestoreJobRun, tmrRestore, [this] { EndRestoreJob(); });
}

void TQVExplForm::ConfigJobTick(
    const JobStep* table, JobRunState& run, vcl::TTimer* jobTimer, const std::function<void()>& end)
{
    // PlainJobTick waits on each step's done flag with no time-out, so only an abort or the end
    // row stops these jobs.
    switch (PlainJobTick(table, run, *this, Status)) {
    case TickOutcome::Running:
    case TickOutcome::TimedOut: // these jobs do not time out on their timers
        return;
    case TickOutcome::Aborted:
        jobTimer->SetEnabled(false);
        tmrGeneral->SetEnabled(false);
        shell_.HideJobProgress();
        CloseJobDialog();
        return;
    case TickOutcome::Ended:
        // The step is rewound before end() so a later start begins at the first row.
        run.step = 0;
        jobTimer->SetEnabled(false);
        tmrGeneral->SetEnabled(false);
        end();
        return;
    }
}

// Only the flag is set; the tick functions test it once a row has started, then report Aborted and
// rewind step.
void TQVExplForm::AbortReaderJob(ReaderJob job)
{
    // The job's next tick stops it.
    switch (job) {
    case ReaderJob::Find:
        FindJobRun.abortFlag = 1;
        break;
    case ReaderJob::Search:
        SearchJobRun.abortFlag = 1;
        break;
    case ReaderJob::Login:
        LoginJobRun.abortFlag = 1;
        break;
    case ReaderJob::ConfigBackup:
        BackupJobRun.abortFlag = 1;
        break;
    case ReaderJob::Restore:
        RestoreJobRun.abortFlag = 1;
        break;
    }
}

void TQVExplForm::HandJobDialogAbort(ReaderJob job)
{
    if (frmTagUpdateWait)
        frmTagUpdateWait->SetJobAbort(this, [this, job] {
            if (!ReaderJobRunning(job))
                return false;
            AbortReaderJob(job);
            return true;
        });
}

void TQVExplForm::ResetJobFlags()
{
    // Besides clearing node replies and session flags, this calls ResetJobDoneFlags, which also
    // sets LoginJobRun's abort flag.
    NodeHeardFrom.ClearAll();
    ResetJobDoneFlags();
    RenamePending = false;
    LoginAfterBackup = 0;
    PackPending = 0;
    EditInProgress = false;
    DoorStatePassDone = false;
    StatusCheckRunning = false;
    CheckTickCount = 0;
    DisconnectInProgress_ = false;
    DialAborted = false;
    ConnectAborted = false;
    ScanOfferSuppressed = false;
    LoginPortFilter = 0;
}
