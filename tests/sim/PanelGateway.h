#pragma once
// A scripted panel acting as gateway, in front of a panel line (put it before a TcpPanelSimulator): its
// text menu ("ENTER SELECTION", "ENTER PASSWORD"), the start sequence, an optional password asked for
// with "?", then the banner "GATEWAY IS ON ..." after which frames pass to the panels behind it; an
// empty line at the password prompt shows the prompt again. A
// gateway disconnect message (type 255) turns it off again with "GATEWAY IS OFF".
#include "sim/SimLink.h"

#include <mutex>
#include <string>
#include <vector>

namespace sim {

class PanelGateway final : public LinkFrontEnd {
public:
    struct Script {
        bool answers = true; // false: the menu never shows
        bool menuFirst = true; // "ENTER SELECTION" before "ENTER PASSWORD"
        std::string password; // asked for with "?" after the start sequence when not empty
        std::string banner = "GATEWAY IS ON - QV-LPXE ver:2.10 SN:A123456 ready";
    };

    explicit PanelGateway(Script script)
        : script_(std::move(script))
    {
    }

    void Feed(const std::uint8_t* bytes, std::size_t count, Bytes& reply, Bytes& toBus) override;

    Bytes Received() const;
    bool On() const;
    int DisconnectsSeen() const;
    // The password lines the PC answered "?" with.
    std::vector<std::string> PasswordsTried() const;

private:
    enum class State { AwaitingKey, Selection, Password, PasswordLine, On };
    // Handles pending_ as far as it can; returns false when it must wait for more bytes.
    bool Step(Bytes& reply, Bytes& toBus);
    void Text(std::uint8_t byte, Bytes& reply);

    mutable std::mutex mutex_;
    Script script_;
    State state_ = State::AwaitingKey;
    bool passwordOk_ = false;
    bool bell_ = false;
    std::uint8_t previous_ = 0;
    std::string line_;
    Bytes pending_;
    Bytes received_;
    int disconnects_ = 0;
    std::vector<std::string> passwordsTried_;
};

} // namespace sim
