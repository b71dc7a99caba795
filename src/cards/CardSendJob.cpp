// The card send: a table of seven steps on TmrCardMsgEvent (250 ms). A step sends its first message
// and returns; the acknowledgement and report handlers send the rest and set the step's done flag.
// tmrGeneral is the one reply time-out: a resend while a counter is 0, 1 or 2, a give-up on the fourth.
#include "cards/TagUserForm.h"

#include "comm/TQVProtocolForm.h"
#include "data/DataModule.h"
#include "data/DownloadLists.h"
#include "data/LocationFilter.h"
#include "cards/AutomationMailbox.h"
#include "services/CardHolderHostServices.h"
#include "services/CloudServices.h"
#include "services/ExplorerReplyServices.h"
#include "services/ExplorerServices.h"
#include "services/NeighbourServices.h"
#include "services/NodeTables.h"
#include "services/SiteTreeNodes.h"
#include "texts/LangStrings.h"
#include "widgets/JobDialog.h"

#include "platform/ads/Schema.h"
#include "platform/vcl/AppPaths.h"
#include "platform/vcl/Clock.h"
#include "platform/vcl/IniFile.h"
#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Timer.h"

#include <QAction>
#include <QPlainTextEdit>
#include <QTreeWidgetItem>

namespace {

// Text numbers handed to LoadLangString for the status lines, questions and warnings of the send.
constexpr int kStartingJob = 198, kJobAborted = 253, kJobComplete = 205, kRetry = 217, kErrorLimit = 367;
constexpr int kNotConnectedTo = 123, kConnectNow = 333, kLocationNotFound = 334;
constexpr int kLocationText = 373, kSendAllQuestion = 368;
constexpr int kChangesCaption = 331, kFullCaption = 369, kReaderCaption = 370;
constexpr int kSingleRefused1 = 4590, kSendUsersFull = 825, kSingleRefused2 = 4591, kReminder = 185;
constexpr int kQueryingReaders = 4213, kNoChanges = 4455, kSendComplete = 4457;
constexpr int kErrors1 = 338, kErrors2 = 339, kErrorsWarning = 340;
constexpr int kAbortQuestion1 = 4114, kAbortQuestion2 = 4115, kSoftwareException = 4099;
constexpr int kDoneSendingCards = 360;

} // namespace

// The driver indexes this table with CardSendStep, so the row order is the step order. Each row
// holds the routine that starts the step, the member flag that marks it finished, the status text
// shown when it starts and the code reported to the cloud service. The eighth row has no routine
// or flag: reaching it ends the send as a success.
const TTagUserForm::CardJobStep TTagUserForm::CardSendJobSteps[8] = {
    { &TTagUserForm::CardStepCreateList, &TTagUserForm::CdlDone, 315, "CDL" },
    { &TTagUserForm::CardStepCheckStamps, &TTagUserForm::CrsDone, 316, "CRS" },
    { &TTagUserForm::CardStepSendCards, &TTagUserForm::ScdDone, 4821, "SCD" },
    { &TTagUserForm::CardStepSendStamp, &TTagUserForm::StsDone, 317, "STS" },
    { &TTagUserForm::CardStepStartPins, &TTagUserForm::SpsDone, 4822, "SPS" },
    { &TTagUserForm::CardStepSendPins, &TTagUserForm::SpiDone, 4823, "SPI" },
    { &TTagUserForm::CardStepComplete, &TTagUserForm::EndDone, 46, "END" },
    { nullptr, nullptr, 307, nullptr },
};

void TTagUserForm::CardStatus(const QString& text) { ShowJobStatus(frmTagUpdateWait, text); }

