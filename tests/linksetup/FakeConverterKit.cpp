#include "linksetup/FakeConverterKit.h"

#include "linksetup/ConverterRecord.h"

#include <QCoreApplication>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace linksetup_test {

namespace {

// Attempts BindCommonPort makes at finding one port that is free on every device address before it
// throws.
constexpr int BindAttempts = 50;
// Bytes sent per pass to a writable Garbage connection.
constexpr std::size_t GarbageChunk = 1024;

sockaddr_in LoopbackAddress(const std::string& address, std::uint16_t port)
{
    sockaddr_in socketAddress {};
    socketAddress.sin_family = AF_INET;
    socketAddress.sin_port = htons(port);
    if (inet_pton(AF_INET, address.c_str(), &socketAddress.sin_addr) != 1
        || (ntohl(socketAddress.sin_addr.s_addr) >> 24) != 127)
        throw std::invalid_argument("the converter kit stays on 127.0.0.0/8, not " + address);
    return socketAddress;
}

// A non-blocking socket bound to address:port (port 0: the kernel's choice); -1 when the bind failed.
int BoundSocket(int type, const std::string& address, std::uint16_t port)
{
    // Non-blocking, so the recv, send and accept4 calls in Pump never stall the test's thread.
    const int fd = socket(AF_INET, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const sockaddr_in socketAddress = LoopbackAddress(address, port);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&socketAddress), sizeof socketAddress) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Reads back the port the kernel gave to a socket bound with port 0.
std::uint16_t LocalPort(int fd)
{
    sockaddr_in socketAddress {};
    socklen_t length = sizeof socketAddress;
    getsockname(fd, reinterpret_cast<sockaddr*>(&socketAddress), &length);
    return ntohs(socketAddress.sin_port);
}

// Binds one socket per address, all on the same kernel-chosen port; returns the port.
std::uint16_t BindCommonPort(int type, const std::vector<std::string>& addresses, std::vector<int>& fds)
{
    for (int attempt = 0; attempt < BindAttempts; ++attempt) {
        fds.clear();
        std::uint16_t port = 0;
        for (const std::string& address : addresses) {
            const int fd = BoundSocket(type, address, port);
            if (fd < 0)
                break;
            fds.push_back(fd);
            port = LocalPort(fd);
        }
        if (fds.size() == addresses.size())
            return port;
        for (int fd : fds)
            close(fd);
    }
    throw std::runtime_error("no common free port on the kit's addresses");
}

// Loops over partial sends; on an error or a full non-blocking buffer it stops without reporting
// and leaves the rest unsent. MSG_NOSIGNAL keeps a peer that has closed from raising SIGPIPE.
void SendAll(int fd, const Bytes& bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += static_cast<std::size_t>(n);
    }
}

} // namespace

FakeDevice Converter(const std::string& address, std::uint8_t kind)
{
    FakeDevice device;
    device.address = address;
    // The reply's first byte is the kind; kinds 0xAA and 0xAB get no setup listener, so a
    // connection to their setup port is refused.
    device.discoveryReply = Bytes { kind, 0x00, 0x00, 0xF8 };
    device.setupListener = kind != 0xAA && kind != 0xAB;
    device.record.assign(linksetup::SetupRecordSize, 0);
    return device;
}

void RequireLoopback(const linksetup::ConverterEndpoints& endpoints)
{
    for (const QHostAddress& address : { endpoints.DiscoveryTarget, endpoints.ListenerAddress }) {
        bool isIPv4 = false;
        const quint32 ip = address.toIPv4Address(&isIPv4);
        if (!isIPv4 || (ip >> 24) != 127)
            throw std::invalid_argument(
                "converter tests stay on 127.0.0.0/8, not " + address.toString().toStdString());
    }
}

FakeConverterKit::FakeConverterKit(std::vector<FakeDevice> devices) : devices_(std::move(devices))
{
    // Every address is checked before any socket opens, so a bad one throws with nothing to close;
    // port 0 here is only a placeholder.
    for (const FakeDevice& device : devices_)
        LoopbackAddress(device.address, 0);
    OpenSockets();
}

FakeConverterKit::~FakeConverterKit()
{
    CloseSockets();
}

