// The started program with the external-player kind and auto connect, on the test clock: the location's
// connect from the tool bar opens one link to the video server that its two readers' cameras name, each
// live event of those readers, sent by a simulated converter over loopback, arrives there as its text
// line, and the location's disconnect closes the link; the cameras' recorder password shows up in no
// file, window, log or log message on the way.
#include "app/ProgramSitePane.h"
#include "app/Startup.h"

#include "ScriptedAdministrator.h"

#include "data/DataModule.h"
#include "data/LocationRows.h"
#include "data/OldLayout.h"
#include "eventlog/PanelRecord.h"
#include "explorer/EngineOnTestClock.h"
#include "explorer/ExplForm.h"
#include "mainwin/MainForm.h"
#include "services/ExplorerServices.h"
#include "services/NeighbourServices.h"
#include "services/SecretSetting.h"
#include "services/SiteTreeNodes.h"
#include "sim/ReaderDoorState.h"
#include "sim/VideoServer.h"
#include "support/ActivityLog.h"
#include "support/EventLine.h"
#include "support/FilesHolding.h"
#include "support/SettleLines.h"
#include "support/TempFolder.h"
#include "support/WidgetTreeDump.h"
#include "video/VideoModule.h"

#include "platform/vcl/AppPaths.h"
#include "platform/vcl/Clock.h"
#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Registry.h"
#include "platform/vcl/Wait.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLocale>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTextEdit>
#include <QTextStream>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

constexpr char Location[] = "Harbour";
constexpr char Password[] = "Secret1";
constexpr char CameraPassword[] = "c4m-Pa55-word";
constexpr std::uint8_t FrontNode = 5;
constexpr std::uint8_t BackNode = 6;
const std::pair<std::uint8_t, const char*> Readers[]
    = { { FrontNode, "Front Door" }, { BackNode, "Back Door" } };

// Every message Qt logs while a test runs (its warnings and debug output).
QStringList loggedMessages;
QtMessageHandler earlierHandler = nullptr;
void RecordMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    loggedMessages << text;
    if (earlierHandler)
        earlierHandler(type, context, text);
}

// The places that hold the text: any file under the folders (as narrow or wide text), any text a widget
// of the program shows (labels, edits, memos, grids, tool tips), any Qt log message.
QStringList PlacesHolding(const QString& text, const QStringList& folders)
{
    QStringList places;
    for (const QString& folder : folders)
        places << FilesHolding(folder, text);
    for (QWidget* widget : QApplication::allWidgets()) {
        QStringList shown { WidgetTreeText(widget), widget->toolTip(), widget->statusTip() };
        if (const auto* memo = qobject_cast<QPlainTextEdit*>(widget))
            shown << memo->toPlainText();
        if (const auto* edit = qobject_cast<QTextEdit*>(widget))
            shown << edit->toPlainText();
        if (const auto* view = qobject_cast<QAbstractItemView*>(widget); view && view->model()) {
            const QAbstractItemModel& model = *view->model();
            for (int row = 0; row < model.rowCount(); ++row)
                for (int column = 0; column < model.columnCount(); ++column)
                    for (int role : { int(Qt::DisplayRole), int(Qt::ToolTipRole) })
                        shown << model.data(model.index(row, column), role).toString();
        }
        if (shown.join('\n').contains(text))
            places << WidgetTreePath(widget);
    }
    for (const QString& message : loggedMessages)
        if (message.contains(text))
            places << "log: " + message;
    return places;
}

