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

    void SetDeviceLayer(DeviceLayer layer) override { layer_ = layer; }
    DeviceLayer GetDeviceLayer() const override { return layer_; }
    void SetComNumber(int comNumber) override { comNumber_ = comNumber; }
    int ComNumber() const override { return comNumber_; }
    void SetBaud(int baud) override;
    int Baud() const override { return baud_; }
    void SetWsAddress(const std::string& address) override { address_ = address; }
    std::string WsAddress() const override { return address_; }
    void SetWsPort(int port) override { wsPort_ = port; }
    int WsPort() const override { return wsPort_; }
    void SetWsTelnet(bool on) override { telnet_ = on; }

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
    bool IsSocket() const { return layer_ == DeviceLayer::Winsock; }
    void OnPeerDisconnected();

    QSerialPort serial_;
    QTcpSocket socket_;
    DeviceLayer layer_ = DeviceLayer::Win32Serial;
    int comNumber_ = 1;
    int baud_ = 9600;
    std::string address_;
    int wsPort_ = 10001;
    bool telnet_ = false;
    bool open_ = false;
};

} // namespace apd
