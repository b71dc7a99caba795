#pragma once
// The card-status blocks, both ways. Set Card Status carries one 4-bit value per card, the low four bits
// of its time zone (0 for a card without access); a Card Status report (type 18), the panel's answer to
// Request Card Status, comes as numbered blocks, each holding the 4-bit status of n cards or the 2-byte
// limited-use entry of n cards, starting at one card number. In both, a byte holds two cards, the first
// of the pair in the low nibble.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace comm {

// ---- Set Card Status ----
// Byte k holds the cards 2k + 1 (low nibble) and 2k + 2 (high nibble); a block for the cards first to
// last starts with the byte that holds first, so a block that starts on an even card has a low nibble 0
// in front. Blocks are built two bytes (four positions) at a time, at most 100 bytes.
constexpr int CardStatusBlockMaxBytes = 100;

// The highest card number of a reader: 65503 for RDR_TYPE 1, else 65535.
int CardStatusTopCard(int readerModel);

// Appends one group of four positions: nibble 1 x 16 + nibble 0, then nibble 3 x 16 + nibble 2.
void AppendCardStatusGroup(std::vector<std::uint8_t>& block, const int nibble[4]);

// ---- Card Status report ----

struct CardStatusBlock {
    int Sequence = 0; // [4..5]
    bool Last = false; // [2] bit 0
    bool LimitedUse = false; // [7] bit 0: limited-use entries, else status values
    int FirstCard = 0; // [8..9]
    int DeclaredCards = 0; // [6]
    // The cards whose values lie inside the message as its length rule framed it: an odd status count
    // loses its last value, a limited-use count above 127 only what the one-byte length kept.
    int Cards = 0;
    const std::uint8_t* Data = nullptr; // [10..]: Cards / 2 bytes of status nibbles, or 2 x Cards bytes

    // The bytes Data holds.
    int DataBytes() const { return LimitedUse ? 2 * Cards : Cards / 2; }
};

inline constexpr int CardStatusHeaderBytes = 10;

// Reads the block of a received Card Status report (bytes [0..] as the message pump holds it).
CardStatusBlock ReadCardStatusBlock(const std::uint8_t* message);
// The same for a report of the given length: none when the length does not reach the end of the header
// or of the data of the cards the block holds.
std::optional<CardStatusBlock> ReadCardStatusBlock(const std::uint8_t* message, int length);

// The status value of card i of a status block (first card of a pair in the low nibble).
inline int StatusNibble(const std::uint8_t* nibbles, int i)
{
    const std::uint8_t byte = nibbles[i / 2];
    return (i % 2 == 0) ? (byte & 0x0F) : (byte >> 4);
}

// A limited-use entry: first byte bits 1-3 the rule, bit 0 the count's bit 8; second byte bits 0-7.
struct LimitedUseEntry {
    int Type = 0;
    int Count = 0;
};
inline LimitedUseEntry ReadLimitedUseEntry(const std::uint8_t* entry)
{
    return { (entry[0] >> 1) & 0x07, (entry[0] & 0x01) << 8 | entry[1] };
}

} // namespace comm
