/*
 * Builds the whole program in one fixed order, publishes each part through Neighbours and a few
 * globals, and tears it all down again. RunTalvex makes the application and a TTalvexProgram and
 * calls StartTalvex. StartTalvex claims the single instance, shows the splash, creates the engine,
 * data module and main window, and runs the window's FormCreate. It then builds the long-lived
 * hidden forms and services, wires each to the others by callbacks, and finally shows the window.
 * Several parts use earlier parts when built, so the creation order matters. The destructor clears
 * the published pointers that still name its parts before freeing them.
 */
#include "app/Startup.h"

#include "app/DialogRegistrations.h"
#include "app/ReportWiring.h"

#include "comm/QtEngineHost.h"
#include "comm/TQVProtocolForm.h"
#include "comm/TalvexComEngine.h"
#include "data/DataModule.h"
#include "services/EngineServices.h"
#include "services/ExplorerServices.h"
#include "services/ProgramClock.h"
#include "texts/LangStrings.h"
#include "widgets/AddRdrDlg.h"
#include "widgets/JobDialog.h"
#include "services/NeighbourServices.h"
#include "services/SiteTreeNodes.h"
#include "operators/OperatorLogin.h"
#include "widgets/SplashForm.h"
#include "explorer/ExplForm.h"
#include "mainwin/MainForm.h"
#include "cards/TagUserForm.h"
#include "cards/HolidaysForm.h"
#include "cards/HolidaysPage.h"
#include "cards/UsersPage.h"
#include "eventlog/TransactionsPage.h"
#include "cards/Forgive.h"
#include "config/ConfigPart.h"
#include "config/EnterPanelSnDlg.h"
#include "app/ProgramSitePane.h"
#include "widgets/UserPhotos.h"
#include "operators/NewPasswordDlg.h"
#include "widgets/OKBottomDlg.h"
#include "widgets/TerminalForm.h"
#include "eventlog/TransDb.h"
#include "config/TimeDateForm.h"
#include "config/TcpConfigForm.h"
#include "eventlog/MariaDbTransactionFeed.h"
#include "backup/SystemBackupService.h"
#include "cloud/CloudDB.h"
#include "preferences/TransColorsForm.h"
#include "video/VideoModule.h"
#include "services/PreferencesDialogServices.h"

#include "platform/vcl/AppExceptions.h"
#include "platform/vcl/GuardedApplication.h"
#include "platform/vcl/SingleInstance.h"
#include "platform/vcl/TerminationSignals.h"

#include <QApplication>
#include <QLabel>
#include <QTextStream>
#include <QToolBar>
#include <QToolButton>

#include <csignal>

namespace {

// The engine's calls the job dialog makes.
class ProgramEngineCalls final : public EngineServices {
public:
    explicit ProgramEngineCalls(comm::TQVProtocolForm& engine)
        : engine_(engine)
    {
    }
    // The argument is not passed on; cancelModem takes none.
    void CancelModem(int) override { engine_.cancelModem(); }

private:
    comm::TQVProtocolForm& engine_;
};

// The video part: the main window's Video page, the preferences dialog's Video page and the links.
void StartVideo(TTalvexProgram& program, TQVMainForm& form)
{
    // Needs program.Preferences already built, since it is dereferenced below; StartTalvex calls
    // this right after creating the preferences dialog.
    program.Video = std::make_unique<TVideoModule>(form.EditedPreferences(), form, DM->TalvexConnection);
    TVideoModule& video = *program.Video;
    video.SetVideoTimers(form.tmrHIKDVRPlay, form.videoSequenceTmr);
    video.EncipherClearCameraPasswords();
    // The main Video page is built only if the window has a child named TabSheetVideo.
    if (QWidget* page = form.findChild<QWidget*>("TabSheetVideo"))
        video.BuildMainVideoPage(*page);
    video.BindVideoCommands(form);
    TTransColorsForm& preferences = *program.Preferences;
    video.BuildPreferencesPage(*preferences.sheetVideo, [&preferences] { preferences.DvrTypeHandled(); });
    // The preferences dialog's Video page hands its Show, Ok, Cancel and page-change events to the
    // video part through these callbacks.
    preferences.Video.Show = [&video] { video.PreferencesShow(); };
    preferences.Video.Ok = [&video] { video.PreferencesOk(); };
    preferences.Video.Cancel = [&video] { video.PreferencesCancel(); };
    preferences.Video.PageActive = [&video](bool active) { video.PreferencesPageActive(active); };
    Neighbours.Video = &video;
    Neighbours.VideoLinks = &video;
}

} // namespace

