/*
 * Gives a reader's top card number and packs four card values, two to a byte, into a block.
 */
#include "comm/CardStatusBlocks.h"

int CardStatusTopCard(int readerModel)
{
    return readerModel == 1 ? 65503 : 65535;
}

void AppendCardStatusGroup(std::vector<std::uint8_t>& block, const int nibble[4])
{
    block.push_back(std::uint8_t((nibble[1] & 15) << 4 | (nibble[0] & 15)));
    block.push_back(std::uint8_t((nibble[3] & 15) << 4 | (nibble[2] & 15)));
}
