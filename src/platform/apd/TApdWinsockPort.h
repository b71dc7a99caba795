#pragma once
// The program's port object: a serial port (COM n, mapped to a device path by the setting Com/Port<n>)
// or a TCP socket to a serial converter, chosen by the device layer, with the events of ApdPort.
// Events are delivered from the Qt event loop of the thread that owns the port.
#include "platform/apd/ApdPort.h"

#include <QSerialPort>
#include <QTcpSocket>

namespace apd {

class TApdWinsockPort final : public ApdPort {
public:
    TApdWinsockPort();
    ~TApdWinsockPort() override;

    void SetBaud(int baud) override;

    bool SetOpen(bool open) override;
    bool Open() const override { return open_; }

    std::size_t InBuffUsed() const override;
    std::size_t OutBuffFree() const override;
    std::size_t GetBlock(std::uint8_t* destination, std::size_t max) override;
    bool PutBlock(const std::uint8_t* bytes, std::size_t count) override;
    void FlushInBuffer() override;
    int WaitForStrings(const std::vector<std::string>& texts, std::int64_t ticks, bool ignoreCase,
        bool processEvents) override;

private:
    QIODevice& Device();
    const QIODevice& Device() const;
    void OnPeerDisconnected();

    QSerialPort serial_;
    QTcpSocket socket_;
    bool open_ = false;
};

} // namespace apd
