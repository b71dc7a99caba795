// The login job: the PC logs in to every reader of the connected location, one after the other. Each reader
// gets PC Server Status and answers with its stored transactions and a PC logon; once both have arrived it
// counts as logged in. The logout tells the readers of a location or of one connection group that the PC
// is gone and clears every logged-in mark.
#include "explorer/ExplForm.h"
#include "explorer/ReaderJobs.h"

#include "comm/MessageTypes.h"
#include "comm/TQVProtocolForm.h"
#include "data/DataModule.h"
#include "services/CardHolderServices.h"
#include "services/CloudServices.h"
#include "services/MainFormState.h"
#include "services/NeighbourServices.h"
#include "services/NodeTables.h"
#include "services/SiteTreeNodes.h"
#include "services/TransactionServices.h"
#include "texts/LangStrings.h"
#include "widgets/JobDialog.h"

#include "platform/ads/AdsError.h"
#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Timer.h"

#include <QAction>
#include <QPlainTextEdit>
#include <QTreeWidget>
#include <QTreeWidgetItem>

namespace {

// The numbers below are language-string ids that LoadLangString turns into the texts of the login
// and logout dialogs and messages.
constexpr int NoReadersText = 4800; // "There are no readers in "
constexpr int ScanNowText = 474; // ", scan for new readers now?"
constexpr int StartingLoginText = 4801;
constexpr int LoggingOntoText = 202;
constexpr int PleaseWaitText = 279;
constexpr int TimeoutRetryText = 201;
constexpr int LoginFailureText = 204;
constexpr int JobCompleteText = 205;
constexpr int LoginCaptionText = 206;
constexpr int AllLoggedOutText = 271;
constexpr int TransactionsText = 396;
constexpr int ManyReadersText = 4105;
constexpr int LoginCompletedText = 4160;
constexpr int LogoutCompletedText = 4161;
constexpr int EndlessReportText = 4744;
// A reader is asked at most this many times more after the first PC Server Status.
constexpr int LoginResends = 3;
// The login job's steps: LoginStepInit, LoginStepComplete.
constexpr int LoginInitStep = 0;
// The two steps serve both as indices into LoginDone and as values of LoginJobRun.step.
constexpr int LoginCompleteStep = 1;

// Every status line of the login goes through the job dialog, so a quiet (unattended) run simply
// skips these calls.
void Status(const QString& text)
{
    ShowJobStatus(frmTagUpdateWait, text);
}

void CloseJobDialog()
{
    if (frmTagUpdateWait)
        frmTagUpdateWait->close();
}

// The job dialog steps aside for a question: at the back, closed, a normal window. It is closed while
// still modal, so the window system lets the main window take input again; a modality changed while
// the dialog is up would leave the main window blocked after the close.
void PutJobDialogAway()
{
    // Nothing to move aside when the job dialog does not exist.
    if (!frmTagUpdateWait)
        return;
    frmTagUpdateWait->lower();
    frmTagUpdateWait->close();
    frmTagUpdateWait->setWindowModality(Qt::NonModal);
}

// The serial of the READERS row under the cursor, trimmed, in the form the protocol engine takes.
std::string SerialOf(ads::TAdsTable& readers)
{
    return readers.FieldByName("SERIAL_NUM").AsString().trimmed().toStdString();
}

} // namespace

// ---- Starting ----

void TQVExplForm::StartLoginJob()
{
    // The per-node report marks are cleared so that HandleLoginStateReply waits for both reports
    // to arrive afresh in this run, and LoginFailed is cleared so that the end of the job reports
    // on this run only. The run state is reset before the job timer starts.
    HandJobDialogAbort(ReaderJob::Login);
    NodeLogonReported.ClearAll();
    NodeTransReported.ClearAll();
    LoginFailed = false;
    LoginJobRun.Reset();
    if (Neighbours.Transactions)
        Neighbours.Transactions->ResetRealTimeSequences();
    tmrLoginRdrs->SetEnabled(true);
    StartStepTimeout(3);
    state_.DownloadedTransCount = 0;
    tmr1Min->SetEnabled(true);
    // One progress part for each reader of the connected location; HandleLoginStateReply advances
    // one part per reader that logs in.
    SetJobParts(CountLocationReaders(ConnectedLocationName()));
    shell_.ShowJobProgress();
}

