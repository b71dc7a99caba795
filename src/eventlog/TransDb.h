#pragma once
// TfrmTransDb, the transaction store: the only writer of QVTRANS rows. It turns the panels' event
// records into rows (with the card holder, his in/out state, the event text and category), takes the
// stored transaction reports and the live events the message pump hands it, and records the events
// the PC notes itself. A hidden controller, created once at start-up.
//
// Exactly once: the rows of one report or event, the in/out changes they make and the reader's event
// memory (TRANSSEEN) are one database transaction, committed before the pump acknowledges. A reader
// (location, connection group, node) that sends again what it sent last, because it missed the Ack,
// is acknowledged without a second row. The cloud copy and the feed follow the commit.
#include "comm/TransactionRecords.h"
#include "services/TransactionReplyServices.h"
#include "services/TransactionServices.h"

#include "platform/ads/Table.h"

#include <QObject>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <vector>

class MainShell;
struct TMainFormState;
struct TProgramClockFields;
class TransactionFeed;
class TTransactionForm;
class TransactionPageHost;
class TfrmTransLargeDlg;
class QDialog;
class QImage;
namespace vcl {
class TTimer;
}
namespace comm {
class TQVProtocolForm;
}

class TTransFilterForm;

class TfrmTransDb : public QObject, public TransactionReplyServices, public TransactionServices {
public:
    explicit TfrmTransDb(MainShell& shell, QObject* parent = nullptr);
    ~TfrmTransDb() override;

    // ---- Intake (the message pump) ----
    IntakeResult ProcessTransactionReport(int port, const std::uint8_t* message) override;
    IntakeResult ProcessRealTimeEvent(int port, const std::uint8_t* message) override;
    void AddRealTimeEvent(const std::uint8_t* message) override;
    void AddTransactionReport(const std::uint8_t* message) override;
    void StopTransactionWatch() override;

    // ---- What the main window, the explorer and the job dialog ask ----
    void CloseLiveTransactionWindow() override;
    void ClearLocationInOut(const QString& location) override;
    void ClearUserInOutRange(const QString& location, int first, int last) override;
    void OpenTransactionTables() override;
    // Kept for its callers. A reader's event memory lives in the database and is never reset: a resend
    // that follows a reconnect or a restart is still recognised.
    void ResetRealTimeSequences() override { }
    void StorePcEvent(const QString& readerName, int node, int type) override;
    void FollowNewTransactions() override { FollowNewest = true; }

    // ---- Storing one record (inside the caller's database transaction) ----
    // Appends one row; the verdict says whether it was stored (Accepted, Adjusted) or refused (no row).
    eventlog::RecordVerdict StoreTransaction(
        const std::uint8_t* record, const QString& readerName, int panelKind, bool live, int node);
    void FillTransactionUser(int cardNumber, int type);
    void UpdateUserInOut(int cardNumber, int type);
    // The warning and the activity-log lines of a record that was not stored as sent.
    void LogUnknownTransaction(const QString& readerName, const std::uint8_t* bytes, int length);
    // Positions AdsTrnReaders on the reader of that node in that location on that port.
    bool FindTransReader(int port, int node, const QString& location);
    static int CategoryOfType(int type) { return eventlog::CategoryOfType(type); }

    // ---- The Transactions page and the bottom live view (TransViews.cpp, TransArchiveCommands.cpp) ----
    void InitTransactionView() override;
    void SetStoredFilter(const StoredTransactionFilter& filter) override;
    void ApplyStoredFilter(const QString& expression) override;
    void SetViewScope(const QString& location, const QString& accessGroup, int userNumber, int readerColumns) override;
    void ApplyTransactionFilter() override;
    void UpdateTransactionCaption() override;
    QString FilterExpression() const override;
    QString FilterCaption() const override;
    void SetFilterExpression(const QString& expression, const QString& caption) override;
    void RefreshTransactionViews();
    void tmrCheckLastTimer();
    void ShowTransactionUserPhoto() override;
    void ShowLiveViewUserPhoto() override;
    void TransactionFileChanged() override;
    void TransPageMoved(bool atEnd, qint64 recNo) override;
    void LiveViewMoved(bool atEnd) override;
    bool LiveViewFollowsNewest() const override { return LiveViewFollowNewest; }
    void SetPaneVisibility() override;
    // Empties the table the file selector shows; false (warning 290, nothing erased) while another
    // workstation has it open.
    bool EraseTransactions();
    void EraseCommand() override;
    void ArchiveCommand() override;
    void DeleteArchiveCommand() override;
    bool SetUserTableActive(bool open, int code);
    bool SetTransTableActive(bool open, int code);
    void OpenUserTable() override;
    // The live table's current row may be edited (its type is one a visitor edit applies to).
    static bool EditableTransactionType(int type);

