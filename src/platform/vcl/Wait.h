#pragma once
// Keeping the message loop running while waiting. Jobs, dialogues and bulk commands wait for a reply
// this way, so timers, sockets and the Abort button stay live during the wait.
#include <cstdint>
#include <functional>

namespace vcl {

// Handles the events that are pending now (the form library's ProcessMessages). Without an
// application object it does nothing.
void ProcessMessages();

// Waits until done() returns true or timeoutMs milliseconds have passed, processing events meanwhile
// when processEvents is true (otherwise it only polls done()). Returns done()'s last answer.
// On a TestClock the wait takes no real time: it fires the timers that fall due and jumps straight to
// the time-out when nothing else can happen.
bool WaitUntil(const std::function<bool()>& done, std::int64_t timeoutMs, bool processEvents = true);

// Waits for the given time while processing events (a wait with no condition).
void Delay(std::int64_t ms);

} // namespace vcl
