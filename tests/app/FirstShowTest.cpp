// The program's first show, its Connect and Disconnect from the tool bar and its close, started as the
// program starts, on a temporary database with real forms offscreen and two simulated converters.
#include "app/Startup.h"

#include "ScriptedAdministrator.h"

#include "comm/MessageTypes.h"
#include "comm/NetMessage.h"
#include "comm/TQVProtocolForm.h"
#include "config/TimeDateForm.h"
#include "data/LocationRows.h"
#include "data/DataModule.h"
#include "data/OldLayout.h"
#include "explorer/ExplForm.h"
#include "mainwin/MainForm.h"
#include "cards/TagUserForm.h"
#include "services/NeighbourServices.h"
#include "services/SiteTreeNodes.h"
#include "services/TransactionServices.h"
#include "sim/PanelBus.h"
#include "sim/PanelGateway.h"
#include "sim/TcpPanelSimulator.h"
#include "support/TempFolder.h"
#include "texts/LangStrings.h"
#include "widgets/JobDialog.h"

#include "platform/ads/Table.h"
#include "platform/vcl/AppPaths.h"
#include "platform/vcl/Clock.h"
#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Registry.h"
#include "platform/vcl/Timer.h"
#include "platform/vcl/Wait.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <QTextStream>
#include <QToolButton>
#include <QTreeWidget>
#include <chrono>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace std::chrono_literals;

namespace {

// Starts the program the way it really starts, on a temporary database with its forms offscreen,
// then checks the first show, connecting and disconnecting a location, the clock tick, the
// ordinary close and the emergency stop. The fixture points the program at a new database, clears
// the stored last location and the grid layout and autoCmds.ini files, and replaces StartProgram
// so that launched programs are only recorded in started. AddLocation writes one location with two
// groups, each pointing at its own TCP converter simulator on a local port over the shared bus.
// Message boxes are recorded and answered from queued answers.
constexpr char Location[] = "O'Brien's";
// Set on the simulated bus and stored with the location, so the panels and the database agree on
// it.
constexpr char Password[] = "Secret1";

// The transaction store as a part that fails at the first show.
struct FailingStore : TransactionServices {
    void CloseLiveTransactionWindow() override { }
    void ClearLocationInOut(const QString&) override { }
    void OpenTransactionTables() override { }
    void ResetRealTimeSequences() override { }
    void InitTransactionView() override { throw std::runtime_error("transaction view broken"); }
};

class FirstShowTest : public ::testing::Test {
protected:
    FirstShowTest()
    {
        qputenv("TALVEX_DATABASE", database.path().toUtf8());
        qputenv("TALVEX_ADMIN_PASSWORD", "scripted");
        instanceName = QString("FirstShowTest-%1").arg(QCoreApplication::applicationPid());
        for (const char* name : { "lastLocation" })
            vcl::Registry::DeleteValue("Com", name);
        vcl::Registry::WriteString("Administration", "Operator", "ADMIN");
        vcl::Registry::Flush();
        // Without these files the first show has to create autoCmds.ini and the grids start with
        // no saved column layout.
        for (const char* file : { "transViewColumnSettings", "transColumnSettings", "usersColumnSettings", "autoCmds.ini" })
            QFile::remove(vcl::WritableFileBesideProgram(file));
    }
    ~FirstShowTest() override
    {
        qunsetenv("TALVEX_DATABASE");
        qunsetenv("TALVEX_ADMIN_PASSWORD");
        // Cleared so that a FailingStore living on a test's stack is not left installed after it
        // is destroyed.
        Neighbours.Transactions = nullptr;
    }

    // StartProgram is replaced in the start's callback so any launched program is appended to
    // started instead of run, and reported as started; the optional hook then gets the same form.
    TStartResult Start(TTalvexProgram& program, const std::function<void(TQVMainForm&)>& hook = {})
    {
        return startAsAdministrator(program, instanceName, [this, hook](TQVMainForm& form) {
            form.StartProgram = [this](const QString& program) {
                started << program;
                return true;
            };
            if (hook)
                hook(form);
        });
    }

