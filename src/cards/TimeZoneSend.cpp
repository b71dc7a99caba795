// The jobs that send zones, the door schedule and the anti-passback configuration: one step table on
// tmrTzoneSend (250 ms), every message waiting for its acknowledgement under the one-shot reply
// time-out tmrGeneral (2 s, one more second per retry). The send of reader mode goes out at once.
#include "cards/TimeZoneForm.h"

#include "comm/TQVProtocolForm.h"
#include "data/DataModule.h"
#include "data/LocationFilter.h"
#include "services/CardHolderHostServices.h"
#include "services/SiteTreeNodes.h"
#include "texts/LangStrings.h"
#include "widgets/JobDialog.h"

#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Timer.h"

#include <QPlainTextEdit>
#include <QTreeWidgetItem>
#include <algorithm>

// The step driver's state: TzSendStep indexes the row table in tmrTzoneSendTimer and is TzRowInit
// while idle. TzStepTicks is 0 until the row's routine has run, then counts 250 ms ticks since the
// last progress, because acknowledgements and resends set it back to 1.
int TzSendStep = 0;
int TzStepTicks = 0;
bool TzSendAborted = false;
bool TzInitDone = false, TzApbDone = false, TzZonesDone = false, TzCompleteDone = false;

namespace {

// Text numbers handed to LoadLangString for the jobs' status lines, messages, questions and
// activity-log entries.
constexpr int kInitializing = 24;
constexpr int kCompleting = 471;
constexpr int kRetry = 217;
constexpr int kErrorLimitSkip = 367;
constexpr int kErrorLimitAbort = 493;
constexpr int kJobErrors = 490;
constexpr int kJobErrorsWarning = 491;
constexpr int kJobComplete = 205;
constexpr int kDelayWarningCaption = 4053;
constexpr int kSendingDoorSchedule = 472;
constexpr int kSendingZone = 473;
constexpr int kNoReaders = 4800, kScanQuestion = 474;
constexpr int kSendingApb = 475;
constexpr int kDoorToAllQuestion = 476;
constexpr int kDoorJob = 477, kZoneJob = 478, kZoneJobEnd = 479;
constexpr int kAllZonesJob = 492;
constexpr int kTo = 366;
constexpr int kOnlyZones = 483;
constexpr int kSentAllLog = 4198, kSentSingleLog = 4466, kSentReaderLog = 4467, kIn = 4147;
constexpr int kZoneNumberText = 481;
constexpr int kBackupQuestion = 4699;

// The first wait for an acknowledgement lasts 2 s and each resend adds 1 s. With MaxRetries 4, a
// silent reader gets 2 + 3 + 4 + 5 + 6 = 20 s before it counts as an error.
constexpr int kReplyTimeout = 2000;
constexpr int kRetryStep = 1000;

} // namespace

// The step driver turns itself off for the length of each tick, so this reads false while a tick's
// routine or question is running.
bool TTimeZoneForm::SendRunning() const { return tmrTzoneSend->Enabled(); }

void TTimeZoneForm::Status(const QString& text) { ShowJobStatus(frmTagUpdateWait, text); }

// A COM_HANDEL of 0 marks a reader without a connection; both walks pass such rows over.
int TTimeZoneForm::RowPort() { return static_cast<int>(apllReaders.FieldByName("COM_HANDEL").AsInteger()); }

std::uint8_t TTimeZoneForm::RowNode()
{
    return static_cast<std::uint8_t>(apllReaders.FieldByName("NODE_ID").AsInteger());
}

QString TTimeZoneForm::RowName() { return apllReaders.FieldByName("READER_ID").AsString().trimmed(); }

// Sets DelayUnsupported for type 1 readers below revision 220 and type 3 readers below 200. A type
// 1 reader at 215 sets it; a type 2 reader does not. Only TzStepInit clears it, so one old reader
// marks the whole job for EndJob's warning.
void TTimeZoneForm::CheckDelaySupport()
{
    const qint64 type = apllReaders.FieldByName("RDR_TYPE").AsInteger();
    const qint64 revision = apllReaders.FieldByName("SW_REV").AsInteger();
    if ((type == 1 && revision < 220) || (type == 3 && revision < 200))
        DelayUnsupported = true;
}

