#pragma once
// The receive ring of a channel: 8192 bytes with a read and a write index, wrapping at the end; it holds
// at most 8191 unread bytes and never overwrites unread ones.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace comm {

class RxRing {
public:
    static constexpr std::size_t Size = 8192;

    std::size_t ReadIndex() const { return read_; }
    std::size_t WriteIndex() const { return write_; }
    // Unread bytes from the read index up to the write index w.
    std::size_t Avail(std::size_t w) const { return (w + Size - read_) % Size; }
    std::size_t Used() const { return Avail(write_); }
    std::size_t Free() const { return Size - 1 - Used(); }

    // The byte offset places after the read index (wrapping).
    std::uint8_t At(std::size_t offset) const { return bytes_[(read_ + offset) % Size]; }
    const std::uint8_t* Data() const { return bytes_.data(); }
    // Copies count bytes starting offset places after the read index.
    void CopyOut(std::size_t offset, std::uint8_t* destination, std::size_t count) const;
    // The contiguous room at the write index that can be filled without passing unread bytes or the
    // end of the array; Commit makes count bytes written there part of the ring.
    std::uint8_t* WritePlace(std::size_t& room);
    void Commit(std::size_t count) { write_ = (write_ + count) % Size; }
    // Reads into the free room with read(place, room) -> bytes read, until the ring is full or read gives
    // nothing; returns how many bytes came in.
    std::size_t FillFrom(const std::function<std::size_t(std::uint8_t*, std::size_t)>& read);
    // Appends up to count bytes; returns how many fitted.
    std::size_t Write(const std::uint8_t* bytes, std::size_t count);
    void Advance(std::size_t count) { read_ = (read_ + count) % Size; }
    void Reset();

private:
    std::array<std::uint8_t, Size> bytes_ {};
    std::size_t read_ = 0;
    std::size_t write_ = 0;
};

} // namespace comm