    // The location with two connection groups, each behind a simulated converter.
    void AddLocation(bool lockdown = false)
    {
        bus.SetPassword(Password);
        ads::TAdsConnection connection;
        ConnectAsAdministrator(connection, database.path());
        // With lockdown on, the location enables it and names "All Readers" as its default
        // lockdown group; otherwise that group is empty.
        AppendLocationWithFixedGroups(connection, Location, Password,
            { { "AUTO_LOGIN", false }, { "LD_ENBL", lockdown }, { "DEF_LD_GRP", lockdown ? "All Readers" : "" } });
        for (const char* group : { "North", "South" }) {
            sim::PanelGateway::Script script;
            script.banner = "GATEWAY IS ON";
            gateways.push_back(std::make_unique<sim::PanelGateway>(script));
            converters.push_back(std::make_unique<sim::TcpPanelSimulator>(bus));
            converters.back()->SetFrontEnd(gateways.back().get());
            // GRP_NODE 0 is the value GroupRows filters on; the port is the converter's own, so
            // connecting the group reaches that simulator.
            AppendRow(connection, "GROUPS.DBF",
                { { "GROUP_ID", group }, { "LOCATION", Location }, { "GRP_NODE", 0 }, { "SEND_OK", true },
                    { "CON_TYPE", 2 }, { "TCP_ADDR", "127.0.0.1" },
                    { "TCP_PORT", QString::number(converters.back()->Port()) } });
        }
    }

    // Lists the location's node 0 groups in table order as name and CONNECTED flag, for example
    // "North|1" once North is connected.
    QStringList GroupRows()
    {
        QStringList rows;
        ads::TAdsTable groups(DM->TalvexConnection, "GROUPS.DBF");
        groups.Open();
        for (groups.First(); !groups.Eof(); groups.Next())
            if (groups.FieldByName("GRP_NODE").AsInteger() == 0 && groups.FieldByName("LOCATION").AsString() == Location)
                rows << groups.FieldByName("GROUP_ID").AsString() + "|"
                        + QString::number(groups.FieldByName("CONNECTED").AsBool());
        return rows;
    }

    TempFolder database;
    QString instanceName;
    ScriptedAdministratorStart startAsAdministrator;
    QStringList started;
    vcl::MessageBoxRecorder boxes;
    sim::PanelBus bus;
    std::vector<std::unique_ptr<sim::PanelGateway>> gateways;
    // converters[i] fronts gateways[i] through a plain pointer; being declared later, the
    // converters are destroyed before the gateways and the bus they use.
    std::vector<std::unique_ptr<sim::TcpPanelSimulator>> converters;
};

} // namespace