// A port filter of 0 means every port; any other value limits the login to the readers on that
// port handle.
void TQVExplForm::StartLoginJob(int portFilter, bool scanOfferSuppressed)
{
    LoginPortFilter = portFilter;
    ScanOfferSuppressed = scanOfferSuppressed;
    StartLoginJob();
}

// Any privilege level below PrivViewOnly may log readers in or out; any other level gets a warning
// naming the operator group and the command, and the method returns false.
bool TQVExplForm::MayLogReaders(const QString& command)
{
    if (state_.ExpPriv < PrivViewOnly)
        return true;
    vcl::MessageDlg(LoadLangString(4117) + state_.OperatorGroup + "' group do not have access to '" + command + "'.",
        vcl::MsgKind::Warning, vcl::mbOK, shell_.DialogParent());
    return false;
}

// A login started from the button is attended, covers every port and does not offer a scan for new
// readers.
void TQVExplForm::btnLoginRdrsClick()
{
    if (!MayLogReaders("Login") || !ConnectedLocationNode)
        return;
    state_.Unattended = false;
    LoginPortFilter = 0;
    if (frmTagUpdateWait) {
        frmTagUpdateWait->setWindowTitle(LoadLangString(LoginCaptionText));
        frmTagUpdateWait->MemoStatus->clear();
    }
    ScanOfferSuppressed = true;
    StartLoginJob();
}

// ---- Steps ----

void LoginStepInit(TQVExplForm& explorer)
{
    explorer.LoginStepInit();
}

void LoginStepComplete(TQVExplForm& explorer)
{
    explorer.LoginStepComplete();
}

// Tree repaints stay off until LoginStepComplete or EndLoginJobDisplay turns them back on.
void TQVExplForm::LoginStepInit()
{
    if (QTreeWidget* tree = shell_.SiteTree())
        tree->setUpdatesEnabled(false);
    ScanForNewReaders = false;
    LoginResendCount = 0;
    HoldReadersControls();
    ads::TAdsTable& readers = DM->ApllReaders;
    if (!readers.Active())
        readers.Open();
    // Every row is walked; LoginNextReader matches the location.
    readers.SetFiltered(false);
    readers.First();
    // The offer to scan is made only with full privilege and only when the starter did not
    // suppress it.
    const bool offerScan = !ScanOfferSuppressed && state_.ExpPriv == PrivFull;
    // The job timer is paused while the modal question is up, so no tick runs underneath it. The
    // abort flag then makes the next tick return Aborted, and tmrLoginRdrsTimer acts on
    // ScanForNewReaders. An empty table asks even in an unattended run; readers that are present
    // but none matching ask only in an attended run.
    const auto askScan = [&](bool evenUnattended) {
        PutJobDialogAway();
        tmrLoginRdrs->SetEnabled(false);
        if (evenUnattended || !Unattended())
            ScanForNewReaders = vcl::MessageDlg(LoadLangString(NoReadersText) + ConnectedLocationName()
                                         + LoadLangString(ScanNowText),
                                     vcl::MsgKind::Confirmation, vcl::mbYesNo, shell_.DialogParent())
                == vcl::mrYes;
        tmrLoginRdrs->SetEnabled(true);
        LoginJobRun.abortFlag = 1;
    };
    if (readers.Eof()) {
        if (offerScan)
            askScan(true);
        LoginDone[LoginInitStep] = 1;
        return;
    }
    if (!Unattended()) {
        shell_.StartJobDialog();
        Status(LoadLangString(StartingLoginText));
    }
    // True means a request went out. The step then stays running, and the reply and retry handlers
    // move through the readers until LoginNextReader marks it done.
    if (LoginNextReader(false))
        return;
    if (offerScan)
        askScan(false);
    LoginDone[LoginInitStep] = 1;
}

