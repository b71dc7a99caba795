// The C functions of the program (TalvexCom.h) against the simulator: each reaches the engine with its
// arguments in the right places, and nothing is reached before InitNetworkCom.
#include "DialogueHost.h"

#include "comm/MessageTypes.h"
#include "comm/TalvexCom.h"
#include "comm/TalvexComEngine.h"
#include "platform/vcl/Wait.h"
#include "sim/PanelGateway.h"
#include "sim/TcpPanelSimulator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace comm;
using namespace commtest;
using namespace std::chrono_literals;

namespace {

constexpr char Password[] = "Secret1";

class TalvexComTest : public ::testing::Test {
protected:
    TalvexComTest()
        : engine(host)
    {
        engine.InitNetworkCom();
        bus.SetPassword(Password);
        host.Watch(tcp);
        UseTalvexComEngine(&engine);
    }
    ~TalvexComTest() override { UseTalvexComEngine(nullptr); }

    int Open()
    {
        const std::string port = std::to_string(tcp.Port());
        const int handle = SetupTALVEXComOpen(Password, 0, 0, "127.0.0.1", port.c_str(), 1, 1);
        EXPECT_GE(handle, 1);
        EXPECT_TRUE(vcl::WaitUntil([&] { return getTcpConnectState(handle) != 0; }, 30000));
        EXPECT_TRUE(tcp.WaitForConnected(10s));
        return handle;
    }

    // Every trace line waiting, oldest first.
    static std::vector<std::string> TraceLines()
    {
        std::vector<std::string> lines;
        while (const char* line = getNextDebugStr())
            lines.emplace_back(line);
        return lines;
    }

    static bool TraceHas(const std::string& text)
    {
        const auto lines = TraceLines();
        return std::ranges::any_of(
            lines, [&](const std::string& line) { return line.find(text) != std::string::npos; });
    }

    // The messages the panels received, waiting (bounded) for count of them.
    std::vector<sim::ReceivedMessage> Received(std::size_t count)
    {
        vcl::WaitUntil([&] { return bus.ReceivedCount() >= count; }, 30000);
        return bus.Received();
    }

    DialogueHost host;
    sim::PanelBus bus;
    sim::PanelGateway gateway { sim::PanelGateway::Script {} };
    sim::TcpPanelSimulator tcp { bus };
    TQVProtocolForm engine;
};

TEST(TalvexComWithoutEngine, EveryFunctionGivesItsFailureValue)
{
    ASSERT_EQ(TalvexComEngine(), nullptr);
    EXPECT_EQ(SetupTALVEXComOpen(Password, 1, 9600, "", "", 0, 1), 0xFFFF);
    unsigned char buffer[132];
    EXPECT_EQ(GetNetMessage(1, buffer), 0);
    EXPECT_EQ(getNextDebugStr(), nullptr);
    EXPECT_EQ(getTcpAddr(1), nullptr);
    EXPECT_STREQ(gatewayVersion(1), "");
    TxRequestConfig(1, 5); // reaches nothing, and does not crash
    // calc_crc16 needs no engine.
    const unsigned char bytes[] = { 0x31, 0x32, 0x33 };
    EXPECT_EQ(calc_crc16(bytes, 3), 0x9752);
}

TEST_F(TalvexComTest, BuildersPutTheirArgumentsInTheirPlaces)
{
    const int handle = Open();
    TxSetDoorMode(handle, 5, 3, 0);
    TxPCServerStatus(handle, 5, 1, 1, "1234");
    TxPCServerStatus(handle, 5, 1, 1, "AB12");
    TxPCServerStatus(handle, 0, 1, 1, "1234");
    TxSetCardStatus(handle, 5, 0x0102, 0, 4, reinterpret_cast<const unsigned char*>("\x11\x22\x33"), 0, 0);
    const unsigned char config[12] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 };
    TxSetConfig(handle, 5, 0x40, config);

