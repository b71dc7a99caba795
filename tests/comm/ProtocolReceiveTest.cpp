// Receive reassembly and frame extraction: bytes from the panel simulator over loopback, messages read
// back with GetNetMessage; timing-dependent rules on the in-memory port with a test time source.
#include "EngineFixture.h"
#include "ReceiveHelpers.h"

#include "sim/MemoryPort.h"

#include <cstdio>
#include <string>

using namespace comm;
using namespace commtest;

namespace {

// Opens one TCP panel simulator on the fixture bus with tracing on, then discards the lines the
// open produced so each test sees only the trace lines it causes.
class ReceiveTest : public EngineFixture {
protected:
    void SetUp() override
    {
        engine.debugOn(1);
        tcp = std::make_unique<sim::TcpPanelSimulator>(bus);
        handle = OpenTcp(*tcp);
        while (engine.getNextDebugStr()) { }
    }

    // Sends bytes from the panels and waits until the channel's ring holds `expected` unread bytes.
    void PanelSends(const Bytes& bytes, std::size_t expected)
    {
        ASSERT_TRUE(tcp->Send(bytes));
        // Bytes cross loopback asynchronously, so this waits for the ring to hold them; polling
        // earlier could see only part of what was sent.
        ASSERT_TRUE(WaitFor([&] { return engine.Channel(handle)->rx.Used() >= expected; }));
    }
    void PanelSends(const Bytes& bytes)
    {
        // Waits for the current unread count plus every new byte. This only works while nothing
        // else is reading the ring.
        PanelSends(bytes, engine.Channel(handle)->rx.Used() + bytes.size());
    }

    // Every message GetNetMessage gives until the ring holds nothing more it can take.
    std::vector<Bytes> Drain(std::size_t bufferSize = MaxReceivedMessageLength)
    {
        std::vector<Bytes> messages;
        Bytes buffer(bufferSize);
        // The 2000-call cap stops a stuck ring from hanging the test. A false return while bytes
        // remain (garbage skipped, a frame dropped) keeps looping; only an empty ring ends the
        // loop early.
        for (int call = 0; call < 2000; ++call) {
            std::size_t length = 0;
            // The length comes back through the out-parameter, so the buffer can be larger than
            // the message.
            if (engine.GetNetMessage(handle, buffer.data(), buffer.size(), &length))
                messages.emplace_back(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(length));
            else if (engine.Channel(handle)->rx.Used() == 0)
                break;
        }
        return messages;
    }

    std::vector<std::string> TraceLines()
    {
        std::vector<std::string> lines;
        // getNextDebugStr returns null once no trace line is left.
        while (const char* line = engine.getNextDebugStr())
            lines.emplace_back(line);
        return lines;
    }

    std::unique_ptr<sim::TcpPanelSimulator> tcp;
    PortHandle handle = 0;
};

// Matches a substring anywhere in any line.
bool Contains(const std::vector<std::string>& lines, const std::string& part)
{
    for (const auto& line : lines) {
        if (line.find(part) != std::string::npos)
            return true;
    }
    return false;
}

} // namespace

// The frame arrives as 3 bytes, then 5, then the rest. GetNetMessage returns nothing until the
// last piece, the whole message once, and then nothing, so there is no duplicate.
TEST_F(ReceiveTest, AFrameInThreePiecesIsReturnedOnceAfterTheLast)
{
    const Bytes frame = FrameOf(RealTimeTransaction(1));
    std::uint8_t buffer[MaxReceivedMessageLength];
    PanelSends(Bytes(frame.begin(), frame.begin() + 3));
    EXPECT_FALSE(engine.GetNetMessage(handle, buffer, sizeof buffer));
    PanelSends(Bytes(frame.begin() + 3, frame.begin() + 8));
    EXPECT_FALSE(engine.GetNetMessage(handle, buffer, sizeof buffer));
    PanelSends(Bytes(frame.begin() + 8, frame.end()));
    ASSERT_TRUE(engine.GetNetMessage(handle, buffer, sizeof buffer));
    // FrameOf adds the preamble and GetNetMessage strips it, so the buffer holds the bare 32-byte
    // message.
    EXPECT_EQ(Bytes(buffer, buffer + 32), RealTimeTransaction(1));
    EXPECT_FALSE(engine.GetNetMessage(handle, buffer, sizeof buffer));
}