TTalvexProgram::TTalvexProgram() = default;

TTalvexProgram::~TTalvexProgram()
{
    // Signal handling goes first, so a SIGTERM or SIGHUP cannot start a close of the window during
    // teardown.
    EndSignals.reset();
    frmTagUpdateWait = nullptr;
    // Each global or Neighbours pointer is cleared only if it still names this program's part, so
    // one set elsewhere is left alone.
    if (QVExplForm == Explorer.get())
        QVExplForm = nullptr;
    if (AddRdrDlg == NameDialog.get())
        AddRdrDlg = nullptr;
    if (enterPanelSnDlg == PreviousPanelSerial.get())
        enterPanelSnDlg = nullptr;
    if (Engine && comm::TalvexComEngine() == Engine.get())
        comm::UseTalvexComEngine(nullptr);
    if (Neighbours.Engine == EngineCalls.get())
        Neighbours.Engine = nullptr;
    Neighbours.Splash = nullptr;
    if (Neighbours.Explorer == Explorer.get())
        Neighbours.Explorer = nullptr;
    if (Neighbours.ExplorerReplies == Explorer.get())
        Neighbours.ExplorerReplies = nullptr;
    if (Neighbours.ActivityLog == DataModule.get())
        Neighbours.ActivityLog = nullptr;
    if (Neighbours.CardHolders == CardHolders.get())
        Neighbours.CardHolders = nullptr;
    if (Neighbours.CardHolderReplies == CardHolders.get())
        Neighbours.CardHolderReplies = nullptr;
    if (DataModule && DataModule->CardChanges == CardHolders.get())
        DataModule->CardChanges = nullptr;
    if (Neighbours.Forgive == Forgive.get())
        Neighbours.Forgive = nullptr;
    if (Neighbours.Config == Config.get())
        Neighbours.Config = nullptr;
    if (Neighbours.Dialogs == &Dialogs)
        Neighbours.Dialogs = nullptr;
    if (MainForm && Neighbours.Shell == MainForm.get())
        Neighbours.Shell = nullptr;
    if (Neighbours.ConfigReplies == Config.get())
        Neighbours.ConfigReplies = nullptr;
    if (TimeDate && Neighbours.ProgramClock == &TimeDate->Clock)
        Neighbours.ProgramClock = nullptr;
    // StopReports runs before the transaction store and the main window are freed, because the
    // report hooks read both.
    StopReports(*this);
    if (Neighbours.Backup == Backup.get())
        Neighbours.Backup = nullptr;
    if (Neighbours.Transactions == TransactionStore.get())
        Neighbours.Transactions = nullptr;
    if (Neighbours.TransactionReplies == TransactionStore.get())
        Neighbours.TransactionReplies = nullptr;
    if (frmTransDb == TransactionStore.get())
        frmTransDb = nullptr;
    if (Neighbours.Cloud == Cloud.get())
        Neighbours.Cloud = nullptr;
    if (Neighbours.PreferencesDialog == Preferences.get())
        Neighbours.PreferencesDialog = nullptr;
    if (Neighbours.Video == Video.get())
        Neighbours.Video = nullptr;
    if (Neighbours.VideoLinks == Video.get())
        Neighbours.VideoLinks = nullptr;
    Video.reset();
    Preferences.reset();
    Cloud.reset();
    Backup.reset();
    TransactionStore.reset();
    Feed.reset();
    // Config's link to the Advanced dialog is cut before that dialog is freed.
    if (Config)
        Config->Advanced = nullptr;
    Advanced.reset();
    Config.reset();
    TimeDate.reset();
    SitePane.reset();
    HolidaysPage.reset();
    Holidays.reset();
    NewPassword.reset();
    Forgive.reset();
    CardHolders.reset();
    PreviousPanelSerial.reset();
    OKBottom.reset();
    Terminal.reset();
    JobDialog.reset();
    NameDialog.reset();
    Explorer.reset();
    // The window's page pointers are cleared before the pages go, and the window goes before the
    // data module. The engine calls go before the engine they refer to, and the engine before its
    // host.
    if (MainForm && MainForm->UsersPage == UsersPage.get())
        MainForm->UsersPage = nullptr;
    UsersPage.reset();
    if (MainForm && MainForm->TransactionsPage == TransactionsPage.get())
        MainForm->TransactionsPage = nullptr;
    TransactionsPage.reset();
    MainForm.reset();
    DataModule.reset();
    EngineCalls.reset();
    Engine.reset();
    EngineHost.reset();
    Splash.reset();
}

