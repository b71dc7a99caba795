// TQVProtocolForm: the receive handler and frame extraction.
#include "comm/TQVProtocolForm.h"

#include "comm/Crc16.h"
#include "comm/EngineTexts.h"
#include "comm/MessageTypes.h"

#include <algorithm>
#include <cstdio>

namespace comm {

namespace {

// Moves received bytes from the port into the ring as far as it has room. What does not fit stays in the
// port and comes in as GetNetMessage frees the ring; a dialogue reads the port itself.
std::size_t PullFromPort(CommChannel& channel)
{
    if (!channel.port || channel.dialogueInProgress)
        return 0;
    apd::ApdPort& port = *channel.port;
    return channel.rx.FillFrom(
        [&port](std::uint8_t* place, std::size_t room) { return port.GetBlock(place, room); });
}

bool PortHoldsBytes(const CommChannel& channel)
{
    return channel.port && !channel.dialogueInProgress && channel.port->InBuffUsed() > 0;
}

} // namespace

void TQVProtocolForm::ApdComPortTriggerAvail(apd::ApdPort& port, std::size_t)
{
    trace_.SetRxLight();
    const PortHandle handle = FindChannelOfPort(&port);
    CommChannel* channel = Channel(handle);
    if (!channel || !channel->port || channel->dialogueInProgress)
        return;
    PullFromPort(*channel);
    timing_.SetActivity(handle);
    if (arrivalListener_)
        arrivalListener_(handle);
}

bool TQVProtocolForm::GetNetMessage(
    PortHandle handle, std::uint8_t* buffer, std::size_t bufferSize, std::size_t* messageLength)
{
    // Bytes that came before the peer ended the link are still handed out; an open or a close by the
    // PC clears them.
    const CommChannel* found = Channel(handle);
    if (handle == AllChannels || !found || !found->port
        || !(found->port->Open() || found->rx.Used() > 0 || PortHoldsBytes(*found)))
        return false;
    CommChannel& channel = channels_[handle];
    try {
        ControlRealTimeHold(handle);
        for (;;) {
            PullFromPort(channel);
            const std::size_t w = channel.rx.WriteIndex();
            if (channel.rx.ReadIndex() == w)
                return false;
            const std::size_t n = ExtractFrame(handle, w);
            if (n == 0) {
                // Room that skipped bytes made is filled from the port and the search goes on.
                if (channel.rx.Free() > 0 && PortHoldsBytes(channel) && PullFromPort(channel) > 0)
                    continue;
                return false;
            }
            const bool fits = n <= bufferSize;
            if (fits)
                channel.rx.CopyOut(FramePreambleLength, buffer, n);
            channel.rx.Advance(n + FramePreambleLength);
            if (!PortHoldsBytes(channel) && channel.rx.ReadIndex() == w)
                timing_.ClearActivity(handle);
            if (fits) {
                if (messageLength)
                    *messageLength = n;
                DescribeMessage(handle, buffer, n);
                return true;
            }
            char line[DebugTrace::LineSize];
            std::snprintf(line, sizeof line, "CH:%d Message of %zu bytes dropped: longer than %zu", handle, n,
                bufferSize);
            trace_.Add(line);
        }
    } catch (...) {
        if (build_ == EngineBuild::Library) {
            char line[DebugTrace::LineSize];
            std::snprintf(
                line, sizeof line, "Exception caught in TALVEXDLL (GetNetMessage) on com handel %d", handle);
            trace_.AddAlways(line);
        }
        return false;
    }
}

std::size_t TQVProtocolForm::ExtractFrame(PortHandle handle, std::size_t w)
{
    CommChannel& channel = channels_[handle];
    RxRing& ring = channel.rx;
    for (;;) {
        const std::size_t avail = ring.Avail(w);
        if (avail >= 10) {
            if (ring.At(0) != FramePreamble[0] || ring.At(1) != FramePreamble[1]
                || ring.At(2) != FramePreamble[2]) {
                if (ResyncRxRing(handle, w, 1))
                    continue;
                trace_.Add("Bad message preamble!");
                ++channel.badPreambleCount;
                return 0;
            }
            const auto rule = build_ == EngineBuild::Library ? LibraryMessageLengthRule
                : build_ == EngineBuild::Utility             ? UtilityMessageLengthRule
                                                             : MessageLengthRule;
            const LengthVerdict verdict
                = rule([&ring](std::size_t k) { return ring.At(FramePreambleLength + k); }, avail);
            if (verdict.kind == LengthVerdict::WaitAtOnce)
                return 0;
            if (verdict.kind == LengthVerdict::BadType) {
                AddReceiveDump(handle, avail, EngineTextId::BadMessageType);
                ResyncRxRing(handle, w, 1);
                return 0;
            }
            const std::size_t n = verdict.length;
            if (avail >= n + FramePreambleLength) {
                const std::uint16_t crc
                    = Crc16OfRing(handle, (ring.ReadIndex() + FramePreambleLength) % RxRing::Size, n - 2);
                if (ring.At(FramePreambleLength + n - 2) == static_cast<std::uint8_t>(crc >> 8)
                    && ring.At(FramePreambleLength + n - 1) == static_cast<std::uint8_t>(crc)) {
                    channel.badPreambleCount = 0;
                    return n;
                }
                AddReceiveDump(handle, avail, EngineTextId::BadCrc);
                ResyncRxRing(handle, w, 1);
                return 0;
            }
        }
        // Incomplete: wait for more while bytes are arriving or the port still holds some. Once the line
        // has been quiet for 80 ms the rest is not coming: the partial frame is dropped so that what
        // follows it is not held back.
        if (timing_.Countdown(handle) != 0 || PortHoldsBytes(channel))
            return 0;
        AddReceiveDump(handle, avail, EngineTextId::IncompleteTimeout);
        ResyncRxRing(handle, w, 1);
        return 0;
    }
}

bool TQVProtocolForm::ResyncRxRing(PortHandle handle, std::size_t w, std::size_t step)
{
    CommChannel& channel = channels_[handle];
    RxRing& ring = channel.rx;
    ring.Advance(step);
    while (ring.ReadIndex() != w) {
        const std::size_t a = ring.Avail(w);
        const bool b0 = ring.At(0) == FramePreamble[0];
        if ((a == 1 && b0) || (a == 2 && b0 && ring.At(1) == FramePreamble[1])
            || (a >= 3 && b0 && ring.At(1) == FramePreamble[1] && ring.At(2) == FramePreamble[2]))
            return true;
        ring.Advance(1);
    }
    // No candidate left: the receive ring holds only noise and is cleared. Bytes still waiting in the port
    // have not been looked at and may hold good frames, and the transmit ring keeps the PC's queued
    // messages: line noise is no reason to lose either.
    ring.Reset();
    return false;
}

std::uint16_t TQVProtocolForm::Crc16OfRing(PortHandle handle, std::size_t start, std::size_t count) const
{
    const RxRing& ring = channels_[handle].rx;
    start %= RxRing::Size;
    const std::size_t first = std::min(count, RxRing::Size - start);
    const std::uint16_t crc = UpdateCrc16(0, ring.Data() + start, first);
    return UpdateCrc16(crc, ring.Data(), count - first);
}

void TQVProtocolForm::AddReceiveDump(PortHandle handle, std::size_t avail, int headingId)
{
    if (!trace_.On())
        return;
    std::uint8_t bytes[DebugTrace::MaxDumpBytes];
    const std::size_t shown = std::min(avail, sizeof bytes);
    channels_[handle].rx.CopyOut(0, bytes, shown);
    AddDebugHexDump(handle, avail, Text(headingId), bytes);
}

} // namespace comm