// A message box between steps; an unattended send shows none: it logs the text and aborts.
void TTagUserForm::PausedMessage(int text)
{
    // With no one to answer, the step cannot wait on a box, so the abort flag makes the driver's
    // next tick end the send as aborted.
    if (host_ && host_->RunState().Unattended) {
        DM->LogActivity(LoadLangString(text));
        CardStatus(LoadLangString(text));
        CardSendAbortFlag = true;
        return;
    }
    // The card timer is stopped while the box is open, so the driver neither advances nor starts a
    // step behind the operator's back. JobStepBusy is held for the same span.
    if (host_)
        host_->RunState().JobStepBusy = true;
    TmrCardMsgEvent->SetEnabled(false);
    vcl::ShowMessage(LoadLangString(text));
    TmrCardMsgEvent->SetEnabled(true);
    if (host_)
        host_->RunState().JobStepBusy = false;
}

// Nothing happens without a job dialog. Its abort callback reports false when no send runs;
// otherwise it puts the question through AbortCardSend and reports true.
static void StartDialog(TTagUserForm* sender, const QString& caption)
{
    if (TfrmTagUpdateWait* job = frmTagUpdateWait) {
        job->SetJob(caption, sender, [sender] {
            if (!sender->CardSendRunning())
                return false;
            sender->AbortCardSend();
            return true;
        });
        job->MemoStatus->clear();
        ShowJobStatus(job, LoadLangString(kStartingJob));
        job->ShowModal();
    }
}

// Scans every port from 0 to 99 and every node from 0 to 224, and stops at the first logged-in
// reader.
static bool AnyReaderLoggedIn()
{
    for (int port = 0; port < 100; ++port)
        for (int node = 0; node < 225; ++node)
            if (NodeLoggedIn.Get(port, node))
                return true;
    return false;
}

// The connected location is the user list's; otherwise the operator may connect it (and start again).
static bool ListLocationConnected(const QString& listLocation, CardHolderHostServices* host)
{
    // Only a match with the connected location's trimmed text lets the send go ahead. After a
    // connect has been started, the result is still false, so the operator presses the send button
    // again once the connection stands.
    if (ConnectedLocationNode && ConnectedLocationNode->text(0).trimmed() == listLocation)
        return true;
    if (vcl::MessageDlg(LoadLangString(kNotConnectedTo) + listLocation + ", " + LoadLangString(kConnectNow) + "?",
            vcl::MsgKind::Confirmation, vcl::mbYesNo)
        != vcl::mrYes)
        return false;
    QTreeWidgetItem* node = Neighbours.Explorer ? Neighbours.Explorer->FindLocationNode(listLocation) : nullptr;
    if (!node) {
        vcl::ShowMessage(LoadLangString(kLocationNotFound));
        return false;
    }
    // A connect asked for here is an operator's action, so the run is no longer treated as
    // unattended.
    if (host)
        host->RunState().Unattended = false;
    SelectedLocationNode = node;
    if (Neighbours.ExplorerReplies)
        Neighbours.ExplorerReplies->ConnectLocation({}, true);
    return false;
}

void TTagUserForm::btnRefreshRdrClick()
{
    if (!ListLocationConnected(ListLocation, host_))
        return;
    // Changes mode: CDL opens the location's answer and archive tables instead of building a full
    // list.
    StartLocationSend(false, kChangesCaption);
}

void TTagUserForm::btnSendAllClick()
{
    if (!ListLocationConnected(ListLocation, host_))
        return;
    if (vcl::MessageDlg(LoadLangString(kLocationText) + ": " + ListLocation + " - " + LoadLangString(kSendAllQuestion),
            vcl::MsgKind::Confirmation, vcl::mbYesNo)
        != vcl::mrYes) {
        // Declining here also closes a job dialog that is still on screen.
        if (frmTagUpdateWait && frmTagUpdateWait->isVisible())
            FinishJobDialog(frmTagUpdateWait);
        return;
    }
    StartLocationSend(true, kFullCaption);
}

