#pragma once
// TQVMainForm: the program's one main window and its shared run-time state. Start-up creates it and hands
// it to the explorer controller as its MainShell; other forms reach it through the global QVMainForm. The
// window is built in code; every control has its name as objectName, so menu items are found with
// Item("File1") and widgets with findChild.
#include "services/CardHolderHostServices.h"
#include "services/CardHolderReplyServices.h"
#include "services/ExplorerServices.h"
#include "services/MainShell.h"
#include "services/PreferencesHost.h"
#include "services/TransactionServices.h"
#include "services/SitePaneTargets.h"
#include "services/TransactionWindowServices.h"
#include "services/UsersPageServices.h"
#include "widgets/JobDialog.h"
#include "widgets/Navigator.h"
#include "services/MainFormState.h"
#include "operators/OperatorLogin.h"
#include "services/Preferences.h"

#include <QColor>
#include <QHash>
#include <QMainWindow>
#include <QSet>
#include <QString>
#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <set>

class QAction;
class QDialog;
class QComboBox;
class QGroupBox;
class QCloseEvent;
class QKeyEvent;
class QShowEvent;
class QLabel;
class QListWidget;
class QMenu;
class QProgressBar;
class QSplitter;
class QStatusBar;
class QTabWidget;
class QTextStream;
class QTableView;
class QPlainTextEdit;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TFormExceptionHandler;
class TLauncher;
class TNavigator;
class TDBGrid;
class TDataSetGrid;
class TDataSetGridModel;
class TransactionPageHost;
namespace vcl {
class TTimer;
}
namespace comm {
class TQVProtocolForm;
}
namespace ads {
class TAdsTable;
}

// The door states the door-status list draws in a look of their own, in the order of their preferences.
enum class DoorStatusState {
    ForcedOpen, HeldOpen, Open, LockdownL3, LockdownL2, LockdownL1, InactiveLock, InactiveUnlocked, ScheduleOpen,
    Rex, Fac, Active, ValidCard, Count };
// A door state's look: font colour, bold, italic.
struct DoorStatusLook {
    QColor Colour = Qt::black;
    bool Bold = false;
    bool Italic = false;
};
// How a door-status row is drawn: the row of the drawing table that matched (1 to 13; 0 none: the
// defaults), its look and the glyph of its first sub-item.
struct DoorStatusDrawing {
    int Row = 0;
    QColor Colour;
    bool Bold = false;
    bool Italic = false;
    int Glyph = -1;
};