// Single-zone jobs pass the zone being sent, with the door schedule passed as VoidZone (zone 5
// gives 5). All-zones jobs pass 0. Nothing goes out without a protocol engine.
void TTimeZoneForm::SendApbTo(int port, std::uint8_t node)
{
    const std::uint8_t flags = SingleZoneSend ? static_cast<std::uint8_t>(SendZone == DoorScheduleZone ? VoidZone : SendZone) : 0;
    if (engine_)
        engine_->TxSetApb(static_cast<comm::PortHandle>(port), node, ApbBlock, flags);
}

void TTimeZoneForm::SendZoneTo(int port, std::uint8_t node)
{
    if (engine_)
        engine_->TxSetTimeZone(static_cast<comm::PortHandle>(port), node, static_cast<std::uint8_t>(SendZone), SendBlock);
}

// Every new message starts with a fresh retry count and the base interval; tmrGeneralTimer
// lengthens the interval for resends.
void TTimeZoneForm::ArmReplyTimeout()
{
    RetryCount = 0;
    tmrGeneral->SetInterval(kReplyTimeout);
    tmrGeneral->SetEnabled(true);
}

// Clamped so that extra acknowledgements cannot move the bar past its total.
void TTimeZoneForm::AdvanceProgress()
{
    ProgressDone = std::min(ProgressDone + 1, ProgressTotal);
    if (host_)
        host_->SetJobProgress(ProgressDone, ProgressTotal);
}

// ---- Starting ----

void TTimeZoneForm::StartJob(int firstZone, bool singleZone, bool singleReader)
{
    // Back to the first row with TzStepTicks 0, so the first tick 250 ms later runs TzStepInit.
    // Callers set the progress totals and the single reader's address after this call, before that
    // tick.
    TzSendStep = TzRowInit;
    TzStepTicks = 0;
    TzSendAborted = false;
    SendZone = firstZone;
    // A reply time-out left over from an earlier job is stopped so it cannot fire into this one.
    tmrGeneral->SetEnabled(false);
    tmrGeneral->SetInterval(kReplyTimeout);
    RetryCount = ErrorCount = 0;
    ScanNewReadersWanted = false;
    SingleZoneSend = singleZone;
    SingleReaderSend = singleReader;
    tmrTzoneSend->SetEnabled(true);
}

// Gives the job dialog its caption and an abort callback. With no job running, the callback
// answers false; otherwise it sets TzSendAborted, which a later tick turns into StopJob. The
// dialog is shown modally unless the host reports an unattended run.
static void StartJobDialog(TTimeZoneForm* form, CardHolderHostServices* host, const QString& caption)
{
    if (TfrmTagUpdateWait* job = frmTagUpdateWait) {
        job->SetJob(caption, form, [form] {
            if (!form->SendRunning())
                return false;
            form->AbortSend();
            return true;
        });
        job->MemoStatus->clear();
        if (!host || !host->RunState().Unattended)
            job->ShowModal();
    }
}