void TTagUserForm::StartLocationSend(bool full, int captionText)
{
    // The logout is remembered so that EndCardSend logs the readers back in only when this send
    // logged them out.
    LoggedOutForSend = false;
    if (host_ && host_->LogoutOnCardSend() && AnyReaderLoggedIn() && Neighbours.ExplorerReplies) {
        LoggedOutForSend = true;
        Neighbours.ExplorerReplies->LogoutReaders(SendLocation(), true, false, {});
    }
    if (host_)
        host_->RunState().Unattended = false;
    CardSendAbortFlag = false;
    FullSendMode = full;
    SingleReaderSend = false;
    // Step 0 with ticks 0 makes the driver's first tick start row CDL at once. The dialog is set
    // up before the timer runs.
    CardSendStep = 0;
    CardSendTicks = 0;
    StartDialog(this, LoadLangString(captionText));
    TmrCardMsgEvent->SetEnabled(true);
}

void TTagUserForm::SendUsersToReader(int port, int node)
{
    const QString location = SendLocation();
    // No location or no send state for it ends the call quietly, without a dialog.
    const std::optional<QString> state = location.isEmpty() ? std::nullopt : LocationSendState(location);
    if (!state)
        return;
    // "F" is the state EndCardSend writes when a full send was aborted after its list. Until a
    // full location send clears it, a single reader is refused and the operator is reminded.
    if (*state == "F") {
        vcl::ShowMessage(LoadLangString(kSingleRefused1) + LoadLangString(kSendUsersFull) + LoadLangString(kSingleRefused2));
        CardStatus(LoadLangString(kJobAborted));
        FinishJobDialog(frmTagUpdateWait);
        if (host_)
            host_->AddWarning(LoadLangString(kReminder), true);
        return;
    }
    CardSendAbortFlag = false;
    // A single-reader send always runs in full mode, with SinglePort and SingleNode naming the
    // target. It never logs readers out.
    SingleReaderSend = true;
    LoggedOutForSend = false;
    SingleNode = node;
    SinglePort = port;
    FullSendMode = true;
    CardSendStep = 0;
    CardSendTicks = 0;
    if (host_)
        host_->HideJobProgress();
    StartDialog(this, LoadLangString(kReaderCaption));
    TmrCardMsgEvent->SetEnabled(true);
}

void TTagUserForm::StartAutoCardSend()
{
    // The unattended send opens no job dialog. Unattended keeps PausedMessage and the stamp
    // question in CRS from showing boxes.
    TAutomationMailbox(MailboxPath()).SetLeaveConnected();
    if (host_) {
        host_->RunState().Unattended = true;
        LoggedOutForSend = false;
        if (host_->LogoutOnCardSend() && AnyReaderLoggedIn() && Neighbours.ExplorerReplies) {
            LoggedOutForSend = true;
            Neighbours.ExplorerReplies->LogoutReaders(SendLocation(), true, false, {});
        }
    }
    CardSendAbortFlag = false;
    FullSendMode = true;
    SingleReaderSend = false;
    CardSendStep = 0;
    CardSendTicks = 0;
    TmrCardMsgEvent->SetEnabled(true);
}

// ---- The driver ----

void TTagUserForm::TmrCardMsgEventTimer()
{
    // Each tick does one of two things. While a step runs (ticks not 0), it either ends an aborted
    // send or advances when the row's flag reads 1, otherwise it only counts the tick. When ticks
    // is 0, it starts the current row. Trace: tick 1 starts CDL and sets ticks to 1; CDL sets
    // CdlDone itself, so tick 2 moves to step 1, resets ticks and starts CRS in the same tick.
    try {
        if (CardSendTicks != 0) {
            if (CardSendAbortFlag) {
                EndCardSend(true);
                return;
            }
            const CardJobStep& row = CardSendJobSteps[CardSendStep];
            // Row.Done is null only on the last row, and that row ends the send before ticks can
            // become non-zero.
            if (row.Done && this->*row.Done == 1) {
                ++CardSendStep;
                CardSendTicks = 0;
            } else {
                ++CardSendTicks;
            }
        }
        if (CardSendTicks != 0)
            return;
        const CardJobStep& row = CardSendJobSteps[CardSendStep];
        CardStatus(LoadLangString(row.StatusText));
        if (row.Code && Neighbours.Cloud)
            Neighbours.Cloud->CloudReportSendCardsState(row.Code);
        if (!row.Routine) {
            EndCardSend(false);
            return;
        }
        // The flag is cleared before the routine runs, so a routine that finishes at once can set
        // it to 1 itself. Ticks are set first because the routines and their handlers also write
        // CardSendTicks.
        this->*row.Done = 0;
        CardSendTicks = 1;
        (this->*row.Routine)();
    } catch (const std::exception& error) {
        // The abort flag turns the exception into an aborted end on the next tick.
        FormExceptionHandler1Exception(&error);
        CardSendAbortFlag = true;
    }
}