void FakeConverterKit::OpenSockets()
{
    hub_ = BoundSocket(SOCK_DGRAM, "127.0.0.1", 0);
    hubPort_ = LocalPort(hub_);
    // The wizard's listener port: free now, bound by the wizard when it searches.
    const int probe = BoundSocket(SOCK_DGRAM, "127.0.0.1", 0);
    listenerPort_ = LocalPort(probe);
    close(probe);
    // With no devices only the hub exists, and the device ports stay 0.
    if (devices_.empty())
        return;

    std::vector<std::string> addresses;
    for (const FakeDevice& device : devices_)
        addresses.push_back(device.address);
    // Every device's UDP socket shares one port, so each reply comes from the device's own address
    // on a common port.
    udpPort_ = BindCommonPort(SOCK_DGRAM, addresses, deviceUdp_);

    // Every TCP role is bound on every address; only the active ones listen, so a connection to an
    // inactive one is refused and no other program can take its port meanwhile.
    const auto bindRole = [&](int kind) {
        std::vector<int> fds;
        const std::uint16_t port = BindCommonPort(SOCK_STREAM, addresses, fds);
        for (std::size_t i = 0; i < fds.size(); ++i) {
            const FakeDevice& device = devices_[i];
            // Kind 0 is the setup role and kinds 1 and 2 are the gateway ports; a role is active
            // when the device has a setup listener or that gateway is not Closed.
            const bool active = kind == 0 ? device.setupListener : device.gateways[kind - 1] != Gateway::Closed;
            if (active)
                listen(fds[i], 4);
            // Inactive listeners keep kind -1, so Pump skips them while their fds stay open.
            listeners_.push_back({ fds[i], i, active ? kind : -1 });
        }
        return port;
    };
    setupPort_ = bindRole(0);
    gatewayPorts_[0] = bindRole(1);
    gatewayPorts_[1] = bindRole(2);
}

void FakeConverterKit::CloseSockets()
{
    for (const Connection& connection : connections_)
        close(connection.fd);
    for (const Listener& listener : listeners_)
        close(listener.fd);
    for (int fd : deviceUdp_)
        close(fd);
    if (hub_ >= 0)
        close(hub_);
    connections_.clear();
    listeners_.clear();
    deviceUdp_.clear();
    // Setting hub_ to -1 means a second call closes nothing twice.
    hub_ = -1;
}

linksetup::ConverterEndpoints FakeConverterKit::Endpoints() const
{
    linksetup::ConverterEndpoints endpoints;
    endpoints.DiscoveryTarget = QHostAddress(QHostAddress::LocalHost);
    endpoints.DiscoveryPort = hubPort_;
    endpoints.ListenerAddress = QHostAddress(QHostAddress::LocalHost);
    endpoints.ListenerPort = listenerPort_;
    endpoints.SetupPort = setupPort_;
    endpoints.GatewayPorts = gatewayPorts_;
    return endpoints;
}

void FakeConverterKit::Settle()
{
    constexpr int QuietPasses = 3;
    constexpr int MaxPasses = 300;
    int quiet = 0;
    // Each pass lets the wizard handle its events, then serves sockets for up to 1 ms. Three idle
    // passes in a row end the loop, and the 300-pass cap applies when a Garbage gateway keeps
    // every pass busy.
    for (int pass = 0; pass < MaxPasses && quiet < QuietPasses; ++pass) {
        QCoreApplication::processEvents();
        quiet = Pump(1) ? 0 : quiet + 1;
    }
    // Delivers to the wizard whatever the last pass sent.
    QCoreApplication::processEvents();
}

bool FakeConverterKit::Pump(int timeoutMs)
{
    std::vector<pollfd> fds;
    // The poll set is the hub, then each active listener, then each connection; the dispatch below
    // walks fds with at in the same order, so each revents lines up with its socket.
    fds.push_back({ hub_, POLLIN, 0 });
    for (const Listener& listener : listeners_)
        if (listener.kind >= 0)
            fds.push_back({ listener.fd, POLLIN, 0 });
    for (const Connection& connection : connections_) {
        // A connection to a Garbage gateway is also polled for writability so it can be flooded.
        const bool streams = connection.kind > 0
            && devices_[connection.device].gateways[connection.kind - 1] == Gateway::Garbage;
        fds.push_back({ connection.fd, static_cast<short>(POLLIN | (streams ? POLLOUT : 0)), 0 });
    }
    // Timeout or poll error: nothing was served.
    if (poll(fds.data(), fds.size(), timeoutMs) <= 0)
        return false;

    bool busy = false;
    std::size_t at = 0;
    if (fds[at++].revents & POLLIN) {
        OnHubDatagram();
        busy = true;
    }
    for (const Listener& listener : listeners_) {
        if (listener.kind < 0)
            continue;
        if (fds[at++].revents & POLLIN) {
            // A new connection counts for its gateway port even if no byte ever arrives; setup
            // connections are not counted.
            const int fd = accept4(listener.fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd >= 0) {
                connections_.push_back({ fd, listener.device, listener.kind });
                if (listener.kind > 0)
                    ++devices_[listener.device].gatewayConnections[listener.kind - 1];
            }
            busy = true;
        }
    }
    // Connections accepted in this pass are polled in the next one.
    std::vector<Connection> kept;
    const std::size_t polled = fds.size() - at;
    for (std::size_t i = 0; i < connections_.size(); ++i) {
        Connection& connection = connections_[i];
        // Connections appended by accept4 above have no pollfd entry, so they get revents 0 and
        // wait for the next pass.
        const short revents = i < polled ? fds[at + i].revents : 0;
        bool open = true;
        // POLLHUP and POLLERR also lead to recv, whose result of 0 or an error closes the
        // connection.
        if (revents & (POLLIN | POLLHUP | POLLERR)) {
            busy = true;
            std::uint8_t buffer[4096];
            const ssize_t n = recv(connection.fd, buffer, sizeof buffer, 0);
            if (n > 0) {
                const Bytes bytes(buffer, buffer + n);
                if (connection.kind == 0)
                    OnSetupBytes(connection, bytes);
                else
                    OnGatewayBytes(connection, bytes);
            } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
                // EAGAIN only means nothing is readable yet, so that case keeps the connection
                // open.
                open = false;
            }
        }
        if (open && (revents & POLLOUT)) {
            Bytes garbage(GarbageChunk);
            // The pattern continues from the total sent so far, modulo 251, so consecutive chunks
            // carry different bytes.
            for (std::size_t b = 0; b < garbage.size(); ++b)
                garbage[b] = static_cast<std::uint8_t>((garbageSent_ + b) % 251);
            const ssize_t n = send(connection.fd, garbage.data(), garbage.size(), MSG_NOSIGNAL);
            if (n > 0)
                garbageSent_ += static_cast<std::size_t>(n);
            // The pass counts as busy even if the send failed, so a streaming gateway keeps Settle
            // going up to its pass limit.
            busy = true;
        }
        if (open)
            kept.push_back(connection);
        else
            close(connection.fd);
    }
    connections_ = std::move(kept);
    return busy;
}

