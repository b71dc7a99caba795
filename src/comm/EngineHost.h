#pragma once
// What the engine core needs of the program around it: port objects, the 5-ms scheduler timer, a way to
// keep the event loop running while it waits, the time of day and texts. The program's Qt host gives
// Qt ports and a TTimer; tests and the C library give their own.
#include "platform/apd/ApdPort.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace comm {

struct TimeOfDay {
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

class EngineHost {
public:
    virtual ~EngineHost() = default;

    // A new, closed port object.
    virtual std::unique_ptr<apd::ApdPort> CreatePort() = 0;

    // RandWaitTimer: while enabled, the host calls the handler every 5 ms on the engine's thread.
    virtual void SetRandWaitTimerHandler(std::function<void()> handler) = 0;
    virtual void SetRandWaitTimerEnabled(bool enabled) = 0;
    virtual bool RandWaitTimerEnabled() const = 0;

    // Handles pending events of the engine's thread (a wait that keeps the program responsive).
    virtual void ProcessMessages() = 0;

    // tmrModem: a 50-ms timer on which the modem dial runs; the handler disables it on its first tick.
    // Hosts without a timer of their own leave the tick to RunModemTimer.
    virtual void SetModemTimerHandler(std::function<void()> handler)
    {
        modemTimerHandler_ = std::move(handler);
    }
    virtual void SetModemTimerEnabled(bool enabled) { modemTimerEnabled_ = enabled; }
    virtual bool ModemTimerEnabled() const { return modemTimerEnabled_; }
    // One tick of tmrModem, when it is enabled.
    void RunModemTimer()
    {
        if (ModemTimerEnabled() && modemTimerHandler_)
            modemTimerHandler_();
    }

    // Waits until done() holds or timeoutMs milliseconds have passed, handling the thread's events
    // meanwhile; returns done()'s last answer. The dialogues wait for text and pause this way. The
    // default polls done() on the steady clock.
    virtual bool WaitUntil(const std::function<bool()>& done, std::int64_t timeoutMs);

    // Local time of day for trace lines; the default reads the system clock.
    virtual TimeOfDay LocalTimeOfDay() const;
    // A string-table text in the current language; the default gives the English EngineText.
    virtual std::string LoadString(int id) const;

protected:
    std::function<void()> modemTimerHandler_;
    bool modemTimerEnabled_ = false;
};

} // namespace comm
