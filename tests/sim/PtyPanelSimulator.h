#pragma once
// A panel line on a serial port: a pseudo-terminal whose slave device the PC opens as its serial port
// (map a COM number to SlavePath() with the setting Com/Port<n>).
#include "sim/SimLink.h"

#include <string>

namespace sim {

class PtyPanelSimulator final : public SimLink {
public:
    explicit PtyPanelSimulator(PanelBus& bus);
    ~PtyPanelSimulator() override;

    const std::string& SlavePath() const { return slavePath_; }
    // The line speed the PC last set on its end (baud), as a front end that answers only at some speeds
    // asks it.
    // The line speed the PC set, in baud.
    int Speed() const;
    bool Quiet() const override;

protected:
    void Poll() override;
    int PeerFd() const override { return master_; }

private:
    int master_ = -1;
    int slave_ = -1; // kept open so the line stays up between the PC's opens
    std::string slavePath_;
    std::atomic<bool> busy_ { false };
};

} // namespace sim