TEST_F(FirstShowTest, ConnectFromTheToolBarDisconnectAndTheNextStartConnectsTheLastLocationByItself)
{
    {
        // A first start and close inside its own block sets up the database before AddLocation
        // writes to it.
        TTalvexProgram first;
        ASSERT_EQ(Start(first), TStartResult::Running);
    }
    AddLocation();
    {
    TTalvexProgram program;
    ASSERT_EQ(Start(program), TStartResult::Running) << boxes.Texts().join('\n').toStdString();
    TQVMainForm& form = *program.MainForm;

    // The first show built the tree, started the one engine and armed nothing: no last location yet.
    EXPECT_TRUE(form.NetworkComStarted);
    EXPECT_EQ(form.ProtocolEngine, program.Engine.get());
    EXPECT_EQ(program.Explorer->Engine(), program.Engine.get());
    QTreeWidgetItem* node = program.Explorer->FindLocationNode(Location);
    ASSERT_TRUE(node);
    EXPECT_EQ(form.QVTreeView->topLevelItem(0)->text(0), "TALVEX");
    EXPECT_FALSE(form.ConnectLastPending);
    EXPECT_FALSE(form.tmrConnectLast->Enabled());
    EXPECT_FALSE(form.Timer1->Enabled());
    EXPECT_EQ(form.RzStatusPane3->text(), LoadLangString(5));
    EXPECT_TRUE(QFile::exists(vcl::FileBesideProgram("autoCmds.ini")));

    // Selecting the node and updating the explorer's selection is what enables Connect; the OK is
    // queued because connecting asks to continue first.
    form.QVTreeView->setCurrentItem(node);
    program.Explorer->UpdateExplorerSelection();
    auto* connect = form.findChild<QToolButton*>("btnConnect");
    ASSERT_TRUE(connect && connect->isEnabled());
    boxes.Answer(vcl::mrOk);
    connect->click();

    EXPECT_EQ(boxes.Texts(), QStringList { "Connecting to location 'O'Brien's', continue?" });
    EXPECT_EQ(ConnectedLocationNode, node);
    // Both groups are marked connected in GROUPS.DBF, and below each converter sees its link and
    // the location row is marked too.
    EXPECT_EQ(GroupRows(), (QStringList { "North|1", "South|1" }));
    EXPECT_EQ(NodeStateImage(node), ConnectedLocationStateImage);
    EXPECT_EQ(form.RzStatusPane3->text(), "Connected : O'Brien's");
    EXPECT_TRUE(form.Timer1->Enabled());
    for (auto& converter : converters)
        EXPECT_TRUE(converter->WaitForConnected(5s));
    ads::TAdsTable locations(DM->TalvexConnection, "LOCATIONS.DBF");
    locations.Open();
    ASSERT_TRUE(locations.Locate("LOCATION", { Location }));
    EXPECT_TRUE(locations.FieldByName("CONNECTED").AsBool());

    // A reader's report reaches the pump through the first link.
    sim::Bytes report(comm::MaxReceivedMessageLength, 0);
    // The buffer starts at the largest accepted message length; when the length rule reads a
    // length from these bytes the report is cut to it, otherwise to 8 bytes, and it goes out
    // through the first converter.
    report[0] = comm::PcNode, report[1] = 5, report[3] = comm::MessageType::DoorStateReport;
    const comm::LengthVerdict verdict = comm::MessageLengthRule([&](std::size_t k) { return report[k]; }, 64);
    report.resize(verdict.kind == comm::LengthVerdict::Length ? verdict.length : 8);
    ASSERT_TRUE(converters[0]->SendMessage(report));
    // ConnectionSlots[0] is the first link's slot, so a count above zero shows the report was
    // pumped through it.
    EXPECT_TRUE(vcl::WaitUntil([&] { return form.ConnectionSlots[0].MessageCount > 0; }, 10000, true));

    // Disconnect from its menu item, Yes.
    boxes.Clear();
    boxes.Answer(vcl::mrYes);
    form.Item("Disconnect1")->trigger();
    EXPECT_EQ(boxes.Texts(), QStringList { "Disconnect location: O'Brien's?" });
    EXPECT_EQ(ConnectedLocationNode, nullptr);
    EXPECT_EQ(GroupRows(), (QStringList { "North|0", "South|0" }));
    for (auto& converter : converters)
        EXPECT_TRUE(converter->WaitForDisconnected(5s));

    // Connected again, then closed: the location is stored and released.
    boxes.Clear();
    boxes.Answer(vcl::mrOk);
    // Connected again so that the close has a connected location to store and release.
    connect->click();
    ASSERT_EQ(ConnectedLocationNode, node);
    // The close asks for a backup first; No goes on closing.
    boxes.Answer(vcl::mrNo);
    form.close();
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(boxes.Texts().contains(LoadLangString(4012)));
    // The close stored the location it found connected as lastLocation and wrote the operator
    // name.
    EXPECT_EQ(vcl::Registry::ReadString("Com", "lastLocation"), Location);
    EXPECT_EQ(vcl::Registry::ReadString("Administration", "Operator"), "ADMIN");
    EXPECT_EQ(GroupRows(), (QStringList { "North|0", "South|0" }));
    }

    // The next start connects it one second after its first show.
    TTalvexProgram again;
    ASSERT_EQ(Start(again), TStartResult::Running);
    // With a location stored by the previous close, the start selects its node and arms
    // tmrConnectLast with an interval of 1000, which then connects both groups.
    EXPECT_TRUE(again.MainForm->ConnectLastPending);
    EXPECT_TRUE(again.MainForm->tmrConnectLast->Enabled());
    EXPECT_EQ(again.MainForm->tmrConnectLast->Interval(), 1000);
    EXPECT_EQ(SelectedLocationNode, again.Explorer->FindLocationNode(Location));
    EXPECT_TRUE(vcl::WaitUntil([&] { return ConnectedLocationNode != nullptr; }, 10000, true));
    EXPECT_EQ(GroupRows(), (QStringList { "North|1", "South|1" }));
}

