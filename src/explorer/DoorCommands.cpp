// The door commands of the site explorer and the send-and-wait operations that the lockdown, the forgive
// and the holiday send use: one message to one reader, resent until that reader answers on its port or
// four attempts have passed. One wait runs at a time; the wait sleeps in the message loop, so the pump
// delivers the answer.
#include "explorer/ExplForm.h"

#include "explorer/SiteTableAccess.h"

#include "comm/MessageTypes.h"
#include "comm/TQVProtocolForm.h"
#include "data/DataModule.h"
#include "data/LocationFilter.h"
#include "services/BulkRunGuard.h"
#include "services/MainFormState.h"
#include "services/NodeTables.h"
#include "services/SiteTreeNodes.h"
#include "texts/LangStrings.h"

#include "platform/ads/Table.h"
#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Timer.h"
#include "platform/vcl/Wait.h"

#include <QTreeWidgetItem>

using namespace sitetables;

namespace {

// Sends per SendAndWait call: the first send and up to three resends.
constexpr int Attempts = 4;
// Per-attempt waits. Four attempts bound one call to about four intervals, for example about 16 s
// for a door mode.
constexpr int LockdownWaitMs = 3000;
constexpr int DoorModeWaitMs = 4000;
constexpr int HolidayWaitMs = 3000;
constexpr int ForgiveWaitMs = 3000;

// DoorMode codes as Set Door Mode carries them.
constexpr int DoorNormal = 0;
// SendDoorModeAndConfirm and SendDoorCommand send this in place of Normal (0); only the lockdown
// cancel sends a plain 0.
constexpr int DoorNormalWithSchedule = 0x20;
constexpr int DoorScheduleDisabled = 0x30;

// Padr pads each bound value to 30 characters so that it compares with the fixed-width LOCATION
// and GROUP_ID fields, case-insensitively through UPPER.
constexpr const char* GroupFilter = "UPPER(LOCATION)=UPPER(Padr(?,30,' ')) AND UPPER(GROUP_ID)=UPPER(Padr(?,30,' '))";

// Operators with full or door rights (ExpPriv 0 or 1) drive the doors.
bool MayDriveDoors(const TMainFormState& state)
{
    return state.ExpPriv <= 1;
}

SiteReader ReaderOfRow(ads::TAdsDataSet& readers)
{
    // Reads the current row of any data set that has the READERS fields.
    SiteReader reader;
    reader.Name = Text(readers, "READER_ID");
    reader.Node = Int(readers, "NODE_ID");
    reader.Port = Int(readers, "COM_HANDEL");
    reader.Model = Int(readers, "RDR_TYPE");
    reader.SwRev = Int(readers, "SW_REV");
    reader.PanelSerial = Text(readers, "PANEL_SN");
    return reader;
}

} // namespace

// ---- The one send-and-wait routine ----

namespace {

// Picks the pair of state fields that the reply handling fills: LockdownAckNode and
// LockdownAckPort, or AckedNode and AckedPort.
enum class Awaited { LockdownAck, Acked };

} // namespace

static bool SendAndWait(TQVExplForm& explorer, TMainFormState& state, int port, int node, int intervalMs,
    Awaited awaited, const std::function<void()>& send)
{
    // Returns false without sending when another wait runs, when the node is outside the bus
    // range, or when the port is not positive.
    if (explorer.ReplyWaitActive || !ValidBusNode(node) || port <= 0)
        return false;
    int& answeredNode = awaited == Awaited::LockdownAck ? state.LockdownAckNode : state.AckedNode;
    int& answeredPort = awaited == Awaited::LockdownAck ? state.LockdownAckPort : state.AckedPort;
    // Restores the shared state on every exit path. The Acked pair is also zeroed afterwards,
    // while the lockdown pair is left as the answer set it.
    struct WaitScope {
        TQVExplForm& explorer;
        TMainFormState& state;
        int& node;
        int& port;
        bool clearAfter;
        ~WaitScope()
        {
            explorer.ReplyWaitActive = false;
            state.AwaitedNode = state.AwaitedPort = 0;
            if (clearAfter)
                node = port = 0;
        }
    } scope { explorer, state, answeredNode, answeredPort, awaited == Awaited::Acked };
    explorer.ReplyWaitActive = true;
    // Cleared before the first send so that an answer left from an earlier wait is not taken as
    // this one.
    answeredNode = answeredPort = 0;
    state.AwaitedNode = node;
    state.AwaitedPort = port;
    // Both node and port must match, so the same node answering on another link does not count.
    auto answered = [&] { return answeredNode == node && answeredPort == port; };
    for (int attempt = 0; attempt < Attempts && !answered(); ++attempt) {
        send();
        explorer.StartReplyWait(intervalMs);
        // Pumps messages until the answer arrives, msgTimer stops (StartReplyWait enabled it), or
        // intervalMs passes. The loop then resends unless the answer came.
        vcl::WaitUntil([&] { return answered() || !explorer.msgTimer->Enabled(); }, intervalMs);
    }
    explorer.msgTimer->SetEnabled(false);
    return answered();
}

