// The reader discovery jobs on the link of one connected connection group: the find job asks every
// reader at once with broadcasts, the search job asks the node addresses 1 to 223 one by one. Both
// collect the readers that answer in NEWRDRS.DBF and FoundReaderList, ask each for its name and, behind
// a gateway, for its panel's serial number, and end in the found-readers dialog.
//
// Readers still on the panels' factory default password get the location's password only after the
// operator has said Yes to a question that lists their serial numbers, and the change goes to their
// nodes alone.
#include "explorer/ConfigurationReport.h"
#include "explorer/ExplForm.h"
#include "explorer/ReaderJobs.h"

#include "comm/Crc16.h"
#include "comm/NetMessage.h"
#include "comm/TQVProtocolForm.h"
#include "data/DataModule.h"
#include "services/MainFormState.h"
#include "services/SiteTreeNodes.h"
#include "texts/LangStrings.h"
#include "widgets/JobDialog.h"

#include "platform/ads/AdsError.h"
#include "platform/ads/Connection.h"
#include "platform/ads/Table.h"
#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Timer.h"

#include <QListWidget>
#include <QPlainTextEdit>
#include <QTreeWidget>
#include <array>
#include <span>

namespace {

// Texts.
constexpr int FindJobTitle = 163; // "Job: Add New Readers"
constexpr int FindJobFirstStatus = 164; // "Starting new readers job."
constexpr int SearchJobTitle = 4087; // "Job: Search for New Readers"
constexpr int ConnectionGroupText = 4492;
constexpr int GroupNotFoundText = 4448;
constexpr int GroupNotConnectedText = 4447;
constexpr int RequestingIdText = 4154; // "Requesting ID from node "
constexpr int RequestingPanelSerialText = 4494;
constexpr int DefaultReadersFoundText = 214;
constexpr int AllowDefaultReadersText = 215;
constexpr int OneDefaultReaderFoundText = 216;
constexpr int AllowDefaultReaderText = 4940; // "Do you wish to allow this reader onto the network?"
constexpr int SerialNumbersText = 4941; // "Serial numbers: "
constexpr int DiscoveryRefusedText = 4942; // "' can not look for new readers."
constexpr int SerialNumberText = 159;
constexpr int FoundText = 4179; // " found"
constexpr int PleaseWaitText = 279;

// The search job's node scan: nodes 1 to 223, then the end marker and the wait for late answers.
constexpr int LastScanNode = 223;
// One past LastScanNode: when ScanTick's counter reaches this value it sends the end stamp instead
// of a node request, and at ScanOverNode it stops the scan and starts a 6 s wait.
constexpr int ScanEndNode = 224;
constexpr int ScanOverNode = 225;
// Passed to SetJobParts when a search starts. ScanTick advances the bar once for each of nodes 2
// to 223, which is 222 steps, because SearchStepStart asks node 1 without advancing.
constexpr int SearchProgressParts = 224;
// The find job gives up a silent reader's name or panel serial after this many resends, the search job
// after SearchResends.
constexpr int FindResends = 5;
constexpr int SearchResends = 2;
// These two numbers are passed as the group argument of TxGroupControl, with false, to each reader
// whose name has just arrived in HandleReaderIdReply.
constexpr int InReadersGroup = 224;
constexpr int OutReadersGroup = 225;
// Panel serial numbers are asked only of these models, and only over a gateway.
constexpr int FirstGatewayModel = 4;

// Each stamp is sent twice to node 0 with TxSetTimeStamp: the start stamp by SearchStepInit before
// the scan, the end stamp by ScanTick when ScanNode reaches ScanEndNode.
constexpr std::array<std::uint8_t, 8> SearchStartStamp { 0xD5, 0, 0, 0, 0, 0, 0, 0 };
constexpr std::array<std::uint8_t, 8> SearchEndStamp { 0x25, 0, 0, 0, 0, 0, 0, 0 };

// A reader that answered a request carrying the factory default password.
struct DefaultReader {
    int node = 0;
    QString serial;
};

int FindBroadcastCount = 0; // reply time-outs of the find job's current-password phase
int DiscoveryRetryCount = 0; // resends to DiscoveryNode
bool ScanPhase = false; // toggled on every search tick while the scan runs
// The readers on the default password: those of the find job's first phase, or those that answered the
// search job's default-password broadcast after its scan.
QList<DefaultReader> DefaultReaders;
// Set by RetrySearchStep when it sends the default-password broadcast. While it is set,
// HandleSearchConfigReply records every answering reader in DefaultReaders. It is cleared when the
// search's start step ends and by ClearFoundReaders.
bool DefaultCheckSent = false;

comm::PortHandle Port(const TQVExplForm& e)
{
    // DiscoveryPort holds the COM_HANDEL of the group the job was started on.
    return static_cast<comm::PortHandle>(e.DiscoveryPort);
}

std::uint8_t Node(int node)
{
    // Narrows a node number to the byte that the engine's Tx calls take.
    return static_cast<std::uint8_t>(node);
}

std::uint16_t DefaultPasswordValue()
{
    // The factory default password in the 16-bit form that TxSetNwPassword takes next to the ASCII
    // location password.
    return comm::NetworkPasswordValueOf(comm::FactoryDefaultPassword);
}

void Status(const QString& text)
{
    ShowJobStatus(frmTagUpdateWait, text);
}

std::span<const std::uint8_t> Received(const std::uint8_t* message)
{
    // The span always covers MaxReceivedMessageLength bytes, whatever the reply's actual length.
    return { message, comm::MaxReceivedMessageLength };
}

QString LocationName()
{
    // Empty when no location is connected. The trimmed name is stored with each new reader row.
    return ConnectedLocationNode ? ConnectedLocationNode->text(0).trimmed() : QString();
}

ads::TAdsTable& NewReaders()
{
    // Opened on first use. The same data-module table serves every step, so its cursor is shared
    // between the ask functions and the reply handlers.
    ads::TAdsTable& found = DM->apllNewRdrs;
    if (!found.Active())
        found.Open();
    return found;
}

// NEWRDRS without rows: emptied on a table of its own when no one else has it open, else row by row.
void EmptyNewReaders()
{
    ads::TAdsTable& found = DM->apllNewRdrs;
    // The table is reopened exclusive for EmptyTable. An EAdsDatabaseError from either the open or
    // the empty leaves emptied false.
    found.Close();
    found.SetExclusive(true);
    bool emptied = false;
    try {
        found.Open();
        found.EmptyTable();
        emptied = true;
    } catch (const ads::EAdsDatabaseError&) {
    }
    // Whichever way it went, the table ends open in shared mode for the job's steps.
    found.Close();
    found.SetExclusive(false);
    found.Open();
    // The fallback loop has no Next: it advances only through Delete, which leaves the cursor on
    // the following row.
    if (!emptied)
        for (found.First(); !found.Eof();)
            found.Delete();
}

bool NewReaderHasSerial(const QString& serial)
{
    // This is a linear scan on trimmed serials, and it leaves the cursor on the match or at Eof.
    // The find job uses it to keep a reader that answers several broadcasts from being added more
    // than once.
    ads::TAdsTable& found = NewReaders();
    for (found.First(); !found.Eof(); found.Next())
        if (found.FieldByName("SERIAL_NUM").AsString().trimmed() == serial.trimmed())
            return true;
    return false;
}

int RowNode(ads::TAdsTable& found)
{
    return found.FieldByName("NODE_ID").AsInteger();
}

// Gateway types 1 and 2; 0 is a plain link and 255 a link whose gateway never logged on.
bool IsGatewayLink(comm::TQVProtocolForm* engine, comm::PortHandle port)
{
    // With no engine the link is never treated as a gateway.
    if (!engine)
        return false;
    const int type = engine->gatwayType(port);
    return type == 1 || type == 2;
}

bool AsksPanelSerial(ads::TAdsTable& found, bool gateway)
{
    // For example, on a gateway link a row with RDR_TYPE 3 is skipped and one with RDR_TYPE 4 is
    // asked.
    return gateway && found.FieldByName("RDR_TYPE").AsInteger() >= FirstGatewayModel;
}

// While a question of a job is open its timer stands still and other communication work stays out.
class JobQuestionPause {
public:
    // Remembers the timer's and JobStepBusy's previous values, so the destructor restores exactly
    // what it found rather than forcing them on.
    JobQuestionPause(vcl::TTimer* timer, TMainFormState& state)
        : timer_(timer)
        , state_(state)
        , wasEnabled_(timer->Enabled())
        , wasBusy_(state.JobStepBusy)
    {
        timer_->SetEnabled(false);
        state_.JobStepBusy = true;
    }
    // Runs when AskToAdmitDefaultReaders returns, after the modal question has closed.
    ~JobQuestionPause()
    {
        state_.JobStepBusy = wasBusy_;
        timer_->SetEnabled(wasEnabled_);
    }
    // Copying is deleted so the restore happens exactly once.
    JobQuestionPause(const JobQuestionPause&) = delete;
    JobQuestionPause& operator=(const JobQuestionPause&) = delete;

private:
    vcl::TTimer* timer_;
    TMainFormState& state_;
    bool wasEnabled_;
    bool wasBusy_;
};

} // namespace