// Both modes check the two dates and the two delays first; any refused field stops the send.
void TTimeZoneForm::btnSendClick()
{
    if (!DateCheck(edtBeginDate) || !DateCheck(edtEndDate) || !DelayCheck(edtDelayOn) || !DelayCheck(edtDelayOff))
        return;
    const int zone = CurrentZoneNumber();
    // Only the door schedule and zones 2 to 15 ever reach a reader.
    if (zone == MasterZone || zone >= VoidZone) {
        vcl::ShowMessage(LoadLangString(kOnlyZones), this);
        return;
    }
    // Reader mode sends the anti-passback block and then the zone straight to the one reader,
    // without waiting for acknowledgements and without a job.
    if (!DatabaseMode) {
        EncodeEditorBlock();
        BuildApbBlock(zone);
        if (engine_) {
            const auto port = static_cast<comm::PortHandle>(ReaderPort);
            engine_->TxSetApb(port, ReaderNode, ApbBlock, static_cast<std::uint8_t>(zone == DoorScheduleZone ? VoidZone : zone));
            engine_->TxSetTimeZone(port, ReaderNode, static_cast<std::uint8_t>(zone), ReceivedBlock);
        }
        SavedNotSent = false;
        ConfirmQueuedSend(zone);
        DM->LogActivity(LoadLangString(kSentReaderLog) + ReaderName + LoadLangString(kIn) + Location);
        return;
    }

    // Database mode saves the zone before the door-schedule question, so a declined send still
    // leaves the edits saved.
    SaveZone(zone);
    // The door schedule goes to every reader of the location, which is why it asks first; any
    // answer but Yes ends the send here.
    if (zone == DoorScheduleZone
        && vcl::MessageDlg(LoadLangString(kDoorToAllQuestion), vcl::MsgKind::Warning, vcl::mbYesNo, this) != vcl::mrYes)
        return;
    StartJob(zone, true, false);
    // Two progress steps per reader, one for the anti-passback acknowledgement and one for the
    // zone's, so 3 readers give a total of 6. Every row of the location is counted, including
    // disconnected ones. The total is 0 when no location is connected.
    int readers = 0;
    if (ConnectedLocationNode) {
        ads::TAdsTable count(DM->TalvexConnection, "READERS.DBF");
        count.SetFilter(kLocationFilter, { ConnectedLocationNode->text(0).trimmed() });
        count.SetFiltered(true);
        count.Open();
        readers = static_cast<int>(count.RecordCount());
    }
    ProgressDone = 0;
    ProgressTotal = 2 * readers;
    if (host_) {
        host_->SetJobProgress(0, ProgressTotal);
        host_->ShowJobProgress();
    }
    StartJobDialog(this, host_, zone == DoorScheduleZone
            ? LoadLangString(kDoorJob)
            : LoadLangString(kZoneJob) + QString::number(zone) + LoadLangString(kZoneJobEnd));
    DM->LogActivity(LoadLangString(kSentSingleLog) + Location);
}

// Reader mode sends without waiting for acknowledgements: the operator learns that the data was queued.
void TTimeZoneForm::ConfirmQueuedSend(int zone)
{
    const QString what = zone == DoorScheduleZone ? QString("Door schedule data")
                                                  : LoadLangString(kZoneNumberText) + QString::number(zone) + " data";
    vcl::ShowMessage(what + " was queued for the reader; it is not confirmed that the reader took it.", this);
}

void TTimeZoneForm::btnSendAllClick()
{
    // Only the two dates are checked before all zones are sent, and nothing is saved here.
    if (!DateCheck(edtBeginDate) || !DateCheck(edtEndDate))
        return;
    StartJob(FirstAccessZone, false, false);
    ProgressDone = 0;
    // In all-zones jobs, progress moves once per finished zone in ZoneReachedEveryReader, not once
    // per reader.
    ProgressTotal = 16;
    if (host_) {
        host_->SetJobProgress(0, ProgressTotal);
        host_->ShowJobProgress();
    }
    StartJobDialog(this, host_, LoadLangString(kAllZonesJob));
    DM->LogActivity(LoadLangString(kSentAllLog) + Location);
}

// Sends every zone to the one reader given by port and node instead of walking READERS.DBF;
// nothing is logged.
void TTimeZoneForm::SendZonesToReader(int port, std::uint8_t node, const QString& readerName)
{
    StartJob(FirstAccessZone, false, true);
    SingleReaderPort = port;
    SingleReaderNode = node;
    ReaderName = readerName;
    ProgressDone = 0;
    ProgressTotal = 16;
    if (host_) {
        host_->SetJobProgress(0, ProgressTotal);
        host_->ShowJobProgress();
    }
    StartJobDialog(this, host_, LoadLangString(kAllZonesJob));
}

// ---- The step driver ----

