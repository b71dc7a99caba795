// The started program's window on a temporary database, offscreen, driven as an operator drives it: the
// time-zone editor from every way the site pane offers it and the questions of its send, what one run
// leaves to the next (the window's size and place, the tree's divider), the grids in the operator's
// language and the first show's contents caption.
#include "app/Startup.h"

#include "ScriptedAdministrator.h"
#include "TreeClicks.h"

#include "cards/TimeZoneForm.h"
#include "data/DataModule.h"
#include "data/DefaultRows.h"
#include "data/LocationRows.h"
#include "data/OldLayout.h"
#include "explorer/ExplForm.h"
#include "mainwin/MainForm.h"
#include "services/SiteTreeNodes.h"
#include "support/TempFolder.h"
#include "texts/LangStrings.h"
#include "widgets/DataSetGrid.h"
#include "widgets/JobDialog.h"

#include "platform/vcl/AppPaths.h"
#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Registry.h"
#include "platform/vcl/Timer.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSplitter>
#include <QLocale>
#include <QPalette>
#include <QTabWidget>
#include <QToolBar>
#include <QTableView>
#include <QTextStream>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

constexpr char Location[] = "North Gate";

class ProgramWindowTest : public ::testing::Test {
protected:
    ProgramWindowTest()
    {
        qputenv("TALVEX_DATABASE", database.path().toUtf8());
        qputenv("TALVEX_ADMIN_PASSWORD", "scripted");
        instanceName = QString("ProgramWindowTest-%1").arg(QCoreApplication::applicationPid());
        for (const char* name : { "windowGeometry", "savedSpliterPos",
                 "splitHotSpotClosed", "lastListView" })
            vcl::Registry::DeleteValue("Visibility", name);
        vcl::Registry::DeleteValue("Com", "lastLocation");
        vcl::Registry::WriteString("Administration", "Operator", "ADMIN");
        vcl::Registry::Flush();
        for (const char* file : { "transViewColumnSettings", "transColumnSettings", "usersColumnSettings" })
            QFile::remove(vcl::WritableFileBesideProgram(file));
    }
    ~ProgramWindowTest() override
    {
        qunsetenv("TALVEX_DATABASE");
        qunsetenv("TALVEX_ADMIN_PASSWORD");
    }

    TStartResult Start(TTalvexProgram& program)
    {
        return startAsAdministrator(program, instanceName);
    }

    // A location with its seventeen schedules, added once the first start has made the database.
    void AddLocation()
    {
        TTalvexProgram first;
        ASSERT_EQ(Start(first), TStartResult::Running);
        ads::TAdsConnection connection;
        ConnectAsAdministrator(connection, database.path());
        AppendLocationWithFixedGroups(connection, Location, "Secret1", {});
        CreateDefaultTimeZones(connection, Location);
    }

    static int ColumnOf(const QTableView* grid, const QString& title)
    {
        for (int c = 0; grid->model() && c < grid->model()->columnCount(); ++c)
            if (grid->model()->headerData(c, Qt::Horizontal).toString() == title)
                return c;
        return -1;
    }

    TempFolder database;
    QString instanceName;
    ScriptedAdministratorStart startAsAdministrator;
    vcl::MessageBoxRecorder boxes;
};

// What the time-zone editor showed when it opened; it is closed at once.
struct EditorSeen {
    int opened = 0;
    QString caption;
    QString location;
    bool doorSchedule = false;
    bool zoneBoxShown = false;
    int zone = -1;
    bool offersExplorerJobs = false;
};

// Closes the editor as soon as its modal show runs and notes what it showed. The watch lasts as long as
// the returned timer (the event loop may turn before the editor opens).
std::unique_ptr<QTimer> CloseEditorWhenShown(EditorSeen& seen)
{
    auto poll = std::make_unique<QTimer>();
    poll->setInterval(5);
    QTimer* timer = poll.get();
    QObject::connect(timer, &QTimer::timeout, [&seen, timer] {
        TTimeZoneForm* editor = TimeZoneForm;
        if (!editor || !editor->isVisible())
            return;
        timer->stop();
        ++seen.opened;
        seen.caption = editor->windowTitle();
        seen.location = editor->Location;
        seen.doorSchedule = editor->DoorScheduleMode;
        seen.zoneBoxShown = !editor->bxZoneNumber->isHidden();
        seen.zone = editor->CurrentZoneNumber();
        seen.offersExplorerJobs = editor->ScanNewReaders && editor->BackupAllReaders;
        editor->close();
    });
    poll->start();
    return poll;
}

} // namespace

