#pragma once
// Turns at the embedded engine's write lock between the connections of every program on a database.
// The engine's own wait polls a held lock at growing intervals (up to 100 ms), so a program that
// writes in a tight loop takes the lock back the instant it lets go, while one that has waited
// longest polls least often: it can fail with "database is locked" once its time-out is spent. Here
// a waiting connection polls often, one that has waited long marks itself (a shared byte lock on the
// database's lock file, gone with the program), and a connection about to start a write lets marked
// ones go first.
#include <chrono>
#include <fcntl.h>

namespace ads {

class WriteTurns {
public:
    // Over the database's lock file, open for reading and writing; the caller keeps it open.
    explicit WriteTurns(int lockFd);
    ~WriteTurns();
    WriteTurns(const WriteTurns&) = delete;
    WriteTurns& operator=(const WriteTurns&) = delete;

    // Before a statement that takes the write lock: waits while another connection is marked waiting
    // for it, at most the busy time-out (then goes ahead and waits its own turn).
    void GiveWay() const;
    // The engine's busy handler for one try at a lock: marks this connection once it has waited
    // long; false once the busy time-out has passed since the first call.
    bool Wait(int attempt);
    // After each engine call that may have waited: clears the mark.
    void Done()
    {
        if (marked_)
            Mark(F_UNLCK);
    }
    // Whether a connection other than this one is marked waiting.
    bool OthersWaiting() const;

    static constexpr std::chrono::milliseconds kBusyTimeout { 5000 };

private:
    void Mark(short type);

    int fd_;
    bool marked_ = false;
    std::chrono::steady_clock::time_point waitingSince_;
};

} // namespace ads
