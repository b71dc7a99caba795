#pragma once
// The engine's host in the Qt program: TApdWinsockPort ports, RandWaitTimer and tmrModem on TTimers (so tests
// can run it on a TestClock) and the Qt event loop.
#include "comm/EngineHost.h"
#include "platform/vcl/Timer.h"

#include <functional>

namespace comm {

class QtEngineHost final : public EngineHost {
public:
    QtEngineHost();

    std::unique_ptr<apd::ApdPort> CreatePort() override;
    void SetRandWaitTimerHandler(std::function<void()> handler) override
    {
        RandWaitTimer.SetOnTimer(std::move(handler));
    }
    void SetRandWaitTimerEnabled(bool enabled) override { RandWaitTimer.SetEnabled(enabled); }
    bool RandWaitTimerEnabled() const override { return RandWaitTimer.Enabled(); }
    void ProcessMessages() override;
    void SetModemTimerHandler(std::function<void()> handler) override
    {
        tmrModem.SetOnTimer(std::move(handler));
    }
    void SetModemTimerEnabled(bool enabled) override { tmrModem.SetEnabled(enabled); }
    bool ModemTimerEnabled() const override { return tmrModem.Enabled(); }
    bool WaitUntil(const std::function<bool()>& done, std::int64_t timeoutMs) override;
    TimeOfDay LocalTimeOfDay() const override;
    std::string LoadString(int id) const override;

    // Where texts in the current language come from; unset, the English texts are used.
    std::function<std::string(int id)> TextLookup;

    vcl::TTimer RandWaitTimer;
    vcl::TTimer tmrModem;
};

} // namespace comm
