#include "platform/ads/WriteTurns.h"

#include <fcntl.h>
#include <thread>

namespace ads {

namespace {

    // Past every table and record lock (their offsets stay below 2^60).
    constexpr off_t kWaitingByte = off_t(1) << 60;
    constexpr std::chrono::milliseconds kPoll { 1 };
    // A wait this long marks the connection: shorter ones are the normal turns of busy writers, which
    // cost nothing while the lock passes on without a pause.
    constexpr std::chrono::milliseconds kLongWait { 50 };

    flock WaitingByte(short type)
    {
        flock lock {};
        lock.l_type = type;
        lock.l_whence = SEEK_SET;
        lock.l_start = kWaitingByte;
        lock.l_len = 1;
        return lock;
    }

} // namespace

WriteTurns::WriteTurns(int lockFd)
    : fd_(lockFd)
{
}

WriteTurns::~WriteTurns() { Done(); }

void WriteTurns::Mark(short type)
{
    flock lock = WaitingByte(type);
    // A mark that cannot be set (another connection checking at this instant) is set on the next poll.
    marked_ = ::fcntl(fd_, F_OFD_SETLK, &lock) == 0 && type == F_RDLCK;
}

bool WriteTurns::OthersWaiting() const
{
    // Only another description's shared lock conflicts with a probe for an exclusive one.
    flock probe = WaitingByte(F_WRLCK);
    return ::fcntl(fd_, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
}

void WriteTurns::GiveWay() const
{
    const auto deadline = std::chrono::steady_clock::now() + kBusyTimeout;
    while (OthersWaiting() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(kPoll);
}

bool WriteTurns::Wait(int attempt)
{
    const auto now = std::chrono::steady_clock::now();
    if (attempt == 0)
        waitingSince_ = now;
    else if (now - waitingSince_ >= kBusyTimeout)
        return false;
    if (!marked_ && now - waitingSince_ >= kLongWait)
        Mark(F_RDLCK);
    std::this_thread::sleep_for(kPoll);
    return true;
}


} // namespace ads
