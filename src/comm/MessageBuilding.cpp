// TQVProtocolForm: what every message builder shares: the header, the refusal trace lines and the two
// ways out (queued, or written at once).
#include "comm/TQVProtocolForm.h"

#include <cstdio>

namespace comm {

namespace {
constexpr std::uint8_t PcSourceToNode2 = 3; // a panel at node 2 must not see its own address as source
} // namespace

NetMessage TQVProtocolForm::NewMessage(PortHandle handle, std::uint8_t node, std::uint8_t type,
    std::size_t length, std::uint8_t flags, bool passwordField, bool sourceRule) const
{
    NetMessage message(length);
    // With sourceRule set, a message to node 2 carries source 3. Every other message carries the
    // PC's own address 2.
    message.SetHeader(node, sourceRule && node == PcNode ? PcSourceToNode2 : PcNode, flags, type);
    // The message starts zero-filled, so without the password field bytes [4..5] stay 0.
    if (passwordField)
        message.SetPasswordValue(NetworkPasswordValue(handle));
    return message;
}

bool TQVProtocolForm::Refuse(const char* builder, PortHandle handle, const std::string& reason)
{
    char line[DebugTrace::LineSize];
    // snprintf cuts a long reason off at DebugTrace::LineSize.
    std::snprintf(line, sizeof line, "CH:%d %s refused: %s", handle, builder, reason.c_str());
    trace_.AddAlways(line);
    // This is always false, so each check can hand Refuse's result straight back to its caller.
    return false;
}

bool TQVProtocolForm::NodeAccepted(const char* builder, PortHandle handle, std::uint8_t node)
{
    // Node 0, the broadcast address, passes here; 224..255 are refused with a trace line.
    if (node <= HighestBusNode)
        return true;
    return Refuse(builder, handle, "node " + std::to_string(node) + " is not a bus address");
}

bool TQVProtocolForm::GroupNodeAccepted(const char* builder, PortHandle handle, std::uint8_t node)
{
    // Group addresses 224..250 pass with no trace. 251..255 fall through to NodeAccepted and are
    // refused, e.g. "node 251 is not a bus address".
    return (node >= FirstGroupAddress && node <= LastGroupAddress) || NodeAccepted(builder, handle, node);
}

bool TQVProtocolForm::BlockAccepted(const char* builder, PortHandle handle,
    std::span<const std::uint8_t> block, std::size_t needed, const char* what)
{
    if (block.data() != nullptr && block.size() >= needed)
        return true;
    if (block.data() == nullptr)
        return Refuse(builder, handle, std::string("no ") + what);
    return Refuse(builder, handle,
        std::string(what) + " of " + std::to_string(block.size()) + " bytes, " + std::to_string(needed)
            + " needed");
}

void TQVProtocolForm::SendAtOnce(PortHandle handle, NetMessage& message)
{
    // The CRC is written into the caller's message itself, over every byte but the last two.
    AppendCrc16(message.data(), message.size());
    auto send = [&](PortHandle target) {
        CommChannel* channel = Channel(target);
        if (!channel)
            return;
        channel->sendArmed = false;
        sendMessage(target, message.data(), message.size());
    };
    if (handle != AllChannels) {
        send(handle);
        return;
    }
    // With AllChannels, the message goes to each open handle from 1 to highestHandle_. A handle
    // with no channel is skipped without a trace.
    for (int target = 1; target <= highestHandle_; ++target) {
        if (IsChannelOpen(static_cast<PortHandle>(target)))
            send(static_cast<PortHandle>(target));
    }
}

void TQVProtocolForm::QueueBlock(const char* builder, PortHandle handle, std::uint8_t node, std::uint8_t type,
    std::uint8_t flags, std::span<const std::uint8_t> block, std::size_t size, const char* what)
{
    if (!NodeAccepted(builder, handle, node) || !BlockAccepted(builder, handle, block, size, what))
        return;
    // The message is 8 bytes longer than the block: six header and password bytes before it and
    // two CRC bytes after. A size above 247 makes the NetMessage constructor throw.
    NetMessage message = NewMessage(handle, node, type, size + 8, flags);
    // The block lands at offset 6, right after the password value; only its first size bytes are
    // copied, even from a longer block.
    message.SetBytes(6, block.data(), size);
    queMessage(handle, message);
}

void TQVProtocolForm::QueueRequest(PortHandle handle, std::uint8_t node, std::uint8_t type,
    const char* builder, std::uint8_t flags, bool sourceRule)
{
    if (!NodeAccepted(builder, handle, node))
        return;
    // A bare request: header, password value and CRC, with no data.
    NetMessage message = NewMessage(handle, node, type, 8, flags, true, sourceRule);
    queMessage(handle, message);
}

} // namespace comm