// Door Status and Lockdown act on the connected location: each shows only while one is connected, and
// then only with the door status feature on or the location's lockdown set up.
TEST_F(FirstShowTest, DoorStatusAndLockdownShowOnlyWhileTheirCommandsCanRun)
{
    {
        TTalvexProgram first;
        ASSERT_EQ(Start(first), TStartResult::Running);
    }
    AddLocation(true);
    // Each pass writes DSFunctionOn before starting, so that start reads the value of its pass.
    for (const bool feature : { true, false }) {
        SCOPED_TRACE(feature);
        vcl::Registry::WriteBool("Preferences", "DSFunctionOn", feature);
        vcl::Registry::Flush();
        TTalvexProgram program;
        ASSERT_EQ(Start(program), TStartResult::Running);
        TQVMainForm& form = *program.MainForm;
        const auto shown = [&](const char* name) { return ToolButtonVisible(form.findChild<QToolButton*>(name)); };
        EXPECT_FALSE(shown("btnDoorStatus"));
        EXPECT_FALSE(shown("btnLockdown"));
        form.QVTreeView->setCurrentItem(program.Explorer->FindLocationNode(Location));
        program.Explorer->UpdateExplorerSelection();
        boxes.Answer(vcl::mrOk);
        form.findChild<QToolButton*>("btnConnect")->click();
        ASSERT_NE(ConnectedLocationNode, nullptr);
        EXPECT_EQ(shown("btnDoorStatus"), feature);
        // Lockdown shows in both passes because AddLocation(true) enabled it for the location;
        // only Door Status follows the feature.
        EXPECT_TRUE(shown("btnLockdown"));
        boxes.Answer(vcl::mrYes);
        form.Item("Disconnect1")->trigger();
        ASSERT_EQ(ConnectedLocationNode, nullptr);
        EXPECT_FALSE(shown("btnDoorStatus"));
        EXPECT_FALSE(shown("btnLockdown"));
        // No answers the backup question the close asks, letting it go on closing.
        boxes.Answer(vcl::mrNo);
        form.close();
    }
    // Removed so later tests start without the feature value.
    vcl::Registry::DeleteValue("Preferences", "DSFunctionOn");
}

