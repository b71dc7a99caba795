// Opening a connection group and connecting a location.
#include "explorer/ExplForm.h"
#include "services/LockdownLook.h"

#include "comm/TQVProtocolForm.h"
#include "data/Conversions.h"
#include "data/DefaultRows.h"
#include "data/DataModule.h"
#include "services/CloudServices.h"
#include "services/EngineServices.h"
#include "services/MainFormState.h"
#include "services/NeighbourServices.h"
#include "services/NodeTables.h"
#include "services/SiteTreeNodes.h"
#include "services/TransactionServices.h"
#include "services/VideoServices.h"
#include "texts/LangStrings.h"
#include "widgets/JobDialog.h"

#include "platform/vcl/Clock.h"
#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Timer.h"
#include "platform/vcl/Wait.h"

#include <QAction>
#include <QPlainTextEdit>
#include <QThread>
#include <QTreeWidget>

namespace {

// The port value SetupTALVEXComOpen returns when it cannot open the link. It is also used as the
// result when there is no engine.
constexpr int OpenFailed = 0xFFFF;
// Milliseconds given to StartReplyWait. The TCP connect wait ends when msgTimer stops.
constexpr int TcpConnectWaitMs = 10000;
constexpr int ConnectJobTitle = 245; // "Job: Connect to ", carrying its own blank before the name
// Steps given to StartStepTimeout. The dial loop counts a stopped tmrGeneral as an abort.
constexpr int DialTimeoutSteps = 75;
// Message-box and status texts added to those of the connect job.
constexpr int LocationHeldElsewhereText = 4996;
// Ids of strings loaded with LoadLangString; the location name or group name is appended to the
// loaded text.
constexpr int NoFreeSlotText = 4997;
constexpr int StaleLeaseTakenText = 4998;

// Appends a line to the connect job's status window.
void Status(const QString& text)
{
    ShowJobStatus(frmTagUpdateWait, text);
}

// One turn of a wait that keeps the program responsive without advancing a test clock.
void WaitPass()
{
    // Handles pending events so the job dialog and its abort button keep working. The 1 ms sleep
    // keeps the wait loops from spinning the CPU.
    vcl::ProcessMessages();
    QThread::msleep(1);
}

// The engine's open and dial calls take std::string, so QStrings are converted here.
std::string Std(const QString& text)
{
    return text.toStdString();
}

} // namespace

// Returns the index of the first slot whose PortHandle is 0. When every slot is in use it returns
// LinkTableSize, which callers test with >=.
int FindFreeConnectionSlot(const TMainFormState& state)
{
    for (int i = 0; i < LinkTableSize; ++i)
        if (state.ConnectionSlots[i].PortHandle == 0)
            return i;
    return LinkTableSize;
}

// With two or more groups open, only the group count is shown. Otherwise the current GROUPS row
// decides: CON_TYPE 2 shows TCP/IP and its host, and any other type shows its COM number and baud
// rate.
void TQVExplForm::ShowConnectionInfo()
{
    if (OpenGroupCount_ >= 2) {
        SetStatus(StatusPane::ConnectionKind, QString());
        SetStatus(StatusPane::ConnectionDetail, "Connections: " + QString::number(OpenGroupCount_));
        return;
    }
    ads::TAdsTable& groups = DM->ApllGroups;
    if (groups.FieldByName("CON_TYPE").AsInteger() == 2) {
        SetStatus(StatusPane::ConnectionKind, "TCP/IP");
        SetStatus(StatusPane::ConnectionDetail, "Host: " + groups.FieldByName("TCP_ADDR").AsString());
    } else {
        SetStatus(
            StatusPane::ConnectionKind, "COM" + QString::number(groups.FieldByName("COM_PORT").AsInteger()));
        SetStatus(StatusPane::ConnectionDetail,
            QString("Baudrate") + " : " + QString::number(groups.FieldByName("BAUD_RATE").AsInteger()));
    }
}

