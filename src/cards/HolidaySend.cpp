// The holiday send job: a two-row step table on tmrHoliday (250 ms). The start row sends Set Holidays to
// the first connected reader of the connected location; each acknowledgement from that reader sends to
// the next one; a reader silent for 2, 3, 4, 5 and 6 seconds is given up and the walk goes on. The row
// is done when the walk reaches the end of the readers.
#include "cards/HolidaysForm.h"

#include "comm/TQVProtocolForm.h"
#include "data/DataModule.h"
#include "data/LocationFilter.h"
#include "services/CardHolderHostServices.h"
#include "services/ExplorerServices.h"
#include "services/NeighbourServices.h"
#include "services/SiteTreeNodes.h"
#include "texts/LangStrings.h"
#include "widgets/JobDialog.h"

#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Timer.h"

#include <QAction>
#include <QTreeWidgetItem>
#include <algorithm>

// Index of the row of the step table in tmrHolidayTimer that the job is on; StartHolidaySend,
// StopJob and EndJob put it back to the start row.
int HolidaySendStep = 0;
// True from the tick that starts a row's routine until the tick that sees its done flag, so each
// routine runs once per row.
bool HolidayStepRunning = false;
// Looked at only while a row is running, where it ends the job through StopJob instead of EndJob.
bool HolidaySendAborted = false;
// Resends already made to the current reader; cleared for each new reader and after a give-up.
int HolidayRetryCount = 0;
// The rows' done flags: the driver clears a flag before it runs the row's routine, and the routine
// or the reply handling sets it.
bool HolidayStartDone = false, HolidayCompleteDone = false;

namespace {

// Numbers of language strings passed to LoadLangString.
constexpr int kStarting = 4470, kCompleting = 4471;
constexpr int kSending = 4233, kPleaseWait = 279;
constexpr int kRetry = 4235, kGivenUp = 4234;
constexpr int kSkipped = 4721, kDisconnectedWarning = 4722;
constexpr int kNoReaders = 4800;
constexpr int kSentLog = 4231;
constexpr int kErrors = 4232, kJobComplete = 205;
constexpr int kBackupQuestion = 4699;

// One row of the step driver: the routine that starts it, the flag that says it is over, and the
// status text shown as it starts; a null routine marks the end row.
struct HolidayStep {
    void (TfrmHolidays::*routine)();
    bool* done;
    int status;
};

} // namespace

// The step timer stands for the job. StartHolidaySend turns it on and StopJob and EndJob turn it
// off. HolidayStepStart also turns it off while its warning box is up, so this reads false then.
bool TfrmHolidays::SendRunning() const
{
    return tmrHoliday->Enabled();
}

// The end row passes an empty text, which shows nothing.
void TfrmHolidays::Status(const QString& text)
{
    if (!text.isEmpty())
        ShowJobStatus(frmTagUpdateWait, text);
}

QString TfrmHolidays::ConnectedLocationName() const
{
    return ConnectedLocationNode ? ConnectedLocationNode->text(0).trimmed() : QString();
}

QString TfrmHolidays::RowName()
{
    return apllReaders.FieldByName("READER_ID").AsString().trimmed();
}

// The done flags are not cleared here; the driver clears each one just before its row runs.
void TfrmHolidays::StartHolidaySend(int progressTotal)
{
    ProgressDone = 0;
    ProgressTotal = progressTotal;
    SendErrors = false;
    HolidaySendAborted = false;
    HolidaySendStep = HolidayRowStart;
    HolidayStepRunning = false;
    HolidayRetryCount = 0;
    tmrHoliday->SetEnabled(true);
    tmrGeneral->SetInterval(ReplyTimeout);
    tmrGeneral->SetEnabled(true);
}

