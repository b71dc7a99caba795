#pragma once
// TPropGrpForm: the modal properties dialog of one row of GROUPS.DBF, a connection group (GRP_NODE 0,
// one link to the panels: serial line, modem or TCP/IP) or a reader group (any other GRP_NODE). It shows
// the group's name, number, description and members; for a connection group it shows the link settings,
// which an operator with full explorer rights edits and stores, connects that one group, tests a serial
// line through the terminal and opens the wireless reader set-up. Created for one use.
#include <QDialog>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

class DialogOpeners;
class QDateEdit;
class QListWidget;
class QRadioButton;
namespace comm {
class TQVProtocolForm;
}
class ExplorerReplyServices;
class ExplorerServices;
class MainShell;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QWidget;
class TfrmTerminal;
class TRzCheckList;

class TPropGrpForm : public QDialog {
    Q_OBJECT
public:
    TPropGrpForm(MainShell* shell, ExplorerServices* explorer, ExplorerReplyServices* replies,
        DialogOpeners* dialogs, QWidget* parent = nullptr);
    ~TPropGrpForm() override;

    // Set before FormShow.
    QString GroupName;
    quint8 GroupNumber = 0; // 0: a connection group
    QString LocationName;
    // The engine the group commands are queued on.
    comm::TQVProtocolForm* Engine = nullptr;
    // Settings went to the group's readers while the dialog was open.
    bool ReadersChanged = false;
    // The serial port numbers of the "Connect using" entries, in list order, ended by 0.
    std::array<int, 10> PortList {};
    // The list index of the TCP/IP entry, the last one.
    int TcpItemIndex = 0;
    // What Edit saw, for Cancel.
    struct LinkSettings {
        int ConnectWith = 0;
        int Baud = 0;
        QString Phone;
        QString Host;
        QString HostPort;
        bool Gateway = false;
        bool Local = false;
        bool Enabled = false;
    } SavedLinkSettings;
    // The limited-use kind (0 Days .. 5 None) and the remote reader type (0 None, 1 In, 2 Out).
    quint8 LimitedUseKind = 5;
    quint8 RemoteReaderType = 0;

    QTabWidget* PageControl1;
    QWidget* GroupProperties;
    QWidget* tsConnection;
    QWidget* MembersSheet;
    QLabel* pnlGroupName;
    QLabel* pnlGroupId;
    QPlainTextEdit* DBMemo1;
    QLabel* pnlConnectionStatus;
    QGroupBox* gBoxDoorControls;
    QPushButton* OpenDoorBtn;
    QPushButton* UnlockDoorBtn;
    QPushButton* LockDoorBtn; // "Inactive"
    QPushButton* NormalDoorBtn;
    QPushButton* btnWireless;
    QComboBox* CBConnectWith;
    QComboBox* RzComboBox1; // the link's baud rate
    QLineEdit* edtModemPhone;
    QLineEdit* edtTcp;
    QLineEdit* edtLANPort;
    QCheckBox* DBChckBxLocal;
    QCheckBox* DBChkBxGateway;
    QCheckBox* chkBxConEnabled;
    QLabel* lblTcpip;
    QPushButton* btnEditCom;
    QPushButton* btnApplyCom;
    QPushButton* btnCancelCom;
    QPushButton* btnConnect;
    QPushButton* btnTestConn;
    QPushButton* btnConnectWizzard;
    // The converter set-up wizard's list file, loaded by the converter search; never shown.
    TRzCheckList* RzCheckList1;
    QPushButton* CloseBtn;
    QTableWidget* grdMembers;

    // ---- Cards page ----
    QWidget* tsCards;
    QLineEdit* TimeZoneEdit;
    QLineEdit* StartCardEdit;
    QLineEdit* EndCardEdit;
    QPushButton* SendProgCardsBtn;
    QRadioButton* DaysButton;
    QRadioButton* DaysAfterButton;
    QRadioButton* WeeksButton;
    QRadioButton* UsesButton;
    QRadioButton* CounterButton;
    QRadioButton* NoneButton;
    QLineEdit* ProgLimUseStartEdit;
    QLineEdit* ProgLimUseEndEdit;
    QLineEdit* ProgLimUseValueEdit;
    QDateEdit* RzDateTimeEdit1;
    QPushButton* ProgLimUseBtn;
    // ---- Configuration page ----
    QWidget* tsConfiguration;
    QLineEdit* LimUseStartEdit;
    QLineEdit* LimUseEndEdit;
    QRadioButton* RAPBOffButton;
    QRadioButton* RAPBOnButton;
    QLineEdit* DialyRAPBHourEdit;
    QRadioButton* RemoteNoneButton;
    QRadioButton* RemoteInButton;
    QRadioButton* RemoteOutButton;
    QLineEdit* LatchTimeEdit;
    QLineEdit* TapbTimeEdit;
    QComboBox* BaudComboBox; // the readers' terminal rate
    QCheckBox* cBoxLatchPol;
    QComboBox* cmbReaderMode;
    QPushButton* ConfigSendBtn;
    QCheckBox* chkDoorScheduleDisabled;
    QPushButton* btnSendDZD;
    // ---- Transactions page ----
    QWidget* tsTransactions;
    QListWidget* chkLstBxTransTypes;
    QPushButton* btnSendTransTypes;

