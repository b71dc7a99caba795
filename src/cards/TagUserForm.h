#pragma once
// TTagUserForm: the card-holder engine. A hidden form created once at start-up after the explorer; it
// carries the state of the Users list (location, filter, title, count, sort), the engine's four job
// timers, and the card-holder operations of the main window, the explorer and the cloud form: the user
// list, the user properties dialog, the pack of the card-holder table, the emptying of the answer table,
// and the range operations on card holders with their photo files.
//
// The data module's card-holder triggers read the list state through CardChangeServices. The members
// have one copy each; the triggers' names and the engine's mean the same:
//   UserListLocation     - ListLocation
//   BulkOperationActive  - TriggersSuspended
//   RangeAddActive       - RangeAddBusy
//   DeleteActive         - CountSuspended (a row delete, an edit, the user dialog or a range operation)
//   AddingUser           - NewUserMode
#include "data/CardChangeServices.h"
#include "services/CardHolderReplyServices.h"
#include "services/CardHolderServices.h"
#include "platform/ads/Table.h"

#include <QDate>
#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QWidget>
#include <array>
#include <vector>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class CardHolderHostServices;
class TFormExceptionHandler;
namespace comm {
class TQVProtocolForm;
}
class TThreadBuildDownload;
class TfrmAddUsrBlk;
class TfrmUserDetail;
class QDialog;
class QTreeWidgetItem;
namespace vcl {
class TTimer;
}

// A filter or SQL condition with its bound values.
struct TBoundCondition {
    QString Text;
    QVariantList Params;

    bool IsEmpty() const { return Text.isEmpty(); }
};