    const auto received = Received(5);
    ASSERT_EQ(received.size(), 5u); // the card status with first card 0 sent nothing
    EXPECT_EQ(received[0].bytes[3], 23);
    EXPECT_EQ(received[0].bytes[7], 3);
    EXPECT_EQ(received[0].bytes[6], 0);
    EXPECT_EQ(received[1].bytes[6], 0xC1);
    EXPECT_EQ(received[1].bytes[7], 1234 % 256);
    EXPECT_EQ(received[2].bytes[6], 0xC0);
    EXPECT_EQ(received[2].bytes[7], 0);
    EXPECT_EQ(received[3].bytes[6], 0xC0);
    EXPECT_EQ(received[3].bytes[7], 0);
    EXPECT_EQ(received[4].bytes[2], 0x40);
    EXPECT_EQ(std::vector<std::uint8_t>(received[4].bytes.begin() + 6, received[4].bytes.begin() + 16),
        std::vector<std::uint8_t>(config, config + 10));
    for (const auto& message : received)
        EXPECT_TRUE(message.passwordOk);
}

TEST_F(TalvexComTest, QueuedRequestsAreAnsweredThroughGetNetMessage)
{
    bus.SetResponder([](const sim::ReceivedMessage& request) {
        std::vector<sim::Bytes> answers;
        if (request.bytes[3] == MessageType::RequestConfiguration) // answer with an Ack of it
            answers.push_back(
                { 2, request.bytes[0], MessageType::RequestConfiguration, MessageType::Ack, 0, 0 });
        return answers;
    });
    const int handle = Open();
    debugOn(1);
    unsigned char request[8] = { 5, 2, 0, 7, 0, 0 };
    const std::uint16_t value = engine.NetworkPasswordValue(static_cast<PortHandle>(handle));
    request[4] = static_cast<unsigned char>(value >> 8);
    request[5] = static_cast<unsigned char>(value);
    queMessage(handle, request, sizeof request);
    EXPECT_EQ(calc_crc16(request, 6), request[6] * 256 + request[7]); // the CRC went into the caller's copy

    unsigned char reply[132] = {};
    EXPECT_TRUE(vcl::WaitUntil([&] { return GetNetMessage(handle, reply) != 0; }, 30000));
    EXPECT_EQ(reply[1], 5);
    EXPECT_EQ(reply[3], 4);
    EXPECT_EQ(txQueEmpty(handle), 1);
    EXPECT_EQ(getTxLightStatus(), 1);
    EXPECT_EQ(getTxLightStatus(), 0);
    const char* line = getNextDebugStr();
    ASSERT_NE(line, nullptr);

    closeTALVEXCom(handle);
    EXPECT_EQ(getTcpAddr(handle), nullptr);
    EXPECT_EQ(GetComPortState(handle), 0);
}

TEST_F(TalvexComTest, TheGatewaysTypeVersionAndSerialNumberReadBack)
{
    tcp.SetFrontEnd(&gateway);
    const int handle = Open();
    EXPECT_EQ(gatwayType(handle), NoGatewayLogonYet);
    ASSERT_EQ(connect2Gateway(handle), 1);
    EXPECT_EQ(gatwayOn(handle), 1);
    EXPECT_EQ(gwConnInProg(handle), 0);
    EXPECT_EQ(gatwayType(handle), 1);
    EXPECT_STREQ(gatewayVersion(handle), "2.10");
    EXPECT_STREQ(gatewaySerialNumber(handle), "A123456");
    shutdownGateway(handle);
    EXPECT_EQ(gatwayOn(handle), 0);
}

TEST_F(TalvexComTest, WaitMultiStrNumbersTheFirstTextToArrive)
{
    const int handle = Open();
    setGwConnInProg(handle, 1);
    tcp.Send({ 'N', 'O', ' ', 'C', 'A', 'R', 'R', 'I', 'E', 'R', '\r' });
    EXPECT_EQ(waitMultiStr(handle, "OK^NO CARRIER", 36), 2);
    // Nothing more comes: 0 at the time-out (a short one: this wait runs on the port's own clock).
    EXPECT_EQ(waitMultiStr(handle, "OK^NO CARRIER", 1), 0);
    comOutput(handle, "AT\r");
    comOutputChar(handle, 'X');
    EXPECT_TRUE(bus.WaitForBytes(4, 10s));
    const sim::Bytes written = bus.RawReceived();
    EXPECT_EQ(std::string(written.begin(), written.end()), "AT\rX");
}

