// TQVProtocolForm: the transmit queue, the line-idle scheduler, the frame writer and the raw text waits.
#include "comm/TQVProtocolForm.h"

#include "comm/MessageTypes.h"

#include <cstdio>
#include <sstream>

namespace comm {

bool TQVProtocolForm::queMessage(PortHandle handle, std::uint8_t* message, std::size_t length)
{
    // Never waits for queue room. A full queue drops the message with a trace line.
    return QueueMessage(handle, message, length, false);
}

bool TQVProtocolForm::QueueMessage(
    PortHandle handle, std::uint8_t* message, std::size_t length, bool waitForRoom)
{
    // Spins on host events while a scheduler tick is running, so the CRC write and the enqueue do
    // not overlap a tick.
    while (schedulerBusy_)
        host_.ProcessMessages();
    // Nothing of a refused message is touched, not even the CRC bytes.
    if (length < MinMessageLength || length > MaxQueuedMessageLength)
        return Refuse("queMessage", handle,
            "a message of " + std::to_string(length) + " bytes; " + std::to_string(MinMessageLength) + " to "
                + std::to_string(MaxQueuedMessageLength) + " bytes are sent");
    // The CRC is written into the caller's buffer, over its last two bytes.
    AppendCrc16(message, length);

    bool queued = false;
    if (handle != AllChannels) {
        // A single handle must be no higher than highestHandle_ and open. Otherwise nothing is
        // queued and the result is false.
        if (handle <= highestHandle_ && IsChannelOpen(handle))
            queued = EnqueueOnChannel(handle, message, length, waitForRoom);
    } else {
        for (int target = 1; target <= highestHandle_; ++target) {
            if (IsChannelOpen(static_cast<PortHandle>(target)))
                queued = EnqueueOnChannel(static_cast<PortHandle>(target), message, length, waitForRoom)
                    || queued;
        }
    }
    // The scheduler timer is started only when something was queued.
    if (queued)
        host_.SetRandWaitTimerEnabled(true);
    return queued;
}

bool TQVProtocolForm::EnqueueTx(PortHandle handle, const std::uint8_t* message, std::size_t length)
{
    return EnqueueOnChannel(handle, message, length, false);
}

bool TQVProtocolForm::EnqueueOnChannel(
    PortHandle handle, const std::uint8_t* message, std::size_t length, bool waitForRoom)
{
    CommChannel* channel = Channel(handle);
    // Refused while a dialogue owns the port, so dialogue text and frames never mix.
    if (!channel || channel->dialogueInProgress)
        return false;
    if (waitForRoom ? channel->tx.EnqueueOrWait(message, length) : channel->tx.Enqueue(message, length))
        return true;
    char line[DebugTrace::LineSize];
    std::snprintf(
        line, sizeof line, "CH:%d Transmit queue full: message of %zu bytes dropped", handle, length);
    trace_.Add(line);
    return false;
}

std::size_t TQVProtocolForm::DequeueTx(PortHandle handle, std::uint8_t* destination)
{
    CommChannel* channel = Channel(handle);
    return channel ? channel->tx.Dequeue(destination) : 0;
}

bool TQVProtocolForm::txQueEmpty(PortHandle handle) const
{
    const CommChannel* channel = Channel(handle);
    // An unknown handle counts as empty.
    return !channel || channel->tx.Empty();
}

int TQVProtocolForm::QueuedMessages(PortHandle handle) const
{
    const CommChannel* channel = Channel(handle);
    return channel ? channel->tx.queued : 0;
}

void TQVProtocolForm::ResetTxRing(PortHandle handle)
{
    // Handles outside 1 to MaxChannels are ignored.
    if (handle >= 1 && handle <= MaxChannels)
        channels_[handle].tx.Reset();
}

void TQVProtocolForm::ResetRxRing(PortHandle handle)
{
    if (handle >= 1 && handle <= MaxChannels)
        channels_[handle].rx.Reset();
}

void TQVProtocolForm::sendMessage(PortHandle handle, const std::uint8_t* message, std::size_t length)
{
    CommChannel* channel = Channel(handle);
    if (!channel || !channel->port || !channel->port->Open() || length == 0)
        return;
    apd::ApdPort& port = *channel->port;
    // Three fixed preamble bytes plus the message's byte [1]. The fourth byte is 0 for a one-byte
    // message.
    const std::uint8_t preamble[FramePreambleLength]
        = { FramePreamble[0], FramePreamble[1], FramePreamble[2], length > 1 ? message[1] : std::uint8_t(0) };

    if (channel->kind == TcpLink) {
        if (!channel->tcpConnected)
            return;
        // TCP gets the preamble and the message in a single write, built in frameBuffer_. Nothing
        // is sent until tcpConnected is set.
        frameBuffer_.assign(preamble, preamble + FramePreambleLength);
        frameBuffer_.insert(frameBuffer_.end(), message, message + length);
        port.PutBlock(frameBuffer_.data(), frameBuffer_.size());
    } else {
        if (!channel->serialOpen)
            return;
        // On serial, each part is written only when the output buffer has room for it at that
        // moment.
        if (port.OutBuffFree() >= FramePreambleLength)
            port.PutBlock(preamble, FramePreambleLength);
        if (port.OutBuffFree() >= length)
            port.PutBlock(message, length);
    }
    trace_.SetTxLight();
}

int TQVProtocolForm::PickBackoffTicks(std::uint8_t type)
{
    // Counts are scheduler ticks: class 1 waits 0 to 7, class 2 always 2, and every other class 4
    // to 19, which is 20 to 95 ms on the 5 ms grid.
    switch (BackoffClass(type)) {
    case 1:
        return std::uniform_int_distribution<int>(0, 7)(random_);
    case 2:
        return 2;
    default:
        return std::uniform_int_distribution<int>(4, 19)(random_);
    }
}

bool TQVProtocolForm::IsLineIdle(PortHandle handle) const
{
    const CommChannel* channel = Channel(handle);
    // An unknown channel, a missing port, or a logged-on gateway outside the library build always
    // counts as idle.
    if (!channel || !channel->port || (channel->gatewayOn && build_ != EngineBuild::Library))
        return true;
    // Idle needs both an expired activity countdown and an empty input buffer.
    return timing_.Countdown(handle) == 0 && channel->port->InBuffUsed() == 0;
}

void TQVProtocolForm::SendNextQueued(PortHandle handle, CommChannel& channel)
{
    std::uint8_t message[MaxQueuedMessageLength];
    // The queued counter is decremented separately and never below 0. The channel is disarmed even
    // when the queue gave nothing back.
    const std::size_t length = channel.tx.Dequeue(message);
    if (length != 0) {
        sendMessage(handle, message, length);
        if (channel.tx.queued > 0)
            --channel.tx.queued;
    }
    channel.sendArmed = false;
}

void TQVProtocolForm::RandWaitTimerTimer()
{
    // The timer keeps running while there is work, so its ticks stay on one 5-ms grid; the busy flag
    // keeps a tick from starting inside another.
    if (schedulerBusy_)
        return;
    schedulerBusy_ = true;
    bool active = false;
    try {
        for (int index = 1; index <= highestHandle_; ++index) {
            const auto handle = static_cast<PortHandle>(index);
            CommChannel& channel = channels_[handle];
            if (channel.free || !channel.port || !channel.port->Open())
                continue;
            // A pending repeat frame takes priority over the queue, and is held back while input
            // is waiting in the port.
            if (channel.repeatPending) {
                active = true;
                if (channel.port->InBuffUsed() > 0)
                    continue;
                sendMessage(handle, channel.repeatBuffer.data(), channel.repeatLength);
                if (channel.repeatsLeft == 0)
                    channel.repeatPending = false;
                else
                    --channel.repeatsLeft;
            } else if (channel.tx.Empty()) {
                // An empty queue resets the counter, which lets ControlRealTimeHold release a
                // hold.
                channel.tx.queued = 0;
            } else {
                active = true;
                // Outside the library build, a logged-on gateway channel sends one queued message
                // per tick, with no idle check or back-off.
                if (channel.gatewayOn && build_ != EngineBuild::Library) {
                    SendNextQueued(handle, channel);
                } else if (channel.sendArmed) {
                    // An armed channel counts its back-off down one tick at a time and sends when
                    // it reaches 0.
                    if (channel.backoffCountdown == 0)
                        SendNextQueued(handle, channel);
                    else
                        --channel.backoffCountdown;
                } else if (IsLineIdle(handle)) {
                    // The library's gateway channel sends once the line is quiet, without a back-off.
                    channel.backoffCountdown = channel.gatewayOn
                        ? 0
                        : static_cast<std::uint8_t>(PickBackoffTicks(channel.tx.NextType()));
                    // Arming happens only on an idle line. The back-off is drawn from the type of
                    // the message at the head of the queue.
                    channel.sendArmed = true;
                }
            }
        }
    } catch (...) {
    }
    // The timer keeps running only while some channel had work. After that, QueueMessage or
    // TxRTTransControl must start it again.
    host_.SetRandWaitTimerEnabled(active);
    schedulerBusy_ = false;
}

// ---- Raw text ----

void TQVProtocolForm::comOutput(PortHandle handle, const std::string& text)
{
    CommChannel* channel = Channel(handle);
    // Text goes out raw, with no preamble or CRC. Empty text is ignored.
    if (channel && channel->port && !text.empty())
        channel->port->PutBlock(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

void TQVProtocolForm::comOutputChar(PortHandle handle, std::uint8_t byte)
{
    CommChannel* channel = Channel(handle);
    if (channel && channel->port)
        channel->port->PutBlock(&byte, 1);
}

bool TQVProtocolForm::wait4Str(PortHandle handle, const std::string& text, std::int64_t ticks)
{
    CommChannel* channel = Channel(handle);
    if (!channel || !channel->port)
        return false;
    // Returns true only when the one given text was matched within the ticks.
    return channel->port->WaitForStrings({ text }, ticks, true, false) == 1;
}

int TQVProtocolForm::waitMultiStr(
    PortHandle handle, const std::string& textsSeparatedByCaret, std::int64_t ticks)
{
    CommChannel* channel = Channel(handle);
    if (!channel || !channel->port)
        return 0;
    std::vector<std::string> texts;
    std::stringstream stream(textsSeparatedByCaret);
    // "OK^ERROR" splits into "OK" and "ERROR". The result is what WaitForStrings returns, or 0 for
    // an unknown channel or a missing port.
    for (std::string text; std::getline(stream, text, '^');)
        texts.push_back(text);
    return channel->port->WaitForStrings(texts, ticks, false, true);
}

void TQVProtocolForm::flushInputQue(PortHandle handle)
{
    CommChannel* channel = Channel(handle);
    // Drops whatever is waiting in the port's input buffer. The receive ring is left as it is.
    if (channel && channel->port)
        channel->port->FlushInBuffer();
}

} // namespace comm
