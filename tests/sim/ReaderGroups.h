#pragma once
// Reader-group membership and status answers of the readers of one line, over SimReaders (which keeps
// each device's serial number and node, and moves it on Change Bus Address). Group Control sent to a
// device's node joins or leaves the group its map names and is acknowledged; a node can be told to let
// a number of them pass unanswered first, or never to answer. Request Reader Status is answered by the
// device that has the node now. Every other message goes to SimReaders.
//
// Plug it into a PanelBus responder in place of SimReaders:
//     bus.SetResponder([&](const sim::ReceivedMessage& m) { return groups.Answer(m).value_or(std::vector<sim::Bytes> {}); });
#include "sim/SimReaders.h"

#include <map>
#include <mutex>
#include <optional>
#include <set>

namespace sim {

class ReaderGroups {
public:
    static constexpr int NeverAnswer = 1 << 30;

    explicit ReaderGroups(SimReaders& readers)
        : readers_(readers)
    {
    }

    // The device with that serial number is in these groups (by address) and no others.
    void SetGroups(const std::string& serial, std::set<int> groups);
    // The Group Controls the device on that node leaves unanswered before it takes one.
    void SetUnanswered(int node, int count);
    // Whether a Group Control joins the node to its group (the node's bit set in its map) or makes it leave.
    static bool Joins(const Bytes& groupControl, int node);

    // The groups (by address) the device with that serial number belongs to.
    std::set<int> Groups(const std::string& serial) const;
    int GroupControls() const;

    std::optional<std::vector<Bytes>> Answer(const ReceivedMessage& message);

private:
    SimReaders& readers_;
    mutable std::mutex mutex_;
    std::map<int, int> unanswered_;
    std::map<std::string, std::set<int>> groups_;
    int groupControls_ = 0;
};

} // namespace sim
