/*
 * Stores messages as length-prefixed entries in a circular byte array, with a deque of waiting
 * messages that Dequeue moves into the ring, in order, whenever it frees room. One byte always
 * stays unused, so a full ring never has read equal to write.
 */
#include "comm/TxRing.h"

#include "comm/NetMessage.h"

namespace comm {

bool TxRing::Enqueue(const std::uint8_t* message, std::size_t length)
{
    // An entry also needs its length byte, so a 255-byte message needs 256 free bytes; at most
    // 2047 of the 2048 bytes can hold data.
    if (length == 0 || length > MaxQueuedMessageLength || length + 1 > Free())
        return false;
    std::size_t at = write_;
    bytes_[at] = static_cast<std::uint8_t>(length);
    for (std::size_t i = 0; i < length; ++i) {
        at = (at + 1) % Size;
        bytes_[at] = message[i];
    }
    write_ = (write_ + length + 1) % Size;
    // Dequeue does not change queued.
    ++queued;
    return true;
}

std::size_t TxRing::Dequeue(std::uint8_t* destination)
{
    if (Empty())
        return 0;
    const std::size_t length = bytes_[read_];
    if (length == 0)
        return 0;
    for (std::size_t i = 0; i < length; ++i)
        destination[i] = bytes_[(read_ + 1 + i) % Size];
    read_ = (read_ + length + 1) % Size;
    // Waiting messages enter in order and stop at the first one that does not fit, so a shorter
    // later message cannot overtake it.
    while (!waiting_.empty() && Enqueue(waiting_.front().data(), waiting_.front().size()))
        waiting_.pop_front();
    return length;
}

bool TxRing::EnqueueOrWait(const std::uint8_t* message, std::size_t length)
{
    if (length == 0 || length > MaxQueuedMessageLength)
        return false;
    // Once anything waits, new messages join the wait queue even when they would fit, which keeps
    // them behind it.
    if (waiting_.empty() && Enqueue(message, length))
        return true;
    waiting_.emplace_back(message, message + length);
    return true;
}

void TxRing::Reset()
{
    read_ = 0;
    write_ = 0;
    queued = 0;
    waiting_.clear();
}

} // namespace comm
