/*
 * Routes the watched POSIX signals through a nonblocking pipe. The handler writes each signal's
 * number as one byte, and a QSocketNotifier on the read end calls ReadPipe from the event loop,
 * which emits Received for every byte. The pipe's ends are file-level statics, so only one watcher
 * owns them at a time. The destructor restores each handler it replaced, then closes the pipe.
 */
#include "platform/vcl/TerminationSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace vcl {

namespace {

// The pipe's ends; the handler may touch nothing else.
volatile sig_atomic_t writeEnd = -1;
int readEnd = -1;

extern "C" void WriteSignalNumber(int signalNumber)
{
    // errno is saved and restored so the interrupted code never sees a value changed by the
    // handler's write.
    const int savedErrno = errno;
    const unsigned char number = static_cast<unsigned char>(signalNumber);
    if (writeEnd >= 0) {
        // A full pipe already holds a number the loop will read; nothing else can be done here.
        [[maybe_unused]] const ssize_t written = ::write(writeEnd, &number, 1);
    }
    errno = savedErrno;
}

} // namespace

struct TerminationSignals::Previous {
    int signalNumber;
    struct sigaction action;
};

TerminationSignals::TerminationSignals(std::initializer_list<int> signalNumbers, QObject* parent)
    : QObject(parent)
{
    // A second watcher sets nothing up; its Watching() stays false.
    if (readEnd >= 0)
        return; // another watcher has the signals
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    readEnd = ends[0];
    writeEnd = ends[1];
    for (const int signalNumber : signalNumbers) {
        struct sigaction action = {};
        action.sa_handler = WriteSignalNumber;
        sigemptyset(&action.sa_mask);
        // With SA_RESTART, system calls interrupted by the signal resume instead of failing with
        // EINTR.
        action.sa_flags = SA_RESTART;
        Previous previous { signalNumber, {} };
        // Only handlers that were actually replaced are recorded, so only those are put back.
        if (::sigaction(signalNumber, &action, &previous.action) == 0)
            previous_.push_back(previous);
    }
    notifier_ = std::make_unique<QSocketNotifier>(readEnd, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &TerminationSignals::ReadPipe);
}

TerminationSignals::~TerminationSignals()
{
    if (!notifier_)
        return;
    for (const Previous& previous : previous_)
        ::sigaction(previous.signalNumber, &previous.action, nullptr);
    notifier_.reset();
    // writeEnd becomes -1 before its descriptor is closed, so a signal arriving now skips the
    // write.
    const int write = writeEnd;
    writeEnd = -1;
    ::close(write);
    ::close(readEnd);
    readEnd = -1;
}

void TerminationSignals::ReadPipe()
{
    unsigned char numbers[16];
    ssize_t count;
    // The read end is nonblocking, so the loop drains every pending number and stops when the pipe
    // is empty.
    while ((count = ::read(readEnd, numbers, sizeof numbers)) > 0)
        for (ssize_t i = 0; i < count; ++i)
            emit Received(numbers[i]);
}

} // namespace vcl
