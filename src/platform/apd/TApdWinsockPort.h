#pragma once
// The program's port object: a serial port (COM n, mapped to a device path by the setting Com/Port<n>)
// or a TCP socket to a serial converter, chosen by the device layer, with the events of ApdPort.
// Events are delivered from the Qt event loop of the thread that owns the port. When the peer ends the
// connection, the bytes it sent before and that were not yet read stay readable until the next open.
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
    // Closes the transport and reports the close; unread bytes are kept when keepReceived.
    void Close(bool keepReceived);

    QSerialPort serial_;
    QTcpSocket socket_;
    bool open_ = false;
    QByteArray keptAfterClose_; // read from offset keptRead_
    qsizetype keptRead_ = 0;
};

} // namespace apd
