// TQVMainForm: the message pump. Every 40 ms Timer1 walks the open links, reads every message the engine
// has assembled and hands each to the job, dialog or store that waits for it, chosen by the run-time flags
// and the dialogs registered for it. A message nothing waits for is dropped.
#include "mainwin/MainForm.h"

#include "comm/MessageTypes.h"
#include "comm/NetMessage.h"
#include "comm/TQVProtocolForm.h"
#include "services/CardHolderReplyServices.h"
#include "services/CardHolderServices.h"
#include "data/DataModule.h"
#include "services/DialogReplies.h"
#include "services/ExplorerReplyServices.h"
#include "services/ExplorerServices.h"
#include "services/NeighbourServices.h"
#include "services/NodeTables.h"
#include "services/TransactionReplyServices.h"
#include "platform/vcl/Clock.h"
#include "platform/vcl/Timer.h"

#include <algorithm>
#include <array>

namespace {

namespace MessageType = comm::MessageType;

// The panel family in [2] of some reports.
constexpr int DorvelleFamily = 1;
constexpr int FirstLpxFamily = 3;

} // namespace

void TQVMainForm::Timer1Timer()
{
    Timer1->SetEnabled(false);
    comm::TQVProtocolForm* engine = ProtocolEngine;
    // While a consumer of an arrival's hand-out keeps the message loop running, the tick only comes again.
    if (engine && !handingOut_) {
        ListenForArrivals(*engine);
        HandOut([&] {
            const int slotCount = PumpedSlotCount();
            for (int i = 0; i < slotCount && !ShuttingDown; ++i) {
                ConnectionSlot& slot = ConnectionSlots[i];
                if (slot.PortHandle == 0)
                    continue;
                const int port = slot.PortHandle;
                const bool closed = !engine->GetComPortState(port);
                arrivedPorts_.erase(port);
                // What the panel sent before its link closed is still handed out, so no event it reported
                // is lost; then the link is handed over.
                DrainLink(*engine, slot);
                if (closed && slot.PortHandle == port && !ShuttingDown)
                    LinkFoundClosed(slot);
            }
        });
    }
    if (!handingOut_)
        RestoreUnattendedAfterLogin();
    if (ShuttingDown)
        return;
    Timer1->SetInterval(40);
    Timer1->SetEnabled(true);
}

void TQVMainForm::LinkFoundClosed(ConnectionSlot& slot)
{
    // A group already waiting for reconnection is not handed over again; the slot is tested next tick.
    if (!CanQueueReconnect(slot.GroupName))
        return;
    // Every link lost before tmrDisconnect runs is kept, so none is left neither closed nor queued.
    LostLinks.append(LostLink { slot.PortHandle, slot.GroupName });
    slot.PortHandle = 0;
    slot.LossTime = vcl::Now();
    const ExplorerReplyServices* explorer = Neighbours.ExplorerReplies;
    if (!explorer || !explorer->DisconnectInProgress())
        tmrDisconnect->SetEnabled(true);
}

void TQVMainForm::DrainLink(comm::TQVProtocolForm& engine, ConnectionSlot& slot)
{
    // Large enough for the longest message the engine accepts, so no report is cut; zero-filled for each
    // message, so no consumer reads bytes of an earlier one.
    std::array<std::uint8_t, comm::MaxReceivedMessageLength> buffer;
    const int port = slot.PortHandle;
    for (;;) {
        buffer.fill(0);
        std::size_t length = 0;
        if (!engine.GetNetMessage(port, buffer.data(), buffer.size(), &length))
            return;
        ++slot.MessageCount;
        const int node = buffer[1];
        const int type = buffer[3];
        // Only bus nodes 1..223 exist; an Ack from node 0 speaks for the whole bus (hubs, gateways).
        if (!ValidBusNode(node) && !(node == 0 && type == MessageType::Ack)) {
            engine.AddDebugLine(QString("CH:%1 Message type %2 from node %3 dropped: no such bus node")
                                    .arg(port)
                                    .arg(type)
                                    .arg(node)
                                    .toStdString());
            continue;
        }
        NodeHeardFrom.Set(port, node, true);
        try {
            DispatchMessage(buffer.data(), port);
        } catch (const std::exception& error) {
            // One bad message from one panel must not stop the workstation: report it and go on.
            AddNetMessage(QString("Error handling message type %1 from node %2 on port %3: %4")
                              .arg(type)
                              .arg(node)
                              .arg(port)
                              .arg(QString::fromLocal8Bit(error.what())));
        } catch (...) {
            AddNetMessage(QString("Error handling message type %1 from node %2 on port %3")
                              .arg(type)
                              .arg(node)
                              .arg(port));
        }
        // A consumer that kept the message loop running may have closed the link meanwhile.
        if (slot.PortHandle != port || ShuttingDown)
            return;
    }
}

