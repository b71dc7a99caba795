// The panel utility's build of the engine through its C functions, against the simulated panel over a
// loopback TCP channel: each builder's exact frame on the wire, the reset queued like every request, and
// the receive length rules of the build.
#include "EngineFixture.h"
#include "ReceiveHelpers.h"

#include "comm/Crc16.h"
#include "comm/TalvexCom.h"
#include "comm/TalvexComEngine.h"
#include "comm/UtilitySettings.h"
#include "platform/vcl/Clock.h"
#include "sim/ExtendedPanel.h"

#include <functional>
#include <string>

using namespace comm;
using namespace commtest;

namespace {

// Drives the utility build through the fixture's engine. The constructor sets the engine to
// EngineBuild::Utility, hands it to the C functions and opens it over the simulator's TCP channel.
// A builder call only queues its message. Transmit then steps a test clock by the random-wait
// interval until the queue empties, and the wire bytes are compared with a frame built by hand
// through Expected and FrameOf. The later tests let an ExtendedPanel answer, or push raw frames
// with tcp.Send, and collect what the engine passes up through GetNetMessage.
const std::uint16_t ChannelValue = NetworkPasswordValueOf(Password);

Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A message to node 0 from the PC: header, the channel's password value, then data, then room for the
// CRC; length is the total.
Bytes Expected(std::uint8_t type, std::size_t length, const Bytes& data = {}, std::uint8_t flags = 0)
{
    Bytes message(length, 0);
    message[1] = PcNode;
    message[2] = flags;
    message[3] = type;
    // The password value goes high byte first into bytes 4 and 5.
    message[4] = static_cast<std::uint8_t>(ChannelValue >> 8);
    message[5] = static_cast<std::uint8_t>(ChannelValue);
    std::copy(data.begin(), data.end(), message.begin() + 6);
    // The length includes the two CRC bytes, so a request with no data is 8 bytes: 6 of header and
    // 2 of CRC.
    return WithCrc(message);
}

Bytes Text(const std::string& text, std::size_t field)
{
    Bytes bytes(field, 0);
    // Text longer than the field is cut and shorter text is zero-padded. Text exactly the field's
    // size gets no terminating zero.
    std::copy_n(text.begin(), std::min(text.size(), field), bytes.begin());
    return bytes;
}

class UtilityBuildTest : public EngineFixture {
protected:
    UtilityBuildTest()
        : tcp(bus)
    {
        // Set before the C functions are pointed at the engine and before the TCP port is opened.
        engine.SetBuild(EngineBuild::Utility);
        UseTalvexComEngine(&engine);
        handle = OpenTcp(tcp);
        EXPECT_TRUE(WaitFor([&] { return !host.RandWaitTimerEnabled(); }));
    }
    // Clears the engine the C functions were pointed at once the test ends.
    ~UtilityBuildTest() override { UseTalvexComEngine(nullptr); }

    void Transmit(vcl::TestClock& clock)
    {
        // Runs at most 200 steps, so a queue that never drains ends the loop instead of hanging,
        // and the caller's later wait then fails.
        for (int tick = 0; tick < 200 && !engine.txQueEmpty(handle); ++tick)
            clock.Advance(TQVProtocolForm::RandWaitInterval);
    }

    sim::TcpPanelSimulator tcp;
    PortHandle handle = 0;
};

} // namespace

