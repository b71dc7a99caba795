// Closing connection groups, disconnecting a location, the converter disconnect notice and the release
// of the locations this workstation holds.
#include "explorer/ConverterNotice.h"
#include "explorer/ExplForm.h"

#include "comm/TQVProtocolForm.h"
#include "data/DataModule.h"
#include "services/CloudServices.h"
#include "services/MainFormState.h"
#include "services/NeighbourServices.h"
#include "services/SiteTreeNodes.h"
#include "services/TransactionServices.h"
#include "services/VideoServices.h"
#include "widgets/JobDialog.h"

#include "platform/vcl/Clock.h"
#include "platform/vcl/Timer.h"
#include "platform/vcl/Wait.h"

#include <QAction>
#include <QApplication>
#include <QHostAddress>
#include <QPlainTextEdit>
#include <QThread>
#include <QTreeWidget>
#include <QUdpSocket>
#include <exception>

namespace {

// Every status text of the disconnect goes to the job dialog frmTagUpdateWait through
// ShowJobStatus.
void Status(const QString& text)
{
    ShowJobStatus(frmTagUpdateWait, text);
}

void SetJobCaption(const QString& caption)
{
    // With no job dialog the caption is dropped.
    if (frmTagUpdateWait)
        frmTagUpdateWait->SetJob(caption, nullptr, {});
}

} // namespace

// Works on the current row of DM->ApllGroups, so the caller must first put that table on the
// group's row. An orderly close shuts the reader gateway and hangs up a modem before closing the
// port. Any close then closes the port, lowers the open-group count, frees the group's connection
// slots and clears the tree node's state image. The CONNECTED flag and the readers' COM_HANDEL are
// reset only while leaseLost_ is false.
void TQVExplForm::CloseConnectionGroup(const QString& location, bool orderly)
{
    comm::TQVProtocolForm* engine = Engine();
    ads::TAdsTable& groups = DM->ApllGroups;
    // The port handle comes from the row's COM_HANDEL, and the group's name from its GROUP_ID.
    const int port = static_cast<int>(groups.FieldByName("COM_HANDEL").AsInteger());
    const QString group = groups.FieldByName("GROUP_ID").AsString();

    if (orderly && engine) {
        // The gateway is shut down only when the engine reports one on this port and the port is
        // in a usable state. A failed shutdown is only reported, and the flush wait below still
        // runs.
        if (engine->gatwayOn(port)) {
            Status(QString("Disconnecting reader gateway.") + " " + " from " + group);
            if (engine->GetComPortState(port)) {
                try {
                    engine->shutdownGateway(port);
                } catch (const std::exception&) {
                    Status("Unable to shutdown gateway");
                }
            }
            // What is queued for the line (the logout's messages, the gateway's end) goes out first, for at
            // most a second.
            vcl::WaitUntil([&] { return !engine->IsChannelOpen(port) || engine->txQueEmpty(port); }, 1000);
        }
        // A CON_TYPE of 1 is the modem case. SlowLink is cleared even when the hang-up throws.
        if (groups.FieldByName("CON_TYPE").AsInteger() == 1) {
            Status("Hanging up modem.");
            try {
                engine->hangUpModem(port);
            } catch (const std::exception&) {
                Status("Unable to hangup modem, modem is not responding.");
            }
            SlowLink = false;
        }
    }
    if (engine) {
        try {
            // Errors are swallowed so that the bookkeeping below always runs, whether or not the
            // port closed cleanly.
            engine->closeTALVEXCom(port);
        } catch (const std::exception&) {
        }
    }
    // The guard keeps the count at 0 or above when a group is closed that was never counted as
    // open.
    if (OpenGroupCount_ > 0)
        --OpenGroupCount_;
    ShowConnectionInfo();

    // After another workstation took the location over, the group's rows are that workstation's.
    if (!leaseLost_) {
        groups.Edit();
        groups.FieldByName("CONNECTED").SetBool(false);
        groups.Post();
    }

    const QString name = group.trimmed();
    for (int i = 0; i < LinkTableSize; ++i) {
        ConnectionSlot& slot = state_.ConnectionSlots[i];
        // Port 0 and an empty name never match, so free slots are never rewritten. Example: port
        // 3, group "North": a slot on port 3 is freed, and so is a slot named "North" on port 5.
        const bool samePort = port != 0 && slot.PortHandle == port;
        const bool sameName = !name.isEmpty() && slot.GroupName == name;
        if (samePort || sameName) {
            slot.PortHandle = 0;
            slot.ConnectionType = 0;
            slot.GroupName.clear();
            // The freed slot keeps the time its link went down.
            slot.LossTime = vcl::Now();
        } else if (slot.PortHandle != 0) {
            // The loop runs upward, so LastSlotIndex_ ends on the highest slot still in use. It is
            // left unchanged when no slot remains in use.
            LastSlotIndex_ = i;
        }
    }

    QTreeWidgetItem* node = FindLocationChildNode(group, ConnectionGroupNodeKind, location);
    // The readers' port handle is reset to 0 only while this workstation still holds the location.
    if (!leaseLost_)
        SetReadersComHandle(group, location, 0);
    SetNodeStateImage(node, NoStateImage);
}

