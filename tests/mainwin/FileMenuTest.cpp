// The File and Help menus on the offscreen main window: who may run each guarded command, what the
// restore and import do around the backup dialog, where Print goes, the View items, the dealer text,
// the manual and the about box.
#include "mainwin/AboutBox.h"
#include "widgets/Launcher.h"
#include "mainwin/MainForm.h"

#include "data/DataModule.h"
#include "services/PreferencesDialogServices.h"
#include "services/SiteTreeNodes.h"
#include "support/QtPrinters.h"
#include "support/PgServer.h"
#include "support/RecordingNeighbours.h"
#include "support/RecordingReports.h"
#include "support/TempFolder.h"
#include "support/OpenDataModule.h"
#include "texts/LangStrings.h"

#include "platform/ads/Connection.h"
#include "platform/ads/TableNames.h"
#include "platform/vcl/Clock.h"
#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Registry.h"
#include "platform/vcl/Timer.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QProgressBar>
#include <QLabel>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Counts how often the preferences dialog was asked for; every other override returns a fixed
// answer or does nothing, so shown is the only effect a test can observe.
struct RecordingPreferences : PreferencesDialogServices {
    int shown = 0;
    bool AutoSendEnabled() const override { return false; }
    QTime AutoSendTime() const override { return {}; }
    void SetAutoSend(bool, const QTime&) override { }
    void ResetVideoLinks() override { }
    void SetVideoClipSettings(bool, int, int) override { }
    void SetTransactionColours(int, int, int) override { }
    // Counts the request and answers false, as if the dialog was not accepted.
    bool ShowPreferencesDialog() override
    {
        ++shown;
        return false;
    }
};

// Members are built in declaration order, so the temp folder exists before the data module opens
// in it, and DM is set before the recorders and the form are constructed; they are destroyed in
// reverse, so the form goes before the module.
struct FileMenuTest : ::testing::Test {
    TempFolder folder;
    // Opens the data module in the temp folder and publishes it through the global DM during
    // member initialisation, before any later member is built.
    std::unique_ptr<TDM> dm = [this] {
        auto module = OpenDataModule(folder.path());
        DM = module.get();
        return module;
    }();
    vcl::TestClock clock;
    NeighbourScope neighbours;
    RecordingPreferences preferences;
    vcl::MessageBoxRecorder boxes;
    TQVMainForm form;
    // Object names of the dialogs the form tried to run through ExecMenuDialog, in call order.
    QStringList dialogs;
    // How many times the form asked to end the application.
    int terminated = 0;

    // Points the preferences neighbour at the recorder, names the operator group used in refusal
    // texts, and replaces the dialog runner and termination so no dialog blocks and the test
    // process is not ended.
    FileMenuTest()
    {
        Neighbours.PreferencesDialog = &preferences;
        form.OperatorGroup = "Guards";
        // Every menu dialog is recorded by its object name and reported as Rejected without being
        // shown.
        form.ExecMenuDialog = [this](QDialog& dialog) {
            dialogs << dialog.objectName();
            return int(QDialog::Rejected);
        };
        form.TerminateApplication = [this] { ++terminated; };
    }
    // The destructor body runs before members are destroyed, so DM is cleared while the module
    // still exists and never points at freed memory afterwards.
    ~FileMenuTest() override { DM = nullptr; }
    // The expected refusal: a common prefix string, the operator group set in the constructor,
    // then the command's own string.
    QString Refusal(int id) const { return LoadLangString(4117) + "Guards" + LoadLangString(id); }
};

} // namespace