TEST_F(UtilityBuildTest, EveryBuilderPutsItsExactMessageOnTheWire)
{
    const std::string key40(40, 'K');
    const std::string modem32 = "ATDT0123456789ABCDEFGHIJKLMNOPQR";
    ASSERT_EQ(modem32.size(), 32u);
    const auto wlan = MakeWirelessLanSettings("secret", "Site", true, 13, 8, true);
    const auto wlanOff = MakeWirelessLanSettings("", "", false, 0, 0, false);
    const auto wlanLong = MakeWirelessLanSettings(key40, key40 + "overflow", false, 1, 2, false);
    const auto modem = MakeModemSettings(true, "ATS0=1");
    const auto modemFull = MakeModemSettings(false, modem32);
    Bytes tcpRecord;
    for (const char* text : { "010.000.000.005", "255.255.000.000", "010.000.000.001", "001.001.001.001" })
        tcpRecord = tcpRecord + Text(text, 16);

    struct Row {
        const char* name;
        std::function<void(int)> build;
        Bytes expected;
    };
    // Lengths follow from the fields: TxSetWLAN is 6 + 40 + 40 + 4 + 2 = 92, TxSetModem is 6 + 2 +
    // 32 + 2 = 42, and TxSetTCP is 6 + 4 x 16 + 2 = 72. The 48-character site text is cut to its
    // 40-byte field.
    const std::vector<Row> rows = {
        { "TxRequestWLAN", [](int h) { TxRequestWLAN(h, 0); }, Expected(91, 8) },
        { "TxSetWLAN", [&](int h) { TxSetWLAN(h, 0, wlan.data()); },
            Expected(93, 92, Text("secret", 40) + Text("Site", 40) + Bytes { 1, 13, 8, 3 }) },
        { "TxSetWLAN all off and empty", [&](int h) { TxSetWLAN(h, 0, wlanOff.data()); },
            Expected(93, 92, Bytes(84, 0)) },
        { "TxSetWLAN with 40-character texts", [&](int h) { TxSetWLAN(h, 0, wlanLong.data()); },
            Expected(93, 92, Text(key40, 40) + Text(key40, 40) + Bytes { 0, 1, 2, 0 }) },
        { "TxRequestModem", [](int h) { TxRequestModem(h, 0); }, Expected(94, 8) },
        { "TxSetModem", [&](int h) { TxSetModem(h, 0, modem.data()); },
            Expected(96, 42, Bytes { 1, 0 } + Text("ATS0=1", 32)) },
        { "TxSetModem with a 32-character string", [&](int h) { TxSetModem(h, 0, modemFull.data()); },
            Expected(96, 42, Bytes { 0, 0 } + Bytes(modem32.begin(), modem32.end())) },
        { "TxRequestProductionParams", [](int h) { TxRequestProductionParams(h, 0); }, Expected(204, 8) },
        { "TxRequestTCP", [](int h) { TxRequestTCP(h, 0); }, Expected(86, 8) },
        { "TxSetTCP", [&](int h) { TxSetTCP(h, 0, tcpRecord.data()); }, Expected(88, 72, tcpRecord) },
        { "TxSetConfig2 on", [](int h) { TxSetConfig2(h, 0, 1); }, Expected(99, 10, { 1, 0 }) },
        { "TxSetConfig2 off", [](int h) { TxSetConfig2(h, 0, 0); }, Expected(99, 10, { 0, 0 }) },
        { "TxRequestConfig2Params", [](int h) { TxRequestConfig2Params(h, 0); }, Expected(97, 8) },
        { "TxResetPanel", [](int h) { TxResetPanel(h, 0); }, Expected(254, 8) },
    };

    vcl::TestClock clock;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Clearing the bus for each row lets the raw bytes be compared against this row's frame
        // alone.
        bus.Clear();
        row.build(handle);
        // Every message, the reset too, waits in the queue for its turn.
        EXPECT_FALSE(engine.txQueEmpty(handle));
        Transmit(clock);
        const Bytes frame = FrameOf(row.expected);
        // Waits for the framed length, then requires exactly one message on the bus, with a valid
        // CRC.
        ASSERT_TRUE(bus.WaitForBytes(frame.size(), 10s));
        EXPECT_EQ(bus.RawReceived(), frame);
        ASSERT_EQ(bus.ReceivedCount(), 1u);
        EXPECT_TRUE(bus.Received()[0].crcOk);
    }
}

