// The main window's pump with the real engine against two simulated converters on loopback TCP, all
// timers on the test clock: messages from the panels reach their consumers and the right Acks reach the
// wire; a dropped converter link is taken down and reconnected on schedule; bad input leaves the
// program running.
#include "PumpFixture.h"

#include "comm/MessageTypes.h"
#include "comm/QtEngineHost.h"
#include "data/DataModule.h"
#include "data/DownloadSites.h"
#include "texts/LangStrings.h"
#include "services/SiteTreeNodes.h"
#include "platform/ads/Table.h"
#include "platform/vcl/Clock.h"
#include "platform/vcl/Timer.h"
#include "platform/vcl/Wait.h"
#include "sim/TcpPanelSimulator.h"
#include "support/RealTimeUntil.h"
#include "support/SettleLines.h"
#include "support/TempFolder.h"
#include "support/OpenDataModule.h"

#include <QPlainTextEdit>
#include <QTreeWidgetItem>
#include <algorithm>
#include <chrono>

using namespace pumptest;
using namespace std::chrono_literals;

namespace {

constexpr char Password[] = "Secret1";

// A message as the simulator receives it: CRC included, preamble stripped.
Bytes OnWire(Bytes message)
{
    const Bytes frame = sim::PanelBus::Frame(std::move(message));
    return Bytes(frame.begin() + comm::FramePreambleLength, frame.end());
}

Bytes AckOnWire(int node, int type)
{
    return OnWire({ static_cast<std::uint8_t>(node), comm::PcNode, static_cast<std::uint8_t>(type),
        MessageType::Ack, 0, 0 });
}

class PumpIntegration : public ::testing::Test {
protected:
    PumpIntegration()
        : engine(host)
        , north(busNorth)
        , south(busSouth)
    {
        ClearNodeTables();
        engine.InitNetworkCom();
        busNorth.SetPassword(Password);
        busSouth.SetPassword(Password);
        OpenDatabase();
        form.ProtocolEngine = &engine;
        form.ShowNetMessages = form.ShowWarningsReminders = true;
        northHandle = Connect(north, 0, "North");
        southHandle = Connect(south, 1, "South");
        n.explorerReplies.lastSlot = 1;
        n.explorerReplies.openGroups = 2;
        location.setText(0, "Main");
        ConnectedLocationNode = &location;

        EXPECT_TRUE(RealTimeUntil([&] { return !host.RandWaitTimerEnabled(); }));
        // From here every timer and the engine's line-idle counting run on the test clock.
        clock = std::make_unique<vcl::TestClock>();
        engine.TimingThread().SetTimeSource([] {
            return std::chrono::steady_clock::time_point(std::chrono::milliseconds(vcl::TickCount()));
        });
        form.Timer1->SetEnabled(true);
    }
    ~PumpIntegration() override
    {
        // The timing thread reads the test clock, which goes first.
        engine.TimingThread().SetTimeSource(nullptr);
        ConnectedLocationNode = SelectedLocationNode = nullptr;
        DM = nullptr;
        ClearNodeTables();
    }

    void OpenDatabase()
    {
        dm = OpenDataModule(folder.path());
        DM = dm.get();
    }

    void AddReader(int node, comm::PortHandle handle, const QString& serial)
    {
        downloadsites::AddRow(dm->TalvexConnection, "READERS.DBF",
            { { "READER_ID", QString("Reader %1").arg(node) }, { "NODE_ID", node }, { "LOCATION", "Main" },
                { "COM_HANDEL", handle }, { "SERIAL_NUM", serial } });
    }

    // Opens a channel to the converter, waits (bounded, real time) until it is connected, and puts it
    // into the slot as the connection-group open does.
    comm::PortHandle Connect(sim::TcpPanelSimulator& converter, int slot, const QString& group)
    {
        const comm::PortHandle handle
            = engine.SetupTALVEXComOpen(Password, 0, 0, "127.0.0.1", std::to_string(converter.Port()), 1, 1);
        EXPECT_NE(handle, comm::OpenFailed);
        EXPECT_TRUE(RealTimeUntil([&] { return engine.getTcpConnectState(handle); }));
        EXPECT_TRUE(converter.WaitForConnected(10s));
        form.ConnectionSlots[slot].PortHandle = handle;
        form.ConnectionSlots[slot].GroupName = group;
        return handle;
    }

