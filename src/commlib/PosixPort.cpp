/*
 * Implements ApdPort on a file descriptor: a non-blocking IPv4 TCP socket, or a raw serial device
 * found through the settings file. LibraryHost's loop polls Fd() and calls Service, which either
 * completes a pending connect or moves the available bytes into input_ and reports the buffered
 * count to the listener. GetBlock, WaitForStrings and FlushInBuffer consume input_. PutBlock
 * writes to the descriptor directly, waiting up to a second for room. The port registers with the
 * host for its whole life.
 */
#include "commlib/PosixPort.h"

#include "commlib/LibraryHost.h"
#include "platform/apd/TextMatcher.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

namespace commlib {

namespace {

// input_ never grows past this cap.
constexpr std::size_t MaxBuffered = 1 << 20; // beyond this, bytes wait in the system for a slow reader

// Unlisted rates give B9600: for example, 14400 falls back to 9600.
speed_t SpeedOf(int baud)
{
    switch (baud) {
    case 1200:
        return B1200;
    case 2400:
        return B2400;
    case 4800:
        return B4800;
    case 19200:
        return B19200;
    case 38400:
        return B38400;
    case 57600:
        return B57600;
    case 115200:
        return B115200;
    default:
        return B9600;
    }
}

std::string Trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r");
    const auto last = text.find_last_not_of(" \t\r");
    // Example: "  a b \r" gives "a b"; a line of only blanks gives an empty string.
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

} // namespace

std::string SerialDevicePath(int comNumber)
{
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    const std::string folder
        = configHome && *configHome ? configHome : std::string(home ? home : "") + "/.config";
    std::ifstream settings(folder + "/Halvorine/Talvex.conf");
    const std::string key = "Port" + std::to_string(comNumber);
    bool inCom = false;
    for (std::string line; std::getline(settings, line);) {
        line = Trimmed(line);
        // Only the [Com] section is searched, and keys match case-sensitively after trimming. For
        // example, Port2 = "/dev/ttyUSB0" there gives /dev/ttyUSB0 for comNumber 2.
        if (!line.empty() && line.front() == '[') {
            inCom = line == "[Com]";
            continue;
        }
        const auto equals = line.find('=');
        if (!inCom || equals == std::string::npos || Trimmed(line.substr(0, equals)) != key)
            continue;
        std::string value = Trimmed(line.substr(equals + 1));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        // An empty value is skipped, so a later line with the same key can still apply.
        if (!value.empty())
            return value;
    }
    // Example: comNumber 1 falls back to /dev/ttyS0.
    return "/dev/ttyS" + std::to_string(comNumber - 1);
}

PosixPort::PosixPort(LibraryHost& host)
    : host_(host)
{
    host_.Register(this);
}

PosixPort::~PosixPort()
{
    // Clearing the listener first means the close in the destructor reports nothing.
    listener_ = nullptr;
    Close();
    host_.Unregister(this);
}

void PosixPort::SetBaud(int baud)
{
    baud_ = baud;
    // A new baud applies at once to an open serial line; otherwise it waits for the next
    // OpenSerial.
    if (fd_ >= 0 && !IsSocket()) {
        termios settings {};
        if (tcgetattr(fd_, &settings) == 0) {
            cfsetspeed(&settings, SpeedOf(baud_));
            tcsetattr(fd_, TCSANOW, &settings);
        }
    }
}

bool PosixPort::SetOpen(bool open)
{
    // Opening an open port or closing a closed one succeeds with no listener call.
    if (open == Open())
        return true;
    if (!open) {
        Close();
        if (listener_)
            listener_->OnPortClose(*this);
        return true;
    }
    // Bytes kept after a peer ended the link are dropped on reopen.
    input_.clear();
    if (!(IsSocket() ? OpenSocket() : OpenSerial()))
        return false;
    if (listener_)
        listener_->OnPortOpen(*this);
    return true;
}

bool PosixPort::OpenSocket()
{
    addrinfo hints {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // A port outside 1..65535 fails without a lookup; only the first IPv4 address found is tried.
    if (wsPort_ < 1 || wsPort_ > 65535
        || getaddrinfo(address_.c_str(), std::to_string(wsPort_).c_str(), &hints, &found) != 0)
        return false;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        freeaddrinfo(found);
        return false;
    }
    const int yes = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    const int result = ::connect(fd, found->ai_addr, found->ai_addrlen);
    freeaddrinfo(found);
    // EINPROGRESS is the normal answer to a non-blocking connect; Service reports the outcome
    // later.
    if (result != 0 && errno != EINPROGRESS) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    connecting_ = true; // the loop reports the outcome
    connected_ = false;
    return true;
}

bool PosixPort::OpenSerial()
{
    const int fd = ::open(SerialDevicePath(comNumber_).c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    termios settings {};
    if (tcgetattr(fd, &settings) == 0) {
        cfmakeraw(&settings);
        cfsetspeed(&settings, SpeedOf(baud_));
        // CLOCAL ignores the modem control lines and CREAD enables the receiver. If tcgetattr
        // fails, the device keeps its current settings.
        settings.c_cflag |= CLOCAL | CREAD;
        tcsetattr(fd, TCSANOW, &settings);
    }
    fd_ = fd;
    return true;
}

void PosixPort::Close(bool keepReceived)
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    connecting_ = false;
    connected_ = false;
    if (!keepReceived)
        input_.clear();
}

bool PosixPort::WantsInput() const
{
    return input_.size() < MaxBuffered;
}

bool PosixPort::ReadAvailable(std::size_t& read)
{
    read = 0;
    std::uint8_t buffer[4096];
    while (WantsInput()) {
        // Limits each read to the room left: with 100 bytes under the cap buffered, at most 100
        // are read.
        const std::size_t room = std::min(sizeof buffer, MaxBuffered - input_.size());
        const ssize_t count = ::read(fd_, buffer, room);
        if (count > 0) {
            read += static_cast<std::size_t>(count);
            input_.insert(input_.end(), buffer, buffer + count);
            continue;
        }
        if (count == 0)
            return !IsSocket(); // a socket's peer closed; a serial line just has nothing
        // EAGAIN, EWOULDBLOCK and EINTR mean nothing more for now; any other error counts as the
        // peer gone.
        return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    }
    return true;
}

void PosixPort::Service(short revents)
{
    if (fd_ < 0)
        return;
    if (connecting_) {
        // While connecting, only writability or an error ends the connect; SO_ERROR tells which it
        // was.
        if (!(revents & (POLLOUT | POLLERR | POLLHUP)))
            return;
        int error = 0;
        socklen_t length = sizeof error;
        ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length);
        connecting_ = false;
        if (error != 0) {
            // The listener receives the socket's error number.
            if (listener_)
                listener_->OnWsError(*this, error);
            return;
        }
        connected_ = true;
        if (listener_)
            listener_->OnWsConnect(*this);
        return;
    }
    if (!(revents & (POLLIN | POLLERR | POLLHUP)))
        return;
    std::size_t read = 0;
    const bool alive = ReadAvailable(read);
    // The count reported is the whole buffer, not only what this read added.
    if (read != 0 && listener_)
        listener_->OnTriggerAvail(*this, input_.size());
    if (!alive && fd_ >= 0) {
        // The peer ended the connection: the socket is gone and so is the port, but what it sent before
        // stays readable.
        if (listener_)
            listener_->OnWsDisconnect(*this);
        // Checked again because OnWsDisconnect may have closed the port itself.
        if (fd_ >= 0) {
            Close(true);
            if (listener_)
                listener_->OnPortClose(*this);
        }
    }
}

