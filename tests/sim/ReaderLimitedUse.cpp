/*
 * Simulates the limited-use memory of one line's nodes: a 2-byte entry per card, written by
 * Program Limited Use and read back in a two-step Card Status exchange. Request Card Status stores
 * its card range as pending and answers with a zone-block header. The PC's Ack of that report
 * releases the limited-use block for the same range and clears the pending range, so a second Ack
 * gets nothing. Other message types, and nodes not on this line, yield no value for the next
 * responder.
 */
#include "sim/ReaderLimitedUse.h"
#include "sim/AddressedReader.h"

#include "comm/MessageTypes.h"
#include "comm/NetMessage.h"

namespace sim {

namespace MessageType = comm::MessageType;

namespace {

int Word(const Bytes& m, std::size_t at)
{
    return m[at] << 8 | m[at + 1];
}

// A Card Status report header: sequence, card count, flags, first card; data and CRC room follow.
Bytes CardStatusHeader(
    std::uint8_t node, int sequence, int count, bool limitedUse, bool last, int first, std::size_t data)
{
    // The reply is the fixed length plus the data bytes; byte 2 bit 0 marks the last block, and
    // byte 7 bit 0 marks a limited-use block.
    Bytes report(comm::ReplyLength(MessageType::CardStatusReport) + data, 0);
    report[0] = comm::PcNode;
    report[1] = node;
    report[2] = last ? 0x01 : 0x00;
    report[3] = MessageType::CardStatusReport;
    report[4] = std::uint8_t(sequence >> 8);
    report[5] = std::uint8_t(sequence);
    report[6] = std::uint8_t(count);
    report[7] = limitedUse ? 0x01 : 0x00;
    report[8] = std::uint8_t(first >> 8);
    report[9] = std::uint8_t(first);
    return report;
}

} // namespace

void ReaderLimitedUse::AddReader(std::uint8_t node)
{
    std::lock_guard lock(mutex_);
    readers_[node];
}

void ReaderLimitedUse::SetSilent(std::uint8_t node, bool silent)
{
    std::lock_guard lock(mutex_);
    readers_.at(node).silent = silent;
}

void ReaderLimitedUse::SetEntry(std::uint8_t node, int card, int type, int value)
{
    std::lock_guard lock(mutex_);
    // Type bits 0-2 go to high bits 1-3 and value bit 8 to high bit 0: type 2, value 300 gives
    // high 0x05, low 0x2C.
    readers_.at(node).entries[card]
        = { std::uint8_t((type & 0x07) << 1 | ((value >> 8) & 1)), std::uint8_t(value) };
}

void ReaderLimitedUse::SetRefusing(std::uint8_t node, bool refusing)
{
    std::lock_guard lock(mutex_);
    readers_.at(node).refusing = refusing;
}

void ReaderLimitedUse::SetAnswerNode(std::uint8_t node, std::uint8_t answerAs)
{
    std::lock_guard lock(mutex_);
    readers_.at(node).answerAs = answerAs;
}

std::optional<std::pair<int, int>> ReaderLimitedUse::Entry(std::uint8_t node, int card) const
{
    std::lock_guard lock(mutex_);
    const auto& entries = readers_.at(node).entries;
    const auto found = entries.find(card);
    if (found == entries.end())
        return std::nullopt;
    const auto [high, low] = found->second;
    // Unpacks the same layout: high 0x05, low 0x2C gives type 2 and value 300.
    return std::pair { (high >> 1) & 0x07, (high & 1) << 8 | low };
}

Bytes ReaderLimitedUse::LimitedUseBlock(std::uint8_t node, const Reader& reader, int first, int last) const
{
    const int count = last - first + 1;
    // Sequence 2, flagged limited-use and last, with two bytes per card from byte 10.
    Bytes report = CardStatusHeader(node, 2, count, true, true, first, std::size_t(2 * count));
    for (int card = first; card <= last; ++card) {
        const auto found = reader.entries.find(card);
        // A card without an entry reads as type None.
        const auto [high, low] = found != reader.entries.end()
            ? found->second
            : std::pair<std::uint8_t, std::uint8_t> { 5 << 1, 0 };
        report[std::size_t(10 + 2 * (card - first))] = high;
        report[std::size_t(11 + 2 * (card - first))] = low;
    }
    return report;
}

std::optional<std::vector<Bytes>> ReaderLimitedUse::Answer(const ReceivedMessage& message)
{
    const Bytes& m = message.bytes;
    if (m.size() < 4)
        return std::nullopt;
    const std::uint8_t type = m[3];
    // An Ack whose byte 2 names the Card Status report is the PC confirming the zone block.
    const bool ackOfBlock = type == MessageType::Ack && m[2] == MessageType::CardStatusReport;
    if (type != MessageType::RequestCardStatus && type != MessageType::ProgramLimitedUse && !ackOfBlock)
        return std::nullopt;
    std::lock_guard lock(mutex_);
    Reader* const reader = AddressedReader(readers_, m);
    if (!reader)
        return std::nullopt;
    // A silent node swallows all three kinds, Acks included, so its pending range stays set.
    if (reader->silent)
        return std::vector<Bytes> {};
    const std::uint8_t node = m[0];
    if (type == MessageType::ProgramLimitedUse) {
        // Acks of Program Limited Use come from answerAs when it is set; Card Status reports
        // always name the addressed node.
        const std::uint8_t from = reader->answerAs ? reader->answerAs : node;
        // A refusing node sets bit 7 in the type byte and stores nothing.
        if (reader->refusing)
            return std::vector<Bytes> { Bytes {
                comm::PcNode, from, MessageType::ProgramLimitedUse | 0x80, MessageType::Ack, 0, 0 } };
        // The kind is in byte 7, the value word at byte 8 and the card range words at bytes 10 and
        // 12; every card of the range gets the same entry.
        const int kind = m[7];
        const int value = Word(m, 8);
        // A range starting at card 0 writes nothing.
        for (int card = Word(m, 10); card <= Word(m, 12) && card > 0; ++card)
            reader->entries[card]
                = { std::uint8_t((kind & 0x07) << 1 | ((value >> 8) & 1)), std::uint8_t(value) };
        return std::vector<Bytes> { Bytes {
            comm::PcNode, from, MessageType::ProgramLimitedUse, MessageType::Ack, 0, 0 } };
    }
    if (type == MessageType::RequestCardStatus) {
        const int first = Word(m, 6);
        const int last = Word(m, 8);
        // At most 61 cards per request: first 1 and last 61 passes, last 62 gets an empty answer
        // and leaves any earlier pending range in place.
        if (first < 1 || last < first || last - first > 60)
            return std::vector<Bytes> {};
        reader->pending = std::pair { first, last };
        const int count = last - first + 1;
        // Sequence 1, neither last nor limited-use, with count / 2 data bytes: 61 cards give 30.
        return std::vector<Bytes> { CardStatusHeader(
            node, 1, count, false, false, first, std::size_t(count / 2)) };
    }
    // An Ack with no Request Card Status before it gets an empty answer.
    if (!reader->pending)
        return std::vector<Bytes> {};
    const auto [first, last] = *reader->pending;
    reader->pending.reset();
    return std::vector<Bytes> { LimitedUseBlock(node, *reader, first, last) };
}

} // namespace sim
