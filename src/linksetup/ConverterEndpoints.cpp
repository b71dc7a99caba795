/*
 * Fills the real endpoints: broadcast discovery, a listener on every IPv4 address, discovery and
 * set-up on the converter management port.
 */
#include "linksetup/ConverterEndpoints.h"

#include "comm/ConverterPorts.h"

namespace linksetup {

ConverterEndpoints DeviceEndpoints()
{
    ConverterEndpoints endpoints;
    endpoints.DiscoveryTarget = QHostAddress::Broadcast;
    endpoints.DiscoveryPort = comm::ConverterManagementPort;
    endpoints.ListenerAddress = QHostAddress::AnyIPv4;
    endpoints.ListenerPort = comm::ConverterManagementPort;
    endpoints.SetupPort = comm::ConverterManagementPort;
    endpoints.GatewayPorts = { 10001, 10002 };
    return endpoints;
}

} // namespace linksetup
