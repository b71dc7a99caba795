// The started program's window on a 1280 x 1024 screen: a saved size and place that do not fit the screen
// are brought onto it at the start, and the Video page keeps the window's size while its frame follows
// the room the page gives it.
#include "app/Startup.h"

#include "ScriptedAdministrator.h"
#include "TreeClicks.h"

#include "explorer/ExplForm.h"
#include "mainwin/MainForm.h"
#include "services/SiteTreeNodes.h"
#include "support/TempFolder.h"

#include "data/DefaultRows.h"
#include "data/LocationRows.h"
#include "platform/ads/Table.h"
#include "platform/vcl/Clock.h"
#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Registry.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QFrame>
#include <QMouseEvent>
#include <QScreen>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

constexpr char Location[] = "North Gate";
const QRect Screen(0, 0, 1280, 1024);

class WindowOnScreenTest : public ::testing::Test {
protected:
    WindowOnScreenTest()
    {
        qputenv("TALVEX_DATABASE", database.path().toUtf8());
        qputenv("TALVEX_ADMIN_PASSWORD", "scripted");
        vcl::Registry::DeleteValue("Visibility", "windowGeometry");
        vcl::Registry::WriteString("Administration", "Operator", "ADMIN");
        vcl::Registry::Flush();
    }
    ~WindowOnScreenTest() override
    {
        vcl::Registry::DeleteValue("Visibility", "windowGeometry");
        vcl::Registry::DeleteValue("Preferences", "DVRType");
        vcl::Registry::Flush();
        qunsetenv("TALVEX_DATABASE");
        qunsetenv("TALVEX_ADMIN_PASSWORD");
    }

    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::primaryScreen()->geometry(), Screen)
            << "run on the offscreen platform with tests/fixtures/screen-1280x1024.json (as ctest does)";
    }

    TStartResult Start(TTalvexProgram& program)
    {
        return startAsAdministrator(program, QString("WindowOnScreenTest-%1").arg(QCoreApplication::applicationPid()));
    }

    static QString SavedGeometry(const QRect& geometry)
    {
        QWidget window;
        window.setGeometry(geometry);
        return QString::fromLatin1(window.saveGeometry().toBase64());
    }

    TempFolder database;
    ScriptedAdministratorStart startAsAdministrator;
    vcl::MessageBoxRecorder boxes;
};

TEST_F(WindowOnScreenTest, ASavedGeometryLargerThanTheScreenOrOffItOpensOnTheScreen)
{
    const QRect saved[] = { { 0, 0, 5358, 4176 }, { 2490, 2050, 900, 700 }, { -3000, 40, 1000, 700 },
        { 600, 500, 5358, 4176 } };
    for (const QRect& geometry : saved) {
        SCOPED_TRACE(testing::Message() << geometry.x() << "," << geometry.y() << " " << geometry.width() << "x"
                                        << geometry.height());
        vcl::Registry::WriteString("Visibility", "windowGeometry", SavedGeometry(geometry));
        vcl::Registry::Flush();
        TTalvexProgram program;
        ASSERT_EQ(Start(program), TStartResult::Running);
        TQVMainForm& form = *program.MainForm;
        QApplication::processEvents();
        EXPECT_TRUE(Screen.contains(form.frameGeometry())) << form.frameGeometry().width() << "x"
                                                           << form.frameGeometry().height() << "+"
                                                           << form.frameGeometry().x() << "+" << form.frameGeometry().y();
        // A size that fits keeps its size.
        if (geometry.width() <= Screen.width()) {
            EXPECT_EQ(form.size(), geometry.size());
        }
        form.DontAskBackup = true;
        form.close();
    }
}

class VideoPageWindowTest : public WindowOnScreenTest {
protected:
    // A location with one camera, and the recorder kind that shows live video.
    void PrepareSite()
    {
        vcl::Registry::WriteString("Preferences", "DVRType", "HIK Vision");
        vcl::Registry::Flush();
        TTalvexProgram first;
        ASSERT_EQ(Start(first), TStartResult::Running);
        first.MainForm->DontAskBackup = true;
        ads::TAdsConnection connection;
        ConnectAsAdministrator(connection, database.path());
        AppendLocationWithFixedGroups(connection, Location, "Secret1", {});
        CreateDefaultTimeZones(connection, Location);
        ads::TAdsTable cameras(connection, "VideoCom");
        cameras.Open();
        cameras.Append();
        cameras.FieldByName("LOCATION").SetString(Location);
        cameras.FieldByName("READER_ID").SetString("Door 1");
        cameras.FieldByName("CAM_DESCR").SetString("Lobby");
        cameras.FieldByName("SRVR_IP").SetString("127.0.0.1");
        cameras.FieldByName("SRVR_PORT").SetString("8000");
        cameras.FieldByName("CAM_NUM").SetInteger(1);
        cameras.Post();
    }