std::size_t PosixPort::GetBlock(std::uint8_t* destination, std::size_t max)
{
    std::size_t count = 0;
    // Bytes leave in order; fewer than max come back when the buffer runs out, and none when it is
    // empty.
    while (count < max && !input_.empty()) {
        destination[count++] = input_.front();
        input_.pop_front();
    }
    return count;
}

bool PosixPort::PutBlock(const std::uint8_t* bytes, std::size_t count)
{
    // A socket takes no writes until its connect has completed.
    if (fd_ < 0 || connecting_ || (IsSocket() && !connected_))
        return false;
    std::size_t done = 0;
    // The deadline bounds only the waiting on a full system buffer; partial writes just continue.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (done < count) {
        // MSG_NOSIGNAL makes a closed peer return an error instead of raising SIGPIPE.
        const ssize_t written = IsSocket() ? ::send(fd_, bytes + done, count - done, MSG_NOSIGNAL)
                                           : ::write(fd_, bytes + done, count - done);
        if (written > 0) {
            done += static_cast<std::size_t>(written);
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)
            && std::chrono::steady_clock::now() < deadline) {
            pollfd out { fd_, POLLOUT, 0 };
            ::poll(&out, 1, 10);
            continue;
        }
        // A write of 0 or any other error ends with false, though part of the bytes may already
        // have gone.
        return false;
    }
    return true;
}

void PosixPort::FlushInBuffer()
{
    input_.clear();
    if (fd_ < 0)
        return;
    if (!IsSocket())
        tcflush(fd_, TCIFLUSH);
    // Drains what the system holds, a buffer's worth at a time.
    std::size_t read = 0;
    // Each ReadAvailable fills the buffer and the next pass discards it. The loop stops when
    // nothing was read, the peer has gone or the port has closed.
    do {
        input_.clear();
    } while (ReadAvailable(read) && read != 0 && fd_ >= 0);
    input_.clear();
}

int PosixPort::WaitForStrings(
    const std::vector<std::string>& texts, std::int64_t ticks, bool ignoreCase, bool processEvents)
{
    if (fd_ < 0)
        return 0;
    apd::TextMatcher matcher(texts, ignoreCase);
    int found = 0;
    // Consumes received bytes one at a time, so bytes after the awaited text stay in the port.
    auto scan = [&] {
        // Stops at the first match, so the bytes after it stay buffered.
        while (found == 0 && !input_.empty()) {
            found = matcher.Feed(input_.front());
            input_.pop_front();
        }
        // A closed port also ends the wait, with found still 0.
        return found != 0 || fd_ < 0;
    };
    const std::int64_t timeoutMs = apd::TicksToMs(ticks);
    if (processEvents) {
        // With processEvents, the host loop reads the ports and fires the timers during the wait.
        // Without it, only this port's descriptor is read.
        host_.WaitUntil(scan, timeoutMs);
        return found;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!scan()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || host_.Stopping())
            break;
        pollfd in { fd_, POLLIN, 0 };
        // Polls in slices of at most 50 ms, so a Stop is noticed.
        if (::poll(&in, 1, static_cast<int>(std::min<std::int64_t>(left.count(), 50))) > 0) {
            std::size_t read = 0;
            ReadAvailable(read);
        }
    }
    return found;
}

} // namespace commlib
