#pragma once
// TQVExplForm: the hidden explorer controller, created once at start-up right after the main window. It
// owns the site tables' lookups, the reader jobs' timers and the connection of locations: opening and
// closing connection groups, connecting and disconnecting a location, and the send-state marking. The
// main window, the job dialog and the message pump reach it through ExplorerServices and
// ExplorerReplyServices; it reaches the main window through the MainShell it is given.
#include "comm/ConfigBlocks.h"
#include "explorer/ConverterNotice.h"
#include "explorer/FoundReaderList.h"
#include "explorer/LocationLease.h"
#include "explorer/SiteReaders.h"
#include "services/ExplorerReplyServices.h"
#include "services/ExplorerServices.h"
#include "services/MainShell.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <initializer_list>
#include <functional>
#include <memory>
#include <optional>

class QAction;
struct JobRunState;
struct JobStep;
class TfrmReaders;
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
class TAdsTable;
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
    vcl::TTimer* tmrGetConfig; // 150 ms
    vcl::TTimer* tmrRestore;
    vcl::TTimer* TmrCheckActiveEvent; // reader-status poll, 4000 ms
    vcl::TTimer* tmr1Min; // the 12-second check; renews the lease of the connected location

    // ---- Actions of ExpActionManager, in the order of the action list ----
    QAction* actProperties;
    QAction* actConnect;
    QAction* actDisconnect;
    QAction* actLogin;
    QAction* actLogout;
    QAction* actDelete;
    QAction* actChangeIcon;
    QAction* actRename;
    QAction* actOpenDoor;
    QAction* actUnlockDoor;
    QAction* actLockDoor;
    QAction* actDisableDZ;
    QAction* actDoorNormal;
    QAction* actBackupAll;
    QAction* actBckSingleReader;
    QAction* actRstAllReaders;
    QAction* actRstSingleReader;
    QAction* actSendUsersAllReaders;
    QAction* actSendUsersSingleReader;
    QAction* actSendTZAllReaders;
    QAction* actSendTZSingleReader;
    QAction* actPackExDatabase;
    QAction* actRefreshDisplay;
    // Every action above, in the order of the action list.
    QList<QAction*> Actions() const;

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
    // The login job does not offer to scan an empty location for new readers.
    bool ScanOfferSuppressed = false;
    int LoginPortFilter = 0;
    // The connected location whose filter the location's table components carry; empty for none.
    QString LocationFilter;
    // A delete ran to its end: the site tables want packing when the program closes.
    int PackPending = 0;
    // The contents list: its sort column (0 = the caption), the parent of the node listed last, and an
    // in-place rename being open.
    int SortColumn = 0;
    QTreeWidgetItem* ListedParentNode = nullptr;
    // The kind of the node the list's column set was built for last, and the rows of the last fill.
    int ListColumnsKind = -1;
    int ListItemCount = 0;
    // The caption or text of the item GetSelectedReader looked at last.
    QString SelectedReaderName;
    bool EditInProgress = false;
    bool StatusCheckRunning = false;
    // tmr1Min ticks since the last status check ended or a status request was repeated.
    int CheckTickCount = 0;
    bool DoorStatePassDone = false;
    int GeneralTicks = 0;
    int GeneralTimeoutTicks = 0;

    // This run of the program (user, host and an id of the run), recorded with the database user in a
    // location's lease.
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
    void MarkFullSendNeeded(const QString& location) override;

    // ---- Site tables: key lookups. Each sets the index it needs, seeks the right-trimmed key (names
    // case-blind, as every filter compares them) and leaves the table on the row found. ----
    bool FindLocationRecord(const QString& location) override;
    bool FindConnGroupRecord(const QString& group, const QString& location) override;
    // COM_HANDEL of the group's row; 255 when there is none.
    int GetGroupPort(const QString& location, const QString& group);
    bool FindAccessGroupRecord(const QString& group, const QString& location);
    // Both empty READERS' filter text first.
    bool FindReaderRecord(const QString& readerName, const QString& location) override;
    bool FindReaderBySerial(const QString& serial) override;
    bool FindReaderByNode(const QString& reader, const QString& location, int node) override;
    // COM_HANDEL of the reader's row; 255 when there is none.
    int GetReaderPort(const QString& location, const QString& reader, int node);
    bool FindReaderByPortNode(int port, int node, const QString& location);
    bool FindReaderByNameAndNode(const QString& reader, int node, const QString& location);
    // Walks READERS in the caller's index (set to "Nodess") and filter.
    bool FindReaderSerialOnNode(const QString& serial, int node);
    bool FindReaderGroupReaderRecord(const QString& reader, const QString& group, const QString& location);
    bool FindAccessGroupReaderRecord(const QString& reader, const QString& group, const QString& location) override;
    // GRP_NODE of each reader group the reader at that node belongs to (GRP_RDR), in table order.
    QList<int> ReaderGroupNumbers(const QString& reader, const QString& location, int node);
    // Another connection group of the location has that TCP address; its own table object.
    bool IsTcpAddressInUse(const QString& address, const QString& group, const QString& location) override;
    // READERS rows of the connected location (of one of its connection groups); READERS is left
    // filtered to the connected location.
    int CountLocationReaders(const QString& location);
    int CountGroupReaders(const QString& group);

    // ---- Site tree and list lookups: texts trimmed, compared exactly ----
    QTreeWidgetItem* FindLocationNode(const QString& location) override;
    QTreeWidgetItem* FindLocationChildNode(const QString& child, int kind, const QString& location) override;
    QTreeWidgetItem* FindUsersNode(const QString& location) override;
    QTreeWidgetItem* FindDoorStatusNode(const QString& location) override;
    QTreeWidgetItem* FindListItem(const QString& caption);
    // False when the location's node is missing or holds two or more connection groups.
    bool HasSingleConnectionGroup(const QString& location);

    // ---- Reader nodes of the site tree ----
    void AddConnGroupReaderNodes(QTreeWidgetItem* groupNode, const QString& location, const QString& group) override;
    void AddReaderGroupReaderNodes(QTreeWidgetItem* groupNode, const QString& group, const QString& location) override;
    void AddAccessGroupReaderNodes(QTreeWidgetItem* groupNode, const QString& group, const QString& location) override;
    void HoldSiteReaders(bool hold) override;
    void DeleteReaderNode(const QString& location, const QString& group, const QString& reader, int image) override;
    QTreeWidgetItem* AddGroupReaderNode(
        QTreeWidgetItem* groupNode, const QString& reader, int image, int state, int node) override;
    void DeleteReaderNodes(const QString& reader, int image, const QString& location, int node);
    void RenameReaderNodes(const QString& oldName, const QString& newName, int image, int node, const QString& location);
    void RenumberReaderNodes(const QString& reader, const QString& location, int newNode, int oldNode);

    // ---- Start-up, shut-down and the controller's own commands ----
    // Opens the seven explorer tables and sets their starting indexes.
    void SetExplorerTableIndexes() override;
    // Closes the explorer's tables; the destructor runs it.
    void FormDestroy();
    void EnableDoorActions();
    void actPackExDatabaseExecute();
    void actRefreshDisplayExecute();
    void RefreshDisplay() override { actRefreshDisplayExecute(); }
    void Connect1Click();
    void Disconnect1Click();
    // The connection group is open on this workstation: a link of the connected location in a slot.
    bool GroupOpenHere(const QString& group, const QString& location);
    // Filters a table component to the connected location (LocationFilter); none when it is empty.
    void ApplyLocationFilter(ads::TAdsDataSet& table) const;
    void StartReplyWait(int ms);
    void StartStepTimeout(int n);
    void StartLoginJob();
    void ClearNodeHeardFrom();
    void ApplyExplorerPrivileges() override;
    void ResetJobFlags() override;
    void ShowLockdownOff();
    void DisableDoorActions();
    // The reader, reader group, connection group or location the door and single-reader commands act on,
    // from the focused list or tree; false with multiple set when several are selected, false for a
    // reader that does not answer, a connection group whose link is closed or anything else.
    bool GetSelectedReader(int& node, int& port, bool& multiple) override;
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
    // Hands the job dialog the abort of that reader job.
    void HandJobDialogAbort(ReaderJob job);
    void AbortConnectJob() override;
    void ResetReaderCheckMinutes() override { CheckTickCount = 0; }
    void UpdateExplorerSelection() override;
    void SetLocationFilter(const QString& location) override { LocationFilter = location; }
    void UpdateListSelection() override;
    void UpdateListViewCaption(int kind) override;
    int GetSortColumn() const override { return SortColumn; }
    void SetSortColumn(int column) override { SortColumn = column; }
    QTreeWidgetItem* GetListedParentNode() const override { return ListedParentNode; }
    bool IsEditInProgress() const override { return EditInProgress; }
    bool CanRenameNode(const QString& name, int kind) const override;
    bool ClearLeftoverLocationMark(const QString& location, bool nothingConnectedHere) override;
    void Properties1Click() override;
    void Delete1Click() override;
    QAction* ExplorerAction(const QString& name) const override;
    bool AddExplorerItem(const QString& defaultName, int kind, int nodeData) override;
    void RemoveNewNode(QTreeWidgetItem* node) override;
    // New Reader Group (both handlers) and New Access Group for SelectedLocationNode's location.
    void Group2Click() override;
    void frmMainActNewRdrGroupExecute();
    void UserGroup1Click() override;
    // The lowest reader-group number from 226 to 250 that no group of the location uses; 0 when none is
    // free.
    int FreeReaderGroupNumber(const QString& location);

    // ---- New readers: the readers a discovery job found, the filter step and the adding ----
    // The readers heard from by node and serial number; NEWRDRS.DBF holds their rows.
    TFoundReaderList FoundReaderList;
    // The port and connection group the discovery job runs on.
    int DiscoveryPort = 0;
    QString DiscoveryGroup;
    // The done flag of FindStepFilterNodes, one for both discovery step tables.
    std::uint8_t FindStepFilterNodesDone = 0;
    // The backup that follows the adding offers, at its end, to log in to all readers.
    int LoginAfterBackup = 0;
    // Shows the found-readers dialog modally and gives its result (tests drive the dialog here).
    std::function<int(TfrmReaders&)> ExecReadersDialog;
    // Step of both discovery jobs: FilterFoundReaders, then its done flag.
    void FindStepFilterNodes();
    // Drops found readers the connected location has or that have no serial number, and moves readers
    // whose node is taken (or is the PC's) to the lowest free node.
    void FilterFoundReaders();
    // The lowest node from 3 to 223 that no READERS row of the location (deleted or not) and no found
    // reader uses; 0, after saying so, when there is none.
    int LowestFreeNode(const QString& location);
    bool NodeFoundTwice(int node) const;
    // A live READERS row of the location on that node belongs to the connection group.
    bool ReaderNodeExists(const QString& group, int node, const QString& location);
    // Packs NEWRDRS exclusively; when another user has it open it stays unpacked.
    void PackNewReaders();
    // The end of both discovery jobs: the found-readers dialog and the adding of the chosen readers.
    void btnTableViewClick();
    // The configuration backup of the readers whose NEED_CFG is set.
    void StartBackupJob();

