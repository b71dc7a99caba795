#pragma once
// The wire end of a simulated panel line: a thread that reads what the PC writes into a PanelBus and
// writes the bus's answers back at once. TcpPanelSimulator and PtyPanelSimulator give the wire.
#include "sim/PanelBus.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace sim {

// A text dialogue in front of the panels (a modem, a gateway's menu): it sees the PC's bytes first and
// decides what it answers itself and what passes on to the panels.
class LinkFrontEnd {
public:
    virtual ~LinkFrontEnd() = default;
    // Takes bytes the PC wrote; appends its own answer to reply and the bytes for the panels to toBus.
    virtual void Feed(const std::uint8_t* bytes, std::size_t count, Bytes& reply, Bytes& toBus) = 0;
};

class SimLink {
public:
    explicit SimLink(PanelBus& bus);
    virtual ~SimLink();
    SimLink(const SimLink&) = delete;
    SimLink& operator=(const SimLink&) = delete;

    PanelBus& Bus() { return bus_; }
    // Writes raw bytes to the PC now; false when no PC is attached.
    bool Send(const Bytes& bytes);
    // Writes a message (its CRC filled in) as a frame.
    bool SendMessage(Bytes message) { return Send(PanelBus::Frame(std::move(message))); }
    // When the last bytes were written to the PC.
    Clock::time_point LastSendTime() const;
    // Puts a text dialogue in front of the panels (nullptr: none). Once it returns, the link no longer
    // uses the previous one, so that one may be destroyed.
    void SetFrontEnd(LinkFrontEnd* frontEnd);
    // Writes every byte to the PC on its own, this long after the one before (zero: a message in one
    // write), as a slow serial line delivers a frame in pieces.
    void SetByteGap(std::chrono::microseconds gap) { byteGap_ = gap; }
    // Bytes from the PC that were read and fully answered.
    std::size_t SettledBytes() const { return settled_; }
    // Bytes written to the PC so far.
    std::size_t SentBytes() const { return sent_; }
    // Nothing in flight: the PC's bytes were all read and answered, and the PC read every answer.
    virtual bool Quiet() const = 0;

protected:
    // Starts the thread; subclasses call it at the end of their constructor and Stop() in their
    // destructor.
    void Start();
    void Stop();
    // One turn of the thread: wait for bytes (bounded), feed them to the bus, answer.
    virtual void Poll() = 0;
    // Writes bytes to the PC side's file descriptor (under the send lock).
    bool WriteAll(int fd, const std::uint8_t* bytes, std::size_t count);
    void Deliver(const std::uint8_t* bytes, std::size_t count);
    virtual int PeerFd() const = 0;

    PanelBus& bus_;
    std::atomic<bool> running_ { false };
    mutable std::mutex sendMutex_;

private:
    std::mutex frontEndMutex_; // held while the front end is fed
    LinkFrontEnd* frontEnd_ = nullptr;
    std::atomic<std::size_t> settled_ { 0 };
    std::atomic<std::size_t> sent_ { 0 };
    std::atomic<std::chrono::microseconds> byteGap_ { std::chrono::microseconds(0) };
    std::thread thread_;
    Clock::time_point lastSend_ {};
};

} // namespace sim
