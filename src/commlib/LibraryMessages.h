#pragma once
// The messages whose form in the communication library differs from the program's engine.
#include "comm/EngineHost.h"
#include "comm/TQVProtocolForm.h"

namespace commlib {

// Set Output Config (type 70), always 20 bytes: [2] = n OR 0x80, [6..17] one 12-byte output block.
void TxSetOutput2Cfg(comm::TQVProtocolForm& engine, comm::PortHandle handle, std::uint8_t node,
    std::uint8_t n, const std::uint8_t* settings);

// Gateway Disconnect (type 255, 8 bytes): written at once when the line falls quiet within 1 s (the
// message loop runs meanwhile), else queued.
void TxGatewayDiscn(
    comm::TQVProtocolForm& engine, comm::EngineHost& host, comm::PortHandle handle, std::uint8_t node);

} // namespace commlib