TEST_F(ReceiveTest, TwoFramesInOnePieceComeOutInTwoCallsAndLeaveTheLineIdle)
{
    PanelSends(Concat({ FrameOf(RealTimeTransaction(1)), FrameOf(AckFrom(5, 9)) }));
    // Right after bytes arrive the receive activity countdown is nonzero. Once both frames are
    // read it is back to zero, meaning the line is idle.
    EXPECT_NE(engine.ReceiveActivityCountdown(handle), 0);
    const auto messages = Drain();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], RealTimeTransaction(1));
    EXPECT_EQ(messages[1], AckFrom(5, 9));
    EXPECT_EQ(engine.ReceiveActivityCountdown(handle), 0);
}

TEST_F(ReceiveTest, FramesAcrossTheEndOfTheRingComeOutWholeAndInOrder)
{
    // 36-byte frames do not divide the 8192-byte ring, so frames straddle its end on every lap.
    std::vector<Bytes> received;
    int sequence = 0;
    // Six batches of 60 frames of 36 bytes each: 2160 bytes per batch and 12960 in all, which
    // wraps the ring. Each batch is drained before the next, so the ring never fills.
    for (int batch = 0; batch < 6; ++batch) {
        Bytes stream;
        for (int i = 0; i < 60; ++i) {
            // The sequence number runs across batches, so the final check catches reordering
            // between laps.
            const Bytes frame = FrameOf(RealTimeTransaction(sequence++));
            stream.insert(stream.end(), frame.begin(), frame.end());
        }
        PanelSends(stream);
        for (auto& message : Drain())
            received.push_back(std::move(message));
    }
    ASSERT_EQ(received.size(), 360u);
    for (int i = 0; i < 360; ++i)
        EXPECT_EQ(received[i], RealTimeTransaction(i)) << i;
}

TEST_F(ReceiveTest, GarbageBadCrcsAndBadTypesAreSkippedAndGoodMessagesKeptInOrder)
{
    Bytes badCrc = RealTimeTransaction(2);
    // Flipping a bit after the CRC was added leaves this frame failing only on its CRC.
    badCrc[10] ^= 0x01;
    Bytes badType = AckFrom(5, 1);
    // WithCrc makes the check valid again, so this frame fails only on its type.
    badType[3] = 198;
    badType = WithCrc(badType);
    // Order in the stream: one stray byte, a good Ack, a bad-CRC frame, three stray bytes, a good
    // real-time transaction, a bad-type frame, and another good one.
    PanelSends(Concat({ { 0x00 }, FrameOf(AckFrom(5, 12)), FrameOf(badCrc), { 0x11, 0x22, 0x33 },
        FrameOf(RealTimeTransaction(3)), FrameOf(badType), FrameOf(RealTimeTransaction(4)) }));

    const auto messages = Drain();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0], AckFrom(5, 12));
    EXPECT_EQ(messages[1], RealTimeTransaction(3));
    EXPECT_EQ(messages[2], RealTimeTransaction(4));

    const auto lines = TraceLines();
    EXPECT_TRUE(Contains(lines, "CH:1 Bad crc!Received "));
    EXPECT_TRUE(Contains(lines, "CH:1 Bad message type!Received "));
    // Stray bytes that are followed by a preamble are skipped without counting as a bad preamble.
    EXPECT_FALSE(Contains(lines, "Bad message preamble!"));
    EXPECT_EQ(engine.Channel(handle)->badPreambleCount, 0);
}

TEST_F(ReceiveTest, AMessageLongerThanTheBufferIsDroppedAndTheNextOneReturned)
{
    // A 1532-byte message from node 5 of type 70 with byte 2 0xFF; WithCrc then makes it longer
    // still.
    Bytes longest(1532, 0);
    longest[0] = PcNode;
    longest[1] = 5;
    longest[2] = 0xFF;
    longest[3] = 70;
    longest = WithCrc(longest);
    PanelSends(Concat({ FrameOf(longest), FrameOf(AckFrom(5, 70)) }));

    // A 132-byte buffer is too small, so the long message is dropped and the Ack after it is still
    // returned.
    const auto messages = Drain(132);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], AckFrom(5, 70));

    PanelSends(FrameOf(longest));
    // With the full-size buffer the same message comes out whole.
    const auto whole = Drain(MaxReceivedMessageLength);
    ASSERT_EQ(whole.size(), 1u);
    EXPECT_EQ(whole[0], longest);
}