void TTagUserForm::FormExceptionHandler1Exception(const std::exception* error)
{
    // A null error is reported as an unknown exception. The log line is written only when DM
    // exists.
    const QString what = error ? QString::fromUtf8(error->what()) : QString("unknown exception");
    if (DM)
        DM->LogActivity("Card send: " + what);
    CardStatus(what);
    if (host_)
        host_->AddWarning(LoadLangString(kSoftwareException) + "\r\n"
                + "The software may not function properly until it has been restarted.",
            false);
}

void TTagUserForm::CloseSendTables()
{
    // Called before either table is reopened for a new list and on every end, so no send leaves
    // the answer or download table open.
    DM->apllAnswer.Close();
    DM->apllDownload.Close();
    archiveLookup_.reset();
}

void TTagUserForm::WriteMailboxResult(bool aborted)
{
    // Only a host-driven send has a mailbox to answer. The location stays connected only when the
    // mailbox asks for it.
    if (!host_)
        return;
    host_->HideJobProgress();
    tmrSend->SetEnabled(true);
    const TAutomationMailbox mailbox(MailboxPath());
    if (!mailbox.LeaveConnected() && Neighbours.Explorer) {
        LoggedOutForSend = false;
        Neighbours.Explorer->DisconnectLocation(true);
    }
    mailbox.WriteSendEnd(aborted, vcl::Now());
}

void TTagUserForm::EndCardSend(bool aborted)
{
    const QString location = SendLocation();
    // Read before CardSendStep is reset: any step past CDL means the readers may already have been
    // changed.
    const bool pastList = CardSendStep > 0;
    CardSendStep = 0;
    // Both timers stop first, so no driver tick or reply time-out runs after the end.
    TmrCardMsgEvent->SetEnabled(false);
    tmrGeneral->SetEnabled(false);
    const bool unattended = host_ && host_->RunState().Unattended;
    if (aborted) {
        // A full send that got past its list leaves readers partly cleared: only a full send mends that.
        if (FullSendMode && !SingleReaderSend && pastList && !location.isEmpty())
            SetLocationSendState(location, "F");
        if (unattended) {
            WriteMailboxResult(true);
            host_->RunState().Unattended = false;
            if (Neighbours.Cloud)
                Neighbours.Cloud->CloudReportSendCardsState("Card send aborted");
        } else {
            CardStatus(LoadLangString(kJobAborted));
            FinishJobDialog(frmTagUpdateWait);
        }
        // An aborted send closes its tables and gives the reader grid back its controls, then
        // skips the success bookkeeping.
        CloseSendTables();
        DM->ApllReaders.EnableControls();
        return;
    }

    CloseSendTables();
    // Only a completed send clears UsersChanged. The wording of the closing status depends on
    // whether SendErrors is 1, 2 or more, or 0.
    UsersChanged = false;
    DM->LogActivity(LoadLangString(kSendComplete) + (ConnectedLocationNode ? ConnectedLocationNode->text(0) : QString()));
    if (SendErrors == 1) {
        CardStatus("WARNING: There was 1 error, scroll up to view!");
    } else if (SendErrors >= 2) {
        CardStatus(LoadLangString(kErrors1) + QString::number(SendErrors) + LoadLangString(kErrors2));
    } else {
        CardStatus(LoadLangString(kJobComplete));
    }
    // After any error the status gets a blank line and the host gets a warning. Both modes see it.
    if (SendErrors > 0) {
        CardStatus(QString());
        if (host_)
            host_->AddWarning(LoadLangString(kErrorsWarning), false);
    }
    if (unattended) {
        WriteMailboxResult(false);
        // Only user tables that are open are refreshed, so they show what the send left.
        for (ads::TAdsTable* users : { &DM->AplCrdUsr, &DM->ApllUsers })
            if (users->Active())
                users->Refresh();
        if (Neighbours.Cloud)
            Neighbours.Cloud->CloudReportSendCardsState("Sent");
    } else {
        FinishJobDialog(frmTagUpdateWait);
    }
    // Readers are logged back in only when this send logged them out and a location is still
    // connected. In that case Unattended is left as it is, so the login job runs in the send's
    // mode.
    if (host_ && host_->LogoutOnCardSend() && LoggedOutForSend && ConnectedLocationNode && Neighbours.ExplorerReplies) {
        Neighbours.ExplorerReplies->StartLoginJob(0, true);
    } else if (host_) {
        host_->RunState().Unattended = false;
    }
}