// ---- Starting a job ----

void TQVExplForm::StartFindNewReaders(bool useFirstConnected)
{
    StartDiscoveryJob(ReaderJob::Find, useFirstConnected, QString());
}

void TQVExplForm::StartReaderSearch(bool useFirstConnected)
{
    StartDiscoveryJob(ReaderJob::Search, useFirstConnected, QString());
}

// With a named group, ChooseDiscoveryGroup matches the name against GROUP_ID instead of reading
// the tree or list selection.
void TQVExplForm::StartFindReadersForGroup(const QString& group)
{
    StartDiscoveryJob(ReaderJob::Find, false, group);
}

void TQVExplForm::StartReaderSearchForGroup(const QString& group)
{
    StartDiscoveryJob(ReaderJob::Search, false, group);
}

// On success ApllGroups is left on the chosen row. StartDiscoveryJob then reads CONNECTED,
// COM_HANDEL and GROUP_ID from the current row, so nothing may move the cursor between the two.
bool TQVExplForm::ChooseDiscoveryGroup(ReaderJob job, bool useFirstConnected, const QString& group)
{
    ads::TAdsTable& groups = DM->ApllGroups;
    if (!groups.Active())
        groups.Open();
    if (useFirstConnected || !group.isEmpty()) {
        for (groups.First(); !groups.Eof(); groups.Next()) {
            if (!groups.FieldByName("CONNECTED").AsBool())
                continue;
            // With useFirstConnected, the search job takes the first connected group, while the
            // find job takes only a connected group whose GRP_NODE is 0. Otherwise the trimmed
            // GROUP_ID must equal the given name exactly.
            if (useFirstConnected
                    ? (job == ReaderJob::Search || groups.FieldByName("GRP_NODE").AsInteger() == 0)
                    : groups.FieldByName("GROUP_ID").AsString().trimmed() == group)
                return true;
        }
        // Unconnected groups were skipped, so the caller reports "not found" instead of "not
        // connected" for them.
        return false;
    }
    // With no group given, the name comes from whichever of the site tree or the contents list has
    // focus. FindConnGroupRecord then looks it up in the selected location; an empty name fails.
    QString name;
    QTreeWidget* tree = shell_.SiteTree();
    QTreeWidget* list = shell_.ContentsList();
    if (tree && tree->hasFocus() && tree->currentItem())
        name = tree->currentItem()->text(0);
    else if (list && list->hasFocus() && list->currentItem())
        name = list->currentItem()->text(0);
    const QString location = SelectedLocationNode ? SelectedLocationNode->text(0) : QString();
    return !name.isEmpty() && FindConnGroupRecord(name, location);
}

