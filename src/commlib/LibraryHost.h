#pragma once
// The engine's host inside the communication library: a thread of its own that runs a poll loop over the
// ports, RandWaitTimer (5 ms) and tmrModem (50 ms). The host program calls the library from any thread
// and needs no event loop: Run() hands each call to the engine thread, one call at a time, and waits.
// Stop() ends the thread for good: calls waiting for their turn, and every later call, return at once
// without running, and a wait inside a running call ends early.
#include "comm/EngineHost.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace commlib {

class PosixPort;

class LibraryHost final : public comm::EngineHost {
public:
    LibraryHost();
    ~LibraryHost() override;
    LibraryHost(const LibraryHost&) = delete;
    LibraryHost& operator=(const LibraryHost&) = delete;

    // Starts the engine thread.
    void Start();
    // Runs work on the engine thread and waits for it; calls from several threads take turns. False, at
    // once, when the work did not run because the host is stopping.
    bool Run(const std::function<void()>& work);
    // Ends the engine thread after the call it is running; safe to call more than once.
    void Stop();
    bool Stopping() const { return stopping_; }

    std::unique_ptr<apd::ApdPort> CreatePort() override;
    void SetRandWaitTimerHandler(std::function<void()> handler) override
    {
        randWait_.handler = std::move(handler);
    }
    void SetRandWaitTimerEnabled(bool enabled) override { Enable(randWait_, enabled); }
    bool RandWaitTimerEnabled() const override { return randWait_.enabled; }
    void SetModemTimerHandler(std::function<void()> handler) override { modem_.handler = std::move(handler); }
    void SetModemTimerEnabled(bool enabled) override { Enable(modem_, enabled); }
    bool ModemTimerEnabled() const override { return modem_.enabled; }
    // One turn of the loop that does not block: port events and due timers.
    void ProcessMessages() override { Turn(std::chrono::milliseconds(0)); }
    bool WaitUntil(const std::function<bool()>& done, std::int64_t timeoutMs) override;
    // The library's English texts: message-type names only for types 0 to 79.
    std::string LoadString(int id) const override;

    // Ports register while they exist (engine thread only).
    void Register(PosixPort* port);
    void Unregister(PosixPort* port);

private:
    using Clock = std::chrono::steady_clock;
    struct Timer {
        explicit Timer(std::chrono::milliseconds every)
            : interval(every)
        {
        }
        std::chrono::milliseconds interval;
        std::function<void()> handler;
        bool enabled = false;
        Clock::time_point due {};
    };

    void Enable(Timer& timer, bool enabled);
    void Loop();
    // Waits at most maxWait for a port event, a due timer or (outside nested waits) a call; handles them.
    void Turn(std::chrono::milliseconds maxWait, bool takeCalls = false);
    void FireDue(Timer& timer);

    Timer randWait_ { std::chrono::milliseconds(5) };
    Timer modem_ { std::chrono::milliseconds(50) };
    std::vector<PosixPort*> ports_;
    int wake_[2] = { -1, -1 };
    std::thread thread_;
    std::atomic<std::thread::id> engineThread_ {};
    std::atomic<bool> stopping_ { false };

    std::mutex mutex_; // guards the turn and the pending call
    std::condition_variable turnFree_;
    std::condition_variable finished_;
    bool busy_ = false; // a caller has the turn
    const std::function<void()>* pending_ = nullptr;
    bool done_ = false;
    bool ran_ = false;
};

} // namespace commlib