// Undoes what LoginStepInit set up: repaints back on, controls released, location filter back on
// READERS.
void TQVExplForm::LoginStepComplete()
{
    if (QTreeWidget* tree = shell_.SiteTree())
        tree->setUpdatesEnabled(true);
    ReleaseReadersControls();
    ApplyLocationFilter(DM->ApllReaders);
    LoginDone[LoginCompleteStep] = 1;
}

// Addresses the current row's port handle and node id; the node id is cut to one byte.
void TQVExplForm::SendLoginRequest()
{
    ads::TAdsTable& readers = DM->ApllReaders;
    if (engine_)
        engine_->TxPCServerStatus(static_cast<comm::PortHandle>(readers.FieldByName("COM_HANDEL").AsInteger()),
            static_cast<std::uint8_t>(readers.FieldByName("NODE_ID").AsInteger()), true, true, SerialOf(readers));
}

// The READERS cursor is the reader being logged in: the reply and retry handlers read that row.
// LoginStepInit passes false so the first row is tried too. The reply and retry paths pass true so
// the reader just handled is stepped past.
bool TQVExplForm::LoginNextReader(bool advance)
{
    LoginResendCount = 0;
    LoginReportCount = 0;
    ads::TAdsTable& readers = DM->ApllReaders;
    if (advance)
        readers.Next();
    const QString location = ConnectedLocationName().trimmed();
    // Rows are skipped when already logged in, in another location, in a group not open on their
    // port, or outside the port filter. For example, with LoginPortFilter 3 a row on port 5 is
    // passed over.
    for (; !readers.Eof(); readers.Next()) {
        const int port = static_cast<int>(readers.FieldByName("COM_HANDEL").AsInteger());
        if (readers.FieldByName("PC_LOGIN").AsBool()
            || readers.FieldByName("LOCATION").AsString().trimmed() != location
            || !IsGroupOpenOnPort(port, readers.FieldByName("GROUP_ID").AsString())
            || (LoginPortFilter != 0 && port != LoginPortFilter))
            continue;
        if (!Unattended())
            Status(LoadLangString(LoggingOntoText) + readers.FieldByName("READER_ID").AsString().trimmed()
                + LoadLangString(PleaseWaitText));
        SendLoginRequest();
        return true;
    }
    // With no reader left, the cursor sits at Eof, and the step is marked done so the job timer
    // moves on to LoginStepComplete.
    LoginDone[LoginInitStep] = 1;
    return false;
}

// ---- Replies and time-outs ----