void TQVExplForm::StartDiscoveryJob(ReaderJob job, bool useFirstConnected, const QString& group)
{
    // A lower ExpPriv means more rights, so every value above PrivFull is refused before any group
    // is looked up.
    if (state_.ExpPriv > PrivFull) {
        vcl::MessageDlg(LoadLangString(4117) + state_.OperatorGroup + LoadLangString(DiscoveryRefusedText),
            vcl::MsgKind::Warning, vcl::mbOK, shell_.DialogParent());
        return;
    }
    if (!ChooseDiscoveryGroup(job, useFirstConnected, group)) {
        vcl::ShowMessage(LoadLangString(GroupNotFoundText), shell_.DialogParent());
        return;
    }
    ads::TAdsTable& groups = DM->ApllGroups;
    // Checked here because the selection path through FindConnGroupRecord does not filter on
    // CONNECTED.
    if (!groups.FieldByName("CONNECTED").AsBool()) {
        vcl::ShowMessage(
            LoadLangString(GroupNotConnectedText) + groups.FieldByName("GROUP_ID").AsString().trimmed(),
            shell_.DialogParent());
        return;
    }
    // DiscoveryPort and DiscoveryGroup fix the job's link for every later step, reply and retry.
    DiscoveryPort = groups.FieldByName("COM_HANDEL").AsInteger();
    DiscoveryGroup = groups.FieldByName("GROUP_ID").AsString().trimmed();
    const QString caption = LoadLangString(job == ReaderJob::Find ? FindJobTitle : SearchJobTitle) + ", "
        + LoadLangString(ConnectionGroupText) + " '" + DiscoveryGroup + "'";
    LaunchDiscoveryJob(job, caption);
}