bool TQVExplForm::OpenConnectionGroup(const QString& networkPassword)
{
    // The count is raised before the attempt, and ConnectGroupFailed lowers it again. Example: one
    // group already open and a second one failing goes 1 -> 2 -> 1, so the count reflects only
    // open groups.
    ++OpenGroupCount_;
    ads::TAdsTable& groups = DM->ApllGroups;
    // A CONNECTED flag still set on the row is cleared first, so it is set again only by a link
    // that actually opens.
    if (groups.FieldByName("CONNECTED").AsBool()) {
        groups.Edit();
        groups.FieldByName("CONNECTED").SetBool(false);
        groups.Post();
    }
    const QString group = groups.FieldByName("GROUP_ID").AsString();
    const QString location = SelectedLocationNode ? SelectedLocationNode->text(0) : QString();
    Status("Making connection to :" + group);

    int port = 0;
    // CON_TYPE 2 opens a socket. Every other type opens a serial port, and type 1 also dials a
    // modem.
    const LinkResult result = groups.FieldByName("CON_TYPE").AsInteger() == 2
        ? OpenTcpLink(networkPassword, group, port)
        : OpenSerialLink(networkPassword, group, port);
    if (result == LinkResult::Open)
        return ConnectGroupSucceeded(group, location, port);
    // Only LinkResult::Failed asks for a warning. A dial that was aborted or failed returns
    // FailedWithoutWarning and stays silent.
    return ConnectGroupFailed(group, location, result == LinkResult::Failed);
}

TQVExplForm::LinkResult TQVExplForm::OpenTcpLink(const QString& password, const QString& group, int& port)
{
    comm::TQVProtocolForm* engine = Engine();
    ads::TAdsTable& groups = DM->ApllGroups;
    SetNodeDataValue(SelectedLocationNode, 2);
    ShowConnectionInfo();
    const QString address = groups.FieldByName("TCP_ADDR").AsString();
    const QString tcpPort = groups.FieldByName("TCP_PORT").AsString();
    // The engine returns the port handle used by every later call on this link, or OpenFailed.
    port = engine ? engine->SetupTALVEXComOpen(Std(password), 1, 38400, Std(address), Std(tcpPort), 1, 1)
                  : OpenFailed;
    if (port == OpenFailed) {
        Status("Address" + address + " Port " + tcpPort);
        Status("Could not open the TCP/IP socket");
        Status("Unable to connect");
        Status("Job aborted.");
        shell_.RefreshStatusGlyphs();
        return LinkResult::Failed;
    }

    SetStatus(StatusPane::ConnectionState, "Waiting for connection");
    DialAborted = false;
    engine->setGwConnInProg(port, 1);
    // Arms msgTimer for 10 s. The loop below stops on a connect, when the timer runs out, or on a
    // socket error for this port.
    StartReplyWait(TcpConnectWaitMs);
    // The socket error is this channel's own: another converter's error does not end this wait.
    while (!engine->getTcpConnectState(port) && msgTimer->Enabled() && !engine->getTCPError(port)) {
        WaitPass();
        // An optional hook, called once per wait pass with the group name.
        if (OnConnectWaitPass)
            OnConnectWaitPass(group);
    }

    // DialAborted was cleared before the wait, so a true value here was set while events were
    // handled inside the wait.
    if (DialAborted) {
        engine->closeTALVEXCom(port);
        SetStatus(StatusPane::ConnectionState, "Job aborted.");
        Status("Job aborted.");
        return LinkResult::Failed;
    }
    // A timeout and a socket error end up here alike: the port is closed and the job reports a
    // connect error.
    if (!engine->getTcpConnectState(port)) {
        engine->closeTALVEXCom(port);
        SetStatus(StatusPane::ConnectionState, "TCP/IP connect error");
        Status("TCP/IP connect error");
        Status("Unable to connect");
        Status("Job aborted.");
        return LinkResult::Failed;
    }
    if (shell_.NetMessagesShown())
        engine->debugOn(1);
    SetStatus(StatusPane::ConnectionState, "TCP/IP connected");
    Status("Connecting to reader gateway.");
    // The link counts as open only once the gateway reader answers. Otherwise the port is closed
    // again.
    if (engine->connect2Gateway(port))
        return LinkResult::Open;
    engine->closeTALVEXCom(port);
    SetStatus(StatusPane::ConnectionState, "Disconnected");
    Status("Could not connect to gateway reader, check com settings!");
    shell_.RefreshStatusGlyphs();
    return LinkResult::Failed;
}