class VideoLinkProgramTest : public ::testing::Test {
protected:
    VideoLinkProgramTest()
        : line(Password)
    {
        qputenv("TALVEX_DATABASE", database.path().toUtf8());
        qputenv("TALVEX_ADMIN_PASSWORD", "scripted");
        loggedMessages.clear();
        earlierHandler = qInstallMessageHandler(RecordMessage);
        QSettings::setPath(QSettings::IniFormat, QSettings::SystemScope, machine.path());
        instanceName = QString("VideoLinkProgramTest-%1").arg(QCoreApplication::applicationPid());
        vcl::Registry::WriteString("Administration", "Operator", "ADMIN");
        vcl::Registry::DeleteValue("Com", "lastLocation");
        vcl::Registry::WriteBool("Com", "VideoAutoCon", true);
        vcl::Registry::WriteString("Preferences", "DVRType", "External Player");
        vcl::Registry::WriteBool("Visibility", "DebugVisible", true);
        vcl::Registry::Flush();
        for (const char* file :
            { "transViewColumnSettings", "transColumnSettings", "usersColumnSettings", "autoCmds.ini" })
            QFile::remove(vcl::WritableFileBesideProgram(file));
        line.extraAnswers = [this](const sim::ReceivedMessage& m) { return doors.Answer(m); };
        for (const auto& [node, reader] : Readers) {
            line.AddReader(node, reader);
            doors.AddReader(node, reader);
        }
        // Virtual time moves on only over a quiet line.
        clock.SetSettle(
            [this] { EXPECT_TRUE(SettleLines({ line.converter.get() })) << "the line did not settle"; });
    }
    ~VideoLinkProgramTest() override
    {
        qInstallMessageHandler(earlierHandler);
        vcl::Registry::DeleteValue("Com", "lastLocation");
        vcl::Registry::DeleteValue("Com", "VideoAutoCon");
        vcl::Registry::DeleteValue("Preferences", "DVRType");
        vcl::Registry::Flush();
        qunsetenv("TALVEX_DATABASE");
        qunsetenv("TALVEX_ADMIN_PASSWORD");
    }

    TStartResult Start(TTalvexProgram& program)
    {
        return startAsAdministrator(program, instanceName, [&program](TQVMainForm& form) {
            form.StartProgram = [](const QString&) { return true; };
            RunEngineOnTestClock(*program.Engine);
        });
    }

    // The location behind the converter with two readers that log in by themselves, a card holder, and
    // a camera on each reader, both on one video server, the recorder password enciphered as the camera
    // dialog keeps it.
    void AddLocation(std::uint16_t videoPort)
    {
        ads::TAdsConnection connection;
        ConnectAsAdministrator(connection, database.path());
        AppendLocationWithFixedGroups(connection, Location, Password, { { "AUTO_LOGIN", true } });
        AppendRow(connection, "GROUPS.DBF",
            { { "GROUP_ID", "North" }, { "LOCATION", Location }, { "GRP_NODE", 0 }, { "SEND_OK", true },
                { "CON_TYPE", 2 }, { "TCP_ADDR", "127.0.0.1" },
                { "TCP_PORT", QString::number(line.converter->Port()) } });
        for (const auto& [node, reader] : Readers) {
            AppendRow(connection, "READERS.DBF",
                { { "READER_ID", reader }, { "NODE_ID", node }, { "LOCATION", Location },
                    { "GROUP_ID", "North" }, { "RDR_TYPE", 1 }, { "RDR_NUM", 0 } });
            AppendRow(connection, "VideoCom",
                { { "LOCATION", Location }, { "READER_ID", reader },
                    { "CAM_DESCR", QString(reader) + " camera" }, { "SRVR_IP", "127.0.0.1" },
                    { "SRVR_PORT", QString::number(videoPort) }, { "CAM_NUM", node },
                    { "SRVR_USER", "admin" },
                    { "SRVR_PASS", SiteSecret::Encipher(database.path(), CameraPassword) } });
        }
        AppendRow(connection, "CARDUS2.DBF",
            { { "USERNUM", 1234 }, { "FIRSTNAME", "Ada" }, { "LASTNAME", "Nolan" },
                { "LOCATION", Location } });
    }

    // Runs the program on the test clock until done or limit virtual ms passed; the converter sends
    // what its readers have on the way.
    bool RunUntil(const std::function<bool()>& done, std::int64_t limit = 60000)
    {
        return vcl::WaitUntil(
            [&] {
                line.events.Pump();
                return done();
            },
            limit, true);
    }
    // Both readers logged in, as they and the program see it.
    bool LoggedIn(const TQVMainForm& form) const
    {
        return line.logins.LoggedIn(FrontNode) && line.logins.LoggedIn(BackNode) && form.LocationLoggedIn
            && !Neighbours.Explorer->ReaderJobRunning(ReaderJob::Login);
    }
    bool Delivered() const
    {
        return line.events.LivePending(FrontNode) == 0 && line.events.LivePending(BackNode) == 0;
    }

