#pragma once
// The converter set-up wizard's window: finds the TCP/IP serial converters and the network panels,
// brings each converter's serial channels to the reference settings (after asking), probes which panel
// gateway answers behind each device, lets the user pick one gateway and writes the list to
// "tcpFind.txt" for the main program.
#include "linksetup/ConverterEndpoints.h"
#include "linksetup/ConverterRecord.h"
#include "platform/apd/TApdWinsockPort.h"

#include <QStringList>
#include <QWidget>
#include <array>
#include <functional>

class QPushButton;
class QUdpSocket;
class TRzCheckList;

namespace vcl {
class TTimer;
}

class TForm1 : public QWidget, private apd::ApdPortEvents {
    Q_OBJECT
public:
    // arguments: the program's command-line arguments after its name.
    TForm1(const linksetup::ConverterEndpoints& endpoints, const QStringList& arguments,
        QWidget* parent = nullptr);
    ~TForm1() override;

    TRzCheckList* RzCheckList1;
    QPushButton* btnSendConfig;
    QPushButton* btnAccept;
    QPushButton* btnCancel;
    vcl::TTimer* Timer1;
    vcl::TTimer* tmpStartFind;
    QUdpSocket* IdUDPServer1;
    apd::TApdWinsockPort ApdWinsockPort1;

    void FormCreate();
    void FormShow();
    void FormClose();
    void tmpStartFindTimer();
    void btnSendConfigClick();
    void btnAcceptClick();
    void btnCancelClick();
    void RzCheckList1Change(int index, int state);
    void Timer1Timer();

    void SaveResultFile();

    // Sends the query and collects replies for 2 s; false when it could not send or was cancelled.
    bool DiscoverDevices();
    enum class ConfigureResult { Configured, Failed, Declined, Aborted };
    ConfigureResult ConfigureDevice(const QString& address, int line);
    // After the CR: 1 "QV-LPX ", 2 "46TQ+", 3 "QV-LPXE", 4 "QV-KELD", 0 none within 2 s.
    int ProbeGateway();

    bool Searching() const { return searching_; }

    // Devices one search lists; replies from further addresses are dropped and a note line says so.
    static constexpr int MaxListedDevices = 32;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Port events.
    void OnTriggerAvail(apd::ApdPort& port, std::size_t count) override;
    void OnWsConnect(apd::ApdPort& port) override;
    void OnPortClose(apd::ApdPort& port) override;
    void OnWsDisconnect(apd::ApdPort& port) override;
    void OnPortOpen(apd::ApdPort&) override { }
    void OnWsError(apd::ApdPort&, int) override { }
    void OnTriggerLineError(apd::ApdPort&, int) override { }
    void IdUDPServer1UDPRead();

    // The steps of a search; each returns false when Cancel ended the search.
    bool RunSearch();
    bool HandleDevice(int device);
    bool ConnectAndConfigure(int device, bool& probe);
    bool ProbeDevice(int device);
    bool WaitForTimer1(int ms, const std::function<bool()>& whileTrue = {});
    bool WaitForConnect(const QString& address, std::uint16_t port, int ms);
    void CloseSocket();
    void EndSearch();
    void SetLine(int line, const QString& text);
    bool IsOwnDatagram(const QHostAddress& sender, std::uint16_t port) const;
    void DoClose();

    linksetup::ConverterEndpoints endpoints_;
    QString resultFile_;
    QString startArgument_;
    bool shown_ = false;

    QStringList deviceAddresses_;
    QStringList deviceKinds_;
    int deviceCount_ = 0;
    bool deviceLimitNoted_ = false;
    bool discovering_ = false;

    bool connected_ = false;
    bool received_ = false;
    bool bannerWait_ = false; // keeps the received-data event away while the banner wait reads
    std::array<std::uint8_t, 200> recordBuffer_ {};
    std::size_t recordBytes_ = 0; // every byte received since the request, stored or not

    bool abort_ = false;
    bool searching_ = false;
    bool closeAfterSearch_ = false;
    int gatewayCount_ = 0;
    int lastGatewayLine_ = -1;
};