private:
    enum class FoundReaderMove { Moved, Kept, Dropped };
    // Moves the current NEWRDRS row's reader from node to the lowest free node with Change Bus Address;
    // a reader that address change cannot name is dropped.
    FoundReaderMove MoveFoundReader(int node, const QString& serial, const QString& location);
    // A warning of the filter step: the discovery job timers stop and JobStepBusy is set while it is open.
    void ShowJobMessage(const QString& text);
    QString ConnectedLocationName() const;
    // The READERS data-aware controls on again, whoever disabled them.
    void EnableReadersControls();
    int AddChosenReaders(const QString& location);
    void AddNewReaderRows(ads::TAdsTable& found, const QString& location);
    void RebuildSiteTreeAt(const QString& location);

public:
    // ---- End of the new readers ----

    // ==== Reader configuration backup and restore ====
    // Sets the mark field of every configuration row of the connected location whose reader answers;
    // returns how many were marked.
    int MarkAnsweringReaderConfigurations(const char* mark);
    void btnGetConfigAllClick();
    void btnGetConfigSingleClick();
    void BackupSingleReader(const QString& readerName, int node) override;
    // Positions RDRCFG and READERS on the next marked reader of the connected location, from the current
    // row; rows without a reader row or an open port are passed by and reported once per job.
    bool FindNextBackupReader(int minType);
    void BackupInit();
    void BackupBlockStep(int block);
    void BackupBlockReply(int block, const std::uint8_t* message);
    void EndBackupJob();
    int BackupRetryCount = 0;
    bool ConfigJobHadErrors = false;
    int CfgReaderType = 0;
    int CfgReaderSwRev = 0;
    int CfgHolidayPage = 0;
    int CfgZone = 0;
    // COM_HANDEL of the current configuration row's reader.
    int ConfigReaderPort = 0;
    QSet<QString> ReportedConfigRows;
    void btnRestoreRdrsClick();
    void SingleReader3Click();
    void RestoreSingleReader(const QString& readerName, int node) override;
    // Puts RDRCFG, filtered to the connected location and in READER order, on the reader's row.
    bool FindReaderConfigRow(const QString& readerName);
    void StartRestoreJob();
    bool FindNextRestoreReader(int minType);
    void RestoreInit();
    void RestoreBlockStep(int block);
    void RestoreBlockAck(int block, const std::uint8_t* message);
    void EndRestoreJob();
    bool RestoreSingleMode = false;
    int RestoreRetryCount = 0;
    // Firmware revision x 100 of the reader a replacement replaced; 240 from the explorer's command.
    int ReplacedReaderSwRev = 240;
    int SelectedNode = 0;
    int SelectedPort = 0;