// For each guarded command and each of three privilege levels, triggers the menu item and checks
// either the command's effect or a single refusal box with no dialog run.
TEST_F(FileMenuTest, EachGuardedCommandOpensOrRefusesByTheOperatorsAdminRight)
{
    struct Command {
        const char* item;
        int refusal; // 0: always allowed
        int lowestRefused; // the first AdminPriv refused
        std::function<bool(FileMenuTest&)> opened;
    };
    // Builds a check that the first box the command showed begins with the given language string.
    const auto boxWas = [](int id) {
        return [id](FileMenuTest& t) { return t.boxes.Texts().value(0).startsWith(LoadLangString(id)); };
    };
    // Builds a check that exactly one dialog ran, and that it had the given object name.
    const auto dialogWas
        = [](const char* name) { return [name](FileMenuTest& t) { return t.dialogs == QStringList { name }; }; };
    const Command commands[] = {
        { "SystemBackup1", 4928, 2, boxWas(4012) },
        { "SystemRestore1", 4929, 1, boxWas(17) },
        { "ImportData1", 4930, 1, boxWas(4606) },
        { "NewOperator1", 4130, 1, dialogWas("frmOperatorAdd") },
        { "RemoveOperator1", 4131, 1, dialogWas("frmOperatorDel") },
        { "ViewActivityLog1", 4132, 1, dialogWas("frmActivityLog") },
        { "ChangePassword1", 0, 3, dialogWas("NewPasswordDlg") },
        { "Preferences1", 4265, 2, [](FileMenuTest& t) { return t.preferences.shown == 1; } },
        { "ManageConnections1", 4931, 2,
            [](FileMenuTest& t) { return t.neighbours.cloud.calls.contains("ShowCloudForm"); } },
    };
    for (const Command& command : commands) {
        for (int priv : { PrivFull, PrivPartial, PrivViewOnly }) {
            SCOPED_TRACE(std::string(command.item) + " AdminPriv " + std::to_string(priv));
            // Every recorder is reset so each command and level is judged only on its own run.
            boxes.Clear();
            dialogs.clear();
            preferences.shown = 0;
            neighbours.cloud.calls.clear();
            // Every box in this loop is answered No, so a command that asks a question before
            // acting gets No.
            boxes.Answer(vcl::mrNo);
            form.AdminPriv = priv;
            form.Item(command.item)->trigger();
            // Levels compare as numbers: a level below the command's lowestRefused must open the
            // command, any other must give only the refusal built from the command's id.
            if (priv < command.lowestRefused) {
                EXPECT_TRUE(command.opened(*this)) << boxes.Texts().join('|').toStdString();
            } else {
                // The refusal must be the only box, and no dialog may have run.
                EXPECT_EQ(boxes.Texts(), QStringList { Refusal(command.refusal) });
                EXPECT_TRUE(dialogs.isEmpty());
            }
        }
    }
    // The handlers check by themselves, also when called directly.
    form.AdminPriv = PrivPartial;
    boxes.Clear();
    form.SystemRestore1Click();
    form.ImportData1Click();
    // Both handlers refuse PrivPartial on their own, in call order, one box each.
    EXPECT_EQ(boxes.Texts(), (QStringList { Refusal(4929), Refusal(4930) }));
    // Nothing reached the transactions recorder and nothing asked to end the program.
    EXPECT_TRUE(neighbours.transactions.calls.isEmpty());
    EXPECT_EQ(terminated, 0);
}