TEST_F(ProgramWindowTest, TheTimeZoneEditorOpensFromEveryWayOfTheSitePane)
{
    AddLocation();
    TTalvexProgram program;
    ASSERT_EQ(Start(program), TStartResult::Running);
    TQVMainForm& form = *program.MainForm;
    QTreeWidgetItem* location = program.Explorer->FindLocationNode(Location);
    ASSERT_TRUE(location);
    QTreeWidgetItem* doorSchedule = ChildOfKind(location, DoorScheduleNodeKind);
    QTreeWidgetItem* timeZones = ChildOfKind(location, TimeZonesNodeKind);
    ASSERT_TRUE(doorSchedule && timeZones);
    const QString zonesCaption = LoadLangString(1) + ": " + Location;
    const QString doorCaption = LoadLangString(4118) + ": " + Location;

    struct Way {
        const char* name;
        QTreeWidgetItem* node;
        std::function<void()> open;
    };
    const auto properties = [&](QTreeWidgetItem* node, const char* control) {
        return [&form, &program, node, control] {
            form.QVTreeView->setFocus();
            form.QVTreeView->setCurrentItem(node);
            program.Explorer->UpdateExplorerSelection();
            if (auto* button = form.findChild<QToolButton*>(control))
                button->click();
            else
                form.Item(control)->trigger();
        };
    };
    const Way ways[] = {
        { "double click on Time Zones", timeZones, [&] { DoubleClickItem(form.QVTreeView, timeZones); } },
        { "double click on Door Schedule", doorSchedule, [&] { DoubleClickItem(form.QVTreeView, doorSchedule); } },
        { "Enter on Time Zones", timeZones,
            [&] {
                form.QVTreeView->setCurrentItem(timeZones);
                form.TreeJustBuilt = false; // the first key after a tree build only ends the build
                form.QVTreeViewKeyUp(Qt::Key_Return);
            } },
        { "tool-bar Properties on Time Zones", timeZones, properties(timeZones, "PropertiesButton") },
        { "tool-bar Properties on Door Schedule", doorSchedule, properties(doorSchedule, "PropertiesButton") },
        { "Explorer menu Properties on Time Zones", timeZones, properties(timeZones, "Properties1") },
        { "pop-up Properties on Door Schedule", doorSchedule, properties(doorSchedule, "Properties2") },
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        EditorSeen seen;
        const auto watch = CloseEditorWhenShown(seen);
        way.open();
        EXPECT_EQ(seen.opened, 1) << boxes.Texts().join('\n').toStdString();
        const bool door = way.node == doorSchedule;
        EXPECT_EQ(seen.caption, door ? doorCaption : zonesCaption);
        EXPECT_EQ(seen.location.toUpper(), QString(Location).toUpper());
        EXPECT_EQ(seen.doorSchedule, door);
        EXPECT_EQ(seen.zoneBoxShown, !door);
        EXPECT_TRUE(seen.offersExplorerJobs);
        // Freed when it closed: the next way creates its own.
        EXPECT_EQ(TimeZoneForm, nullptr);
        EXPECT_FALSE(form.TimeZoneFormOpen);
    }

    // One zone of the Time Zones list, picked with the list in focus: double click, Enter and Properties
    // open the editor on that zone.
    const auto pickZone = [&] {
        program.Explorer->FillListView(timeZones);
        form.activateWindow();
        form.QVListView->setFocus();
        QApplication::processEvents();
        for (int i = 0; i < form.QVListView->topLevelItemCount(); ++i) {
            QTreeWidgetItem* row = form.QVListView->topLevelItem(i);
            if (NodeDataValue(row) == 5) {
                form.QVListView->setCurrentItem(row);
                row->setSelected(true);
            }
        }
        ASSERT_EQ(NodeDataValue(form.QVListView->currentItem()), 5);
    };
    const std::pair<const char*, std::function<void()>> rowWays[] = {
        { "double click on a zone", [&] { form.QVListViewDblClick(); } },
        { "Enter on a zone", [&] { form.QVListViewKeyUp(Qt::Key_Return); } },
        { "Properties on a zone", [&] { form.findChild<QToolButton*>("PropertiesButton")->click(); } },
    };
    for (const auto& [name, open] : rowWays) {
        SCOPED_TRACE(name);
        pickZone();
        EditorSeen seen;
        const auto watch = CloseEditorWhenShown(seen);
        open();
        EXPECT_EQ(seen.opened, 1) << boxes.Texts().join('\n').toStdString();
        EXPECT_EQ(seen.caption, zonesCaption);
        EXPECT_EQ(seen.zone, 5);
    }

    // What the editor's send offers at its end runs the explorer's jobs: the scan asks which one first,
    // the backup starts the backup of all readers.
    boxes.Clear();
    QTimer::singleShot(0, [] {
        if (TimeZoneForm && TimeZoneForm->isVisible()) {
            TimeZoneForm->ScanNewReaders();
            TimeZoneForm->BackupAllReaders();
            TimeZoneForm->close();
        }
    });
    DoubleClickItem(form.QVTreeView, timeZones);
    ASSERT_FALSE(boxes.Texts().isEmpty());
    EXPECT_EQ(boxes.Texts().first(), LoadLangString(4105));
    EXPECT_EQ(frmTagUpdateWait->windowTitle(), LoadLangString(229));
}

