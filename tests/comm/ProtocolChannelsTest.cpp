// The channel table and the port life cycle, over real loopback sockets and a real pseudo-terminal.
#include "EngineFixture.h"

#include "comm/Crc16.h"
#include "sim/DeadEndPorts.h"

using namespace comm;
using namespace commtest;

TEST_F(EngineFixture, ATcpChannelOpensConnectsAndCloses)
{
    sim::TcpPanelSimulator tcp(bus);
    const PortHandle handle = OpenTcp(tcp);
    // The first channel of a fresh engine gets handle 1.
    EXPECT_EQ(handle, 1);
    EXPECT_TRUE(engine.GetComPortState(handle));
    EXPECT_TRUE(engine.IsChannelOpen(handle));
    EXPECT_EQ(engine.getTcpAddr(handle), "127.0.0.1");
    EXPECT_EQ(engine.getTcpPort(handle), std::to_string(tcp.Port()));
    EXPECT_FALSE(engine.getTCPError());

    // Closing frees the channel record, so state, open flag and address all reset, and the
    // simulator sees the socket close.
    engine.closeTALVEXCom(handle);
    EXPECT_FALSE(engine.GetComPortState(handle));
    EXPECT_FALSE(engine.IsChannelOpen(handle));
    EXPECT_EQ(engine.getTcpAddr(handle), std::nullopt);
    EXPECT_TRUE(tcp.WaitForDisconnected(10s));

    // The trace shows the port events whatever the trace flag.
    std::vector<std::string> lines;
    // getNextDebugStr hands out queued trace lines one at a time and returns null once none are
    // left.
    while (const char* line = engine.getNextDebugStr())
        lines.emplace_back(line);
    EXPECT_EQ(lines,
        (std::vector<std::string> { "TCP/IP port open with handel: 1",
            "TCP/IP socket connection established with handel: 1",
            "TCP/IP socket connection closed for handel: 1" }));
}

TEST_F(EngineFixture, ASerialChannelOpensOnAPseudoTerminalAndCloses)
{
    const PortHandle handle = OpenPty();
    ASSERT_EQ(handle, 1);
    EXPECT_TRUE(engine.GetComPortState(handle));
    EXPECT_EQ(engine.GetComPort(handle), PtyComNumber);
    EXPECT_EQ(engine.GetBaudrate(handle), 9600);
    EXPECT_EQ(std::string(engine.getNextDebugStr()), "Serial com port open with handel: 1");

    // SetComPortState closes the port with 0 or reopens it with 1 without giving up the handle,
    // and returns true when that succeeds.
    EXPECT_TRUE(engine.SetComPortState(handle, 0));
    EXPECT_FALSE(engine.GetComPortState(handle));
    EXPECT_TRUE(engine.SetComPortState(handle, 1));
    EXPECT_TRUE(engine.GetComPortState(handle));

    engine.closeTALVEXCom(handle);
    EXPECT_FALSE(engine.GetComPortState(handle));
    // A closed handle reports com port 0.
    EXPECT_EQ(engine.GetComPort(handle), 0);
}

TEST_F(EngineFixture, ASerialPortThatCannotOpenFreesItsHandle)
{
    vcl::Registry::WriteString("Com", "Port9", "/nonexistent/tty-for-test");
    // Registry entry Port9 points the open at a path that does not exist, so the open fails.
    EXPECT_EQ(engine.SetupTALVEXComOpen(Password, 9, 9600, "", "", 0, 1), OpenFailed);
    // The record was given back: the next open takes handle 1 again.
    EXPECT_EQ(engine.SetupTALVEXComOpen(Password, 9, 9600, "", "", 0, 0), 1);
}

TEST_F(EngineFixture, HandlesRunFrom1To99AndAFreedHandleIsReused)
{
    // With its open-now argument 0 a channel to port 1 never connects, so all 99 handles can be
    // taken without a listening peer.
    for (int expected = 1; expected <= 99; ++expected)
        ASSERT_EQ(engine.SetupTALVEXComOpen(Password, 0, 0, "127.0.0.1", "1", 1, 0), expected);
    // There is no handle 100, so the next open fails.
    EXPECT_EQ(engine.SetupTALVEXComOpen(Password, 0, 0, "127.0.0.1", "1", 1, 0), OpenFailed);

    engine.closeTALVEXCom(5);
    EXPECT_EQ(engine.getTcpPort(5), std::nullopt);
    // The freed handle 5 is handed out again, and the highest handle in use stays 99.
    EXPECT_EQ(engine.SetupTALVEXComOpen(Password, 0, 0, "127.0.0.1", "1", 1, 0), 5);
    EXPECT_EQ(engine.HighestHandle(), 99);
}

