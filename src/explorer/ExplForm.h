#pragma once
// TQVExplForm: the hidden explorer controller, created once at start-up right after the main window. It
// owns the site tables' lookups, the reader jobs' timers and the connection of locations: opening and
// closing connection groups, connecting and disconnecting a location, and the send-state marking. The
// main window, the job dialog and the message pump reach it through ExplorerServices and
// ExplorerReplyServices; it reaches the main window through the MainShell it is given.
#include "explorer/ConverterNotice.h"
#include "explorer/LocationLease.h"
#include "services/ExplorerReplyServices.h"
#include "services/ExplorerServices.h"
#include "services/MainShell.h"

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

class QAction;
class QUdpSocket;
class QTreeWidgetItem;
namespace vcl {
class TTimer;
}
namespace comm {
class TQVProtocolForm;
}
namespace ads {
class TAdsDataSet;
}

class TQVExplForm : public QWidget, public ExplorerServices, public ExplorerReplyServices {
    Q_OBJECT
public:
    // shell: the main window; engine: the protocol engine whose links it opens and closes.
    TQVExplForm(MainShell& shell, comm::TQVProtocolForm* engine, QWidget* parent = nullptr);
    ~TQVExplForm() override;

    // ---- Timers ----
    vcl::TTimer* msgTimer; // reply wait, stops on its first tick
    vcl::TTimer* tmrGeneral; // reply time-out of the reader jobs, 100-ms ticks
    vcl::TTimer* tmrLoginRdrs; // login job, 250 ms
    vcl::TTimer* tmrSearchRdrs;
    vcl::TTimer* tmrFindReaders;
    vcl::TTimer* tmrGetConfig;
    vcl::TTimer* tmrRestore;
    vcl::TTimer* TmrCheckActiveEvent; // reader-status poll
    vcl::TTimer* tmr1Min; // the 12-second check; renews the lease of the connected location

    // ---- Actions ----
    QAction* actConnect;
    QAction* actDisconnect;
    QAction* actLogin;
    QAction* actLogout;
    QAction* actProperties;

    // The UDP component the converter notices go out through, and the port they go to on the converter.
    QUdpSocket* IdUDPServer1;
    std::uint16_t NoticePort = ConverterNoticePort;

    // ---- State ----
    int OpenGroupCount_ = 0;
    int LastSlotIndex_ = 0;
    bool DialAborted = false;
    bool SlowLink = false;
    bool ConnectAborted = false;
    bool PartialConnection = false;
    bool LocationTimeSync = false;
    bool DisconnectInProgress_ = false;
    bool AutoLoginRequested = false;
    int LoginPortFilter = 0;
    // The connected location whose filter the location's table components carry; empty for none.
    QString LocationFilter;
    int PackPending = 0;
    bool StatusCheckRunning = false;
    int ReaderCheckMinutes = 0;
    bool DoorStatePassDone = false;
    bool ReaderRenamePending = false;
    int GeneralTicks = 0;
    int GeneralTimeoutTicks = 0;

    // The workstation this program runs on, recorded with the database user in a location's lease.
    QString WorkstationId;
    // Called on every pass of the wait for a converter's TCP connection, with the group's name.
    std::function<void(const QString& group)> OnConnectWaitPass;

    // ---- Connecting (opening groups, connecting a location) ----
    bool OpenConnectionGroup(const QString& networkPassword);
    void ShowConnectionInfo();
    void SetReadersComHandle(const QString& group, const QString& location, int portHandle);
    void ConnectLocation(bool singleGroup, const QString& group);
    void ClearReadersLogin(const QString& location);

    // ---- Closing and disconnecting ----
    void CloseConnectionGroup(const QString& location, bool orderly);
    void DisconnectLocation(bool keepJobDialog) override;
    // Sends the converter disconnect notice to the address; false when none went out (not an IPv4
    // address, or the datagram could not be sent).
    bool SendConverterDisconnect(const QString& address);
    void ClearLocationConnectFlags();

    // ---- Send state ----
    void MarkFullSendNeeded(const QString& location);

