// Where the communication library's build of the engine differs from the program's: the receive length
// rules, the gateway channel's wait for a quiet line, the port event lines and the pass-through text
// line. On the in-memory port with a test time source for the line's quiet time.
#include "ReceiveHelpers.h"

#include "comm/TQVProtocolForm.h"
#include "sim/MemoryPort.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace comm;
using namespace commtest;
using namespace std::chrono_literals;

namespace {

class EngineBuildTest : public ::testing::TestWithParam<EngineBuild> {
protected:
    EngineBuildTest()
        : engine(host)
    {
        engine.SetBuild(GetParam());
        engine.InitNetworkCom();
        engine.TimingThread().SetTimeSource([this] { return now; });
        engine.debugOn(1);
    }

    PortHandle Open(std::uint8_t tcp)
    {
        const PortHandle handle = engine.SetupTALVEXComOpen("pw", 1, 9600, "127.0.0.1", "10001", tcp, 1);
        port = host.ports.back();
        return handle;
    }

    std::vector<std::string> Lines()
    {
        std::vector<std::string> lines;
        while (const char* line = engine.getNextDebugStr())
            lines.emplace_back(line);
        return lines;
    }

    bool Library() const { return GetParam() == EngineBuild::Library; }

    sim::MemoryEngineHost host;
    TQVProtocolForm engine;
    std::chrono::steady_clock::time_point now {};
    sim::MemoryPort* port = nullptr;
};

Bytes Message(std::size_t length, std::uint8_t type, std::uint8_t flags = 0)
{
    Bytes message(length, 0);
    message[0] = PcNode;
    message[1] = 5;
    message[2] = flags;
    message[3] = type;
    return WithCrc(message);
}

TEST_P(EngineBuildTest, EachBuildFramesTheMessageTypesItKnows)
{
    const PortHandle handle = Open(0);
    // A TCP/IP report (87), a firmware block (10) with 5 data bytes in the program's rule, type 200,
    // and an output configuration (70) with bit 7 and 3 in byte [2].
    const bool library = Library();
    const Bytes tcpReport = Message(88, MessageType::TcpReport);
    const Bytes firmware = Message(library ? 8 : 17, MessageType::DownloadReaderSw, 5);
    const Bytes serial = Message(18, MessageType::SetSerialNumber);
    const Bytes outputs = Message(library ? 20 : 44, MessageType::SetOutputConfig, 0x83);
    port->Inject(Concat({ FrameOf(tcpReport), FrameOf(firmware), FrameOf(serial), FrameOf(outputs) }));

    std::vector<std::pair<int, std::size_t>> taken;
    std::uint8_t buffer[MaxReceivedMessageLength];
    for (int call = 0; call < 8; ++call) {
        std::size_t length = 0;
        if (engine.GetNetMessage(handle, buffer, sizeof buffer, &length))
            taken.emplace_back(buffer[3], length);
    }
    using Taken = std::vector<std::pair<int, std::size_t>>;
    if (library)
        EXPECT_EQ(taken, (Taken { { 10, 8 }, { 200, 18 }, { 70, 20 } })); // the TCP/IP report never comes
    else
        EXPECT_EQ(taken, (Taken { { 87, 88 }, { 10, 17 }, { 200, 18 }, { 70, 44 } }));
}

TEST_P(EngineBuildTest, AGatewayChannelSendsAtOnceOnlyInTheProgram)
{
    const PortHandle handle = Open(1);
    engine.Channel(handle)->gatewayOn = true;
    const Bytes byte { 0x00 };
    port->Inject(byte); // the line is busy: its quiet time starts now
    port->TakeWritten();
    NetMessage request(8);
    request.SetHeader(5, PcNode, 0, 7);
    ASSERT_TRUE(engine.queMessage(handle, request));

    host.Tick();
    host.Tick();
    EXPECT_EQ(port->TakeWritten().empty(), Library());
    now += 80ms; // quiet at last
    host.Tick();
    host.Tick();
    EXPECT_TRUE(engine.txQueEmpty(handle));
}

TEST_P(EngineBuildTest, PortEventsHaveEachBuildsLines)
{
    const PortHandle handle = Open(1);
    engine.closeTALVEXCom(handle);
    using Lines_ = std::vector<std::string>;
    if (Library())
        EXPECT_EQ(Lines(), Lines_ { "TCP connection established with handel: 1" });
    else
        EXPECT_EQ(Lines(),
            (Lines_ { "TCP/IP port open with handel: 1",
                "TCP/IP socket connection established with handel: 1",
                "TCP/IP socket connection closed for handel: 1" }));
}

TEST_P(EngineBuildTest, APassThroughTextIsDescribedWithItsText)
{
    const PortHandle handle = Open(0);
    Lines();
    Bytes text = Message(6 + 6, MessageType::PassThroughText, 6);
    std::copy_n("hello", 5, text.begin() + 4);
    port->Inject(FrameOf(WithCrc(text)));
    std::uint8_t buffer[MaxReceivedMessageLength];
    ASSERT_TRUE(engine.GetNetMessage(handle, buffer, sizeof buffer));
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_THAT(lines[0], ::testing::EndsWith(Library() ? " - Text: hello" : " hello"));
}

INSTANTIATE_TEST_SUITE_P(Builds, EngineBuildTest,
    ::testing::Values(EngineBuild::Program, EngineBuild::Library),
    [](const auto& info) { return info.param == EngineBuild::Library ? "Library" : "Program"; });

} // namespace
