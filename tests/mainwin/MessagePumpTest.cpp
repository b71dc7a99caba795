// The message pump: each message reaches the one consumer its flags choose (and nothing else), the
// right messages are acknowledged, relays carry only accepted traffic, bad node numbers and failing
// consumers leave the pump running.
#include "PumpFixture.h"

#include "platform/vcl/Timer.h"
#include "support/QtPrinters.h"

#include <QPlainTextEdit>
#include <algorithm>

using namespace pumptest;

namespace {

// One row of the dispatch table: the setup switches on consumers, then one message from node 5
// with these flags and this type is received on north.
struct DispatchCase {
    const char* name;
    std::function<void(NeighbourScope&, TQVMainForm&)> setup;
    int flags;
    int type;
    // Each entry is a type/node pair such as 3/5, followed by a port where the consumer takes one.
    QStringList calls; // every consumer call, in recorder order
    std::vector<int> ackTypes; // Acks queued back to node 5, in order
};

// gtest prints a failing parameter through this overload, so the case shows by name instead of as
// raw bytes.
void PrintTo(const DispatchCase& c, std::ostream* out)
{
    *out << c.name;
}

// Setup that switches nothing on, for messages that need no consumer or that must reach none.
void Nothing(NeighbourScope&, TQVMainForm&) { }

const DispatchCase DispatchCases[] = {
    // Not the reader being logged in: not stored, so not acknowledged (the reader keeps it).
    { "ReportDuringLoginJobOfAnotherReader", [](auto& n, auto&) { n.explorer.running = { ReaderJob::Login }; }, 1,
        MessageType::TransactionReport, { "HandleLoginStateReply 3/5" }, {} },
    { "ReportWhileReportsExpected",
        [](auto&, auto& f) {
            // A report expected in an upload is processed with the general timer switched off and
            // then on again, and it is acked once.
            f.TransReportsExpected = true;
            f.PendingTransReports = 1;
        },
        1, MessageType::TransactionReport,
        { "SetGeneralTimerEnabled 0", "SetGeneralTimerEnabled 1", "ProcessTransactionReport 3/5 port 1" },
        { MessageType::TransactionReport } },
    { "ReportExpectedAndViewedIsAckedOnce",
        [](auto&, auto& f) {
            f.TransReportsExpected = true;
            f.PanelTransViewOn = true;
        },
        0, MessageType::TransactionReport,
        { "SetGeneralTimerEnabled 0", "SetGeneralTimerEnabled 1", "ProcessTransactionReport 3/5 port 1",
            "AddTransactionReport 3/5" },
        { MessageType::TransactionReport } },
    // What a panel is acknowledged it forgets, so a report shown in the window is stored too.
    { "ReportViewedOnlyIsStoredToo", [](auto&, auto& f) { f.PanelTransViewOn = true; }, 0,
        MessageType::TransactionReport,
        { "SetGeneralTimerEnabled 0", "SetGeneralTimerEnabled 1", "ProcessTransactionReport 3/5 port 1",
            "AddTransactionReport 3/5" },
        { MessageType::TransactionReport } },
    { "ReportNobodyWaitsFor", Nothing, 0, MessageType::TransactionReport, {}, {} },
    { "RealTimeFromReaderNotLoggedInIsOnlyViewed", [](auto&, auto& f) { f.PanelTransViewOn = true; }, 0,
        MessageType::RealTimeTransaction, { "AddRealTimeEvent 12/5" }, {} },
    { "LogonStatusDuringLoginJob", [](auto& n, auto&) { n.explorer.running = { ReaderJob::Login }; }, 1,
        MessageType::PcLogonStatus, { "HandleLoginStateReply 13/5" }, {} },
    { "LogonStatusDuringLoginJobWithoutBit0",
        [](auto& n, auto&) { n.explorer.running = { ReaderJob::Login }; }, 0, MessageType::PcLogonStatus, {},
        {} },
    { "ConfigurationToSearchJobBeforeDialogs",
        [](auto& n, auto&) {
            n.explorer.running = { ReaderJob::Search, ReaderJob::Find };
            n.OpenDialog(ReplyDialog::PanelTq);
            n.OpenDialog(ReplyDialog::PanelLpx);
        },
        1, MessageType::ConfigurationReport, { "HandleSearchConfigReply 8/5" }, {} },
    { "ConfigurationToFindJob", [](auto& n, auto&) { n.explorer.running = { ReaderJob::Find }; }, 3,
        MessageType::ConfigurationReport, { "HandleFindConfigReply 8/5" }, {} },
    { "ConfigurationToBackup", [](auto& n, auto&) { n.explorer.running = { ReaderJob::ConfigBackup }; }, 3,
        MessageType::ConfigurationReport, { "HandleBackupSettingsReply 8/5" }, {} },
    { "ConfigurationOfDorvelleOnlyToItsDialog", [](auto& n, auto&) { n.OpenDialog(ReplyDialog::PanelTq); n.OpenDialog(ReplyDialog::PanelLpx); },
        1, MessageType::ConfigurationReport, { "Tq 8/5" }, {} },
    { "ConfigurationOfFamily2ToNobody", [](auto& n, auto&) { n.OpenDialog(ReplyDialog::PanelTq); n.OpenDialog(ReplyDialog::PanelLpx); }, 2,
        MessageType::ConfigurationReport, {}, {} },
    { "ConfigurationOfLpxFamily", [](auto& n, auto&) { n.OpenDialog(ReplyDialog::PanelLpx); }, 3,
        MessageType::ConfigurationReport, { "Lpx 8/5" }, {} },
    { "CardStatusToTqDialogFirst", [](auto& n, auto&) { n.OpenDialog(ReplyDialog::PanelTq); n.OpenDialog(ReplyDialog::PanelLpx); }, 0,
        MessageType::CardStatusReport, { "Tq 18/5" }, {} },
    { "CardStatusToUserDialog", [](auto& n, auto&) { n.OpenDialog(ReplyDialog::CardStatus); }, 0,
        MessageType::CardStatusReport, { "HandleCardStatusReport 18/5" }, {} },
    { "ReaderStatusToPollAndDialog",
        [](auto& n, auto&) {
            n.explorerReplies.statusPoll = true;
            n.OpenDialog(ReplyDialog::PanelLpx);
        },
        0, MessageType::ReaderStatusReport, { "PollNextReaderStatus 22/5", "Lpx 22/5" }, {} },
    { "TimeZoneToBackupOnly",
        [](auto& n, auto& f) {
            n.explorer.running = { ReaderJob::ConfigBackup };
            n.OpenDialog(ReplyDialog::TimeZones);
            f.TimeZoneFormOpen = true;
        },
        0, MessageType::TimeZoneReport, { "HandleBackupReply 28/5" }, {} },
    { "TimeZoneToItsForm", [](auto& n, auto& f) { n.OpenDialog(ReplyDialog::TimeZones); f.TimeZoneFormOpen = true; },
        0, MessageType::TimeZoneReport, { "HandleTimeZoneReport 28/5" }, {} },
    { "TimeZoneWithoutForm", [](auto&, auto& f) { f.TimeZoneFormOpen = true; }, 0,
        MessageType::TimeZoneReport, {}, {} },
    { "ApbToItsForm", [](auto& n, auto& f) { n.OpenDialog(ReplyDialog::TimeZones); f.TimeZoneFormOpen = true; }, 0,
        MessageType::AntipassbackReport, { "HandleApbReport 39/5" }, {} },
    { "HolidaysToPanelHolidays", [](auto& n, auto&) { n.OpenDialog(ReplyDialog::PanelHolidays); }, 0,
        MessageType::HolidayReport, { "HandleHolidayReport 36/5" }, {} },
    { "FacToBackupAndDialog",
        [](auto& n, auto&) {
            n.explorer.running = { ReaderJob::ConfigBackup };
            n.OpenDialog(ReplyDialog::PanelTq);
        },
        0, MessageType::FacReport, { "HandleBackupReply 51/5", "Tq 51/5" }, {} },
    { "ReaderIdToFindJob",
        [](auto& n, auto&) {
            n.explorer.running = { ReaderJob::Find };
            n.OpenDialog(ReplyDialog::PanelLpx);
        },
        3, MessageType::ReaderIdReport, { "HandleReaderIdReply 54/5 port 1" }, {} },
    { "ReaderIdOfLpxFamily", [](auto& n, auto&) { n.OpenDialog(ReplyDialog::PanelTq); n.OpenDialog(ReplyDialog::PanelLpx); }, 3,
        MessageType::ReaderIdReport, { "Lpx 54/5" }, {} },
    { "TimeDateOfDorvelle", [](auto& n, auto&) { n.OpenDialog(ReplyDialog::PanelTq); n.OpenDialog(ReplyDialog::PanelLpx); }, 1,
        MessageType::TimeDateReport, { "Tq 57/5" }, {} },
    { "TimeStampToCardSend", [](auto& n, auto&) { n.cards.cardSend = true; }, 0, MessageType::TimeStampReport,
        { "HandleTimeStampReport 59/5" }, {} },
    { "GroupToBothDialogs", [](auto& n, auto&) { n.OpenDialog(ReplyDialog::PanelTq); n.OpenDialog(ReplyDialog::PanelLpx); }, 0,
        MessageType::GroupReport, { "Tq 62/5", "Lpx 62/5" }, {} },
    { "PanelIdToSearchAndDialog",
        [](auto& n, auto&) {
            n.explorer.running = { ReaderJob::Search };
            n.OpenDialog(ReplyDialog::PanelLpx);
        },
        0, MessageType::PanelIdReport, { "HandlePanelSerialReply 66/5 port 1", "Lpx 66/5" }, {} },
    { "OutputConfigToDialog", [](auto& n, auto&) { n.OpenDialog(ReplyDialog::PanelLpx); }, 0,
        MessageType::OutputConfigReport, { "Lpx 69/5" }, {} },
    { "InOutToRefresh", [](auto& n, auto&) { n.cards.inOut = true; }, 0, MessageType::InOutStatusReport,
        { "HandleInOutReport 72/5" }, {} },
    { "PassThroughAlwaysAcked", Nothing, 0, MessageType::PassThroughText, {},
        { MessageType::PassThroughText } },
    { "TransactionLogToTqBeforeLpx", [](auto& n, auto&) { n.OpenDialog(ReplyDialog::PanelTq); n.OpenDialog(ReplyDialog::PanelLpx); }, 0,
        MessageType::TransactionLogReport, { "Tq 78/5" }, {} },
    { "DeviceStatusStartsAutomaticLogin",
        [](auto& n, auto& f) {
            n.explorerReplies.panelStatusResult = true;
            f.LocationLoggedIn = true;
        },
        1, MessageType::DeviceStatusReport, { "HandlePanelStatusReply 90/5 port 1", "StartLoginJob 0 1" }, {} },
    { "DeviceStatusOutsideLoggedInLocation",
        [](auto& n, auto&) { n.explorerReplies.panelStatusResult = true; }, 1,
        MessageType::DeviceStatusReport, { "HandlePanelStatusReply 90/5 port 1" }, {} },
    { "DoorStateToExplorerAndDialog", [](auto& n, auto&) { n.OpenDialog(ReplyDialog::PanelLpx); }, 0,
        MessageType::DoorStateReport, { "HandleDoorStateReply 101/5", "Lpx 101/5" }, {} },
    { "InputEventToLockdownStatus", Nothing, 8, MessageType::InputEventReport,
        { "HandleLockdownStatus 189/5" }, {} },
    { "WirelessToDialogThenAcked", [](auto& n, auto&) { n.OpenDialog(ReplyDialog::WirelessReaders); }, 0,
        MessageType::WirelessReport, { "ShowWirelessReport 194/5" }, { MessageType::WirelessReport } },
    { "WirelessToFirmwareLoadThenAcked", [](auto& n, auto&) { n.OpenDialog(ReplyDialog::FirmwareLoadResult); },
        0, MessageType::WirelessReport, { "ShowFirmwareLoadResult 194/5" }, { MessageType::WirelessReport } },
    { "PanelConfigToWirelessDialog", [](auto& n, auto&) { n.OpenDialog(ReplyDialog::WirelessReaders); }, 0,
        MessageType::PanelConfigReport, { "ShowPanelConfigReport 196/5" }, {} },
    { "PanelConfigWithoutDialog", Nothing, 0, MessageType::PanelConfigReport, {}, {} },
};

class Dispatch : public PumpFixture, public ::testing::WithParamInterface<DispatchCase> { };

TEST_P(Dispatch, ReachesOnlyItsConsumer)
{
    // Each case sends one message, runs one tick, and then checks the consumer calls, the acks
    // queued on north, and that nothing went to south. It also checks that the node was marked
    // heard and that slot 0 counted the message, whether or not anything consumed it.
    const DispatchCase& c = GetParam();
    c.setup(n, form);
    Receive(north, PanelMessage(5, c.flags, c.type));
    Tick();

    EXPECT_EQ(n.AllCalls(), c.calls);
    std::vector<Bytes> expectedAcks;
    for (int type : c.ackTypes)
        expectedAcks.push_back(AckBytes(5, type));
    EXPECT_EQ(Queued(north), expectedAcks);
    EXPECT_TRUE(Queued(south).empty());
    EXPECT_TRUE(NodeHeardFrom.Get(north, 5));
    EXPECT_EQ(form.ConnectionSlots[0].MessageCount, 1);
}

// Names each instantiated test after its case, so a failure reads as the case name.
INSTANTIATE_TEST_SUITE_P(EveryRoutedType, Dispatch, ::testing::ValuesIn(DispatchCases),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PumpFixture, FinalReportsOfTheLoginAndLogonUpdateTheNodeTables)
{
    // A login job is running, but none of these readers is the one being logged in. Logon status
    // marks only node 7 on north, and reports mark no node.
    n.explorer.running = { ReaderJob::Login };
    Receive(north, PanelMessage(5, 1, MessageType::TransactionReport));
    Receive(north, PanelMessage(6, 0, MessageType::TransactionReport));
    Receive(north, PanelMessage(7, 1, MessageType::PcLogonStatus));
    Tick();
    // No reader is being logged in here, so no report was stored and none counts.
    EXPECT_FALSE(NodeTransReported.Get(north, 5));
    EXPECT_FALSE(NodeTransReported.Get(north, 6));
    EXPECT_TRUE(NodeLogonReported.Get(north, 7));
    EXPECT_FALSE(NodeLogonReported.Get(south, 7));
}

TEST_F(PumpFixture, TheLastExpectedFinalReportEndsTheUpload)
{
    // Two final reports are outstanding. A report with flags 0 does not count, so only the first
    // flags-1 report lowers the count to 1, and the second ends the upload.
    form.TransReportsExpected = true;
    form.PendingTransReports = 2;
    Receive(north, PanelMessage(5, 0, MessageType::TransactionReport));
    Receive(north, PanelMessage(5, 1, MessageType::TransactionReport));
    Tick();
    EXPECT_TRUE(form.TransReportsExpected);
    EXPECT_EQ(form.PendingTransReports, 1);
    Receive(north, PanelMessage(6, 1, MessageType::TransactionReport));
    Tick();
    EXPECT_FALSE(form.TransReportsExpected);
    EXPECT_EQ(form.PendingTransReports, 0);
}

TEST_F(PumpFixture, RealTimeEventOfALoggedInReaderIsAckedStoredAndRelayedToTheOtherLinks)
{
    // Routing on makes accepted real-time events relay to the other links.
    form.ConnectionRouting = true;
    LogIn(north, 5);
    Bytes event = PanelMessage(5, 0, MessageType::RealTimeTransaction);
    // Fills bytes 4 to 29 with their own indexes, so the relay can be found by content anywhere
    // inside the relayed frame.
    for (std::size_t k = 4; k < 30; ++k)
        event[k] = static_cast<std::uint8_t>(k);
    Receive(north, event);
    Tick();

    EXPECT_EQ(n.transactionReplies.calls, QStringList { "ProcessRealTimeEvent 12/5 port 1" });
    EXPECT_EQ(Queued(north), std::vector<Bytes> { AckBytes(5, MessageType::RealTimeTransaction) });
    const std::vector<Bytes> relayed = Queued(south);
    ASSERT_EQ(relayed.size(), 1u);
    // The relay carries the event's 26 bytes from [4].
    const Bytes carried(event.begin() + 4, event.begin() + 30);
    EXPECT_NE(
        std::search(relayed[0].begin(), relayed[0].end(), carried.begin(), carried.end()), relayed[0].end());
}

TEST_F(PumpFixture, WhatAPanelSentBeforeItsLinkClosedIsHandedOutBeforeTheLinkIsHandedOver)
{
    // The message arrives before the peer closes, and the same tick hands it to its consumer
    // before freeing the slot. The slot's port handle becomes 0, and its group is listed as a lost
    // link.
    LogIn(north, 5);
    Receive(north, PanelMessage(5, 0, MessageType::RealTimeTransaction));
    Port(north).PeerClose();
    Tick();

    EXPECT_EQ(n.transactionReplies.calls, QStringList { "ProcessRealTimeEvent 12/5 port 1" });
    EXPECT_EQ(form.ConnectionSlots[0].PortHandle, 0);
    ASSERT_EQ(form.LostLinks.size(), 1);
    EXPECT_EQ(form.LostLinks[0].GroupName, "North");
}

TEST_F(PumpFixture, RelaysCarryNothingTheStoreDidNotAccept)
{
    // Node 6 is not logged in, so none of its traffic is acked or relayed, even with the view on
    // and the location logged in.
    form.ConnectionRouting = true;
    form.PanelTransViewOn = true;
    form.LocationLoggedIn = true;
    Bytes inputEvent = PanelMessage(6, 8, MessageType::InputEventReport);
    // Node 6 is not logged in: its event, anti-passback status and input event stay on their link.
    Receive(north, PanelMessage(6, 0, MessageType::RealTimeTransaction));
    Receive(north, PanelMessage(6, 0, MessageType::RealApbStatus));
    Receive(north, inputEvent);
    Tick();
    EXPECT_TRUE(Queued(south).empty());
    EXPECT_TRUE(Queued(north).empty());

    // A logged-in reader's repeated event, which the store drops, is not relayed either.
    LogIn(north, 5);
    // The store refuses the event: it is still acked on north, but nothing is relayed.
    n.transactionReplies.storeAccepts = false;
    Receive(north, PanelMessage(5, 0, MessageType::RealTimeTransaction));
    Tick();
    EXPECT_EQ(Queued(north), std::vector<Bytes> { AckBytes(5, MessageType::RealTimeTransaction) });
    EXPECT_TRUE(Queued(south).empty());

    // Its anti-passback status and input event are relayed.
    Receive(north, PanelMessage(5, 0, MessageType::RealApbStatus));
    Bytes lockdownEvent = PanelMessage(5, 8, MessageType::InputEventReport);
    Receive(north, lockdownEvent);
    Tick();
    EXPECT_EQ(Queued(south).size(), 2u);
}

TEST_F(PumpFixture, RealTimeEventFromThePcsOwnAddressIsDroppedEntirely)
{
    // An event from the PC's own node is neither consumed, acked nor relayed, even though that
    // node is logged in.
    form.ConnectionRouting = form.PanelTransViewOn = true;
    LogIn(north, comm::PcNode);
    Receive(north, PanelMessage(comm::PcNode, 0, MessageType::RealTimeTransaction));
    Tick();
    EXPECT_TRUE(n.AllCalls().isEmpty());
    EXPECT_TRUE(Queued(north).empty());
    EXPECT_TRUE(Queued(south).empty());
}

TEST_F(PumpFixture, MessagesFromNodesOutsideTheBusAreDroppedBeforeAnyTable)
{
    form.PanelTransViewOn = true;
    n.explorer.running = { ReaderJob::Login };
    // Nodes 0 and 224 and above are outside the bus. Their reports, logon statuses and events are
    // dropped before any node table is touched.
    for (int node : { 0, 224, 225, 250, 255 }) {
        Receive(north, PanelMessage(node, 1, MessageType::TransactionReport));
        Receive(north, PanelMessage(node, 1, MessageType::PcLogonStatus));
        Receive(north, PanelMessage(node, 0, MessageType::RealTimeTransaction));
    }
    Receive(south, PanelMessage(223, 0, MessageType::PassThroughText));
    Tick();

    EXPECT_TRUE(n.AllCalls().isEmpty());
    EXPECT_TRUE(Queued(north).empty());
    // Node 223 is the last valid address.
    EXPECT_EQ(Queued(south), std::vector<Bytes> { AckBytes(223, MessageType::PassThroughText) });
    // Slot 0 counts all 15 messages it received (5 nodes, 3 messages each), including the ones it
    // dropped.
    EXPECT_EQ(form.ConnectionSlots[0].MessageCount, 15);
    // Across ports 0 to 2 and nodes 0 to 223, only node 223 on south may be marked heard.
    for (int port : { 0, 1, 2 })
        for (int node = 0; node < 224; ++node)
            EXPECT_EQ(NodeHeardFrom.Get(port, node), port == south && node == 223) << port << "/" << node;

    // The trace says why.
    engine.debugOn(1);
    Receive(north, PanelMessage(250, 0, MessageType::PassThroughText));
    Tick();
    bool traced = false;
    while (const char* line = engine.getNextDebugStr())
        traced = traced || QString(line).contains("CH:1 Message type 76 from node 250 dropped");
    EXPECT_TRUE(traced);
}

TEST_F(PumpFixture, AConsumerFailureIsReportedAndThePumpGoesOn)
{
    form.ShowNetMessages = true;
    form.TransReportsExpected = true;
    // The transaction-report consumer throws. The error line names the type, node and port, and
    // the pump neither shuts down nor stops its timer.
    n.transactionReplies.throwOnReport = true;
    Receive(north, PanelMessage(5, 0, MessageType::TransactionReport));
    Receive(north, PanelMessage(5, 0, MessageType::PassThroughText));
    Receive(south, PanelMessage(9, 0, MessageType::PassThroughText));
    Tick();

    EXPECT_TRUE(form.RawDataMemo->toPlainText().contains(
        "Error handling message type 3 from node 5 on port 1: bad transaction report"));
    EXPECT_FALSE(form.ShuttingDown);
    EXPECT_TRUE(form.Timer1->Enabled());
    // The messages after it, on the same link and the next, were handled.
    EXPECT_EQ(Queued(north), std::vector<Bytes> { AckBytes(5, MessageType::PassThroughText) });
    EXPECT_EQ(Queued(south), std::vector<Bytes> { AckBytes(9, MessageType::PassThroughText) });
}

TEST_F(PumpFixture, TheUserDialogsCardStatusFailureIsSwallowed)
{
    ReplyWait wait;
    wait.MessageTypes = { MessageType::CardStatusReport };
    // A throwing consumer is registered for the card-status dialog; its failure leaves no error
    // line in the pane and the pump stays armed.
    const auto throwing = DialogReplies.Register(
        ReplyDialog::CardStatus, wait, [](const std::uint8_t*) { throw std::runtime_error("dialog gone"); });
    form.ShowNetMessages = true;
    Receive(north, PanelMessage(5, 0, MessageType::CardStatusReport));
    Tick();
    EXPECT_FALSE(form.RawDataMemo->toPlainText().contains("Error"));
    EXPECT_TRUE(form.Timer1->Enabled());
}

TEST_F(PumpFixture, ATickWalksOnlyUpToTheLastSlotAndRearmsItself)
{
    // With the last slot set to 0 and slot 0 holding no port, the tick never reaches south, so its
    // message stays unacked.
    n.explorerReplies.lastSlot = 0;
    form.ConnectionSlots[0].PortHandle = 0;
    Receive(south, PanelMessage(5, 0, MessageType::PassThroughText));
    // The tick re-enables Timer1 and resets its interval to 40 ms, whatever the interval was
    // before.
    form.Timer1->SetInterval(1000);
    Tick();
    EXPECT_TRUE(Queued(south).empty());
    EXPECT_TRUE(form.Timer1->Enabled());
    EXPECT_EQ(form.Timer1->Interval(), 40);
}

TEST_F(PumpFixture, TheAutomaticLoginGivesUnattendedBackWhenItEnds)
{
    n.explorerReplies.panelStatusResult = true;
    // The automatic login starts a login job through this hook. The form stays unattended while
    // the job runs, and gives that mode back on the first tick after the job list empties.
    n.explorerReplies.onStartLoginJob = [this] { n.explorer.running = { ReaderJob::Login }; };
    form.LocationLoggedIn = true;
    Receive(north, PanelMessage(5, 1, MessageType::DeviceStatusReport));
    Tick();
    EXPECT_TRUE(form.Unattended);
    Tick();
    EXPECT_TRUE(form.Unattended);
    n.explorer.running.clear();
    Tick();
    EXPECT_FALSE(form.Unattended);
}

} // namespace