TEST_F(EngineFixture, AChannelOpenedLaterIsDownUntilItsPortIsOpened)
{
    sim::TcpPanelSimulator tcp(bus);
    const PortHandle handle
        = engine.SetupTALVEXComOpen(Password, 0, 0, "127.0.0.1", std::to_string(tcp.Port()), 1, 0);
    EXPECT_FALSE(engine.GetComPortState(handle));
    EXPECT_FALSE(engine.IsChannelOpen(handle));
    // The connect finishes after SetComPortState returns, so the state is polled.
    EXPECT_TRUE(engine.SetComPortState(handle, 1));
    EXPECT_TRUE(WaitFor([&] { return engine.GetComPortState(handle); }));
    EXPECT_TRUE(tcp.WaitForConnected(10s));
}

TEST_F(EngineFixture, ATcpPortTextThatIsNotANumberMeansPort10001)
{
    struct Case {
        const char* text;
        const char* port;
    };
    // Text that is not wholly a number in port range, such as 12x or 70000, falls back to 10001.
    for (const Case& c : { Case { "abc", "10001" }, Case { "", "10001" }, Case { "10002", "10002" },
             Case { "12x", "10001" }, Case { "70000", "10001" } }) {
        const PortHandle handle = engine.SetupTALVEXComOpen(Password, 0, 0, "127.0.0.1", c.text, 1, 0);
        EXPECT_EQ(engine.getTcpPort(handle), c.port) << c.text;
        engine.closeTALVEXCom(handle);
    }
}

TEST_F(EngineFixture, PeerDisconnectTakesTheTcpChannelDown)
{
    sim::TcpPanelSimulator tcp(bus);
    const PortHandle handle = OpenTcp(tcp);
    tcp.DropConnection();
    // When the peer drops the connection the engine closes the port on its own, which WaitFor
    // polls for.
    EXPECT_TRUE(WaitFor([&] { return !engine.GetComPortState(handle); }));
    EXPECT_FALSE(engine.IsChannelOpen(handle));
}

TEST_F(EngineFixture, ASocketErrorIsKeptPerChannel)
{
    sim::TcpPanelSimulator tcp(bus);
    const PortHandle good = OpenTcp(tcp);
    sim::RefusingPort refusing;
    const PortHandle refused
        = engine.SetupTALVEXComOpen(Password, 0, 0, "127.0.0.1", std::to_string(refusing.Port()), 1, 1);
    ASSERT_NE(refused, OpenFailed);
    EXPECT_TRUE(WaitFor([&] { return engine.getTCPError(refused); }));
    EXPECT_FALSE(engine.getTCPError(good));
    // Without a handle, getTCPError reports whether any channel has an error, so closing the
    // refused channel clears it.
    EXPECT_TRUE(engine.getTCPError());
    EXPECT_TRUE(engine.GetComPortState(good));

    engine.closeTALVEXCom(refused);
    EXPECT_FALSE(engine.getTCPError());
}

TEST_F(EngineFixture, PasswordValuesFollowTheChannelAndTheLastOpened)
{
    const PortHandle a = engine.SetupTALVEXComOpen("A", 0, 0, "127.0.0.1", "1", 1, 0);
    const PortHandle b
        = engine.SetupTALVEXComOpen(std::string(FactoryDefaultPassword), 0, 0, "127.0.0.1", "1", 1, 0);
    EXPECT_EQ(engine.NetworkPasswordValue(a), NetworkPasswordValueOf("A"));
    // AllChannels gives the value of the password last opened or set: the factory default after b
    // opens, then B after SetNetworkPassword.
    EXPECT_EQ(engine.NetworkPasswordValue(AllChannels), NetworkPasswordValueOf(FactoryDefaultPassword));
    EXPECT_EQ(engine.getAsciiPassStr(a), "A");
    EXPECT_FALSE(engine.defaultPass(a));
    EXPECT_TRUE(engine.defaultPass(b));

    engine.SetNetworkPassword(b, "B");
    EXPECT_FALSE(engine.defaultPass(b));
    EXPECT_EQ(engine.NetworkPasswordValue(AllChannels), NetworkPasswordValueOf("B"));
    // An unknown handle gives an empty password text and does not count as the default.
    EXPECT_EQ(engine.getAsciiPassStr(42), "");
    EXPECT_FALSE(engine.defaultPass(42));
}
