// The started program on a server database whose server is restarted under it, on virtual time: no
// error leaves a timer or a destructor, the sixth failure in a row stops communication and closes the
// window, and the lost connection is shown once, as the program stops.
#include "app/Startup.h"

#include "eventlog/TransDb.h"
#include "mainwin/MainForm.h"
#include "support/PgServer.h"
#include "support/TempFolder.h"
#include "texts/LangStrings.h"

#include "platform/vcl/Clock.h"
#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Registry.h"
#include "platform/vcl/Timer.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

TEST(ServerRestartTest, ALostServerIsShownOnceAndTheProgramStopsAndClosesCleanly)
{
    PgServer& server = PgServer::Instance();
    if (!server.Available())
        GTEST_SKIP() << server.Reason().toStdString();
    TempFolder database;
    qputenv("TALVEX_DATABASE", database.path().toUtf8());
    qputenv("TALVEX_ADMIN_PASSWORD", "scripted");
    vcl::Registry::WriteString("Config", "DatabaseServer", server.NewDatabase());
    vcl::MessageBoxRecorder boxes;
    vcl::TestClock clock;
    {
        TTalvexProgram program;
        ASSERT_EQ(StartTalvex(program, {}, QString("ServerRestartTest-%1").arg(QCoreApplication::applicationPid())),
            TStartResult::Running)
            << boxes.Texts().join('\n').toStdString();
        TQVMainForm& form = *program.MainForm;
        ASSERT_TRUE(frmTransDb->tmrCheckLast && frmTransDb->tmrCheckLast->Enabled());
        clock.Advance(15000);
        EXPECT_TRUE(boxes.Shown().empty()) << boxes.Texts().join('\n').toStdString();

        // The transaction watch is the first to find the server gone; the server is back three seconds
        // later, but the program's session ended with it.
        server.StopForRestart();
        frmTransDb->tmrCheckLast->Fire();
        ASSERT_TRUE(server.StartAgain());
        EXPECT_EQ(form.DatabaseRetryCount, 1);
        EXPECT_TRUE(boxes.Shown().empty()) << boxes.Texts().join('\n').toStdString();
        clock.Advance(120000);

        EXPECT_TRUE(form.ShuttingDown);
        EXPECT_FALSE(form.isVisible());
        EXPECT_FALSE(frmTransDb->tmrCheckLast->Enabled());
        EXPECT_FALSE(form.Timer1->Enabled());
        EXPECT_EQ(form.DatabaseRetryCount, 6);
        ASSERT_EQ(boxes.Shown().size(), 1u) << boxes.Texts().join("\n--\n").toStdString();
        EXPECT_TRUE(boxes.Texts()[0].startsWith(LoadLangString(4976) + "\nThe connection to the database server was lost"))
            << boxes.Texts()[0].toStdString();
    }
    vcl::Registry::WriteString("Config", "DatabaseServer", "");
    qunsetenv("TALVEX_ADMIN_PASSWORD");
    qunsetenv("TALVEX_DATABASE");
    EXPECT_EQ(boxes.Shown().size(), 1u);
}

} // namespace
