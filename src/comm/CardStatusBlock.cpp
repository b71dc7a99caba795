/*
 * Decodes one received Card Status report block and packs Set Card Status data. The length-checked
 * reader first makes sure the 10-byte header is there, then decodes it, then makes sure the data
 * of the cards it keeps is there. Data points into the caller's buffer, so the block is valid only
 * while that buffer is.
 */
#include "comm/CardStatusBlock.h"

namespace comm {

int CardStatusTopCard(int readerModel)
{
    return readerModel == 1 ? 65503 : 65535;
}

void AppendCardStatusGroup(std::vector<std::uint8_t>& block, const int nibble[4])
{
    block.push_back(std::uint8_t((nibble[1] & 15) << 4 | (nibble[0] & 15)));
    block.push_back(std::uint8_t((nibble[3] & 15) << 4 | (nibble[2] & 15)));
}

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

std::optional<CardStatusBlock> ReadCardStatusBlock(const std::uint8_t* m, int length)
{
    if (length < CardStatusHeaderBytes)
        return std::nullopt;
    const CardStatusBlock block = ReadCardStatusBlock(m);
    // Example: a limited-use block that declares 130 cards keeps 2 (260 wraps to 4 in the byte),
    // so it needs 10 + 4 bytes. A status block of 7 keeps 6, so it needs 10 + 3.
    if (length < CardStatusHeaderBytes + block.DataBytes())
        return std::nullopt;
    return block;
}

} // namespace comm
