#pragma once
// A panel dialog sends its first unanswered request again on every tick of a re-request timer that runs
// from the dialog's opening, however shortly before the tick the request went out; the engine's random
// back-off decides whether the last answer of a burst comes before the next tick. A test that counts the
// requests of a burst sends it right after a tick, so the whole burst is answered before the next one.
#include <cstdint>

// Milliseconds from now to the next tick of a timer of that interval started at startedAt.
inline std::int64_t MsToNextTick(std::int64_t now, std::int64_t startedAt, std::int64_t interval)
{
    return interval - (now - startedAt) % interval;
}