void TQVMainForm::AckMessage(int port, int node, int type)
{
    if (ProtocolEngine)
        ProtocolEngine->TxAck(static_cast<comm::PortHandle>(port), static_cast<std::uint8_t>(node),
            static_cast<std::uint8_t>(type));
}

bool TQVMainForm::CurrentReaderIs(int node) const
{
    if (!DM || !DM->ApllReaders.Active() || DM->ApllReaders.Eof())
        return false;
    return DM->ApllReaders.FieldByName("NODE_ID").AsInteger() == node;
}

bool TQVMainForm::AwaitsAnswer(int node, int port) const
{
    return (AwaitedNode == node && AwaitedPort == port) || CurrentReaderIs(node);
}

int TQVMainForm::CurrentReaderPort() const
{
    if (!DM || !DM->ApllReaders.Active() || DM->ApllReaders.Eof())
        return 0;
    return static_cast<int>(DM->ApllReaders.FieldByName("COM_HANDEL").AsInteger());
}

bool TQVMainForm::ReaderJobRuns(ReaderJob job) const
{
    return Neighbours.Explorer && Neighbours.Explorer->ReaderJobRunning(job);
}

void TQVMainForm::DispatchMessage(const std::uint8_t* m, int port)
{
    const int node = m[1];
    const int flags = m[2];
    const int type = m[3];
    ExplorerReplyServices* explorer = Neighbours.ExplorerReplies;
    TransactionReplyServices* store = Neighbours.TransactionReplies;

    switch (type) {
    case MessageType::TransactionReport: {
        bool acknowledged = false;
        // The reply time-out stands still while the report is stored, and runs again even when the
        // store fails. The report is acknowledged only once the store has kept it (or kept it
        // before): a report the store could not keep is sent again by the reader.
        auto storeAndAck = [&] {
            struct RestartReplyTimer {
                ExplorerReplyServices* explorer;
                ~RestartReplyTimer()
                {
                    if (explorer)
                        explorer->SetGeneralTimerEnabled(true);
                }
            } restart { explorer };
            if (explorer)
                explorer->SetGeneralTimerEnabled(false);
            const IntakeResult result = store ? store->ProcessTransactionReport(port, m) : IntakeResult::Stored;
            if (result == IntakeResult::Failed)
                return false;
            AckMessage(port, node, type);
            acknowledged = true;
            return true;
        };
        const bool finalReport = (flags & 1) != 0;
        if (ReaderJobRuns(ReaderJob::Login)) {
            // Only the reader being logged in has its report stored, and only a stored report is
            // acknowledged: another reader keeps its transactions until its own turn.
            if (CurrentReaderIs(node) && CurrentReaderPort() == port) {
                if (storeAndAck() && finalReport)
                    NodeTransReported.Set(port, node, true);
            }
            if (explorer)
                explorer->HandleLoginStateReply(m);
        } else if (TransReportsExpected) {
            if (storeAndAck() && finalReport) {
                if (PendingTransReports > 0) {
                    if (--PendingTransReports == 0)
                        TransReportsExpected = false;
                } else {
                    TransReportsExpected = false;
                }
            }
        }
        if (PanelTransViewOn) {
            // A panel forgets what it has been acknowledged, so a report shown is stored too.
            if (!acknowledged)
                storeAndAck();
            if (store)
                store->AddTransactionReport(m);
        }
        return;
    }
    case MessageType::Ack:
        HandleAckMessage(m, port);
        return;
    case MessageType::RealTimeTransaction: {
        if (node == comm::PcNode)
            return;
        // Only an event from a logged-in reader is acknowledged, stored and (when stored) relayed: the
        // other links never get traffic the store did not accept.
        // The Ack follows the store's commit, so an event is never acknowledged and then lost.
        bool stored = false;
        if (LocationLoggedIn && NodeLoggedIn.Get(port, node)) {
            const IntakeResult result = store ? store->ProcessRealTimeEvent(port, m) : IntakeResult::Stored;
            if (result != IntakeResult::Failed)
                AckMessage(port, node, type);
            stored = store && result == IntakeResult::Stored;
        }
        if (PanelTransViewOn && store)
            store->AddRealTimeEvent(m);
        if (ConnectionRouting && stored && ProtocolEngine)
            ProtocolEngine->TxRealTimeTrans(comm::AllChannels, static_cast<comm::PortHandle>(port), m + 4);
        return;
    }
    case MessageType::PcLogonStatus:
        if (ReaderJobRuns(ReaderJob::Login)) {
            if (flags & 1) {
                NodeLogonReported.Set(port, node, true);
                if (explorer)
                    explorer->HandleLoginStateReply(m);
            }
        } else if (!(flags & 1)) {
            HandlePcLoginRequest(m, port);
        }
        return;
    case MessageType::CardStatusReport:
        if (DialogReplies.IsOpen(ReplyDialog::PanelTq) || DialogReplies.IsOpen(ReplyDialog::PanelLpx)) {
            DispatchPanelReport(m, port, type);
        } else if (DialogReplies.IsOpen(ReplyDialog::CardStatus)) {
            try {
                DialogReplies.Deliver(ReplyDialog::CardStatus, m, port);
            } catch (...) {
                // The user dialog's read-out is best effort; its failures are ignored.
            }
        }
        return;
    case MessageType::ReaderStatusReport:
        if (explorer && explorer->StatusPollRunning())
            explorer->PollNextReaderStatus(m, MessageType::ReaderStatusReport);
        DispatchPanelReport(m, port, type);
        if (AwaitsAnswer(node, port)) {
            AckedNode = node;
            AckedPort = port;
        }
        return;
    case MessageType::RealApbStatus:
        if (ConnectionRouting && node != comm::PcNode && LocationLoggedIn && NodeLoggedIn.Get(port, node)
            && ProtocolEngine)
            ProtocolEngine->TxRapbStatus(comm::AllChannels, static_cast<comm::PortHandle>(port), m + 5);
        return;
    case MessageType::PassThroughText:
        AckMessage(port, node, type);
        return;
    case MessageType::DeviceStatusReport:
        if (explorer && explorer->HandlePanelStatusReply(port, m) && LocationLoggedIn) {
            // The automatic login runs without questions; Unattended is given back when it has ended.
            if (!unattendedBeforeAutoLogin_)
                unattendedBeforeAutoLogin_ = Unattended;
            Unattended = true;
            explorer->StartLoginJob(0, true);
        }
        return;
    case MessageType::DoorStateReport:
        if (explorer)
            explorer->HandleDoorStateReply(port, m);
        LockdownAckNode = node;
        LockdownAckPort = port;
        DispatchPanelReport(m, port, type);
        return;
    case MessageType::InputEventReport:
        if (explorer)
            explorer->HandleLockdownStatus(port, m);
        if (ConnectionRouting && node != comm::PcNode && flags == 8 && m[27] == 0 && LocationLoggedIn
            && NodeLoggedIn.Get(port, node) && ProtocolEngine)
            ProtocolEngine->TxInputEventRpt(comm::AllChannels, static_cast<comm::PortHandle>(port), m);
        return;
    case MessageType::WirelessReport:
        if (DialogReplies.IsOpen(ReplyDialog::WirelessReaders))
            DialogReplies.Deliver(ReplyDialog::WirelessReaders, m, port);
        else
            DialogReplies.Deliver(ReplyDialog::FirmwareLoadResult, m, port);
        AckMessage(port, node, MessageType::WirelessReport);
        return;
    case MessageType::PanelConfigReport:
        DialogReplies.Deliver(ReplyDialog::WirelessReaders, m, port);
        return;
    default:
        DispatchPanelReport(m, port, type);
        return;
    }
}