TQVExplForm::LinkResult TQVExplForm::OpenSerialLink(const QString& password, const QString& group, int& port)
{
    Q_UNUSED(group);
    comm::TQVProtocolForm* engine = Engine();
    ads::TAdsTable& groups = DM->ApllGroups;
    Status("Configuring com port.");
    ShowConnectionInfo();
    const int comNumber = static_cast<int>(groups.FieldByName("COM_PORT").AsInteger());
    // A COM number outside 0..255 cannot be passed as a byte, so it is treated like a port that
    // failed to open.
    port = engine && comNumber >= 0 && comNumber <= 255
        ? engine->SetupTALVEXComOpen(Std(password), static_cast<std::uint8_t>(comNumber),
            static_cast<int>(groups.FieldByName("BAUD_RATE").AsInteger()),
            Std(groups.FieldByName("TCP_ADDR").AsString()), Std(groups.FieldByName("TCP_PORT").AsString()), 0,
            1)
        : OpenFailed;
    if (port == OpenFailed) {
        Status("The selected com port is in use by another application");
        Status("Unable to connect");
        Status("Job aborted.");
        shell_.RefreshStatusGlyphs();
        return LinkResult::Failed;
    }
    if (shell_.NetMessagesShown())
        engine->debugOn(1);
    SetNodeDataValue(SelectedLocationNode, 0);
    // Type 1 dials the modem on the opened port. Any result other than Open is returned unchanged,
    // and DialModem has already closed the port.
    if (groups.FieldByName("CON_TYPE").AsInteger() == 1) {
        const LinkResult dial
            = DialModem(port, SelectedLocationNode ? SelectedLocationNode->text(0) : QString());
        if (dial != LinkResult::Open)
            return dial;
    }

    // A group with no gateway flag is connected as soon as its port (and modem, if any) is up.
    if (!groups.FieldByName("GATEWAY").AsBool())
        return LinkResult::Open;
    Status("Connecting to reader gateway.");
    if (engine->connect2Gateway(port))
        return LinkResult::Open;
    // SlowLink is true when a modem connected, so the line is hung up before the port closes.
    if (SlowLink) {
        Status("Hanging up modem.");
        engine->hangUpModem(port);
        SlowLink = false;
    }
    engine->closeTALVEXCom(port);
    Status("Could not connect to gateway reader, check com settings!");
    shell_.RefreshStatusGlyphs();
    return LinkResult::Failed;
}

