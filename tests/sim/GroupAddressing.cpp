/*
 * Fans a message for many readers out to single readers. A message to node 0 or to a group address
 * is copied once per member, with that member's node in byte 0, and each copy is handed to the
 * reader callback. Their answers are dropped. Join also adds the node to the line, so node 0
 * reaches every group member.
 */
#include "sim/GroupAddressing.h"

namespace sim {

namespace {

constexpr std::uint8_t EveryReader = 0;
constexpr std::uint8_t FirstGroup = 224;
constexpr std::uint8_t LastGroup = 250;

} // namespace

void GroupAddressing::AddReader(std::uint8_t node)
{
    std::lock_guard lock(mutex_);
    readers_.insert(node);
}

void GroupAddressing::Join(std::uint8_t group, std::uint8_t node)
{
    std::lock_guard lock(mutex_);
    readers_.insert(node);
    groups_[group].insert(node);
}

std::optional<std::vector<Bytes>> GroupAddressing::Answer(const ReceivedMessage& message, const Reader& reader) const
{
    if (message.bytes.empty())
        return std::nullopt;
    const std::uint8_t address = message.bytes[0];
    // Any other address is left for the caller to pass on.
    if (address != EveryReader && (address < FirstGroup || address > LastGroup))
        return std::nullopt;
    std::set<std::uint8_t> members;
    {
        std::lock_guard lock(mutex_);
        if (address == EveryReader) {
            members = readers_;
        } else if (const auto group = groups_.find(address); group != groups_.end()) {
            // A group nobody joined still counts as handled: no deliveries and an empty answer.
            members = group->second;
        }
        for (std::uint8_t node : members)
            deliveries_.emplace_back(node, address);
    }
    // The callback runs outside the lock, so it may call Join or Deliveries without deadlock;
    // copies go out in ascending node order.
    for (std::uint8_t node : members) {
        ReceivedMessage own = message;
        own.bytes[0] = node;
        (void)reader(own);
    }
    return std::vector<Bytes> {};
}

std::vector<std::pair<std::uint8_t, std::uint8_t>> GroupAddressing::Deliveries() const
{
    std::lock_guard lock(mutex_);
    return deliveries_;
}

} // namespace sim