void TQVExplForm::RestartReaderSearch()
{
    // Relaunches on the DiscoveryPort and DiscoveryGroup left by the previous start, with the
    // plain title and no group lookup or rights check.
    LaunchDiscoveryJob(ReaderJob::Search, LoadLangString(SearchJobTitle));
}

void TQVExplForm::LaunchDiscoveryJob(ReaderJob job, const QString& caption)
{
    ads::TAdsConnection::SetShowDeleted(false);
    (job == ReaderJob::Find ? FindJobRun : SearchJobRun).Reset();
    HandJobDialogAbort(job);
    if (frmTagUpdateWait) {
        frmTagUpdateWait->setWindowTitle(caption);
        frmTagUpdateWait->MemoStatus->clear();
    }
    // Each job starts with default readers not admitted; only the operator's Yes in RetryFindStep
    // sets this.
    AllowDefaultReaders = false;
    shell_.StartJobDialog();
    if (job == ReaderJob::Find) {
        tmrFindReaders->SetEnabled(true);
        Status(LoadLangString(FindJobFirstStatus));
    } else {
        tmrSearchRdrs->SetEnabled(true);
        // ScanActive stays false until SearchStepStart, so ScanTick idles during the start step.
        ScanActive = false;
        SetJobParts(SearchProgressParts);
    }
}

bool TQVExplForm::IsGroupOpenOnPort(int port, const QString& group) const
{
    // Matches only a slot in use (PortHandle not 0) whose handle and group name both match. Only
    // the argument is trimmed before the comparison.
    for (const ConnectionSlot& slot : state_.ConnectionSlots)
        if (slot.PortHandle != 0 && slot.PortHandle == port && slot.GroupName == group.trimmed())
            return true;
    return false;
}

void TQVExplForm::OpenFoundReaders()
{
    // The dialog's end gives the READERS controls back, whichever way it goes.
    ReadersControlsHeld = false;
    btnTableViewClick();
}

// ---- Steps of the find job ----

// Empties the found readers and NEWRDRS and holds the READERS controls off for the job.
void TQVExplForm::ClearFoundReaders()
{
    HoldReadersControls();
    FoundReaderList.Clear();
    // DefaultReaders and DefaultCheckSent live at file level, so they are reset here; otherwise a
    // previous job's default readers would reach this job's question.
    DefaultReaders.clear();
    DefaultCheckSent = false;
    EmptyNewReaders();
}

void FindStepInit(TQVExplForm& e)
{
    // Marks every later phase done (1) before the first runs. AskReaderId and AskPanelSerial set
    // their flag back to 0 when a request goes out, and findInit is set last, after NEWRDRS has
    // been emptied.
    DiscoveryDone.findCurrentPassword = DiscoveryDone.requestIds = DiscoveryDone.requestPanelSerials = 1;
    DiscoveryDone.findDefaultPassword = 1;
    FindBroadcastCount = 0;
    e.ClearFoundReaders();
    DiscoveryDone.findInit = 1;
}

void FindStepSerialsDefaultPassword(TQVExplForm& e)
{
    comm::TQVProtocolForm* engine = e.Engine();
    // When the link itself uses the default password, or there is no engine, nothing is sent and
    // the phase ends at once. Otherwise a default-password configuration request goes to node 0,
    // and HandleFindConfigReply records each answer while findDefaultPassword is 0.
    if (!engine || engine->defaultPass(Port(e))) {
        DiscoveryDone.findDefaultPassword = 1;
        return;
    }
    engine->TxReqConfigDefPass(Port(e), 0);
    e.StartStepTimeout(3);
}

void FindStepSerialsCurrentPassword(TQVExplForm& e)
{
    if (comm::TQVProtocolForm* engine = e.Engine())
        engine->TxRequestConfig(Port(e), 0);
    // Cleared so that RetryFindStep can tell whether this round of answers brought at least one
    // reader not yet in NEWRDRS.
    e.ConfigReplySeen = false;
    e.StartStepTimeout(2);
}

void FindStepFilterNodes(TQVExplForm& e)
{
    e.FindStepFilterNodes();
    DiscoveryDone.filterNodes = 1;
}

void FindStepRequestIds(TQVExplForm& e)
{
    // Starts the name chain at NEWRDRS's first row. Each reply, or each give-up in
    // HandleReaderIdReply, moves to the next row and asks it. An empty table ends the phase
    // without a request.
    DiscoveryRetryCount = 0;
    ads::TAdsTable& found = NewReaders();
    found.First();
    if (found.Eof()) {
        DiscoveryDone.requestIds = 1;
        return;
    }
    e.SetJobParts(static_cast<int>(found.RecordCount()));
    e.ShowJobProgressBar();
    e.AskReaderId(RowNode(found));
}

