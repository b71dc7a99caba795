// TQVProtocolForm: real-time hold and release, and the relays between channels.
#include "comm/TQVProtocolForm.h"

#include "comm/MessageTypes.h"

#include <cstring>

namespace comm {

// Hold starts when more than HoldQueueThreshold messages are queued, and ends only once the queue
// reaches 0. A count in between changes nothing, so the state does not flip on every message.
void TQVProtocolForm::ControlRealTimeHold(PortHandle handle)
{
    CommChannel* channel = Channel(handle);
    if (!channel)
        return;
    if (!channel->realTimeHold && channel->tx.queued > HoldQueueThreshold)
        TxRTTransControl(handle, 1);
    else if (channel->realTimeHold && channel->tx.queued == 0)
        TxRTTransControl(handle, 0);
}

// Builds a 6-byte control frame whose flags byte carries the real-time type, with the high bit set
// for a hold. TypeDescription traces such frames as "Suspend" or "Unsuspend".
void TQVProtocolForm::TxRTTransControl(PortHandle handle, std::uint8_t hold)
{
    if (handle == AllChannels) {
        // Every open channel, as handle 0 means everywhere else.
        for (int target = 1; target <= highestHandle_; ++target) {
            if (IsChannelOpen(static_cast<PortHandle>(target)))
                TxRTTransControl(static_cast<PortHandle>(target), hold);
        }
        return;
    }
    // Handles above MaxChannels are ignored.
    if (handle > MaxChannels)
        return;
    CommChannel& channel = channels_[handle];
    std::uint8_t message[6] = { BroadcastNode, PcNode,
        static_cast<std::uint8_t>(
            hold != 0 ? 0x80 | MessageType::RealTimeTransaction : MessageType::RealTimeTransaction),
        MessageType::Ack, 0, 0 };
    // The last two of the six bytes receive the CRC.
    AppendCrc16(message, sizeof message);
    std::memcpy(channel.repeatBuffer.data(), message, sizeof message);
    channel.realTimeHold = hold != 0;
    channel.repeatLength = sizeof message;
    // The frame bypasses the transmit queue. RandWaitTimerTimer sends it, then counts down 3, 2,
    // 1, 0, so it goes out four times.
    channel.repeatsLeft = 3;
    channel.repeatPending = true;
    host_.SetRandWaitTimerEnabled(true);
}

// A single handle gets the message directly. AllChannels queues it on every open channel except
// its source, optionally skipping TCP targets when the source is TCP.
void TQVProtocolForm::QueueRelay(PortHandle handle, PortHandle sourceHandle, std::uint8_t* message,
    std::size_t length, bool skipTcpTargetsOfTcpSource)
{
    if (handle != AllChannels) {
        queMessage(handle, message, length);
        return;
    }
    const CommChannel* source = Channel(sourceHandle);
    const bool fromTcp = source && source->kind == TcpLink;
    for (int index = 1; index <= highestHandle_; ++index) {
        const auto target = static_cast<PortHandle>(index);
        const CommChannel& channel = channels_[target];
        if (channel.free || target == sourceHandle || !channel.port || !channel.port->Open())
            continue;
        if (skipTcpTargetsOfTcpSource && fromTcp && channel.kind == TcpLink)
            continue;
        queMessage(target, message, length);
    }
}

void TQVProtocolForm::TxRealTimeTrans(PortHandle handle, PortHandle sourceHandle, const std::uint8_t* data)
{
    // 32 bytes: a 4-byte header, 26 data bytes and 2 bytes that queMessage fills with the CRC.
    // relaySequence_ goes up by one for each relay.
    std::uint8_t message[32] = { BroadcastNode, PcNode, static_cast<std::uint8_t>(relaySequence_),
        MessageType::RealTimeTransaction };
    std::memcpy(message + 4, data, 26);
    ++relaySequence_;
    QueueRelay(handle, sourceHandle, message, sizeof message, false);
}

void TQVProtocolForm::TxRapbStatus(PortHandle handle, PortHandle sourceHandle, const std::uint8_t* data)
{
    // 10 bytes: a 5-byte header, 3 data bytes and 2 CRC bytes.
    std::uint8_t message[10] = { BroadcastNode, PcNode, 0, MessageType::RealApbStatus, 0 };
    std::memcpy(message + 5, data, 3);
    QueueRelay(handle, sourceHandle, message, sizeof message, false);
}

void TQVProtocolForm::TxInputEventRpt(
    PortHandle handle, PortHandle sourceHandle, const std::uint8_t* received)
{
    // Keeps the received byte [2], copies 34 bytes from [4] and leaves 2 for the CRC. Unlike the
    // other relays, a TCP source is not relayed to TCP channels.
    std::uint8_t message[40] = { BroadcastNode, PcNode, received[2], MessageType::InputEventReport };
    std::memcpy(message + 4, received + 4, 34);
    QueueRelay(handle, sourceHandle, message, sizeof message, true);
}

} // namespace comm