void TTimeZoneForm::tmrTzoneSendTimer()
{
    // One row per step: the routine that starts it, the 250 ms ticks it may go without progress
    // before the reply time-out is armed (180 ticks are 45 s), its done flag and its status text.
    struct Row {
        void (TTimeZoneForm::*routine)();
        int timeout;
        bool* done;
        int status; // 0: an empty status line
    };
    static const Row rows[] = {
        { &TTimeZoneForm::TzStepInit, 10, &TzInitDone, kInitializing },
        { &TTimeZoneForm::TzStepSendApb, 180, &TzApbDone, 0 },
        { &TTimeZoneForm::TzStepSendZones, 180, &TzZonesDone, 0 },
        { &TTimeZoneForm::TzStepComplete, 15, &TzCompleteDone, kCompleting },
        { nullptr, 0, nullptr, 0 },
    };
    // Off for the tick, so a slow routine or a modal question cannot start another tick. It is
    // turned back on at the end unless the job has been reset to idle.
    tmrTzoneSend->SetEnabled(false);
    const Row& row = rows[std::clamp(TzSendStep, 0, int(TzRowEnd))];
    // A nonzero TzStepTicks means the row's routine has run. Only then is an abort noticed, and it
    // ends the job through StopJob, without EndJob's texts or backup question.
    if (TzStepTicks != 0) {
        if (TzSendAborted) {
            StopJob();
            return;
        }
        if (*row.done) {
            ++TzSendStep;
            TzStepTicks = 0;
            tmrGeneral->SetInterval(kReplyTimeout);
        } else if (++TzStepTicks > row.timeout && !tmrGeneral->Enabled()) {
            // Nothing is waiting for a reply: let the reply time-out handle the row.
            tmrGeneral->SetInterval(kReplyTimeout);
            tmrGeneral->SetEnabled(true);
        }
    } else {
        // Rows without a status number clear the line, and their routines write their own. The
        // last row has no routine and ends the job normally.
        Status(row.status ? LoadLangString(row.status) : QString());
        if (!row.routine) {
            EndJob();
            return;
        }
        tmrGeneral->SetInterval(kReplyTimeout);
        *row.done = false;
        TzStepTicks = 1;
        (this->*row.routine)();
    }
    if (TzSendStep != TzRowInit || TzStepTicks != 0)
        tmrTzoneSend->SetEnabled(true);
}

// The abort path: back to idle with both timers off, the job dialog closed and the progress
// hidden. SavedNotSent keeps its value.
void TTimeZoneForm::StopJob()
{
    TzSendStep = TzRowInit;
    TzStepTicks = 0;
    tmrTzoneSend->SetEnabled(false);
    tmrGeneral->SetEnabled(false);
    if (frmTagUpdateWait)
        frmTagUpdateWait->close();
    if (host_)
        host_->HideJobProgress();
    // A job that found no reader to send to scans for readers now that its job dialog is closed.
    if (ScanNewReadersWanted && ScanNewReaders) {
        ScanNewReadersWanted = false;
        ScanNewReaders();
    }
}

// Reopens READERS.DBF filtered to the connected location, using an empty name when none is
// connected. DelayUnsupported starts clear for each job.
void TTimeZoneForm::TzStepInit()
{
    apllReaders.Close();
    apllReaders.SetFilter(kLocationFilter,
        { ConnectedLocationNode ? ConnectedLocationNode->text(0).trimmed() : QString() });
    apllReaders.SetFiltered(true);
    apllReaders.Open();
    DelayUnsupported = false;
    TzInitDone = true;
}

// From the current row, passes over rows with port 0, sends the anti-passback block to the first
// connected reader and arms the reply time-out. Returns false once the table end is reached.
bool TTimeZoneForm::NextConnectedReader(bool)
{
    while (!apllReaders.Eof() && RowPort() == 0)
        apllReaders.Next(); // anti-passback passes disconnected readers over silently
    if (apllReaders.Eof())
        return false;
    Status(LoadLangString(kSendingApb) + RowName());
    SendApbTo(RowPort(), RowNode());
    ArmReplyTimeout();
    return true;
}

void TTimeZoneForm::TzStepSendApb()
{
    // The block is built from the zone shown in the editor, in all-zones jobs too, and the walk
    // starts at the first reader.
    BuildApbBlock(CurrentZoneNumber());
    apllReaders.First();
    if (SingleReaderSend) {
        Status(LoadLangString(kSendingApb) + ReaderName);
        SendApbTo(SingleReaderPort, SingleReaderNode);
        ArmReplyTimeout();
        return;
    }
    // With no connected reader, this row is done at once; the zone row then meets the same empty
    // walk and ends the job.
    if (!NextConnectedReader(true))
        TzApbDone = true;
}