private:
    configblocks::FieldReader ConfigRow();
    void StoreConfigFields(const QVariantMap& fields);
    configblocks::ReaderForm CurrentReaderForm() const;
    int CurrentConfigPort() const;
    int CurrentConfigNode() const;
    int PortGatewayType(int port) const;
    // The next marked reader of the connected location from the current row whose model is minType or
    // above; a marked reader of a lower model advances the backup's progress by skippedParts.
    bool PositionConfigReader(const char* markField, int minType, int skippedParts = 0);
    void ReportUnreachableRow(const QString& reader);
    // The next marked reader from the current row that has the block; metReader (when given) is set when a
    // marked reader was met at all, also one whose model lacks the block.
    bool FindBackupTarget(int block, bool* metReader = nullptr);
    void AdvanceBackupProgress(int parts = 1);
    static int BackupBlockParts(int block, int holidayPage, int zone);
    QString BackupStatusText(int block) const;
    void SendBackupRequest(int block);
    void AskBackupBlock(int block);
    bool FindRestoreTarget(int block, bool* metReader = nullptr);
    void BlobFailure();
    void AdvanceRestoreProgress();
    QString RestoreStatusText(int block) const;
    QString RestoreGiveUpText(int block) const;
    bool SendRestoreBlock(int block);
    bool NextRestorePosition(int block);
    void SendRestoreFromHere(int block);