    TempFolder database, machine;
    vcl::TestClock clock { QDateTime(QDate(2026, 3, 10), QTime(9, 0)) };
    QString instanceName;
    ScriptedAdministratorStart startAsAdministrator;
    vcl::MessageBoxRecorder boxes;
    sim::ReaderDoorState doors;
    EventLine line;
};

} // namespace

TEST_F(VideoLinkProgramTest, LiveEventsReachTheVideoServerAsLinesOverOneLinkAndThePasswordGoesNowhere)
{
    {
        TTalvexProgram first;
        ASSERT_EQ(Start(first), TStartResult::Running);
    }
    VideoServer server;
    AddLocation(server.Port());

    TTalvexProgram program;
    ASSERT_EQ(Start(program), TStartResult::Running) << boxes.Texts().join('\n').toStdString();
    TQVMainForm& form = *program.MainForm;
    QTreeWidgetItem* node = program.Explorer->FindLocationNode(Location);
    ASSERT_TRUE(node);
    form.QVTreeView->setCurrentItem(node);
    program.Explorer->UpdateExplorerSelection();
    auto* connect = form.findChild<QToolButton*>("btnConnect");
    ASSERT_TRUE(connect && connect->isEnabled());
    boxes.Answer(vcl::mrOk);
    connect->click();
    ASSERT_EQ(ConnectedLocationNode, node) << boxes.Texts().join('\n').toStdString();

    // The two readers' cameras name one server: one connection, greeted.
    EXPECT_EQ(server.Connections(), 1);
    EXPECT_TRUE(form.RawDataMemo->toPlainText().contains("Video Server Connected"));
    ASSERT_TRUE(RunUntil([&] { return LoggedIn(form); })) << "readers not logged in";

    // A valid entry of a known card holder at the front door, a power reset on the mains at the back door,
    // then an event type with no text: each arrives as its line, in order, on the one connection.
    line.events.Generate(FrontNode, PanelRecord(9, 3, 8, 15, 0, 1234));
    ASSERT_TRUE(RunUntil([&] { return Delivered(); }));
    line.events.Generate(BackNode, PanelRecord(9, 3, 23, 59, 32, 0x80));
    ASSERT_TRUE(RunUntil([&] { return Delivered(); }));
    // An event type with no text is not stored, yet its line goes out bare.
    line.events.Generate(FrontNode, PanelRecord(9, 3, 23, 59, 70, 0));
    ASSERT_TRUE(RunUntil([&] { return Delivered(); }));

    const QByteArray date = QLocale().toString(QDate(2026, 3, 9), QLocale::ShortFormat).toLocal8Bit();
    const QByteArray expected = "TRANS: " + date
        + " 08:15 - Valid Entry - 1234 - Nolan, Ada - Front Door/Harbour\r\n" + "TRANS: " + date
        + " 23:59 - Power Reset, Main - Back Door/Harbour\r\n" + "TRANS: \r\n";
    EXPECT_TRUE(server.WaitForBytes(int(expected.size())));
    EXPECT_EQ(server.Received(), expected);
    EXPECT_EQ(server.Connections(), 1);

    // Disconnect from its menu item, Yes: the link is closed.
    boxes.Clear();
    boxes.Answer(vcl::mrYes);
    form.Item("Disconnect1")->trigger();
    EXPECT_EQ(ConnectedLocationNode, nullptr);
    EXPECT_TRUE(server.WaitForEnded(1));
    EXPECT_EQ(server.Connections(), 1);
    EXPECT_TRUE(form.RawDataMemo->toPlainText().contains("Video Disconnected"));

    // The cameras' recorder password, deciphered as the Video page lists them, went nowhere else: no
    // file of the database, the settings or the program's data, no window, pane or grid, no log message,
    // no row of the activity log.
    program.SitePane->LoadLocationCameras("0");
    form.ShowSitePage("Video", true);
    QCoreApplication::processEvents();
    EXPECT_EQ(program.Video->RzCBoxVideo->count(), 2);
    const QStringList folders { database.path(), qEnvironmentVariable("XDG_CONFIG_HOME"),
        qEnvironmentVariable("XDG_DATA_HOME"), machine.path() };
    EXPECT_EQ(PlacesHolding(CameraPassword, folders).join(QChar(10)).toStdString(), "");
    EXPECT_FALSE(LoggedActions(DM->TalvexConnection).join('\n').contains(CameraPassword));
    form.ShuttingDown = true;
}
