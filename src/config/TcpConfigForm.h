#pragma once
// TfrmTcp: the Advanced Settings dialog of the panel properties dialog, made once at start-up and reused
// by every panel dialog. It keeps no address of its own: it works on the panel dialog that is open
// (Panel), reading its port, node, model, firmware texts and names at each use. Three groups: the panel's
// TCP/IP settings (Set TCP/IP 88, report 87), the RS-485 bus biasing (Set Configuration 2 99, report 98)
// and the firmware updates (TcpFirmware.cpp), whose download also serves the wireless hub by serial
// number.
#include "services/DialogReplies.h"
#include "services/FirmwareFileSender.h"

#include <QByteArray>
#include <QDialog>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

class ActivityLogService;
class MainShell;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TfrmPropQVACB;
class TfrmTagUpdateWait;
struct TMainFormState;
namespace comm {
class TQVProtocolForm;
}
namespace vcl {
class TTimer;
}

// What the dialog works with, handed over by start-up.
struct TcpConfigLinks {
    comm::TQVProtocolForm* Engine = nullptr;
    TMainFormState* State = nullptr; // the operator's rights and the database folder
    MainShell* Shell = nullptr;
    ActivityLogService* ActivityLog = nullptr;
    TfrmTagUpdateWait* JobDialog = nullptr;
};

class TfrmTcp : public QDialog, public FirmwareFileSender {
    Q_OBJECT
public:
    // A block waits this long for its acknowledgement; the fourth silence ends the load.
    static constexpr int BlockWaitMs = 3000;
    static constexpr int MaxBlockTries = 4;
    static constexpr int BlockBytes = 116;
    static constexpr int SerialBlockBytes = 108;
    // The block number is 16 bits: no image may need more blocks.
    static constexpr qint64 MaxBlocks = 65536;
    // The busy cursor of a Refresh is given back after this long without the report.
    static constexpr int ReplyWaitMs = 5000;

    explicit TfrmTcp(TcpConfigLinks links, QWidget* parent = nullptr);
    ~TfrmTcp() override;

    // The panel properties dialog that is open (set by it while it is shown).
    TfrmPropQVACB* Panel = nullptr;
    bool IsShowing = false;

    // ---- TCP/IP ----
    QGroupBox* gBoxTCP;
    QLineEdit* edtTCPAddr;
    QLineEdit* edtSubMask;
    QLineEdit* edtDefGateway;
    QLineEdit* edtDNS;
    QLabel* lblGwPort;
    QLineEdit* edtTCPPort;
    QCheckBox* cBoxDisableUDP;
    QPushButton* btnEditTCP;
    QPushButton* btnSendTCP;
    QPushButton* btnRefreshTCP;
    // ---- Bus bias ----
    QGroupBox* gBoxNetBias;
    QCheckBox* cBoxControlBusBias;
    QCheckBox* cBoxPerifBusBias;
    QPushButton* btnEdtNetBias;
    QPushButton* btnSendNetBias;
    QPushButton* btnRefreshNetBias;
    // ---- Firmware ----
    QGroupBox* gBoxfwUpdates;
    QLabel* lblPanelBtn;
    QPushButton* btnPanelFW;
    QLabel* lblRdrBtn;
    QPushButton* btnReaderFW;
    QPushButton* CloseButton;
    vcl::TTimer* Timer1; // the block wait
    vcl::TTimer* tmrReply; // gives the cursor back when a Refresh got no report

    // ---- Firmware state ----
    QString PanelFwFile, PanelFwDate, PanelFwVersion;
    QString ReaderFwFile, ReaderFwDate, ReaderFwVersion;
    bool ReaderUpToDate = false;
    QString FirmwareFilePath;
    bool BlockAcked = false;
    bool BlockRefused = false;
    bool BlockTimedOut = false;
    bool LoadAborted = false;
    // A download runs: the job dialog's Abort and the block acknowledgements come here.
    bool FirmwareSendActive = false;

    // Opens the dialog for the panel dialog that is open (its Advanced button): view mode, refreshes,
    // then modal. exec by default; tests drive it here.
    void Open(TfrmPropQVACB& panel);
    std::function<int(TfrmTcp&)> Exec;

    // ---- TCP/IP and bias ----
    void btnEditTCPClick();
    void btnSendTCPClick();
    void btnRefreshTCPClick();
    void btnEdtNetBiasClick();
    void btnSendNetBiasClick();
    void btnRefreshNetBiasClick();
    // The exit check of an address edit: false (after the message, focus back) when a group is not 0..255.
    bool AddressEditExit(QLineEdit* edit);
    void RefuseAddress(QLineEdit* edit); // names the address field in the refusal
    void ShowTcpReport(const std::uint8_t* message, int length);
    void ShowConfiguration2Report(const std::uint8_t* message, int length);

    // ---- Firmware ----
    void LoadFirmwareDefinitions();
    void btnPanelFWClick();
    void btnReaderFWClick();
    // Download by node address to the open panel dialog's port and node.
    bool SendFirmwareFile(int deviceKind, bool panelFirmware, bool finishJobDialog);
    // Download through Download Firmware No Node to the panel with that serial number.
    bool SendFirmwareFileBySerial(
        int port, int deviceKind, bool panelFirmware, const QString& panelSerial, bool finishJobDialog);
    bool SendFirmwareFileBySerial(int port, const QString& file, int deviceKind, const QString& panelSerial) override;
    void Timer1Timer();
    void AbortFirmwareSend();
    // Report 194 after a device load: ends the job dialog with its outcome.
    void ShowFirmwareLoadResult(const std::uint8_t* message);
    // The job dialog waits for report 194 of a device load.
    bool WaitingForLoadResult() const { return loadResult_.Open(); }
    // The firmware folder under the database folder; a file named in the definitions, only when it is a
    // plain name of a regular file inside it (else empty).
    QString FirmwareFolder() const;
    QString FirmwareFileIn(const QString& name) const;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildTcpGroup();
    void BuildBiasGroup();
    void BuildFirmwareGroup();
    bool MaySend() const;
    void ApplyOperatorLock();
    void SetTcpEditing(bool editing);
    void SetBiasEditing(bool editing);
    void SetBusy();
    void EndBusy();
    void LogActivity(const QString& text);
    // Rule P and rule R of the firmware offer.
    void PanelStatus();
    void ReaderStatus(const QString& secondFirmware);
    // The image of FirmwareFilePath, checked; empty (after the status line) when it may not be sent.
    std::optional<QByteArray> CheckedImage(int blockBytes);
    // One download: the blocks of FirmwareFilePath, each sent by send(data, length, phase, block).
    using BlockSender = std::function<void(const std::uint8_t* data, int length, std::uint8_t phase, std::uint16_t block)>;
    bool Download(int blockBytes, bool panelFirmware, bool finishJobDialog, ReplyWait ackWait,
        const BlockSender& send);
    void EndDeviceLoad(bool done);
    void StartJobDialog();
    void JobStatus(const QString& text);
    void FinishJob();

    TcpConfigLinks links_;
    bool busy_ = false;
    bool refusingAddress_ = false; // an address refusal is being shown
    bool waitingCursor_ = false; // the busy cursor of the wait for a device's load result
    std::optional<bool> loadOutcome_; // a load result that came before the download had ended
    DialogReplyRegistry::Registration blockAcks_;
    DialogReplyRegistry::Registration loadResult_;
};

// The one Advanced dialog, made by start-up.
extern TfrmTcp* frmTcp;