TEST_F(ReceiveTest, BurstsLargerThanTheRingArriveWholeAndInOrder)
{
    // A Reader Status Report (type 22, 8 bytes) from node 5 carrying its number.
    auto numbered = [](int number) {
        return FrameOf(WithCrc({ PcNode, 5, static_cast<std::uint8_t>(number >> 8), 22,
            static_cast<std::uint8_t>(number), 9, 0, 0 }));
    };
    std::uint32_t random = 12345;
    auto noise = [&random](std::size_t count) {
        Bytes bytes(count);
        for (auto& byte : bytes) {
            // A linear congruential step with a fixed seed gives the same noise on every run. Only
            // the top byte of each step is used.
            random = random * 1664525u + 1013904223u;
            byte = static_cast<std::uint8_t>(random >> 24);
        }
        return bytes;
    };
    struct Case {
        const char* name;
        int frames;
        std::size_t noiseBefore;
    };
    // Two cases: 1000 frames back to back, and 200 frames each preceded by 100 noise bytes.
    for (const Case& burst : { Case { "frames back to back", 1000, 0 }, Case { "behind noise", 200, 100 } }) {
        Bytes stream;
        for (int i = 0; i < burst.frames; ++i)
            stream = Concat({ stream, noise(burst.noiseBefore), numbered(i) });
        // The stream must be longer than the ring, so the engine has to read while more bytes are
        // still waiting.
        ASSERT_GT(stream.size(), RxRing::Size);
        ASSERT_TRUE(tcp->Send(stream));
        // The host polls while the event loop runs, as the pump does.
        std::vector<int> numbers;
        std::uint8_t buffer[MaxReceivedMessageLength];
        // WaitFor's result is not checked here; the ASSERT_EQ below reports any shortfall with the
        // case name.
        WaitFor([&] {
            while (engine.GetNetMessage(handle, buffer, sizeof buffer))
                numbers.push_back(buffer[2] * 256 + buffer[4]);
            return numbers.size() >= static_cast<std::size_t>(burst.frames);
        });
        ASSERT_EQ(numbers.size(), static_cast<std::size_t>(burst.frames)) << burst.name;
        for (int i = 0; i < burst.frames; ++i)
            ASSERT_EQ(numbers[i], i) << burst.name;
    }
}

TEST_F(ReceiveTest, WhatThePanelSentBeforeItClosedIsStillHandedOut)
{
    Bytes stream;
    for (int i = 0; i < 300; ++i)
        stream = Concat({ stream, FrameOf(RealTimeTransaction(i)) });
    // 300 frames of 36 bytes make 10800 bytes, more than the ring holds.
    ASSERT_GT(stream.size(), RxRing::Size);
    ASSERT_TRUE(tcp->Send(stream));
    tcp->DropConnection();
    // Even with the channel reported closed, every frame the panel sent before dropping is still
    // returned.
    ASSERT_TRUE(WaitFor([&] { return !engine.IsChannelOpen(handle); }));
    EXPECT_FALSE(engine.getTcpConnectState(handle));

    const auto messages = Drain();
    ASSERT_EQ(messages.size(), 300u);
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(messages[i], RealTimeTransaction(i)) << i;
}

TEST_F(ReceiveTest, LineNoiseKeepsThePcsQueuedMessages)
{
    NetMessage request = Request(5, 21, engine.NetworkPasswordValue(handle));
    ASSERT_TRUE(engine.queMessage(handle, request));
    // Twelve bytes of 0x55 contain no preamble, so the ring is flushed and badPreambleCount rises
    // to 1. The queued request is untouched and still reaches the bus.
    PanelSends(Bytes(12, 0x55)); // no preamble anywhere: the ring is flushed
    std::uint8_t buffer[64];
    EXPECT_FALSE(engine.GetNetMessage(handle, buffer, sizeof buffer));
    EXPECT_EQ(engine.Channel(handle)->badPreambleCount, 1);
    EXPECT_TRUE(Contains(TraceLines(), "Bad message preamble!"));
    EXPECT_FALSE(engine.txQueEmpty(handle));
    EXPECT_TRUE(WaitForMessages(bus, 1));
    EXPECT_EQ(bus.Received()[0].bytes[3], 21);
}

