// The transmit queue and the line-idle scheduler against the panel simulator.
#include "EngineFixture.h"

#include "comm/Crc16.h"
#include "comm/MessageTypes.h"
#include "platform/vcl/Clock.h"

using namespace comm;
using namespace commtest;
using std::chrono::duration_cast;
using std::chrono::milliseconds;

namespace {

// Elapsed time between two simulator clock points, truncated to whole milliseconds.
milliseconds Between(sim::Clock::time_point from, sim::Clock::time_point to)
{
    return duration_cast<milliseconds>(to - from);
}

// A reader status report from node 5 answering a request.
std::vector<std::uint8_t> StatusReport()
{
    // Destination 2, source 5, type 22, byte 5 0x0E; the trace test describes this same content as
    // door state Active (Normal).
    return { 0x02, 0x05, 0x00, 22, 0x00, 0x0E, 0, 0 };
}

} // namespace

// Every TEST_P below runs twice: over TCP when the parameter is true and over the pseudo-terminal
// when it is false.
class LinkTest : public EngineFixture, public ::testing::WithParamInterface<bool> {
protected:
    // The link under test: TCP when the parameter is true, the pseudo-terminal otherwise.
    PortHandle OpenLink()
    {
        if (GetParam()) {
            tcp = std::make_unique<sim::TcpPanelSimulator>(bus);
            return OpenTcp(*tcp);
        }
        const PortHandle handle = OpenPty();
        EXPECT_TRUE(engine.GetComPortState(handle));
        return handle;
    }
    // Returns the TCP simulator if OpenLink made one, otherwise the fixture's pty, so the tests
    // drive either link through SimLink.
    sim::SimLink& Link() { return tcp ? static_cast<sim::SimLink&>(*tcp) : *pty; }

    std::unique_ptr<sim::TcpPanelSimulator> tcp;
};

// Names the two instances Tcp and Serial.
INSTANTIATE_TEST_SUITE_P(TcpAndSerial, LinkTest, ::testing::Bool(),
    [](const auto& info) { return info.param ? "Tcp" : "Serial"; });

TEST_P(LinkTest, AQueuedMessageGoesOutAsExactlyOneFrame)
{
    const PortHandle handle = OpenLink();
    NetMessage request = Request(5, MessageType::RequestReaderStatus, engine.NetworkPasswordValue(handle));
    ASSERT_TRUE(engine.queMessage(handle, request));
    ASSERT_TRUE(WaitForMessages(bus, 1));

    // Builds the expected frame by hand: AA 55 AA 02, then destination 5, source 2, sequence 0,
    // the type, the password high byte then low byte, and a big-endian CRC over those six bytes.
    const std::uint16_t password = NetworkPasswordValueOf(Password);
    std::vector<std::uint8_t> message
        = { 5, 2, 0, MessageType::RequestReaderStatus, std::uint8_t(password >> 8), std::uint8_t(password) };
    const std::uint16_t crc = calc_crc16(message.data(), message.size());
    message.push_back(std::uint8_t(crc >> 8));
    message.push_back(std::uint8_t(crc));
    std::vector<std::uint8_t> frame = { 0xAA, 0x55, 0xAA, 0x02 };
    frame.insert(frame.end(), message.begin(), message.end());
    // RawReceived must equal the frame exactly, so any extra or repeated byte on the wire fails
    // the test.
    EXPECT_EQ(bus.RawReceived(), frame);

    const auto received = bus.Received();
    EXPECT_TRUE(received[0].crcOk);
    EXPECT_TRUE(received[0].passwordOk);
    EXPECT_TRUE(engine.getTxLightStatus());
    EXPECT_FALSE(engine.getTxLightStatus());
}

TEST_P(LinkTest, NothingLeavesBefore80MsOfQuietAndTheBackOff)
{
    const PortHandle handle = OpenLink();
    ASSERT_TRUE(Link().SendMessage(StatusReport()));
    // LastSendTime marks when the line was last busy; the 80 ms of quiet is measured from it.
    const auto busyUntil = Link().LastSendTime();
    ASSERT_TRUE(WaitFor([&] { return engine.Channel(handle)->rx.Used() > 0; }));

    NetMessage request = Request(5, MessageType::RequestReaderStatus, engine.NetworkPasswordValue(handle));
    NetMessage ack(6);
    ack.SetHeader(5, PcNode, 22, MessageType::Ack);
    ASSERT_TRUE(engine.queMessage(handle, request));
    ASSERT_TRUE(engine.queMessage(handle, ack));
    ASSERT_TRUE(WaitForMessages(bus, 2));

    const auto received = bus.Received();
    ASSERT_EQ(received[0].bytes[3], MessageType::RequestReaderStatus);
    ASSERT_EQ(received[1].bytes[3], MessageType::Ack);
    // 80 ms of quiet (measured on the real clock) before anything leaves. The back-off ticks that follow
    // are counted by the timing thread, which catches up after a stall on a loaded machine, so their
    // length is checked on the test clock instead.
    EXPECT_GE(Between(busyUntil, received[0].arrival), milliseconds(80));
    // The Ack follows on a later tick; its spacing is checked on the test clock (arrival times over a
    // socket can coincide when the simulator reads both frames at once).

    // New bytes on the line make the next message wait its 80 ms again.
    const std::size_t unread = engine.Channel(handle)->rx.Used();
    ASSERT_TRUE(Link().SendMessage(StatusReport()));
    const auto busyAgain = Link().LastSendTime();
    ASSERT_TRUE(WaitFor([&] { return engine.Channel(handle)->rx.Used() > unread; }));
    NetMessage another = Request(6, MessageType::RequestReaderStatus, engine.NetworkPasswordValue(handle));
    ASSERT_TRUE(engine.queMessage(handle, another));
    ASSERT_TRUE(WaitForMessages(bus, 3));
    // The third message waits a full 80 ms after the new bytes, even though earlier sends had
    // already cleared the quiet time.
    EXPECT_GE(Between(busyAgain, bus.Received()[2].arrival), milliseconds(80));
}