// The window opens where and as large as the last run left it, and the divider beside the site tree
// stays where the operator put it, start after start.
TEST_F(ProgramWindowTest, SizePlaceAndDividerAreKeptFromRunToRun)
{
    {
        TTalvexProgram program;
        ASSERT_EQ(Start(program), TStartResult::Running);
        TQVMainForm& form = *program.MainForm;
        // Inside the offscreen screen of 800 x 600.
        form.setGeometry(30, 20, 760, 540);
        QApplication::processEvents();
        const int total = form.MainSplitter->sizes().value(0) + form.MainSplitter->sizes().value(1);
        form.MainSplitter->setSizes({ 330, total - 330 });
        ASSERT_EQ(form.MainSplitter->sizes().value(0), 330);
        form.DontAskBackup = true;
        form.close();
    }
    for (int start = 0; start < 3; ++start) {
        SCOPED_TRACE(start);
        TTalvexProgram program;
        ASSERT_EQ(Start(program), TStartResult::Running);
        TQVMainForm& form = *program.MainForm;
        QApplication::processEvents();
        EXPECT_EQ(form.geometry().size(), QSize(760, 540));
        EXPECT_EQ(form.geometry().topLeft(), QPoint(30, 20));
        EXPECT_EQ(form.MainSplitter->sizes().value(0), 330);
        form.DontAskBackup = true;
        form.close();
    }
}

