#pragma once
// A panel line behind a serial-to-TCP converter: listens on 127.0.0.1, or another loopback address of
// its own, (an ephemeral port unless one is asked for) and serves one PC connection at a time.
#include "sim/SimLink.h"

#include <vector>

namespace sim {

class TcpPanelSimulator final : public SimLink {
public:
    explicit TcpPanelSimulator(PanelBus& bus, std::uint16_t port = 0, const char* address = "127.0.0.1");
    ~TcpPanelSimulator() override;

    std::uint16_t Port() const { return port_; }
    bool Connected() const { return client_ >= 0; }
    // Number of connections accepted so far.
    int Connections() const { return connections_; }
    // Waits (bounded) until the PC is connected, or until it has gone.
    bool WaitForConnected(std::chrono::milliseconds timeout) const;
    bool WaitForDisconnected(std::chrono::milliseconds timeout) const;
    // Ends the PC's connection, as a converter that drops its link: the PC sees the end at once and
    // nothing more is sent on it.
    void DropConnection();
    // The PC's end of the connection is found among this process's sockets.
    bool Quiet() const override;

protected:
    void Poll() override;
    int PeerFd() const override { return client_; }

private:
    bool WaitFor(bool connected, std::chrono::milliseconds timeout) const;

    // Closes what DropConnection let go (on the simulator's thread, which alone reads the descriptors,
    // so a number it still holds is never one the system has handed out again).
    void CloseDropped();

    int listener_ = -1;
    std::atomic<int> client_ { -1 };
    std::vector<int> dropped_; // under sendMutex_
    std::atomic<int> connections_ { 0 };
    std::uint16_t port_ = 0;
    std::atomic<bool> busy_ { false }; // reading and answering what the PC wrote
    mutable std::mutex closeMutex_; // held while a descriptor is closed, and while Quiet() uses them
    mutable int pcEnd_ = -1; // the PC's end of the connection last found by Quiet()
};

} // namespace sim