    // ---- Lookups and helpers ----
    bool FindLocationRecord(const QString& location);
    bool FindConnGroupRecord(const QString& group, const QString& location) override;
    QTreeWidgetItem* FindLocationNode(const QString& location) override;
    QTreeWidgetItem* FindLocationChildNode(const QString& child, int kind, const QString& location);
    int CountGroupReaders(const QString& group);
    // Filters a table component to the connected location (LocationFilter); none when it is empty.
    void ApplyLocationFilter(ads::TAdsDataSet& table) const;
    void StartReplyWait(int ms);
    void StartStepTimeout(int n);
    void StartLoginJob();
    void ClearNodeHeardFrom();
    void ApplyExplorerPrivileges();
    void ShowLockdownOff();
    void DisableDoorActions();
    void UpdateDoorStatusButton();
    void PackSiteTables();
    void tmr1MinTimer();
    // The lease this workstation holds locations by, for the operator's database connection.
    TLocationLease Lease() const;
    // The engine start-up handed it; nullptr when it has none.
    comm::TQVProtocolForm* Engine() const { return engine_; }

    // ---- ExplorerServices ----
    bool ReaderJobRunning(ReaderJob job) const override;
    void AbortReaderJob(ReaderJob job) override;
    void AbortConnectJob() override;
    void ResetReaderCheckMinutes() override { ReaderCheckMinutes = 0; }
    void UpdateExplorerSelection() override;
    void SetLocationFilter(const QString& location) override { LocationFilter = location; }
    bool FindReaderRecord(const QString& readerName, const QString& location) override;

    // ---- ExplorerReplyServices ----
    int LastSlotIndex() const override { return LastSlotIndex_; }
    bool DisconnectInProgress() const override { return DisconnectInProgress_; }
    int OpenGroupCount() const override { return OpenGroupCount_; }
    bool StatusPollRunning() const override;
    void SetGeneralTimerEnabled(bool enabled) override;
    void SetDoorStatePassDone(bool done) override { DoorStatePassDone = done; }
    void HandleLoginStateReply(const std::uint8_t* message) override;
    void HandleSearchConfigReply(const std::uint8_t* message) override;
    void HandleFindConfigReply(const std::uint8_t* message) override;
    void HandleBackupSettingsReply(const std::uint8_t* message) override;
    void HandleBackupReply(int type, const std::uint8_t* message) override;
    void HandleReaderIdReply(int port, const std::uint8_t* message) override;
    void HandlePanelSerialReply(int port, const std::uint8_t* message) override;
    void PollNextReaderStatus(const std::uint8_t* message, int type) override;
    bool HandlePanelStatusReply(const std::uint8_t* message) override;
    void HandleDoorStateReply(const std::uint8_t* message) override;
    void HandleLockdownStatus(const std::uint8_t* message) override;
    void HandleRestoreAck(int acknowledgedType, const std::uint8_t* message) override;
    void SetReaderRenamePending(bool pending) override { ReaderRenamePending = pending; }
    void StartLoginJob(int portFilter, bool autoLogin) override;
    void ConnectLocation(const QString& group, bool interactive) override;
    bool ConnGroupConnected() const override;
    void CloseConnectionGroup(const QString& location) override { CloseConnectionGroup(location, false); }
    void LogoutReaders(const QString& location, bool wholeLocation, bool withoutPanelMessages,
        const QString& group) override;
    void StopReaderStatusCheck() override;
    void StopPeriodicCheck() override;
    void FillListView(QTreeWidgetItem* node) override;
    void SetReaderNodeState(
        int stateImage, const QString& reader, int flag, int node, const QString& location) override;
    bool FindReaderBySerial(const QString& serial) override;

private:
    enum class LinkResult { Open, Failed, FailedWithoutWarning };
    LinkResult OpenTcpLink(const QString& password, const QString& group, int& port);
    LinkResult OpenSerialLink(const QString& password, const QString& group, int& port);
    LinkResult DialModem(int port, const QString& location);
    bool ConnectGroupSucceeded(const QString& group, const QString& location, int port);
    bool ConnectGroupFailed(const QString& group, const QString& location, bool warn);
    bool TakeLocation(const QString& location, bool& alreadyHeld);
    void LocationConnected(const QString& location, bool singleGroup, const QString& group);
    void ShowDoorAndLockdownDisplay(bool locationFound);
    void DisconnectConnectedLocation(bool keepJobDialog);
    void ReleaseIdleLinks();
    void SetLinkMenusEnabled(bool enabled);

    bool Unattended() const;
    void SetStatus(StatusPane pane, const QString& text) { shell_.SetStatusPaneText(pane, text); }

    MainShell& shell_;
    comm::TQVProtocolForm* engine_;
    TMainFormState& state_;
    // Set while a disconnect finds that another workstation has taken the location over.
    bool leaseLost_ = false;
};

// The index (0 to 99) of the first free ConnectionSlot; LinkTableSize when every slot is in use.
int FindFreeConnectionSlot(const TMainFormState& state);

// The one explorer controller, as start-up created it.
extern TQVExplForm* QVExplForm;