// ---- Row CDL ----

void TTagUserForm::CardStepCreateList()
{
    const QString location = SendLocation();
    if (host_)
        if (QAction* reminder = host_->Item("btnReminder"))
            reminder->setVisible(false);
    // All later flags start at 1, so tmrGeneral's chain of checks finds only the step whose flag
    // the driver has just cleared to 0.
    EndDone = CrsDone = StsDone = SpsDone = SpiDone = ScdDone = 1;
    TDM& dm = *DM;
    // Controls stay off until CardStepComplete or an aborted end turns them back on.
    dm.ApllReaders.DisableControls();
    CardStatus(LoadLangString(kQueryingReaders));
    // Later steps walk ApllReaders, so it is narrowed here to the send's location.
    dm.ApllReaders.SetFilter(kLocationFilter, { location });
    dm.ApllReaders.SetFiltered(true);
    if (!dm.ApllReaders.Active())
        dm.ApllReaders.Open();
    SendErrors = 0;
    // Per-reader results start empty each send. STS sends its stamp only to readers that
    // ReaderCardsSent marks.
    ReaderCardsSent.fill(0);
    ReaderConnected.fill(0);

    if (!FullSendMode) {
        CloseSendTables();
        const QString answer = download::AnswerTableName(location);
        const QString archive = download::ArchiveTableName(location);
        // A changes send needs both the answer table and the archive. The answer table holds the
        // changes and is read in its index order.
        const bool exists = ads::TableExists(dm.TalvexConnection, answer) && ads::TableExists(dm.TalvexConnection, archive);
        bool empty = true;
        if (exists) {
            dm.apllAnswer.SetTableName(answer);
            dm.apllAnswer.SetFilter({});
            dm.apllAnswer.SetFiltered(false);
            dm.apllAnswer.SetIndexName(download::kAnswerIndex);
            dm.apllAnswer.Open();
            dm.apllAnswer.First();
            empty = dm.apllAnswer.IsEmpty();
            dm.apllDownload.SetTableName(archive);
            dm.apllDownload.SetFilter({});
            dm.apllDownload.SetFiltered(false);
            dm.apllDownload.SetIndexName(download::kArchiveIndex);
            dm.apllDownload.Open();
            ConnectedReaderCount = 0;
            // ConnectedReaderCount is zeroed just before CheckReaderStatus.
            CheckReaderStatus();
        }
        // Missing tables count as empty. Either case aborts. Missing tables also hide the changes
        // command and show the full-send button, since only a full send can create them.
        if (empty) {
            PausedMessage(kNoChanges);
            CloseSendTables();
            if (!exists && host_) {
                if (QAction* changes = host_->Item("btnSendChanges"))
                    changes->setVisible(false);
                host_->SetCommandEnabled("SendUsersChanges1", false);
                if (QAction* full = host_->Item("btnSendFull"))
                    full->setVisible(true);
            }
            CardSendAbortFlag = true;
        }
    } else if (!BuildDownloadList()) {
        CloseSendTables();
        CardSendAbortFlag = true;
    }
    // Set on every path, so the next tick meets the abort flag, if set, before it can advance.
    CdlDone = 1;
}