// The anti-passback acknowledgement handler; tmrGeneralTimer also calls it with nullptr to give up
// the current reader. It acts only in an unfinished, unaborted anti-passback row, and it matches a
// reply on byte 1 against the node alone.
void TTimeZoneForm::SendNextApbConfig(const std::uint8_t* message)
{
    if (TzSendAborted || TzSendStep != TzRowSendApb || TzApbDone)
        return;
    if (SingleReaderSend) {
        if (message && message[1] == SingleReaderNode) {
            TzApbDone = true;
            tmrGeneral->SetEnabled(false);
        }
        return;
    }
    if (apllReaders.Eof() || (message && message[1] != RowNode()))
        return;
    apllReaders.Next();
    tmrGeneral->SetEnabled(false);
    // Progress resets the row's tick count, so the row's timeout counts from the last
    // acknowledgement.
    TzStepTicks = 1;
    if (SingleZoneSend)
        AdvanceProgress();
    if (!NextConnectedReader(false)) {
        TzApbDone = true;
        tmrGeneral->SetEnabled(false);
    }
}

void TTimeZoneForm::TzStepSendZones()
{
    EncodeTimeZoneBlock(SendZone, SendBlock);
    apllReaders.First();
    if (SingleReaderSend) {
        Status(LoadLangString(kSendingZone) + QString::number(SendZone) + LoadLangString(kTo) + ReaderName);
        SendZoneTo(SingleReaderPort, SingleReaderNode);
        ArmReplyTimeout();
        return;
    }
    // The flag records whether this zone's walk has reached any reader, which tells a finished
    // walk from a location without a connected reader.
    zoneWalkSent_ = false;
    WalkZoneReaders();
}

// Skips disconnected readers, giving each a status line and a host warning, then sends to the
// first connected one and returns to wait for its acknowledgement. At the table end, the zone has
// reached every connected reader if this walk sent anything.
void TTimeZoneForm::WalkZoneReaders()
{
    for (; !apllReaders.Eof(); apllReaders.Next()) {
        if (RowPort() == 0) {
            Status("'" + RowName() + "'" + " is not connected, reader was skipped.");
            if (host_)
                host_->AddWarning(SendZone == DoorScheduleZone
                        ? "There were disconnected readers during door schedule send."
                        : "There were disconnected readers during time zone send.",
                    false);
            continue;
        }
        CheckDelaySupport();
        Status(SendZone == DoorScheduleZone
                ? LoadLangString(kSendingDoorSchedule) + RowName()
                : LoadLangString(kSendingZone) + QString::number(SendZone) + LoadLangString(kTo) + RowName());
        SendZoneTo(RowPort(), RowNode());
        ArmReplyTimeout();
        zoneWalkSent_ = true;
        return;
    }
    if (zoneWalkSent_) {
        ZoneReachedEveryReader();
        return;
    }
    // Not one reader of the location is connected.
    TzSendAborted = true;
    TzZonesDone = true;
    tmrGeneral->SetEnabled(false);
    const QString location = ConnectedLocationNode ? ConnectedLocationNode->text(0).trimmed() : QString();
    if (ScanNewReaders) {
        tmrTzoneSend->SetEnabled(false);
        // The scan starts once this job has ended and closed its job dialog.
        ScanNewReadersWanted
            = vcl::AskYesNo(LoadLangString(kNoReaders) + location + LoadLangString(kScanQuestion), this);
        tmrTzoneSend->SetEnabled(true);
    } else {
        Status(LoadLangString(kNoReaders) + location);
    }
}

// A single-zone job finishes its zone row here. An all-zones job moves on to the next zone until
// SendZone passes LastAccessZone; it encodes that zone and sends it to the one reader or walks the
// readers again from the first.
void TTimeZoneForm::ZoneReachedEveryReader()
{
    tmrGeneral->SetEnabled(false);
    if (SingleZoneSend || ++SendZone > LastAccessZone) {
        TzZonesDone = true;
        return;
    }
    AdvanceProgress();
    EncodeTimeZoneBlock(SendZone, SendBlock);
    if (SingleReaderSend) {
        Status(LoadLangString(kSendingZone) + QString::number(SendZone) + LoadLangString(kTo) + ReaderName);
        SendZoneTo(SingleReaderPort, SingleReaderNode);
        ArmReplyTimeout();
        return;
    }
    apllReaders.First();
    zoneWalkSent_ = false;
    WalkZoneReaders();
}

