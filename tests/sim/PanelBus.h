#pragma once
// The panels of one line as the PC sees them: takes the bytes the PC writes, cuts them into frames by
// the protocol's length rules, checks each message's CRC and password value, records it with its
// arrival time and asks the responder for the messages the panels answer with.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string_view>
#include <vector>

namespace sim {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

struct ReceivedMessage {
    Bytes bytes; // the message, CRC included (the frame without its preamble)
    std::uint8_t frameSource = 0; // byte 3 of the frame
    Clock::time_point arrival; // when the frame's first byte arrived
    bool crcOk = false;
    bool passwordOk = false; // true for types without a password field
};

class PanelBus {
public:
    // Messages the panels send back for one received message (CRC bytes are filled in on sending).
    using Responder = std::function<std::vector<Bytes>(const ReceivedMessage&)>;

    void SetPassword(std::string_view password);
    void SetPasswordValue(std::uint16_t value);
    // Called for every message with a good CRC.
    void SetResponder(Responder responder);

    std::vector<ReceivedMessage> Received() const;
    std::size_t ReceivedCount() const;
    // Every byte the PC wrote, in order.
    Bytes RawReceived() const;
    // Waits (bounded) until at least count messages were received.
    bool WaitForMessages(std::size_t count, std::chrono::milliseconds timeout) const;
    // Waits (bounded) until at least count raw bytes were received.
    bool WaitForBytes(std::size_t count, std::chrono::milliseconds timeout) const;
    void Clear();

    // Takes bytes received at time at; returns the answers to send back, framed.
    std::vector<Bytes> Feed(const std::uint8_t* bytes, std::size_t count, Clock::time_point at);

    // A message with its CRC filled in, framed for the wire.
    static Bytes Frame(Bytes message);

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::uint16_t passwordValue_ = 0;
    Responder responder_;
    Bytes pending_;
    Clock::time_point pendingSince_;
    Bytes raw_;
    std::vector<ReceivedMessage> received_;
};

} // namespace sim
