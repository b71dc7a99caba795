#pragma once
// The port of one panel link: a serial line or a TCP socket to a serial converter, with the events the
// panel engine listens to. This header is plain C++ (no Qt) so that the engine core, its tests and the
// fuzzer can use it; TApdWinsockPort implements it over Qt, the test pipe in memory.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace apd {

class ApdPort;

// Which transport a port object uses.
enum class DeviceLayer { Win32Serial, Winsock };

// The seven events of a port. They are delivered on the thread that owns the port. Port open and port
// close are delivered from inside SetOpen; the others when the transport reports them.
class ApdPortEvents {
public:
    virtual ~ApdPortEvents() = default;
    virtual void OnTriggerAvail(ApdPort& port, std::size_t count) = 0; // received bytes are waiting
    virtual void OnWsConnect(ApdPort& port) = 0; // the socket is connected
    virtual void OnPortClose(ApdPort& port) = 0; // the port was closed
    virtual void OnWsDisconnect(ApdPort& port) = 0; // the peer ended the connection
    virtual void OnPortOpen(ApdPort& port) = 0; // the port was opened
    virtual void OnWsError(ApdPort& port, int errorCode) = 0; // a socket error
    virtual void OnTriggerLineError(ApdPort& port, int errorCode) = 0; // a serial line error
};

// Time-outs of the text waits are counted in ticks of 1/18.2 s.
constexpr std::int64_t TicksToMs(std::int64_t ticks)
{
    return ticks * 10000 / 182;
}
constexpr std::int64_t SecondsToTicks(std::int64_t seconds)
{
    return seconds * 1675 / 92;
}

class ApdPort {
public:
    // Size of the output buffer that OutBuffFree counts against.
    static constexpr std::size_t OutBufferSize = 4096;

    virtual ~ApdPort() = default;

    void SetListener(ApdPortEvents* listener) { listener_ = listener; }

    // Settings; they take effect at the next open. Every port keeps them here; a port that can apply
    // one at once (the baud rate of an open serial line) overrides its setter.
    virtual void SetDeviceLayer(DeviceLayer layer) { layer_ = layer; }
    virtual DeviceLayer GetDeviceLayer() const { return layer_; }
    virtual void SetComNumber(int comNumber) { comNumber_ = comNumber; }
    virtual int ComNumber() const { return comNumber_; }
    virtual void SetBaud(int baud) { baud_ = baud; }
    virtual int Baud() const { return baud_; }
    virtual void SetWsAddress(const std::string& address) { address_ = address; }
    virtual std::string WsAddress() const { return address_; }
    virtual void SetWsPort(int port) { wsPort_ = port; }
    virtual int WsPort() const { return wsPort_; }
    virtual void SetWsTelnet(bool on) { telnet_ = on; }

    // Opens or closes the port; returns false when it could not. A socket connects in the background
    // after a successful open and reports the outcome by OnWsConnect or OnWsError.
    virtual bool SetOpen(bool open) = 0;
    virtual bool Open() const = 0;

    // Received bytes not yet read.
    virtual std::size_t InBuffUsed() const = 0;
    // Room left in the output buffer.
    virtual std::size_t OutBuffFree() const = 0;
    // Reads up to max received bytes; returns how many were read.
    virtual std::size_t GetBlock(std::uint8_t* destination, std::size_t max) = 0;
    // Writes a block; false when the port is not open or refused it.
    virtual bool PutBlock(const std::uint8_t* bytes, std::size_t count) = 0;
    // Discards the received bytes not yet read.
    virtual void FlushInBuffer() = 0;

    // Waits until one of texts has arrived (the received bytes are consumed while looking) or the
    // time-out of ticks has passed. Returns the 1-based index of the text that arrived first, 0 at
    // time-out. ignoreCase compares ASCII letters without case; processEvents keeps the program's
    // event loop running during the wait.
    virtual int WaitForStrings(
        const std::vector<std::string>& texts, std::int64_t ticks, bool ignoreCase, bool processEvents)
        = 0;

protected:
    bool IsSocket() const { return layer_ == DeviceLayer::Winsock; }

    ApdPortEvents* listener_ = nullptr;
    DeviceLayer layer_ = DeviceLayer::Win32Serial;
    int comNumber_ = 1;
    int baud_ = 9600;
    std::string address_;
    int wsPort_ = 10001;
    bool telnet_ = false;
};

} // namespace apd
