/*
 * Builds two messages in the library's own form and hands them to the engine. Each builder refuses
 * a node above 223 with a debug line. It then fills a NetMessage and queues it, except that
 * Gateway Disconnect on a line that falls quiet is written at once.
 */
#include "commlib/LibraryMessages.h"

#include "comm/MessageTypes.h"

#include <string>

namespace commlib {

namespace {

constexpr std::uint8_t HighestBusNode = 223;

bool Refused(
    comm::TQVProtocolForm& engine, const char* builder, comm::PortHandle handle, const std::string& why)
{
    engine.AddDebugLine("CH:" + std::to_string(handle) + " " + builder + " refused: " + why);
    // Returns true so the call can sit inside the if condition and make the builder return.
    return true;
}

} // namespace

void TxSetOutput2Cfg(comm::TQVProtocolForm& engine, comm::PortHandle handle, std::uint8_t node,
    std::uint8_t n, const std::uint8_t* settings)
{
    if (node > HighestBusNode && Refused(engine, "TxSetOutput2Cfg", handle, "node is not a bus address"))
        return;
    if (!settings && Refused(engine, "TxSetOutput2Cfg", handle, "no output settings"))
        return;
    comm::NetMessage message(20);
    message.SetHeader(
        node, comm::PcNode, static_cast<std::uint8_t>(n | 0x80), comm::MessageType::SetOutputConfig);
    message.SetPasswordValue(engine.NetworkPasswordValue(handle));
    // Reads exactly 12 bytes from settings, so the caller must supply at least that many.
    message.SetBytes(6, settings, 12);
    engine.queMessage(handle, message);
}

void TxGatewayDiscn(
    comm::TQVProtocolForm& engine, comm::EngineHost& host, comm::PortHandle handle, std::uint8_t node)
{
    if (node > HighestBusNode && Refused(engine, "TxGatewayDiscn", handle, "node is not a bus address"))
        return;
    comm::NetMessage message(8);
    message.SetHeader(node, comm::PcNode, 0, comm::MessageType::GatewayDisconnect);
    // AllChannels is always queued. A single handle waits up to 1000 ms for its
    // ReceiveActivityCountdown to reach 0 while the host loop runs.
    const bool quiet = handle != comm::AllChannels
        && host.WaitUntil([&] { return engine.ReceiveActivityCountdown(handle) == 0; }, 1000);
    if (!quiet) {
        engine.queMessage(handle, message);
        return;
    }
    // Only this direct path appends the CRC here; the queued path passes the message without it.
    comm::AppendCrc16(message.data(), message.size());
    if (comm::CommChannel* channel = engine.Channel(handle))
        channel->sendArmed = false;
    engine.sendMessage(handle, message.data(), message.size());
}

} // namespace commlib
