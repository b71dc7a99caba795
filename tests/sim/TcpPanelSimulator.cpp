#include "sim/TcpPanelSimulator.h"

#include "sim/SocketQueues.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace sim {

TcpPanelSimulator::TcpPanelSimulator(PanelBus& bus, std::uint16_t port, const char* address)
    : SimLink(bus)
{
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in local {};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    if (::inet_pton(AF_INET, address, &local.sin_addr) != 1 || (ntohl(local.sin_addr.s_addr) >> 24) != 127) {
        ::close(listener_);
        throw std::runtime_error("the panel simulator listens on loopback addresses only");
    }
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0
        || ::listen(listener_, 4) != 0) {
        ::close(listener_);
        throw std::runtime_error("the panel simulator cannot listen on its port");
    }
    socklen_t length = sizeof local;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&local), &length);
    port_ = ntohs(local.sin_port);
    Start();
}

TcpPanelSimulator::~TcpPanelSimulator()
{
    Stop();
    CloseDropped();
    if (client_ >= 0)
        ::close(client_);
    ::close(listener_);
}

void TcpPanelSimulator::DropConnection()
{
    std::lock_guard lock(sendMutex_);
    const int fd = client_.exchange(-1);
    if (fd >= 0) {
        ::shutdown(fd, SHUT_RDWR);
        dropped_.push_back(fd);
    }
}

void TcpPanelSimulator::CloseDropped()
{
    std::vector<int> dropped;
    {
        std::lock_guard lock(sendMutex_);
        dropped.swap(dropped_);
    }
    std::lock_guard closing(closeMutex_);
    for (const int fd : dropped)
        ::close(fd);
}

bool TcpPanelSimulator::WaitFor(bool connected, std::chrono::milliseconds timeout) const
{
    const auto deadline = Clock::now() + timeout;
    while ((client_ >= 0) != connected) {
        if (Clock::now() >= deadline)
            return false;
        usleep(500);
    }
    return true;
}

bool TcpPanelSimulator::WaitForConnected(std::chrono::milliseconds timeout) const
{
    return WaitFor(true, timeout);
}

bool TcpPanelSimulator::WaitForDisconnected(std::chrono::milliseconds timeout) const
{
    return WaitFor(false, timeout);
}

void TcpPanelSimulator::Poll()
{
    CloseDropped();
    const int client = client_;
    pollfd fds[2] = { { listener_, POLLIN, 0 }, { client, POLLIN, 0 } };
    if (::poll(fds, client >= 0 ? 2 : 1, 20) <= 0)
        return;
    if (fds[0].revents & POLLIN) {
        busy_ = true;
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) {
            const int yes = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
            std::lock_guard lock(sendMutex_);
            ++connections_; // counted before the connection shows, so a waiter sees both
            std::lock_guard closing(closeMutex_);
            const int old = client_.exchange(fd);
            if (old >= 0)
                ::close(old);
        }
        busy_ = false;
        return;
    }
    if (fds[1].fd >= 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
        busy_ = true;
        std::uint8_t buffer[4096];
        const ssize_t count = ::read(fds[1].fd, buffer, sizeof buffer);
        if (count > 0) {
            Deliver(buffer, static_cast<std::size_t>(count));
        } else {
            std::lock_guard lock(sendMutex_);
            std::lock_guard closing(closeMutex_);
            if (client_ == fds[1].fd) {
                ::close(fds[1].fd);
                client_ = -1;
            }
        }
        busy_ = false;
    }
}

bool TcpPanelSimulator::Quiet() const
{
    // Not the send lock: an answer blocked on a full socket waits for the PC to read, which may be the
    // caller.
    std::lock_guard closing(closeMutex_);
    // A connection the simulator has not taken yet (it marks itself busy before it takes one).
    pollfd waiting { listener_, POLLIN, 0 };
    if (::poll(&waiting, 1, 0) > 0)
        return false;
    const int client = client_;
    if (client < 0)
        return !busy_;
    if (!EndsOfOneConnection(client, pcEnd_))
        pcEnd_ = PeerEndInProcess(client);
    if (pcEnd_ < 0)
        return false;
    // The PC's bytes reached the simulator and it read them; it is not answering (it marks itself busy
    // before it reads, so bytes it took are covered); and what it wrote reached the PC, which read it.
    return NothingInFlight(pcEnd_, client) && UnreadBytes(client) == 0u && !busy_
        && NothingInFlight(client, pcEnd_) && UnreadBytes(pcEnd_) == 0u;
}

} // namespace sim