    struct NameScope {
        bool On = false;
        QString Name;
    };
    struct NumberScope {
        bool On = false;
        int Number = 0;
    };
    // Card number, location (upper case) and type of the row whose photo shows.
    struct PhotoKey {
        int Card = -1;
        QString Location;
        int Type = -1;
        bool operator==(const PhotoKey&) const = default;
    };
    TransactionPageHost* Page = nullptr;
    QString LiveFilterExpr, LiveFilterText, ArchiveFilterExpr, ArchiveFilterText;
    NameScope LocationScope, AccessGroupScope;
    NumberScope UserNumberScope;
    QString ScopeCaption;
    bool LiveViewFollowNewest = true;
    qint64 TransPagePosition = 0;
    int LargeTableTicks = 0;
    PhotoKey LastPhotoUser, LastLivePhotoUser;
    bool FilterFormCreated = false;
    vcl::TTimer* tmrCheckLast = nullptr;
    // The engine whose links hold their live events while an archive run changes the tables.
    comm::TQVProtocolForm* Engine = nullptr;
    // The archive the last archive command moved rows into.
    QString ArchiveName;
    // A card holder's picture: PHOTFNAME (a file of the photo folder) or, when empty, the JPEG memo.
    std::function<QImage(const QString& photoFile, const QByteArray& jpeg)> UserPhoto;
    // Shows the archive dialogs and the large-table prompt modally; tests answer them.
    std::function<int(QDialog&)> ExecDialog;
    // The large-table prompt, made once and reused.
    TfrmTransLargeDlg* LargeTableDialog();

    QString VideoEventLine;
    std::array<quint32, 20> MissingCardRing {};
    int MissingCardNext = 0;
    int KnownRecordCount = 0;
    bool FollowNewest = true;

    // ---- Hooks start-up sets ----
    std::function<void()> Beep; // the system's message beep
    std::function<void()> FlashTaskBar; // unless the preferences switch it off
    std::function<void()> RefreshTransView; // the bottom live view, when it is shown
    TransactionFeed* Feed = nullptr; // the MySQL copy; none when the program has no feed
    TTransactionForm* LiveWindow = nullptr; // the open reader-transactions window
    // The reader-transactions window of a panel dialog; ExecLiveWindow acts in the window's exec when set
    // (tests).
    void ShowPanelTransactions(int port, int node, int panelKind, bool viewAll) override;
    std::function<void(TTransactionForm&)> ExecLiveWindow;

    // Where a store may be ended, for the tests that stop the program at its commit.
    enum class CommitSeam { BeforeCommit, AfterCommit };
    enum class SeamAction { Continue, EndHere, EndAfterAck };
    std::function<SeamAction(CommitSeam)> CommitHook;
    // Ended at a seam: the store takes nothing more, as a program that has stopped.
    bool Ended() const { return ended_; }

    // ---- Filter dialog and visitor edits (TransFilterCommands.cpp) ----
    void ShowTransactionFilter() override;
    // Types 36 and 37 only, and only for an operator with full user rights (for anyone else the caller's
    // double click refuses with its own message).
    bool EditVisitor(const QString& tableName, qint64 rowId) override;
    // Made at the first Filter command, kept for the run and freed with the store.
    TTransFilterForm* FilterForm() const { return filterForm_.get(); }
    bool ArchiveShown() const override;
    QString ScopeLocation() const override;
    void SetTransactionFilter(bool archive, const QString& expression, const QString& description) override;

private:
    struct ReaderKey {
        QString location;
        QString group;
        int node = 0;
    };
    struct StoredRow {
        qint64 recNo = 0;
        int card = 0;
        std::size_t inOutUpTo = 0; // in/out changes noted up to and with this row's (its own comes last)
    };
    struct Refusal {
        QString readerName;
        std::vector<std::uint8_t> bytes;
    };

    // The page's caption with the count of its rows, when the page shows; true when the 3-second watch
    // is to run. Stored rows count at once: the watch sees only the changes others make.
    bool WriteTransactionCaption();
    TMainFormState& State();
    QString ConnectedLocation() const;
    QString GroupOfPort(int port);
    TProgramClockFields& Clock();
    void OpenStoreTables();
    bool CommitRun(); // false when a seam ended the store
    // The transaction commands need full rights: without them the operator is told (refusalText) and
    // true comes back.
    bool RefusedWithoutFullRights(int refusalText);
    // A run that raised: its transaction rolled back, what it noted for after the commit dropped.
    void AbandonRun();
    // The database refused a store: a network message, then a check of a lost connection (after five
    // losses the communication stops).
    void StoreRefused(const QString& what, int node, const char* reason);
    void AfterCommit(const std::vector<StoredRow>& rows);
    void LogRefusals(const std::vector<Refusal>& refusals);
    void StoreReportRecords(const eventlog::TransactionReportView& report, int port, const QString& location,
        std::vector<StoredRow>& rows, std::vector<Refusal>& refusals);
    void NoteStored(std::vector<StoredRow>& rows);
    void ShowStatus(const QString& text);

    MainShell& shell_;
    ads::TAdsTable rows_; // QVTRANS rows marked after their cloud copy
    ads::TAdsTable memory_; // TRANSSEEN
    TfrmTransLargeDlg* largeTableDialog_ = nullptr;
    void ShowPhoto(ads::TAdsDataSet& rows, PhotoKey& last, bool liveView);
    ads::TAdsTable& ShownTable();
    void SetCommandsForFile(bool archive);
    TProgramClockFields* ownClock_ = nullptr;
    bool ended_ = false;
    bool endAfterAck_ = false;
    bool beepPending_ = false;
    struct InOutChange {
        int card;
        QString location, inOut, date, time;
    };
    std::vector<InOutChange> inOutChanges_; // sent to the cloud after the commit
    std::unique_ptr<TTransFilterForm> filterForm_;
};

extern TfrmTransDb* frmTransDb;