void FindStepRequestPanelSerials(TQVExplForm& e)
{
    DiscoveryRetryCount = 0;
    ads::TAdsTable& found = NewReaders();
    e.SetJobParts(static_cast<int>(found.RecordCount()));
    const bool gateway = IsGatewayLink(e.Engine(), Port(e));
    // Skips rows that are not asked. On a plain link every row is skipped, the loop reaches Eof
    // and the phase ends without a request.
    for (found.First(); !found.Eof() && !AsksPanelSerial(found, gateway); found.Next()) { }
    if (found.Eof()) {
        DiscoveryDone.requestPanelSerials = 1;
        return;
    }
    e.ShowJobProgressBar();
    e.AskPanelSerial(RowNode(found));
}

void FindStepComplete(TQVExplForm&)
{
    DiscoveryDone.findComplete = 1;
}

void TQVExplForm::AskReaderId(int node)
{
    // requestIds is set to 0 last; that opens HandleReaderIdReply to a reply from DiscoveryNode,
    // the node of NEWRDRS's current row.
    DiscoveryNode = node;
    Status(LoadLangString(RequestingIdText) + QString::number(node));
    if (engine_)
        engine_->TxRequestRdrId(Port(*this), Node(node));
    StartStepTimeout(2);
    DiscoveryDone.requestIds = 0;
}

void TQVExplForm::AskPanelSerial(int node)
{
    // Same pattern as AskReaderId: the cursor stays on the asked row until the reply or the
    // give-up moves it.
    DiscoveryNode = node;
    Status(LoadLangString(RequestingPanelSerialText) + QString::number(node));
    if (engine_)
        engine_->TxRequestCtrlID(Port(*this), Node(node));
    StartStepTimeout(2);
    DiscoveryDone.requestPanelSerials = 0;
}

void TQVExplForm::ShowJobProgressBar()
{
    shell_.ShowJobProgress();
}

// ---- Replies ----

void TQVExplForm::HandleFindConfigReply(const std::uint8_t* message)
{
    // Each reply restarts a 1 s step timeout and marks the job alive, so the broadcast phase lasts
    // as long as answers keep arriving.
    tmrGeneral->SetEnabled(false);
    StartStepTimeout(1);
    FindJobRun.tickCount = 1;
    const TConfigurationReport report = DecodeConfigurationReport(Received(message));
    // During the default-password phase every answer is recorded, repeats included;
    // AskToAdmitDefaultReaders later lists each serial once.
    if (DiscoveryDone.findDefaultPassword == 0)
        DefaultReaders.append({ report.Node, report.Serial });
    // A reader already in NEWRDRS is not added again, and ConfigReplySeen stays false for it, so
    // repeat answers do not keep the phase going.
    if (NewReaderHasSerial(report.Serial))
        return;
    AppendNewReader(NewReaders(), report, LocationName(), DiscoveryPort, DiscoveryGroup);
    ConfigReplySeen = true;
    FoundReaderList.Add(report.Node, report.Serial);
}

void TQVExplForm::HandleSearchConfigReply(const std::uint8_t* message)
{
    // Replies are dropped while searchStart is 1.
    if (DiscoveryDone.searchStart == 1)
        return;
    // Outside the node scan, a reply restarts a 4 s timeout; during the scan, ScanTick drives the
    // timing.
    if (!ScanActive) {
        tmrGeneral->SetEnabled(false);
        StartStepTimeout(4);
    }
    SearchJobRun.tickCount = 1;
    const TConfigurationReport report = DecodeConfigurationReport(Received(message));
    if (DefaultCheckSent)
        DefaultReaders.append({ report.Node, report.Serial });
    // Repeats are detected by node and serial in FoundReaderList, not by a serial lookup in
    // NEWRDRS as in the find job.
    if (FoundReaderList.Find(report.Node, report.Serial))
        return;
    AppendNewReader(NewReaders(), report, LocationName(), DiscoveryPort, DiscoveryGroup);
    FoundReaderList.Add(report.Node, report.Serial);
    // This is the entry that Add has just appended.
    const QString last = FoundReaderList.Entries[FoundReaderList.Count - 1].Serial;
    Status(LoadLangString(SerialNumberText) + ": " + last + LoadLangString(FoundText)
        + LoadLangString(PleaseWaitText));
}

JobRunState& TQVExplForm::RunningDiscoveryJob() const
{
    // If the search timer is not running, the find job's run state is returned, even when neither
    // job runs.
    return tmrSearchRdrs->Enabled() ? SearchJobRun : FindJobRun;
}