// Holds off tree repaints and shows the wait cursor for the whole run. DisconnectInProgress_ stays
// true meanwhile, and the reply handlers see it through DisconnectInProgress().
void TQVExplForm::DisconnectLocation(bool keepJobDialog)
{
    QTreeWidget* tree = shell_.SiteTree();
    if (tree)
        tree->setUpdatesEnabled(false);
    if (qApp)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    DisconnectInProgress_ = true;

    SetLinkMenusEnabled(false);
    for (const char* item : { "btnDoorStatus", "btnLockdown", "RzSpacer20" })
        shell_.SetToolBarItemShown(item, false);
    DisableDoorActions();

    // With a connected location it runs the full disconnect. Otherwise only the links of the
    // locations this workstation holds are released.
    if (ConnectedLocationNode)
        DisconnectConnectedLocation(keepJobDialog);
    else
        ReleaseIdleLinks();

    // Clearing the filter makes later ApplyLocationFilter calls leave the tables unfiltered.
    LocationFilter.clear();
    DisconnectInProgress_ = false;
    if (qApp)
        QApplication::restoreOverrideCursor();
    StatusCheckRunning = false;
    shell_.SetMessagePumpRunning(false);
    shell_.RefreshStatusGlyphs();
    state_.LockdownDefaultsSent = false;
    if (tree)
        tree->setUpdatesEnabled(true);
    // The UDP socket is closed at the end, since SendConverterDisconnect may have bound it during
    // this run.
    IdUDPServer1->close();
}

void TQVExplForm::DisconnectConnectedLocation(bool keepJobDialog)
{
    const QString location = ConnectedLocationNode->text(0);
    TfrmTagUpdateWait* job = frmTagUpdateWait;
    TLocationLease lease = Lease();
    const std::optional<TLocationHolder> holder = lease.Holder(location);
    // leaseLost_ is true when some other workstation is recorded as the holder. It stays set
    // through the CloseConnectionGroup calls below, so they leave the group and reader rows alone,
    // and it is reset once the release is done.
    leaseLost_ = holder && !lease.HeldHere(*holder);

    // The lockdown display is turned off only for a location row that is still this workstation's.
    if (FindLocationRecord(location) && !leaseLost_)
        ShowLockdownOff();
    SetJobCaption("Job: Disconnect " + location);
    if (job) {
        if (!keepJobDialog)
            job->MemoStatus->clear();
        if (!Unattended())
            job->ShowModal();
    }
    Status("Logging out of " + location);
    // The readers are logged out before any link closes, so the logout's messages are queued on
    // the lines that CloseConnectionGroup waits to flush.
    LogoutReaders(location, true, false, QString());

    ads::TAdsTable& groups = DM->ApllGroups;
    if (!groups.Active())
        groups.Open();
    LocationFilter = location;
    // The walk sees only this location's group rows, in GrpNode order from the last to the first.
    ApplyLocationFilter(groups);
    groups.SetIndexName("GrpNode");
    for (groups.Last(); !groups.Bof(); groups.Prior()) {
        // Only rows with GRP_NODE 0 that are flagged connected are closed. The walk leaves the
        // table on that row, which is the row CloseConnectionGroup reads.
        if (groups.FieldByName("GRP_NODE").AsInteger() != 0 || !groups.FieldByName("CONNECTED").AsBool())
            continue;
        SetJobCaption("Disconnecting :" + groups.FieldByName("GROUP_ID").AsString());
        CloseConnectionGroup(location, true);
    }
    if (Neighbours.Video)
        Neighbours.Video->DisconnectVideoLinks();

    Status("Clearing user in/out status.");
    if (Neighbours.Transactions && !leaseLost_)
        Neighbours.Transactions->ClearLocationInOut(location);
    SetNodeStateImage(ConnectedLocationNode, NoStateImage);
    DM->LogActivity("Disconnected to location: " + location);

    // The location table is refreshed and the cloud told only when the lease was really released
    // here.
    if (FindLocationRecord(location) && lease.Release(location)) {
        DM->ApllLocations.Refresh();
        if (shell_.MobileAccessEnabled() && Neighbours.Cloud)
            Neighbours.Cloud->CloudUpdateLocationConnection(location, false, QString());
    }
    // The flag is reset so that later closes write their rows again.
    leaseLost_ = false;

    ConnectedLocationNode = nullptr;
    SetStatus(StatusPane::ConnectionState, "Disconnected");
    shell_.SetToolBarItemShown("btnSendFull", false);
    shell_.SetToolBarItemShown("btnSendChanges", false);
    for (const char* name : { "SendUsersChanges1", "SendUsersFull1" })
        shell_.SetMenuItemEnabled(name, false);
    actDisconnect->setEnabled(false);
    Status(QString("Disconnected") + "...");
    if (!keepJobDialog && job)
        job->close();
    // The list is refilled for the selected node so it shows the disconnected state.
    FillListView(SelectedTreeNode);
}