TQVExplForm::LinkResult TQVExplForm::DialModem(int port, const QString& location)
{
    comm::TQVProtocolForm* engine = Engine();
    ads::TAdsTable& groups = DM->ApllGroups;
    SetNodeDataValue(SelectedLocationNode, 1);
    if (frmTagUpdateWait)
        frmTagUpdateWait->SetJob("Job: Dial " + location + " " + "location", this, [this] {
            ShowJobStatus(frmTagUpdateWait, "Aborting modem, please wait...");
            if (Neighbours.Engine)
                Neighbours.Engine->CancelModem(0);
            AbortConnectJob();
            return true;
        });
    Status("Connecting to modem.");
    engine->setGwConnInProg(port, 1);
    const QString number = groups.FieldByName("MODEM_PH").AsString().trimmed();
    DialAborted = false;
    SlowLink = false;
    if (!engine->dialModem(port, Std(number))) {
        Status("Modem not present");
        Status("Job aborted.");
        engine->closeTALVEXCom(port);
        shell_.RefreshStatusGlyphs();
        return LinkResult::Failed;
    }
    Status("Dialing " + number);
    // Starts tmrGeneral for 75 steps. When it stops, the loop below treats the dial as aborted.
    StartStepTimeout(DialTimeoutSteps);

    QString lastText;
    // Polls until the modem reports a connect (SlowLink) or something aborts the dial.
    while (!SlowLink && !DialAborted) {
        WaitPass();
        const int status = engine->getModemStatus(port);
        // A stopped timer means the dial timed out; it is handled like a user abort.
        if (!tmrGeneral->Enabled()) {
            DialAborted = true;
            break;
        }
        auto show = [&](const QString& text) {
            lastText = text;
            Status(text);
        };
        // Modem status codes: 0 changes nothing, 1 repeats the last text, 2 is connected, 3 to 7
        // end the dial, 8 is still dialing, and any other code shows a blank line. Example: 6 sets
        // DialAborted and shows "Busy", so the loop ends and the line is hung up.
        switch (status) {
        case 0:
            break;
        case 1:
            Status(lastText);
            break;
        case 2:
            SlowLink = true;
            show("Connected!");
            break;
        case 3:
            DialAborted = true;
            show("Error");
            break;
        case 4:
            DialAborted = true;
            show("No Carrier");
            break;
        case 5:
            DialAborted = true;
            show("No dialtone.  Check cables.");
            break;
        case 6:
            DialAborted = true;
            show("Busy");
            break;
        case 7:
            DialAborted = true;
            show("No Answer");
            break;
        case 8:
            show("Still Dialing");
            break;
        default:
            show(QString());
            break;
        }
    }

    // The in-progress flag set before dialing is cleared on every outcome.
    engine->setGwConnInProg(port, 0);
    if (DialAborted) {
        Status("Aborting, hanging up modem.");
        Status("Hanging up modem.");
        engine->hangUpModem(port);
        SlowLink = false;
        engine->closeTALVEXCom(port);
        shell_.RefreshStatusGlyphs();
        // Abort, timeout and modem errors already have their own status lines, so no extra warning
        // is added.
        return LinkResult::FailedWithoutWarning;
    }
    SlowLink = true;
    // OpenGroupCount_ already includes this group, so a value of 1 means it is the only open link
    // and the phone number can be shown.
    if (OpenGroupCount_ <= 1) {
        SetStatus(StatusPane::ConnectionKind, "Modem");
        SetStatus(StatusPane::ConnectionDetail,
            QString("Phone #") + ": " + groups.FieldByName("MODEM_PH").AsString());
    } else {
        SetStatus(StatusPane::ConnectionKind, QString());
        SetStatus(StatusPane::ConnectionDetail, "Connections: " + QString::number(OpenGroupCount_));
    }
    return LinkResult::Open;
}