void TQVExplForm::HandleReaderIdReply(int port, const std::uint8_t* message)
{
    // Only while names are asked; a late answer to an earlier request is not taken for the current row.
    if (DiscoveryDone.requestIds != 0)
        return;
    // NEWRDRS's cursor is on the row being asked, because AskReaderId was called with that row's
    // node.
    ads::TAdsTable& found = NewReaders();
    if (message) {
        // Byte 1 of the reply is compared with the asked node; a reply from another node is
        // ignored and the wait goes on.
        if (message[1] != DiscoveryNode)
            return;
        RunningDiscoveryJob().tickCount = 1;
        tmrGeneral->SetEnabled(false);
        const QString name = DecodeReaderName(Received(message));
        found.Edit();
        // An empty decoded name leaves READER_ID as it was.
        if (!name.isEmpty())
            found.FieldByName("READER_ID").SetString(name);
        found.Post();
        // Both group-control messages go out on the port the reply came in on, not on
        // DiscoveryPort.
        if (engine_) {
            engine_->TxGroupControl(
                static_cast<comm::PortHandle>(port), Node(DiscoveryNode), InReadersGroup, false);
            engine_->TxGroupControl(
                static_cast<comm::PortHandle>(port), Node(DiscoveryNode), OutReadersGroup, false);
        }
        found.Next();
    } else {
        // A null message means the reader was given up (RetrySearchStep passes it). The row is
        // deleted, which leaves the cursor on the next row, and the reader's list entries get node
        // 0, so they no longer match by node.
        found.Delete();
        for (int i = 0; i < FoundReaderList.Count; ++i)
            if (FoundReaderList.Entries[i].Node == DiscoveryNode)
                FoundReaderList.Entries[i].Node = 0;
    }
    // Eof here means the last row has been handled: the phase is done and the progress bar is
    // hidden.
    if (found.Eof()) {
        DiscoveryDone.requestIds = 1;
        shell_.HideJobProgress();
        return;
    }
    AdvanceJobProgress();
    // The resend count starts afresh for each reader.
    DiscoveryRetryCount = 0;
    AskReaderId(RowNode(found));
}

void TQVExplForm::HandlePanelSerialReply(int port, const std::uint8_t* message)
{
    (void)port;
    if (DiscoveryDone.requestPanelSerials != 0)
        return;
    ads::TAdsTable& found = NewReaders();
    if (message) {
        if (message[1] != DiscoveryNode)
            return;
        RunningDiscoveryJob().tickCount = 1;
        tmrGeneral->SetEnabled(false);
        const QString serial = ReportFieldText(Received(message), 24, SerialNumberWidth);
        found.Edit();
        found.FieldByName("PANEL_SN").SetString(serial);
        found.Post();
        found.Next();
    } else {
        found.Delete();
        for (int i = 0; i < FoundReaderList.Count; ++i)
            if (FoundReaderList.Entries[i].Node == DiscoveryNode)
                FoundReaderList.Entries[i].Node = 0;
    }
    // Moves past rows that are not asked, advancing the bar for each, so the steps add up to the
    // row count given to SetJobParts. For example, gateway rows of types 5, 2 and 6: after the
    // first row's answer, the type-2 row is skipped and the type-6 row is asked.
    const bool gateway = IsGatewayLink(engine_, Port(*this));
    for (; !found.Eof() && !AsksPanelSerial(found, gateway); found.Next())
        AdvanceJobProgress();
    if (found.Eof()) {
        DiscoveryDone.requestPanelSerials = 1;
        shell_.HideJobProgress();
        return;
    }
    AdvanceJobProgress();
    DiscoveryRetryCount = 0;
    AskPanelSerial(RowNode(found));
}

// ---- Retries ----

bool TQVExplForm::AskToAdmitDefaultReaders(vcl::TTimer* jobTimer)
{
    // Each serial is listed once, so a reader that answered twice appears once.
    QStringList serials;
    for (const DefaultReader& reader : DefaultReaders)
        if (!serials.contains(reader.serial))
            serials << reader.serial;
    const QString list = LoadLangString(SerialNumbersText) + serials.join(", ");
    // The count of distinct serials picks the wording. For example, serials A, A and B make two,
    // so the plural texts are used; A alone gets the singular ones.
    const QString question = serials.size() > 1 ? LoadLangString(DefaultReadersFoundText) + "\n\r" + list
            + "\n\r" + LoadLangString(AllowDefaultReadersText)
                                                : LoadLangString(OneDefaultReaderFoundText) + "\n\r" + list
            + "\n\r" + LoadLangString(AllowDefaultReaderText);
    // The pause lasts until the function returns, so the job timer stays stopped and JobStepBusy
    // stays set while the modal dialog is open.
    JobQuestionPause pause(jobTimer, state_);
    return vcl::MessageDlg(question, vcl::MsgKind::Warning, vcl::mbYesNo, shell_.DialogParent())
        == vcl::mrYes;
}