bool TQVExplForm::SendUntilAnswered(int port, int node, int intervalMs, const std::function<void()>& send)
{
    return SendAndWait(*this, state_, port, node, intervalMs, Awaited::Acked, send);
}

bool TQVExplForm::SendLockdownModeAndWait(
    int port, int node, int level, quint16 overrideStart, quint16 overrideEnd, int groupAddress)
{
    const bool answered = SendAndWait(*this, state_, port, node, LockdownWaitMs, Awaited::LockdownAck, [&] {
        if (engine_)
            engine_->TxLockdownMode(port, static_cast<std::uint8_t>(node), static_cast<std::uint8_t>(level),
                overrideStart, overrideEnd, static_cast<std::uint8_t>(groupAddress), 0);
    });
    // Records the outcome of the most recent lockdown or lockdown-cancel send.
    LockdownNoAnswer = !answered;
    return answered;
}

bool TQVExplForm::SendDoorModeAndWait(int port, int node)
{
    // The cancel of a lockdown: plain Normal (0), answered by the reader's next door state report.
    const bool answered = SendAndWait(*this, state_, port, node, DoorModeWaitMs, Awaited::LockdownAck, [&] {
        if (engine_)
            engine_->TxSetDoorMode(port, static_cast<std::uint8_t>(node), DoorNormal, 0);
    });
    LockdownNoAnswer = !answered;
    return answered;
}

bool TQVExplForm::SendDoorModeAndConfirm(int port, int node, int mode, int extra)
{
    // Each attempt sends the door mode and then a status request.
    const int sent = mode == DoorNormal ? DoorNormalWithSchedule : mode;
    return SendAndWait(*this, state_, port, node, DoorModeWaitMs, Awaited::Acked, [&] {
        if (!engine_)
            return;
        engine_->TxSetDoorMode(port, static_cast<std::uint8_t>(node), static_cast<std::uint8_t>(sent),
            static_cast<std::uint8_t>(extra));
        engine_->TxRequestStatus(port, static_cast<std::uint8_t>(node));
    });
}

bool TQVExplForm::SendHolidayMemAndWait(int port, int node, const std::uint8_t* block)
{
    // A null block sends nothing; otherwise block must hold at least 38 bytes.
    if (!block)
        return false;
    return SendAndWait(*this, state_, port, node, HolidayWaitMs, Awaited::Acked, [&] {
        if (engine_)
            engine_->TxSetHolidayMem(port, static_cast<std::uint8_t>(node), 1, 12, std::span<const std::uint8_t>(block, 38));
    });
}

bool TQVExplForm::SendApbForgiveAndWait(int port, int node, quint16 first, quint16 last)
{
    return SendAndWait(*this, state_, port, node, ForgiveWaitMs, Awaited::Acked, [&] {
        if (engine_)
            engine_->TxApbForgive(port, static_cast<std::uint8_t>(node), first, last);
    });
}

// ---- The readers a bulk command addresses ----

QList<SiteReader> TQVExplForm::ReadersOfGroup(const QString& location, const QString& group, int groupNumber)
{
    QList<SiteReader> out;
    ads::TAdsTable readers(DM->TalvexConnection, "READERS.DBF");
    readers.Open();
    // A group with a bus address (GRP_NODE not 0) takes its members from GRP_RDR and looks each
    // one up in READERS by location and name. A member missing from READERS comes back with only
    // its name and Found false.
    if (groupNumber != 0) {
        ads::TAdsTable members(DM->TalvexConnection, "GRP_RDR.DBF");
        members.SetIndexName("GRPRDRGLOC");
        members.SetFilter(GroupFilter, { location, group });
        members.SetFiltered(true);
        members.Open();
        readers.SetIndexName("RDRLR");
        for (members.First(); !members.Eof(); members.Next()) {
            SiteReader reader;
            reader.Name = Text(members, "READER_ID");
            if (readers.FindKey({ RightTrimmed(location), RightTrimmed(reader.Name) }))
                reader = ReaderOfRow(readers);
            else
                reader.Found = false;
            out << reader;
        }
        return out;
    }
    // Group address 0: the readers whose own LOCATION and GROUP_ID match the group.
    readers.SetIndexName("RDRLR");
    readers.SetFilter(GroupFilter, { location, group });
    readers.SetFiltered(true);
    for (readers.First(); !readers.Eof(); readers.Next())
        out << ReaderOfRow(readers);
    return out;
}