bool TQVExplForm::ConnectGroupSucceeded(const QString& group, const QString& location, int port)
{
    comm::TQVProtocolForm* engine = Engine();
    const int i = FindFreeConnectionSlot(state_);
    // Without a free slot the link is hung up and closed rather than kept open with no record of
    // it, and the group fails with a warning.
    if (i >= LinkTableSize) {
        // No slot to record the link in: it is not kept open unrecorded.
        if (SlowLink) {
            engine->hangUpModem(port);
            SlowLink = false;
        }
        engine->closeTALVEXCom(port);
        Status(LoadLangString(NoFreeSlotText) + group);
        shell_.RefreshStatusGlyphs();
        return ConnectGroupFailed(group, location, true);
    }

    ads::TAdsTable& groups = DM->ApllGroups;
    // The group row records that it is connected and which port handle carries it.
    groups.Edit();
    groups.FieldByName("CONNECTED").SetBool(true);
    groups.FieldByName("COM_HANDEL").SetInteger(port);
    groups.Post();
    // Remembers this link's port. A whole-location connect sets it back to 0 after its loop, while
    // a single group keeps it for logging in on this port.
    LoginPortFilter = port;

    ConnectionSlot& slot = state_.ConnectionSlots[i];
    slot.PortHandle = port;
    slot.ConnectionType = static_cast<int>(groups.FieldByName("CON_TYPE").AsInteger());
    slot.GroupName = group;
    slot.ConnectTime = vcl::Now();
    slot.LossTime = QDateTime();
    slot.State = 3;
    slot.MessageCount = 0;
    slot.SecondCount = 0;
    // LastSlotIndex_ keeps the highest slot index in use.
    if (LastSlotIndex_ < i)
        LastSlotIndex_ = i;

    // Points this group's readers at the new port handle; ConnectGroupFailed sets it to 0 instead.
    SetReadersComHandle(group, location, port);
    SetNodeStateImage(FindLocationChildNode(group, ConnectionGroupNodeKind, location), OpenGroupStateImage);
    engine->TxRTTransControl(port, 0);
    NodeLogonReported.ClearPort(port);
    // Clears what was recorded as reported for this port, so the new link starts without earlier
    // logon and transaction reports.
    NodeTransReported.ClearPort(port);
    return true;
}

bool TQVExplForm::ConnectGroupFailed(const QString& group, const QString& location, bool warn)
{
    // Warns only when asked to and when someone is at the workstation.
    if (warn && !Unattended())
        shell_.AddWarning("Unable to connect" + QString(" '") + group + "'", false);
    SetReadersComHandle(group, location, 0);
    --OpenGroupCount_;
    return false;
}

// ---- Connecting a location ----

bool TQVExplForm::TakeLocation(const QString& location, bool& alreadyHeld)
{
    TLocationLease lease = Lease();
    const std::optional<TLocationHolder> holder = lease.Holder(location);
    // alreadyHeld is true when this workstation already holds the lease. Callers then do not
    // release it on failure, since this call did not take it.
    alreadyHeld = holder && lease.HeldHere(*holder);
    auto refuse = [&](const TLocationHolder& h) {
        const QString text = LoadLangString(LocationHeldElsewhereText) + location + " (" + h.User + ", "
            + h.Workstation + ")";
        Status(text);
        if (!Unattended())
            vcl::MessageDlg(text, vcl::MsgKind::Error, vcl::mbOK, shell_.DialogParent());
        return false;
    };
    // Only a connected holder other than this workstation stands in the way.
    if (holder && holder->Connected && !alreadyHeld) {
        // A holder still renewing its lease elsewhere is refused with its user and workstation.
        if (lease.HeldElsewhere(*holder))
            return refuse(*holder);
        // The holder stopped renewing its lease: it may be taken over, after a question when someone asks
        // (and has not been asked already).
        if (!Unattended() && !staleTakeOverAgreed_) {
            const QString question = "'" + location + "' is already connected by operator '" + holder->User
                + "'. Do you wish to try to connect anyway?";
            if (vcl::MessageDlg(question, vcl::MsgKind::Confirmation, vcl::mbYesCancel, shell_.DialogParent())
                != vcl::mrYes)
                return false;
        }
        Status(LoadLangString(StaleLeaseTakenText) + holder->User + ", " + holder->Workstation);
    }
    // The claim can still lose to another workstation. Then the new holder is reported, or false
    // is returned silently if no holder is found.
    if (lease.Claim(location))
        return true;
    // Another workstation claimed it meanwhile.
    if (const std::optional<TLocationHolder> now = lease.Holder(location))
        return refuse(*now);
    return false;
}

