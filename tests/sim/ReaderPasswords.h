#pragma once
// The network password each panel of a line checks. Set Network Password (30) that carries the value of
// the panel's current password makes the text it carries the panel's password and is acknowledged; one
// that carries another value is ignored, as a panel ignores every message with a wrong password value. The
// readers of a multi-reader panel share its one password. A panel can be told never to answer, to answer
// only its first few messages, or to refuse (acknowledgement with bit 7 set, its password kept).
//
// Plug it into a PanelBus responder beside the other memories:
//     bus.SetResponder([&](const sim::ReceivedMessage& m) { return passwords.Answer(m).value_or(std::vector<sim::Bytes> {}); });
#include "sim/PanelBus.h"

#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace sim {

class ReaderPasswords {
public:
    void AddReader(std::uint8_t node, std::string_view password);
    // A multi-reader panel: a message to any of its nodes reaches its one password.
    void AddPanel(std::initializer_list<std::uint8_t> nodes, std::string_view password);
    void SetSilent(std::uint8_t node, bool silent);
    // Answers its next count messages, then is silent.
    void SetAnswersLeft(std::uint8_t node, int count);
    void SetRefusing(std::uint8_t node, bool refusing);

    std::optional<std::vector<Bytes>> Answer(const ReceivedMessage& message);

    // The reader's password as it took it (its value is what it checks).
    std::string Password(std::uint8_t node) const;
    // Set Network Password messages the reader received, taken or not.
    int Received(std::uint8_t node) const;
    // The nodes of the Set Network Password messages received, in order.
    std::vector<std::uint8_t> Order() const;

private:
    struct Panel {
        std::string password;
        bool silent = false;
        bool refusing = false;
        int answersLeft = -1; // none: no limit
    };
    Panel* PanelOf(std::uint8_t node);
    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<Panel>> panels_;
    std::map<std::uint8_t, Panel*> byNode_;
    std::map<std::uint8_t, int> received_;
    std::vector<std::uint8_t> order_;
};

} // namespace sim
