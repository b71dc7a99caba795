#pragma once
// The transmit ring of a channel: 2048 bytes holding queued messages, each as one length byte followed
// by the message bytes, wrapping at the end. Empty when the read index equals the write index.
// Messages that must never be lost (the Acks of what the PC has stored) wait beside the ring while it is
// full and enter it in their order as sending frees room.
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace comm {

class TxRing {
public:
    static constexpr std::size_t Size = 2048;

    // Appends one message of 1..255 bytes. A message that does not fit in the free room is refused
    // (false) and the ring is left as it was.
    bool Enqueue(const std::uint8_t* message, std::size_t length);
    // Takes the next message into destination (room for 255 bytes); returns its length, or 0 when the
    // ring is empty or the length byte at the read index is 0 (nothing is removed then).
    std::size_t Dequeue(std::uint8_t* destination);
    // Appends one message of 1..255 bytes, or keeps it waiting for room when the ring cannot take it now
    // or others already wait; false only for a length the ring never takes.
    bool EnqueueOrWait(const std::uint8_t* message, std::size_t length);
    // Messages waiting for room; the ring is never empty while one waits.
    std::size_t Waiting() const { return waiting_.size(); }
    bool Empty() const { return read_ == write_; }
    // The type byte of the next message (position read + 4); only meaningful when not empty.
    std::uint8_t NextType() const { return bytes_[(read_ + 4) % Size]; }
    // Bytes stored (length bytes included) and room left for further entries.
    std::size_t Used() const { return (write_ + Size - read_) % Size; }
    std::size_t Free() const { return Size - 1 - Used(); }
    void Reset();

    std::size_t ReadIndex() const { return read_; }
    std::size_t WriteIndex() const { return write_; }

    // Number of queued messages, kept by queueing and the scheduler (as the engine's record does).
    int queued = 0;

private:
    std::array<std::uint8_t, Size> bytes_ {};
    std::size_t read_ = 0;
    std::size_t write_ = 0;
    std::deque<std::vector<std::uint8_t>> waiting_;
};

} // namespace comm
