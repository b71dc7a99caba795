#include "comm/CardStatusBlock.h"

namespace comm {

CardStatusBlock ReadCardStatusBlock(const std::uint8_t* m)
{
    CardStatusBlock block;
    block.Last = (m[2] & 0x01) != 0;
    block.Sequence = m[4] << 8 | m[5];
    block.DeclaredCards = m[6];
    block.LimitedUse = (m[7] & 0x01) != 0;
    block.FirstCard = m[8] << 8 | m[9];
    // The same data length the receive side framed the message with.
    if (block.LimitedUse)
        block.Cards = static_cast<std::uint8_t>(block.DeclaredCards * 2) / 2;
    else
        block.Cards = (block.DeclaredCards / 2) * 2;
    block.Data = m + 10;
    return block;
}

} // namespace comm