// The reports that go to a reader job, the configuration backup, a panel properties dialog or another
// form, by the order of precedence of each type.
void TQVMainForm::DispatchPanelReport(const std::uint8_t* m, int port, int type)
{
    ExplorerReplyServices* explorer = Neighbours.ExplorerReplies;
    CardHolderReplyServices* cards = Neighbours.CardHolderReplies;
    const int family = m[2];
    const bool backup = ReaderJobRuns(ReaderJob::ConfigBackup) && explorer;
    const bool findOrSearch
        = (ReaderJobRuns(ReaderJob::Find) || ReaderJobRuns(ReaderJob::Search)) && explorer;
    // An open panel dialog comes first even for a type it does not show.
    auto panelDialog = [&](ReplyDialog dialog) {
        if (!DialogReplies.IsOpen(dialog))
            return false;
        DialogReplies.Deliver(dialog, m, port);
        return true;
    };
    auto tq = [&] { return panelDialog(ReplyDialog::PanelTq); };
    auto lpx = [&] { return panelDialog(ReplyDialog::PanelLpx); };

    switch (type) {
    case MessageType::ConfigurationReport:
        if (explorer && ReaderJobRuns(ReaderJob::Search))
            explorer->HandleSearchConfigReply(m);
        else if (explorer && ReaderJobRuns(ReaderJob::Find))
            explorer->HandleFindConfigReply(m);
        else if (backup)
            explorer->HandleBackupSettingsReply(m);
        else if (family == DorvelleFamily)
            tq();
        else if (family >= FirstLpxFamily) {
            lpx();
            UpdateReaderSwRev(m);
        }
        return;
    // Backup first, else the time-zone form.
    case MessageType::TimeZoneReport:
    case MessageType::AntipassbackReport:
        if (backup)
            explorer->HandleBackupReply(type, m);
        else
            DialogReplies.Deliver(ReplyDialog::TimeZones, m, port);
        return;
    // Backup first, else one of the dialogs.
    case MessageType::InputConfigReport:
    case MessageType::TransactionLogReport:
        if (backup)
            explorer->HandleBackupReply(type, m);
        else if (!tq())
            lpx();
        return;
    case MessageType::HolidayReport:
        if (backup)
            explorer->HandleBackupReply(type, m);
        else
            DialogReplies.Deliver(ReplyDialog::PanelHolidays, m, port);
        return;
    case MessageType::OutputConfigReport:
    case MessageType::WiegandReport:
    case MessageType::BatteryStatusReport:
    case MessageType::InputPolarityReport:
        if (backup)
            explorer->HandleBackupReply(type, m);
        else
            lpx();
        return;
    // The backup and a dialog both get it.
    case MessageType::FacReport:
        if (backup)
            explorer->HandleBackupReply(type, m);
        if (!tq())
            lpx();
        return;
    case MessageType::ReaderIdReport:
        if (findOrSearch)
            explorer->HandleReaderIdReply(port, m);
        else if (family == DorvelleFamily)
            tq();
        else if (family >= FirstLpxFamily)
            lpx();
        return;
    case MessageType::TimeDateReport:
        if (family == DorvelleFamily)
            tq();
        else if (family >= FirstLpxFamily)
            lpx();
        return;
    case MessageType::PanelIdReport:
        if (findOrSearch)
            explorer->HandlePanelSerialReply(port, m);
        lpx();
        return;
    // Both dialogs when both are open.
    case MessageType::GroupReport:
        tq();
        lpx();
        return;
    case MessageType::CardStatusReport:
    case MessageType::ReaderStatusReport:
    case MessageType::SelfTestReport:
    case MessageType::TransStatsReport:
        if (!tq())
            lpx();
        return;
    case MessageType::HallReport:
        tq();
        return;
    case MessageType::TcpReport:
    case MessageType::Configuration2Report:
    case MessageType::DoorStateReport:
        lpx();
        return;
    case MessageType::TimeStampReport:
        if (cards && Neighbours.CardHolders && Neighbours.CardHolders->CardSendRunning())
            cards->HandleTimeStampReport(m);
        return;
    case MessageType::InOutStatusReport:
        if (cards && Neighbours.CardHolders && Neighbours.CardHolders->InOutRefreshRunning())
            cards->HandleInOutReport(m);
        return;
    default:
        // Nothing waits for it.
        return;
    }
}

void TQVMainForm::RestoreUnattendedAfterLogin()
{
    if (unattendedBeforeAutoLogin_ && !ReaderJobRuns(ReaderJob::Login)) {
        Unattended = *unattendedBeforeAutoLogin_;
        unattendedBeforeAutoLogin_.reset();
    }
}
