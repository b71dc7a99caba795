#pragma once
// Fake converters for the wizard's tests. Each device lives on its own 127.0.0.x address: it answers the
// discovery query by UDP, serves its setup record on the setup port, and behind its gateway ports sends
// its banner after a CR (or stays silent, or streams garbage). Every port number is taken from the
// kernel; the discovery target is a hub on 127.0.0.1 that has every answering device reply from its own
// address, as a broadcast on a real network would. The kit records what each device got.
//
// The kit runs on the test's thread: Settle() serves every socket until nothing is in flight. It is
// installed as the test clock's settle function, so the wizard's waits on virtual time see each answer
// before time moves on. Nothing here reaches outside 127.0.0.0/8: the kit refuses any other address.
#include "linksetup/ConverterEndpoints.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace linksetup_test {

using Bytes = std::vector<std::uint8_t>;

enum class Gateway { Closed, Silent, Banner, Garbage };

struct FakeDevice {
    std::string address; // 127.0.0.x
    std::optional<Bytes> discoveryReply; // sent for each query; none: the device stays silent
    int replies = 1; // times the reply is sent for one query
    bool setupListener = true;
    Bytes record; // served after the 4-byte request on the setup port
    std::array<Gateway, 2> gateways { Gateway::Closed, Gateway::Closed };
    std::array<std::string, 2> banners;

    // What the device got.
    int queries = 0; // discovery queries received
    Bytes setupReceived; // every byte received on the setup port
    Bytes written; // the bytes after the first record request: what the wizard wrote back
    std::array<int, 2> gatewayConnections {};
    std::array<bool, 2> gotCr {};
};

// A device whose discovery reply starts with kind; a converter (any kind but 0xAA and 0xAB) serves a
// record of 124 zero bytes on its setup port. Both gateway ports are closed.
FakeDevice Converter(const std::string& address, std::uint8_t kind = 0x00);

// Throws std::invalid_argument unless every address of the record lies in 127.0.0.0/8.
void RequireLoopback(const linksetup::ConverterEndpoints& endpoints);

class FakeConverterKit {
public:
    explicit FakeConverterKit(std::vector<FakeDevice> devices);
    ~FakeConverterKit();
    FakeConverterKit(const FakeConverterKit&) = delete;
    FakeConverterKit& operator=(const FakeConverterKit&) = delete;

    // The wizard's endpoints: discovery to the hub, the listener on 127.0.0.1, the kit's TCP ports.
    linksetup::ConverterEndpoints Endpoints() const;
    const FakeDevice& Device(std::size_t index) const { return devices_.at(index); }

    // Serves the sockets until a few passes in a row find nothing to do (at most a bounded number of
    // passes, so a device that streams without end cannot hold it up), handling the program's events in
    // between.
    void Settle();
    // Bytes a streaming gateway has sent so far.
    std::size_t GarbageSent() const { return garbageSent_; }

private:
    struct Connection {
        int fd = -1;
        std::size_t device = 0;
        int kind = 0; // 0 setup, 1 first gateway, 2 second gateway
    };
    bool Pump(int timeoutMs);
    void OpenSockets();
    void CloseSockets();
    void OnHubDatagram();
    void OnSetupBytes(Connection& connection, const Bytes& bytes);
    void OnGatewayBytes(Connection& connection, const Bytes& bytes);

    std::vector<FakeDevice> devices_;
    int hub_ = -1;
    std::uint16_t hubPort_ = 0, listenerPort_ = 0, udpPort_ = 0, setupPort_ = 0;
    std::array<std::uint16_t, 2> gatewayPorts_ {};
    std::vector<int> deviceUdp_; // one per device
    struct Listener {
        int fd;
        std::size_t device;
        int kind;
    };
    std::vector<Listener> listeners_;
    std::vector<Connection> connections_;
    std::size_t garbageSent_ = 0;
};

} // namespace linksetup_test
