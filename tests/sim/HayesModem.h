#pragma once
// A scripted Hayes modem in front of a panel line (put it before a PtyPanelSimulator): it answers the
// AT commands the PC writes as its script says, echoes each command byte as it comes until "ATE0", and
// once a dial reports CONNECT it passes the PC's bytes to the panels until "+++".
#include "sim/SimLink.h"

#include <mutex>
#include <string>
#include <vector>

namespace sim {

class HayesModem final : public LinkFrontEnd {
public:
    struct Script {
        bool present = true; // false: a line with no modem, nothing is ever answered
        std::string dialResult = "CONNECT 9600"; // answer to ATD...; empty: none (still dialling)
        std::string escapeResult = "OK"; // answer to "+++"; empty: none
    };

    explicit HayesModem(Script script)
        : script_(std::move(script))
    {
    }

    void Feed(const std::uint8_t* bytes, std::size_t count, Bytes& reply, Bytes& toBus) override;

    // Every byte the PC wrote, in order.
    Bytes Received() const;
    // The commands the PC gave ("+++" included), in order.
    std::vector<std::string> Commands() const;
    bool Online() const;

private:
    void Answer(const std::string& command, Bytes& reply);

    mutable std::mutex mutex_;
    Script script_;
    Bytes received_;
    std::vector<std::string> commands_;
    std::string line_;
    int pluses_ = 0;
    bool echo_ = true;
    bool online_ = false;
};

} // namespace sim
