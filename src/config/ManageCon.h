#pragma once
// TfrmManageCon, "Setup Wireless Readers": the wireless readers of the multi-reader panels (QV-KELD) of one
// connection group. It finds the group's panels and their reader hubs (QV-NEX), scans the readers behind
// each panel, lists the wireless readers a hub hears, provisions and un-provisions them, tells a hub that
// its panel replaced another, switches a panel's wireless function and loads hub firmware. Everything goes
// to node 0 of the group's link, the target panel named by its serial number; the panel configuration
// report (196), the wireless report (194) and node 0's acknowledgements reach the dialog while it is open.
#include "services/DialogReplies.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>

class ConfigServices;
class ExplorerReplyServices;
class ExplorerServices;
class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class TenterPanelSnDlg;
class TfrmTagUpdateWait;
namespace comm {
class TQVProtocolForm;
}
namespace vcl {
class TTimer;
}

// One panel that answered the panel discovery.
struct PanelEntry {
    QString PanelSerial;
    QString HubSerial; // empty without a hub
    bool HasHub = false;
    bool WirelessOn = false;
    int ReaderCount = 0; // readers behind the panel and its hub
    bool Scanned = false;
};

// A reader's signal strength as the reader list shows it: "200 Strong", "185 Good", "120 Weak".
QString WirelessSignalText(int signal);

// What the dialog works with.
struct ManageConLinks {
    comm::TQVProtocolForm* Engine = nullptr;
    ExplorerServices* Explorer = nullptr;
    ExplorerReplyServices* ExplorerReplies = nullptr;
    ConfigServices* Config = nullptr; // the firmware sender
    TfrmTagUpdateWait* JobDialog = nullptr;
    TenterPanelSnDlg* PreviousSerialDialog = nullptr;
    DialogReplyRegistry* Replies = &DialogReplies;
    QString DatabaseFolder;
    // Runs the previous-serial dialog modally; exec() when empty.
    std::function<int(QDialog&)> Exec;
};

class TfrmManageCon : public QDialog {
    Q_OBJECT
public:
    static constexpr int MaxPanels = 100;
    static constexpr int MaxReadersPerPanel = 16;
    // Tree images and state images of the panel tree and the reader list.
    static constexpr int GroupImage = 12, HubImage = 57, PanelImage = 58, ReaderImage = 24;
    static constexpr int OpenGroupState = 4, WirelessOnState = 10, ProvisionedState = 1;
    static constexpr int ActiveState = 1, ReadyState = 3, NotReadyState = 0;
    static constexpr int WirelessReaderModel = 14;
    // How long a wait for node 0 or a panel's scan goes on without an answer.
    static constexpr int SilenceMs = 10000;

    explicit TfrmManageCon(ManageConLinks links, QWidget* parent = nullptr);
    ~TfrmManageCon() override;

    // Given by the opener before the modal run.
    int Port = 0;
    int GroupNode = 0;
    QString GroupName;

    // Shows the dialog modally (FormShow as it appears); returns the modal result.
    int Execute();

    QLabel* lblConnected;
    QTreeWidget* panelTreeView;
    QLabel* lblReaderList;
    QTreeWidget* readerListView;
    QToolBar* tbPanels;
    QToolBar* tbReaders;
    QMenu* pmPanels;
    QMenu* pmReaders;
    QProgressBar* aniActivity;
    QStatusBar* StatusBar;
    QPushButton* CancelBtn;

    QAction* ActionRefreshPanels;
    QAction* actTurnOnWireless;
    QAction* actTurnOffWireless;
    QAction* ActionReplacePanel;
    QAction* ActionCheck4HubFirmware;
    QAction* ActionShowCurrentReaders;
    QAction* ActionRefreshReaderList;
    QAction* ActionAddSelectedReader;
    QAction* ActionAddAllReaders;
    QAction* ActionRemoveSelectedReader;
    QAction* ActionRemoveAllReaders;

