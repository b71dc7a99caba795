#pragma once
// The names the readers of one line keep: a Set Reader ID takes the name and is acknowledged. A reader
// can be told to let a number of them pass unanswered first (a noisy line), or never to answer.
#include "sim/PanelBus.h"

#include <atomic>
#include <map>
#include <mutex>
#include <string>

namespace sim {

class ReaderNames {
public:
    static constexpr int NeverAnswer = 1 << 30;

    // The Set Reader IDs a node leaves unanswered before it takes one.
    void SetUnanswered(int node, int count);
    // The name the node holds; empty when it was never named.
    std::string Name(int node) const;
    // Answers to one received message (Set Reader ID only; nothing for any other).
    std::vector<Bytes> Respond(const ReceivedMessage& message);
    int Acknowledged() const { return acknowledged_; }

private:
    mutable std::mutex mutex_;
    std::map<int, int> unanswered_;
    std::map<int, std::string> names_;
    std::atomic<int> acknowledged_ { 0 };
};

} // namespace sim