public:
    // ==== End of the configuration backup and restore ====

    // ---- ExplorerReplyServices ----
    int LastSlotIndex() const override { return LastSlotIndex_; }
    bool DisconnectInProgress() const override { return DisconnectInProgress_; }
    int OpenGroupCount() const override { return OpenGroupCount_; }
    bool ConnectIncomplete() const override { return PartialConnection; }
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
    bool HandlePanelStatusReply(int port, const std::uint8_t* message) override;
    void HandleDoorStateReply(int port, const std::uint8_t* message) override;
    void HandleLockdownStatus(int port, const std::uint8_t* message) override;
    void HandleRestoreAck(int acknowledgedType, const std::uint8_t* message) override;
    void SetReaderRenamePending(bool pending) override { RenamePending = pending; }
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

    // ==== Reader job engine and discovery jobs ====
    // Handlers of the job timers and of the reply time-out tmrGeneral.
    void tmrFindReadersTimer();
    void tmrSearchRdrsTimer();
    void tmrLoginRdrsTimer();
    void tmrGetConfigTimer();
    void tmrRestoreTimer();
    // The tick of the backup or restore timer: an aborted job stops its timers; an ended one stops them
    // and then runs end.
    void ConfigJobTick(
        const JobStep* table, JobRunState& run, vcl::TTimer* jobTimer, const std::function<void()>& end);
    void tmrGeneralTimer();
    // The retry routine of each job, called when the reply time-out expires while its timer runs.
    void RetryFindStep();
    void RetrySearchStep();
    void RetryLoginStep();
    void RetryBackupStep();
    void RetryRestoreStep();
    // A configuration block unanswered past its time-out: sent again while retries is below the resend
    // limit, otherwise given up (and the job ends with errors).
    void ResendOrGiveUpConfigBlock(
        int& retries, const std::function<void()>& resend, const std::function<void()>& giveUp);
    // Sends a reader's new name and arms the pending rename (resent by tmrGeneralTimer).
    void SetReaderIdInPanel(int port, int node, const QString& name);
    int RenameTryCount = 0;
    int RenamePort = 0;
    int RenameNode = 0;
    QString RenameName;
    bool RenameFailed = false;
    // The data-aware controls of READERS, held off once by a job and given back on every way it ends.
    void HoldReadersControls();
    void ReleaseReadersControls();
    bool ReadersControlsHeld = false;
    // The status bar's job progress in parts.
    void SetJobParts(int parts);
    void AdvanceJobProgress();
    int JobParts = 0;
    int JobPartsDone = 0;
    // The discovery jobs: the link and group they run on and their progress through the readers.
    void StartFindNewReaders(bool useFirstConnected) override;
    void StartReaderSearch(bool useFirstConnected) override;
    void StartFindReadersForGroup(const QString& group) override;
    void StartReaderSearchForGroup(const QString& group) override;
    void RestartReaderSearch();
    // An open link of the main window's connection table holds this port and this connection group.
    bool IsGroupOpenOnPort(int port, const QString& group) const;
    // The end of both discovery jobs: the found-readers dialog.
    void OpenFoundReaders();
    // One turn of the search job's node scan, after the step logic of each search tick.
    void ScanTick();
    // Parts of the discovery steps (DiscoveryJobs.cpp).
    void StartDiscoveryJob(ReaderJob job, bool useFirstConnected, const QString& group);
    bool ChooseDiscoveryGroup(ReaderJob job, bool useFirstConnected, const QString& group);
    void LaunchDiscoveryJob(ReaderJob job, const QString& caption);
    void ClearFoundReaders();
    void AskReaderId(int node);
    void AskPanelSerial(int node);
    void AskNodeConfiguration(int node);
    void ShowJobProgressBar();
    JobRunState& RunningDiscoveryJob() const;
    bool AskToAdmitDefaultReaders(vcl::TTimer* jobTimer);
    void SendLocationPasswordToDefaultReaders();
    void DropDefaultReaders();
    int DiscoveryNode = 0;
    bool AllowDefaultReaders = false;
    bool ConfigReplySeen = false;
    bool ScanActive = false;
    int ScanNode = 0;
    // ==== end of the reader job engine block ====

    // ==== Door and lockdown commands, door state and lockdown display, sends from the explorer ====
    // The five door actions' work: mode is a DoorMode code 0-3 (0 goes out as 0x20, the door schedule on).
    void SendDoorCommand(int mode);
    void OpenNow1Click() { SendDoorCommand(3); }
    void Unlock1Click() { SendDoorCommand(1); }
    void Lock1Click() { SendDoorCommand(2); }
    void Normal1Click() { SendDoorCommand(0); }
    void btnDisableDZClick();
    // The send-and-wait operations: true when this reader answered on this port.
    bool SendLockdownModeAndWait(int port, int node, int level, quint16 overrideStart, quint16 overrideEnd,
        int groupAddress) override;
    bool SendDoorModeAndWait(int port, int node) override;
    bool SendDoorModeAndConfirm(int port, int node, int mode, int extra);
    bool SendHolidayMemAndWait(int port, int node, const std::uint8_t* block) override;
    bool SendApbForgiveAndWait(int port, int node, quint16 first, quint16 last) override;
    bool ReplyWaitRunning() const override { return ReplyWaitActive; }
    QString SelectedReaderText() const override { return SelectedReaderName; }
    bool SelectionIsConnected() const override { return ConnectedHere(); }
    QList<SiteReader> ReadersOfGroup(const QString& location, const QString& group, int groupNumber) override;
    QList<SiteReader> ReadersOfLocation(const QString& location) override;
    void ShowLockdownLevel(int level) override;
    // The last SendLockdownModeAndWait or SendDoorModeAndWait gave up after its fourth attempt.
    bool LockdownNoAnswer = false;
    bool ReplyWaitActive = false;
    // The kind of the item GetSelectedReader looked at (-1: none or several), and the items of a multiple
    // selection in the order the door commands walk them.
    int SelectedItemKind = -1;
    QList<QTreeWidgetItem*> SelectedItems;
    // The door-state and lockdown display.
    void ShowLockdownOn(int level);
    void VerifyDoorStateAfterEvent(int eventType) override;
    bool AutoTimeSyncOn() const override { return LocationTimeSync; }
    void SetAutoTimeSync(bool on) override { LocationTimeSync = on; }
    void SendLockdownDefaultsRecord(
        int level, quint16 overrideStart, quint16 overrideEnd, int groupNumber, qint32 signature) override;
    // The sends of time zones and card holders from the explorer.
    void TZAllReadersClick();
    void TZSingleReaderClick();
    void AllReaders5Click();
    void SingleReader5Click();
    // ==== end of the door and lockdown block ====

    // ==== Reader login and logout ====
    // A reader of this run gave no answer after its resends.
    bool LoginFailed = false;
    // The operator asked to scan the location for new readers when the login found none.
    bool ScanForNewReaders = false;
    // Resends of PC Server Status to the reader being logged in.
    int LoginResendCount = 0;
    // Transaction reports taken from the reader being logged in, and how many one reader may hand over
    // in one login: a reader that never sends its last report is given up there, so the readers after
    // it are still logged in.
    int LoginReportCount = 0;
    int MaxLoginReports = 1000;
    // OnExecute of actLogin and actLogout.
    void btnLoginRdrsClick();
    void btnLogoutClick();
    // Finds the next reader to log in (from the next row when advance) and sends it PC Server Status;
    // false when there is none left.
    bool LoginNextReader(bool advance);
    // The reader being logged in has sent MaxLoginReports reports without its last one.
    void GiveUpEndlessReader();
    // The operator may log readers in or out: explorer rights below view-only; else the refusal.
    bool MayLogReaders(const QString& command);
    // The step routines of the login job, the send to the current READERS row and the end of the job's display.
    void LoginStepInit();
    void LoginStepComplete();
    void SendLoginRequest();
    void EndLoginJobDisplay();

    // ==== Reader status check and housekeeping ====
    struct ReaderPollEntry {
        int node = 0;
        int port = 0;
        QString readerName;
        QString serialNumber;
        int model = 0;
        QString panelSerial;
        bool answering = false;
    };
    // Every reader of the connected location with an open link, in `rdrlr` order, filled by each check.
    QList<ReaderPollEntry> ReaderPollList;
    int ReaderPollCount = 0;
    int ReaderPollIndex = 0;
    // Repeats of the current entry's request (0 to 4).
    int PollRetryCount = 0;
    // tmr1Min ticks since the card-holder count was refreshed.
    int UserCountTicks = 0;
    void btnCheckRdrsClick();
    void TmrCheckActiveEventTimer();
    // Marks the reader answering or not everywhere; READERS must be on the reader's row.
    void SetReaderOnline(const QString& reader, int node, bool online) override;
    void SendLockdownDefaults();
    // Request Reader Status to the entry at ReaderPollIndex; the first entry from from on that has a link and
    // was not heard from (ReaderPollCount when none).
    void SendStatusRequest();
    int NextSilentEntry(int from) const;
    // ==== end of the reader login and status check block ====
    // ==== Renaming, deleting and merging site items ====
    // Each operation checks the operator's rights itself and the final name by SiteItemNameRefusal; each
    // cascade is one transaction on TalvexConnection: a failure changes nothing, is logged and shown, and
    // the operation returns false. Cloud, panel, photo, tree, list and log follow the commit only.
    void Rename1Click();
    bool RenameLocation(const QString& oldName, const QString& newName);
    bool RenameConnectionGroup(const QString& oldName, const QString& newName, const QString& location, int kind);
    bool RenameReaderGroup(const QString& oldName, const QString& newName, const QString& location, int kind);
    bool RenameAccessGroup(const QString& oldName, const QString& newName, const QString& location);
    // Sends the name to the panel first; the tables change only after its acknowledgement.
    bool RenameReader(int port, const QString& oldName, const QString& newName, int node, const QString& location,
        int image) override;
    // The renames of the main window's in-place editing: its duplicate check and then the kind's rename.
    bool RenameSiteItem(const SiteRenameRequest& request) override;
    void SetEditInProgress(bool editing) override { EditInProgress = editing; }
    bool DeleteExplorerItem(const QString& name, int kind, int node, int parentKind, const QString& group,
        const QString& location, bool markFullSend) override;
    bool DeleteLocation(const QString& location);
    bool DeleteConnectionGroup(const QString& group, const QString& location);
    bool DeleteReaderGroup(const QString& group, const QString& location);
    bool DeleteAccessGroup(const QString& group, const QString& location);
    bool DeleteReader(const QString& reader, const QString& location, int node, bool updatePanelGroups);
    bool RemoveReaderFromReaderGroup(const QString& reader, const QString& group, const QString& location);
    bool RemoveReaderFromAccessGroup(const QString& reader, const QString& group, const QString& location);
    bool MergeLocations(const QString& target, const QString& source) override;
    void DropReadersOnNode(
        const QString& targetName, int targetKind, const QString& targetLocation, int targetNode) override;
    void SetCurrentReader(const QString& name, int image, int stateImage, int node, const QString& location) override
    {
        CurrentReaderName = name;
        CurrentReaderImage = image;
        CurrentReaderState = stateImage;
        CurrentReaderNode = node;
        CurrentReaderLocation = location;
    }
    QString CurrentReaderName;
    int CurrentReaderImage = 0;
    int CurrentReaderState = 0;
    int CurrentReaderNode = 0;
    QString CurrentReaderLocation;
    bool RenamePending = false;
    // Set by the job dialog's Abort while the merge runs.
    bool BulkJobAbort = false;
    // Called between the phases of a merge, where the job dialog's Abort is handled (tests abort here).
    std::function<void()> OnMergePhase;
    // ==== end of the renaming, deleting and merging block ====

