/*
 * Simulates how a line's readers take their names. Respond answers only a Set Reader ID whose
 * password was accepted. It first spends the node's unanswered budget from SetUnanswered, one
 * message at a time, returning nothing. Once that budget is spent, it stores the name for Name and
 * returns one Ack. All maps are read and written under the same mutex.
 */
#include "sim/ReaderNames.h"

#include "comm/MessageTypes.h"
#include "comm/NetMessage.h"

namespace sim {

namespace {

constexpr std::size_t NameOffset = 6;
constexpr std::size_t NameLength = 20;

} // namespace

void ReaderNames::SetUnanswered(int node, int count)
{
    std::lock_guard lock(mutex_);
    unanswered_[node] = count;
}

std::string ReaderNames::Name(int node) const
{
    std::lock_guard lock(mutex_);
    const auto it = names_.find(node);
    return it == names_.end() ? std::string() : it->second;
}

std::vector<Bytes> ReaderNames::Respond(const ReceivedMessage& message)
{
    const Bytes& m = message.bytes;
    // The message must hold at least the name's first byte plus the two trailing CRC bytes. Any
    // other type, or a password that failed, gets no answer.
    if (m.size() < NameOffset + 2 || m[3] != comm::MessageType::SetReaderId || !message.passwordOk)
        return {};
    const int node = m[0];
    std::lock_guard lock(mutex_);
    // operator[] inserts zero for a node that was never configured, so it answers at once. A
    // budget of NeverAnswer is never counted down to zero in practice.
    if (int& left = unanswered_[node]; left > 0) {
        --left;
        return {};
    }
    std::string name;
    // Reading stops at the first zero byte, after 20 bytes, or before the last two bytes (the
    // CRC). For a 28-byte message that is bytes 6 to 25.
    for (std::size_t i = NameOffset; i < m.size() - 2 && i < NameOffset + NameLength && m[i] != 0; ++i)
        name += static_cast<char>(m[i]);
    names_[node] = name;
    ++acknowledged_;
    // The Ack: to the PC, from the node, the acknowledged type, Ack, CRC (filled in on sending).
    return { Bytes { comm::PcNode, static_cast<std::uint8_t>(node), comm::MessageType::SetReaderId,
        comm::MessageType::Ack, 0, 0 } };
}

} // namespace sim