// Started in French: the Users grid's and the transaction grids' column titles, the dates and the event
// texts stored in English read French; what is stored stays as it was.
TEST_F(ProgramWindowTest, TheGridsSpeakTheOperatorsLanguage)
{
    AddLocation();
    {
        ads::TAdsConnection connection;
        ConnectAsAdministrator(connection, database.path());
        AppendRow(connection, "QVTRANS.DBF",
            { { "NODE_ID", 5 }, { "READER_ID", "Door 5" }, { "LOCATION", Location }, { "HOUR", 9 },
                { "MINUTE", 30 }, { "SECOND", 0 }, { "TRANSDATE", QDate(2026, 12, 15) }, { "TRANS_TYPE", 0 },
                { "USER_ID", 7 }, { "TRANS_CAT", 0 }, { "STR_TRANS", "Valid Entry" } });
        AppendRow(connection, "QVTRANS.DBF",
            { { "NODE_ID", 5 }, { "READER_ID", "Door 5" }, { "LOCATION", Location }, { "HOUR", 9 },
                { "MINUTE", 31 }, { "SECOND", 0 }, { "TRANSDATE", QDate(2026, 12, 15) }, { "TRANS_TYPE", 32 },
                { "TRANS_CAT", 1 }, { "STR_TRANS", "Power Reset, Main" } });
    }
    QFile language(vcl::WritableFileBesideProgram("qv_language.ini"));
    ASSERT_TRUE(language.open(QIODevice::WriteOnly | QIODevice::Truncate));
    language.write("[Language]\r\nValue=2\r\n");
    language.close();
    const auto french = [](int id) { return LoadLangString(id); };

    TTalvexProgram program;
    ASSERT_EQ(Start(program), TStartResult::Running);
    TQVMainForm& form = *program.MainForm;
    ASSERT_EQ(LanguageOffset, 2 * LanguageBlockSize);
    const auto titles = [](const QTableView* grid) {
        QStringList shown;
        for (int c = 0; grid->model() && c < grid->model()->columnCount(); ++c)
            shown << grid->model()->headerData(c, Qt::Horizontal).toString();
        return shown;
    };
    const QStringList users = titles(form.RzDBUsersGrid);
    for (const QString& title : { french(388), french(2701), french(389), french(2570),
             french(2570) + " " + french(1752), french(390) })
        EXPECT_TRUE(users.contains(title)) << title.toStdString() << " in " << users.join('|').toStdString();
    for (const char* english : { "Card #", "First Name", "Last Name", "In/Out", "In/Out Time", "Access Group" })
        EXPECT_FALSE(users.contains(english)) << english;

    form.ShowSitePage("Transactions", true);
    auto* page = form.findChild<QTableView*>("DBGrid1");
    ASSERT_TRUE(page && page->model());
    EXPECT_EQ(titles(page).mid(0, 3), (QStringList { french(1752), french(552), french(388) }));
    QStringList events, dates;
    const int eventColumn = titles(page).indexOf(french(2791));
    const int dateColumn = titles(page).indexOf(french(552));
    ASSERT_GE(eventColumn, 0);
    for (int row = 0; row < page->model()->rowCount(); ++row) {
        events << page->model()->index(row, eventColumn).data().toString();
        dates << page->model()->index(row, dateColumn).data().toString();
    }
    EXPECT_TRUE(events.contains(french(1000))) << events.join('|').toStdString();
    EXPECT_TRUE(events.contains(french(1032) + ", Main")) << events.join('|').toStdString();
    EXPECT_TRUE(dates.contains(QLocale(QLocale::French, QLocale::France).toString(QDate(2026, 12, 15),
        QLocale::ShortFormat))) << dates.join('|').toStdString();
    // Stored as it came.
    ads::TAdsTable stored(DM->TalvexConnection, "QVTRANS.DBF");
    stored.Open();
    QStringList storedTexts;
    for (stored.First(); !stored.Eof(); stored.Next())
        storedTexts << stored.FieldByName("STR_TRANS").AsString().trimmed();
    EXPECT_TRUE(storedTexts.contains("Valid Entry"));
    form.ShuttingDown = true;
    QFile::remove(vcl::WritableFileBesideProgram("qv_language.ini"));
}

// The first show selects the last location (here the first one): the contents pane lists it and its
// caption says so, not the transactions the start began with.
TEST_F(ProgramWindowTest, TheFirstShowListsTheSelectedLocationUnderItsOwnCaption)
{
    AddLocation();
    TTalvexProgram program;
    ASSERT_EQ(Start(program), TStartResult::Running);
    TQVMainForm& form = *program.MainForm;
    ASSERT_TRUE(SelectedLocationNode);
    EXPECT_EQ(form.QVTreeView->currentItem(), SelectedLocationNode);
    EXPECT_EQ(form.SelectedLocation, "List View");
    EXPECT_TRUE(form.RzLabelListViewCap->text().startsWith(" " + LoadLangString(162) + SelectedLocationNode->text(0)))
        << form.RzLabelListViewCap->text().toStdString();
    // The activity log the first show opened is closed again; the transactions tool bar has the button face.
    EXPECT_FALSE(DM->adsTblActivity.Active());
    EXPECT_TRUE(form.TransToolBar->autoFillBackground());
    EXPECT_EQ(form.TransToolBar->palette().color(form.TransToolBar->backgroundRole()),
        form.TransToolBar->palette().color(QPalette::Button));
}