// Each row takes at least two ticks: one shows the status and runs the routine, and a later one
// sees the done flag and moves on. After the last reader, the Complete row sets its flag at once.
// The following ticks move on to the end row, run EndJob and so close the job about a second (4
// ticks of 250 ms) later.
void TfrmHolidays::tmrHolidayTimer()
{
    static const HolidayStep rows[] = {
        { &TfrmHolidays::HolidayStepStart, &HolidayStartDone, kStarting },
        { &TfrmHolidays::HolidayStepComplete, &HolidayCompleteDone, kCompleting },
        { nullptr, nullptr, 0 }, // the end row has no status text of its own
    };
    // A step outside the table is read as the start or the end row.
    const HolidayStep& row = rows[std::clamp(HolidaySendStep, 0, int(HolidayRowEnd))];
    if (HolidayStepRunning) {
        if (HolidaySendAborted) {
            StopJob();
            if (frmTagUpdateWait)
                frmTagUpdateWait->close();
        } else if (*row.done) {
            ++HolidaySendStep;
            HolidayStepRunning = false;
        }
        return;
    }
    Status(row.status ? LoadLangString(row.status) : QString());
    if (!row.routine) {
        EndJob();
        return;
    }
    *row.done = false;
    HolidayStepRunning = true;
    (this->*row.routine)();
}

// The abort ending: unlike EndJob it writes no log line or final status and asks no backup
// question. Closing apllReaders makes late replies and time-outs return at once.
void TfrmHolidays::StopJob()
{
    HolidaySendStep = HolidayRowStart;
    HolidayStepRunning = false;
    tmrHoliday->SetEnabled(false);
    tmrGeneral->SetEnabled(false);
    apllReaders.Close();
    if (host_)
        host_->HideJobProgress();
}

void TfrmHolidays::HolidayStepStart()
{
    HolidayRetryCount = 0;
    apllReaders.Close();
    apllReaders.SetFilter(kLocationFilter, { ConnectedLocationName() });
    apllReaders.SetFiltered(true);
    apllReaders.Open();
    apllReaders.First();
    const QString location = ConnectedLocationName();
    // The location has no reader rows. The step timer is off while the box is up and back on after
    // it, so the next tick after the box closes sees the abort and stops the job.
    if (apllReaders.Eof()) {
        HolidaySendAborted = true;
        HolidayStartDone = true;
        tmrHoliday->SetEnabled(false);
        vcl::MessageDlg(LoadLangString(kNoReaders) + location + "!", vcl::MsgKind::Warning, vcl::mbOK, this);
        tmrHoliday->SetEnabled(true);
        return;
    }
    // There are reader rows but none of them has a port, so the walk ended without a send.
    if (!SendHolidaysToNextReader(false)) {
        if (frmTagUpdateWait)
            frmTagUpdateWait->close();
        tmrHoliday->SetEnabled(false);
        vcl::MessageDlg(LoadLangString(kNoReaders) + location + " !", vcl::MsgKind::Warning, vcl::mbOK, this);
        tmrHoliday->SetEnabled(true);
        HolidaySendAborted = true;
        HolidayStartDone = true;
    }
}

// Walks apllReaders from the current row, or from the next one when advance is true (after an
// acknowledgement or a give-up). It sends to the first connected reader of the location and
// returns true. At the end of the rows it sets HolidayStartDone and returns false. On a closed
// table it returns false and sets nothing.
bool TfrmHolidays::SendHolidaysToNextReader(bool advance)
{
    if (!apllReaders.Active())
        return false;
    if (advance)
        apllReaders.Next();
    const QString location = ConnectedLocationName();
    for (; !apllReaders.Eof(); apllReaders.Next()) {
        if (apllReaders.FieldByName("LOCATION").AsString().trimmed().compare(location, Qt::CaseInsensitive)
            != 0)
            continue;
        // A port of 0 means the reader is not connected. It is passed over, with a status line and
        // one warning for each such reader.
        if (apllReaders.FieldByName("COM_HANDEL").AsInteger() == 0) {
            Status("'" + RowName() + "'" + LoadLangString(kSkipped));
            if (host_)
                host_->AddWarning(LoadLangString(kDisconnectedWarning), false);
            continue;
        }
        Status(LoadLangString(kSending) + RowName() + LoadLangString(kPleaseWait));
        SendToCurrentReader();
        HolidayRetryCount = 0;
        // Setting the interval restarts the time-out from this send.
        tmrGeneral->SetEnabled(false);
        tmrGeneral->SetInterval(ReplyTimeout);
        tmrGeneral->SetEnabled(true);
        return true;
    }
    HolidayStartDone = true;
    return false;
}

