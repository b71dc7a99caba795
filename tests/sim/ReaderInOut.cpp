/*
 * Keeps a 2-bit anti-passback state for each of 65536 cards per node and answers Request In/Out
 * Status addressed to a node of this line; any other message yields no value for the next
 * responder. Each request logs its card before the silent and card-0 checks. The report packs the
 * 400-card block holding the card, four cards a byte, and names the addressed node as sender
 * unless SetAnswerNode gave another.
 */
#include "sim/ReaderInOut.h"
#include "sim/AddressedReader.h"

#include "comm/MessageTypes.h"
#include "comm/NetMessage.h"

namespace sim {

namespace MessageType = comm::MessageType;

void ReaderInOut::AddReader(std::uint8_t node)
{
    std::lock_guard lock(mutex_);
    // Creates the node with a zeroed state array; adding a node that already exists keeps its
    // states.
    readers_[node];
}

void ReaderInOut::SetState(std::uint8_t node, int card, std::uint8_t state)
{
    std::lock_guard lock(mutex_);
    (*readers_.at(node).states)[std::size_t(card)] = state & 3;
}

void ReaderInOut::SetSilent(std::uint8_t node, bool silent)
{
    std::lock_guard lock(mutex_);
    readers_.at(node).silent = silent;
}

void ReaderInOut::SetAnswerNode(std::uint8_t node, std::uint8_t answerAs)
{
    std::lock_guard lock(mutex_);
    readers_.at(node).answerAs = answerAs;
}

Bytes ReaderInOut::Report(std::uint8_t from, int first, const std::array<std::uint8_t, 65536>& states)
{
    Bytes report(comm::ReplyLength(MessageType::InOutStatusReport), 0);
    report[0] = comm::PcNode;
    report[1] = from;
    report[3] = MessageType::InOutStatusReport;
    report[4] = std::uint8_t(first >> 8);
    report[5] = std::uint8_t(first);
    // The block starts at the card at or below first that leaves 1 when divided by 4; four cards a
    // byte, the first in the two high bits.
    const int start = first - (first - 1) % 4;
    // 400 cards fill bytes 6 to 105; the loop also stops at card 65535, the last index of the
    // state array.
    for (int k = 0; k < 400 && start + k <= 65535; ++k)
        report[std::size_t(6 + k / 4)] |= std::uint8_t(states[std::size_t(start + k)] << (6 - 2 * (k % 4)));
    return report;
}

std::optional<std::vector<Bytes>> ReaderInOut::Answer(const ReceivedMessage& message)
{
    const Bytes& m = message.bytes;
    if (m.size() < 8 || m[3] != MessageType::RequestInOutStatus)
        return std::nullopt;
    std::lock_guard lock(mutex_);
    Reader* const reader = AddressedReader(readers_, m);
    if (!reader)
        return std::nullopt;
    // The requested card is the big-endian word in bytes 6 and 7.
    const int card = m[6] << 8 | m[7];
    reader->requests.push_back(card);
    // Card 0 is logged but gets an empty answer, as a silent node does.
    if (reader->silent || card == 0)
        return std::vector<Bytes> {};
    return std::vector<Bytes> { Report(reader->answerAs ? reader->answerAs : m[0], card, *reader->states) };
}

std::vector<int> ReaderInOut::Requests(std::uint8_t node) const
{
    std::lock_guard lock(mutex_);
    return readers_.at(node).requests;
}

} // namespace sim