void RaiseMainWindow(TQVMainForm& window)
{
    // Only the minimized bit is cleared, so a maximized window comes back maximized.
    if (window.isMinimized())
        window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    window.activateWindow();
    // An open modal dialog is raised after the window so it is not left behind it.
    if (QWidget* popup = QApplication::activeModalWidget()) {
        popup->raise();
        popup->activateWindow();
    }
}

TStartResult StartTalvex(TTalvexProgram& program, const QStringList& arguments, const QString& instanceName,
    const std::function<void(TQVMainForm&)>& beforeCreate)
{
    program.Instance = std::make_unique<vcl::SingleInstance>(instanceName);
    // A later start only signals the running one, which raises its window through RaiseRequested,
    // and returns without building anything.
    if (!program.Instance->Acquire()) {
        program.Instance->NotifyRunning();
        return TStartResult::SecondInstance;
    }
    // The global is read right after FormCreate; resetting it here keeps an earlier value from
    // counting as this start's failure.
    StartupFailed = false;

    program.Splash = std::make_unique<TfrmLMLinkSplash>();
    Neighbours.Splash = program.Splash.get();
    if (program.Splash->ShowSplash) {
        program.Splash->show();
        program.Splash->repaint();
    }

    program.EngineHost = std::make_unique<comm::QtEngineHost>();
    // The engine's trace texts in the operator's language, their blanks kept ("Received ", " bytes").
    program.EngineHost->TextLookup = [](int id) {
        const QString text = LoadLangString(id);
        return text == QLatin1String("E ") ? std::string() : text.toStdString();
    };
    // The one engine; the main window's first show initialises it.
    program.Engine = std::make_unique<comm::TQVProtocolForm>(*program.EngineHost);
    // Published as the process-wide engine; the destructor withdraws it only while it is still
    // this one.
    comm::UseTalvexComEngine(program.Engine.get());
    program.EngineCalls = std::make_unique<ProgramEngineCalls>(*program.Engine);
    Neighbours.Engine = program.EngineCalls.get();

    program.DataModule = std::make_unique<TDM>();
    DM = program.DataModule.get();
    program.MainForm = std::make_unique<TQVMainForm>();
    TQVMainForm& form = *program.MainForm;
    // The main window's Users page on its grid, before anything lists card holders.
    program.UsersPage = std::make_unique<TUsersPage>(
        form, form, *form.RzDBUsersGrid, *form.RzUsersDBNavigator1, *form.RzPageControl1);
    form.UsersPage = program.UsersPage.get();
    // The Transactions page and the bottom live view on their controls.
    program.TransactionsPage = std::make_unique<TTransactionsPage>(
        form, *form.cBoxTransSel, *form.DBNavigator1, *form.RzPageControlTrans, *form.transUserImage, *form.RzLauncher1);
    form.TransactionsPage = program.TransactionsPage.get();
    form.ProtocolEngine = program.Engine.get();
    DM->Session = &form;
    // The data module's general-status text goes to the window's RzSPGeneral field.
    DM->ShowGeneralStatus = [&form](const QString& text) { form.RzSPGeneral->setText(text); };
    Neighbours.ActivityLog = DM;
    // The first instance's window comes to the front when a later start asks; while the program is
    // still starting there is no window to raise.
    QObject::connect(program.Instance.get(), &vcl::SingleInstance::RaiseRequested, &form, [&program] {
        // Checked when the request arrives: before the window exists, or while it is hidden,
        // nothing is raised.
        if (program.MainForm && program.MainForm->isVisible())
            RaiseMainWindow(*program.MainForm);
    });
    form.CommandLineArguments = arguments;
    if (beforeCreate)
        beforeCreate(form);
    form.FormCreate();

    // On failure the splash is withdrawn and freed. The parts made so far stay in the program, and
    // its destructor frees them.
    if (StartupFailed) {
        Neighbours.Splash = nullptr;
        program.Splash.reset();
        return TStartResult::Failed;
    }

    // The long-lived forms, in their order. The hidden explorer controller comes right after the main
    // window: it connects and disconnects locations.
    program.Explorer = std::make_unique<TQVExplForm>(form, program.Engine.get());
    QVExplForm = program.Explorer.get();
    Neighbours.Explorer = program.Explorer.get();
    Neighbours.ExplorerReplies = program.Explorer.get();
    program.JobDialog = std::make_unique<TfrmTagUpdateWait>(&form, &form);
    frmTagUpdateWait = program.JobDialog.get();
    // The name dialog of new site items, after the explorer.
    // The hidden transaction store, after the job dialog: every event the panels report goes through it.
    program.TransactionStore = std::make_unique<TfrmTransDb>(form);
    frmTransDb = program.TransactionStore.get();
    Neighbours.Transactions = frmTransDb;
    Neighbours.TransactionReplies = frmTransDb;
    frmTransDb->Beep = [] { QApplication::beep(); };
    // DontFlashTaskBar is read at each event, so changing it takes effect at once.
    frmTransDb->FlashTaskBar = [&form] {
        if (!form.DontFlashTaskBar)
            form.FlashTaskBar();
    };
    // Reaches the Transactions page through the program; that page was made before this store.
    frmTransDb->RefreshTransView = [&program] { program.TransactionsPage->RefreshTransView(); };
    program.Backup = std::make_unique<TSystemBackupService>(form);
    Neighbours.Backup = program.Backup.get();
    StartReports(program, form);
    // The Transactions page and the live view, the links an archive run holds, and the photos.
    frmTransDb->Page = program.TransactionsPage.get();
    frmTransDb->Engine = program.Engine.get();
    // Same photo rule as the badge designer: with no file name the stored JPEG bytes are decoded,
    // otherwise the file in the photo folder is loaded, and a missing path gives an empty image.
    frmTransDb->UserPhoto = [&form](const QString& photoFile, const QByteArray& jpeg) {
        if (photoFile.isEmpty())
            return DecodeJpeg(jpeg);
        const QString path = PhotoPathInside(PhotoFolder(form.DatabaseFolder), photoFile);
        return path.isEmpty() ? QImage() : LoadPhotoFile(path);
    };
    // The feed gets the data module's table and an endpoint made from that connection's settings.
    program.Feed = std::make_unique<MariaDbTransactionFeed>(
        DM->MyQuillowTransTbl, TransactionFeedEndpoint::FromSettings(DM->MyTransQuillowCon));
    frmTransDb->Feed = program.Feed.get();
    program.NameDialog = std::make_unique<TAddRdrDlg>(&form);
    AddRdrDlg = program.NameDialog.get();
    program.Terminal = std::make_unique<TfrmTerminal>(&form);
    program.OKBottom = std::make_unique<TOKBottomDlg>(&form);
    program.PreviousPanelSerial = std::make_unique<TenterPanelSnDlg>(&form);
    enterPanelSnDlg = program.PreviousPanelSerial.get();
    // The hidden card-holder engine: the card-holder service and the triggers' engine.
    program.CardHolders = std::make_unique<TTagUserForm>(&form);
    TagUserForm = program.CardHolders.get();
    TagUserForm->Engine = program.Engine.get();
    Neighbours.CardHolders = TagUserForm;
    Neighbours.CardHolderReplies = TagUserForm;
    // One card-holder form serves as the card-holder service, the replies target and the data
    // module's card-change receiver.
    DM->CardChanges = TagUserForm;
    // The anti-passback forgive of the Forgive menus and the Users page.
    program.Forgive = std::make_unique<TForgiveCommands>(form, program.Engine.get());
    Neighbours.Forgive = program.Forgive.get();
    program.NewPassword = std::make_unique<TNewPasswordDlg>(&form);
    // The hidden holidays form: the holiday table and its send job.
    program.Holidays = std::make_unique<TfrmHolidays>(&form, program.Engine.get(), &form);
    frmHolidays = program.Holidays.get();
    // The main window's Holidays page on that form.
    program.HolidaysPage = std::make_unique<THolidaysPage>(form, *form.DBGridHol, *form.RzDBHolidayNav,
        form.RzToolbar1->findChild<QToolButton*>("btnSendHolidays"));
    // The panel and site configuration part with the global lockdown dialog.
    program.Config = std::make_unique<TConfigPart>(&program.Dialogs);
    Neighbours.Dialogs = &program.Dialogs;
    Neighbours.Shell = &form;
    Neighbours.RunState = &form;
    Neighbours.ProtocolEngine = program.Engine.get();
    RegisterDialogs(program.Dialogs);
    Neighbours.Config = program.Config.get();
    Neighbours.ConfigReplies = program.Config.get();
    // The time-and-date dialog with the program clock, whose fields date the stored events.
    program.TimeDate = std::make_unique<TfrmTimeDate>(form, program.Engine.get(), &form);
    frmTimeDate = program.TimeDate.get();
    program.Config->TimeDate = frmTimeDate;
    // The clock lives inside the dialog, so the destructor unpublishes it before TimeDate is
    // freed.
    Neighbours.ProgramClock = &frmTimeDate->Clock;
    // The explorer is read at each call, so its current setting counts whenever the time dialog
    // asks.
    frmTimeDate->AutoTimeSyncOn = [] { return Neighbours.Explorer && Neighbours.Explorer->AutoTimeSyncOn(); };
    // The clock callbacks hold the window through its MainShell side.
    MainShell& shell = form;
    frmTimeDate->ShowPageClock = [&shell](const QDateTime& now) { shell.ShowPageClock(now); };
    frmTimeDate->BlinkWarningButton = [&shell] { shell.BlinkWarningButton(); };
    // The hidden cloud form; the first show makes its web data module and connects it.
    // The Advanced Settings dialog of the panel dialogs, whose firmware sender also loads the hubs.
    TcpConfigLinks tcpLinks;
    tcpLinks.Engine = program.Engine.get();
    tcpLinks.State = &form;
    tcpLinks.Shell = &form;
    tcpLinks.ActivityLog = program.DataModule.get();
    tcpLinks.JobDialog = frmTagUpdateWait;
    // The Advanced dialog gets the engine, window, data module and job dialog, all built above.
    program.Advanced = std::make_unique<TfrmTcp>(tcpLinks, &form);
    frmTcp = program.Advanced.get();
    program.Config->Advanced = frmTcp;
    program.Cloud = std::make_unique<TfrmCloudDB>(form, &form);
    program.Cloud->setWindowFlag(Qt::Dialog);
    program.Cloud->DatabaseFolder = [&form] { return form.DatabaseFolder; };
    comm::TQVProtocolForm* engine = program.Engine.get();
    // Port is narrowed to 16 bits and node and mode to 8 bits for the engine; a node of 258
    // reaches it as 2. The last argument is always 0.
    program.Cloud->TxSetDoorMode = [engine](int port, int node, int mode) {
        engine->TxSetDoorMode(static_cast<std::uint16_t>(port), std::uint8_t(node), std::uint8_t(mode), 0);
    };
    program.Cloud->TxRequestStatus
        = [engine](int port, int node) { engine->TxRequestStatus(static_cast<std::uint16_t>(port), std::uint8_t(node)); };
    // The preferences dialog is looked up at call time, since it is created after the cloud form.
    program.Cloud->EnableCloudSetup = [](bool enabled) {
        if (Neighbours.PreferencesDialog)
            Neighbours.PreferencesDialog->EnableCloudSetup(enabled);
    };
    Neighbours.Cloud = program.Cloud.get();
    program.Preferences = std::make_unique<TTransColorsForm>(form, &form);
    Neighbours.PreferencesDialog = program.Preferences.get();
    // Runs after Preferences is made, which StartVideo dereferences.
    StartVideo(program, form);
    // The site pane takes the Holidays page made above.
    program.SitePane = std::make_unique<ProgramSitePane>(form, *program.HolidaysPage);
    Neighbours.SitePane = program.SitePane.get();
    form.BindExplorerActions(*program.Explorer);

    // The splash is withdrawn and freed before the main window shows.
    Neighbours.Splash = nullptr;
    program.Splash->hide();
    program.Splash.reset();
    // The first show builds the site tree, arms the last location's connect and starts the engine.
    form.RunsTheProgram = true;
    // A logout or a service stop ends the program through the close, so nothing confirmed is lost.
    program.EndSignals = std::make_unique<vcl::TerminationSignals>(std::initializer_list<int> { SIGTERM, SIGHUP });
    // The window is the connection's context, so the connection ends when the window is destroyed.
    QObject::connect(program.EndSignals.get(), &vcl::TerminationSignals::Received, &form,
        [&form] { form.CloseWithoutQuestions(); });
    form.show();
    return TStartResult::Running;
}

int RunTalvex(int argc, char** argv)
{
    // The application object lives for the whole run. Quitting on last window closed ends exec
    // once the main window closes.
    vcl::GuardedApplication app(argc, argv);
    app.setOrganizationName("Halvorine");
    app.setApplicationName("Talvex");
    app.setApplicationVersion(TALVEX_VERSION);
    QApplication::setQuitOnLastWindowClosed(true);

    try {
        // program lives inside the try, so it is destroyed when exec returns, while the
        // application object still exists. An exception thrown while starting or running is shown,
        // written to standard error and gives exit code 1.
        TTalvexProgram program;
        const TStartResult result = StartTalvex(program, app.arguments().mid(1));
        if (result == TStartResult::Failed)
            return 1; // the reason was shown and written to standard error
        // A second instance exits with code 0.
        if (result != TStartResult::Running)
            return 0;
        app.exec();
    } catch (const std::exception& error) {
        vcl::Application::ShowException(error);
        QTextStream(stderr) << QString::fromLocal8Bit(error.what()) << Qt::endl;
        return 1;
    }
    return 0;
}
