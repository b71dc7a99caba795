#pragma once
// An engine host for the modem and gateway dialogue tests: real Qt ports on a real pseudo-terminal or
// loopback socket, with the dialogues' waits on virtual time. A wait whose condition does not come true
// once the scripted peer has read and answered everything the engine wrote, and its answer has reached
// the engine's port, counts as timed out at once; Elapsed() adds up the time-outs that passed.
#include "comm/EngineHost.h"
#include "platform/apd/TApdWinsockPort.h"
#include "platform/vcl/Timer.h"
#include "platform/vcl/Wait.h"
#include "sim/SimLink.h"

#include <chrono>
#include <memory>
#include <thread>

namespace commtest {

// What went through the ports of a host: bytes written, bytes read or discarded, and where the last
// discard left the count (a discard may drop bytes the port had not taken in yet).
struct PortCounts {
    std::size_t written = 0;
    std::size_t taken = 0;
    std::size_t sentAtDiscard = 0;
    std::size_t takenAtDiscard = 0;
    const sim::SimLink* link = nullptr;
};

// A port that counts the bytes the engine wrote and took through it.
class CountingPort final : public apd::ApdPort, private apd::ApdPortEvents {
public:
    explicit CountingPort(PortCounts& counts)
        : counts_(counts)
    {
        inner_.SetListener(this);
    }

    // Bytes that reached this port from the peer since the last discard.
    std::size_t ArrivedSinceDiscard() const { return counts_.taken + InBuffUsed() - counts_.takenAtDiscard; }

    void SetDeviceLayer(apd::DeviceLayer layer) override { inner_.SetDeviceLayer(layer); }
    apd::DeviceLayer GetDeviceLayer() const override { return inner_.GetDeviceLayer(); }
    void SetComNumber(int comNumber) override { inner_.SetComNumber(comNumber); }
    int ComNumber() const override { return inner_.ComNumber(); }
    void SetBaud(int baud) override { inner_.SetBaud(baud); }
    int Baud() const override { return inner_.Baud(); }
    void SetWsAddress(const std::string& address) override { inner_.SetWsAddress(address); }
    std::string WsAddress() const override { return inner_.WsAddress(); }
    void SetWsPort(int port) override { inner_.SetWsPort(port); }
    int WsPort() const override { return inner_.WsPort(); }
    void SetWsTelnet(bool on) override { inner_.SetWsTelnet(on); }
    bool SetOpen(bool open) override { return inner_.SetOpen(open); }
    bool Open() const override { return inner_.Open(); }
    std::size_t InBuffUsed() const override { return inner_.InBuffUsed(); }
    std::size_t OutBuffFree() const override { return inner_.OutBuffFree(); }
    std::size_t GetBlock(std::uint8_t* destination, std::size_t max) override
    {
        const std::size_t taken = inner_.GetBlock(destination, max);
        counts_.taken += taken;
        return taken;
    }
    bool PutBlock(const std::uint8_t* bytes, std::size_t count) override
    {
        const bool written = inner_.PutBlock(bytes, count);
        if (written)
            counts_.written += count;
        return written;
    }
    void FlushInBuffer() override
    {
        counts_.taken += inner_.InBuffUsed();
        inner_.FlushInBuffer();
        counts_.takenAtDiscard = counts_.taken;
        counts_.sentAtDiscard = counts_.link ? counts_.link->SentBytes() : 0;
    }
    int WaitForStrings(const std::vector<std::string>& texts, std::int64_t ticks, bool ignoreCase,
        bool processEvents) override
    {
        return inner_.WaitForStrings(texts, ticks, ignoreCase, processEvents);
    }

private:
    void OnTriggerAvail(apd::ApdPort&, std::size_t count) override
    {
        if (listener_)
            listener_->OnTriggerAvail(*this, count);
    }
    void OnWsConnect(apd::ApdPort&) override
    {
        if (listener_)
            listener_->OnWsConnect(*this);
    }
    void OnPortClose(apd::ApdPort&) override
    {
        if (listener_)
            listener_->OnPortClose(*this);
    }
    void OnWsDisconnect(apd::ApdPort&) override
    {
        if (listener_)
            listener_->OnWsDisconnect(*this);
    }
    void OnPortOpen(apd::ApdPort&) override
    {
        if (listener_)
            listener_->OnPortOpen(*this);
    }
    void OnWsError(apd::ApdPort&, int errorCode) override
    {
        if (listener_)
            listener_->OnWsError(*this, errorCode);
    }
    void OnTriggerLineError(apd::ApdPort&, int errorCode) override
    {
        if (listener_)
            listener_->OnTriggerLineError(*this, errorCode);
    }

    apd::TApdWinsockPort inner_;
    PortCounts& counts_;
};

class DialogueHost final : public comm::EngineHost {
public:
    DialogueHost()
        : RandWaitTimer(nullptr, 5, false)
    {
    }

    // The simulated line whose answers the waits watch.
    void Watch(const sim::SimLink& link) { counts_ = PortCounts { .link = &link }; }
    // Virtual milliseconds of the waits that timed out.
    std::int64_t Elapsed() const { return elapsed_; }
    // Called on every turn of a wait (a test acts "during" a dialogue this way).
    std::function<void()> DuringWait;

    std::unique_ptr<apd::ApdPort> CreatePort() override
    {
        auto port = std::make_unique<CountingPort>(counts_);
        port_ = port.get();
        return port;
    }
    void SetRandWaitTimerHandler(std::function<void()> handler) override
    {
        RandWaitTimer.SetOnTimer(std::move(handler));
    }
    void SetRandWaitTimerEnabled(bool enabled) override { RandWaitTimer.SetEnabled(enabled); }
    bool RandWaitTimerEnabled() const override { return RandWaitTimer.Enabled(); }
    void ProcessMessages() override { vcl::ProcessMessages(); }

    bool WaitUntil(const std::function<bool()>& done, std::int64_t timeoutMs) override
    {
        using namespace std::chrono;
        const auto giveUp = steady_clock::now() + seconds(30); // a peer that never settles (a fault)
        for (;;) {
            if (done())
                return true;
            vcl::ProcessMessages();
            const bool settled = PeerSettled() || steady_clock::now() > giveUp;
            if (DuringWait)
                DuringWait();
            if (done())
                return true;
            if (settled) {
                elapsed_ += timeoutMs;
                return false;
            }
            std::this_thread::sleep_for(microseconds(200));
        }
    }

    vcl::TTimer RandWaitTimer;

private:
    // The peer answered everything the engine wrote, and all its answer reached the port.
    bool PeerSettled() const
    {
        const sim::SimLink* link = counts_.link;
        return link && port_ && link->SettledBytes() >= counts_.written
            && port_->ArrivedSinceDiscard() >= link->SentBytes() - counts_.sentAtDiscard;
    }

    PortCounts counts_;
    CountingPort* port_ = nullptr; // the newest port (the engine frees ports only with their channel)
    std::int64_t elapsed_ = 0;
};

} // namespace commtest