void TQVExplForm::SendLocationPasswordToDefaultReaders()
{
    if (!engine_)
        return;
    const std::string password = engine_->getAsciiPassStr(Port(*this));
    // Nodes are deduplicated, and each gets the set-password message twice. An empty
    // DefaultReaders sends nothing.
    QList<int> nodes;
    for (const DefaultReader& reader : DefaultReaders)
        if (!nodes.contains(reader.node))
            nodes << reader.node;
    for (int node : nodes)
        for (int copy = 0; copy < 2; ++copy)
            engine_->TxSetNwPassword(Port(*this), Node(node), DefaultPasswordValue(), password);
}

void TQVExplForm::RetryFindStep()
{
    // Each resend keeps its step alive: five resends 3 s apart outlast the step's own time-out.
    FindJobRun.tickCount = 1;
    // Current-password phase: with default readers admitted, each resend round first sends them
    // the location password, then broadcasts again.
    if (DiscoveryDone.findCurrentPassword == 0) {
        if (AllowDefaultReaders)
            SendLocationPasswordToDefaultReaders();
        // The phase ends on the second or a later time-out whose round brought no new reader. For
        // example, a silent first round gets one more broadcast (count 1), and a silent second
        // round ends it (count 2).
        if (++FindBroadcastCount >= 2 && !ConfigReplySeen) {
            DiscoveryDone.findCurrentPassword = 1;
            return;
        }
        if (engine_)
            engine_->TxRequestConfig(Port(*this), 0);
        ConfigReplySeen = false;
        StartStepTimeout(1);
        return;
    }
    // The default-password phase ends on its time-out. The question is asked only when NEWRDRS
    // holds at least one row, and No empties the whole table, not just the default readers' rows.
    if (DiscoveryDone.findDefaultPassword == 0) {
        if (NewReaders().RecordCount() >= 1) {
            if (AskToAdmitDefaultReaders(tmrFindReaders)) {
                AllowDefaultReaders = true;
            } else {
                EmptyNewReaders();
                DefaultReaders.clear();
                AllowDefaultReaders = false;
            }
        }
        DiscoveryDone.findDefaultPassword = 1;
        return;
    }
    if (DiscoveryDone.requestIds == 0) {
        // Up to FindResends resends, 3 s apart. After that, setting requestIds to 1 ends the whole
        // name phase, not just this reader's request.
        if (DiscoveryRetryCount++ < FindResends) {
            if (engine_)
                engine_->TxRequestRdrId(Port(*this), Node(DiscoveryNode));
            StartStepTimeout(3);
        } else {
            DiscoveryDone.requestIds = 1;
        }
        return;
    }
    if (DiscoveryDone.requestPanelSerials == 0) {
        if (DiscoveryRetryCount++ < FindResends) {
            if (engine_)
                engine_->TxRequestCtrlID(Port(*this), Node(DiscoveryNode));
            StartStepTimeout(3);
        } else {
            DiscoveryDone.requestPanelSerials = 1;
        }
    }
}

void TQVExplForm::RetrySearchStep()
{
    SearchJobRun.tickCount = 1;
    if (DiscoveryDone.searchStart == 0) {
        // Before any password goes out, the readers still on the default password say who they are.
        if (engine_ && !engine_->defaultPass(Port(*this)) && !DefaultCheckSent) {
            // The broadcast is sent once per start step, and only when the link itself is not on
            // the default password; the next time-out then comes through to the question below.
            DefaultCheckSent = true;
            DefaultReaders.clear();
            engine_->TxReqConfigDefPass(Port(*this), 0);
            StartStepTimeout(3);
            return;
        }
        // Yes sends the location password to the nodes that answered; No deletes their NEWRDRS
        // rows. With no answers, no question is asked.
        if (!DefaultReaders.isEmpty()) {
            if (AskToAdmitDefaultReaders(tmrSearchRdrs)) {
                SendLocationPasswordToDefaultReaders();
            } else {
                DropDefaultReaders();
            }
        }
        // Cleared so that HandleSearchConfigReply stops recording default readers.
        DefaultCheckSent = false;
        DiscoveryDone.searchStart = 1;
        return;
    }
    if (DiscoveryDone.requestIds == 0) {
        // Two resends, with waits of 5 s and then 6 s (the count after increment, plus 4). The
        // third time-out gives the reader up through HandleReaderIdReply with null, which drops
        // its row and asks the next row.
        if (DiscoveryRetryCount++ < SearchResends) {
            if (engine_)
                engine_->TxRequestRdrId(Port(*this), Node(DiscoveryNode));
            StartStepTimeout(DiscoveryRetryCount + 4);
        } else {
            HandleReaderIdReply(DiscoveryPort, nullptr);
        }
        return;
    }
    if (DiscoveryDone.requestPanelSerials == 0) {
        // Same counts as the name phase; the give-up goes through HandlePanelSerialReply, which
        // drops the row and moves past rows that are not asked.
        if (DiscoveryRetryCount++ < SearchResends) {
            if (engine_)
                engine_->TxRequestCtrlID(Port(*this), Node(DiscoveryNode));
            StartStepTimeout(DiscoveryRetryCount + 4);
        } else {
            HandlePanelSerialReply(DiscoveryPort, nullptr);
        }
    }
}

