#include "sim/DeadEndPorts.h"

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdexcept>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace sim {

namespace {

// A TCP socket bound to an ephemeral port of 127.0.0.1; the port in address.
int BoundSocket(sockaddr_in& address)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (fd >= 0)
            ::close(fd);
        throw std::runtime_error("no loopback port for the test");
    }
    return fd;
}

// True once a listener's accept queue is full.
bool AcceptQueueFull(int listener)
{
    tcp_info info {};
    socklen_t length = sizeof info;
    if (::getsockopt(listener, IPPROTO_TCP, TCP_INFO, &info, &length) != 0)
        return false;
    // For a listener the kernel reports the queue's length as unacked and its limit as sacked; it
    // drops new connections once the length is above the limit.
    return info.tcpi_unacked > info.tcpi_sacked;
}

} // namespace

RefusingPort::RefusingPort()
{
    sockaddr_in address {};
    socket_ = BoundSocket(address);
    port_ = ntohs(address.sin_port);
}

RefusingPort::~RefusingPort()
{
    ::close(socket_);
}

UnansweredPort::UnansweredPort()
{
    sockaddr_in address {};
    listener_ = BoundSocket(address);
    port_ = ntohs(address.sin_port);
    filler_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (::listen(listener_, 0) != 0 || filler_ < 0) {
        ::close(listener_);
        throw std::runtime_error("no silent listener for the test");
    }
    ::connect(filler_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    // The handshake completes on the system's own time; until the filler sits in the queue, another
    // connection could take its place.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!AcceptQueueFull(listener_)) {
        if (std::chrono::steady_clock::now() > giveUp)
            throw std::runtime_error("the silent listener's queue never filled");
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

UnansweredPort::~UnansweredPort()
{
    ::close(filler_);
    ::close(listener_);
}

} // namespace sim