// ---- Row END ----

void TTagUserForm::CardStepComplete()
{
    // The next tick moves to the last table row, which ends the send as a success.
    DM->apllDownload.Close();
    EndDone = 1;
    DM->ApllReaders.EnableControls();
}

// ---- The operator's abort ----

void TTagUserForm::AbortCardSend()
{
    // Both timers stop while the question is open. This keeps a reply time-out from resending, or
    // a tick from advancing, during the wait. They restart whatever the answer.
    TmrCardMsgEvent->SetEnabled(false);
    tmrGeneral->SetEnabled(false);
    const bool yes = vcl::MessageDlg(LoadLangString(kAbortQuestion1) + "\r\n" + LoadLangString(kAbortQuestion2),
                         vcl::MsgKind::Confirmation, vcl::mbYesNo)
        == vcl::mrYes;
    if (yes) {
        // A running list build is stopped here. The send itself ends on the driver's next tick
        // through the flag.
        if (BuildDownloadRunning)
            AbortDownloadBuild();
        CardSendAbortFlag = true;
    }
    tmrGeneral->SetEnabled(true);
    TmrCardMsgEvent->SetEnabled(true);
}

// ---- The reply time-out ----

void TTagUserForm::tmrGeneralTimer()
{
    // The timer fires once per arming. Every branch that keeps waiting enables it again.
    tmrGeneral->SetEnabled(false);
    // With the card driver stopped, the time-out belongs to the In/Out refresh, but only if that
    // timer runs and its step has not finished.
    if (!TmrCardMsgEvent->Enabled()) {
        if (TmrInOutEvent->Enabled() && !InOutStepDone)
            InOutReplyTimeout();
        return;
    }
    try {
        // Only the running step's flag is 0, so the first flag found at 0 names the step whose
        // reply is missing.
        if (ScdDone == 0) {
            // ExtraPeriods grants extra waits, one per time-out, before any retry is counted.
            if (ExtraPeriods > 0) {
                --ExtraPeriods;
                tmrGeneral->SetEnabled(true);
                return;
            }
            // Giving up on a reader marks it unconnected and counts an error. The send then moves
            // to the next reader row, or finishes the cards step at the end of the rows or on a
            // single-reader send.
            if (CardBlockRetries++ >= 3) {
                CardStatus(LoadLangString(kErrorLimit));
                CardBlockRetries = 0;
                if (SlotValid(LastCardMessage.Port, LastCardMessage.Node))
                    ReaderConnected[ReaderSlot(LastCardMessage.Port, LastCardMessage.Node)] = 0;
                ++SendErrors;
                DM->ApllReaders.Next();
                if (DM->ApllReaders.Eof() || SingleReaderSend) {
                    CardStatus(LoadLangString(kDoneSendingCards));
                    CardStatus(QString());
                    ScdDone = 1;
                } else {
                    FinalBlockSent = false;
                    ReaderStart();
                }
                return;
            }
            CardStatus(LoadLangString(kRetry));
            // CardSendTicks goes back to 1 with every resend.
            ResendLastCardMessage();
            CardSendTicks = 1;
            tmrGeneral->SetEnabled(true);
        } else if (SpiDone == 0) {
            if (PinRetries++ >= 3) {
                CardStatus(LoadLangString(kErrorLimit));
                // A target index out of range is not marked. SendNextPinBlock with no message
                // moves on to the next block or target.
                if (CurrentPinTarget < PinTargetCount)
                    PinTargets[CurrentPinTarget].Active = false;
                ++SendErrors;
                SendNextPinBlock(nullptr);
                return;
            }
            CardStatus(LoadLangString(kRetry));
            const PinTarget& target = PinTargets[CurrentPinTarget];
            if (Engine)
                Engine->TxProgPINRange(static_cast<comm::PortHandle>(target.Port), std::uint8_t(target.Node), false,
                    PinBlockFirst, PinBlockLast,
                    std::span<const std::uint8_t>(PinBlockData.data(), 4 * (PinBlockLast - PinBlockFirst + 1)), false);
            CardSendTicks = 1;
            tmrGeneral->SetEnabled(true);
        } else if (CrsDone == 0) {
            // Giving up on a stamp reply marks the reader unconnected and moves past it.
            // HandleTimeStampReport with no message then asks the next reader of the location.
            if (StampRetries++ >= 3) {
                CardStatus(LoadLangString(kErrorLimit));
                if (SlotValid(CurrentReader.Port, CurrentReader.Node))
                    ReaderConnected[ReaderSlot(CurrentReader.Port, CurrentReader.Node)] = 0;
                ++SendErrors;
                DM->ApllReaders.Next();
                if (DM->ApllReaders.Eof()) {
                    CrsDone = 1;
                    return;
                }
                StampRetries = 0;
                HandleTimeStampReport(nullptr);
                return;
            }
            CardStatus(LoadLangString(kRetry));
            if (Engine)
                Engine->TxReqTimeStamp(static_cast<comm::PortHandle>(CurrentReader.Port), std::uint8_t(CurrentReader.Node), 0);
            CardSendTicks = 1;
            tmrGeneral->SetEnabled(true);
        } else if (StsDone == 0) {
            // Same count as the other branches in the opposite form. On a single-reader send with
            // a node, the stamp is resent to that node.
            if (StampRetries++ < 3) {
                CardStatus(LoadLangString(kRetry));
                if (SingleReaderSend && SingleNode != 0)
                    SendStampTo(SinglePort, SingleNode);
                else
                    SendStampTo(CurrentReader.Port, CurrentReader.Node);
                CardSendTicks = 1;
                tmrGeneral->SetEnabled(true);
                return;
            }
            CardStatus(LoadLangString(kErrorLimit));
            // Giving up ends STS on a single send. Otherwise it moves to the next row, where
            // SendNextTimeStamp finds the next reader due a stamp.
            if (SingleReaderSend) {
                StsDone = 1;
                return;
            }
            DM->ApllReaders.Next();
            if (DM->ApllReaders.Eof()) {
                StsDone = 1;
                return;
            }
            StampRetries = 0;
            SendNextTimeStamp(nullptr);
        }
    } catch (const std::exception& error) {
        FormExceptionHandler1Exception(&error);
        CardSendAbortFlag = true;
    }
}

// The In/Out refresh's request went unanswered: asked again three times, then the reader is marked off
// line and the refresh stops.
void TTagUserForm::InOutReplyTimeout()
{
    // The counter is not reset here.
    if (InOutRetries++ < 3) {
        CardStatus(LoadLangString(kRetry));
        if (Engine)
            Engine->TxRequestInOut(static_cast<comm::PortHandle>(InOutPort), std::uint8_t(InOutNode), InOutCard);
        tmrGeneral->SetEnabled(true);
        return;
    }
    ads::TAdsTable& readers = DM->ApllReaders;
    // The current reader row's READER_ID is paired with InOutNode. Nothing rearms tmrGeneral after
    // this.
    if (Neighbours.Explorer && readers.Active() && !readers.Eof())
        Neighbours.Explorer->SetReaderOnline(readers.FieldByName("READER_ID").AsString().trimmed(), InOutNode, false);
    CardStatus(LoadLangString(kErrorLimit));
    InOutAborted = true;
}