void TQVExplForm::HandleLoginStateReply(const std::uint8_t* m)
{
    // Matches a reader's reply against the reader being logged in; only when both its logon and
    // its transactions have been reported does it mark that reader logged in and send to the next
    // one.
    ads::TAdsTable& readers = DM->ApllReaders;
    // Ignored unless the login timer runs and the cursor's node id equals the reply's node byte
    // m[1].
    if (!tmrLoginRdrs->Enabled() || !readers.Active() || readers.Eof()
        || readers.FieldByName("NODE_ID").AsInteger() != m[1])
        return;
    tmrGeneral->SetEnabled(false);
    // Setting the tick count back to 1 makes the job timer count the step's time-out from this
    // reply.
    LoginJobRun.tickCount = 1;
    const int node = m[1];
    const int port = static_cast<int>(readers.FieldByName("COM_HANDEL").AsInteger());
    // Each Transaction Report that arrives while the reader is still waiting counts toward
    // MaxLoginReports. Once that many have come, the reader is given up. Any other reply only
    // restarts the wait.
    if (!NodeLogonReported.Get(port, node) || !NodeTransReported.Get(port, node)) {
        if (m[3] == comm::MessageType::TransactionReport && ++LoginReportCount >= MaxLoginReports) {
            GiveUpEndlessReader();
            return;
        }
        StartStepTimeout(3);
        return;
    }
    const QString reader = readers.FieldByName("READER_ID").AsString();
    const QString location = readers.FieldByName("LOCATION").AsString();
    // If the database refuses the edit, the edit is cancelled, and the tree and node tables still
    // mark the reader logged in.
    try {
        readers.Edit();
        readers.FieldByName("PC_LOGIN").SetBool(true);
        readers.Post();
    } catch (const ads::EAdsDatabaseError&) {
        readers.Cancel();
    }
    if (shell_.MobileAccessEnabled() && Neighbours.Cloud)
        Neighbours.Cloud->CloudSetReaderLogin(reader, true, location);
    SetReaderNodeState(LoggedInStateImage, reader, 1, node, location);
    NodeLoggedIn.Set(port, node, true);
    SetReaderOnline(reader, node, true);
    // Keeps the progress from running past its part count.
    if (JobPartsDone < JobParts)
        AdvanceJobProgress();
    if (shell_.NetMessagesShown() && Neighbours.Transactions)
        Neighbours.Transactions->RefreshTransView();
    // When no reader is left, LoginNextReader has already marked the step done, and no new wait is
    // started.
    if (LoginNextReader(true))
        StartStepTimeout(3);
}

// A reader that keeps sending reports is named in the net messages together with its report count.
// It is counted as a login failure, so the end of the job offers a retry.
void TQVExplForm::GiveUpEndlessReader()
{
    // What it handed over is stored; it is not logged in, and the login goes on with the next reader.
    const QString reader = DM->ApllReaders.FieldByName("READER_ID").AsString().trimmed();
    const QString text = LoadLangString(EndlessReportText).arg(reader).arg(LoginReportCount);
    shell_.AddNetMessage(text);
    if (!Unattended())
        Status(text);
    LoginFailed = true;
    if (LoginNextReader(true))
        StartStepTimeout(3);
}

// Runs when a reader stays silent; once the step is marked done there is nothing left to retry.
void TQVExplForm::RetryLoginStep()
{
    if (LoginDone[LoginInitStep] == 1)
        return;
    ads::TAdsTable& readers = DM->ApllReaders;
    // The post-increment allows resends while the count is 0, 1 and 2, so a reader gets three
    // resends after its first request. On the fourth silence it is marked offline and skipped.
    if (LoginResendCount++ < LoginResends) {
        LoginJobRun.tickCount = 1;
        SendLoginRequest();
        StartStepTimeout(3);
        return;
    }
    LoginResendCount = 0;
    SetReaderOnline(readers.FieldByName("READER_ID").AsString(),
        static_cast<int>(readers.FieldByName("NODE_ID").AsInteger()), false);
    LoginFailed = true;
    LoginJobRun.tickCount = 1;
    if (LoginNextReader(true))
        StartStepTimeout(3);
}

// ---- The job timer ----

void TQVExplForm::EndLoginJobDisplay()
{
    // Shared by every way the job ends. It stops both timers, and refreshes READERS so the
    // PC_LOGIN edits show before the location filter goes back on.
    if (QTreeWidget* tree = shell_.SiteTree())
        tree->setUpdatesEnabled(true);
    tmrLoginRdrs->SetEnabled(false);
    tmrGeneral->SetEnabled(false);
    ads::TAdsTable& readers = DM->ApllReaders;
    if (readers.Active())
        readers.Refresh();
    ApplyLocationFilter(readers);
    ReleaseReadersControls();
    shell_.HideJobProgress();
}