public:
    // ==== Reader-group membership, node addresses, item properties and reader icons ====
    // Each checks the operator's rights itself; the panel is told first and the tables change only after
    // the reader confirmed, in one transaction.
    // Puts the reader into IN Readers or OUT Readers (found by their addresses 224 and 225), or into
    // neither (address 0).
    void SetReaderInOutGroup(int port, int groupAddress, const QString& readerName, int node, int image) override;
    // Gives the reader with that serial number of the connected location the new bus address.
    bool ChangeReaderNodeId(int port, int newNode, const QString& serialNumber) override;
    void ChangeIcon1Click();
    // newImage: the answering image 2 x b + 20 of picture b; oldImage: the image the reader's nodes show.
    void SetReaderIcon(int newImage, const QString& readerName, int oldImage, const QString& location, int node) override;
    // Sends until the reader answers on its port (an acknowledgement, or a status report while a status
    // request goes with the message), at most four times; one wait at a time.
    bool SendUntilAnswered(int port, int node, int intervalMs, const std::function<void()>& send);
    // The dragged reader's port during a replacement.
    int DragReaderPort = 0;
    // The reader whose property dialog is open, and what the dialog sent.
    int PropertiesNode = 0;
    bool ReaderSettingsChanged = false;
    bool SettingsSentToAll = false;