    // The frame lies inside the room below the page's tool bar, at the chosen aspect or cut to the room's
    // width, and fills one of the room's two extents.
    static void ExpectFrameFits(TQVMainForm& form, bool wide)
    {
        auto* frame = form.findChild<QFrame*>("pnlVideoFrame");
        auto* area = form.findChild<QWidget*>("pnlVideoArea");
        ASSERT_TRUE(frame && area);
        ASSERT_EQ(frame->parentWidget(), area);
        EXPECT_TRUE(area->rect().contains(frame->geometry()));
        const int across = wide ? 16 : 4, down = wide ? 9 : 3;
        if (frame->height() == area->height())
            EXPECT_EQ(frame->width(), across * area->height() / down);
        else
            EXPECT_EQ(frame->width(), area->width());
        EXPECT_GT(frame->width(), 0);
    }
};

TEST_F(VideoPageWindowTest, TheVideoPageKeepsTheWindowsSizeAndItsFrameInsideItsRoom)
{
    PrepareSite();
    TTalvexProgram program;
    ASSERT_EQ(Start(program), TStartResult::Running);
    TQVMainForm& form = *program.MainForm;
    vcl::TestClock clock;
    form.setGeometry(40, 30, 1024, 720);
    QApplication::processEvents();

    auto* page = form.findChild<QWidget*>("TabSheetVideo");
    // The tree is built again when the window comes up: its nodes are looked up at each use.
    const auto location = [&] { return program.Explorer->FindLocationNode(Location); };
    const auto videoNode = [&] { return ChildOfKind(location(), VideoNodeKind); };
    // The two ways to the page: the tree's Video node, and a double click on the Video item of the
    // location's list.
    const std::function<void()> ways[] = {
        [&] {
            form.activateWindow();
            form.QVTreeView->setFocus();
            QApplication::processEvents();
            ASSERT_TRUE(videoNode());
            location()->setExpanded(true);
            form.QVTreeView->setCurrentItem(videoNode());
            program.Explorer->UpdateExplorerSelection();
        },
        [&] {
            form.activateWindow();
            QApplication::processEvents();
            program.Explorer->FillListView(location());
            form.QVListView->setFocus();
            QList<QTreeWidgetItem*> items = form.QVListView->findItems(videoNode()->text(0), Qt::MatchExactly);
            ASSERT_EQ(items.size(), 1);
            form.QVListView->setCurrentItem(items.front());
            items.front()->setSelected(true);
            DoubleClickItem(form.QVListView, items.front());
        },
    };
    const QSize sizes[] = { { 1024, 720 }, { 700, 900 }, { 1200, 500 }, { 1024, 720 } };
    QAction* wide = form.findChild<QWidget*>("RzPnlVideo")->findChild<QAction*>("menuAspect169");
    QAction* narrow = form.findChild<QWidget*>("RzPnlVideo")->findChild<QAction*>("menuAspect43");
    ASSERT_TRUE(wide && narrow);
    for (const auto& way : ways) {
        way();
        ASSERT_TRUE(page->isVisible());
        // A minute of the program's time, with the window resized by the operator now and then and the
        // aspect changed from the panel's pop-up.
        for (int tick = 0; tick < 600; ++tick) {
            if (tick % 150 == 0)
                form.resize(sizes[tick / 150]);
            if (tick == 300)
                wide->trigger();
            if (tick == 450)
                narrow->trigger();
            clock.Advance(100);
            QApplication::processEvents();
        }
        EXPECT_EQ(form.size(), sizes[3]);
        ExpectFrameFits(form, false);
        for (QAction* aspect : { wide, narrow }) {
            aspect->trigger();
            for (const QSize& size : sizes) {
                form.resize(size);
                QApplication::processEvents();
                EXPECT_EQ(form.size(), size);
                ExpectFrameFits(form, aspect == wide);
            }
        }
    }
    form.DontAskBackup = true;
    form.close();
}

} // namespace
