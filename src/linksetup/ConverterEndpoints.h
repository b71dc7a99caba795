#pragma once
// Every address and port the converter wizard talks to. The program uses DeviceEndpoints(); a test
// points the wizard at converters on loopback instead.
#include <QHostAddress>
#include <array>
#include <cstdint>

namespace linksetup {

struct ConverterEndpoints {
    QHostAddress DiscoveryTarget; // where the discovery query goes
    std::uint16_t DiscoveryPort = 0;
    QHostAddress ListenerAddress; // the wizard's UDP listener, which sends the query and takes replies
    std::uint16_t ListenerPort = 0;
    std::uint16_t SetupPort = 0; // TCP port of a converter's setup record
    std::array<std::uint16_t, 2> GatewayPorts {}; // the wired and the wireless gateway
};

// The broadcast to every converter on the local network, port 30718 for discovery and set-up, the
// gateways on 10001 and 10002.
ConverterEndpoints DeviceEndpoints();

} // namespace linksetup
