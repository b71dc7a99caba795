#pragma once
// The engine's channel to a simulated converter on loopback TCP.
#include "comm/TQVProtocolForm.h"
#include "sim/TcpPanelSimulator.h"

#include "platform/vcl/Wait.h"

#include <string>

namespace bench {

// Opens the channel into *handle; false when it has not connected within timeoutMs.
inline bool ConnectToSimulator(comm::TQVProtocolForm& engine, const char* password,
    const sim::TcpPanelSimulator& converter, int timeoutMs, comm::PortHandle* handle)
{
    *handle = engine.SetupTALVEXComOpen(password, 0, 0, "127.0.0.1", std::to_string(converter.Port()), 1, 1);
    return vcl::WaitUntil([&] { return engine.getTcpConnectState(*handle); }, timeoutMs);
}

} // namespace bench