void TQVExplForm::tmrLoginRdrsTimer()
{
    const bool quiet = Unattended();
    // The completing step found done: the count of the stored transactions.
    if (!quiet && LoginJobRun.tickCount != 0 && !LoginJobRun.abortFlag && LoginJobRun.step == LoginCompleteStep
        && LoginDone[LoginCompleteStep] == 1)
        Status(QString("Downloaded %1 %2").arg(state_.DownloadedTransCount).arg(LoadLangString(TransactionsText)));
    const auto status = [quiet](int textId) {
        if (!quiet)
            Status(LoadLangString(textId));
    };
    switch (CountingJobTick(LoginReadersJob, LoginJobRun, *this, status)) {
    case TickOutcome::Running:
        return;
    // Reached after the scan question in LoginStepInit. A yes there leads to a second question:
    // yes starts the reader search, no starts the search for new readers.
    case TickOutcome::Aborted:
        EndLoginJobDisplay();
        CloseJobDialog();
        if (!quiet && ScanForNewReaders) {
            if (vcl::MessageDlg(LoadLangString(ManyReadersText), vcl::MsgKind::Confirmation, vcl::mbYesNo,
                    shell_.DialogParent())
                == vcl::mrYes)
                StartReaderSearch(true);
            else
                StartFindNewReaders(true);
        }
        return;
    case TickOutcome::TimedOut:
        EndLoginJobDisplay();
        CloseJobDialog();
        if (!quiet
            && vcl::MessageDlg(LoadLangString(TimeoutRetryText), vcl::MsgKind::Warning, vcl::mbYesNo,
                   shell_.DialogParent())
                == vcl::mrYes) {
            // A retry after a time-out does not offer the scan again.
            ScanOfferSuppressed = true;
            StartLoginJob();
        }
        return;
    case TickOutcome::Ended:
        break;
    }

    shell_.HideJobProgress();
    if (Neighbours.Transactions)
        Neighbours.Transactions->FollowNewTransactions();
    // The location counts as logged in even when some readers failed.
    state_.LocationLoggedIn = true;
    shell_.RefreshStatusGlyphs();
    LoginJobRun.step = 0;
    EndLoginJobDisplay();
    if (!quiet) {
        // Accepting the retry restarts the login and returns before the door-state pass; declining
        // it finishes the job dialog.
        if (LoginFailed) {
            if (vcl::MessageDlg(LoadLangString(LoginFailureText), vcl::MsgKind::Warning, vcl::mbYesNo,
                    shell_.DialogParent())
                == vcl::mrYes) {
                CloseJobDialog();
                ScanOfferSuppressed = true;
                StartLoginJob();
                return;
            }
            Status(LoadLangString(JobCompleteText));
            FinishJobDialog(frmTagUpdateWait);
        } else {
            DM->LogActivity(LoadLangString(LoginCompletedText) + ConnectedLocationName());
            Status(LoadLangString(JobCompleteText));
            FinishJobDialog(frmTagUpdateWait);
            if (Neighbours.Transactions) {
                Neighbours.Transactions->ShowTransactionUserPhoto();
                Neighbours.Transactions->ShowLiveViewUserPhoto();
            }
            shell_.RefreshStatusGlyphs();
            if (ConnectedLocationNode && !ConnectedLocationNode->isExpanded())
                ConnectedLocationNode->setExpanded(true);
        }
    }
    shell_.StartDoorStatePass();
    // Unattended stays as it is: whoever set it (the automatic login of the pump) gives it back.
}

// ---- Logout ----