void TQVExplForm::ConnectLocation(const QString& group, bool interactive)
{
    // Whether the job asks questions depends only on Unattended.
    Q_UNUSED(interactive); // the job asks only while TMainFormState::Unattended is off
    // An empty group name connects the whole location.
    ConnectLocation(!group.isEmpty(), group);
}

void TQVExplForm::ConnectLocation(bool singleGroup, const QString& group)
{
    if (!SelectedLocationNode || !DM)
        return;
    QTreeWidgetItem* node = SelectedLocationNode;
    const QString location = node->text(0);
    ads::TAdsTable& groups = DM->ApllGroups;
    if (!groups.Active())
        groups.Open();

    // One group: that group is closed first if it is still connected. Whole location: everything
    // is disconnected and the counters restart at 0.
    if (singleGroup) {
        groups.SetFiltered(false);
        if (FindConnGroupRecord(group, location) && groups.FieldByName("CONNECTED").AsBool())
            CloseConnectionGroup(location, true);
    } else {
        DisconnectLocation(false);
        OpenGroupCount_ = 0;
        LastSlotIndex_ = 0;
    }
    // The node was taken before the disconnect steps above, and the selection is set back to it.
    SelectedLocationNode = node;
    PartialConnection = false;
    ConnectAborted = false;

    TfrmTagUpdateWait* job = frmTagUpdateWait;
    if (job) {
        if (!job->isVisible() && !Unattended()) {
            job->MemoStatus->clear();
            job->ShowModal();
        }
        // The connect job's abort callback runs AbortConnectJob and reports that the abort was
        // handled.
        job->SetJob(LoadLangString(ConnectJobTitle) + location, this, [this] {
            AbortConnectJob();
            return true;
        });
    }
    Status("Starting connect job.");

    // Without a location record, no link is tried: the job closes, an error shows if someone is
    // present, and the displays are refreshed.
    if (!FindLocationRecord(location)) {
        if (job)
            job->close();
        if (!Unattended()) {
            if (job)
                job->setWindowFlag(Qt::WindowStaysOnTopHint, false);
            vcl::MessageDlg("Connect error, could not find location in the database!", vcl::MsgKind::Error,
                vcl::mbOK, shell_.DialogParent());
        }
        ShowDoorAndLockdownDisplay(false);
        return;
    }
    ads::TAdsTable& locations = DM->ApllLocations;
    LocationTimeSync = locations.FieldByName("TIME_SYNC").AsBool();
    state_.DaylightSavingMode = static_cast<int>(locations.FieldByName("DL_MODE").AsInteger());
    // The location's stored password is passed through LocationPasswordOf before it is handed to
    // every link open.
    const QString networkPassword = LocationPasswordOf(locations.FieldByName("PASSWORD").AsString());

    bool alreadyHeld = false;
    // Without the location's lease nothing is opened and the job ends as aborted.
    if (!TakeLocation(location, alreadyHeld)) {
        Status("Job aborted.");
        shell_.RefreshStatusGlyphs();
        FinishJobDialog(job);
        return;
    }
    // Gives back only a lease this call claimed; one already held beforehand stays.
    auto releaseUnlessHeld = [&] {
        if (!alreadyHeld)
            Lease().Release(location);
    };

    LocationFilter = location;
    if (!DM->ApllReaders.Active())
        DM->ApllReaders.Open();
    ApplyLocationFilter(DM->ApllReaders);
    // Login and heard-from state are cleared only when the whole location connects; a single group
    // leaves the other groups' state alone.
    if (!singleGroup) {
        ClearReadersLogin(location);
        ClearNodeHeardFrom();
    }
    ApplyLocationFilter(groups);
    // GrpNode index from the first row. The loop below takes rows while GRP_NODE is 0.
    groups.SetIndexName("GrpNode");
    groups.First();

    if (singleGroup) {
        // A single group always makes the connection partial, so a full send is marked as needed.
        MarkFullSendNeeded(location);
        PartialConnection = true;
        if (FindConnGroupRecord(group, location)) {
            if (groups.FieldByName("SEND_OK").AsBool()) {
                if (OpenConnectionGroup(networkPassword)) {
                    ShowConnectionInfo();
                } else {
                    if (!Unattended() && job) {
                        job->ShowModal();
                        FinishJobDialog(job);
                    }
                    // The lease is released only if no other group of the location is still open.
                    if (OpenGroupCount_ == 0)
                        releaseUnlessHeld();
                    ShowDoorAndLockdownDisplay(FindLocationRecord(location));
                    return;
                }
            } else {
                Status("Connection is disabled!");
            }
        }
    } else {
        // Walks the rows with GRP_NODE 0 and stops at the first other value or when the user
        // aborts.
        while (!groups.Eof() && groups.FieldByName("GRP_NODE").AsInteger() == 0 && !ConnectAborted) {
            bool opened = false;
            if (groups.FieldByName("SEND_OK").AsBool()) {
                opened = OpenConnectionGroup(networkPassword);
                if (opened)
                    ShowConnectionInfo();
            }
            // A disabled group, or one that failed to open, leaves the location only partly
            // connected and marks a full send as needed.
            if (!opened) {
                PartialConnection = true;
                MarkFullSendNeeded(location);
            }
            groups.Next();
            FillListView(SelectedTreeNode);
        }
        // The whole location logs in on every port, not only the last one opened.
        LoginPortFilter = 0;
    }

    // If an abort comes after some groups opened, the location is marked connected so that
    // DisconnectLocation closes them.
    if (ConnectAborted) {
        if (OpenGroupCount_ != 0) {
            ConnectedLocationNode = SelectedLocationNode;
            DisconnectLocation(true);
        } else {
            releaseUnlessHeld();
        }
        if (!Unattended() && job) {
            job->ShowModal();
            Status("Connection aborted by user.");
            FinishJobDialog(job);
        }
        return;
    }
    // No group opened: the lease is given back and the job ends without connecting the location.
    if (OpenGroupCount_ == 0) {
        releaseUnlessHeld();
        if (Unattended()) {
            if (job)
                job->close();
        } else {
            FinishJobDialog(job);
        }
        return;
    }
    LocationConnected(location, singleGroup, group);
}