class TTagUserForm : public QWidget,
                     public CardHolderServices,
                     public CardHolderReplyServices,
                     public CardChangeServices {
    Q_OBJECT
public:
    // host: the main window (may be null while nothing shows the list, as in tools and tests).
    explicit TTagUserForm(CardHolderHostServices* host, QWidget* owner = nullptr);
    ~TTagUserForm() override;

    // ---- Components ----
    vcl::TTimer* TmrCardMsgEvent; // 250 ms, card-send step driver
    vcl::TTimer* tmrGeneral; // 5000 ms, reply time-out of the card-send and In/Out requests
    vcl::TTimer* TmrInOutEvent; // 250 ms, In/Out refresh step driver
    vcl::TTimer* tmrSend; // 15000 ms, automation mailbox; enabled by InitUserPage
    TFormExceptionHandler* FormExceptionHandler1;

    // ---- State of the user list ----
    QString& ListLocation = UserListLocation; // trimmed, '&' removed
    // "UPPER(LOCATION)=UPPER(Padr(?,30,' '))" with the location bound; empty when none is selected.
    TBoundCondition LocationFilter;
    bool FilterByGroup = false;
    QString GroupFilter;
    bool FilterByInOut = false;
    QString InOutFilter; // string 282, 283, or 282 + " OR " + 283
    bool FilterByDept = false;
    QString DeptFilter;
    TBoundCondition ExtraFilter; // the active group, in/out and department conditions
    // UserCount (CardChangeServices): the row count of the card-holder table without its filter.
    QString ListTitle;
    bool& CountSuspended = DeleteActive;
    bool AddingUser = false;
    bool UserDialogShowing = false;
    bool UsersChanged = false; // changed since the last card send
    bool& TriggersSuspended = BulkOperationActive;
    bool& RangeAddBusy = RangeAddActive;
    QStringList PendingPhotoFiles; // photo file names of deleted card holders
    QStringList PendingCloudPhotos; // "userPhotos/<location>/<card>"
    // Set by the job dialog's Abort while a range add runs.
    bool RangeAddAborted = false;

    // Shows the range dialog modally and returns its result; tests fill and answer it instead.
    std::function<int(TfrmAddUsrBlk&)> ExecRangeDialog;
    // Shows the user properties dialog for the location modally and returns whether it changed
    // anything, in place of the user dialog (tests of the list set it). Without one, OpenUserDetail
    // shows TfrmUserDetail.
    std::function<bool(const QString& location)> ShowUserDetailDialog;

    void FormCreate();

    // ---- User list ----
    void InitUserPage() override;
    void SelectUserListLocation(const QString& location, const QString& group) override;
    void ApplyUserListFilter() override;
    void RefreshUserCount() override;
    void ApplyUserSortMode(int mode) override;
    void ApplyUserFieldCaptions() override;
    void OpenUserDetail() override;
    bool PackUserDatabase() override;
    // Empties the data module's answer table component apllAnswer; failures pass to the caller after
    // the table is open shared again.
    void EmptyAnswerTable();
    // Opens or closes AplCrdUsr; false when that failed.
    bool SetCardHolderTableActive(bool active);
    // The list caption: " Contents of : <title>, <filtered count>  items".
    QString ListCaption();

    // ---- Range operations ----
    void AddUserRange(const QString& location) override;
    void DeleteUserRange(const QString& location) override;
    void VoidUserRange(const QString& location) override;
    void ModifyUserRange(const QString& location) override;
    void CollectRangePhotoFiles(const QString& location, quint16 firstCard, quint16 lastCard) override;
    void DeletePendingPhotoFiles() override;

    // ---- CardHolderServices: the jobs of later parts are idle here ----
    bool CardSendRunning() const override;
    bool InOutRefreshRunning() const override;
    bool TimeZoneSendRunning() const override;
    bool HolidaySendRunning() const override;
    void AbortInOutRefresh() override { InOutAborted = true; }
    void AbortTimeZoneSend() override;
    void AbortHolidaySend() override;
    void AbortAddUserBlock() override { RangeAddAborted = true; }
    void AbortDeleteUserBlock() override { }
    // The list's location is the one it shows now.
    UserListViewState UserListView() const override
    {
        UserListViewState view = userListView_;
        view.Location = UserListLocation;
        return view;
    }
    void SetUserListView(const UserListViewState& state) override { userListView_ = state; }
    bool UnsentUserChanges() const override { return UsersChanged; }
    HolidayServices* Holidays() override;
    // For the panel properties dialog (PanelDialogViews.cpp): the reader's holidays and the card list.
    bool ShowReaderHolidays(ReaderHolidaysRequest& request) override;
    void ShowCardStatusList(const CardStatusListing& listing) override;
    // For the access-group dialog: the Edit Time Zone choice.
    std::optional<int> ChooseAccessZone(int zone) override;
    // Runs those forms modally (tests answer them here); exec by default.
    std::function<int(QDialog&)> ExecPanelDialogView;

    // ---- The Users page's view of the list state and its dialogs ----
    bool LastUserDialogChanged = false; // the last OpenUserDetail saved a change
    bool PackPending = false; // card holders deleted since the last pack
    QString ListedLocationName() const override { return ListLocation.trimmed(); }
    QString ListedTitle() const override { return ListTitle; }
    void SetAddingUser(bool adding) override { AddingUser = adding; }
    bool UserDialogSaved() const override { return LastUserDialogChanged; }
    qint64 SavedUserRecord() const override { return LastUserRecord; }
    qint64 AddedUserCard() const override { return LastAddedCardNumber; }
    void MarkUsersChanged() override { UsersChanged = true; }
    void MarkUsersPackPending() override { PackPending = true; }
    bool UsersPackPending() const override { return PackPending; }
    std::optional<QString> ChooseListAccessGroup(const QString& caption) override;
    std::optional<std::pair<quint16, quint16>> ChooseCardRange(const QString& caption, int first, int last) override;

    // ---- CardHolderReplyServices: the time-zone form's replies; the card send's are idle here ----
    bool CardSendAborted() const override { return CardSendAbortFlag; }
    void SendNextTimeZone(const std::uint8_t* message) override;
    void SendNextApbConfig(const std::uint8_t* message) override;
    void SendNextHolidays(const std::uint8_t* message) override;
    void HandleInOutReport(const std::uint8_t* message) override;
    void StopAutomationMailbox() override;

    // ---- Download list of a full send ----
    // The send's abort flag; set here on every failure, and by a worker that ends without a list.
    std::atomic<bool> CardSendAbortFlag { false };
    bool FullSendMode = false;
    bool SingleReaderSend = false;
    // A server build's worker runs; cleared by the worker at its end.
    std::atomic<bool> BuildDownloadRunning { false };
    // Per (port, node), index port * 225 + node: the reader answered last time (COMM_OK).
    QByteArray ReaderConnected = QByteArray(kReaderConnectedSize, 0);
    int ConnectedReaderCount = 0;
    static constexpr int kReaderConnectedSize = 100 * 225;
    // The location of the send: the connected location's name without blanks around it.
    QString SendLocation() const;

    // Builds the download list (on the server when its procedures load, else here); true when
    // apllDownload stands on the first row of the list (or, for a single-reader full send, of the last
    // full send's archive). CardSendAborted tells whether the send stops.
    bool BuildDownloadList();
    bool StartServerDownloadBuild();
    bool BuildDownloadLocal();
    void CheckReaderStatus();
    // Stops a running server build: the build's connection gets AbortDownload through the host.
    void AbortDownloadBuild();

    // ---- CardChangeServices: answer-table upkeep after each card-holder change ----
    int UpdateAnswerBlockForUsers(quint16 firstCard, quint16 lastCard, const QString& location,
        const QString& accessGroup) override;
    bool UpdateAnswerBlockOnServer(quint16 firstCard, quint16 lastCard, const QString& accessGroup, const QString& location);
    bool UpdateAnswerBlockLocal(quint16 firstCard, quint16 lastCard, const QString& accessGroup, const QString& location);

    // ---- Card send: the job, time stamps, card blocks and PINs ----
    comm::TQVProtocolForm* Engine = nullptr; // set at start-up; null: nothing goes out
    // A step of CardSendJobSteps: routine, done flag, status text; the row without routine ends it.
    struct CardJobStep {
        void (TTagUserForm::*Routine)();
        std::uint8_t TTagUserForm::*Done;
        int StatusText;
        const char* Code;
    };
    static const CardJobStep CardSendJobSteps[8];
    int CardSendStep = 0;
    int CardSendTicks = 0;
    std::uint8_t CdlDone = 1, CrsDone = 1, ScdDone = 1, StsDone = 1, SpsDone = 1, SpiDone = 1, EndDone = 1;
    int CardBlockRetries = 0, StampRetries = 0, PinRetries = 0;
    // Per (port, node) as ReaderConnected.
    QByteArray ReaderCardsSent = QByteArray(kReaderConnectedSize, 0);
    QByteArray ReaderStampValid = QByteArray(kReaderConnectedSize, 0);
    int SinglePort = 0, SingleNode = 0;
    bool LoggedOutForSend = false;
    int SendErrors = 0;
    qint64 LocationStamp = -1;
    bool StampQuestionsOff = false;
    std::array<std::uint8_t, 8> StampData {};
    // Card blocks of the current reader.
    quint16 CurrentCard = 1;
    quint16 BlockSequence = 0;
    bool ReaderFinished = false;
    bool FinalBlockSent = false;
    int ExtraPeriods = 0;
    struct TLastCardMessage {
        int Port = 0;
        int Node = 0;
        quint16 First = 0, Last = 0;
        std::uint8_t Code = 0;
        bool Extended = false;
        bool WasClear = false;
        std::vector<std::uint8_t> Data;
    } LastCardMessage;
    // The reader row the card and stamp steps work on (ApllReaders' current row when read).
    struct TSendReader {
        QString Name;
        int Port = 0;
        int Node = 0;
        int Model = 0;
        QString ConnGroup;
    };
    TSendReader CurrentReader;
    // PINs.
    struct PinTarget {
        int Node = 0;
        int Port = 0;
        QString ReaderName, SerialNumber, PanelSerial;
        int Model = 0;
        bool Active = false;
    };
    std::vector<PinTarget> PinTargets;
    int PinTargetCount = 0;
    quint16 PinBlockFirst = 0, PinBlockLast = 0;
    std::array<std::uint8_t, 200> PinBlockData {};
    int CurrentPinTarget = 0;
    std::unique_ptr<ads::TAdsTable> PinSource;
    int PinProgress = 0, PinProgressTotal = 0;
    // The job's waits for the message loop (the SPS pause and the stamp broadcasts); tests may shorten.
    std::function<void(int ms)> PauseWithMessages;
    std::function<void(int ms)> PauseWithoutMessages;

    void btnRefreshRdrClick();
    void btnSendAllClick();
    // The send to every reader of the list's location, all cards or the changes, under its dialog; the
    // readers are logged out first where the setting asks for it.
    void StartLocationSend(bool full, int captionText);
    void SendUsersToReader(int port, int node) override;
    void SendUsersToAllReaders() override { btnSendAllClick(); }
    void StartCardSend(bool changesOnly) override { changesOnly ? btnRefreshRdrClick() : btnSendAllClick(); }
    void StartAutoCardSend() override;
    void TmrCardMsgEventTimer();
    void tmrGeneralTimer();
    void AbortCardSend() override;
    void FormExceptionHandler1Exception(const std::exception* error);

    void CardStepCreateList();
    void CardStepCheckStamps();
    void CardStepSendCards();
    void CardStepSendStamp();
    void CardStepStartPins();
    void CardStepSendPins();
    void CardStepComplete();

    void HandleTimeStampReport(const std::uint8_t* message) override;
    void SendNextTimeStamp(const std::uint8_t* message) override;
    void ArchiveDownloadList();
    void SendNextCardBlock(const std::uint8_t* message) override;
    bool NextAnswerBlock();
    void BuildAnswerBlock();
    bool NextDownloadBlock();
    void BuildDownloadBlock(bool extended);
    void SendClearRange(int port, int node, quint16 first, quint16 last, std::uint8_t code, bool extended);
    void SendCardStatusBlock(int port, int node, quint16 sequence, quint16 first, quint16 last,
        const std::vector<std::uint8_t>& data, bool firstBlock, bool extended);
    void ResendLastCardMessage();
    void BuildPinTargetList();
    int CountPinBlocks();
    bool BuildNextPinBlock();
    void SendNextPinBlock(const std::uint8_t* message) override;

    // ---- In/Out refresh: the request the reply time-out repeats ----
    bool InOutStepDone = true; // false while a reply to Request In/Out is awaited
    int InOutRetries = 0;
    bool InOutAborted = false;
    int InOutPort = 0;
    int InOutNode = 0;
    quint16 InOutCard = 0;
    void InOutReplyTimeout();

    bool CardStepDone() const override { return ScdDone != 0; }
    bool PinStepDone() const override { return SpiDone != 0; }
    bool TimeStampStepDone() const override { return StsDone != 0; }
    void SetCardRetryCount(int count) override { CardBlockRetries = count; }
    KeptCardStatus LastCardStatus() const override;
    void RestartBlockSequence() override { BlockSequence = 0; }

    // ---- The user properties dialog and the small card-holder dialogs ----
    // The user dialog while it exists; the pump's card status reports reach it through this.
    QPointer<TfrmUserDetail> UserDetail;
    // Shows the user dialog modally and returns its result; tests drive it instead.
    std::function<int(TfrmUserDetail&)> ExecUserDetail;
    // The record number of the card holder the user dialog saved last.
    qint64 LastUserRecord = 0;
    // The card number the user dialog's OK added (0: none), read before the dialog was freed.
    qint64 LastAddedCardNumber = 0;
    bool AskForgiveRange(bool singleCard, QString& first, QString& last) override;
    // Shows a small dialog modally and returns its result; tests fill and answer it instead.
    std::function<int(QDialog&)> ExecSmallDialog;
    // The Find User dialog on the user list.
    void FindUser() override;
    // The Who's In dialog: the in/out and department filters of the user list; true after OK.
    bool ChooseUserFilter() override;
    // ---- In/Out refresh: the readers' IN/OUT state of every card holder of the connected location ----
    struct InOutJobStep {
        void (TTagUserForm::*Routine)();
        bool TTagUserForm::*Done;
        int RetryLimit;
        int TimeoutTicks; // ticks of TmrInOutEvent
        int StatusText;
    };
    static const InOutJobStep InOutJobSteps[2];
    int InOutStep = 0;
    int InOutTicks = 0; // 0: the step starts at the next tick
    int InOutStepRetries = 0;
    bool InOutExtendedPanel = false;
    // InOutStepDone, InOutRetries, InOutAborted, InOutPort, InOutNode, InOutCard: with the reply time-out.
    void RefreshInOut() override;
    void TmrInOutEventTimer();
    void InOutStepStart();

    // ---- Automation mailbox: card sends asked for in "autoCmds.ini", and the daily send ----
    void tmrSendTimer();
    // The unattended full send of the connected location, recorded in the mailbox.
    void StartMailboxCardSend();
    // The mailbox file of this installation.
    QString MailboxPath() const;
    void ReadAutomationFile(const QString& programFolder) override;
    bool WriteDailySend(const QString& programFolder, bool enabled, const QTime& time) override;


private:
    enum class GroupRangeKind { Void, Modify };
    void ShowLastCardSend(const QString& location);
    void RebuildListCaption();
    int RunRangeDialog(TfrmAddUsrBlk& dialog);
    QStringList LocationGroups(const QString& location);
    void UpdateGroupRange(const QString& location, GroupRangeKind kind);
    void StartRangeProgress(int total);
    void MarkRangeDone(const QString& location);

    CardHolderHostServices* host_;
    UserListViewState userListView_;

    // Download list and answer table.
    bool UseLastArchive(const QString& location);
    void ApplySendLocationFilter(const QString& location);
    void FinishListBuild(const QString& location);
    std::optional<QString> LocationSendState(const QString& location);
    void SetLocationSendState(const QString& location, const QString& state);
    void MarkChangesWaiting(const QString& location);
    // Card send.
    void CardStatus(const QString& text);
    void PausedMessage(int text);
    void CloseSendTables();
    void EndCardSend(bool aborted);
    void WriteMailboxResult(bool aborted);
    bool ReadCurrentReader();
    int ReaderSlot(int port, int node) const { return port * 225 + node; }
    bool SlotValid(int port, int node) const { return port >= 0 && port < 100 && node >= 0 && node < 225; }
    void FilterToReader(ads::TAdsTable& table);
    void ReaderEnd(bool skipped);
    void ReaderStart();
    void AdvanceCardProgress();
    void SendStampTo(int port, int node);
    bool AllReadersOfLocationSent();
    std::unique_ptr<ads::TAdsTable> archiveLookup_;
    int cardProgress_ = 0, cardProgressTotal_ = 0;
    bool skipped_ = false;
    std::unique_ptr<TThreadBuildDownload> buildWorker_;
    // In/Out refresh.
    struct InOutTableState {
        bool Saved = false;
        QString IndexName;
        QString FilterText;
        QVariantList FilterParams;
        bool Filtered = false;
        qint64 RecNo = 0;
    } inOutSavedTable_;
    int inOutProgress_ = 0, inOutProgressTotal_ = 0;
    QString inOutLocation_; // the location whose holders the job refreshes
    void InOutStatus(const QString& text);
    void RestoreInOutTable();
    void EndInOutJob(int statusText);
    void RequestInOut();
    void ApplyInOutBlock(const std::uint8_t* message, int blockStart);
    // Automation mailbox.
    void MailboxSingleLocation(const QString& location);
    void MailboxAllLocations();
    // Connects the location of the node unattended and waits for its login job; false when it did not
    // connect or the program shuts down meanwhile.
    bool ConnectForMailbox(QTreeWidgetItem* node);
    bool ShuttingDown() const;
    std::optional<QDate> DailySendDue();
    void LogMailboxRefusal(const QString& reason);
    QString mailboxRefusal_; // the refusal logged last; empty while the file is usable
    std::optional<QDate> dailyPending_; // the day whose daily send waits for an idle moment
};

// '&' characters removed (they mark accelerators in captions).
QString StripAmpersands(const QString& text);
// A DOS file date-time (date in the high word) as the pane shows it, "m/d/yy hh:mm:ss"; empty when the
// value is not a valid date and time.
QString FormatDosDateTime(qint64 value);
// CardSendTimeStamp: the DOS file date and time of a local time (seconds halved), as readers keep it.
quint32 CardSendTimeStamp(const QDateTime& local);

// The one card-holder engine.
extern TTagUserForm* TagUserForm;
