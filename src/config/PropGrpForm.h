#pragma once
// TPropGrpForm: the modal properties dialog of one row of GROUPS.DBF, a connection group (GRP_NODE 0,
// one link to the panels: serial line, modem or TCP/IP) or a reader group (any other GRP_NODE). It shows
// the group's name, number, description and members; for a connection group it shows the link settings,
// which an operator with full explorer rights edits and stores, connects that one group, tests a serial
// line through the terminal and opens the wireless reader set-up. Created for one use.
#include <QDialog>
#include <QString>

#include <array>

class DialogOpeners;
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

    QTabWidget* PageControl1;
    QWidget* GroupProperties;
    QWidget* tsConnection;
    QWidget* MembersSheet;
    QLabel* pnlGroupName;
    QLabel* pnlGroupId;
    QPlainTextEdit* DBMemo1;
    QLabel* pnlConnectionStatus;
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
    QPushButton* CloseBtn;
    QTableWidget* grdMembers;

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

    MainShell* shell_;
    ExplorerServices* explorer_;
    ExplorerReplyServices* replies_;
    DialogOpeners* dialogs_;
    bool rowFound_ = false;
    int lastPage_ = 0;
};

// Registers the dialog as the opener of GroupPropertiesRequest.
void RegisterGroupProperties(DialogOpeners& dialogs);