// The readers the operator did not let onto the network cannot be reached with the location's password:
// their rows go.
void TQVExplForm::DropDefaultReaders()
{
    ads::TAdsTable& found = NewReaders();
    for (found.First(); !found.Eof();) {
        const QString serial = found.FieldByName("SERIAL_NUM").AsString().trimmed();
        const int node = RowNode(found);
        bool onDefault = false;
        // A row goes only when both its node and its trimmed serial match a recorded default
        // reader.
        for (const DefaultReader& reader : DefaultReaders)
            onDefault = onDefault || (reader.node == node && reader.serial.trimmed() == serial);
        if (onDefault)
            found.Delete();
        else
            found.Next();
    }
    DefaultReaders.clear();
}

// ---- The search job ----

void SearchStepInit(TQVExplForm& e)
{
    DiscoveryDone.searchComplete = DiscoveryDone.searchStart = DiscoveryDone.requestIds = 1;
    DiscoveryDone.filterNodes = 1;
    // Shares ClearFoundReaders with the find job, so a search also empties NEWRDRS and
    // FoundReaderList before its start stamp.
    e.ClearFoundReaders();
    if (comm::TQVProtocolForm* engine = e.Engine())
        for (int copy = 0; copy < 2; ++copy)
            engine->TxSetTimeStamp(Port(e), 0, 1, SearchStartStamp);
    DiscoveryDone.searchInit = 1;
}

void SearchStepStart(TQVExplForm& e)
{
    e.ShowJobProgressBar();
    // ScanPhase starts false, so the first ScanTick flips it to true and acts. Node 1 is asked
    // here, and ScanTick asks nodes 2 to 223.
    ScanPhase = false;
    e.ScanActive = true;
    e.ScanNode = 1;
    e.AskNodeConfiguration(1);
}

void SearchStepComplete(TQVExplForm&)
{
    DiscoveryDone.searchComplete = 1;
}

void TQVExplForm::AskNodeConfiguration(int node)
{
    if (!engine_)
        return;
    // Every node is asked under the default password; the current-password request follows only
    // when the link does not itself use the default. Either kind of reader can therefore answer
    // during the scan.
    engine_->TxReqConfigDefPass(Port(*this), Node(node));
    if (!engine_->defaultPass(Port(*this)))
        engine_->TxRequestConfig(Port(*this), Node(node));
}

void TQVExplForm::ScanTick()
{
    if (!ScanActive)
        return;
    // Acts on every second tick only.
    ScanPhase = !ScanPhase;
    if (!ScanPhase)
        return;
    // With messages still queued, ScanPhase is flipped back, so the very next tick tries again
    // instead of waiting two.
    if (engine_ && !engine_->txQueEmpty(Port(*this))) {
        ScanPhase = !ScanPhase;
        return;
    }
    SearchJobRun.tickCount = 1;
    // For example, after node 223 the next acting tick reaches 224 and sends the end stamp twice;
    // the one after reaches 225, ends the scan and waits 6 s. Later ticks return at ScanActive.
    ++ScanNode;
    if (ScanNode <= LastScanNode) {
        AdvanceJobProgress();
        AskNodeConfiguration(ScanNode);
    } else if (ScanNode == ScanEndNode) {
        if (engine_)
            for (int copy = 0; copy < 2; ++copy)
                engine_->TxSetTimeStamp(Port(*this), 0, 1, SearchEndStamp);
    } else if (ScanNode == ScanOverNode) {
        ScanActive = false;
        tmrGeneral->SetEnabled(false);
        StartStepTimeout(6);
        shell_.HideJobProgress();
    }
}
