/*
 * Keeps the card memory of each simulated reader: a zone and a PIN per card in heap arrays indexed
 * by card number, a time stamp, and per-type counts of the messages stored. Answer takes the five
 * card messages. A broadcast (node 0) goes to every reader that is not silent, with no reply. For
 * an addressed reader it reports the stamp, or stores through Store and acknowledges, unless the
 * reader is silent or refuses. The query methods read the same state under mutex_. Nodes must be
 * added first, since the other per-node calls use at().
 */
#include "sim/ReaderCards.h"
#include "sim/AddressedReader.h"

#include "comm/MessageTypes.h"
#include "comm/NetMessage.h"

namespace sim {

namespace MessageType = comm::MessageType;

namespace {

// Bit 7 of the acknowledged type marks a refusal. The two trailing bytes stay zero.
Bytes Ack(std::uint8_t node, std::uint8_t acknowledged)
{
    return { comm::PcNode, node, acknowledged, MessageType::Ack, 0, 0 };
}

int Word(const Bytes& m, std::size_t at) { return m[at] << 8 | m[at + 1]; }

} // namespace

// For a node that already exists, only the stamp is replaced; its cards, PINs, flags and counts
// stay as they were.
void ReaderCards::AddReader(std::uint8_t node, std::uint32_t stamp)
{
    std::lock_guard lock(mutex_);
    readers_[node].stamp = stamp;
}

void ReaderCards::SetSilent(std::uint8_t node, bool silent)
{
    std::lock_guard lock(mutex_);
    readers_.at(node).silent = silent;
}

void ReaderCards::RefuseNextBlock(std::uint8_t node)
{
    std::lock_guard lock(mutex_);
    readers_.at(node).refuseNext = true;
}

void ReaderCards::SetAnswerNode(std::uint8_t node, std::uint8_t answerAs)
{
    std::lock_guard lock(mutex_);
    readers_.at(node).answerAs = answerAs;
}

// Clears the cards, PINs and stamp only; the message counts, PIN-clear count and fault flags are
// kept.
void ReaderCards::ResetMemory(std::uint8_t node)
{
    std::lock_guard lock(mutex_);
    Reader& reader = readers_.at(node);
    reader.zones->fill(0);
    reader.pins->fill(0);
    reader.stamp = 0;
}

// Counts the message before applying it, so a message that changes nothing is still counted.
void ReaderCards::Store(Reader& reader, const Bytes& m)
{
    const std::uint8_t type = m[3];
    ++reader.counts[type];
    switch (type) {
    case MessageType::ProgramCards: {
        const std::uint8_t zone = m[2] & 0x0F;
        // Zone in the low nibble of byte 2, applied to cards word 6 through word 8. A range
        // starting at card 0 writes nothing, because the loop stops at once.
        for (int card = Word(m, 6); card <= Word(m, 8) && card > 0; ++card)
            (*reader.zones)[std::size_t(card)] = zone;
        break;
    }
    case MessageType::SetCardStatus: {
        const int first = Word(m, 10);
        // Byte 8 gives the count, with 0 meaning 256, and the data starts at byte 12. Odd cards
        // take the low nibble and even cards the high one, with bytes aligned to card pairs. From
        // first 4, card 4 is the high nibble of byte 12 and card 5 the low nibble of byte 13. The
        // loop stops at card 65535 or before the last two bytes of the message.
        const int count = m[8] == 0 ? 256 : m[8];
        for (int k = 0; k < count && first + k <= 65535; ++k) {
            const int card = first + k;
            const std::size_t byte = std::size_t(12 + (card - 1) / 2 - (first - 1) / 2);
            if (byte + 2 >= m.size())
                break;
            (*reader.zones)[std::size_t(card)] = (card % 2 == 1) ? (m[byte] & 0x0F) : (m[byte] >> 4);
        }
        break;
    }
    case MessageType::SetTimeStamp:
        // The stamp is big-endian in bytes 6-9, unlike the PIN slots below.
        reader.stamp = std::uint32_t(m[6]) << 24 | std::uint32_t(m[7]) << 16 | std::uint32_t(m[8]) << 8 | m[9];
        break;
    case MessageType::SetPinRange:
        // Bit 7 of byte 2 clears every PIN and counts one clear. A zero byte 2 writes 4-byte
        // little-endian PINs from byte 10, one per card from word 6 through word 8; with first 5,
        // card 6 is read from bytes 14-17. Any other flag value stores nothing.
        if (m[2] & 0x80) {
            reader.pins->fill(0);
            ++reader.pinClears;
        } else if (m[2] == 0) {
            const int first = Word(m, 6);
            for (int card = first; card <= Word(m, 8); ++card) {
                const std::size_t at = std::size_t(10 + 4 * (card - first));
                if (at + 4 + 2 > m.size())
                    break;
                (*reader.pins)[std::size_t(card)] = std::uint32_t(m[at]) | std::uint32_t(m[at + 1]) << 8
                    | std::uint32_t(m[at + 2]) << 16 | std::uint32_t(m[at + 3]) << 24;
            }
        }
        break;
    default:
        break;
    }
}

std::optional<std::vector<Bytes>> ReaderCards::Answer(const ReceivedMessage& message)
{
    const Bytes& m = message.bytes;
    if (m.size() < 4)
        return std::nullopt;
    const std::uint8_t type = m[3];
    if (type != MessageType::ProgramCards && type != MessageType::SetCardStatus && type != MessageType::RequestTimeStamp
        && type != MessageType::SetTimeStamp && type != MessageType::SetPinRange)
        return std::nullopt;
    std::lock_guard lock(mutex_);
    // A broadcast Request Time Stamp is still taken, with no reply and nothing stored.
    if (m[0] == 0) { // a broadcast: every reader takes it, none answers
        for (auto& [node, reader] : readers_)
            if (!reader.silent && type != MessageType::RequestTimeStamp)
                Store(reader, m);
        return std::vector<Bytes> {};
    }
    Reader* const reader = AddressedReader(readers_, m);
    if (!reader)
        return std::nullopt;
    if (reader->silent)
        return std::vector<Bytes> {};
    // The node named in byte 1 of each acknowledgement and report.
    const std::uint8_t from = reader->answerAs ? reader->answerAs : m[0];
    if (type == MessageType::RequestTimeStamp) {
        // The stamp goes big-endian into bytes 4-7 of a report sized by ReplyLength.
        Bytes report(comm::ReplyLength(MessageType::TimeStampReport), 0);
        report[0] = comm::PcNode;
        report[1] = from;
        report[3] = MessageType::TimeStampReport;
        for (int i = 0; i < 4; ++i)
            report[std::size_t(4 + i)] = std::uint8_t(reader->stamp >> (24 - 8 * i));
        return std::vector<Bytes> { report };
    }
    // A refused Program Cards is neither stored nor counted.
    if (type == MessageType::ProgramCards && reader->refuseProgramming)
        return std::vector<Bytes> { Ack(from, std::uint8_t(type | 0x80)) };
    Store(*reader, m);
    std::uint8_t acknowledged = type;
    // Only a Set Card Status uses up refuseNext, and it is stored before the refusal is sent.
    if (type == MessageType::SetCardStatus && reader->refuseNext) {
        reader->refuseNext = false;
        acknowledged |= 0x80;
    }
    return std::vector<Bytes> { Ack(from, acknowledged) };
}

void ReaderCards::SetRefuseProgramming(std::uint8_t node, bool refuse)
{
    std::lock_guard lock(mutex_);
    readers_.at(node).refuseProgramming = refuse;
}

std::uint8_t ReaderCards::Zone(std::uint8_t node, int card) const
{
    std::lock_guard lock(mutex_);
    return (*readers_.at(node).zones)[std::size_t(card)];
}

// Scans cards 1-65535, so card 0 never appears; cards with zone 0 are left out.
std::map<int, int> ReaderCards::CardsWithAccess(std::uint8_t node) const
{
    std::lock_guard lock(mutex_);
    std::map<int, int> out;
    const Zones& zones = *readers_.at(node).zones;
    for (int card = 1; card < 65536; ++card)
        if (zones[std::size_t(card)] != 0)
            out[card] = zones[std::size_t(card)];
    return out;
}

std::uint32_t ReaderCards::Stamp(std::uint8_t node) const
{
    std::lock_guard lock(mutex_);
    return readers_.at(node).stamp;
}

std::map<int, std::uint32_t> ReaderCards::PinsSet(std::uint8_t node) const
{
    std::lock_guard lock(mutex_);
    std::map<int, std::uint32_t> out;
    const Pins& pins = *readers_.at(node).pins;
    for (int card = 1; card < 65536; ++card)
        if (pins[std::size_t(card)] != 0)
            out[card] = pins[std::size_t(card)];
    return out;
}

// A type the node never stored counts as 0.
int ReaderCards::Count(std::uint8_t node, std::uint8_t type) const
{
    std::lock_guard lock(mutex_);
    const auto& counts = readers_.at(node).counts;
    const auto found = counts.find(type);
    return found == counts.end() ? 0 : found->second;
}

int ReaderCards::PinClears(std::uint8_t node) const
{
    std::lock_guard lock(mutex_);
    return readers_.at(node).pinClears;
}

} // namespace sim