// Three flushes in a row make GetComPortState report down, while IsChannelOpen stays true.
TEST_F(EngineFixture, ThreeFlushesWithoutAGoodMessageTakeASerialChannelDown)
{
    engine.debugOn(1);
    const PortHandle handle = OpenPty();
    ASSERT_TRUE(engine.GetComPortState(handle));
    std::uint8_t buffer[64];
    auto noise = [&](const Bytes& bytes) {
        ASSERT_TRUE(pty->Send(bytes));
        // Waits for the ring to hold exactly these bytes, which assumes the previous step left it
        // empty.
        ASSERT_TRUE(WaitFor([&] { return engine.Channel(handle)->rx.Used() == bytes.size(); }));
        EXPECT_FALSE(engine.GetNetMessage(handle, buffer, sizeof buffer));
    };
    // A lone AA at the end may still start a frame: no flush.
    noise({ 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0xAA });
    EXPECT_EQ(engine.Channel(handle)->badPreambleCount, 0);
    // The lone trailing 0xAA is never flushed, so the ring is cleared here to let the exact-count
    // wait above work for the next noise.
    engine.ResetRxRing(handle);

    for (int flush = 1; flush <= 3; ++flush) {
        EXPECT_TRUE(engine.GetComPortState(handle)) << flush;
        // Twelve bytes of value 1, 2 and then 3; none is 0xAA, so each round is a full flush.
        noise(Bytes(12, static_cast<std::uint8_t>(flush)));
        EXPECT_EQ(engine.Channel(handle)->badPreambleCount, flush);
    }
    EXPECT_FALSE(engine.GetComPortState(handle));
    EXPECT_TRUE(engine.IsChannelOpen(handle));

    // A good message clears the count; so does the next port open.
    EXPECT_TRUE(engine.SetComPortState(handle, 0));
    EXPECT_TRUE(engine.SetComPortState(handle, 1));
    EXPECT_TRUE(engine.GetComPortState(handle));
}

// ---- Rules that depend on the quiet time, on the in-memory port with a test time source ----

class QuietLineTest : public ::testing::Test {
protected:
    // The timing thread reads `now`, which starts at the clock's zero and moves only when a test
    // adds to it, so quiet-time rules can be checked to the millisecond.
    QuietLineTest()
        : engine(host)
    {
        engine.InitNetworkCom();
        engine.TimingThread().SetTimeSource([this] { return now; });
        engine.debugOn(1);
        handle = engine.SetupTALVEXComOpen("pw", 1, 9600, "", "", 0, 1);
        // The first in-memory port the host created, which is the one this open made; tests inject
        // bytes into it directly.
        port = host.ports.at(0);
        // Discards the lines written during the open.
        while (engine.getNextDebugStr()) { }
    }

    sim::MemoryEngineHost host;
    TQVProtocolForm engine;
    std::chrono::steady_clock::time_point now {};
    PortHandle handle = 0;
    sim::MemoryPort* port = nullptr;
};

TEST_F(QuietLineTest, APartialFrameIsDroppedOnceTheLineIsQuietAndWhatFollowsComesOut)
{
    // Type 76 announcing 255 more bytes that never come, then three good frames; nothing to send.
    const Bytes partial { 0xAA, 0x55, 0xAA, 0x05, 0x02, 0x05, 0xFF, 0x4C };
    port->Inject(Concat({ partial, FrameOf(AckFrom(5, 1)), FrameOf(AckFrom(5, 2)), FrameOf(AckFrom(5, 3)) }));
    std::uint8_t buffer[64];
    EXPECT_FALSE(engine.GetNetMessage(handle, buffer, sizeof buffer)); // bytes still arriving
    // The 8-byte partial plus three framed Acks of 10 bytes each (4 framing bytes and 6 message
    // bytes) make 38.
    EXPECT_EQ(engine.Channel(handle)->rx.Used(), 8u + 3 * 10);

    // At 79 ms of quiet the partial is still kept; at 80 ms it is dropped and the three Acks
    // behind it come out, one per call.
    now += std::chrono::milliseconds(79);
    EXPECT_FALSE(engine.GetNetMessage(handle, buffer, sizeof buffer));
    now += std::chrono::milliseconds(1);
    std::vector<int> acked;
    for (int call = 0; call < 10; ++call) {
        if (engine.GetNetMessage(handle, buffer, sizeof buffer))
            acked.push_back(buffer[2]);
    }
    EXPECT_EQ(acked, (std::vector<int> { 1, 2, 3 }));
    // Nothing was queued, so the channel does not arm a send.
    EXPECT_FALSE(engine.Channel(handle)->sendArmed);
    // The trace reports the 38 bytes that were in the ring when the timeout dropped the partial.
    EXPECT_EQ(std::string(engine.getNextDebugStr()), "CH:1 Incomplete message timeout!Received 38 bytes");
}