    vcl::TTimer* tmrGetPanels;
    vcl::TTimer* tmrGetPnlReaders;
    vcl::TTimer* tmrStartRefresh;
    vcl::TTimer* tmrPostMessage;

    // The panels in the order they answered.
    std::array<PanelEntry, MaxPanels> Panels;
    int PanelCount = 0;

    std::uint32_t SiteKey = 0;
    QString SelectedPanelSerial;
    QString SelectedHubSerial;
    QString ReaderSerial;
    int PendingCommand = 0; // 1-5 the Modify Wireless Readers commands, 6 the hub firmware load
    bool AckReceived = false;
    bool ReaderListWanted = false;
    bool PanelReadersWanted = false;
    bool ReadersAdded = false;
    bool ScanStarted = false;
    int ScanIndex = 0;
    int PanelRequestCount = 0;
    QString LastReaderSerial;
    int ActiveCount = 0;
    int ReadyCount = 0;
    QString FirmwareFile, FirmwareDate, FirmwareVersion;

    void FormShow();
    // The reports and node 0's acknowledgements of the dialog's link.
    void ShowPanelConfigReport(const std::uint8_t* m);
    void ShowWirelessReport(const std::uint8_t* m);
    void HandleAck(const std::uint8_t* m);

    void ActionRefreshPanelsExecute();
    void actTurnOnWirelessExecute() { SetWireless(true); }
    void actTurnOffWirelessExecute() { SetWireless(false); }
    void ActionReplacePanelExecute();
    void ActionCheck4HubFirmwareExecute();
    void ActionShowCurrentReadersExecute() { RequestReaderList(false); }
    void ActionRefreshReaderListExecute() { RequestReaderList(true); }
    void ActionAddSelectedReaderExecute();
    void ActionAddAllReadersExecute();
    void ActionRemoveSelectedReaderExecute();
    void ActionRemoveAllReadersExecute();
    void CancelBtnClick();
    void panelTreeViewDblClick();

    void UpdatePanelActions();
    void UpdateReaderActions();
    // The hover texts of a tree node (status bar) and of a list row (hint, status bar).
    void ShowPanelHover(QTreeWidgetItem* node);
    void ShowReaderHover(QTreeWidgetItem* row);

    // The panel table row of that panel serial, or of that hub serial; none when not listed.
    PanelEntry* PanelRow(const QString& panelSerial);
    PanelEntry* HubRow(const QString& hubSerial);

protected:
    void done(int result) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildActions();
    void BuildLayout();
    void tmrGetPanelsTimer();
    void tmrGetPnlReadersTimer();
    void tmrStartRefreshTimer();
    void tmrPostMessageTimer();
    void FormClose();

    void RequestReaderList(bool refresh);
    void HandleScanRow(const std::uint8_t* m);
    void HandleListRow(const std::uint8_t* m);
    void HandleCommandResult();
    void HandleStatusError(int status);
    void RemoveProvisionedReader(const QString& serial, bool& treeRebuilt);
    void SendModify(int command, const QString& secondSerial, const QString& statusText);
    void SetWireless(bool on);

    void ClearReaderList();
    void UpdateListCaption();
    QTreeWidgetItem* SelectedPanelNode() const;
    QTreeWidgetItem* PanelNode(const QString& serial) const;
    QTreeWidgetItem* HubNode(const QString& serial) const;
    static QTreeWidgetItem* AddTreeNode(QTreeWidgetItem* parent, const QString& text, int image, int state, int data);
    void SetStatus(const QString& text);
    void SetBusy(bool busy);
    void SetActivity(bool running);
    int Run(QDialog& dialog);

    ManageConLinks links_;
    DialogReplyRegistry::Registration replies_;
    bool busy_ = false;
    bool closing_ = false;
    bool panelsOverflowShown_ = false;
    std::int64_t scanHeardAt_ = 0; // when the panel being scanned last answered
    QStringList silentPanels_; // panels the scan gave up
};