TEST_F(FirstShowTest, FirstShowFollowsTheRightsAndAFailingPartLeavesTheEngineRunning)
{
    struct Case {
        const char* name;
        int expPriv, userPriv, transPriv;
        bool usersMenu, transactionsMenu, bottomPane;
        QString page;
    };
    const Case cases[] = {
        // The last (here the first) location is selected and its list shown.
        { "full rights", PrivFull, PrivFull, PrivFull, true, true, true, "List View" },
        { "views only", PrivViewOnly, PrivViewOnly, PrivViewOnly, true, true, true, "Users" },
        { "card holders only", PrivNone, PrivFull, PrivNone, true, false, false, "Users" },
        { "nothing", PrivNone, PrivNone, PrivNone, false, false, false, "List View" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FailingStore store;
        TTalvexProgram program;
        // The hook installs the failing store while the start runs its own first show, and it is
        // removed once the start returns.
        ASSERT_EQ(Start(program,
                      [&](TQVMainForm&) {
                          Neighbours.Transactions = &store;
                      }),
            TStartResult::Running);
        Neighbours.Transactions = nullptr;
        TQVMainForm& form = *program.MainForm;
        // The rights are set by the creation; the first show is run again on them as this case sets them.
        form.ExpPriv = c.expPriv, form.UserPriv = c.userPriv, form.TransPriv = c.transPriv;
        // Cleared so that finding it true again shows this FormShow started the engine despite the
        // throw.
        form.NetworkComStarted = false;
        Neighbours.Transactions = &store;
        form.FormShow();
        Neighbours.Transactions = nullptr;
        EXPECT_EQ(form.Menu("Tags1")->menuAction()->isVisible(), c.usersMenu);
        EXPECT_EQ(form.Menu("Transactions1")->menuAction()->isVisible(), c.transactionsMenu);
        EXPECT_EQ(!form.DebugPanel->isHidden(), c.bottomPane);
        EXPECT_EQ(form.SelectedLocation, c.page);
        // The broken transaction view was reported and the rest ran: tree, engine.
        EXPECT_TRUE(form.NetworkComStarted);
        EXPECT_EQ(form.QVTreeView->topLevelItem(0)->text(0), "TALVEX");
        // ACTV_LOG holds the thrown message among its ACTION texts, which is how the failure was
        // reported.
        ads::TAdsTable log(DM->TalvexConnection, "ACTV_LOG");
        log.Open();
        bool logged = false;
        for (log.First(); !log.Eof(); log.Next())
            logged = logged || log.FieldByName("ACTION").AsString().contains("transaction view broken");
        EXPECT_TRUE(logged);
        // No autoCmds.ini or layouts before: the file is made, the grids keep their columns, nothing is asked.
        EXPECT_TRUE(QFile::exists(vcl::FileBesideProgram("autoCmds.ini")));
        // No box at all: the failure went to the log, not to a message.
        EXPECT_TRUE(boxes.Shown().empty()) << boxes.Texts().join('\n').toStdString();
    }
}

// The program clock's tick, as start-up wires it, keeps the time-and-date page and the warning button
// alive.
TEST_F(FirstShowTest, TheClockTickShowsThePageClockAndBlinksAWaitingWarning)
{
    TTalvexProgram program;
    ASSERT_EQ(Start(program), TStartResult::Running);
    TQVMainForm& form = *program.MainForm;
    // The test clock fixes the time, so the expected text is the locale's short date, two spaces
    // and the time.
    vcl::TestClock clock(QDateTime(QDate(2025, 3, 5), QTime(14, 7, 42)));
    const QString shown = QLocale().toString(QDate(2025, 3, 5), QLocale::ShortFormat) + "  14:07:42";

    // On another page the tick leaves the time and date label empty.
    form.ShowSitePage("List View", true);
    frmTimeDate->Timer1Timer();
    EXPECT_EQ(form.pnlTimeDate->text(), "");
    form.ShowSitePage("Time Date", true);
    frmTimeDate->Timer1Timer();
    EXPECT_EQ(form.pnlTimeDate->text(), shown);

    // Hidden, the warning button does not blink; once a warning waits, each tick changes its picture.
    ASSERT_FALSE(ToolButtonVisible(form.btnWarning));
    const qint64 first = form.btnWarning->icon().cacheKey();
    frmTimeDate->Timer1Timer();
    EXPECT_EQ(form.btnWarning->icon().cacheKey(), first);
    form.AddWarning("Reader record find failure!", false);
    QList<bool> dim;
    // Each tick follows one second of clock time; after three the label reads 14:07:45, 42 plus 3
    // seconds, and the dim flag alternates starting from true.
    for (int tick = 0; tick < 3; ++tick) {
        clock.Advance(1000);
        frmTimeDate->Timer1Timer();
        dim << form.WarningBlinkDim;
    }
    EXPECT_EQ(dim, (QList<bool> { true, false, true }));
    EXPECT_NE(form.btnWarning->icon().cacheKey(), first);
    EXPECT_EQ(form.pnlTimeDate->text(), QLocale().toString(QDate(2025, 3, 5), QLocale::ShortFormat) + "  14:07:45");
    // Read, the warning goes and the button is back in its first picture.
    form.btnWarningClick();
    frmTimeDate->Timer1Timer();
    EXPECT_FALSE(form.WarningBlinkDim);
}

TEST_F(FirstShowTest, CloseSequences)
{
    // Each case gives the state before the close, the queued answers, and what the close must
    // show, do and leave: the boxes in order, whether the window closed, backups run, programs
    // started and whether a card send began.
    struct Case {
        const char* name;
        bool unsentChanges;
        bool backupHandler;
        int adminPriv;
        int dbUtilCount; // before the close
        QString utility; // Config/DatabaseUtility
        bool layoutsWritable;
        std::vector<int> answers;
        QStringList boxes;
        bool closed;
        QStringList backups;
        QStringList started;
        bool sendStarted = false;
    };
    const QString unwritable = LoadLangString(4882);
    // No changes wait in an answer table, so the close offers the full send, which asks once more.
    const QString sendAll = LoadLangString(373) + ": " + Location + " - " + LoadLangString(368);
    // A dbUtilCount of 20 makes the close ask text 4546; Yes then starts the configured utility
    // through StartProgram, or shows 4884 when none is set, and the stored count goes back to 0.
    const Case cases[] = {
        { "plain close", false, false, PrivFull, 3, {}, true, {}, {}, true, {}, {} },
        { "unsent changes, Yes", true, false, PrivFull, 3, {}, true, { vcl::mrYes, vcl::mrYes },
            { LoadLangString(330), sendAll }, false, {}, {}, true },
        { "unsent changes, Yes, the full send declined", true, false, PrivFull, 3, {}, true,
            { vcl::mrYes, vcl::mrNo }, { LoadLangString(330), sendAll }, false, {}, {}, false },
        { "unsent changes, No", true, false, PrivFull, 3, {}, true, { vcl::mrNo }, { LoadLangString(330) }, true,
            {}, {} },
        { "no backup handler, no question", false, false, PrivFull, 3, {}, true, {}, {}, true, {}, {} },
        { "backup, Yes", false, true, PrivFull, 3, {}, true, { vcl::mrYes }, { LoadLangString(4012) }, true,
            { "backup" }, {} },
        { "backup, Cancel", false, true, PrivFull, 3, {}, true, { vcl::mrCancel }, { LoadLangString(4012) },
            false, {}, {} },
        { "backup not for a view-only operator", false, true, PrivViewOnly, 3, {}, true, {}, {}, true, {}, {} },
        { "20th close with a utility", false, false, PrivFull, 20, "/opt/dbutil", true, { vcl::mrYes },
            { LoadLangString(4546) }, true, {}, { "/opt/dbutil" } },
        { "20th close without a utility", false, false, PrivFull, 20, {}, true, { vcl::mrYes },
            { LoadLangString(4546), LoadLangString(4884) }, true, {}, {} },
        { "unwritable layouts", false, false, PrivFull, 3, {}, false, {}, {}, true, {}, {} },
    };
    {
        TTalvexProgram first;
        ASSERT_EQ(Start(first), TStartResult::Running);
    }
    AddLocation();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty utility is written for the cases without one, so a value from an earlier case
        // cannot carry over.
        vcl::Registry::WriteString("Config", "DatabaseUtility", c.utility);
        const QString layout = vcl::WritableFileBesideProgram("transColumnSettings");
        QFile::remove(layout);
        if (!c.layoutsWritable)
            QDir().mkpath(layout); // a folder where the file belongs
        TTalvexProgram program;
        ASSERT_EQ(Start(program), TStartResult::Running);
        TQVMainForm& form = *program.MainForm;
        QStringList backups;
        // With no handler the close asks no backup question, as the no backup handler case checks.
        if (c.backupHandler)
            form.SystemBackup1Click = [&] { backups << "backup"; };
        else
            form.SystemBackup1Click = nullptr;
        form.AdminPriv = c.adminPriv;
        form.DbUtilCount = c.dbUtilCount;
        program.CardHolders->UsersChanged = c.unsentChanges;
            // The location is selected and connected directly through the explorer before each
            // close.
            SelectedLocationNode = program.Explorer->FindLocationNode(Location);
        boxes.Answer(vcl::mrOk);
        program.Explorer->Connect1Click();
        ASSERT_TRUE(ConnectedLocationNode);
        // Overwritten so a close that stops leaves this text, while one that goes on replaces it
        // with the connected location.
        vcl::Registry::WriteString("Com", "lastLocation", "before the close");
        boxes.Clear();
        started.clear();
        // Answers are queued in the order the close asks its questions.
        for (int answer : c.answers)
            boxes.Answer(answer);

        form.close();

        QStringList shown = boxes.Texts();
        // The unwritable layout shows one box whose text begins with 4882; it is removed so the
        // rest compares like a plain close.
        if (!c.layoutsWritable) {
            ASSERT_EQ(shown.size(), 1);
            EXPECT_TRUE(shown[0].startsWith(unwritable)) << shown[0].toStdString();
            shown.clear();
        }
        EXPECT_EQ(shown, c.boxes);
        EXPECT_EQ(!form.isVisible(), c.closed);
        EXPECT_EQ(backups, c.backups);
        EXPECT_EQ(started, c.started);
        EXPECT_EQ(program.CardHolders->CardSendRunning(), c.sendStarted);
        if (program.CardHolders->CardSendRunning()) {
            // The send the close started is not the subject here: it ends before the window does.
            program.CardHolders->TmrCardMsgEvent->SetEnabled(false);
            if (frmTagUpdateWait)
                FinishJobDialog(frmTagUpdateWait);
        }
        // A close that went on stored the location and disconnected it; one that stopped changed nothing.
        EXPECT_EQ(ConnectedLocationNode == nullptr, c.closed);
        EXPECT_EQ(vcl::Registry::ReadString("Com", "lastLocation"), c.closed ? Location : "before the close");
        if (c.closed) {
            EXPECT_EQ(vcl::Registry::ReadString("Administration", "Operator"), "ADMIN");
            // For example a count of 3 is stored as 3, and 20, which asked about the utility, is
            // stored as 0.
            EXPECT_EQ(vcl::Registry::ReadInteger("Preferences", "dbUtilCount", -1), c.dbUtilCount >= 20 ? 0 : c.dbUtilCount);
            EXPECT_EQ(QFile::exists(vcl::FileBesideProgram("usersColumnSettings")), true);
        } else if (ConnectedLocationNode) {
            // A stopped close left the location connected; disconnecting it here lets the next
            // case connect again.
            program.Explorer->DisconnectLocation(false);
        }
        vcl::Registry::DeleteValue("Com", "lastLocation");
        // Removes the folder made for the unwritable case.
        QDir(layout).removeRecursively();
    }
}

TEST_F(FirstShowTest, TheEmergencyStopClosesWithoutAskingOrWriting)
{
    TTalvexProgram program;
    ASSERT_EQ(Start(program), TStartResult::Running);
    TQVMainForm& form = *program.MainForm;
    // Each condition tried in the close cases that makes an ordinary close ask is set up: a backup
    // handler with full rights, unsent changes and a count past 20.
    form.SystemBackup1Click = [] { };
    form.AdminPriv = PrivFull;
    program.CardHolders->UsersChanged = true;
    form.DbUtilCount = 25;
    vcl::Registry::WriteString("Com", "lastLocation", "kept");
    form.StopCommAndClose();
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(boxes.Shown().empty()) << boxes.Texts().join('\n').toStdString();
    EXPECT_EQ(vcl::Registry::ReadString("Com", "lastLocation"), "kept");
    // Read with a default of 0, the count differs from 25, so the stop did not store the form's
    // count.
    EXPECT_NE(vcl::Registry::ReadInteger("Preferences", "dbUtilCount", 0), 25);
}