void TQVExplForm::ReleaseIdleLinks()
{
    // Only the links of the locations this workstation holds are taken down: another workstation's
    // converters and group flags are that workstation's business.
    TLocationLease lease = Lease();
    const QStringList held = lease.HeldLocations();
    // The name is empty when no location node is selected.
    const QString selected = SelectedLocationNode ? SelectedLocationNode->text(0) : QString();

    ads::TAdsTable& groups = DM->ApllGroups;
    if (!groups.Active())
        groups.Open();
    // The filter is off so that the group rows of every location are visited.
    groups.SetFiltered(false);
    groups.SetIndexName("GrpNode");
    for (groups.Last(); !groups.Bof(); groups.Prior()) {
        if (groups.FieldByName("GRP_NODE").AsInteger() != 0)
            continue;
        ads::TAdsField& connected = groups.FieldByName("CONNECTED");
        // A null CONNECTED flag is set to false on every group row, held or not, before the held
        // check.
        if (connected.IsNull()) {
            groups.Edit();
            connected.SetBool(false);
            groups.Post();
        }
        if (!held.contains(groups.FieldByName("LOCATION").AsString(), Qt::CaseInsensitive))
            continue;
        // A CON_TYPE 2 group of a held location gets the converter notice even when its row is not
        // flagged connected.
        if (groups.FieldByName("CON_TYPE").AsInteger() == 2)
            SendConverterDisconnect(groups.FieldByName("TCP_ADDR").AsString());
        if (!connected.AsBool())
            continue;
        const QString group = groups.FieldByName("GROUP_ID").AsString();
        SetJobCaption("Disconnecting :" + group);
        groups.Edit();
        connected.SetBool(false);
        groups.Post();
        if (SelectedLocationNode)
            SetNodeStateImage(FindLocationChildNode(group, ConnectionGroupNodeKind, selected), NoStateImage);
    }

    if (!SelectedLocationNode)
        return;
    const std::optional<TLocationHolder> holder = lease.Holder(selected);
    // The selected location's readers are logged out when no holder is recorded or the holder is
    // not elsewhere.
    if (!holder || !lease.HeldElsewhere(*holder))
        LogoutReaders(selected, true, true, QString());
}

bool TQVExplForm::SendConverterDisconnect(const QString& address)
{
    // There is no notice, and nothing is sent, when the address does not give one.
    const std::optional<QByteArray> notice = ConverterDisconnectNotice(address);
    if (!notice)
        return false;
    // The socket is bound on demand to any free IPv4 port, shared, and stays bound until
    // DisconnectLocation closes it.
    if (IdUDPServer1->state() != QAbstractSocket::BoundState
        && !IdUDPServer1->bind(QHostAddress::AnyIPv4, 0, QUdpSocket::ShareAddress))
        return false;
    IdUDPServer1->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 1024);
    // True only when the whole notice of ConverterNoticeLength bytes was written.
    return IdUDPServer1->writeDatagram(*notice, QHostAddress(*DottedIPv4(address)), NoticePort)
        == ConverterNoticeLength;
}

// Releases every location lease this workstation holds. The cloud hears only of the releases that
// succeeded, and pending table packing runs for an operator with full explorer rights.
void TQVExplForm::ClearLocationConnectFlags()
{
    TLocationLease lease = Lease();
    for (const QString& location : lease.HeldLocations()) {
        if (!lease.Release(location))
            continue;
        if (shell_.MobileAccessEnabled() && Neighbours.Cloud)
            Neighbours.Cloud->CloudUpdateLocationConnection(location, false, QString());
    }
    if (DM->ApllLocations.Active())
        DM->ApllLocations.Refresh();
    if (state_.ExpPriv == PrivFull && PackPending)
        PackSiteTables();
}