// The operator leaves the program on a location's Users node: the next start shows that location's Users
// page again, as the click did, under the card holders' caption with the access-group column.
TEST_F(ProgramWindowTest, TheUsersViewOfTheLastRunComesBackAtTheNextStart)
{
    AddLocation();
    const QString usersCaption = " " + LoadLangString(162) + QString(Location) + "/" + LoadLangString(822) + ", 0 "
        + LoadLangString(308);
    const auto expectUsersPage = [&](TQVMainForm& form) {
        QTreeWidgetItem* location = QVExplForm->FindLocationNode(Location);
        ASSERT_TRUE(location);
        EXPECT_EQ(form.QVTreeView->currentItem(), ChildOfKind(location, UsersNodeKind));
        EXPECT_EQ(form.SelectedLocation, "Users");
        EXPECT_EQ(form.RzPageControl1->currentWidget()->objectName(), "TabSheetUsers");
        EXPECT_EQ(SelectedLocationNode, location);
        EXPECT_EQ(form.RzLabelListViewCap->text(), usersCaption);
        const int groupColumn = ColumnOf(form.RzDBUsersGrid, LoadLangString(390));
        ASSERT_GE(groupColumn, 0);
        EXPECT_FALSE(form.RzDBUsersGrid->isColumnHidden(groupColumn));
    };
    {
        TTalvexProgram program;
        ASSERT_EQ(Start(program), TStartResult::Running);
        TQVMainForm& form = *program.MainForm;
        ASSERT_EQ(form.SelectedLocation, "List View");
        // First one of the location's reader groups, whose contents take the caption, then its Users node.
        QTreeWidgetItem* location = QVExplForm->FindLocationNode(Location);
        ASSERT_TRUE(location);
        location->setExpanded(true);
        QApplication::processEvents(); // its rows laid out
        ClickItem(form.QVTreeView, ChildOfKind(location, ReaderGroupNodeKind));
        ASSERT_TRUE(form.RzLabelListViewCap->text().contains("/")) << form.RzLabelListViewCap->text().toStdString();
        ClickItem(form.QVTreeView, ChildOfKind(location, UsersNodeKind));
        expectUsersPage(form);
        form.DontAskBackup = true;
        form.close();
    }
    TTalvexProgram program;
    ASSERT_EQ(Start(program), TStartResult::Running);
    expectUsersPage(*program.MainForm);
    program.MainForm->DontAskBackup = true;
    program.MainForm->close();
}

// The transactions of the whole system and of one location, chosen in the tree: the caption counts the
// rows the grid shows, and the columns use the grid's width.
TEST_F(ProgramWindowTest, TheTransactionsCaptionCountsTheRowsShown)
{
    AddLocation();
    {
        ads::TAdsConnection connection;
        ConnectAsAdministrator(connection, database.path());
        for (int i = 0; i < 3; ++i)
            AppendRow(connection, "QVTRANS.DBF",
                { { "NODE_ID", 5 }, { "READER_ID", "Door 5" }, { "LOCATION", i == 0 ? "Elsewhere" : Location },
                    { "HOUR", 9 }, { "MINUTE", i }, { "SECOND", 0 }, { "TRANSDATE", QDate(2026, 12, 15) },
                    { "TRANS_TYPE", 0 }, { "USER_ID", 7 }, { "TRANS_CAT", 0 }, { "STR_TRANS", "Valid Entry" } });
    }
    TTalvexProgram program;
    ASSERT_EQ(Start(program), TStartResult::Running);
    TQVMainForm& form = *program.MainForm;
    auto* grid = form.findChild<QTableView*>("DBGrid1");
    ASSERT_TRUE(grid);
    QTreeWidgetItem* root = form.QVTreeView->topLevelItem(0);
    QTreeWidgetItem* location = QVExplForm->FindLocationNode(Location);
    ASSERT_TRUE(root && location);
    const QString head = " " + LoadLangString(162);
    const QString tail = " " + LoadLangString(308);
    struct Case {
        QTreeWidgetItem* parent;
        QString scope;
        int rows;
    };
    for (const Case& c : { Case { root, LoadLangString(821) + " (" + LoadLangString(916) + ")", 3 },
             Case { location, QString(Location) + "/" + LoadLangString(821), 2 } }) {
        SCOPED_TRACE(c.scope.toStdString());
        ClickItem(form.QVTreeView, ChildOfKind(c.parent, TransactionsNodeKind));
        EXPECT_EQ(form.SelectedLocation, "Transactions");
        EXPECT_EQ(grid->model()->rowCount(), c.rows);
        EXPECT_EQ(form.RzLabelListViewCap->text(), head + c.scope + ", " + QString::number(c.rows) + tail);
        // The columns fill the grid's width (more when their texts need more).
        QApplication::processEvents();
        int width = 0;
        for (int column = 0; column < grid->model()->columnCount(); ++column)
            width += grid->isColumnHidden(column) ? 0 : grid->columnWidth(column);
        EXPECT_GE(width, grid->viewport()->width());
    }
    form.ShuttingDown = true;
}

