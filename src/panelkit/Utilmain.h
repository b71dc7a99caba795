#pragma once
// TfrmMain, "QV-LPXE/QV-KELD Utility": the service technician's window for one extended panel on a
// serial port. It reads the panel's product data and its wired TCP/IP, wireless LAN, modem and RS-485
// bus-bias settings, sends changed settings back, resets the panel, opens a terminal on the port and
// starts a firmware upload. All panel traffic goes through the utility's build of the engine, to node 0.
#include "panelkit/ProductTable.h"
#include "platform/vcl/Timer.h"

#include <QMainWindow>
#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStatusBar;
class TfrmLdr;
class TfrmTerminal;

class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

    // The other windows of the program, created once by the program's entry (or a test).
    TfrmLdr* frmLdr = nullptr;
    TfrmTerminal* frmTerminal = nullptr;
    // Shows a dialog modally; a test replaces it to drive the dialog on the test clock.
    std::function<void(QDialog&)> ExecModal;

    QComboBox* cBoxRdrType;
    QLabel* edtSerialNum;
    QLabel* pnlFWVersion;
    QLabel* pnlServiceHours;
    QPushButton* btnRefresh;
    QPushButton* btnSend;
    QPushButton* btnReset;
    QPushButton* btnTerminal;
    QPushButton* btnClose;
    QGroupBox* gBoxTCP;
    QLineEdit* edtTCPAddr;
    QLineEdit* edtSubMask;
    QLineEdit* edtDefGateway;
    QLineEdit* edtDNS;
    QComboBox* cBoxWLANChannel;
    QComboBox* cBoxWLANSecType;
    QLineEdit* edtWLANSSID;
    QLineEdit* edtWLANEncKey;
    QCheckBox* cBoxShowEncKey; // shows the encryption key while checked
    QCheckBox* cBoxWLANAdHocOn;
    QCheckBox* cBoxWLANOn;
    QCheckBox* cBoxModemOnOff;
    QLineEdit* edtModemStr;
    QCheckBox* cBoxBiasResistorsOn;
    QStatusBar* StatusBar1;
    QMenu* ComPort1; // "Com &Port"
    QAction* LoadFirmware1;
    QAction* About1;
    QAction* Exit1;
    vcl::TTimer Timer1; // the message pump, 40 ms
    vcl::TTimer Timer2; // the reply time-out, 2000 ms

    QString StatusText() const;
    int ComPortNumber() const { return comPort_; }
    bool Connected() const { return connected_; }
    const QList<panelkit::Product>& Products() const { return products_; }
    QString FirmwareFileName() const { return firmwareFile_; }

    void FormShow();
    void FormClose();
    void btnRefreshClick();
    void btnSendClick();
    void btnResetClick();
    void btnTerminalClick();
    void btnCloseClick();
    void btnLoadClick();
    void About1Click();
    void Exit1Click();
    void cBoxRdrTypeChange();
    void Timer1Timer();
    void Timer2Timer();
    void N11Click(QAction* item);
    void edtTCPAddrExit() { AddressExit(edtTCPAddr); }
    void edtSubMaskExit() { AddressExit(edtSubMask); }
    void edtDefGatewayExit() { AddressExit(edtDefGateway); }
    void edtDNSExit() { AddressExit(edtDNS); }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    enum Reply { ProductReply, TcpReply, ModemReply, WirelessReply, Config2Reply, ReplyCount };
    struct Step {
        Reply reply;
        std::function<void(int handle)> request;
        const char* statusText;
        const char* doneText;
        const char* failureText;
    };
    static const Step& StepOf(Reply reply);

    void Status(const QString& text);
    bool Connect();
    void Disconnect();
    bool RunStep(const Step& step);
    void AddressExit(QLineEdit* edit);
    bool SendChecksPass();
    void BuildComMenu(int storedPort);
    void HandleMessage(const std::uint8_t* message, std::size_t length);
    void ShowVersionAndHours(const std::uint8_t* message, std::size_t versionAt, std::size_t hoursAt);
    void WaitForNewFirmware();

    QString settingsFile_;
    QString productFolder_;
    QList<panelkit::Product> products_;
    QString productCode_;
    QString firmwareFile_;
    int comPort_ = 1;
    int handle_ = 0xFFFF;
    bool connected_ = false;
    bool replyTimeout_ = false;
    bool replies_[ReplyCount] = {};
    bool firstConnect_ = true;
    bool shown_ = false;
};
