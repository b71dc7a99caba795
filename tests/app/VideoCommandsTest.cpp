// The started program's video commands: which the recorder kind shows, and each command from every menu,
// pop-up and tool bar button that reaches it.
#include "app/Startup.h"

#include "ScriptedAdministrator.h"

#include "mainwin/MainForm.h"
#include "support/RealTimeUntil.h"
#include "support/TempFolder.h"

#include "platform/vcl/AppPaths.h"
#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Registry.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QMenu>
#include <QSettings>
#include <QTextStream>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Each test gets its own database folder and machine settings folder, and the environment points
// the started program at them; Start must run before Shown or Run, since window stays null until
// then.
class VideoCommandsTest : public ::testing::Test {
protected:
    VideoCommandsTest()
    {
        qputenv("TALVEX_DATABASE", database.path().toUtf8());
        qputenv("TALVEX_ADMIN_PASSWORD", "scripted");
        // System-scope INI settings for this test go under the machine folder rather than the real
        // system location.
        QSettings::setPath(QSettings::IniFormat, QSettings::SystemScope, machine.path());
        vcl::Registry::WriteString("Administration", "Operator", "ADMIN");
    }
    ~VideoCommandsTest() override
    {
        // Start writes the recorder kind, so it is deleted and flushed here so the next test
        // starts without it.
        vcl::Registry::DeleteValue("Preferences", "DVRType");
        vcl::Registry::Flush();
        qunsetenv("TALVEX_DATABASE");
        qunsetenv("TALVEX_ADMIN_PASSWORD");
    }
    void Start(TTalvexProgram& program, const QString& kind)
    {
        // The kind is flushed before the start so the starting program already sees it.
        vcl::Registry::WriteString("Preferences", "DVRType", kind);
        vcl::Registry::Flush();
        // The process id in the instance name keeps concurrent test processes apart.
        ASSERT_EQ(startAsAdministrator(program, QString("VideoCommandsTest-%1").arg(QCoreApplication::applicationPid())),
            TStartResult::Running);
        window = program.MainForm.get();
    }
    // A name is looked up first as a menu, then as a tool button, then as an action; a name
    // matching none of them counts as not shown, so the EXPECT_FALSE checks also pass for absent
    // names.
    bool Shown(const char* name) const
    {
        if (auto* menu = window->findChild<QMenu*>(name))
            return menu->menuAction()->isVisible();
        if (auto* button = window->findChild<QToolButton*>(name))
            return ToolButtonVisible(button);
        auto* action = window->findChild<QAction*>(name);
        return action && action->isVisible();
    }
    void Run(const char* name)
    {
        // A tool button is preferred over an action of the same name, so the button's own click
        // path is what runs.
        if (auto* button = window->findChild<QToolButton*>(name))
            button->click();
        else if (auto* action = window->findChild<QAction*>(name))
            action->trigger();
        else
            ADD_FAILURE() << "no command " << name;
    }

    TempFolder database, machine;
    ScriptedAdministratorStart startAsAdministrator;
    // Records the text of each message box the program shows, so the tests can check what the user
    // would have been told.
    vcl::MessageBoxRecorder boxes;
    TQVMainForm* window = nullptr;
};

TEST_F(VideoCommandsTest, TheRecorderKindShowsItsClipCommandsAndEachWayRunsShowClip)
{
    TTalvexProgram program;
    Start(program, "HIK Vision");
    for (const char* name : { "MenuVideo1", "popupVideo2", "PopUpVideo", "btnReviewClip", "RzBtnDownloadVidClip",
             "btnPlayManyClips", "DownloadVideoClip3" })
        EXPECT_TRUE(Shown(name)) << name;
    for (const char* name : { "btnREPlayer", "btnRELiveVideo", "ShowVideoPlayer2", "ShowLive1" })
        EXPECT_FALSE(Shown(name)) << name;
    // No transaction is chosen: every way reports that its reader has no camera.
    for (const char* name : { "Reviewvideoclip1", "Reviewvideoclip2", "btnReviewClip", "ShowVideoClip1" }) {
        SCOPED_TRACE(name);
        // Clearing first makes the check see only the box from this way.
        boxes.Clear();
        Run(name);
        EXPECT_EQ(boxes.Texts(), QStringList { "No video camera is associated with this reader." });
    }
}

TEST_F(VideoCommandsTest, TheExternalPlayerIsStartedFromEachWayWithoutArguments)
{
    const QString record = database.file("launches.txt");
    // Each launch appends "start" and its argument count ($#) to the record, so "start 0" means
    // the player got no arguments.
    const QString player = database.write("player.sh", ("#!/bin/sh\necho \"start $#\" >> '" + record + "'\n").toUtf8());
    // The script needs owner execute permission to be launched.
    QFile::setPermissions(player, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    {
        // The inner block ends the settings object before the program starts, so the player path
        // is written out first.
        QSettings settings(QSettings::IniFormat, QSettings::SystemScope, "Halvorine", "Talvex");
        settings.setValue("External Player/Player", player);
    }
    TTalvexProgram program;
    Start(program, "External Player");
    for (const char* name : { "MenuVideo1", "btnReviewClip", "btnREPlayer", "ShowVideoPlayer1", "ShowVideoPlayer2",
             "ShowPlayer1" })
        EXPECT_TRUE(Shown(name)) << name;
    for (const char* name : { "btnRELiveVideo", "RzBtnDownloadVidClip", "btnPlayManyClips", "ShowLiveVideo2" })
        EXPECT_FALSE(Shown(name)) << name;
    const char* ways[] = { "btnREPlayer", "ShowVideoPlayer1", "ShowVideoPlayer2", "ShowPlayer1" };
    for (const char* name : ways)
        Run(name);
    // The player runs as separate processes, so this waits in real time until all four lines are
    // there.
    ASSERT_TRUE(RealTimeUntil([&] { return database.read("launches.txt").count('\n') == 4; }));
    // Four identical lines: every way launched the player once, each time with no arguments.
    EXPECT_EQ(database.read("launches.txt"), "start 0\nstart 0\nstart 0\nstart 0\n");
    EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join('\n').toStdString();
}

} // namespace