TEST_F(QuietLineTest, BytesStillInThePortAreNotAQuietLine)
{
    // More than the ring holds, read long after it came: the frame cut at the end of the ring is
    // completed from the port, not dropped as stale.
    Bytes stream;
    for (int i = 0; i < 300; ++i)
        stream = Concat({ stream, FrameOf(RealTimeTransaction(i)) });
    port->Inject(stream);
    // The ring takes at most Size - 1 bytes; the rest stays in the port's input buffer.
    EXPECT_EQ(engine.Channel(handle)->rx.Used(), RxRing::Size - 1);
    EXPECT_EQ(port->InBuffUsed(), stream.size() - (RxRing::Size - 1));
    // One second is far past the 80 ms quiet time, yet the frame cut at the ring's end must not be
    // dropped, because more bytes are still waiting in the port.
    now += std::chrono::seconds(1);

    std::uint8_t buffer[64];
    for (int i = 0; i < 300; ++i) {
        ASSERT_TRUE(engine.GetNetMessage(handle, buffer, sizeof buffer)) << i;
        ASSERT_EQ(Bytes(buffer, buffer + 32), RealTimeTransaction(i)) << i;
    }
    EXPECT_FALSE(engine.GetNetMessage(handle, buffer, sizeof buffer));
    // No line may report an incomplete-message timeout or a CRC failure.
    while (const char* line = engine.getNextDebugStr()) {
        EXPECT_EQ(std::string(line).find("Incomplete"), std::string::npos) << line;
        EXPECT_EQ(std::string(line).find("crc"), std::string::npos) << line;
    }
}

TEST_F(QuietLineTest, WhatCameBeforeThePeerClosedIsHandedOutUntilTheNextOpen)
{
    Bytes stream;
    for (int i = 0; i < 300; ++i)
        stream = Concat({ stream, FrameOf(RealTimeTransaction(i)) });
    port->Inject(stream);
    port->PeerClose();
    // A close by the peer marks the channel closed at once, but its unread bytes are kept.
    EXPECT_FALSE(engine.IsChannelOpen(handle));

    std::uint8_t buffer[64];
    ASSERT_TRUE(engine.GetNetMessage(handle, buffer, sizeof buffer));
    EXPECT_EQ(Bytes(buffer, buffer + 32), RealTimeTransaction(0));
    // An open starts afresh.
    ASSERT_TRUE(engine.SetComPortState(handle, 1));
    // Reopening with SetComPortState(1) throws away whatever was left unread.
    EXPECT_FALSE(engine.GetNetMessage(handle, buffer, sizeof buffer));

    port->Inject(stream);
    port->PeerClose();
    for (int i = 0; i < 300; ++i) {
        ASSERT_TRUE(engine.GetNetMessage(handle, buffer, sizeof buffer)) << i;
        ASSERT_EQ(Bytes(buffer, buffer + 32), RealTimeTransaction(i)) << i;
    }
    EXPECT_FALSE(engine.GetNetMessage(handle, buffer, sizeof buffer));
    // A close by the PC drops what is left.
    ASSERT_TRUE(engine.SetComPortState(handle, 1));
    port->Inject(stream);
    // A close by the PC, unlike a close by the peer, drops the unread bytes.
    ASSERT_TRUE(engine.SetComPortState(handle, 0));
    EXPECT_FALSE(engine.GetNetMessage(handle, buffer, sizeof buffer));
}

TEST_F(QuietLineTest, ACardStatusReportWithTenBytesWaitsEvenWhenQuietAndArmed)
{
    // Type 18 (card status) from node 5; only the first 10 framed bytes arrive at first.
    const Bytes frame = FrameOf(WithCrc({ 2, 5, 0, 18, 0, 1, 4, 0, 0, 0, 0, 0, 0, 0 }));
    port->Inject(Bytes(frame.begin(), frame.begin() + 10));
    now += std::chrono::milliseconds(100);
    NetMessage request = Request(5, 21, engine.NetworkPasswordValue(handle));
    ASSERT_TRUE(engine.queMessage(handle, request));
    // The tick, coming after 100 ms of quiet with a request queued, arms a send.
    host.Tick();
    ASSERT_TRUE(engine.Channel(handle)->sendArmed);
    std::uint8_t buffer[64];
    EXPECT_FALSE(engine.GetNetMessage(handle, buffer, sizeof buffer));
    // Even with the line quiet and a send armed, the 10-byte partial is kept, and the rest of the
    // frame completes it.
    EXPECT_EQ(engine.Channel(handle)->rx.Used(), 10u);
    port->Inject(Bytes(frame.begin() + 10, frame.end()));
    EXPECT_TRUE(engine.GetNetMessage(handle, buffer, sizeof buffer));
    EXPECT_EQ(buffer[3], 18);
}