void TQVExplForm::LogoutReaders(
    const QString& location, bool wholeLocation, bool skipSend, const QString& group)
{
    // Stops the timer that StartLoginJob enabled.
    tmr1Min->SetEnabled(false);
    // Set before ApplyLocationFilter runs on groups and readers below.
    LocationFilter = location;
    comm::TQVProtocolForm* engine = Engine();
    const QString connected = ConnectedLocationName();
    ads::TAdsTable& readers = DM->ApllReaders;
    QTreeWidget* tree = shell_.SiteTree();

    // A whole-location logout sends, on each connection slot with a non-zero port handle,
    // transaction control 0 and a PC Server Status to node 0 with both flags false. skipSend
    // leaves out the sending only; the table and tree changes still happen.
    if (wholeLocation) {
        state_.LocationLoggedIn = false;
        if (ConnectedLocationNode && !skipSend) {
            // Release and "PC gone" on each open link of this workstation.
            for (const ConnectionSlot& slot : state_.ConnectionSlots) {
                if (slot.PortHandle == 0 || !engine)
                    continue;
                engine->TxRTTransControl(static_cast<comm::PortHandle>(slot.PortHandle), 0);
                engine->TxPCServerStatus(static_cast<comm::PortHandle>(slot.PortHandle), 0, false, false, {});
            }
        }
        if (ConnectedLocationNode)
            DM->LogActivity(LoadLangString(LogoutCompletedText) + connected);
    } else if (ConnectedLocationNode) {
        if (!DM->ApllGroups.Active())
            DM->ApllGroups.Open();
        ApplyLocationFilter(DM->ApllGroups);
        // A single group is told only when its connection-group record exists and is marked
        // CONNECTED; its own port handle is used.
        if (FindConnGroupRecord(group, connected) && DM->ApllGroups.FieldByName("CONNECTED").AsBool() && !skipSend
            && engine) {
            const auto port = static_cast<comm::PortHandle>(DM->ApllGroups.FieldByName("COM_HANDEL").AsInteger());
            engine->TxRTTransControl(port, 0);
            engine->TxPCServerStatus(port, 0, false, false, {});
        }
    }

    if (!readers.Active())
        readers.Open();
    ApplyLocationFilter(readers);
    if (tree)
        tree->setUpdatesEnabled(false);
    // Without wholeLocation, only the rows of the given group are touched.
    for (readers.First(); !readers.Eof(); readers.Next()) {
        if (!wholeLocation && readers.FieldByName("GROUP_ID").AsString().trimmed() != group.trimmed())
            continue;
        if (readers.FieldByName("PC_LOGIN").AsBool()) {
            try {
                readers.Edit();
                readers.FieldByName("PC_LOGIN").SetBool(false);
                readers.Post();
            } catch (const ads::EAdsDatabaseError&) {
                readers.Cancel();
            }
        }
        const int node = static_cast<int>(readers.FieldByName("NODE_ID").AsInteger());
        SetReaderNodeState(NoStateImage, readers.FieldByName("READER_ID").AsString(), 0, node, location);
        // A group logout clears the per-node marks reader by reader; a whole-location logout
        // clears every table after the loop.
        if (!wholeLocation) {
            const int port = static_cast<int>(readers.FieldByName("COM_HANDEL").AsInteger());
            NodeLoggedIn.Set(port, node, false);
            NodeLogonReported.Set(port, node, false);
            NodeTransReported.Set(port, node, false);
        }
    }
    if (shell_.MobileAccessEnabled() && Neighbours.Cloud)
        Neighbours.Cloud->CloudSetReadersLogin(wholeLocation, false, location, wholeLocation ? QString() : group);
    if (tree)
        tree->setUpdatesEnabled(true);
    FillListView(SelectedTreeNode);
    if (wholeLocation) {
        NodeLoggedIn.ClearAll();
        NodeLogonReported.ClearAll();
        NodeTransReported.ClearAll();
    } else if (ConnectedLocationNode) {
        // Only a group of the connected location was logged out; with none connected nothing was.
        DM->LogActivity(LoadLangString(LogoutCompletedText) + connected);
    }
}

// Logs out the whole connected location and sends the messages to the readers.
void TQVExplForm::btnLogoutClick()
{
    if (!MayLogReaders("Logout"))
        return;
    LogoutReaders(ConnectedLocationName(), true, false, QString());
    if (DM->ApllReaders.Active())
        DM->ApllReaders.Refresh();
    shell_.RefreshStatusGlyphs();
    vcl::ShowMessage(LoadLangString(AllLoggedOutText), shell_.DialogParent());
}