QList<SiteReader> TQVExplForm::ReadersOfLocation(const QString& location)
{
    QList<SiteReader> out;
    ads::TAdsTable readers(DM->TalvexConnection, "READERS.DBF");
    readers.SetIndexName("RDRDBLOC");
    readers.SetFilter(kLocationFilter, { location });
    readers.SetFiltered(true);
    readers.Open();
    for (readers.First(); !readers.Eof(); readers.Next())
        out << ReaderOfRow(readers);
    return out;
}

// ---- Door commands ----

void TQVExplForm::SendDoorCommand(int mode)
{
    // Nothing is sent while a send-and-wait runs.
    if (!MayDriveDoors(state_) || ReplyWaitActive || !engine_)
        return;
    int node = 0;
    int port = 0;
    bool multiple = false;
    const bool selected = GetSelectedReader(node, port, multiple);
    // With several items selected, each reader image's node is taken from the low byte of its data
    // and its port is looked up; ports 255 and 0 are skipped. Each reader is confirmed in turn,
    // with the message loop pumped between readers.
    if (!selected && multiple) {
        if (!ConnectedLocationNode)
            return;
        const QString location = ConnectedLocationNode->text(0);
        const QList<QTreeWidgetItem*> items = SelectedItems;
        TBulkRunGuard guard(shell_, false);
        for (QTreeWidgetItem* item : items) {
            if (!IsReaderImage(ExplorerNodeKind(item)))
                continue;
            const QString name = item->text(0);
            const int readerNode = NodeDataValue(item) & 0xFF;
            const int readerPort = GetReaderPort(location, name, readerNode);
            if (readerPort == 255 || readerPort == 0)
                continue;
            SendDoorModeAndConfirm(readerPort, readerNode, mode, 0);
            vcl::ProcessMessages();
        }
        return;
    }
    if (!selected)
        return;
    const int sent = mode == DoorNormal ? DoorNormalWithSchedule : mode;
    // A connection group, reader group or location selection leaves the switch for the bulk path
    // below.
    switch (SelectedItemKind) {
    case ConnectionGroupNodeKind:
    case ReaderGroupNodeKind:
    case LocationNodeKind:
        break;
    default:
        // One reader: the command and a status request, without waiting. A reader whose group's link is
        // closed gets nothing.
        if (ValidBusNode(node) && port != 0) {
            engine_->TxSetDoorMode(port, static_cast<std::uint8_t>(node), static_cast<std::uint8_t>(sent), 0);
            engine_->TxRequestStatus(port, static_cast<std::uint8_t>(node));
        }
        return;
    }
    // Groups and locations: only those of the connected location, looked up there.
    if (!ConnectedHere())
        return;
    const QString location = ConnectedLocationNode->text(0);
    QList<SiteReader> readers;
    if (SelectedItemKind == LocationNodeKind) {
        readers = ReadersOfLocation(location);
    } else {
        // FindConnGroupRecord's ApllGroups row supplies GROUP_ID and GRP_NODE for the member
        // lookup.
        if (!FindConnGroupRecord(SelectedReaderName, location)) {
            ShowError(LoadLangString(4695));
            return;
        }
        readers = ReadersOfGroup(location, Text(DM->ApllGroups, "GROUP_ID"), Int(DM->ApllGroups, "GRP_NODE"));
    }
    TBulkRunGuard guard(shell_);
    for (const SiteReader& reader : readers) {
        // Readers missing from READERS, or with port 0, get nothing.
        if (!reader.Found || reader.Port == 0)
            continue;
        SendDoorModeAndConfirm(reader.Port, reader.Node, mode, 0);
    }
}

void TQVExplForm::btnDisableDZClick()
{
    if (!MayDriveDoors(state_) || !engine_)
        return;
    int node = 0;
    int port = 0;
    bool multiple = false;
    if (!GetSelectedReader(node, port, multiple))
        return;
    const QString question
        = SelectedReaderName + " - " + LoadLangString(4116) + ". " + LoadLangString(4115);
    if (vcl::MessageDlg(question, vcl::MsgKind::Confirmation, vcl::mbYesNo, shell_.DialogParent()) != vcl::mrYes)
        return;
    // One message to the selection's address: a reader, every reader of a connection group's link (node
    // 0), a reader group's address on every open link (port 0), or every reader of every link.
    engine_->TxSetDoorMode(port, static_cast<std::uint8_t>(node), DoorScheduleDisabled, 0);
    // Only a single bus address gets a status request; group and broadcast addresses get none.
    if (node <= comm::HighestBusNode)
        engine_->TxRequestStatus(port, static_cast<std::uint8_t>(node));
}
