/*
 * Simulates the panels of one line. Feed appends the PC's bytes to raw_ and pending_, finds each
 * preamble, sizes the frame with the protocol's length rule, cuts out the message, checks its CRC
 * and password value, and records it. While holding mutex_ it also copies the responder. After
 * unlocking it wakes the waiting threads and calls the responder for each good-CRC message,
 * framing every answer with Frame. Every member function locks mutex_ except Frame, which touches
 * no state.
 */
#include "sim/PanelBus.h"

#include "comm/Crc16.h"
#include "comm/MessageTypes.h"
#include "comm/NetMessage.h"

#include <algorithm>

namespace sim {

namespace {
constexpr std::size_t ShortPinRange = 12;
}

void PanelBus::SetPassword(std::string_view password)
{
    // The text is turned into its 16-bit value by the comm helper. Later messages are checked
    // against that value.
    SetPasswordValue(comm::NetworkPasswordValueOf(password));
}

void PanelBus::SetPasswordValue(std::uint16_t value)
{
    std::lock_guard lock(mutex_);
    passwordValue_ = value;
}

void PanelBus::SetResponder(Responder responder)
{
    std::lock_guard lock(mutex_);
    responder_ = std::move(responder);
}

std::vector<ReceivedMessage> PanelBus::Received() const
{
    std::lock_guard lock(mutex_);
    return received_;
}

std::size_t PanelBus::ReceivedCount() const
{
    std::lock_guard lock(mutex_);
    return received_.size();
}

Bytes PanelBus::RawReceived() const
{
    std::lock_guard lock(mutex_);
    return raw_;
}

bool PanelBus::WaitForMessages(std::size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(mutex_);
    // The predicate form copes with spurious wakeups. The result is false when the count is still
    // short at timeout.
    return changed_.wait_for(lock, timeout, [&] { return received_.size() >= count; });
}

bool PanelBus::WaitForBytes(std::size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return raw_.size() >= count; });
}

// Drops bytes and messages only. The password value and the responder stay set.
void PanelBus::Clear()
{
    std::lock_guard lock(mutex_);
    pending_.clear();
    raw_.clear();
    received_.clear();
}

Bytes PanelBus::Frame(Bytes message)
{
    // The CRC is written into the given buffer, whose size cannot change through a raw pointer, so
    // the message must already hold room for it.
    comm::AppendCrc16(message.data(), message.size());
    return comm::BuildNetFrame(message.data(), message.size());
}

std::vector<Bytes> PanelBus::Feed(const std::uint8_t* bytes, std::size_t count, Clock::time_point at)
{
    std::vector<ReceivedMessage> complete;
    Responder responder;
    {
        std::lock_guard lock(mutex_);
        raw_.insert(raw_.end(), bytes, bytes + count);
        // The arrival time is taken when the first byte of a possible frame comes in.
        if (pending_.empty())
            pendingSince_ = at;
        pending_.insert(pending_.end(), bytes, bytes + count);
        for (;;) {
            // Skip to the next preamble.
            std::size_t start = 0;
            // A 0xAA, or 0xAA 0x55, at the very end of the buffer counts as a possible preamble
            // and is kept until more bytes decide.
            while (start < pending_.size()
                && !(pending_[start] == 0xAA && (start + 1 >= pending_.size() || pending_[start + 1] == 0x55)
                    && (start + 2 >= pending_.size() || pending_[start + 2] == 0xAA)))
                ++start;
            if (start != 0) {
                pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(start));
                pendingSince_ = at;
            }
            const std::size_t avail = pending_.size();
            // Fewer than 10 bytes, the frame head plus the shortest message, are too few to size a
            // frame.
            if (avail < 10)
                break;
            // The lambda reads byte k of the message, which starts after the four-byte frame head,
            // and gives 0 past the bytes at hand.
            auto verdict = comm::MessageLengthRule(
                [&](std::size_t k) { return 4 + k < avail ? pending_[4 + k] : std::uint8_t(0); }, avail);
            // A panel also takes the messages the PC writes but never receives: reset, gateway
            // disconnect and the production-parameter request, 8 bytes each.
            if (verdict.kind == comm::LengthVerdict::BadType
                && (pending_[7] == comm::MessageType::ResetPanel
                    || pending_[7] == comm::MessageType::GatewayDisconnect
                    || pending_[7] == comm::MessageType::RequestProductionParams))
                verdict = { comm::LengthVerdict::Length, 8 };
            if (verdict.kind == comm::LengthVerdict::WaitAtOnce)
                break;
            // After an unknown type, one byte is dropped and the scan restarts, so a frame hidden
            // after a false preamble is still found.
            if (verdict.kind == comm::LengthVerdict::BadType) {
                pending_.erase(pending_.begin());
                continue;
            }
            std::size_t n = verdict.length;
            // A Set PIN Range block without its PINs is 12 bytes although its range names cards: the
            // panel takes it when those 12 bytes carry their own CRC.
            if (pending_[7] == comm::MessageType::SetPinRange && pending_[6] == 0
                && avail >= ShortPinRange + 4 && comm::HasValidCrc(pending_.data() + 4, ShortPinRange))
                n = ShortPinRange;
            if (avail < n + 4)
                break;
            ReceivedMessage message;
            message.bytes.assign(pending_.begin() + 4, pending_.begin() + 4 + static_cast<std::ptrdiff_t>(n));
            message.frameSource = pending_[3];
            message.arrival = pendingSince_;
            message.crcOk = comm::HasValidCrc(message.bytes.data(), n);
            // The password value is compared high byte first against message bytes 4 and 5.
            message.passwordOk = !comm::HasPasswordField(message.bytes[3])
                || (message.bytes[4] == (passwordValue_ >> 8) && message.bytes[5] == (passwordValue_ & 0xFF));
            pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(n + 4));
            pendingSince_ = at;
            // Bad-CRC messages are recorded too, but only good ones reach the responder.
            received_.push_back(message);
            if (message.crcOk)
                complete.push_back(std::move(message));
        }
        // The copy lets the responder run after the lock is released, so it can call this bus
        // without deadlock.
        responder = responder_;
    }
    changed_.notify_all();

    std::vector<Bytes> answers;
    if (responder) {
        for (const auto& message : complete) {
            for (auto& answer : responder(message))
                answers.push_back(Frame(std::move(answer)));
        }
    }
    return answers;
}

} // namespace sim
