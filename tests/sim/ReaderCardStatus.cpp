/*
 * Answers Request Card Status for the simulated readers of one line. When a request arrives, the
 * whole answer is built from the ReaderCards zones and the ReaderLimitedUse entries; each
 * acknowledgement then releases one further block. Answer sorts requests from acknowledgements and
 * finds the reader under mutex_, Blocks lays out and numbers the blocks, and SendNext applies the
 * held-back counts. AddReader must run before any other per-node call, because those use
 * std::map::at, which throws for an unknown node.
 */
#include "sim/ReaderCardStatus.h"

#include "sim/AddressedReader.h"

#include "comm/MessageTypes.h"
#include "comm/NetMessage.h"

#include <algorithm>

namespace sim {

namespace MessageType = comm::MessageType;

namespace {

constexpr std::size_t HeaderLength = 10;
constexpr std::size_t CrcLength = 2;

// Reads a big-endian 16-bit word, so bytes 0x01 0x2C at the given offset give 300.
int Word(const Bytes& m, std::size_t at)
{
    return m[at] << 8 | m[at + 1];
}

// Builds a zeroed block ready for OR-ing in the data. Byte 0 holds the PC, byte 1 the sending
// node, byte 2 the flags (bit 0 is set later on the last block), byte 3 the type, bytes 4-5 the
// sequence (filled in later), byte 6 the card count cut to 8 bits, byte 7 the limited-use flag,
// and bytes 8-9 the first card. Two trailing bytes stay zero.
Bytes Block(std::uint8_t node, int count, bool limitedUse, int first, std::size_t data)
{
    Bytes block(HeaderLength + data + CrcLength, 0);
    block[0] = comm::PcNode;
    block[1] = node;
    block[3] = MessageType::CardStatusReport;
    block[6] = std::uint8_t(count);
    block[7] = limitedUse ? 0x01 : 0x00;
    block[8] = std::uint8_t(first >> 8);
    block[9] = std::uint8_t(first);
    return block;
}

} // namespace

ReaderCardStatus::ReaderCardStatus(const ReaderCards& cards, const ReaderLimitedUse& limitedUse)
    : cards_(cards)
    , limitedUse_(limitedUse)
{
}

// Replaces any existing entry with a fresh Reader, so earlier faults, counters and any running
// answer are dropped.
void ReaderCardStatus::AddReader(std::uint8_t node, Shape shape)
{
    std::lock_guard lock(mutex_);
    readers_[node] = Reader {};
    readers_[node].shape = shape;
}

// Fault sets are never cleared by a new request, so they apply to every later answer until
// AddReader resets the node.
void ReaderCardStatus::RepeatBlock(std::uint8_t node, int index)
{
    std::lock_guard lock(mutex_);
    readers_.at(node).repeat.insert(index);
}

void ReaderCardStatus::SkipBlock(std::uint8_t node, int index)
{
    std::lock_guard lock(mutex_);
    readers_.at(node).skip.insert(index);
}

// The block at this index stays unsent for this many sends. Answer and SendNext use the count up,
// and it then stays at zero.
void ReaderCardStatus::WithholdBlock(std::uint8_t node, int index, int acknowledgements)
{
    std::lock_guard lock(mutex_);
    readers_.at(node).withhold[index] = acknowledgements;
}

void ReaderCardStatus::SetSilent(std::uint8_t node, bool silent)
{
    std::lock_guard lock(mutex_);
    readers_.at(node).silent = silent;
}

void ReaderCardStatus::SetAnswerNode(std::uint8_t node, std::uint8_t answerAs)
{
    std::lock_guard lock(mutex_);
    readers_.at(node).answerAs = answerAs;
}

int ReaderCardStatus::BlocksSent(std::uint8_t node) const
{
    std::lock_guard lock(mutex_);
    return readers_.at(node).sent;
}

int ReaderCardStatus::Accepted(std::uint8_t node) const
{
    std::lock_guard lock(mutex_);
    return readers_.at(node).accepted;
}

int ReaderCardStatus::Refused(std::uint8_t node) const
{
    std::lock_guard lock(mutex_);
    return readers_.at(node).refused;
}

// A refusal moves next to the end of the blocks, so it also makes this false.
bool ReaderCardStatus::Answering(std::uint8_t node) const
{
    std::lock_guard lock(mutex_);
    const Reader& reader = readers_.at(node);
    return reader.next < reader.blocks.size();
}

// Status blocks carry two 4-bit zones per byte, with the even offset in the low nibble.
// Limited-use blocks carry two bytes per card. For example, first 1, last 450 and 200 cards per
// status block give blocks at 1 (200 cards, 100 bytes), 201 (200) and 401 (50 cards, 25 bytes).
// The data holds count/2 bytes, so with an odd count the zone of the last card is left out of the
// data.
std::vector<Bytes> ReaderCardStatus::Blocks(
    std::uint8_t node, std::uint8_t from, Reader& reader, int first, int last) const
{
    std::vector<Bytes> status;
    for (int start = first; start <= last; start += reader.shape.statusCards) {
        const int count = std::min(reader.shape.statusCards, last - start + 1);
        Bytes block = Block(from, count, false, start, std::size_t(count / 2));
        for (int i = 0; i < (count / 2) * 2; ++i) {
            const std::uint8_t zone = cards_.Zone(node, start + i) & 0x0F;
            block[HeaderLength + std::size_t(i / 2)] |= i % 2 == 0 ? zone : std::uint8_t(zone << 4);
        }
        status.push_back(std::move(block));
    }
    std::vector<Bytes> limited;
    for (int start = first; start <= last; start += reader.shape.limitedUseCards) {
        const int count = std::min(reader.shape.limitedUseCards, last - start + 1);
        Bytes block = Block(from, count, true, start, std::size_t(2 * count));
        for (int i = 0; i < count; ++i) {
            // A card with no entry is sent as the pair {5, 0}. The first byte holds the low 3 bits
            // of the first value, shifted left by one, with bit 8 of the second value in bit 0;
            // the second byte holds the low 8 bits of the second value.
            const auto entry = limitedUse_.Entry(node, start + i).value_or(std::pair { 5, 0 });
            block[HeaderLength + std::size_t(2 * i)] = std::uint8_t((entry.first & 0x07) << 1 | ((entry.second >> 8) & 1));
            block[HeaderLength + std::size_t(2 * i + 1)] = std::uint8_t(entry.second);
        }
        limited.push_back(std::move(block));
    }
    // Whichever list leads is copied into all, and the other list is then moved in after it.
    std::vector<Bytes> all = reader.shape.limitedUseFirst ? limited : status;
    for (Bytes& block : reader.shape.limitedUseFirst ? status : limited)
        all.push_back(std::move(block));
    // Blocks are numbered in send order from firstSequence, and a skipped index takes the number
    // one above its turn. With firstSequence 1 and a skip at index 1, the three blocks are
    // numbered 1, 3 and 3.
    int sequence = reader.shape.firstSequence;
    for (std::size_t k = 0; k < all.size(); ++k) {
        const int number = reader.skip.count(int(k)) ? sequence + 1 : sequence;
        all[k][4] = std::uint8_t(number >> 8);
        all[k][5] = std::uint8_t(number);
        ++sequence;
    }
    // An empty range gives no blocks and so has no last block to flag.
    if (!all.empty())
        all.back()[2] |= 0x01;
    return all;
}

// Sends the block at next unless it still has held-back sends left. In that case the count drops
// by one and heldBack stays set, so the following acknowledgement asks for the same block again.
// With WithholdBlock(n, 0, 2), the request and the first acknowledgement bring nothing, and the
// second acknowledgement brings block 0.
std::vector<Bytes> ReaderCardStatus::SendNext(Reader& reader)
{
    reader.heldBack = false;
    if (reader.next >= reader.blocks.size())
        return {};
    int& held = reader.withhold[int(reader.next)];
    if (held > 0) {
        --held;
        reader.heldBack = true;
        return {};
    }
    ++reader.sent;
    return { reader.blocks[reader.next] };
}

// Returns nullopt for messages that belong to other responders. An empty vector means the message
// was taken but has no reply.
std::optional<std::vector<Bytes>> ReaderCardStatus::Answer(const ReceivedMessage& message)
{
    const Bytes& m = message.bytes;
    if (m.size() < 4)
        return std::nullopt;
    const std::uint8_t type = m[3];
    // Only an acknowledgement of a Card Status block is taken here. Bit 7 of byte 2 marks it as a
    // refusal.
    const bool ack = type == MessageType::Ack && (m[2] & 0x7F) == MessageType::CardStatusReport;
    if (type != MessageType::RequestCardStatus && !ack)
        return std::nullopt;
    std::lock_guard lock(mutex_);
    Reader* const reader = AddressedReader(readers_, m);
    if (!reader)
        return std::nullopt;
    if (reader->silent)
        return std::vector<Bytes> {};
    if (type == MessageType::RequestCardStatus) {
        const int first = Word(m, 6);
        const int last = Word(m, 8);
        // Zones are still read under the addressed node m[0]; answerAs changes only the sender
        // byte of each block.
        const std::uint8_t from = reader->answerAs ? reader->answerAs : m[0];
        // A range with last below first gives an empty answer, and SendNext then replies with
        // nothing.
        reader->blocks = last >= first ? Blocks(m[0], from, *reader, first, last) : std::vector<Bytes> {};
        reader->next = 0;
        reader->repeated = false;
        return SendNext(*reader);
    }
    if (m[2] & 0x80) {
        ++reader->refused;
        reader->next = reader->blocks.size();
        return std::vector<Bytes> {};
    }
    // Counted even when no answer is running, in which case no reply follows.
    ++reader->accepted;
    if (reader->next >= reader->blocks.size())
        return std::vector<Bytes> {};
    // An acknowledgement while a block is held back asks for that block, not the next one.
    if (reader->heldBack)
        return SendNext(*reader);
    // A repeat index sends its block a second time on its first acknowledgement and moves on at
    // the next one. So repeat {0} sends block 0, block 0 again, and then block 1.
    if (reader->repeat.count(int(reader->next)) && !reader->repeated) {
        reader->repeated = true;
        ++reader->sent;
        return std::vector<Bytes> { reader->blocks[reader->next] };
    }
    reader->repeated = false;
    ++reader->next;
    return SendNext(*reader);
}

} // namespace sim