TEST_F(UtilityBuildTest, ThePanelKeepsWhatIsSetAndReportsItBack)
{
    sim::ExtendedPanel panel(bus);
    const auto wlan = MakeWirelessLanSettings("abc", "Plant", true, 4, 5, false);
    {
        vcl::TestClock clock; // only the sending runs on virtual time; the answers take real time
        TxSetWLAN(handle, 0, wlan.data());
        TxRequestWLAN(handle, 0);
        TxSetConfig2(handle, 0, 1);
        TxRequestConfig2Params(handle, 0);
        Transmit(clock);
    }
    std::uint8_t buffer[MaxReceivedMessageLength];
    std::vector<Bytes> reports;
    ASSERT_TRUE(WaitFor([&] {
        std::size_t length = 0;
        while (engine.GetNetMessage(handle, buffer, sizeof buffer, &length))
            reports.emplace_back(buffer, buffer + length);
        return reports.size() >= 2;
    }));
    ASSERT_EQ(reports[0].size(), 90u);
    // From byte 4 on, the first report repeats the WLAN settings that were just set.
    EXPECT_TRUE(std::equal(wlan.begin(), wlan.end(), reports[0].begin() + 4));
    // The Configuration2 report is compared with one rebuilt from the panel's own snapshot. The
    // snapshot's bias then shows the 1 sent by TxSetConfig2.
    EXPECT_EQ(reports[1], WithCrc(sim::ExtendedPanel::Configuration2Report(panel.Snapshot())));
    EXPECT_EQ(panel.Snapshot().bias, 1);
}

TEST_F(UtilityBuildTest, TheReceiveSideTakesTheLengthsOfThisBuild)
{
    // Byte 0 addresses the PC and byte 1 is 1, followed by flags and type. Bytes from 4 up to the
    // last two hold their own index, and the last two hold the CRC.
    auto message = [](std::uint8_t type, std::size_t length, std::uint8_t flags = 0) {
        Bytes bytes(length, 0);
        bytes[0] = PcNode;
        bytes[1] = 1;
        bytes[2] = flags;
        bytes[3] = type;
        for (std::size_t i = 4; i + 2 < length; ++i)
            bytes[i] = static_cast<std::uint8_t>(i);
        return WithCrc(bytes);
    };
    struct Row {
        std::uint8_t type;
        std::size_t length;
        std::uint8_t flags = 0;
    };
    // Types 91 to 99 and 8 by the table; 10, 44, 46 and 90 fixed in this build whatever byte 2 says;
    // 87 with bit 7 by the program's rule; the fixed lengths of the types from 200 up.
    const std::vector<Row> taken = { { 205, 40, 5 }, { 92, 90 }, { 95, 40 }, { 87, 88 }, { 98, 8 }, { 8, 30 },
        { 10, 8, 9 }, { 44, 12 }, { 46, 8 }, { 90, 50, 3 }, { 87, 90, 0x80 }, { 200, 18 }, { 201, 10 },
        { 202, 26 }, { 203, 74 }, { 204, 8 }, { 254, 8 }, { 66, 26 } };
    Bytes wire;
    for (const Row& row : taken)
        wire = wire + FrameOf(message(row.type, row.length, row.flags));
    // A type from 100 up that the build does not know is skipped, and the next frame is still taken.
    wire = wire + FrameOf(message(150, 12)) + FrameOf(message(101, 38)) + FrameOf(message(98, 8));
    ASSERT_TRUE(tcp.Send(wire));

    std::vector<std::pair<int, std::size_t>> got;
    std::uint8_t buffer[MaxReceivedMessageLength];
    ASSERT_TRUE(WaitFor([&] {
        std::size_t length = 0;
        while (engine.GetNetMessage(handle, buffer, sizeof buffer, &length))
            got.emplace_back(buffer[3], length);
        // Waits for one more message than the taken rows: the final 98 frame, sent after the two
        // unknown ones.
        return got.size() >= taken.size() + 1;
    }));
    // Exactly that many, so the 150 and 101 frames produced no message.
    ASSERT_EQ(got.size(), taken.size() + 1);
    for (std::size_t i = 0; i < taken.size(); ++i) {
        SCOPED_TRACE(int(taken[i].type));
        // Each message's type byte and length must match its row, in the order sent.
        EXPECT_EQ(got[i], std::make_pair(int(taken[i].type), taken[i].length));
    }
    EXPECT_EQ(got.back(), std::make_pair(98, std::size_t(8)));
}
