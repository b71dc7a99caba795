/*
 * Runs the PC-facing side of a simulated line. A thread calls the subclass's Poll until running_
 * drops, and Poll hands what it read to Deliver. Deliver passes the bytes through the optional
 * front end, then the panel bus, and writes every answer to the peer descriptor through WriteAll.
 * sendMutex_ serialises all writes to the PC, and frontEndMutex_ keeps a front end from being
 * swapped while it is fed.
 */
#include "sim/SimLink.h"

#include <cerrno>
#include <thread>
#include <unistd.h>

namespace sim {

SimLink::SimLink(PanelBus& bus)
    : bus_(bus)
{
}

SimLink::~SimLink()
{
    // Calling this again after a subclass has stopped is harmless, since the thread is then no
    // longer joinable.
    Stop();
}

void SimLink::Start()
{
    // Set before the thread starts so its loop does not exit on the first check.
    running_ = true;
    thread_ = std::thread([this] {
        while (running_)
            Poll();
    });
}

void SimLink::Stop()
{
    running_ = false;
    if (thread_.joinable())
        thread_.join();
}

bool SimLink::Send(const Bytes& bytes)
{
    std::lock_guard lock(sendMutex_);
    return WriteAll(PeerFd(), bytes.data(), bytes.size());
}

void SimLink::SetFrontEnd(LinkFrontEnd* frontEnd)
{
    std::lock_guard lock(frontEndMutex_);
    frontEnd_ = frontEnd;
}

Clock::time_point SimLink::LastSendTime() const
{
    std::lock_guard lock(sendMutex_);
    return lastSend_;
}

bool SimLink::WriteAll(int fd, const std::uint8_t* bytes, std::size_t count)
{
    if (fd < 0)
        return false;
    // The gap is read once per call, so a change made during a write applies to the next one.
    const std::chrono::microseconds gap = byteGap_;
    std::size_t done = 0;
    while (done < count) {
        // With a gap, bytes go one per write and the sleep falls between them, not before the
        // first: a 3-byte reply sleeps twice.
        if (gap.count() > 0 && done > 0)
            std::this_thread::sleep_for(gap);
        const ssize_t written = ::write(fd, bytes + done, gap.count() > 0 ? 1 : count - done);
        if (written < 0 && errno == EINTR)
            continue;
        // A full non-blocking descriptor is retried after a short pause instead of failing the
        // write.
        if (written < 0 && errno == EAGAIN) {
            usleep(100);
            continue;
        }
        // A zero-byte write or any other error gives up, and lastSend_ and sent_ then stay as they
        // were even if part was written.
        if (written <= 0)
            return false;
        done += static_cast<std::size_t>(written);
    }
    lastSend_ = Clock::now();
    sent_ += count;
    return true;
}

void SimLink::Deliver(const std::uint8_t* bytes, std::size_t count)
{
    const std::size_t received = count;
    Bytes toBus;
    // SetFrontEnd waits on this lock, which is why the previous front end is unused once
    // SetFrontEnd returns; it is released before the bus runs.
    std::unique_lock frontEndLock(frontEndMutex_);
    if (frontEnd_) {
        Bytes reply;
        frontEnd_->Feed(bytes, count, reply, toBus);
        if (!reply.empty()) {
            std::lock_guard lock(sendMutex_);
            WriteAll(PeerFd(), reply.data(), reply.size());
        }
        // From here on bytes points into toBus, which lives to the end of the method; an empty
        // toBus means nothing reaches the panels.
        bytes = toBus.data();
        count = toBus.size();
    }
    frontEndLock.unlock();
    if (count != 0) {
        // The panels' answers leave in one write, so they reach the PC together, as frames sent back to
        // back on a line do.
        Bytes answers;
        for (const auto& answer : bus_.Feed(bytes, count, Clock::now()))
            answers.insert(answers.end(), answer.begin(), answer.end());
        std::lock_guard lock(sendMutex_);
        if (!answers.empty())
            WriteAll(PeerFd(), answers.data(), answers.size());
    }
    // Counts the bytes as read, not what the front end forwarded, and only after all answers were
    // written, so SettledBytes never runs ahead of the replies.
    settled_ += received;
}

} // namespace sim
