#pragma once
// The program's start: one instance per desktop user (a second start raises the first one's window and
// ends), the splash screen, the protocol engine, the data module, the main window (whose creation opens and
// upgrades the database), the long-lived forms in their order, then the message loop. The start creates
// each long-lived part once and hands it to the parts that use it; the program's global pointers to them
// are set here too. From the main window's show on, SIGTERM and SIGHUP run the window's ordinary close.
#include "services/DialogOpeners.h"

#include <QStringList>
#include <functional>
#include <memory>

class EngineServices;
class TAddRdrDlg;
class TDM;
class TQVExplForm;
class TQVMainForm;
class TTagUserForm;
class TfrmHolidays;
class THolidaysPage;
class TUsersPage;
class TTransactionsPage;
class TForgiveCommands;
class ProgramSitePane;
class TfrmLMLinkSplash;
class TfrmTagUpdateWait;
class TfrmTerminal;
class TNewPasswordDlg;
class TOKBottomDlg;
class TenterPanelSnDlg;
class TConfigPart;
class TfrmTransDb;
class TSystemBackupService;
class TfrmTimeDate;
class TfrmTcp;
class TfrmCloudDB;
class TTransColorsForm;
class TVideoModule;
class TransactionFeed;
struct ProgramReports;
namespace vcl {
class SingleInstance;
class TerminationSignals;
}
namespace comm {
class QtEngineHost;
class TQVProtocolForm;
}

inline constexpr const char* kInstanceName = "TALVEX Program";

// Everything the start creates; freed in the reverse order.
struct TTalvexProgram {
    TTalvexProgram();
    ~TTalvexProgram();
    TTalvexProgram(const TTalvexProgram&) = delete;
    TTalvexProgram& operator=(const TTalvexProgram&) = delete;

    std::unique_ptr<vcl::SingleInstance> Instance;
    // SIGTERM and SIGHUP close the main window as File > Exit does, without its questions.
    std::unique_ptr<vcl::TerminationSignals> EndSignals;
    std::unique_ptr<TfrmLMLinkSplash> Splash;
    // The dialogs opened by request; each dialog's file registers its opener in RegisterDialogs.
    DialogOpeners Dialogs;
    // The protocol engine on its Qt host: the message pump, the explorer and the program's exported C
    // functions all reach this one.
    std::unique_ptr<comm::QtEngineHost> EngineHost;
    std::unique_ptr<comm::TQVProtocolForm> Engine;
    std::unique_ptr<EngineServices> EngineCalls;
    std::unique_ptr<TDM> DataModule;
    std::unique_ptr<TQVMainForm> MainForm;
    std::unique_ptr<TUsersPage> UsersPage;
    std::unique_ptr<TTransactionsPage> TransactionsPage;
    std::unique_ptr<TQVExplForm> Explorer;
    std::unique_ptr<TAddRdrDlg> NameDialog;
    std::unique_ptr<TfrmTagUpdateWait> JobDialog;
    std::unique_ptr<TfrmTerminal> Terminal;
    std::unique_ptr<TOKBottomDlg> OKBottom;
    std::unique_ptr<TenterPanelSnDlg> PreviousPanelSerial;
    std::unique_ptr<TTagUserForm> CardHolders;
    std::unique_ptr<TForgiveCommands> Forgive;
    std::unique_ptr<TNewPasswordDlg> NewPassword;
    // The hidden holidays form, and what the site panes open in the other parts.
    std::unique_ptr<TfrmHolidays> Holidays;
    std::unique_ptr<THolidaysPage> HolidaysPage;
    std::unique_ptr<TConfigPart> Config;
    std::unique_ptr<ProgramSitePane> SitePane;
    // The hidden transaction store: the intake of the readers' events.
    // The preferences dialog, kept for the life of the program: its colour edits and daily-send box are
    // live values.
    std::unique_ptr<TTransColorsForm> Preferences;
    // The video part: cameras, the recorder's video and the event links to the video servers.
    std::unique_ptr<TVideoModule> Video;
    std::unique_ptr<TfrmTransDb> TransactionStore;
    // The system backup, restore and import the File menu runs.
    std::unique_ptr<TSystemBackupService> Backup;
    // The time-and-date dialog with the program clock.
    std::unique_ptr<TfrmTimeDate> TimeDate;
    std::unique_ptr<TfrmTcp> Advanced;
    // The MySQL copy of the transactions, connected when the store opens its tables with the feed on.
    std::unique_ptr<TransactionFeed> Feed;
    // The hidden cloud form: the cloud mirror's connection and write-through.
    std::unique_ptr<TfrmCloudDB> Cloud;
    // The printed reports and their export filters.
    std::unique_ptr<ProgramReports> Reports;
};

enum class TStartResult {
    Running, // the main window is shown; the message loop may run
    SecondInstance, // another instance runs: it was asked to raise its window
    Failed, // the database could not be opened; nothing is left but the message already shown
};

// Steps up to the message loop. arguments: the command line without the program's name. The caller's
// hook, when given, may adjust the main window before its creation's work runs (tests answer the
// login prompt there).
TStartResult StartTalvex(TTalvexProgram& program, const QStringList& arguments,
    const QString& instanceName = kInstanceName, const std::function<void(TQVMainForm&)>& beforeCreate = {});

// Brings the window to the front as a second start asks: restored when minimised, raised and
// activated, then its active pop-up in front of it.
void RaiseMainWindow(TQVMainForm& window);

// The whole program: start, message loop, exit code.
int RunTalvex(int argc, char** argv);
