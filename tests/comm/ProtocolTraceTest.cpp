// The trace lines and the line lights, on the in-memory port (a fixed time of day: 13:05:09.042).
#include "ReceiveHelpers.h"

#include "comm/TQVProtocolForm.h"
#include "sim/MemoryPort.h"

#include <gtest/gtest.h>
#include <string>

using namespace comm;
using namespace commtest;

namespace {

class TraceTest : public ::testing::Test {
protected:
    // Opens one channel on the in-memory host with tracing on and discards the lines the open
    // produced.
    TraceTest()
        : engine(host)
    {
        engine.InitNetworkCom();
        engine.debugOn(1);
        handle = engine.SetupTALVEXComOpen("pw", 1, 9600, "", "", 0, 1);
        port = host.ports.at(0);
        Lines();
    }

    std::vector<std::string> Lines()
    {
        std::vector<std::string> lines;
        while (const char* line = engine.getNextDebugStr())
            lines.emplace_back(line);
        return lines;
    }

    // The line describing one received message.
    std::string Describe(const Bytes& message)
    {
        port->Inject(FrameOf(WithCrc(message)));
        std::uint8_t buffer[MaxReceivedMessageLength];
        EXPECT_TRUE(engine.GetNetMessage(handle, buffer, sizeof buffer));
        const auto lines = Lines();
        // Exactly one line is expected; otherwise the "<n lines>" text puts the count into the
        // failed comparison.
        return lines.size() == 1 ? lines[0] : "<" + std::to_string(lines.size()) + " lines>";
    }

    sim::MemoryEngineHost host;
    TQVProtocolForm engine;
    PortHandle handle = 0;
    sim::MemoryPort* port = nullptr;
};

} // namespace

