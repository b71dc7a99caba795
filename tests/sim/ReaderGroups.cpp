/*
 * Answers Group Control and Request Reader Status for one line's readers and passes every other
 * message, and any that is too short or fails the password check, to the wrapped SimReaders. Group
 * memberships are kept by device serial, so they follow a device that SimReaders moves to another
 * node. The mutex guards the counts and groups; the status reply reads only SimReaders and is
 * built before the mutex is taken.
 */
#include "sim/ReaderGroups.h"

#include "comm/MessageTypes.h"
#include "comm/NetMessage.h"

namespace sim {

namespace {

namespace MT = comm::MessageType;

constexpr std::size_t NodeMapOffset = 6;

} // namespace

bool ReaderGroups::Joins(const Bytes& m, int node)
{
    // The node map starts at byte 6, eight nodes per byte, the lowest node of each byte in bit 7:
    // node 10 is byte 7, mask 0x80 >> 2 = 0x20.
    const std::size_t at = NodeMapOffset + static_cast<std::size_t>(node / 8);
    // A message too short to hold that byte and two more after it counts as a leave.
    return at + 2 < m.size() && (m[at] & (0x80 >> (node % 8))) != 0;
}

void ReaderGroups::SetGroups(const std::string& serial, std::set<int> groups)
{
    std::lock_guard lock(mutex_);
    groups_[serial] = std::move(groups);
}

void ReaderGroups::SetUnanswered(int node, int count)
{
    std::lock_guard lock(mutex_);
    unanswered_[node] = count;
}

std::set<int> ReaderGroups::Groups(const std::string& serial) const
{
    std::lock_guard lock(mutex_);
    const auto it = groups_.find(serial);
    return it == groups_.end() ? std::set<int>() : it->second;
}

int ReaderGroups::GroupControls() const
{
    std::lock_guard lock(mutex_);
    return groupControls_;
}

std::optional<std::vector<Bytes>> ReaderGroups::Answer(const ReceivedMessage& message)
{
    const Bytes& m = message.bytes;
    if (m.size() < 8 || !message.passwordOk || (m[3] != MT::GroupControl && m[3] != MT::RequestReaderStatus))
        return readers_.Answer(message);
    const int node = m[0];
    const std::optional<SimReader> device = readers_.ReaderOnNode(static_cast<std::uint8_t>(node));
    // Node 0, an empty node and a silent device take the message but answer nothing, so SimReaders
    // never sees it.
    if (node == 0 || !device || device->silent)
        return std::vector<Bytes> {};
    if (m[3] == MT::RequestReaderStatus) {
        // The report carries the model of whichever device SimReaders has on the node now.
        Bytes report(comm::ReplyLength(MT::ReaderStatusReport), 0);
        report[0] = comm::PcNode;
        report[1] = static_cast<std::uint8_t>(node);
        report[2] = device->model;
        report[3] = MT::ReaderStatusReport;
        return std::vector<Bytes> { report };
    }
    std::lock_guard lock(mutex_);
    ++groupControls_;
    // A swallowed Group Control is still counted above; NeverAnswer stays above zero for 2^30
    // messages.
    if (int& left = unanswered_[node]; left > 0) {
        --left;
        return std::vector<Bytes> {};
    }
    // Byte 2 names the group; joining twice or leaving a group not held changes nothing.
    if (Joins(m, node))
        groups_[device->serial].insert(m[2]);
    else
        groups_[device->serial].erase(m[2]);
    return std::vector<Bytes> { Bytes { comm::PcNode, static_cast<std::uint8_t>(node), MT::GroupControl, MT::Ack, 0, 0 } };
}

} // namespace sim