// With no saved layout the transaction grid's columns open as wide as their texts: a long event text and
// a long reader name are shown whole. A column the operator sized keeps that width as rows come in.
TEST_F(ProgramWindowTest, ColumnsWithoutASavedWidthFitTheirTexts)
{
    AddLocation();
    const auto append = [this](const char* text) {
        ads::TAdsConnection connection;
        ConnectAsAdministrator(connection, database.path());
        AppendRow(connection, "QVTRANS.DBF",
            { { "NODE_ID", 5 }, { "READER_ID", "Door 5 beside the loading bay" }, { "LOCATION", Location },
                { "HOUR", 9 }, { "MINUTE", 1 }, { "SECOND", 0 }, { "TRANSDATE", QDate(2026, 12, 15) },
                { "TRANS_TYPE", 40 }, { "USER_ID", 7 }, { "TRANS_CAT", 0 }, { "STR_TRANS", text } });
    };
    append("Door held open too long, alarm sent ABCD");
    TTalvexProgram program;
    ASSERT_EQ(Start(program), TStartResult::Running);
    TQVMainForm& form = *program.MainForm;
    form.ShowSitePage("Transactions", true);
    auto* grid = form.findChild<QTableView*>("DBGrid1");
    ASSERT_TRUE(grid && grid->model() && grid->model()->rowCount() > 0);
    QApplication::processEvents();
    const int eventColumn = ColumnOf(grid, LoadLangString(2791));
    ASSERT_GE(eventColumn, 0);
    // The last column shown takes the free width.
    QHeaderView* header = grid->horizontalHeader();
    int last = header->count() - 1;
    while (last > 0 && header->isSectionHidden(header->logicalIndex(last)))
        --last;
    for (int column = 0; column < grid->model()->columnCount(); ++column) {
        if (grid->isColumnHidden(column) || column == header->logicalIndex(last))
            continue;
        for (int row = 0; row < grid->model()->rowCount(); ++row) {
            const QModelIndex index = grid->model()->index(row, column);
            EXPECT_LE(grid->sizeHintForIndex(index).width(), grid->columnWidth(column))
                << index.data().toString().toStdString();
        }
    }

    // The operator narrows the event column: new rows leave it so.
    grid->horizontalHeader()->resizeSection(eventColumn, 60);
    DM->ApllTrans.Append();
    DM->ApllTrans.FieldByName("NODE_ID").SetInteger(5);
    DM->ApllTrans.FieldByName("LOCATION").SetString(Location);
    DM->ApllTrans.FieldByName("TRANSDATE").SetDate(QDate(2026, 12, 15));
    DM->ApllTrans.FieldByName("STR_TRANS").SetString("Another very long event text for the grid");
    DM->ApllTrans.Post();
    QApplication::processEvents();
    EXPECT_EQ(grid->columnWidth(eventColumn), 60);
    form.ShuttingDown = true;
}
