#pragma once
// The library's port object: a TCP socket or a serial line on plain POSIX calls, served by the loop of
// LibraryHost. Received bytes are read into the port's own buffer by the loop, which then reports them;
// when the peer ends the link, what it sent before stays readable until the next open.
#include "platform/apd/ApdPort.h"

#include <deque>
#include <string>

namespace commlib {

class LibraryHost;

class PosixPort final : public apd::ApdPort {
public:
    explicit PosixPort(LibraryHost& host);
    ~PosixPort() override;

    void SetBaud(int baud) override;

    bool SetOpen(bool open) override;
    bool Open() const override { return fd_ >= 0; }
    std::size_t InBuffUsed() const override { return input_.size(); }
    std::size_t OutBuffFree() const override { return Open() ? OutBufferSize : 0; }
    std::size_t GetBlock(std::uint8_t* destination, std::size_t max) override;
    bool PutBlock(const std::uint8_t* bytes, std::size_t count) override;
    void FlushInBuffer() override;
    int WaitForStrings(const std::vector<std::string>& texts, std::int64_t ticks, bool ignoreCase,
        bool processEvents) override;

    // For the loop: the descriptor to watch and what for, and the handler of its readiness.
    int Fd() const { return fd_; }
    bool Connecting() const { return connecting_; }
    // False while the buffer is full: further bytes wait in the system until the engine reads.
    bool WantsInput() const;
    void Service(short revents);

private:
    bool OpenSocket();
    bool OpenSerial();
    // Moves what the descriptor holds into the buffer, as far as it has room; false when the peer has
    // gone.
    bool ReadAvailable(std::size_t& read);
    // Closes the descriptor; the received bytes not yet read are kept only when the peer ended the link.
    void Close(bool keepReceived = false);

    LibraryHost& host_;
    int fd_ = -1;
    bool connecting_ = false;
    bool connected_ = false;
    std::deque<std::uint8_t> input_;
};

// The device of serial port n: the setting Com/Port<n> of the program's settings file, else /dev/ttyS<n-1>.
std::string SerialDevicePath(int comNumber);

} // namespace commlib
