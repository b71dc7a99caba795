// The port object over a real loopback socket to the panel simulator: its events and its text waits.
#include "platform/apd/TApdWinsockPort.h"
#include "platform/vcl/AppExceptions.h"
#include "platform/vcl/Clock.h"
#include "platform/vcl/Wait.h"
#include "sim/DeadEndPorts.h"
#include "sim/TcpPanelSimulator.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

using namespace apd;
using namespace std::chrono_literals;

namespace {

// Records each callback as a short name in arrival order, so tests can check both which events
// came and their sequence; the port and the counts or codes passed in are ignored.
class EventLog : public ApdPortEvents {
public:
    void OnTriggerAvail(ApdPort&, std::size_t) override { events.push_back("avail"); }
    void OnWsConnect(ApdPort&) override { events.push_back("connect"); }
    void OnPortClose(ApdPort&) override { events.push_back("close"); }
    void OnWsDisconnect(ApdPort&) override { events.push_back("disconnect"); }
    void OnPortOpen(ApdPort&) override { events.push_back("open"); }
    void OnWsError(ApdPort&, int) override { events.push_back("error"); }
    void OnTriggerLineError(ApdPort&, int) override { events.push_back("line error"); }
    // Linear search over everything recorded so far; unlike a direct comparison of events, order
    // does not matter here.
    bool Has(const std::string& event) const
    {
        return std::find(events.begin(), events.end(), event) != events.end();
    }
    std::vector<std::string> events;
};

// Each test starts with the port open over loopback to the simulator and connected on both sides;
// members are built in declaration order, which puts bus before tcp, whose constructor takes it.
class PortTest : public ::testing::Test {
protected:
    PortTest()
        : tcp(bus)
    {
        // The listener goes in before SetOpen so the "open" and "connect" events are caught;
        // DeliversItsEventsAndItsBytes expects exactly those two, in that order.
        port.SetListener(&log);
        port.SetDeviceLayer(DeviceLayer::Winsock);
        port.SetWsAddress("127.0.0.1");
        port.SetWsPort(tcp.Port());
        EXPECT_TRUE(port.SetOpen(true));
        // SetOpen returning true only starts the connection, so the test waits for the connect
        // event and then for the simulator to see its own side connected.
        EXPECT_TRUE(vcl::WaitUntil([&] { return log.Has("connect"); }, 30000));
        EXPECT_TRUE(tcp.WaitForConnected(10s));
    }

    // ASSERT_TRUE in this void helper ends only the helper on failure, not the calling test.
    void PanelSends(const std::string& text)
    {
        ASSERT_TRUE(tcp.Send(std::vector<std::uint8_t>(text.begin(), text.end())));
    }

    sim::PanelBus bus;
    sim::TcpPanelSimulator tcp;
    EventLog log;
    TApdWinsockPort port;
};

} // namespace

// An error the listener raises in a socket event goes to the application's exception handler, never
// into the event loop, and later events still arrive.
TEST_F(PortTest, AListenersErrorGoesToTheApplicationsHandler)
{
    // Only the data callback throws; every other callback still records through EventLog.
    struct FailingStore : EventLog {
        void OnTriggerAvail(ApdPort&, std::size_t) override { throw std::runtime_error("store failed"); }
    } failing;
    port.SetListener(&failing);
    std::vector<std::string> seen;
    vcl::Application::SetOnException([&](QObject*, const std::exception& error) { seen.emplace_back(error.what()); });
    PanelSends("one");
    // Waiting for the first error before sending again makes the two texts arrive as separate
    // events, so the second count shows the port still delivers after a listener has thrown.
    EXPECT_TRUE(vcl::WaitUntil([&] { return seen.size() == 1; }, 10000));
    PanelSends("two");
    EXPECT_TRUE(vcl::WaitUntil([&] { return seen.size() == 2; }, 10000));
    // The handler captures the local vector by reference, so it is removed before that vector goes
    // out of scope.
    vcl::Application::SetOnException(nullptr);
    EXPECT_EQ(seen, (std::vector<std::string> { "store failed", "store failed" }));
}

TEST_F(PortTest, DeliversItsEventsAndItsBytes)
{
    EXPECT_EQ(log.events, (std::vector<std::string> { "open", "connect" }));
    const std::uint8_t out[] = { 1, 2, 3 };
    EXPECT_TRUE(port.PutBlock(out, sizeof out));
    EXPECT_TRUE(bus.WaitForBytes(3, 10s));

    PanelSends("abc");
    ASSERT_TRUE(vcl::WaitUntil([&] { return port.InBuffUsed() == 3; }, 30000));
    EXPECT_TRUE(log.Has("avail"));
    std::uint8_t in[8];
    // GetBlock returns the count actually read: 3, though the buffer offers 8.
    EXPECT_EQ(port.GetBlock(in, sizeof in), 3u);
    EXPECT_EQ(in[2], 'c');

    // The simulator closes its end; the port must notice this by itself, close, and report the
    // close as its last event.
    tcp.DropConnection();
    ASSERT_TRUE(vcl::WaitUntil([&] { return !port.Open(); }, 30000));
    EXPECT_EQ(log.events.back(), "close");
    EXPECT_TRUE(log.Has("disconnect"));
}

TEST_F(PortTest, WaitsForTextsWithOrWithoutCase)
{
    PanelSends("\r\nenter selection: rest");
    // WaitForStrings returns the 1-based index of the text found, 0 on time-out. The panel sends
    // lower case and the list holds upper case, so with true, false the match ignores case.
    EXPECT_EQ(port.WaitForStrings({ "ENTER SELECTION" }, SecondsToTicks(30), true, false), 1);
    // The bytes after the text stay in the port.
    ASSERT_TRUE(vcl::WaitUntil([&] { return port.InBuffUsed() == 6; }, 30000));
    // Flushing keeps those leftover bytes from reaching the next wait.
    port.FlushInBuffer();

    PanelSends("GATEWAY IS ON - QV-LPXE ver:0102");
    // With false, true case counts: the lower-case first entry does not match the upper-case text,
    // so the second entry wins and the result is 2.
    EXPECT_EQ(
        port.WaitForStrings({ "gateway is on", "GATEWAY IS ON", "OK" }, SecondsToTicks(30), false, true), 2);
}

TEST_F(PortTest, AWaitEndsAtItsTimeOut)
{
    vcl::TestClock clock;
    EXPECT_EQ(port.WaitForStrings({ "CONNECT" }, SecondsToTicks(30), false, true), 0);
    // The clock is compared for exact equality with the time-out converted to ticks and back to
    // milliseconds, so the wait used all of it and no more.
    EXPECT_EQ(clock.Elapsed(), TicksToMs(SecondsToTicks(30)));
}

// A refused connection does not make SetOpen fail: the failure arrives later as the socket error
// event, and no connect event ever comes.
TEST(TApdWinsockPort, ARefusedConnectionIsASocketError)
{
    sim::RefusingPort refusing;
    EventLog log;
    TApdWinsockPort port;
    port.SetListener(&log);
    port.SetDeviceLayer(DeviceLayer::Winsock);
    port.SetWsAddress("127.0.0.1");
    port.SetWsPort(refusing.Port());
    EXPECT_TRUE(port.SetOpen(true));
    EXPECT_TRUE(vcl::WaitUntil([&] { return log.Has("error"); }, 30000));
    EXPECT_FALSE(log.Has("connect"));
}
