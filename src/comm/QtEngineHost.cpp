/*
 * Adapts the engine's host interface to the Qt platform layer: ports are Winsock ports, while
 * event pumping, waiting and the clock go to the vcl helpers.
 */
#include "comm/QtEngineHost.h"

#include "platform/apd/TApdWinsockPort.h"
#include "platform/vcl/Clock.h"
#include "platform/vcl/Wait.h"

namespace comm {

// Both timers start disabled until the engine turns them on.
QtEngineHost::QtEngineHost()
    : RandWaitTimer(nullptr, 5, false)
    , tmrModem(nullptr, 50, false)
{
}

std::unique_ptr<apd::ApdPort> QtEngineHost::CreatePort()
{
    return std::make_unique<apd::TApdWinsockPort>();
}

void QtEngineHost::ProcessMessages()
{
    vcl::ProcessMessages();
}

bool QtEngineHost::WaitUntil(const std::function<bool()>& done, std::int64_t timeoutMs)
{
    return vcl::WaitUntil(done, timeoutMs, true);
}

TimeOfDay QtEngineHost::LocalTimeOfDay() const
{
    const QTime time = vcl::Now().time();
    return { time.hour(), time.minute(), time.second(), time.msec() };
}

std::string QtEngineHost::LoadString(int id) const
{
    if (TextLookup) {
        std::string text = TextLookup(id);
        // An empty lookup result also falls back to the EngineHost text.
        if (!text.empty())
            return text;
    }
    return EngineHost::LoadString(id);
}

} // namespace comm