// For restore and import, with a backup dialog that succeeds or fails, checks the two boxes, that
// timers, the locations table and the watchers stop, the dialog mode, the log line only on
// success, and a single termination.
TEST_F(FileMenuTest, RestoreAndImportStopEverythingAndEndTheProgramLoggingOnlyWhatWorked)
{
    struct Case {
        bool import;
        bool worked;
        int question;
        int closing;
    };
    // Each case pairs the question id with the closing id, and the closing depends on the outcome:
    // restore ends with 18 or 19, import with 4612 or 4613.
    for (const Case& c : { Case { false, true, 17, 18 }, Case { false, false, 17, 19 }, Case { true, true, 4606, 4612 },
             Case { true, false, 4606, 4613 } }) {
        SCOPED_TRACE(std::to_string(c.import) + std::to_string(c.worked));
        form.AdminPriv = PrivFull;
        // Reset for each case, since the case before leaves ShuttingDown set.
        form.ShuttingDown = false;
        terminated = 0;
        boxes.Clear();
        neighbours.activityLog.lines.clear();
        neighbours.transactions.calls.clear();
        neighbours.cardReplies.calls.clear();
        neighbours.configReplies.calls.clear();
        // The backup recorder reports this value as the dialog's result.
        neighbours.backup.systemBackupResult = c.worked;
        // Timers and the locations table are switched on first so the test can see the handler
        // switch them off.
        for (vcl::TTimer* timer : { form.Timer1, form.tmrConnectLast, form.tmrReconnect })
            timer->SetEnabled(true);
        dm->ApllLocations.Open();
        // Yes to the question lets the handler go on to the dialog.
        boxes.Answer(vcl::mrYes);
        c.import ? form.ImportData1Click() : form.SystemRestore1Click();

        EXPECT_EQ(boxes.Texts(), (QStringList { LoadLangString(c.question), LoadLangString(c.closing) }));
        for (vcl::TTimer* timer : { form.Timer1, form.tmrConnectLast, form.tmrReconnect })
            EXPECT_FALSE(timer->Enabled());
        EXPECT_FALSE(dm->ApllLocations.Active());
        // The watch stops before the dialog opens; the number after ShowSystemBackup is the mode,
        // 1 for restore and 2 for import, where a backup uses 0.
        EXPECT_EQ(neighbours.transactions.calls,
            (QStringList { "StopTransactionWatch", QString("ShowSystemBackup %1").arg(c.import ? 2 : 1) }));
        EXPECT_TRUE(neighbours.cardReplies.calls.contains("StopAutomationMailbox"));
        EXPECT_TRUE(neighbours.configReplies.calls.contains("StopTimeDateClock"));
        // A log line is written only when the dialog reports success.
        EXPECT_EQ(neighbours.activityLog.lines, c.worked ? QStringList { LoadLangString(547) } : QStringList());
        // Termination is requested once and ShuttingDown is set, whatever the dialog returned.
        EXPECT_EQ(terminated, 1);
        EXPECT_TRUE(form.ShuttingDown);
    }
}

// Runs the backup twice on PrivPartial, failing then succeeding, without clearing the recorders
// between passes.
TEST_F(FileMenuTest, TheBackupCountsAsDoneOnlyWhenTheDialogRanAndWorked)
{
    form.AdminPriv = PrivPartial;
    for (bool worked : { false, true }) {
        neighbours.backup.systemBackupResult = worked;
        form.Timer1->SetEnabled(true);
        boxes.Answer(vcl::mrYes);
        form.SystemBackup1Click();
        // The timer is stopped in both outcomes.
        EXPECT_FALSE(form.Timer1->Enabled());
        EXPECT_EQ(form.BackupDone, worked);
        // The log is not cleared between passes, so the failing first pass must leave it empty for
        // the second pass to see exactly one line.
        EXPECT_EQ(neighbours.activityLog.lines, worked ? QStringList { LoadLangString(529) } : QStringList());
    }
    // Both passes opened the backup dialog in mode 0.
    EXPECT_EQ(neighbours.transactions.calls, (QStringList { "ShowSystemBackup 0", "ShowSystemBackup 0" }));
}

TEST_F(FileMenuTest, OnAServerTheBackupGoesIntoTheBackupFolderAndRestoreUsesTheDialog)
{
    // Needs a reachable database server; otherwise the test is skipped with the server's reason.
    PgServer& server = PgServer::Instance();
    if (!server.Available())
        GTEST_SKIP() << "Remote backend skipped: " << server.Reason().toStdString();
    // A second data module on a fresh server database replaces the global for this test; the last
    // line points DM back at the fixture's module before this one is freed.
    std::unique_ptr<TDM> remote = OpenDataModule(folder.path(), server.NewDatabase());
    DM = remote.get();
    form.AdminPriv = PrivPartial;
    // The expected backup folder is this path with Backup appended, which is why it ends in a
    // slash.
    form.DatabaseFolder = folder.path() + "/";
    form.SystemBackup1Click();
    const QString path = folder.path() + "/Backup";
    // The only box is the success text followed by the folder path.
    EXPECT_EQ(boxes.Texts(), QStringList { LoadLangString(4434) + path });
    EXPECT_TRUE(QFileInfo(QDir(path).filePath(ads::kServerBackupFileName)).isFile());
    // After a server backup the busy flag and progress bar are off, BackupDone stays false and the
    // backup dialog is never opened.
    EXPECT_FALSE(form.BulkOperationBusy);
    EXPECT_FALSE(form.jobProgress->isVisible());
    EXPECT_FALSE(form.BackupDone);
    EXPECT_TRUE(neighbours.transactions.calls.isEmpty());

    // A backup folder that cannot be made: the failure is shown and logged, nothing counts as done.
    boxes.Clear();
    // A plain file named blocked stands where the folder must go, so blocked/Backup cannot be
    // created.
    folder.write("blocked", "a file");
    form.DatabaseFolder = folder.path() + "/blocked/";
    form.SystemBackup1Click();
    ASSERT_EQ(boxes.Texts().size(), 1);
    // The failure box starts with the error text and a newline, with the detail after it.
    EXPECT_TRUE(boxes.Texts()[0].startsWith(LoadLangString(211) + "\n")) << boxes.Texts()[0].toStdString();
    ASSERT_EQ(neighbours.activityLog.lines.size(), 1);
    EXPECT_TRUE(neighbours.activityLog.lines[0].startsWith(LoadLangString(211)));
    EXPECT_FALSE(form.BulkOperationBusy);
    EXPECT_FALSE(form.BackupDone);

    // Restore and import go through the backup dialog, as on a Local database.
    for (const bool import : { false, true }) {
        form.AdminPriv = PrivFull;
        neighbours.transactions.calls.clear();
        boxes.Answer(vcl::mrYes);
        import ? form.ImportData1Click() : form.SystemRestore1Click();
        EXPECT_TRUE(neighbours.transactions.calls.contains(QString("ShowSystemBackup %1").arg(import ? 2 : 1)));
    }
    // Puts the global back on the fixture's module while remote still exists.
    DM = dm.get();
}