TEST_F(TalvexComTest, TheTraceRingLosesOnlyItsOldestLine)
{
    // 33 refusals, one a handle, while nothing reads the trace.
    for (int handle = 1; handle <= 33; ++handle)
        TxRequestConfig(handle, 250);
    const auto lines = TraceLines();
    ASSERT_EQ(lines.size(), 32u);
    EXPECT_TRUE(lines.front().starts_with("CH:2 TxRequestConfig refused")) << lines.front();
    EXPECT_TRUE(lines.back().starts_with("CH:33 TxRequestConfig refused")) << lines.back();
}

TEST_F(TalvexComTest, ANewNetworkPasswordIsTakenOnlyWhenItsMessageWasQueued)
{
    const int handle = Open();
    const talvex_word current = engine.NetworkPasswordValue(static_cast<PortHandle>(handle));

    // A gateway logon under way refuses the message: the channel keeps the password the panels know.
    setGwConnInProg(handle, 1);
    TxSetNwPassword(handle, 5, current, "Other22");
    EXPECT_STREQ(getAsciiPassStr(handle), Password);
    setGwConnInProg(handle, 0);
    TxRequestStatus(handle, 5);
    auto received = Received(1);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].bytes[3], 21);
    EXPECT_TRUE(received[0].passwordOk);

    // Queued: sent with the current value, and the channel takes the new password.
    TxSetNwPassword(handle, 5, current, "Other22");
    received = Received(2);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[1].bytes[3], 30);
    EXPECT_TRUE(received[1].passwordOk);
    EXPECT_STREQ(getAsciiPassStr(handle), "Other22");

    // A dropped link sends nothing and keeps the password too.
    SetComPortState(handle, 0);
    TxSetNwPassword(handle, 5, current, "Third33");
    EXPECT_STREQ(getAsciiPassStr(handle), "Other22");
}

TEST_F(TalvexComTest, UnsafeArgumentsAreRefusedWithATraceLine)
{
    const int handle = Open();
    debugOn(1);
    TraceLines();

    // A phone number that would give the modem further commands: nothing reaches the line.
    EXPECT_EQ(dialModem(handle, "555\rAT&F&W\rATDT 0900"), 0);
    EXPECT_TRUE(TraceHas("dialModem refused: a control character in the phone number"));
    comOutputChar(handle, 'Z');
    ASSERT_TRUE(bus.WaitForBytes(1, 10s));
    EXPECT_EQ(bus.RawReceived(), sim::Bytes { 'Z' });

    // A message shorter than a header and its CRC: refused, and the caller's bytes are left alone.
    unsigned char tooShort[5] = { 5, 2, 0, 21, 0x77 };
    queMessage(handle, tooShort, sizeof tooShort);
    EXPECT_EQ(tooShort[3], 21);
    EXPECT_EQ(tooShort[4], 0x77);
    EXPECT_EQ(txQueEmpty(handle), 1);
    EXPECT_TRUE(TraceHas("queMessage refused: a message of 5 bytes"));

    // Baud rates of 0 and less.
    const int serial = SetupTALVEXComOpen(Password, 1, 9600, "", "", 0, 0);
    ASSERT_NE(serial, 0xFFFF);
    for (const int baud : { 0, -9600 }) {
        SetBaudrate(serial, baud);
        EXPECT_EQ(GetBaudrate(serial), 9600) << baud;
        EXPECT_TRUE(TraceHas("SetBaudrate refused: baud rate " + std::to_string(baud))) << baud;
        EXPECT_EQ(SetupTALVEXComOpen(Password, 1, baud, "", "", 0, 0), 0xFFFF) << baud;
        EXPECT_TRUE(TraceHas("SetupTALVEXComOpen refused: baud rate " + std::to_string(baud))) << baud;
    }

    // A password longer than Set Network Password carries: refused, and the trace never shows it.
    constexpr char longPassword[] = "Sixteen-letters!";
    EXPECT_EQ(SetupTALVEXComOpen(longPassword, 1, 9600, "", "", 0, 0), 0xFFFF);
    const auto lines = TraceLines();
    EXPECT_TRUE(std::ranges::any_of(lines, [](const std::string& line) {
        return line == "SetupTALVEXComOpen refused: network password longer than 15 characters";
    }));
    for (const auto& line : lines)
        EXPECT_EQ(line.find(longPassword), std::string::npos) << line;
    EXPECT_EQ(SetupTALVEXComOpen("Fifteen-letters", 1, 9600, "", "", 0, 0), serial + 1);
}

} // namespace
