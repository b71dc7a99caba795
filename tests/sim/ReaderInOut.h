#pragma once
// The anti-passback IN/OUT state each reader of a simulated line keeps per card (1 IN, 2 OUT, 0 and 3
// none). A reader answers Request In/Out with the In/Out report of the 400-card block that holds the
// requested card, and records every card it was asked for. On demand a reader is silent or has its
// reports come from another node. It sits beside the card memory (ReaderCards) in a responder chain:
//     bus.SetResponder([&](const sim::ReceivedMessage& m) {
//         if (auto answer = inOut.Answer(m)) return *answer;
//         return cards.Answer(m).value_or(std::vector<sim::Bytes> {});
//     });
#include "sim/PanelBus.h"

#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace sim {

class ReaderInOut {
public:
    void AddReader(std::uint8_t node);
    void SetState(std::uint8_t node, int card, std::uint8_t state);
    void SetSilent(std::uint8_t node, bool silent);
    // Reports of node name another node (0: its own).
    void SetAnswerNode(std::uint8_t node, std::uint8_t answerAs);

    std::optional<std::vector<Bytes>> Answer(const ReceivedMessage& message);

    // The cards the node was asked for, in order.
    std::vector<int> Requests(std::uint8_t node) const;

    // An In/Out report as a reader builds it: the states of the block that holds first.
    static Bytes Report(std::uint8_t from, int first, const std::array<std::uint8_t, 65536>& states);

private:
    struct Reader {
        std::unique_ptr<std::array<std::uint8_t, 65536>> states
            = std::make_unique<std::array<std::uint8_t, 65536>>();
        bool silent = false;
        std::uint8_t answerAs = 0;
        std::vector<int> requests;
    };

    mutable std::mutex mutex_;
    std::map<std::uint8_t, Reader> readers_;
};

} // namespace sim
