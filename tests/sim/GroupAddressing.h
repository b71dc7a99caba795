#pragma once
// What a line does with a message to many readers: a message to a reader group's address (224..250)
// reaches every reader that joined that group, a message to node 0 every reader of the line. Each of them
// takes it as if it were addressed to its own node, and none of them answers.
//
// Put it in front of the other memories of a PanelBus responder:
//     bus.SetResponder([&](const sim::ReceivedMessage& m) {
//         if (auto none = groups.Answer(m, readers)) return *none;
//         return readers(m); });
#include "sim/PanelBus.h"

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>

namespace sim {

class GroupAddressing {
public:
    using Reader = std::function<std::vector<Bytes>(const ReceivedMessage&)>;

    // A reader of the line (reached by node 0).
    void AddReader(std::uint8_t node);
    // The reader also answers to the group's address.
    void Join(std::uint8_t group, std::uint8_t node);

    // For a message to node 0 or to a group address: hands each member a copy addressed to its node,
    // drops their answers and answers nothing. None for a message to a single reader.
    std::optional<std::vector<Bytes>> Answer(const ReceivedMessage& message, const Reader& reader) const;

    // The nodes that took a message to many readers, in order, with the address it was sent to.
    std::vector<std::pair<std::uint8_t, std::uint8_t>> Deliveries() const;

private:
    mutable std::mutex mutex_;
    std::set<std::uint8_t> readers_;
    std::map<std::uint8_t, std::set<std::uint8_t>> groups_;
    mutable std::vector<std::pair<std::uint8_t, std::uint8_t>> deliveries_;
};

} // namespace sim