void TfrmHolidays::SendToCurrentReader()
{
    if (!engine_)
        return;
    // Without an engine nothing goes out, but the reply time-out still runs. The reader is then
    // retried and given up like a silent one, and SendErrors is set.
    const auto port = static_cast<comm::PortHandle>(apllReaders.FieldByName("COM_HANDEL").AsInteger());
    const auto node = static_cast<std::uint8_t>(apllReaders.FieldByName("NODE_ID").AsInteger());
    // The block's byte 0 carries the count; the message takes its first 98 bytes.
    engine_->TxSetHolidays(port, node, MaxHolidays, HolidayBlock);
}

// Byte 1 of the message is the replying node. Only the reader now awaited moves the walk on, and
// replies after the walk's end are dropped.
void TfrmHolidays::SendNextHolidays(const std::uint8_t* message)
{
    if (!message || HolidayStartDone || !apllReaders.Active() || apllReaders.Eof())
        return;
    if (message[1] != apllReaders.FieldByName("NODE_ID").AsInteger())
        return;
    tmrGeneral->SetEnabled(false);
    // Only acknowledged readers count, while the total is every reader row of the location, so
    // skipped or given-up readers leave the bar short of full.
    ProgressDone = std::min(ProgressDone + 1, ProgressTotal);
    if (host_)
        host_->SetJobProgress(ProgressDone, ProgressTotal);
    if (SendHolidaysToNextReader(true))
        tmrGeneral->SetEnabled(true);
}

// A one-shot timer: it is turned off on entry and turned on again only for a resend or a next
// reader.
void TfrmHolidays::tmrGeneralTimer()
{
    tmrGeneral->SetEnabled(false);
    if (HolidayStartDone || HolidaySendAborted || !apllReaders.Active() || apllReaders.Eof())
        return;
    // With MaxRetries 4 the counts 0 to 3 resend and each adds RetryStep. The waits are 2000,
    // 3000, 4000, 5000 and 6000 ms, and the fifth silence, about 20 s after the first send, gives
    // the reader up.
    if (HolidayRetryCount++ < MaxRetries) {
        Status(LoadLangString(kRetry) + RowName());
        SendToCurrentReader();
        tmrGeneral->SetInterval(tmrGeneral->Interval() + RetryStep);
        tmrGeneral->SetEnabled(true);
        return;
    }
    Status(LoadLangString(kGivenUp) + RowName());
    HolidayRetryCount = 0;
    // The final status then reports errors instead of completion.
    SendErrors = true;
    if (SendHolidaysToNextReader(true))
        tmrGeneral->SetEnabled(true);
}

// Closing the readers here makes any late acknowledgement or time-out of the walk return at once.
void TfrmHolidays::HolidayStepComplete()
{
    apllReaders.Close();
    HolidayCompleteDone = true;
}

// The normal ending: everything StopJob does, then the log line, the final status and the finished
// job dialog.
void TfrmHolidays::EndJob()
{
    HolidaySendStep = HolidayRowStart;
    HolidayStepRunning = false;
    tmrHoliday->SetEnabled(false);
    tmrGeneral->SetEnabled(false);
    apllReaders.Close();
    if (host_)
        host_->HideJobProgress();
    DM->LogActivity(LoadLangString(kSentLog) + Location.trimmed());
    Status(LoadLangString(SendErrors ? kErrors : kJobComplete));
    FinishJobDialog(frmTagUpdateWait);
    // This is cleared even when SendErrors is set, so FormClose does not warn afterwards.
    Modified = false;
    if (vcl::MessageDlg(LoadLangString(kBackupQuestion), vcl::MsgKind::Confirmation, vcl::mbYesNo, this)
        != vcl::mrYes)
        return;
    // A Yes triggers the explorer's "actBackupAll" action when the explorer and that action exist.
    if (ExplorerServices* explorer = Neighbours.Explorer)
        if (QAction* backup = explorer->ExplorerAction("actBackupAll"))
            backup->trigger();
}
