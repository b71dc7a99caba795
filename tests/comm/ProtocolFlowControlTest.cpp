// Real-time hold and release, and relays between channels, against the panel simulator.
#include "EngineFixture.h"
#include "ReceiveHelpers.h"

using namespace comm;
using namespace commtest;

namespace {

// Node 2's message to node 0 of type 4 with byte 2 set to 0x8C; the trace test describes this
// exact message as Suspend. WithCrc appends the check bytes, so it can be compared with whole
// received messages.
const Bytes Hold = WithCrc({ 0, 2, 0x8C, 4, 0, 0 });
// Differs from Hold only in byte 2 (0x0C, the top bit clear), which the trace test describes as
// Unsuspend.
const Bytes Release = WithCrc({ 0, 2, 0x0C, 4, 0, 0 });

// Keeps only each message's bytes, in arrival order, so tests can compare against Hold and Release
// or index single bytes.
std::vector<Bytes> MessagesOf(const sim::PanelBus& onBus)
{
    std::vector<Bytes> messages;
    for (const auto& message : onBus.Received())
        messages.push_back(message.bytes);
    return messages;
}

} // namespace

// Expected layout of 14 messages: four Holds, then the six requests in queue order (byte 0 is node
// 1..6, byte 3 is type 21), then four Releases.
TEST_F(EngineFixture, SixQueuedRequestsAreFramedByFourHoldsAndFourReleases)
{
    sim::TcpPanelSimulator tcp(bus);
    const PortHandle handle = OpenTcp(tcp);
    for (int node = 1; node <= 6; ++node) {
        NetMessage request
            = Request(static_cast<std::uint8_t>(node), 21, engine.NetworkPasswordValue(handle));
        ASSERT_TRUE(engine.queMessage(handle, request));
    }
    std::uint8_t buffer[MaxReceivedMessageLength];
    // Nothing has been received, so this returns false, but its poll is where the engine sees the
    // queue depth and raises realTimeHold.
    EXPECT_FALSE(engine.GetNetMessage(handle, buffer, sizeof buffer)); // the poll sees 6 queued
    EXPECT_TRUE(engine.Channel(handle)->realTimeHold);
    // Ten messages are the four Holds plus the six requests.
    ASSERT_TRUE(WaitForMessages(bus, 10));
    EXPECT_TRUE(engine.txQueEmpty(handle));
    // This second poll, made once the queue is empty, is what starts the Releases; without it the
    // bus would stop at ten messages.
    EXPECT_FALSE(engine.GetNetMessage(handle, buffer, sizeof buffer)); // the poll sees the queue empty
    ASSERT_TRUE(WaitForMessages(bus, 14));

    const auto messages = MessagesOf(bus);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(messages[i], Hold) << i;
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(messages[4 + i][3], 21) << i;
        EXPECT_EQ(messages[4 + i][0], i + 1) << i;
    }
    for (int i = 10; i < 14; ++i)
        EXPECT_EQ(messages[i], Release) << i;
    EXPECT_FALSE(engine.Channel(handle)->realTimeHold);
}

// Five queued requests raise no hold and leave repeatPending clear, so only the five requests
// reach the bus.
TEST_F(EngineFixture, FiveQueuedRequestsSendNoHold)
{
    sim::TcpPanelSimulator tcp(bus);
    const PortHandle handle = OpenTcp(tcp);
    for (int node = 1; node <= 5; ++node) {
        NetMessage request
            = Request(static_cast<std::uint8_t>(node), 21, engine.NetworkPasswordValue(handle));
        ASSERT_TRUE(engine.queMessage(handle, request));
    }
    std::uint8_t buffer[MaxReceivedMessageLength];
    EXPECT_FALSE(engine.GetNetMessage(handle, buffer, sizeof buffer));
    EXPECT_FALSE(engine.Channel(handle)->realTimeHold);
    EXPECT_FALSE(engine.Channel(handle)->repeatPending);
    ASSERT_TRUE(WaitForMessages(bus, 5));
    for (const auto& message : MessagesOf(bus))
        EXPECT_EQ(message[3], 21);
}