// The zone acknowledgement handler, with the same guards and node matching as SendNextApbConfig.
// For the single reader, each acknowledgement moves on to the next zone.
void TTimeZoneForm::SendNextTimeZone(const std::uint8_t* message)
{
    if (TzSendAborted || TzSendStep != TzRowSendZones || TzZonesDone)
        return;
    if (SingleReaderSend) {
        if (message && message[1] == SingleReaderNode) {
            TzStepTicks = 1;
            ZoneReachedEveryReader();
        }
        return;
    }
    if (apllReaders.Eof() || (message && message[1] != RowNode()))
        return;
    apllReaders.Next();
    tmrGeneral->SetEnabled(false);
    TzStepTicks = 1;
    if (SingleZoneSend)
        AdvanceProgress();
    WalkZoneReaders();
}

// One-shot: turns itself off and acts only while an anti-passback or zone row is unfinished and
// unaborted. Once a walk is at the table end, there is no reader to resend to.
void TTimeZoneForm::tmrGeneralTimer()
{
    tmrGeneral->SetEnabled(false);
    const bool apbRow = TzSendStep == TzRowSendApb && !TzApbDone;
    const bool zonesRow = TzSendStep == TzRowSendZones && !TzZonesDone;
    if (TzSendAborted || (!apbRow && !zonesRow))
        return;
    if (!SingleReaderSend && apllReaders.Eof())
        return;
    // Resends the same message to the same reader, waiting one second longer each time (2 s, then
    // 3, 4, 5 and 6 s). The fifth time-out in a row gives the reader up.
    if (RetryCount++ < MaxRetries) {
        Status(LoadLangString(kRetry));
        TzStepTicks = 1;
        const int port = SingleReaderSend ? SingleReaderPort : RowPort();
        const std::uint8_t node = SingleReaderSend ? SingleReaderNode : RowNode();
        apbRow ? SendApbTo(port, node) : SendZoneTo(port, node);
        tmrGeneral->SetInterval(tmrGeneral->Interval() + kRetryStep);
        tmrGeneral->SetEnabled(true);
        return;
    }
    ++ErrorCount;
    if (SingleReaderSend) {
        // The one reader is given up: the job ends here, with its error texts.
        Status(LoadLangString(kErrorLimitAbort));
        // The End row with TzStepTicks 0 makes the next tick call EndJob, passing over
        // TzStepComplete.
        TzSendStep = TzRowEnd;
        TzStepTicks = 0;
        return;
    }
    Status(LoadLangString(kErrorLimitSkip) + " " + RowName());
    // Called with nullptr, the handler moves past the current reader as if it had answered.
    apbRow ? SendNextApbConfig(nullptr) : SendNextTimeZone(nullptr);
}

void TTimeZoneForm::TzStepComplete()
{
    if (host_)
        host_->HideJobProgress();
    TzCompleteDone = true;
}

// The normal end, reached through the table's last row: back to idle, the edits counted as sent,
// and a status line and host warning chosen by ErrorCount. Then come the delay warning, only while
// the delay group is visible, and the backup question.
void TTimeZoneForm::EndJob()
{
    TzSendStep = TzRowInit;
    TzStepTicks = 0;
    tmrTzoneSend->SetEnabled(false);
    tmrGeneral->SetEnabled(false);
    SavedNotSent = false;
    if (ErrorCount > 0) {
        Status(LoadLangString(kJobErrors));
        if (host_)
            host_->AddWarning(LoadLangString(kJobErrorsWarning), false);
    } else {
        Status(LoadLangString(kJobComplete));
    }
    FinishJobDialog(frmTagUpdateWait);
    if (DelayUnsupported && grpBxDelay->isVisibleTo(this))
        vcl::MessageDlg("One or more readers don't support the Start/End Delay feature.\n\rReader firmware version "
                        "2.20 or higher is required.",
            vcl::MsgKind::Warning, vcl::mbOK, this, LoadLangString(kDelayWarningCaption));
    // The backup question, once the opener offers the explorer's Backup All job to this form.
    if (BackupAllReaders && vcl::AskYesNo(LoadLangString(kBackupQuestion), this))
        BackupAllReaders();
}
