#pragma once
// The data of Set Card Status: one 4-bit value per card, the low four bits of its time zone (0 for a card
// without access). Byte k holds the cards 2k + 1 (low nibble) and 2k + 2 (high nibble); a block for the
// cards first to last starts with the byte that holds first, so a block that starts on an even card has
// a low nibble 0 in front. Blocks are built two bytes (four positions) at a time, at most 100 bytes.
#include <cstdint>
#include <vector>

constexpr int CardStatusBlockMaxBytes = 100;

// The highest card number of a reader: 65503 for RDR_TYPE 1, else 65535.
int CardStatusTopCard(int readerModel);

// Appends one group of four positions: nibble 1 x 16 + nibble 0, then nibble 3 x 16 + nibble 2.
void AppendCardStatusGroup(std::vector<std::uint8_t>& block, const int nibble[4]);