TEST_F(EngineFixture, OnAQuietLineAnAckWaitsExactlyTwoTicks)
{
    sim::TcpPanelSimulator tcp(bus);
    const PortHandle handle = OpenTcp(tcp);
    // Waits until the scheduler has disabled its timer before the TestClock takes control of time.
    ASSERT_TRUE(WaitFor([&] { return !host.RandWaitTimerEnabled(); })); // the scheduler found nothing to do
    vcl::TestClock clock;

    NetMessage ack(6);
    ack.SetHeader(5, PcNode, 22, MessageType::Ack);
    ASSERT_TRUE(engine.queMessage(handle, ack));
    clock.Advance(5); // finds the line idle and arms
    EXPECT_TRUE(engine.Channel(handle)->sendArmed);
    EXPECT_EQ(engine.Channel(handle)->backoffCountdown, 2);
    // Each Advance(5) here is one scheduler tick, so Advance(10) runs the two back-off ticks. The
    // message is still queued afterwards and goes out on the tick after that.
    clock.Advance(10); // the two back-off ticks
    EXPECT_FALSE(engine.txQueEmpty(handle));
    clock.Advance(5); // written on the following tick
    EXPECT_TRUE(engine.txQueEmpty(handle));
    EXPECT_TRUE(bus.WaitForMessages(1, 10s));

    // A request draws 4..19 ticks.
    NetMessage request = Request(5, MessageType::RequestReaderStatus, engine.NetworkPasswordValue(handle));
    ASSERT_TRUE(engine.queMessage(handle, request));
    clock.Advance(5);
    ASSERT_TRUE(engine.Channel(handle)->sendArmed);
    // A request's draw is checked only to lie in 4..19.
    EXPECT_GE(engine.Channel(handle)->backoffCountdown, 4);
    EXPECT_LE(engine.Channel(handle)->backoffCountdown, 19);
}

// 400 draws per type must reach both ends of the expected range: types 1, 11 and 13 give 0..7;
// types 3, 4, 10, 18 and 19 always give 2; the other listed types give 4..19.
TEST(BackoffTicks, FollowTheClassOfEachType)
{
    // No channel is opened; PickBackoffTicks is called with only a type.
    QtEngineHost host;
    TQVProtocolForm engine(host);
    struct Case {
        std::uint8_t type;
        int low, high;
    };
    for (const Case& c : { Case { 1, 0, 7 }, Case { 11, 0, 7 }, Case { 13, 0, 7 }, Case { 3, 2, 2 },
             Case { 4, 2, 2 }, Case { 10, 2, 2 }, Case { 18, 2, 2 }, Case { 19, 2, 2 }, Case { 7, 4, 19 },
             Case { 28, 4, 19 }, Case { 21, 4, 19 }, Case { 189, 4, 19 }, Case { 254, 4, 19 } }) {
        int low = 100, high = -1;
        for (int draw = 0; draw < 400; ++draw) {
            const int ticks = engine.PickBackoffTicks(c.type);
            low = std::min(low, ticks);
            high = std::max(high, ticks);
        }
        EXPECT_EQ(low, c.low) << int(c.type);
        EXPECT_EQ(high, c.high) << int(c.type);
    }
}

TEST_F(EngineFixture, HandleZeroQueuesToEveryOpenChannelWithTheLastPassword)
{
    sim::PanelBus bus2, bus3;
    sim::TcpPanelSimulator tcp1(bus), tcp2(bus2), tcp3(bus3);
    const PortHandle first = OpenTcp(tcp1);
    const PortHandle second = OpenTcp(tcp2);
    const PortHandle third = OpenTcp(tcp3);
    // The second channel is closed before queuing, so the AllChannels request must skip it.
    engine.closeTALVEXCom(second);
    EXPECT_TRUE(tcp2.WaitForDisconnected(10s));

    NetMessage request
        = Request(0, MessageType::RequestReaderStatus, engine.NetworkPasswordValue(AllChannels));
    EXPECT_TRUE(engine.queMessage(AllChannels, request));
    EXPECT_FALSE(engine.txQueEmpty(first));
    EXPECT_FALSE(engine.txQueEmpty(third));
    ASSERT_TRUE(WaitForMessages(bus, 1));
    ASSERT_TRUE(WaitForMessages(bus3, 1));
    // The first and third channels get byte-identical messages that carry a valid password.
    EXPECT_EQ(bus.Received()[0].bytes, bus3.Received()[0].bytes);
    EXPECT_TRUE(bus.Received()[0].passwordOk);
    // A single connection on the closed simulator means the queuing did not reopen it.
    EXPECT_EQ(tcp2.Connections(), 1);
    EXPECT_EQ(bus2.ReceivedCount(), 0u);

    NetMessage toClosed = Request(0, MessageType::RequestReaderStatus, 0);
    EXPECT_FALSE(engine.queMessage(second, toClosed));
    // queMessage returns false both for a closed handle and for a handle that was never opened
    // (77).
    EXPECT_FALSE(engine.queMessage(77, toClosed));
}