void TQVExplForm::SetLinkMenusEnabled(bool enabled)
{
    actLogin->setEnabled(enabled);
    actLogout->setEnabled(enabled);
    // These menu items are enabled or disabled together with Login and Logout.
    for (const char* name : { "Reader2", "Reader1", "Backup1", "Backup2", "Restore1", "Restore2",
             "explorerSend", "ExplorerSend1" })
        shell_.SetMenuItemEnabled(name, enabled);
}

void TQVExplForm::LocationConnected(const QString& location, bool singleGroup, const QString& /*group*/)
{
    TfrmTagUpdateWait* job = frmTagUpdateWait;
    const QString user = DM->TalvexConnection.Username();

    // The connected node is made the current, expanded tree item with the connected image.
    ConnectedLocationNode = SelectedLocationNode;
    SetNodeStateImage(ConnectedLocationNode, ConnectedLocationStateImage);
    ConnectedLocationNode->setExpanded(true);
    if (QTreeWidget* tree = ConnectedLocationNode->treeWidget())
        tree->setCurrentItem(ConnectedLocationNode);
    actProperties->setEnabled(true);

    ads::TAdsTable& locations = DM->ApllLocations;
    const bool found = FindLocationRecord(location);
    if (found) {
        // LOCATIONS records that the location is connected and which database user connected it.
        locations.Edit();
        locations.FieldByName("CONNECTED").SetBool(true);
        locations.FieldByName("CONNECT_BY").SetString(user);
        locations.Post();
    }
    // The lease is renewed at once; the timer below keeps renewing it.
    Lease().Renew(location);
    if (shell_.MobileAccessEnabled() && Neighbours.Cloud)
        Neighbours.Cloud->CloudUpdateLocationConnection(location, true, user);
    shell_.RememberLastLocation(location);
    if (Neighbours.Video && Neighbours.Video->VideoLinksAutoConnect())
        Neighbours.Video->ConnectVideoLinks(location);
    DM->LogActivity("Connected to location: " + location);
    actDisconnect->setEnabled(true);

    // A SENDCOK of "T" shows Send Changes and hides Send Full. Any other value, including a
    // missing location record, shows Send Full.
    const QString sendState = found ? locations.FieldByName("SENDCOK").AsString() : QString();
    const bool autoLogin = found && locations.FieldByName("AUTO_LOGIN").AsBool();
    // The send buttons change only for users with full privilege.
    if (state_.UserPriv == PrivFull) {
        const bool changes = sendState == "T";
        shell_.SetToolBarItemShown("btnSendChanges", changes);
        if (changes)
            shell_.SetMenuItemEnabled("SendUsersChanges1", true);
        shell_.SetToolBarItemShown("btnSendFull", !changes);
        shell_.SetMenuItemEnabled("SendUsersFull1", true);
    }
    SetStatus(StatusPane::ConnectionState, "Connected : " + location);

    ApplyLocationFilter(DM->ApllReaders);
    if (!DM->apllRdrCfg.Active())
        DM->apllRdrCfg.Open();
    ApplyLocationFilter(DM->apllRdrCfg);
    if (Neighbours.Transactions)
        Neighbours.Transactions->OpenTransactionTables();
    if (!DM->ApllUsers.Active())
        DM->ApllUsers.Open();
    ApplyLocationFilter(DM->ApllUsers);

    SetLinkMenusEnabled(true);
    ApplyExplorerPrivileges();

    if (autoLogin) {
        // Only a whole location offers the scan for new readers; a single group logs in on its own port
        // (LoginPortFilter, set when its link opened).
        ScanOfferSuppressed = singleGroup;
        StartLoginJob();
    } else if (job) {
        // Without auto login there is no login job to follow, so the connect job closes here.
        job->close();
    }
    // The 12-second check also renews the location's lease while it stays connected.
    tmr1Min->SetEnabled(true);

    shell_.SetMessagePumpRunning(true);
    // Marks the reconnect as done, then the door status and lockdown buttons are refreshed.
    state_.ReconnectSucceeded = true;
    ShowDoorAndLockdownDisplay(FindLocationRecord(location));
}