TEST_F(TraceTest, DescribesEachReceivedMessage)
{
    struct Case {
        Bytes message;
        std::string line;
    };
    Bytes rtFromPc(32, 0), rtFromPanel(32, 0), event(40, 0), wireless(40, 0), wirelessOther(40, 0);
    // Byte 0 is 0 here, which the trace shows as Replicated from PC; rtFromPanel has byte 0 set to
    // 2 and gets the plain description.
    rtFromPc[1] = 2, rtFromPc[3] = MessageType::RealTimeTransaction;
    rtFromPanel[0] = 2, rtFromPanel[1] = 5, rtFromPanel[3] = MessageType::RealTimeTransaction;
    event[0] = 2, event[1] = 7, event[3] = MessageType::InputEventReport;
    wireless[0] = 2, wireless[1] = 7, wireless[2] = 1, wireless[3] = MessageType::WirelessReport;
    wirelessOther[0] = 2, wirelessOther[1] = 7, wirelessOther[2] = 5,
    wirelessOther[3] = MessageType::WirelessReport;
    // The "at" prefix pads the channel to two digits (CH:01), while the error lines in the other
    // tests use CH:1.
    const std::string at = "13:05:09.042 CH:01 ";
    // Type 4 is called Suspend (0x8C) or Unsuspend (0x0C) only when byte 0 is 0; with destination
    // 2 the same byte 2 values, and 0xC2, show as Ack, and 0x93 shows as Cancel. The card status
    // pkt field is bytes 4 and 5 as a big-endian number: 0x01,0x02 gives 258. The reader status
    // door state follows byte 5. Type 76 prints its text from byte 4. A wireless report with byte
    // 2 set to 5 prints nothing after "typ:".
    const Case cases[] = {
        { { 0, 2, 0x8C, 4, 0, 0 }, at + "000<-002 typ:Suspend" },
        { { 0, 2, 0x0C, 4, 0, 0 }, at + "000<-002 typ:Unsuspend" },
        { { 2, 5, 0x93, 4, 0, 0 }, at + "002<-005 typ:Cancel" },
        { { 2, 5, 0x0C, 4, 0, 0 }, at + "002<-005 typ:4,  Ack" },
        { { 2, 0, 0x8C, 4, 0, 0 }, at + "002<-000 typ:4,  Ack" },
        { { 2, 5, 0xC2, 4, 0, 0 }, at + "002<-005 typ:4,  Ack" },
        { rtFromPc, at + "000<-002 typ:12, Real Time Transaction - Replicated from PC" },
        { rtFromPanel, at + "002<-005 typ:12, Real Time Transaction" },
        { { 2, 5, 0, 18, 0x01, 0x02, 0, 0, 0, 0, 0, 0 },
            at + "002<-005 typ:18, Card Status Report pkt:00258" },
        { { 2, 5, 0, 22, 0, 0x0E, 0, 0 },
            at + "002<-005 typ:22, Reader Status Report - Door state: Active (Normal)" },
        { { 2, 5, 0, 22, 0, 0xF5, 0, 0 },
            at + "002<-005 typ:22, Reader Status Report - Door state: User defined" },
        { { 2, 5, 0, 22, 0, 0x03, 0, 0 },
            at + "002<-005 typ:22, Reader Status Report - Door state: Unknown" },
        { { 2, 5, 4, 76, 'H', 'i', '!', 0, 0, 0 }, at + "002<-005 typ:76,  Hi!" },
        { event, at + "002<-007 typ:189, Input Event report" },
        { wireless, at + "002<-007 typ:194, Wireless command report" },
        { wirelessOther, at + "002<-007 typ:" },
        { { 2, 9, 0, 57, 0, 0, 1, 2, 3, 4, 5, 6, 0, 0 }, at + "002<-009 typ:57, Time-Date report" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Describe(c.message), c.line);
}

// With tracing off, receiving a message writes no line, but a close and an open still write their
// lines, spelled as the engine produces them.
TEST_F(TraceTest, WithTheTraceOffOnlyPortEventsAreWritten)
{
    engine.debugOn(0);
    port->Inject(FrameOf(AckFrom(5, 12)));
    std::uint8_t buffer[64];
    EXPECT_TRUE(engine.GetNetMessage(handle, buffer, sizeof buffer));
    engine.SetComPortState(handle, 0);
    engine.SetComPortState(handle, 1);
    EXPECT_EQ(Lines(),
        (std::vector<std::string> {
            "Serial connection closed for handel: 1", "Serial com port open with handel: 1" }));
}

TEST_F(TraceTest, ADumpShowsTheHeadingAndAsManyBytesAsTheLineHolds)
{
    Bytes bad = RealTimeTransaction(1);
    // Corrupting the last byte breaks the CRC.
    bad[31] ^= 0xFF;
    Bytes stream = FrameOf(bad);
    // The 0x01 padding brings the stream to 120 bytes with no further preamble, so the whole
    // stream is reported and dumped.
    stream.resize(120, 0x01); // no preamble after the bad frame
    port->Inject(stream);
    std::uint8_t buffer[64];
    EXPECT_FALSE(engine.GetNetMessage(handle, buffer, sizeof buffer));
    const auto lines = Lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "CH:1 Bad crc!Received 120 bytes");
    // Each byte takes two lowercase hex characters, so 99 bytes make 198 characters, the most that
    // fits in a 199-character line. The dump starts with the frame's own first bytes.
    EXPECT_EQ(lines[1].size(), 198u); // 99 bytes: all a 199-character line can hold
    EXPECT_EQ(lines[1].substr(0, 12), "aa55aa050205");
}

// 31 unread lines are all kept in the order they were added.
TEST_F(TraceTest, KeepsThirtyOneUnreadLinesInOrder)
{
    for (int i = 0; i < 31; ++i)
        engine.AddDebugLine("line " + std::to_string(i));
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 31u);
    for (int i = 0; i < 31; ++i)
        EXPECT_EQ(lines[i], "line " + std::to_string(i));
    engine.AddDebugLine(std::string(300, 'x'));
    // A 300-character line is cut to 199 characters.
    EXPECT_EQ(std::string(engine.getNextDebugStr()).size(), 199u);
}

// Each light reads true once after traffic and false on the next read, because reading clears it.
TEST_F(TraceTest, LightsAreClearedWhenRead)
{
    EXPECT_FALSE(engine.getRxLightStatus());
    port->Inject(FrameOf(AckFrom(5, 12)));
    EXPECT_TRUE(engine.getRxLightStatus());
    EXPECT_FALSE(engine.getRxLightStatus());

    // sendMessage writes right away: the port sees the framed bytes with no queue or back-off in
    // between.
    engine.sendMessage(handle, AckFrom(2, 12).data(), 6);
    EXPECT_EQ(port->TakeWritten(), FrameOf(AckFrom(2, 12)));
    EXPECT_TRUE(engine.getTxLightStatus());
    EXPECT_FALSE(engine.getTxLightStatus());
}