    // The converter sends the messages; returns once the engine has taken all their bytes in.
    void PanelsSend(sim::TcpPanelSimulator& converter, const std::vector<Bytes>& messages)
    {
        for (const Bytes& message : messages)
            ASSERT_TRUE(converter.SendMessage(message));
        ASSERT_TRUE(SettleLines({ &converter }));
    }

    // The messages the converter's panels received from the PC, waiting (bounded) for count of them.
    std::vector<Bytes> WireMessages(sim::PanelBus& bus, std::size_t count)
    {
        EXPECT_TRUE(bus.WaitForMessages(count, 10s)) << bus.ReceivedCount() << " of " << count;
        std::vector<Bytes> messages;
        for (const sim::ReceivedMessage& received : bus.Received())
            messages.push_back(received.bytes);
        return messages;
    }

    NeighbourScope n;
    comm::QtEngineHost host;
    comm::TQVProtocolForm engine;
    sim::PanelBus busNorth, busSouth;
    sim::TcpPanelSimulator north, south;
    TempFolder folder;
    std::unique_ptr<TDM> dm;
    TQVMainForm form;
    QTreeWidgetItem location;
    comm::PortHandle northHandle = 0, southHandle = 0;
    std::unique_ptr<vcl::TestClock> clock;
};

TEST_F(PumpIntegration, MessagesReachTheirConsumersAndTheRightAcksReachTheWire)
{
    AddReader(8, northHandle, "42");
    form.ConnectionRouting = true;
    form.LocationLoggedIn = true;
    NodeLoggedIn.Set(northHandle, 5, true);
    NodeLoggedIn.Set(northHandle, 8, true);
    form.TransReportsExpected = true;
    n.cards.cardSend = true;
    n.cards.timeZoneSend = true;
    n.config.passwordSend = true;
    n.OpenDialog(ReplyDialog::NetworkPassword);
    n.OpenDialog(ReplyDialog::WirelessReaders);

    Bytes event = PanelMessage(5, 0, MessageType::RealTimeTransaction);
    event[4] = 0x77; // the event's first data byte, carried by the relay
    PanelsSend(north,
        {
            event,
            PanelMessage(
                6, 0, MessageType::RealTimeTransaction), // not logged in: neither acknowledged nor stored
            PanelMessage(7, 1, MessageType::TransactionReport), // the final transaction report of an upload
            PanelMessage(8, 0, MessageType::PcLogonStatus), // a PC logon request
            PanelMessage(9, 0, MessageType::DoorStateReport), // a door state reply
            PanelMessage(9, MessageType::ProgramCards,
                MessageType::Ack), // Acks of Program Cards, Set Time Zone, Set Network Password
            PanelMessage(9, MessageType::SetTimeZone, MessageType::Ack),
            PanelMessage(9, MessageType::SetNetworkPassword, MessageType::Ack),
            PanelMessage(0, MessageType::ModifyWirelessReaders,
                MessageType::Ack), // and of Modify wireless readers for the whole bus
        });
    PanelsSend(south,
        { PanelMessage(5, 0, MessageType::RealTimeTransaction),
            PanelMessage(11, 8, MessageType::InputEventReport),
            PanelMessage(12, 0, MessageType::PassThroughText) });
    clock->Advance(40);

    EXPECT_EQ(n.AllCalls(),
        (QStringList {
            "SetGeneralTimerEnabled 0",
            "SetGeneralTimerEnabled 1",
            "HandleDoorStateReply 101/9",
            "HandleLockdownStatus 189/11",
            "SendNextCardBlock 4/9",
            "SendNextTimeZone 4/9",
            "SendNextPassword 4/9",
            "ClearWirelessModifyPending",
            "ProcessRealTimeEvent 12/5 port 1",
            "ProcessTransactionReport 3/7 port 1",
        }));
    EXPECT_EQ(form.LockdownAckNode, 9);
    // The final report ended the upload; the logon request after it starts the next one.
    EXPECT_TRUE(form.TransReportsExpected);
    EXPECT_EQ(form.PendingTransReports, 1);

    // Acks of the logged-in reader's event and of the report, the logon answer; on the other link the
    // relayed event and the Ack of the pass-through text.
    clock->Advance(1000);
    const std::vector<Bytes> northWire = WireMessages(busNorth, 3);
    ASSERT_EQ(northWire.size(), 3u);
    EXPECT_EQ(northWire[0], AckOnWire(5, MessageType::RealTimeTransaction));
    EXPECT_EQ(northWire[1], AckOnWire(7, MessageType::TransactionReport));
    EXPECT_EQ(northWire[2][0], 8);
    EXPECT_EQ(northWire[2][3], comm::MessageType::PcServerStatus);
    EXPECT_EQ(northWire[2][6], 0xC1);
    EXPECT_EQ(northWire[2][7], 42);
    EXPECT_TRUE(busNorth.Received()[2].passwordOk);
    const std::vector<Bytes> southWire = WireMessages(busSouth, 2);
    ASSERT_EQ(southWire.size(), 2u);
    EXPECT_EQ(southWire[0][3], MessageType::RealTimeTransaction);
    EXPECT_EQ(southWire[0][4], 0x77);
    EXPECT_EQ(southWire[1], AckOnWire(12, MessageType::PassThroughText));
}

TEST_F(PumpIntegration, ArrivingMessagesAreHandedOutAtOnceButNeverInsideAnotherHandOut)
{
    clock->Advance(40); // the pump runs
    int depth = 0;
    int deepest = 0;
    QStringList handledInside;
    n.explorerReplies.onDoorStateReply = [&](const std::uint8_t* m) {
        deepest = std::max(deepest, ++depth);
        if (m[1] == 9) {
            // The consumer keeps the message loop running while more arrive on both links and the pump's
            // tick comes: none of them is handed out inside it.
            EXPECT_TRUE(north.SendMessage(PanelMessage(10, 0, MessageType::DoorStateReport)));
            EXPECT_TRUE(south.SendMessage(PanelMessage(11, 0, MessageType::DoorStateReport)));
            EXPECT_TRUE(SettleLines({ &north, &south }));
            clock->Advance(40);
            EXPECT_TRUE(SettleLines({ &north, &south }));
            handledInside = n.explorerReplies.calls;
        }
        --depth;
    };
    const std::int64_t before = clock->Elapsed();

    // No tick between: the reply is handed out as it arrives, the two that came meanwhile right after it.
    PanelsSend(north, { PanelMessage(9, 0, MessageType::DoorStateReport) });
    EXPECT_EQ(handledInside, QStringList { "HandleDoorStateReply 101/9" });
    EXPECT_EQ(n.explorerReplies.calls,
        (QStringList { "HandleDoorStateReply 101/9", "HandleDoorStateReply 101/10", "HandleDoorStateReply 101/11" }));
    EXPECT_EQ(deepest, 1);
    EXPECT_EQ(clock->Elapsed() - before, 40) << "only the tick inside the consumer";
    EXPECT_TRUE(form.Timer1->Enabled());

    // A stopped pump hands out nothing, also not on arrival; its next tick hands out what waits.
    form.Timer1->SetEnabled(false);
    PanelsSend(north, { PanelMessage(12, 0, MessageType::DoorStateReport) });
    EXPECT_EQ(n.explorerReplies.calls.size(), 3);
    form.Timer1->SetEnabled(true);
    clock->Advance(40);
    EXPECT_EQ(n.explorerReplies.calls.last(), "HandleDoorStateReply 101/12");
}

TEST_F(PumpIntegration, ADroppedConverterIsTakenDownAndReconnectedOnSchedule)
{
    std::vector<std::int64_t> attempts;
    int failuresToGo = 0;
    n.explorerReplies.onConnectLocation = [&](const QString& group) {
        attempts.push_back(clock->Elapsed());
        EXPECT_EQ(group, "North");
        if (failuresToGo > 0) {
            --failuresToGo;
            return;
        }
        northHandle = Connect(north, 0, "North");
        form.ReconnectSucceeded = true;
    };
    auto dropAndFindClosed = [&] {
        north.DropConnection();
        ASSERT_TRUE(RealTimeUntil([&] { return !engine.GetComPortState(northHandle); }));
        // The next pump tick finds it; tmrDisconnect takes it down 50 ms later.
        std::int64_t found = -1;
        for (int step = 0; step < 40 && !n.explorerReplies.calls.contains("CloseConnectionGroup Main");
             ++step) {
            clock->Advance(5);
            if (found < 0 && form.ConnectionSlots[0].PortHandle == 0)
                found = clock->Elapsed();
        }
        ASSERT_GE(found, 0);
        EXPECT_LE(clock->Elapsed() - found, 50);
        EXPECT_TRUE(n.explorerReplies.calls.contains("LogoutReaders Main 0 1 North"));
        n.explorerReplies.calls.clear();
    };

    dropAndFindClosed();
    const std::int64_t handedOver = clock->Elapsed();
    clock->Advance(10'000);
    EXPECT_TRUE(attempts.empty());
    clock->Advance(1'000);
    ASSERT_EQ(attempts.size(), 1u);
    EXPECT_LE(attempts[0] - handedOver, 11'000);
    EXPECT_EQ(north.Connections(), 2);
    EXPECT_EQ(form.ConnectionSlots[0].PortHandle, northHandle);
    EXPECT_TRUE(form.ReconnectQueue.isEmpty());

    // The reconnected link carries messages again.
    PanelsSend(north, { PanelMessage(4, 0, MessageType::PassThroughText) });
    clock->Advance(300);
    EXPECT_EQ(WireMessages(busNorth, 1).back(), AckOnWire(4, MessageType::PassThroughText));

    // Lost again, and the next two attempts fail: one warning, then the third attempt reconnects.
    failuresToGo = 2;
    attempts.clear();
    dropAndFindClosed();
    clock->Advance(11'000 + 121'000);
    EXPECT_EQ(attempts.size(), 2u);
    EXPECT_EQ(form.WarningCount, 1);
    EXPECT_EQ(form.WarningList[0], LoadLangString(1070) + ": North");
    clock->Advance(301'000);
    EXPECT_EQ(attempts.size(), 3u);
    EXPECT_EQ(form.WarningCount, 1);
    EXPECT_EQ(north.Connections(), 3);
    EXPECT_TRUE(form.ReconnectQueue.isEmpty());
    EXPECT_FALSE(form.Unattended);
    // The other link stayed up throughout.
    EXPECT_TRUE(engine.GetComPortState(southHandle));
    EXPECT_EQ(form.ConnectionSlots[1].PortHandle, southHandle);
}

TEST_F(PumpIntegration, MalformedInputFromAPanelLeavesTheProgramRunning)
{
    form.TransReportsExpected = true;
    n.transactionReplies.throwOnReport = true;
    Bytes longest
        = PanelMessage(9, 0xFF, MessageType::SetOutputConfig); // the longest message the engine accepts
    ASSERT_EQ(longest.size(), comm::MaxReceivedMessageLength);
    PanelsSend(north,
        { PanelMessage(7, 0, MessageType::TransactionReport),
            PanelMessage(250, 0, MessageType::RealTimeTransaction),
            PanelMessage(224, 0, MessageType::PcLogonStatus), longest,
            PanelMessage(9, 0, MessageType::PassThroughText) });
    clock->Advance(40);
    clock->Advance(1000);

    EXPECT_FALSE(form.ShuttingDown);
    EXPECT_TRUE(form.Timer1->Enabled());
    EXPECT_EQ(form.ConnectionSlots[0].MessageCount, 5);
    // The report's store failed: it is reported and not acknowledged (the reader sends it again), the
    // reply time-out runs again, and the pump went on with the messages after it.
    EXPECT_TRUE(form.RawDataMemo->toPlainText().contains("Error handling message type 3 from node 7"));
    EXPECT_EQ(
        n.explorerReplies.calls, (QStringList { "SetGeneralTimerEnabled 0", "SetGeneralTimerEnabled 1" }));
    EXPECT_EQ(WireMessages(busNorth, 1), std::vector<Bytes> { AckOnWire(9, MessageType::PassThroughText) });
}

} // namespace