// Print must choose its report from the focused tree node or list row, and with neither focused,
// from the page of the selected location.
TEST_F(FileMenuTest, PrintGoesByTheFocusedNodeOrRowElseByThePageShown)
{
    RecordingReports reports;
    // The form is shown and activated so that setFocus takes effect and the focus widget is the
    // view.
    form.show();
    form.activateWindow();
    auto* tree = form.QVTreeView;
    auto* location = new QTreeWidgetItem(tree, { "Main" });
    auto* transactions = new QTreeWidgetItem(location, { "Transactions" });
    auto* list = new QTreeWidgetItem(form.QVListView, { "Users" });
    struct Case {
        const char* name;
        std::function<void()> arrange;
        QStringList calls;
    };
    // Tags the item with a node kind, expands the tree so a child item can be current, makes it
    // current and focuses the tree.
    const auto focusTree = [&](QTreeWidgetItem* item, int image) {
        SetExplorerNodeKind(item, image);
        tree->expandAll();
        tree->setCurrentItem(item);
        tree->setFocus();
    };
    const Case cases[] = {
        { "tree on a location", [&] { focusTree(location, LocationNodeKind); }, { "SystemReport" } },
        { "tree on transactions", [&] { focusTree(transactions, TransactionsNodeKind); }, { "TransactionReport" } },
        { "list on users",
            [&] {
                SetExplorerNodeKind(list, UsersNodeKind);
                form.QVListView->setCurrentItem(list);
                form.QVListView->setFocus();
            },
            { "UserReport" } },
        { "Time Date page", [&] { form.SelectedLocation = "Time Date"; }, QStringList() },
        { "Users page", [&] { form.SelectedLocation = "Users"; }, { "UserReport" } },
        { "Transactions page", [&] { form.SelectedLocation = "Transactions"; }, { "TransactionReport" } },
        { "a location's list", [&] { form.SelectedLocation = "Main"; }, { "SystemReport" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the focus left by the previous case so only this case's arrangement decides.
        if (QWidget* focused = QApplication::focusWidget())
            focused->clearFocus();
        c.arrange();
        // Lets the focus events arrive before Print reads the focus.
        QApplication::processEvents();
        reports.calls.clear();
        form.Print1Click();
        EXPECT_EQ(reports.calls, c.calls);
    }
}

// Each report menu item must be enabled and call exactly its report; the Users toolbar's print
// button must call the user report.
TEST_F(FileMenuTest, ReportCommandsAreEnabledAndOpenTheirReportFromEveryPlace)
{
    const std::pair<const char*, const char*> commands[] = { { "UserReport1", "UserReport" }, { "UserReport2", "UserReport" },
        { "UserReport3", "UserReport" }, { "UserDetailReport1", "UserDetailReport" },
        { "UserDetailReport2", "UserDetailReport" }, { "UserDetailReport3", "UserDetailReport" },
        { "transPrintPop", "TransactionReport" } };
    RecordingReports reports;
    for (const auto& [name, call] : commands) {
        SCOPED_TRACE(name);
        reports.calls.clear();
        ASSERT_NE(form.Item(name), nullptr);
        EXPECT_TRUE(form.Item(name)->isEnabled());
        form.Item(name)->trigger();
        EXPECT_EQ(reports.calls, QStringList { call });
    }
    auto* printUsers = form.UsersToolBar->findChild<QToolButton*>("ToolButton6");
    ASSERT_NE(printUsers, nullptr);
    EXPECT_TRUE(printUsers->isEnabled());
    reports.calls.clear();
    printUsers->click();
    EXPECT_EQ(reports.calls, QStringList { "UserReport" });
}

TEST_F(FileMenuTest, ViewItemsShowAndHideTheBarsAndPanes)
{
    form.show();
    // One trigger hides all three toolbars.
    form.Item("Toolbars1")->trigger();
    for (QToolBar* bar : { form.MainToolBar, form.UsersToolBar, form.TransToolBar })
        EXPECT_TRUE(bar->isHidden()) << bar->objectName().toStdString();
    // StatusBars1 toggles: the first trigger hides both status bars, the second shows the main one
    // again.
    form.Item("StatusBars1")->trigger();
    EXPECT_TRUE(form.QVStatusBar->isHidden());
    EXPECT_TRUE(form.UsersStatusBar->isHidden());
    form.Item("StatusBars1")->trigger();
    EXPECT_FALSE(form.QVStatusBar->isHidden());
    // Triggering a checkable action toggles its check state, so checking it first makes the
    // trigger uncheck it and turn the transactions view off.
    form.Item("TransactionsViewMenu")->setChecked(true);
    form.Item("TransactionsViewMenu")->trigger();
    EXPECT_FALSE(form.ShowTransView);
    // From its initial state one trigger turns network messages on.
    form.Item("NetworkMessagesMenu")->trigger();
    EXPECT_TRUE(form.ShowNetMessages);
}

TEST_F(FileMenuTest, HelpShowsTheDealerTheManualAndTheVersion)
{
    // Only the name and web entries are written under the form's root section.
    vcl::Registry::WriteString(form.RootSection, "DealerName", "Fenwick Doors");
    vcl::Registry::WriteString(form.RootSection, "DealerWeb", "J-42");
    form.Dealer1Click();
    // The four labels between name and web end with ": " and an empty value, as nothing was
    // written for them.
    EXPECT_EQ(boxes.Texts(), QStringList { LoadLangString(4018) + ": Fenwick Doors\n\n" + LoadLangString(4019) + ": \n"
                                 + LoadLangString(4020) + ": \n" + LoadLangString(4021) + ": \n" + LoadLangString(4022)
                                 + ": \n" + LoadLangString(4023) + ": J-42" });

    // Without the manual the operator is told in each language; nothing is started.
    form.ProgramFolder = folder.path() + "/";
    // LanguageOffset selects each language's block of strings; each must show one box naming the
    // missing manual's full path in the program folder.
    for (int language = 0; language < LanguageCount; ++language) {
        SCOPED_TRACE(language);
        LanguageOffset = language * LanguageBlockSize;
        boxes.Clear();
        form.Item("Contents1")->trigger();
        ASSERT_EQ(boxes.Texts().size(), 1);
        EXPECT_EQ(boxes.Texts()[0], LoadLangString(4967) + QDir(folder.path()).filePath("TALVEX 6.20 Manual.pdf"));
        // The text must exist in every language, not only in the first.
        EXPECT_FALSE(LoadLangString(4967).isEmpty());
    }
    // Back to the first language for the about box below.
    LanguageOffset = 0;

    QString version;
    // This time the dialog is shown so its Version label can be read, then accepted.
    form.ExecMenuDialog = [&](QDialog& dialog) {
        dialog.show();
        version = dialog.findChild<QLabel*>("Version")->text();
        return int(QDialog::Accepted);
    };
    form.Item("About1")->trigger();
    // The label must end with a space and the application version.
    EXPECT_TRUE(version.endsWith(" " + QApplication::applicationVersion())) << version.toStdString();
}