    // Whether serial port n can be opened for reading and writing by this program alone.
    static bool IsComPortPresent(int port);
    // The index of the "Connect using" entry with exactly that text, 0 when there is none.
    int FindConnectItem(const QString& text) const;

    void FormShow();
    void btnEditComClick();
    void btnApplyComClick();
    void btnCancelComClick();
    void CBConnectWithChange();
    void DBChckBxLocalClick();
    void RzComboBox1Enter();
    void btnConnectClick();
    void btnTestConnClick();
    void btnWirelessClick();
    // The connection wizard: finds how the link of the entry selected in "Connect using" is wired.
    void btnConnectWizzardClick();
    // The acceptance of a serial result: asks, closes the probe channel and the job dialog, and stores the
    // port, baud rate and gateway flag (full explorer rights only).
    void ApplyWizardResult(int probe, int port, int baud, bool gateway);
    // Door modes for every reader of the group, once, unconfirmed (explorer rights up to partial).
    void OpenDoorBtnClick();
    void UnlockDoorBtnClick();
    void LockDoorBtnClick();
    void NormalDoorBtnClick();
    // The group-wide panel commands; each is queued and none is confirmed by the readers.
    void SendProgCardsBtnClick();
    void ProgLimUseBtnClick();
    void DaysButtonClick();
    void DaysAfterButtonClick();
    void WeeksButtonClick();
    void UsesButtonClick();
    void CounterButtonClick();
    void NoneButtonClick();
    void ProgLimUseValueEditExit();
    void ProgLimUseStartEditExit();
    void RzDateTimeEdit1Change();
    void ConfigSendBtnClick();
    void RemoteNoneButtonClick();
    void RemoteInButtonClick();
    void RemoteOutButtonClick();
    void TapbTimeEditExit();
    void DialyRAPBHourEditExit();
    void btnSendDZDClick();
    void btnSendTransTypesClick();
    // The configuration record for one reader of that model and firmware revision from the page; none
    // when the reader cannot take the terminal rate chosen.
    std::optional<std::array<std::uint8_t, 10>> BuildGroupConfigRecord(int model, int swRev) const;
    // Whether the page may change: never for a connection group of a location other than the connected one.
    bool PageControl1Changing();

    // The terminal the Test button opens on the selected serial line; shows it modally (tests answer it).
    TfrmTerminal* Terminal = nullptr;

protected:
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool FullRights() const;
    bool SameLocation() const;
    void FillLinkControls();
    void FillMembers(bool connectionGroup);
    void SetLinkControlsEnabled(bool enabled);
    // The GROUPS row's CON_TYPE, CONNECTED and COM_HANDEL as stored now.
    int StoredConType() const;
    bool StoredConnected() const;
    int StoredPortHandle() const;
    bool StoredSendOk() const;
    // The channel and node that reach every reader of the group; false when no link reaches it.
    bool GroupAddress(int& port, int& node) const;
    void SendDoorMode(int mode);
    void BuildCommandPages();
    void ShowCommandPages(bool shown);
    void SetLimitedUseKind(quint8 kind);
    // The group's location is connected and a link reaches the group (its channel and node); tells the
    // operator when no link reaches it.
    bool ReachGroup(int& port, int& node);
    // The same, for an operator with full explorer rights only.
    bool MaySendToGroup(int& port, int& node);
    // The operator is told the command was queued for the readers, which do not confirm it.
    void ReportQueued();
    // The pause between the two sends of a repeated command, with the message loop running.
    static void PauseBetweenSends();
    // The connection wizard's two searches (ConnectionWizard.cpp).
    void RunSerialSearch();
    void RunConverterSearch();
    // Runs the converter set-up program and waits, the event loop running, until it ends; false, after
    // its message, when it could not start or did not end normally.
    bool RunLinksetup();
    // Waits (message loop running, 100 ms between polls, at most 22 polls) until the probe's port is open
    // or closed as asked.
    bool PollProbeState(int probe, bool open);
    // Raw text off and the probe channel closed.
    void CloseProbe(int probe);

    MainShell* shell_;
    ExplorerServices* explorer_;
    ExplorerReplyServices* replies_;
    DialogOpeners* dialogs_;
    bool rowFound_ = false;
    int lastPage_ = 0;
};

// Registers the dialog as the opener of GroupPropertiesRequest.
void RegisterGroupProperties(DialogOpeners& dialogs);
