// The library's own forms of Set Output Config and Gateway Disconnect, on the in-memory port, with the
// line's quiet time on a test time source and the 1-s wait on virtual time.
#include "commlib/LibraryMessages.h"
#include "comm/Crc16.h"
#include "comm/MessageTypes.h"
#include "sim/MemoryPort.h"

#include <gtest/gtest.h>

using namespace comm;
using namespace std::chrono_literals;

namespace {

// In-memory ports, the scheduler ticked by the test, and waits that take no time: a wait whose condition
// is not met at once counts as timed out.
class VirtualWaitHost final : public EngineHost {
public:
    std::unique_ptr<apd::ApdPort> CreatePort() override
    {
        auto port = std::make_unique<sim::MemoryPort>();
        ports.push_back(port.get());
        return port;
    }
    void SetRandWaitTimerHandler(std::function<void()> handler) override { onTimer_ = std::move(handler); }
    void SetRandWaitTimerEnabled(bool enabled) override { enabled_ = enabled; }
    bool RandWaitTimerEnabled() const override { return enabled_; }
    void ProcessMessages() override { }
    bool WaitUntil(const std::function<bool()>& done, std::int64_t timeoutMs) override
    {
        if (done())
            return true;
        waited += timeoutMs;
        return false;
    }
    void Tick()
    {
        if (enabled_ && onTimer_)
            onTimer_();
    }

    std::vector<sim::MemoryPort*> ports;
    std::int64_t waited = 0;

private:
    std::function<void()> onTimer_;
    bool enabled_ = false;
};

class LibraryMessagesTest : public ::testing::Test {
protected:
    LibraryMessagesTest()
        : engine(host)
    {
        engine.SetBuild(EngineBuild::Library);
        engine.InitNetworkCom();
        engine.TimingThread().SetTimeSource([this] { return now; });
        handle = engine.SetupTALVEXComOpen("pw", 1, 9600, "", "", 0, 1);
        port = host.ports.at(0);
    }

    // The messages written to the line, taken from their frames.
    std::vector<std::vector<std::uint8_t>> Written()
    {
        std::vector<std::vector<std::uint8_t>> messages;
        const auto bytes = port->TakeWritten();
        for (std::size_t i = 0; i + 10 <= bytes.size();) {
            const std::size_t length = bytes[i + 7] == 70 ? 20 : 8;
            messages.emplace_back(bytes.begin() + i + 4, bytes.begin() + i + 4 + length);
            i += 4 + length;
        }
        return messages;
    }

    void SendQueued()
    {
        now += 80ms;
        for (int tick = 0; tick < 40 && !engine.txQueEmpty(handle); ++tick)
            host.Tick();
    }

    VirtualWaitHost host;
    TQVProtocolForm engine;
    std::chrono::steady_clock::time_point now {};
    PortHandle handle = 0;
    sim::MemoryPort* port = nullptr;
};

TEST_F(LibraryMessagesTest, SetOutputConfigIsAlwaysOneTwelveByteBlock)
{
    const std::uint8_t settings[12] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 };
    commlib::TxSetOutput2Cfg(engine, handle, 5, 3, settings);
    commlib::TxSetOutput2Cfg(engine, handle, 5, 3, nullptr); // refused
    SendQueued();
    const auto messages = Written();
    ASSERT_EQ(messages.size(), 1u);
    const auto& message = messages[0];
    EXPECT_EQ(message[2], 0x83);
    EXPECT_EQ(message[3], MessageType::SetOutputConfig);
    EXPECT_EQ(std::vector<std::uint8_t>(message.begin() + 6, message.begin() + 18),
        std::vector<std::uint8_t>(settings, settings + 12));
    EXPECT_TRUE(HasValidCrc(message.data(), message.size()));
}

TEST_F(LibraryMessagesTest, GatewayDisconnectGoesOutAtOnceOnAQuietLineElseThroughTheQueue)
{
    commlib::TxGatewayDiscn(engine, host, handle, 0);
    EXPECT_EQ(host.waited, 0);
    auto messages = Written();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0][3], 255);
    EXPECT_TRUE(HasValidCrc(messages[0].data(), 8));

    // Bytes keep arriving: after a second's wait the message is queued and goes when the line is quiet.
    port->Inject(std::vector<std::uint8_t> { 0 });
    commlib::TxGatewayDiscn(engine, host, handle, 0);
    EXPECT_EQ(host.waited, 1000);
    EXPECT_TRUE(Written().empty());
    EXPECT_FALSE(engine.txQueEmpty(handle));
    SendQueued();
    messages = Written();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0][3], 255);
}

} // namespace