TEST_F(EngineFixture, AHoldToHandleZeroReachesEveryOpenChannel)
{
    sim::PanelBus bus2;
    sim::TcpPanelSimulator tcp1(bus), tcp2(bus2);
    const PortHandle first = OpenTcp(tcp1);
    const PortHandle second = OpenTcp(tcp2);
    // With AllChannels, both open channels get realTimeHold and each bus gets exactly four Hold
    // frames and nothing else.
    engine.TxRTTransControl(AllChannels, 1);
    EXPECT_TRUE(engine.Channel(first)->realTimeHold);
    EXPECT_TRUE(engine.Channel(second)->realTimeHold);
    ASSERT_TRUE(WaitForMessages(bus, 4));
    ASSERT_TRUE(WaitForMessages(bus2, 4));
    EXPECT_EQ(MessagesOf(bus), std::vector<Bytes>(4, Hold));
    EXPECT_EQ(MessagesOf(bus2), std::vector<Bytes>(4, Hold));
}

TEST_F(EngineFixture, ARelayedRealTimeTransactionReachesTheOtherChannelsWithTheRelaySequence)
{
    sim::PanelBus bus2;
    sim::TcpPanelSimulator source(bus), other(bus2);
    const PortHandle from = OpenTcp(source);
    OpenTcp(other);

    // A panel on the source channel reports a real-time transaction; the PC relays what it read.
    ASSERT_TRUE(source.SendMessage(RealTimeTransaction(9)));
    std::uint8_t received[MaxReceivedMessageLength];
    ASSERT_TRUE(WaitFor([&] { return engine.GetNetMessage(from, received, sizeof received); }));
    // received + 4 skips the four header bytes, so only the payload is relayed. The second
    // identical call shows the relay sequence going from 0 to 1.
    engine.TxRealTimeTrans(AllChannels, from, received + 4);
    engine.TxRealTimeTrans(AllChannels, from, received + 4);
    ASSERT_TRUE(WaitForMessages(bus2, 2));

    const auto relayed = MessagesOf(bus2);
    for (int i = 0; i < 2; ++i) {
        // 32 bytes: a 4-byte header built by the PC (destination 0, source PcNode, the relay
        // sequence, type 12), 26 payload bytes copied from received[4..30), then two check bytes
        // that must verify.
        ASSERT_EQ(relayed[i].size(), 32u);
        EXPECT_EQ(relayed[i][0], 0);
        EXPECT_EQ(relayed[i][1], PcNode);
        EXPECT_EQ(relayed[i][2], i); // the relay sequence
        EXPECT_EQ(relayed[i][3], 12);
        EXPECT_EQ(Bytes(relayed[i].begin() + 4, relayed[i].begin() + 30), Bytes(received + 4, received + 30));
        EXPECT_TRUE(bus2.Received()[i].crcOk);
    }
    EXPECT_EQ(engine.RelaySequence(), 2);
    // The source channel gets no echo and keeps an empty queue.
    EXPECT_EQ(bus.ReceivedCount(), 0u);
    EXPECT_TRUE(engine.txQueEmpty(from));
}

// Input events from one TCP link go to the serial link but not to the other TCP link; events from
// the serial link go to both TCP links.
TEST_F(EngineFixture, InputEventsNeverGoFromOneTcpLinkToAnother)
{
    sim::PanelBus tcpBus1, tcpBus2;
    sim::TcpPanelSimulator tcp1(tcpBus1), tcp2(tcpBus2);
    const PortHandle first = OpenTcp(tcp1);
    const PortHandle second = OpenTcp(tcp2);
    const PortHandle serial = OpenPty();
    ASSERT_TRUE(engine.GetComPortState(serial));

    Bytes event(40, 0);
    event[0] = PcNode;
    event[1] = 7;
    event[2] = 3;
    event[3] = MessageType::InputEventReport;
    event[20] = 0x5A;
    // From the first TCP link: the second TCP queue stays empty and the serial queue gets the
    // event.
    engine.TxInputEventRpt(AllChannels, first, event.data());
    EXPECT_TRUE(engine.txQueEmpty(second));
    EXPECT_FALSE(engine.txQueEmpty(serial));
    // The fixture's bus is neither TCP bus here, and the message it gets keeps byte 2 (3) and byte
    // 20 (0x5A) as given.
    ASSERT_TRUE(WaitForMessages(bus, 1));
    EXPECT_EQ(bus.Received()[0].bytes[2], 3);
    EXPECT_EQ(bus.Received()[0].bytes[20], 0x5A);

    // The same event from the serial link reaches both TCP queues and both TCP buses.
    engine.TxInputEventRpt(AllChannels, serial, event.data());
    EXPECT_FALSE(engine.txQueEmpty(first));
    EXPECT_FALSE(engine.txQueEmpty(second));
    EXPECT_TRUE(WaitForMessages(tcpBus1, 1));
    EXPECT_TRUE(WaitForMessages(tcpBus2, 1));
}
