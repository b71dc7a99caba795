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

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class CardHolderHostServices;
class TFormExceptionHandler;
class TThreadBuildDownload;
class TfrmAddUsrBlk;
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
    // anything; the dialog's own form sets it. Without one, OpenUserDetail shows nothing.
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
    void AbortCardSend() override { }
    void AbortInOutRefresh() override { }
    void AbortTimeZoneSend() override;
    void AbortHolidaySend() override;
    void AbortAddUserBlock() override { RangeAddAborted = true; }
    void AbortDeleteUserBlock() override { }
    UserListViewState UserListView() const override { return userListView_; }
    void SetUserListView(const UserListViewState& state) override { userListView_ = state; }
    bool UnsentUserChanges() const override { return UsersChanged; }
    HolidayServices* Holidays() override;

    // ---- CardHolderReplyServices: the time-zone form's replies; the card send's are idle here ----
    bool CardStepDone() const override { return true; }
    bool PinStepDone() const override { return true; }
    bool TimeStampStepDone() const override { return true; }
    bool CardSendAborted() const override { return CardSendAbortFlag; }
    void SetCardRetryCount(int) override { }
    KeptCardStatus LastCardStatus() const override { return {}; }
    void SendNextCardBlock(const std::uint8_t*) override { }
    void SendNextTimeStamp(const std::uint8_t*) override { }
    void SendNextPinBlock(const std::uint8_t*) override { }
    void SendNextTimeZone(const std::uint8_t* message) override;
    void SendNextApbConfig(const std::uint8_t* message) override;
    void SendNextHolidays(const std::uint8_t* message) override;
    bool TimeZoneFormExists() const override;
    void HandleTimeZoneReport(const std::uint8_t* message) override;
    void HandleApbReport(const std::uint8_t* message) override;
    void HandleHolidayReport(const std::uint8_t* message) override;
    void HandleCardStatusReport(const std::uint8_t*) override { }
    void HandleTimeStampReport(const std::uint8_t*) override { }
    void HandleInOutReport(const std::uint8_t*) override { }
    void StopAutomationMailbox() override { }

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
    std::unique_ptr<TThreadBuildDownload> buildWorker_;
};

// '&' characters removed (they mark accelerators in captions).
QString StripAmpersands(const QString& text);
// A DOS file date-time (date in the high word) as the pane shows it, "m/d/yy hh:mm:ss"; empty when the
// value is not a valid date and time.
QString FormatDosDateTime(qint64 value);

// The one card-holder engine.
extern TTagUserForm* TagUserForm;