void FakeConverterKit::OnHubDatagram()
{
    std::uint8_t buffer[2048];
    sockaddr_in from {};
    socklen_t length = sizeof from;
    const ssize_t n = recvfrom(hub_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
    const auto& query = linksetup::DiscoveryQuery;
    // Only a datagram exactly equal to DiscoveryQuery is answered; a longer one is cut to the
    // 2048-byte buffer, its length differs, and it is dropped.
    if (n != static_cast<ssize_t>(query.size()) || !std::equal(query.begin(), query.end(), buffer))
        return;
    for (std::size_t i = 0; i < devices_.size(); ++i) {
        FakeDevice& device = devices_[i];
        // Every device counts the query, silent ones included.
        ++device.queries;
        // Each reply goes from the device's own UDP socket back to the querying address, replies
        // times; a device with no discoveryReply sends nothing.
        for (int reply = 0; device.discoveryReply && reply < device.replies; ++reply)
            sendto(deviceUdp_[i], device.discoveryReply->data(), device.discoveryReply->size(), 0,
                reinterpret_cast<const sockaddr*>(&from), length);
    }
}

void FakeConverterKit::OnSetupBytes(Connection& connection, const Bytes& bytes)
{
    FakeDevice& device = devices_[connection.device];
    // Whether the 4-byte request was already complete before this chunk; this makes the record be
    // served at most once.
    const bool requested = device.setupReceived.size() >= 4;
    device.setupReceived.insert(device.setupReceived.end(), bytes.begin(), bytes.end());
    const auto& query = linksetup::DiscoveryQuery;
    // The record is sent when the fourth byte arrives, and only if those four bytes equal
    // DiscoveryQuery; for example, chunks of 2 and 3 bytes serve it on the second chunk.
    if (!requested && device.setupReceived.size() >= 4) {
        if (std::equal(query.begin(), query.end(), device.setupReceived.begin()))
            SendAll(connection.fd, device.record);
    }
    // Every byte after the first four counts as the write-back and is reassigned on each chunk, so
    // it holds all bytes so far; a 4-byte request followed by a 124-byte record leaves 124 bytes.
    if (device.setupReceived.size() > 4)
        device.written.assign(device.setupReceived.begin() + 4, device.setupReceived.end());
}

void FakeConverterKit::OnGatewayBytes(Connection& connection, const Bytes& bytes)
{
    FakeDevice& device = devices_[connection.device];
    const int port = connection.kind - 1;
    // Only the first chunk that holds a CR on each port counts; later CRs and chunks without one
    // are ignored.
    if (std::find(bytes.begin(), bytes.end(), std::uint8_t('\r')) == bytes.end() || device.gotCr[port])
        return;
    device.gotCr[port] = true;
    // A Banner port answers that CR with its banner; Silent and Garbage ports send nothing here,
    // and Garbage is flooded from Pump.
    if (device.gateways[port] == Gateway::Banner)
        SendAll(connection.fd, Bytes(device.banners[port].begin(), device.banners[port].end()));
}

} // namespace linksetup_test