private:
    bool MayChangeReaders(int highestPriv, const QString& command);
    void ReplaceReader(const QString& targetName, int targetNode, const QString& location);
    // Joins the reader to the group and waits for its acknowledgement.
    bool JoinReaderGroup(int port, int node, int groupNumber);
    void TellGroupLeave(int port, int node, int groupNumber);
    // The name of the location's reader group with that number; empty when there is none.
    QString ReaderGroupNamed(int number, const QString& location);
    // Takes the reader out of the group: its GRP_RDR row, the panel and its node in the tree.
    bool LeaveReaderGroup(const QString& reader, const QString& group, int number, const QString& location, int port,
        int node, int image);
    void AddGroupReaderNode(const QString& group, int kind, const QString& location, const QString& reader, int image,
        int stateImage, int node);
    void ReaderProperties(QTreeWidgetItem* context, const QString& name, int kind, int nodeData, bool fromList);
    // ==== end of the membership, node address, properties and icon block ====

private:
    // ---- Renaming, deleting and merging ----
    int RenameRefusal(int kind, const QString& oldName, const QString& newName, const QString& location, bool inPlace);
    bool MayRename(int kind, const QString& oldName, const QString& newName, const QString& location);
    bool MayDelete();
    // Another workstation holds the location: the error box ending with text refusalId.
    bool LocationHeldElsewhere(const QString& location, int refusalId);
    bool CascadeFailed(const QString& what, const std::exception& error);
    // Renames a group of the location in one cascade, GROUP_ID in each table and, where given, its name in
    // one more column; then its node of that kind in the tree. False when the cascade failed.
    bool RenameGroupRows(int kind, const QString& from, const QString& to, const QString& where,
        std::initializer_list<const char*> groupTables, const char* otherTable = nullptr,
        const char* otherColumn = nullptr);

    // ---- Adding site items ----
    void ShowError(const QString& text);
    void ReportFailedAdd(const QString& what, const std::exception& error);
    // The tree's selected node when it is the new node of that name and kind.
    QTreeWidgetItem* NewNodeNamed(const QString& name, int kind) const;
    // The operator may add: full explorer rights and, when alsoMisc, MiscPriv below view-only; else the
    // refusal "Operators of the '<group>" + text refusalId.
    bool MayAdd(int refusalId, bool alsoMisc);

    // ---- Contents list ----
    bool ListPageShown() const;
    void SetListedParent(QTreeWidgetItem* node);
    QStringList ChildSubItems(QTreeWidgetItem* child, int listedKind);
    void AddTableRows(int kind, QList<QTreeWidgetItem*>& rows);

    // ---- Selection: the control sets of the site pane ----
    void SetControls(std::initializer_list<const char*> names, bool enabled);
    void SetSingleReaderActions(bool enabled);
    void SetEditActions(bool enabled);
    void SetNewGroupItems(bool enabled);
    void SetNewReaderItems(bool enabled);
    void SetSendControls(bool enabled);
    void SetPrintControls(bool enabled);
    void SetLinkControls(bool enabled);
    void SetLoginControls(bool enabled);
    void SetBackupMenus(bool enabled);
    void SetControlsByKind(int kind);
    // The selection's location is the connected one.
    bool ConnectedHere() const;
    void ShowPage(const QString& page);
    void ShowVideoPage(bool loadCameras);
    void ShowLocationPage(QTreeWidgetItem* location);
    void ShowUsersPage(QTreeWidgetItem* users);
    void ShowTransactionsPage(QTreeWidgetItem* transactions);
    // "IN Readers" and "OUT Readers", known by their group numbers.
    bool IsFixedReaderGroup(const QTreeWidgetItem* node) const;
    void ApplyReaderRule(const QTreeWidgetItem* reader);

    void SetActionTexts();
    void BindActions();
    void BindConnectEnabling();
    // The walk of the update operations over the reader nodes of one location.
    template <typename Visit> void WalkReaderNodes(const QString& location, Visit visit);
    // The readers and memberships the reader-node builders read: the whole site's while held.
    const SiteReaders& SiteReadersOf(const QString& location);
    bool holdSiteReaders_ = false;
    std::unique_ptr<SiteReaders> siteReaders_;
    // Walks READERS forward from a key seek while NODE_ID and LOCATION stay node and location, to the first
    // row match accepts.
    bool WalkReadersOfKey(int node, const QString& location, const std::function<bool()>& match);
    // Packs one data-module table; false when any step failed.
    bool PackTable(ads::TAdsTable& table);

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
    // The operator already agreed to take over a location whose holder stopped confirming it.
    bool staleTakeOverAgreed_ = false;
};

// The index (0 to 99) of the first free ConnectionSlot; LinkTableSize when every slot is in use.
int FindFreeConnectionSlot(const TMainFormState& state);

// Reader-group numbers: 224 and 225 are IN Readers and OUT Readers; new groups take 226 to 250.
constexpr int FirstNewReaderGroupNumber = 226;
constexpr int LastReaderGroupNumber = 250;
// An access group's default time zone is one of the location's zones 0 to 16.
constexpr int FirstZoneNumber = 0;
constexpr int LastZoneNumber = 16;
// The zone typed for a new access group: a whole number of the location's zones; nothing otherwise.
std::optional<int> ParseAccessGroupZone(const QString& text);

// The one explorer controller, as start-up created it.
extern TQVExplForm* QVExplForm;
