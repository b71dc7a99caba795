#pragma once
// Loopback TCP ports where no panel answers, each held for its object's life so that no other socket on
// the machine can take the port number meanwhile.
#include <cstdint>

namespace sim {

// A port that refuses every connection (bound, never listening).
class RefusingPort {
public:
    RefusingPort();
    ~RefusingPort();
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;

    std::uint16_t Port() const { return port_; }

private:
    int socket_ = -1;
    std::uint16_t port_ = 0;
};

// A converter that never completes a connection: its listener's queue is full, so new connections are
// neither accepted nor refused.
class UnansweredPort {
public:
    UnansweredPort();
    ~UnansweredPort();
    UnansweredPort(const UnansweredPort&) = delete;
    UnansweredPort& operator=(const UnansweredPort&) = delete;

    std::uint16_t Port() const { return port_; }

private:
    int listener_ = -1;
    int filler_ = -1;
    std::uint16_t port_ = 0;
};

} // namespace sim