class TQVMainForm : public QMainWindow,
                    public TMainFormState,
                    public TPreferences,
                    public JobDialogHost,
                    public MainShell,
                    public CardHolderHostServices,
                    public TransactionWindowServices,
                    public PreferencesHost {
    Q_OBJECT
public:
    // The messages pane keeps at most this many lines; older ones are dropped.
    static constexpr int MessagesPaneMaxLines = 5000;

    explicit TQVMainForm(QWidget* owner = nullptr);
    ~TQVMainForm() override;

    // ---- Controls ----
    QToolBar* MainToolBar;
    QToolBar* UsersToolBar;
    QToolBar* TransToolBar;
    QToolBar* RzToolbar1;
    QToolButton* btnWarning;
    QToolButton* btnReminder;
    QStatusBar* QVStatusBar;
    QStatusBar* UsersStatusBar;
    QLabel* RzStatusPane1;
    QLabel* RzStatusPane2;
    QLabel* RzStatusPane3;
    QLabel* RzSPGeneral;
    QLabel* RzVersionInfoStatus1;
    QLabel* RzGSConnect;
    QLabel* RzGSCloud; // shown while the cloud is connected
    QLabel* RzGSLogIn;
    QProgressBar* jobProgress;
    QSplitter* MainSplitter;      // between the site tree and the contents
    QSplitter* BottomSplitter;    // between the panes above and the bottom pane DebugPanel
    QLabel* RzLabelTreeViewCap;
    QLabel* RzLabelListViewCap;
    QTreeWidget* QVTreeView;
    QTreeWidget* QVListView;
    QTabWidget* RzPageControl1;
    QTabWidget* RzPageControl2;
    QTabWidget* RzPageControlTrans;
    QWidget* DebugPanel;
    QWidget* TSTrans;
    QWidget* TSDebug;
    QPlainTextEdit* RawDataMemo;
    QComboBox* cBoxTransSel;
    QGroupBox* grpBxDetails;
    TNavigator* RzUsersDBNavigator1;
    TNavigator* RzDBHolidayNav;
    TNavigator* DBNavigator1;
    TLauncher* RzLauncher1;

    // ---- Timers (created disabled) ----
    vcl::TTimer* Timer1;              // message pump, 40 ms
    vcl::TTimer* tmrUpdateRdrState;   // 500 ms
    vcl::TTimer* tmrReconnect;        // 1000 ms
    vcl::TTimer* tmrDisconnect;       // 50 ms
    vcl::TTimer* tmrConnectLast;      // 1000 ms, one shot
    vcl::TTimer* tmrDebug;            // 250 ms
    vcl::TTimer* tmrJobShow;          // 200 ms, one shot
    vcl::TTimer* videoSequenceTmr;    // 500 ms
    vcl::TTimer* tmrHIKDVRPlay;       // 1000 ms

    // The menu item (or sub-menu item) of that name; nullptr when there is none.
    QAction* Item(const QString& name) const override;
    QMenu* Menu(const QString& name) const;
    // Display label of a data field ("USER_ID" of "ApllTrans" ...), localised at construction.
    QString FieldDisplayLabel(const QString& table, const QString& field) const override;

    // ---- Shared operations ----
    bool IsCommIdle() const override;
    void AddNetMessage(const QString& text) override;
    void AddWarning(const QString& text, bool isReminder) override;
    void ShowJobProgress() override;
    void HideJobProgress() override;
    void StartJobDialog() override;
    void FlashTaskBar();
    void RefreshStatusGlyphs() override;
    void btnWarningClick();
    void btnReminderClick();
    // The application-wide handler of exceptions that no other handler caught.
    void ApplicationEvents1Exception(QObject* sender, const std::exception& error);
    void tmrJobShowTimer();

    // ---- Message pump, acknowledgement routing, lost links, reader state ----
    // The protocol engine whose links the pump reads; set by start-up.
    comm::TQVProtocolForm* ProtocolEngine = nullptr;
    // A refused card block is sent again at most this many times.
    static constexpr int MaxCardBlockResends = 4;
    // Ticks of tmrUpdateRdrState a door-state request waits for its reply before the pass moves on.
    static constexpr int RdrStateReplyTicks = 4;

    void Timer1Timer();
    void HandleAckMessage(const std::uint8_t* message, int port);
    void HandlePcLoginRequest(const std::uint8_t* message, int port);
    void UpdateReaderSwRev(const std::uint8_t* message);
    bool CanQueueReconnect(const QString& name) const;
    // The first free ReconnectSlot; -1 when every slot is in use.
    int FindFreeReconnectSlot() const;
    void ClearReconnectSlots();
    void tmrDisconnectTimer();
    void tmrReconnectTimer();
    void tmrConnectLastTimer();
    void StopCommAndClose() override;
    bool DatabaseConnectionFailed(const QString& reason) override;
    // The emergency stop without the close: timers stopped, tracing off, the data module's tables closed.
    void StopCommunication();
    // Starts a door-state pass unless one is active.
    void StartDoorStatePass() override;
    void tmrUpdateRdrStateTimer();
    void tmrDebugTimer();

    // The platform's task-bar alert; tests replace it.
    std::function<void(QWidget*)> TaskBarAlert;

    // ---- Start-up ----
    // The creation's work: start batch, login, version check, operator group, schema upgrade and data
    // folders. Sets StartupFailed when the database cannot be opened.
    void FormCreate();
    // Connects TalvexConnection and checks that the dictionary is of version 6.2 or later; shows 4547
    // and returns false when not. A refused login raises the data layer's exception.
    bool CheckDatabaseVersion() override;
    // Brings the schema up to date and loads the operator's rights; raises when the upgrade failed.
    void UpgradeDatabaseSchema();
    void CreateDefaultTimeZones(const QString& location);

    // ---- First show and close ----
    // Set by start-up: this window carries the program's run, so its first show runs FormShow and its
    // close runs FormCloseQuery and FormClose.
    bool RunsTheProgram = false;
    // The first show's work: preferences, panes by the operator's rights, the site tree, the last
    // location's connect, the grid layouts and the protocol engine. A failing step is reported and the
    // rest runs; the engine is always started.
    void FormShow();
    // The close's question and its work: unsent card changes, the backup question, the last location,
    // the disconnect. canClose false keeps the window open.
    void FormCloseQuery(bool& canClose);
    // Stops the pump, reports the cloud server offline, saves the grid layouts, offers the database
    // utility at every 20th close and writes the preferences back. Failures are reported; the close goes on.
    void FormClose();
    // The close when the program is told to end (a logout, a service stop): the same close, with its
    // questions answered as nobody is there to answer them. Unsent card changes stay unsent, no backup
    // and no database utility is started, failures go to the pane and the activity log only. A dialog
    // that is open ends as its Cancel ends it, and the close runs once its loop has returned.
    void CloseWithoutQuestions();
    // The engine was started by the first show (InitNetworkCom).
    bool NetworkComStarted = false;
    // The system backup; the backup question at close is asked only while one is set.
    std::function<void()> SystemBackup1Click;
    // Starts an outside program without waiting for it; false when it could not be started. Tests replace it.
    std::function<bool(const QString& program)> StartProgram;
    // Reports a failure in the messages pane and the activity log, and in a box when box is set and
    // someone is present.
    void ReportFailure(const QString& text, bool box);
    // The command line without the program's name, and where its "-" password is read from.
    QStringList CommandLineArguments;
    QTextStream* PasswordInput = nullptr;
    // The login and first-password prompts; tests replace them.
    LoginPrompt AskLogin;

    // ---- Preferences: registry values <-> members and controls ----
    void ReadRegistryPreferences();
    // False when the values could not be written.
    bool WriteRegistryPreferences();

    // ---- Small handlers ----
    void FormKeyDown(QKeyEvent* event);
    void testRestAPIClick();

    // The image index a status glyph shows.
    static int GlyphImage(const QLabel* glyph);

    // ---- JobDialogHost and MainShell ----
    TMainFormState& RunState() override { return *this; }
    void SetStatusPaneBlinking(bool on) override;
    void SetMainWindowEnabled(bool enabled) override;
    void FocusSiteTree() override;

    // ---- MainShell ----
    QWidget* DialogParent() override { return this; }
    QTreeWidget* SiteTree() override { return QVTreeView; }
    void SetStatusPaneText(StatusPane pane, const QString& text) override;
    void SetMenuItemEnabled(const QString& name, bool enabled) override;
    void SetToolBarItemShown(const QString& name, bool shown) override;
    void SetLockdownButtonText(const QString& caption, const QString& hint) override;
    void SetLockdownButtonHighlighted(bool highlighted) override;
    void SetMessagePumpRunning(bool running) override;
    bool NetMessagesShown() const override { return ShowNetMessages; }
    bool MobileAccessEnabled() const override { return MobileAccessOn; }
    bool DoorStatusFunctionEnabled() const override { return DSFunctionOn; }
    int ReaderCheckInterval() const override { return CheckInterval; }
    void RememberLastLocation(const QString& location) override;
    bool ConnectionRoutingOn() const override { return ConnectionRouting; }
    void SetConnectionRouting(bool on) override { ConnectionRouting = on; }
    void SetCommandsEnabled(bool enabled) override { SetMainWindowEnabled(enabled); }
    void ShowDoorCondition(int condition) override;

    // ---- CardHolderHostServices: what the card-holder engine asks of the window ----
    bool CloudAccessOn() const override { return MobileAccessOn; }
    QString CloudAccountEmail() const override { return MobileeMail; }
    QString CloudAccountPassword() const override { return MobileAccessPassword; }
    void ShowCloudGlyph(bool shown) override;
    // The synchronisation pass's current status line.
    QString CloudSyncStatus;
    void SetCloudSyncStatus(const QString& text) override { CloudSyncStatus = text; }
    bool LockdownButtonVisible() const override;
    int StoredUserSortBy() const override { return UserSortBy; }
    void StoreUserSortBy(int mode) override { UserSortBy = mode; }
    QString UserFieldLabel(int field) const override;
    void SetCommandEnabled(const QString& name, bool enabled) override;
    // Both the explorer and the card-holder engine set the bar: value clamped to 0..maximum.
    void SetJobProgress(int value, int maximum) override;
    void ShowLastCardSend(const QString& text) override;
    void SetListCaption(const QString& text) override;
    bool UsersViewShown() const override;
    bool UsersTabShown() const override;
    void SetUsersGridColumnVisible(const QString& field, bool visible) override;
    bool UsersGridColumnVisible(const QString& field) const override;
    std::optional<int> FirstSelectedUserCard() const override;
    void SetUserFieldDisplayLabel(const QString& field, const QString& label) override;
    void SortUsersBy(int mode) override;
    // Users > Properties.
    void Edit3Click() override;
    bool PinSendOn() const override { return PINisOn; }
    bool SkipTimeStampCheck() const override { return TPreferences::SkipTimeStampCheck; }
    bool LogoutOnCardSend() const override { return TPreferences::LogoutOnCardSend; }
    int LastDailySendDay() const override { return AutoSendDay; }
    QDate LastDailySendDate() const override { return QDate::fromString(AutoSendDate, Qt::ISODate); }
    void RecordDailySend(const QDate& date) override
    {
        AutoSendDay = date.dayOfWeek() % 7 + 1;
        AutoSendDate = date.toString(Qt::ISODate);
    }
    // RzStatusPane3 blinks while this is set.
    bool StatusPaneBlinking = false;
    // Without an OnException event it never installs itself: exceptions reach ApplicationEvents1Exception.
    TFormExceptionHandler* FormExceptionHandler1;
    // The contents list's style: 0 large icons, 1 small icons, 2 list, 3 details.
    int ListViewStyle = 3;

    // ---- Site tree and contents list ----
    // Set by every build of the tree; the tree's next key release only clears it.
    bool TreeJustBuilt = false;
    // The door-status looks, indexed by DoorStatusState.
    std::array<DoorStatusLook, static_cast<int>(DoorStatusState::Count)> DoorStatusLooks {};
    void BuildExplorerTree() override;
    QTreeWidget* ContentsList() override { return QVListView; }
    bool DetailsView() const override;
    void OpenTimeZoneList() override;
    void OpenTimeZoneForm(bool singleZone, int zoneNumber) override;
    // Puts the explorer's actions on the tool bar and in the Explorer and pop-up menus.
    void BindExplorerActions(ExplorerServices& explorer);
    void QVTreeViewMouseDown(Qt::MouseButton button, const QPoint& pos);
    void QVTreeViewMouseUp(const QPoint& pos);
    // False refuses the expansion.
    bool QVTreeViewExpanding(QTreeWidgetItem* node);
    void QVTreeViewCollapsing(QTreeWidgetItem* node);
    void QVTreeViewDblClick();
    // True when the key was consumed.
    bool QVTreeViewKeyUp(int key);
    void QVListViewMouseUp();
    void QVListViewDblClick();
    bool QVListViewKeyUp(int key);
    bool QVListViewKeyPress(int key);
    void QVListViewColumnClick(int column);
    // Negative, 0 or positive, by the explorer's sort column.
    int QVListViewCompare(const QTreeWidgetItem* item1, const QTreeWidgetItem* item2) const;
    void SortContentsList() override;
    void ShowSitePage(const QString& page, bool storeName) override;
    void ShowVideoPrompt() override;
    DoorStatusDrawing QVListViewAdvancedCustomDrawSubItem(const QTreeWidgetItem* item) const;
    void ExplPopupMenuPopup();
    void btnUp1LevelClick();
    void LargeIconButtonClick();
    void SmallIconButtonClick();
    void ListButtonClick();
    void btnDoorStatusClick();
    bool QVExplorerEditing() const;

    // ---- In-place rename and drag and drop in the site pane ----
    // The edit may start on the item (the explorer's CanRenameNode); sets EditInProgress when it may.
    bool QVTreeViewEditing(QTreeWidgetItem* node);
    bool QVListViewEditing(QTreeWidgetItem* item);
    void QVTreeViewCancelEdit();
    // A character typed in the editor: true when it may stay (A-Z, a-z, 0-9, space, Backspace, Delete);
    // otherwise shows text 274 and the character is dropped.
    bool QVSitePaneKeyPress(QChar c);
    // The edit ended with newText; the rename runs once the editor has closed. True when renamed: the
    // item then shows the new name, otherwise it keeps its old text.
    bool QVTreeViewEdited(QTreeWidgetItem* node, const QString& newText);
    bool QVListViewEdited(QTreeWidgetItem* item, const QString& newText);
    // A drop on target (a tree node, a list row, or null for the list's empty space).
    void QVTreeViewDragDrop(QTreeWidgetItem* target);
    void QVListViewDragDrop(QTreeWidgetItem* target);

    // ---- New site items (the New submenu of both explorer menus) ----
    void FindRdrs1Click();
    void SearchRdrs1Click();
    void Wireless2Click();
    void NewConnection1Click();
    void Group1Click();
    void UserGroup1Click();
    void Location1Click();

    // ---- The Holidays page's grid (the page itself runs it and RzDBHolidayNav) ----
    TDBGrid* DBGridHol;

    // ---- Lockdown on the connected location (its Forgive menus run the forgive commands) ----
    // The outcome of one lockdown start or cancel: readers that took it, readers that could not (failed
    // the capability test or never answered) with their names, and whether the group had any reader.
    struct LockdownOutcome {
        int Done = 0;
        int Unable = 0;
        QString UnableList;
        bool EmptyGroup = true;
    };
    void btnLockdownClick();
    // True when at least one reader took the command.
    bool StartLockdown(int level, quint16 overrideStart, bool silent, const QString& group, int groupNumber,
        quint16 overrideEnd);
    bool CancelLockdown(int groupNumber, const QString& group, bool silent);
    bool StartLockdownFromCloud() override;
    // True when the lockdown is off afterwards (also when none was on).
    bool CancelLockdownFromCloud() override;

    // The time-and-date page's panel and the warning button's blink, driven by the program clock.
    QLabel* pnlTimeDate = nullptr;
    void ShowPageClock(const QDateTime& now) override;
    void BlinkWarningButton() override;
    // The warning button shows its second picture.
    bool WarningBlinkDim = false;
    // ---- File and Help menus ----
    void BindFileMenuCommands();
    // The System Backup command (SystemBackup1Click runs it).
    void SystemBackupCommand();
    void SystemRestore1Click();
    void ImportData1Click();
    void Toolbars1Click();
    void StatusBars1Click();
    void TransactionsViewMenuClick();
    void NetworkMessagesMenuClick();
    // The report the Print command prints now: by the focused tree node or list row, else by the page
    // shown; none on the Time Date page.
    std::optional<PrintedReport> PrintTarget() const;
    void Print1Click();
    void Print2Click();
    void NewOperator1Click();
    void RemoveOperator1Click();
    void ChangePassword1Click();
    void ViewActivityLog1Click();
    void Preferences1Click();
    // Colors... of the Transactions menu, the transaction pop-ups and the tool bar: the preferences on
    // their Transaction Colors page.
    void Colors1Click();
    void ManageConnections1Click();
    void Exit1Click();
    void Contents1Click();
    QString DealerText() const;
    void Dealer1Click();
    void About1Click();
    // Acts in place of the modal run of the menus' dialogs when set (tests).
    std::function<int(QDialog&)> ExecMenuDialog;
    // Ends the program after a restore or import; tests replace it.
    std::function<void()> TerminateApplication;
    // ---- The Users page: its grid, and the page that start-up builds on it ----
    TDataSetGrid* RzDBUsersGrid = nullptr;
    UsersPageServices* UsersPage = nullptr;
    // ---- The Transactions page's controls, and the page that start-up builds on them ----
    QLabel* transUserImage;
    TransactionPageHost* TransactionsPage = nullptr;
    // ---- TransactionWindowServices: what the Transactions page asks of the window ----
    void SetTransactionsMenuVisible(bool visible) override;
    bool TransViewShown() const override { return ShowTransView; }
    int ArchiveOfferStarts() const override { return TPreferences::TransArcCount; }
    void SetArchiveOfferStarts(int count) override { TPreferences::TransArcCount = count; }
    bool ArchiveOfferRefused() const override { return TPreferences::NoAskTransArc; }
    void SetArchiveOfferRefused(bool noAsk) override { TPreferences::NoAskTransArc = noAsk; }
    // The row colours and styles of the preferences, for both transaction grids; the colours are the
    // preferences dialog's live ones.
    TransactionStylePreferences TransactionStyle() const override;
    // ---- The bottom pane: the live view and the network messages ----
    void SetPaneVisibility() override;
    void CloseTransactionView1Click();
    void CloseNetworkMessageView1Click();
    void RzPageControl2Close(int index);
    void RzPageControl2Change();
    void Clear1Click();

    // ---- PreferencesHost: what the preferences dialog asks of the window ----
    TPreferences& EditedPreferences() override { return *this; }
    void RepaintPreferenceGrids() override;
    void ApplyGridShading() override;
    void ApplyUserFieldCaptions() override;
    void ApplyDoorStateStyles() override;
    void RebuildSiteTree() override;
    void ShowSplashStatus(const QString& text) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BindNewItemCommands();
    void BuildUsersGrid(QWidget* page);
    void BuildTransactionDetail(QWidget* detail);
    void BindBottomPane();
    void BindLockdownCommands();
    LockdownOutcome RunLockdownCommand(const QString& group, int groupNumber, bool cancel, int level,
        quint16 overrideStart, quint16 overrideEnd);
    // Full explorer rights and MiscPriv below view-only; else "Operators of the '<group>" + refusalId.
    bool MayAddSiteItem(int refusalId);
    void ReportSiteItemFailure(const QString& what, const std::exception& error);
    // A new location's LOCATIONS, TZONE, GROUPS and USRGROUPS rows, all or none.
    void WriteNewLocationRows(const QString& location);
    void MirrorNewLocation(const QString& location);
    void BuildSitePane();
    void ShowListStyle(int style);
    void SetListStyle(int style);
    void ShowTimeDate(const QString& location);
    void ShowPage(const char* page, const QString& name);
    void OpenListChild(const QTreeWidgetItem* item);
    void OpenTransactions();
    void OpenUsers();
    void OpenTimeZoneEditor(TimeZoneEditorRequest request, int captionId);
    void BuildMenus();
    void BuildToolBars();
    void BuildPanes();
    void BuildStatusBar();
    void BuildTimers();
    void ApplyLanguageTexts();
    void SetStatusGlyph(QLabel* glyph, int image);
    void BindCommTimers();
    void DrainLink(comm::TQVProtocolForm& engine, ConnectionSlot& slot);
    void DispatchMessage(const std::uint8_t* message, int port);
    void DispatchPanelReport(const std::uint8_t* message, int port, int type);
    void AckMessage(int port, int node, int type);
    bool CurrentReaderIs(int node) const;
    // The answer comes from the reader a send-and-wait awaits, or from the reader READERS is on.
    bool AwaitsAnswer(int node, int port) const;
    int CurrentReaderPort() const;
    bool ReaderJobRuns(ReaderJob job) const;
    void LinkFoundClosed(ConnectionSlot& slot);
    void HandOverLostLink();
    void ReconnectAttempt(int position, bool& removed);
    void ResendRefusedCardBlock();
    void DoorStatePassStep();
    void EndDoorStatePass();
    void RestoreUnattendedAfterLogin();
    int RunMenuDialog(QDialog& dialog);
    // True when allowed; otherwise "Operators of the '<group>" + refusalId is shown.
    bool MayRun(bool allowed, int refusalId);
    void ReplaceDatabase(bool import);
    void ServerBackup();
    void StopForDatabaseReplace();
    // Bytes arriving on a link have its messages handed out at once, between the pump's ticks; the pump
    // and these hand-outs never run inside one another (LinkArrivals.cpp).
    int PumpedSlotCount() const;
    void HandOut(const std::function<void()>& work);
    void ListenForArrivals(comm::TQVProtocolForm& engine);
    void LinkBytesArrived(int port);
    void PostArrivalHandOut();
    void HandOutArrivedLinks();
    bool handingOut_ = false;
    bool arrivalHandOutPosted_ = false;
    std::set<int> arrivedPorts_;
    comm::TQVProtocolForm* listenedEngine_ = nullptr;

    // The card block refused last and how often in a row.
    std::optional<KeptCardStatus> refusedCardBlock_;
    int cardBlockRefusals_ = 0;
    // The door-state pass's private READERS table and the ticks its pending request has waited.
    std::unique_ptr<ads::TAdsTable> rdrStateTable_;
    int rdrStateWaitTicks_ = 0;
    // Unattended as it was before a panel status report started an automatic login job.
    std::optional<bool> unattendedBeforeAutoLogin_;
    // Set for the length of CloseWithoutQuestions' close; the turns it still waits for open dialogs.
    bool closingWithoutQuestions_ = false;
    int dialogWaitTurnsLeft_ = 0;

    void RunFirstShowSteps();
    void SelectLastLocation();
    void ShowBottomPane();
    // The tree's width and the bottom pane's height (or their closed hot spots) from the preferences.
    void RestoreSplitters();
    // Chooses the Users node of the card-holder list's location when the last run closed on it.
    void RestoreUsersView();
    void ShowVideoControls();
    void ReadAutomationFile();
    bool firstShowDone_ = false;

    QHash<QString, QString> fieldLabels_;
    vcl::TTimer* paneBlink_;   // the blinking of RzStatusPane3
    bool paneBlinkShown_ = true;
    // Why the database connection was lost, as its first failure said; shown when the program stops.
    QString databaseLossReason_;
};

// A tool bar's button is shown and hidden through its tool-bar action.
void SetToolButtonVisible(QToolButton* button, bool visible);
bool ToolButtonVisible(const QToolButton* button);

// The one main window.
extern TQVMainForm* QVMainForm;

// The language number of "qv_language.ini" (section "Language", key "Value"), 0 to 6; 0 (English) when
// the file is missing or holds another value.
int ReadLanguageNumber();
