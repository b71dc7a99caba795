#pragma once
// The network password each reader of a line checks. Set Network Password (30) that carries the value of
// the reader's current password makes the text it carries the reader's password and is acknowledged; one
// that carries another value is ignored, as a panel ignores every message with a wrong password value. A
// reader can be told never to answer.
//
// Plug it into a PanelBus responder beside the other memories:
//     bus.SetResponder([&](const sim::ReceivedMessage& m) { return passwords.Answer(m).value_or(std::vector<sim::Bytes> {}); });
#include "sim/PanelBus.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace sim {

class ReaderPasswords {
public:
    void AddReader(std::uint8_t node, std::string_view password);
    void SetSilent(std::uint8_t node, bool silent);

    std::optional<std::vector<Bytes>> Answer(const ReceivedMessage& message);

    // The reader's password as it took it (its value is what it checks).
    std::string Password(std::uint8_t node) const;
    // Set Network Password messages the reader received, taken or not.
    int Received(std::uint8_t node) const;

private:
    struct Reader {
        std::string password;
        bool silent = false;
        int received = 0;
    };
    mutable std::mutex mutex_;
    std::map<std::uint8_t, Reader> readers_;
};

} // namespace sim
