// The TCP line's quiet test with a plain socket as the PC: an answer still being worked out, an answer
// the PC has not read and a message the PC has not read all keep the line from being quiet.
#include "sim/TcpPanelSimulator.h"

#include "comm/MessageTypes.h"
#include "comm/NetMessage.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

using namespace std::chrono_literals;

namespace {

// Polls (bounded) until done() holds.
bool Eventually(const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(100us);
    }
    return true;
}

class TcpLineQuiet : public ::testing::Test {
protected:
    TcpLineQuiet()
        : line(bus)
    {
        bus.SetResponder([this](const sim::ReceivedMessage&) {
            answering = true;
            while (!mayAnswer)
                std::this_thread::sleep_for(100us);
            answering = false;
            return std::vector<sim::Bytes> { { comm::PcNode, 5, 0, comm::MessageType::PassThroughText, 0, 0,
                0, 0 } };
        });
        pc = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(line.Port());
        EXPECT_EQ(::connect(pc, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_TRUE(line.WaitForConnected(10s));
    }
    ~TcpLineQuiet() override
    {
        if (pc >= 0)
            ::close(pc);
    }

    bool PcWrites(const sim::Bytes& message)
    {
        const sim::Bytes frame = sim::PanelBus::Frame(message);
        return ::write(pc, frame.data(), frame.size()) == static_cast<ssize_t>(frame.size());
    }
    bool PcHasBytes() const
    {
        pollfd readable { pc, POLLIN, 0 };
        return ::poll(&readable, 1, 0) > 0;
    }
    std::size_t PcReads()
    {
        std::uint8_t buffer[512];
        const ssize_t count = ::read(pc, buffer, sizeof buffer);
        return count > 0 ? static_cast<std::size_t>(count) : 0;
    }

    sim::PanelBus bus;
    sim::TcpPanelSimulator line;
    int pc = -1;
    std::atomic<bool> answering { false };
    std::atomic<bool> mayAnswer { false };
};

TEST_F(TcpLineQuiet, AnAnswerBeingWorkedOutOrLeftUnreadKeepsTheLineBusy)
{
    EXPECT_TRUE(Eventually([&] { return line.Quiet(); })) << "a new connection with nothing on it";

    // The simulator has read the PC's message (no byte is left anywhere) but not answered it yet.
    ASSERT_TRUE(PcWrites({ 5, comm::PcNode, 0, comm::MessageType::Ack, 0, 0 }));
    ASSERT_TRUE(Eventually([&] { return answering.load(); }));
    EXPECT_FALSE(line.Quiet());

    // The answer reached the PC, which has not read it.
    mayAnswer = true;
    ASSERT_TRUE(Eventually([&] { return PcHasBytes() && !answering; }));
    EXPECT_FALSE(line.Quiet());
    EXPECT_GT(PcReads(), 0u);
    EXPECT_TRUE(Eventually([&] { return line.Quiet(); }));

    // A message the panels send on their own, unread by the PC.
    ASSERT_TRUE(line.SendMessage({ comm::PcNode, 6, 0, comm::MessageType::PassThroughText, 0, 0, 0, 0 }));
    EXPECT_FALSE(line.Quiet());
    EXPECT_GT(PcReads(), 0u);
    EXPECT_TRUE(line.Quiet());
}

TEST_F(TcpLineQuiet, ALineWhosePcHasGoneBecomesQuiet)
{
    ASSERT_TRUE(Eventually([&] { return line.Quiet(); }));
    ::close(pc);
    pc = -1;
    EXPECT_TRUE(line.WaitForDisconnected(10s));
    EXPECT_TRUE(Eventually([&] { return line.Quiet(); }));
}

} // namespace