TEST_F(EngineFixture, ToEveryChannelANewPasswordGoesOnlyWhereItsMessageWasQueued)
{
    sim::PanelBus bus2;
    sim::TcpPanelSimulator tcp1(bus), tcp2(bus2);
    const PortHandle first = OpenTcp(tcp1);
    const PortHandle inLogon = OpenTcp(tcp2);
    // Marks the second channel as having a connection in progress.
    engine.setGwConnInProg(inLogon, 1);
    engine.TxSetNwPassword(AllChannels, 0, engine.NetworkPasswordValue(AllChannels), "Other22");
    // Only the first channel takes "Other22"; the channel in logon keeps the old Password. The
    // AllChannels value changes to the new password.
    EXPECT_EQ(engine.getAsciiPassStr(first), "Other22");
    EXPECT_EQ(engine.getAsciiPassStr(inLogon), Password);
    EXPECT_EQ(engine.NetworkPasswordValue(AllChannels), NetworkPasswordValueOf("Other22"));
    ASSERT_TRUE(WaitForMessages(bus, 1));
    // The message sent on the first bus is type 30 and passes the panel's password check.
    EXPECT_EQ(bus.Received()[0].bytes[3], 30);
    EXPECT_TRUE(bus.Received()[0].passwordOk);
}

TEST_F(EngineFixture, AFullTransmitRingRefusesTheMessageAndSendsTheRestIntact)
{
    sim::TcpPanelSimulator tcp(bus);
    const PortHandle handle = OpenTcp(tcp);
    // Firmware blocks of 255 bytes (byte [2] = 235): seven fit in the 2048-byte ring.
    int accepted = 0;
    for (int i = 0; i < 9; ++i) {
        NetMessage block(255);
        block.SetHeader(3, PcNode, 235, MessageType::DownloadFirmware);
        // Byte 6 numbers each block, so the check below catches any block that was reordered or
        // corrupted.
        block[6] = static_cast<std::uint8_t>(i);
        accepted += engine.queMessage(handle, block) ? 1 : 0;
    }
    EXPECT_EQ(accepted, 7);
    ASSERT_TRUE(WaitForMessages(bus, 7));
    const auto received = bus.Received();
    for (int i = 0; i < 7; ++i) {
        EXPECT_TRUE(received[i].crcOk) << i;
        EXPECT_EQ(received[i].bytes.size(), 255u);
        EXPECT_EQ(received[i].bytes[6], i);
    }
}

TEST_F(EngineFixture, AMessageQueuedDuringADialogueIsDropped)
{
    sim::TcpPanelSimulator tcp(bus);
    const PortHandle handle = OpenTcp(tcp);
    // Sets the flag directly: while it is set, queMessage returns false and queues nothing.
    engine.Channel(handle)->dialogueInProgress = true;
    NetMessage lost = Request(5, MessageType::RequestReaderStatus, engine.NetworkPasswordValue(handle));
    EXPECT_FALSE(engine.queMessage(handle, lost));
    EXPECT_TRUE(engine.txQueEmpty(handle));

    engine.Channel(handle)->dialogueInProgress = false;
    NetMessage sent = Request(6, MessageType::RequestReaderStatus, engine.NetworkPasswordValue(handle));
    EXPECT_TRUE(engine.queMessage(handle, sent));
    ASSERT_TRUE(WaitForMessages(bus, 1));
    // The first message on the bus is node 6's, so the dropped request never left later either.
    EXPECT_EQ(bus.Received()[0].bytes[0], 6);
}

TEST_F(EngineFixture, ClosingOneChannelDoesNotStrandAnotherChannelsQueue)
{
    sim::PanelBus bus2;
    sim::TcpPanelSimulator tcp1(bus), tcp2(bus2);
    const PortHandle first = OpenTcp(tcp1);
    const PortHandle second = OpenTcp(tcp2);
    NetMessage request = Request(5, MessageType::RequestReaderStatus, engine.NetworkPasswordValue(second));
    ASSERT_TRUE(engine.queMessage(second, request));
    // Closing the first channel must not stop the second channel's queued request from going out.
    engine.SetComPortState(first, 0);
    EXPECT_TRUE(WaitForMessages(bus2, 1));
}