void TQVExplForm::ShowDoorAndLockdownDisplay(bool locationFound)
{
    if (shell_.DoorStatusFunctionEnabled()) {
        // The door-state pass starts again for this connection, and the button shows the condition
        // already stored for the readers.
        DoorStatePassDone = false;
        shell_.SetToolBarItemShown("btnDoorStatus", true);
        UpdateDoorStatusButton();
        shell_.SetToolBarItemShown("RzSpacer20", true);
    }
    ads::TAdsTable& locations = DM->ApllLocations;
    // The Lockdown button appears only when lockdown is enabled and a default group is set. It
    // shows the default mode's level while LD_ACTIVE is set, and level 0 otherwise.
    if (locationFound && locations.FieldByName("LD_ENBL").AsBool()
        && !locations.FieldByName("DEF_LD_GRP").AsString().isEmpty()) {
        const bool active = locations.FieldByName("LD_ACTIVE").AsBool();
        const int mode = static_cast<int>(locations.FieldByName("DEF_LD_MDE").AsInteger());
        ShowLockdownLook(shell_, active ? LockdownLevelOfMode(mode) : 0);
        shell_.SetToolBarItemShown("btnLockdown", true);
        shell_.SetToolBarItemShown("RzSpacer20", true);
    }
    shell_.RefreshStatusGlyphs();
}
