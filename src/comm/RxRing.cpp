/*
 * Moves bytes in and out of the fixed ring. CopyOut reads relative to the read index in at most
 * two copies. Write and FillFrom both loop over WritePlace and Commit, so that each copy stays
 * contiguous and filling stops one byte short of the read index.
 */
#include "comm/RxRing.h"

#include <algorithm>
#include <cstring>

namespace comm {

void RxRing::CopyOut(std::size_t offset, std::uint8_t* destination, std::size_t count) const
{
    std::size_t from = (read_ + offset) % Size;
    // Example: with from at 8190 and count 5, 2 bytes come from the array's end and the other 3
    // from index 0.
    const std::size_t first = std::min(count, Size - from);
    std::memcpy(destination, bytes_.data() + from, first);
    std::memcpy(destination + first, bytes_.data(), count - first);
}

std::uint8_t* RxRing::WritePlace(std::size_t& room)
{
    // With read_ at 0 and write_ at 8190, Free is 1, so room is 1 rather than 2.
    room = std::min(Free(), Size - write_);
    return bytes_.data() + write_;
}

std::size_t RxRing::Write(const std::uint8_t* bytes, std::size_t count)
{
    std::size_t stored = 0;
    while (stored < count) {
        std::size_t room = 0;
        std::uint8_t* place = WritePlace(room);
        if (room == 0)
            break;
        const std::size_t piece = std::min(room, count - stored);
        std::memcpy(place, bytes + stored, piece);
        Commit(piece);
        stored += piece;
    }
    return stored;
}

std::size_t RxRing::FillFrom(const std::function<std::size_t(std::uint8_t*, std::size_t)>& read)
{
    std::size_t total = 0;
    for (;;) {
        std::size_t room = 0;
        std::uint8_t* place = WritePlace(room);
        if (room == 0)
            break;
        const std::size_t got = std::min(read(place, room), room);
        if (got == 0)
            break;
        Commit(got);
        total += got;
    }
    return total;
}

void RxRing::Reset()
{
    read_ = 0;
    write_ = 0;
}

} // namespace comm
