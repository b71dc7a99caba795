// The program's start on real databases in a temporary folder, with real forms on the offscreen
// platform: a first start on an empty folder, logins from the command line, a dictionary that is too
// old, and a second start while the first runs.
#include "app/Startup.h"

#include "comm/EngineTexts.h"
#include "comm/QtEngineHost.h"
#include "comm/TQVProtocolForm.h"
#include "comm/TalvexCom.h"
#include "comm/TalvexComEngine.h"
#include "data/DataModule.h"
#include "widgets/JobDialog.h"
#include "texts/LangStrings.h"
#include "services/ConfigServices.h"
#include "services/NeighbourServices.h"
#include "data/OldLayout.h"
#include "config/TcpConfigForm.h"
#include "explorer/ExplForm.h"
#include "mainwin/MainForm.h"
#include "operators/OperatorLogin.h"
#include "support/NonRegularFile.h"
#include "support/TempFolder.h"
#include "support/Watchdog.h"

#include "platform/ads/Connection.h"
#include "platform/ads/Dictionary.h"
#include "platform/ads/Table.h"
#include "platform/vcl/AppPaths.h"
#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Registry.h"
#include "support/PgServer.h"
#include "platform/vcl/Timer.h"
#include "platform/vcl/Wait.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTextStream>
#include <QTimer>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

// Fixture for each start test: a temporary database folder that TALVEX_DATABASE names, one
// instance name for every start in the test, a recorder of the message boxes shown, and a queue of
// scripted answers to the login prompt, with each prompt recorded in prompts.
class StartupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("TALVEX_DATABASE", database.path().toUtf8());
        // An administrator password left behind by another test would answer the first-password
        // prompt silently, and tests that expect a prompt would see none.
        qunsetenv("TALVEX_ADMIN_PASSWORD");
        // Two starts in one test share this name, which is what makes the second a second
        // instance; the pid keeps separate test processes apart.
        instanceName = QString("TalvexTest-%1").arg(QCoreApplication::applicationPid());
    }
    // Both variables are removed so that later suites inherit neither this test's folder nor its
    // password.
    void TearDown() override
    {
        qunsetenv("TALVEX_DATABASE");
        qunsetenv("TALVEX_ADMIN_PASSWORD");
    }

    // Starts with the prompts answered from answers (none left: the prompt is cancelled).
    TStartResult Start(
        TTalvexProgram& program, const QStringList& arguments = {}, QTextStream* input = nullptr)
    {
        // Every test declares its stream before its program, so the program and its main form,
        // which keep this pointer, are destroyed before the stream they read from.
        return StartTalvex(program, arguments, instanceName, [this, input](TQVMainForm& form) {
            form.PasswordInput = input;
            // Each call is logged as "first:USER" or "login:USER" and then takes the oldest
            // answer. For example, FirstStartTest queues one answer and its first start logs
            // "first:ADMIN". Its second start queues another and logs "login:ADMIN". With the
            // queue empty the prompt counts as cancelled.
            form.AskLogin
                = [this](TLoginDlg::Mode mode, const QString& user) -> std::optional<TCommandLineLogin> {
                prompts << QString("%1:%2").arg(mode == TLoginDlg::Mode::Login ? "login" : "first", user);
                if (answers.empty())
                    return std::nullopt;
                // Taking the front and erasing it keeps the answers in the order the test queued
                // them.
                TCommandLineLogin answer = answers.front();
                answers.erase(answers.begin());
                return answer;
            };
        });
    }

    // Builds an answer with Given set and both the user and the password filled in.
    static TCommandLineLogin Login(const QString& user, const QString& password)
    {
        TCommandLineLogin login;
        login.Given = true;
        login.User = user;
        login.Password = password;
        return login;
    }

    // Members are built before SetUp runs, so the folder already exists when SetUp exports its
    // path.
    TempFolder database;
    QString instanceName;
    // Tests compare both the number of boxes and their texts, and clear it between cases so that
    // each case counts only its own boxes.
    vcl::MessageBoxRecorder boxes;
    std::vector<TCommandLineLogin> answers;
    QStringList prompts;
};

// The first start on either backend: a Local database in the folder, or a Remote one on a server
// database of the test's own (Config/DatabaseServer names it; the folder still holds the files).
class FirstStartTest : public StartupTest, public ::testing::WithParamInterface<bool> {
protected:
    // The parameter true selects the Remote backend, for which a fresh server database is named in
    // the registry. When no server is reachable the instance is skipped; gtest still runs
    // TearDown, which resets the empty setting harmlessly.
    void SetUp() override
    {
        StartupTest::SetUp();
        if (GetParam()) {
            PgServer& server = PgServer::Instance();
            if (!server.Available())
                GTEST_SKIP() << "Remote backend skipped: " << server.Reason().toStdString();
            vcl::Registry::WriteString("Config", "DatabaseServer", server.NewDatabase());
        }
    }
    // The setting is cleared for both parameters so that a later Local test does not connect to
    // this test's server database.
    void TearDown() override
    {
        vcl::Registry::WriteString("Config", "DatabaseServer", "");
        StartupTest::TearDown();
    }
};

// The inner block ends the first program before the second start. The second start therefore finds
// the database the first one built instead of a running first instance.
TEST_P(FirstStartTest, FirstStartOnAnEmptyDatabaseSetsTheAdministratorPasswordAndBuildsTheDatabase)
{
    answers.push_back(Login("ADMIN", "first secret"));
    {
        TTalvexProgram program;
        ASSERT_EQ(Start(program), TStartResult::Running) << boxes.Texts().join('\n').toStdString();
        // A single "first:" prompt shows that the empty database asked for the administrator's
        // first password, not for a login.
        EXPECT_EQ(prompts, QStringList { "first:ADMIN" });
        EXPECT_TRUE(program.MainForm->isVisible());
        // The program-wide pointers set by the start refer to this program's own objects; the
        // explorer serves both neighbour roles.
        EXPECT_EQ(frmTagUpdateWait, program.JobDialog.get());
        EXPECT_EQ(Neighbours.Explorer, program.Explorer.get());
        EXPECT_EQ(Neighbours.ExplorerReplies, program.Explorer.get());
        EXPECT_FALSE(program.Explorer->isVisible());
        EXPECT_FALSE(program.Splash);
        EXPECT_EQ(program.MainForm->OperatorGroup, "Administrators");
        EXPECT_EQ(program.MainForm->AdminPriv, PrivFull);
        EXPECT_EQ(DM->TalvexConnection.Username(), "ADMIN");

        // A location row and the four folders show that the start built the database instead of
        // only connecting to it.
        ads::TAdsTable locations(DM->TalvexConnection, "LOCATIONS.DBF");
        locations.Open();
        EXPECT_EQ(locations.FieldByName("LOCATION").AsString(), "This Location");
        for (const char* name : { "Backup", "Video Clips", "User_photos", "Device_firmware" })
            EXPECT_TRUE(QDir(database.path()).exists(name)) << name;
        EXPECT_EQ(vcl::Registry::ReadString("Config", "photos path"),
            QDir(database.path()).filePath("User_photos"));
        // The stored path keeps a trailing slash, unlike the photos path above.
        EXPECT_EQ(vcl::Registry::ReadString("Access", "dbPathAdv"), database.path() + '/');
    }
    // Checked after the program is destroyed, so boxes shown while it shut down also count.
    EXPECT_TRUE(boxes.Shown().empty()) << boxes.Texts().join('\n').toStdString();

    // The next start asks for the login; the password set on the first start opens it.
    answers.push_back(Login("ADMIN", "first secret"));
    TTalvexProgram again;
    ASSERT_EQ(Start(again), TStartResult::Running) << boxes.Texts().join('\n').toStdString();
    EXPECT_EQ(prompts, (QStringList { "first:ADMIN", "login:ADMIN" }));
    // The connection type follows the parameter: Remote when a server database was named, Local
    // otherwise.
    EXPECT_EQ(DM->TalvexConnection.ConnectionType(), GetParam() ? "Remote" : "Local");
}

// Names the two instances Local and Remote instead of by their parameter index.
INSTANTIATE_TEST_SUITE_P(Backends, FirstStartTest, ::testing::Values(false, true),
    [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Remote" : "Local"; });

// The variable supplies the first password, so no prompt shows. It is then removed, so the second
// start must log in from "ADMIN -", whose password is read from the stream.
TEST_F(StartupTest, FirstPasswordFromTheEnvironmentAndLoginFromStandardInput)
{
    qputenv("TALVEX_ADMIN_PASSWORD", "scripted");
    {
        TTalvexProgram program;
        ASSERT_EQ(Start(program), TStartResult::Running);
        EXPECT_TRUE(prompts.isEmpty());
    }
    qunsetenv("TALVEX_ADMIN_PASSWORD");

    QString text = "scripted\n";
    QTextStream input(&text);
    TTalvexProgram program;
    ASSERT_EQ(Start(program, { "ADMIN", "-" }, &input), TStartResult::Running);
    EXPECT_TRUE(prompts.isEmpty());
}

// Every part the start wires up must point at the one protocol engine it created, and every global
// must be cleared once the program is gone.
TEST_F(StartupTest, ThePumpTheExplorerAndTheExportedFunctionsShareTheEngineTheStartCreated)
{
    qputenv("TALVEX_ADMIN_PASSWORD", "scripted");
    {
        TTalvexProgram program;
        ASSERT_EQ(Start(program), TStartResult::Running);
        comm::TQVProtocolForm* engine = program.Engine.get();
        ASSERT_TRUE(engine);
        EXPECT_EQ(program.MainForm->ProtocolEngine, engine);
        EXPECT_EQ(program.Explorer->Engine(), engine);
        EXPECT_EQ(comm::TalvexComEngine(), engine);
        EXPECT_TRUE(Neighbours.Engine);
        EXPECT_EQ(QVMainForm, program.MainForm.get());
        EXPECT_EQ(QVExplForm, program.Explorer.get());
        EXPECT_EQ(DM, program.DataModule.get());
        // One Advanced Settings dialog: the panel dialogs get it, and its sender loads the hubs.
        EXPECT_EQ(frmTcp, program.Advanced.get());
        ASSERT_TRUE(Neighbours.Config);
        EXPECT_EQ(Neighbours.Config->FirmwareSender(), program.Advanced.get());
        // The engine's trace texts come from the string table with their blanks.
        EXPECT_EQ(program.EngineHost->LoadString(comm::EngineTextId::Received), "Received ");
        EXPECT_EQ(program.EngineHost->LoadString(comm::EngineTextId::Bytes), " bytes");
        // A caller of the exported functions that initialises the engine keeps the program's one.
        InitNetworkCom();
        EXPECT_EQ(comm::TalvexComEngine(), engine);

        // The explorer works on this main window: a disconnect stops its pump and clears its lockdown flag.
        program.MainForm->Timer1->SetEnabled(true);
        program.MainForm->LockdownDefaultsSent = true;
        program.Explorer->DisconnectLocation(false);
        EXPECT_FALSE(program.MainForm->Timer1->Enabled());
        EXPECT_FALSE(program.MainForm->LockdownDefaultsSent);
    }
    // Nothing is left pointing at the parts the program freed.
    EXPECT_EQ(comm::TalvexComEngine(), nullptr);
    EXPECT_EQ(QVExplForm, nullptr);
    EXPECT_EQ(Neighbours.Engine, nullptr);
    EXPECT_EQ(frmTcp, nullptr);
}

// Tries "0", an empty value and the script's path as ADS_START_BAT. Only the path counts as named,
// so only then is the run logged and the script executed.
TEST_F(StartupTest, StartBatchRunsAsAProgramOnlyWhenOneIsNamed)
{
    // The variable covers the first start on the empty folder; every start also gets the password
    // on its stream for the "-" login.
    qputenv("TALVEX_ADMIN_PASSWORD", "scripted");
    const QString marker = database.file("batch ran");
    const QString script
        = database.write("start batch.sh", QString("#!/bin/sh\ntouch '%1'\n").arg(marker).toUtf8());
    // The owner-only permissions include execute, so the script can be run as a program.
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The settings file beside the program is shared by every test, so it is removed at the end.
    const QString ini = vcl::WritableFileBesideProgram("startADS.ini");
    for (const QString& value : { QString("0"), QString(), script }) {
        SCOPED_TRACE(value.toStdString());
        QFile file(ini);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QString("[ADS_START]\nADS_START_BAT=%1\n").arg(value).toUtf8());
        file.close();
        QString password = "scripted\n";
        QTextStream input(&password);
        TTalvexProgram program;
        ASSERT_EQ(Start(program, { "ADMIN", "-" }, &input), TStartResult::Running);
        const bool named = value == script;
        ads::TAdsTable log(DM->TalvexConnection, "ACTV_LOG");
        log.Open();
        EXPECT_EQ(log.Locate("ACTION", { "ADS batch file was run: " + script }), named);
        if (named) {
            // The script runs apart from the start, so its marker is awaited for up to 30 seconds.
            EXPECT_TRUE(vcl::WaitUntil([&] { return QFile::exists(marker); }, 30000, true));
        }
    }
    QFile::remove(ini);
}

// For each kind of non-regular entry, each of the four settings files is replaced by one, and a
// start must name each of them exactly once.
TEST_F(StartupTest, SettingsFilesThatAreNoRegularFilesAreRefusedAndNamedOnceInTheActivityLog)
{
    const QStringList names { "qv_language.ini", "startADS.ini", "quillow.ini", "autoCmds.ini" };
    TempFolder other;
    // The activity log keeps growing across the starts in this one database. For example, if the
    // first start left 10 lines, the second start's checks look only from the eleventh line on.
    qsizetype earlier = 0; // lines of the earlier starts
    for (const PlacedKind kind : { PlacedKind::Fifo, PlacedKind::LinkToDevice, PlacedKind::Directory }) {
        const std::string kindName = PlacedKindName(kind);
        SCOPED_TRACE(kindName);
        for (const QString& name : names)
            ASSERT_TRUE(PlaceInstead(kind, vcl::WritableFileBesideProgram(name), other.path()).ok);
        QString password = "scripted\n";
        QTextStream input(&password);
        TTalvexProgram program;
        {
            // Bounds the start under the kind's name, since a fifo opened for reading waits for a
            // writer.
            const Watchdog watchdog(kindName.c_str(), 60);
            // Set again on every pass because a start removes the variable from the environment,
            // as AdministratorPasswordVariableLeavesTheEnvironmentBeforeAnyProgramStarts checks.
            qputenv("TALVEX_ADMIN_PASSWORD", "scripted");
            ASSERT_EQ(Start(program, { "ADMIN", "-" }, &input), TStartResult::Running)
                << boxes.Texts().join('\n').toStdString();
        }
        QStringList lines;
        {
            ads::TAdsTable log(DM->TalvexConnection, "ACTV_LOG");
            log.Open();
            for (log.First(); !log.Eof(); log.Next())
                lines << log.FieldByName("ACTION").AsString().trimmed();
        }
        const QStringList all = lines;
        lines = lines.mid(earlier);
        earlier = all.size();
        for (const QString& name : names) {
            const QString path = vcl::WritableFileBesideProgram(name);
            // Only autoCmds.ini reports a link to a device as a symbolic link, and only it uses
            // the automation mailbox wording; every other file and kind gets "is not a regular
            // file".
            const QString why = kind == PlacedKind::LinkToDevice && name == "autoCmds.ini" ? "is a symbolic link"
                                                                                         : "is not a regular file";
            const QString expected = name == "autoCmds.ini" ? "Automation mailbox " + path + " ignored: it " + why + "."
                                                            : path + " was not read: it " + why + ".";
            // Exactly one line per file: a refused file must not be reported again each time it is
            // looked at.
            EXPECT_EQ(lines.count(expected), 1) << expected.toStdString() << "\n" << lines.join('\n').toStdString();
        }
        for (const QString& name : names) {
            const QString path = vcl::WritableFileBesideProgram(name);
            // A link to a directory is removed as a link rather than emptied through. Only real
            // directories are removed recursively.
            QFileInfo(path).isDir() && !QFileInfo(path).isSymLink() ? (void)QDir(path).removeRecursively()
                                                                      : (void)QFile::remove(path);
        }
    }
}

// Each refused case must fail with no visible main form, no job dialog and exactly one box that
// begins with the case's texts.
TEST_F(StartupTest, RefusedStartsEndBeforeAnyWindow)
{
    struct Case {
        const char* name;
        QStringList arguments;
        QString input;
        QString message;
    };
    // A password given in clear instead of "-" has its own text. A wrong password and an unknown
    // operator get the same two texts.
    const Case cases[] = {
        { "password in clear", { "ADMIN", "scripted" }, {}, LoadLangString(4987) },
        // A refused login names its reason first; text 4475 follows.
        { "wrong password", { "ADMIN", "-" }, "wrong\n",
            LoadLangString(4966) + "\n" + LoadLangString(4475) },
        { "unknown operator", { "NOBODY", "-" }, "scripted\n",
            LoadLangString(4966) + "\n" + LoadLangString(4475) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set on each pass because a start removes it, and the first pass runs on the empty
        // folder.
        qputenv("TALVEX_ADMIN_PASSWORD", "scripted");
        boxes.Clear();
        QString text = c.input;
        QTextStream input(&text);
        TTalvexProgram program;
        EXPECT_EQ(Start(program, c.arguments, &input), TStartResult::Failed);
        EXPECT_FALSE(program.MainForm->isVisible());
        EXPECT_FALSE(program.JobDialog);
        ASSERT_EQ(boxes.Shown().size(), 1u);
        EXPECT_TRUE(boxes.Texts()[0].startsWith(c.message)) << boxes.Texts()[0].toStdString();
    }

    // A server that cannot be reached: its reason is the first line, not a session limit.
    boxes.Clear();
    // Points the start at a server address with nothing listening on its port.
    vcl::Registry::WriteString("Config", "DatabaseServer", PgServer::Instance().ClosedPort());
    {
        TTalvexProgram program;
        EXPECT_EQ(Start(program, { "ADMIN", "-" }), TStartResult::Failed);
    }
    vcl::Registry::WriteString("Config", "DatabaseServer", "");
    ASSERT_EQ(boxes.Shown().size(), 1u);
    const QStringList lines = boxes.Texts()[0].split('\n');
    EXPECT_TRUE(lines.first().startsWith("Cannot connect to the database server: ")) << lines.first().toStdString();
    EXPECT_EQ(lines.last(), LoadLangString(4475));

    // A Local file refused for what it holds (two keys of a unique index that an earlier release told
    // apart and the case-blind rule takes for one) was connected to: its reason alone, no session limit.
    {
        // SQLite's NOCASE folds only ASCII letters, so it stores 'Ÿvonne' and 'ÿvonne' as two keys
        // under the unique index. The program's case-blind rule takes them as one, and it refuses
        // the file.
        TempFolder earlier;
        qputenv("TALVEX_DATABASE", earlier.path().toUtf8());
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(earlier.file("TALVEXDATA.sqlite").toUtf8().constData(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db,
                      "CREATE TABLE HOLDERS(__recno INTEGER PRIMARY KEY, LASTNAME TEXT COLLATE NOCASE);"
                      "CREATE UNIQUE INDEX \"IX$NAME$1\" ON HOLDERS(LASTNAME);"
                      "INSERT INTO HOLDERS(LASTNAME) VALUES ('Ÿvonne'), ('ÿvonne');",
                      nullptr, nullptr, nullptr),
            SQLITE_OK);
        sqlite3_close(db);
        boxes.Clear();
        TTalvexProgram program;
        EXPECT_EQ(Start(program, { "ADMIN", "-" }), TStartResult::Failed);
        qputenv("TALVEX_DATABASE", database.path().toUtf8());
        ASSERT_EQ(boxes.Shown().size(), 1u);
        EXPECT_TRUE(boxes.Texts()[0].contains("IX$NAME$1 of table HOLDERS"))
            << boxes.Texts()[0].toStdString();
        // Unlike the unreachable server, this refusal carries no connection text after its reason.
        EXPECT_FALSE(boxes.Texts()[0].contains(LoadLangString(4475))) << boxes.Texts()[0].toStdString();
    }

    // A cancelled first password ends the start without a message.
    qunsetenv("TALVEX_ADMIN_PASSWORD");
    // A fresh folder makes the start ask for a first password. With the variable unset and no
    // answers queued, that prompt is cancelled.
    TempFolder fresh;
    qputenv("TALVEX_DATABASE", fresh.path().toUtf8());
    boxes.Clear();
    TTalvexProgram program;
    EXPECT_EQ(Start(program), TStartResult::Failed);
    EXPECT_TRUE(boxes.Shown().empty());
}

// Creates a second operator in the Guards group, then tries names and passwords given on the
// command line or typed into the prompt. The data layer's own administrator is refused in any case
// and with blanks, even with the right password.
TEST_F(StartupTest, EveryLoginNeedsAnOperatorAndItsPassword)
{
    qputenv("TALVEX_ADMIN_PASSWORD", "scripted");
    {
        TTalvexProgram program;
        ASSERT_EQ(Start(program), TStartResult::Running);
        DM->AdsDictionary1.Connect();
        ads::TAdsDictionary& dictionary = DM->AdsDictionary1.Dictionary();
        dictionary.CreateUser("GUARD1", "night shift");
        dictionary.AddUserToGroup("GUARD1", "Guards");
    }
    struct Case {
        const char* name;
        QString user;
        QString password;
        bool fromPrompt; // typed into the login prompt instead of given on the command line
        bool accepted;
    };
    const Case cases[] = {
        { "administrator of the data layer", "ADSSYS", "wrong", false, false },
        { "administrator in small letters", "adssys", "", false, false },
        { "administrator in mixed case", "AdsSys", "scripted", false, false },
        { "administrator with blanks", " ADSSYS ", "wrong", false, false },
        { "administrator from the prompt", "Adssys", "wrong", true, false },
        { "empty name", "", "wrong", false, false },
        { "blank name", "   ", "", false, false },
        { "first operator, wrong password", "ADMIN", "wrong", false, false },
        { "operator, wrong password", "GUARD1", "day shift", true, false },
        { "operator, no password", "GUARD1", "", false, false },
        { "first operator, right password", "admin", "scripted", false, true },
        { "operator, right password", "GUARD1", "night shift", true, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.Clear();
        // Command-line cases read this line through "-"; prompt cases carry the password in their
        // queued answer instead.
        QString text = c.password + "\n";
        QTextStream input(&text);
        // No arguments for prompt cases, so the start reaches AskLogin.
        const QStringList arguments = c.fromPrompt ? QStringList {} : QStringList { c.user, "-" };
        if (c.fromPrompt)
            answers.push_back(Login(c.user, c.password));
        TTalvexProgram program;
        const TStartResult result = Start(program, arguments, &input);
        if (!c.accepted) {
            EXPECT_EQ(result, TStartResult::Failed);
            EXPECT_FALSE(program.MainForm->isVisible());
            EXPECT_FALSE(program.JobDialog);
            ASSERT_EQ(boxes.Shown().size(), 1u);
            // The reason comes first, in the operator's language, then the connection text.
            EXPECT_EQ(boxes.Texts()[0], LoadLangString(4966) + "\n" + LoadLangString(4475));
            continue;
        }
        ASSERT_EQ(result, TStartResult::Running) << boxes.Texts().join('\n').toStdString();
        // The connection keeps the name as given, so "admin" in small letters logs in as "admin".
        EXPECT_EQ(DM->TalvexConnection.Username(), c.user);
        EXPECT_TRUE(boxes.Shown().empty()) << boxes.Texts().join('\n').toStdString();
    }
}

// The login dialog itself, typed into: a wrong password ends the start with the refusal as its reason.
TEST_F(StartupTest, AWrongPasswordInTheLoginDialogEndsTheStartWithTheRefusal)
{
    // A first start on the empty folder sets the password, so the later start needs a login.
    qputenv("TALVEX_ADMIN_PASSWORD", "scripted");
    {
        TTalvexProgram program;
        ASSERT_EQ(Start(program), TStartResult::Running);
    }
    qunsetenv("TALVEX_ADMIN_PASSWORD");
    vcl::Registry::WriteString("Administration", "Operator", "ADMIN");
    // Typed as soon as the dialog shows (the event loop may turn before it does).
    bool typed = false;
    // Polls every 5 ms for a visible login dialog. The typed flag lets the password be entered and
    // OK clicked once only, even if the timer fires again.
    QTimer typing;
    typing.setInterval(5);
    QObject::connect(&typing, &QTimer::timeout, [&] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<TLoginDlg*>(window);
            if (!dialog || !dialog->isVisible() || typed)
                continue;
            typed = true;
            typing.stop();
            dialog->PasswordEdit->setText("wrong");
            dialog->btnOk->click();
        }
    });
    typing.start();
    TTalvexProgram program;
    // Calls StartTalvex directly, not Start, so AskLogin keeps its own behaviour and the real
    // dialog shows.
    EXPECT_EQ(StartTalvex(program, {}, instanceName), TStartResult::Failed);
    EXPECT_TRUE(typed);
    EXPECT_FALSE(program.MainForm->isVisible());
    EXPECT_EQ(boxes.Texts(), QStringList { LoadLangString(4966) + "\n" + LoadLangString(4475) });
}

TEST_F(StartupTest, AdministratorPasswordVariableLeavesTheEnvironmentBeforeAnyProgramStarts)
{
    const QString marker = database.file("batch environment");
    // The script writes the variable's value, or "unset", to a .part file and then renames it. The
    // marker therefore only appears once its contents are complete.
    const QString script = database.write("start batch.sh",
        QString("#!/bin/sh\nprintf '%s' \"${TALVEX_ADMIN_PASSWORD-unset}\" > '%1.part'\nmv '%1.part' '%1'\n")
            .arg(marker)
            .toUtf8());
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString ini = vcl::WritableFileBesideProgram("startADS.ini");
    {
        QFile file(ini);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QString("[ADS_START]\nADS_START_BAT=%1\n").arg(script).toUtf8());
    }
    // The first start uses the variable; a later one has no need of it and still removes it.
    for (const char* use : { "first password", "not needed" }) {
        SCOPED_TRACE(use);
        // Removed first, so each pass waits for its own run of the script.
        QFile::remove(marker);
        qputenv("TALVEX_ADMIN_PASSWORD", "scripted");
        QString text = "scripted\n";
        QTextStream input(&text);
        TTalvexProgram program;
        ASSERT_EQ(Start(program, { "ADMIN", "-" }, &input), TStartResult::Running)
            << boxes.Texts().join('\n').toStdString();
        // The variable must be gone both when it gave the first password and when it was not
        // needed.
        EXPECT_FALSE(qEnvironmentVariableIsSet("TALVEX_ADMIN_PASSWORD"));
        ASSERT_TRUE(vcl::WaitUntil([&] { return QFile::exists(marker); }, 5000, true));
        QFile seen(marker);
        ASSERT_TRUE(seen.open(QIODevice::ReadOnly));
        EXPECT_EQ(seen.readAll(), "unset");
    }
    QFile::remove(ini);
}

// A TDM built directly writes an old-layout database with ADMIN in Administrators. It is destroyed
// before the start, which must upgrade the database and keep its rows.
TEST_F(StartupTest, OldLayoutDatabaseIsUpgradedAtStartAndKeepsItsRows)
{
    {
        TDM dm;
        dm.AdsDictionary1.SetConnectPath(database.path());
        dm.DeliverDictionary();
        dm.AdsDictionary1.Dictionary().CreateGroup("Administrators");
        dm.AdsDictionary1.Dictionary().CreateUser("ADMIN", "kept");
        dm.AdsDictionary1.Dictionary().AddUserToGroup("ADMIN", "Administrators");
        BuildOldLayout(dm.AdsDictionary1);
    }
    QString text = "kept\n";
    QTextStream input(&text);
    TTalvexProgram program;
    ASSERT_EQ(Start(program, { "ADMIN", "-" }, &input), TStartResult::Running)
        << boxes.Texts().join('\n').toStdString();

    ads::TAdsTable groups(DM->TalvexConnection, "GROUPS.DBF");
    groups.Open();
    // The row that the old layout held keeps its address and send flag through the upgrade.
    ASSERT_TRUE(groups.Locate("GROUP_ID;LOCATION", { "All Readers", "North Gate" }));
    EXPECT_EQ(groups.FieldByName("TCP_ADDR").AsString(), "10.0.0.7");
    EXPECT_TRUE(groups.FieldByName("SEND_OK").AsBool());
    ads::TAdsTable readers(DM->TalvexConnection, "READERS.DBF");
    readers.Open();
    EXPECT_EQ(readers.RecordCount(), 2);
    EXPECT_EQ(readers.FieldByName("GROUP_ID").AsString(), "All Readers");
    ads::TAdsTable locations(DM->TalvexConnection, "LOCATIONS.DBF");
    locations.Open();
    EXPECT_EQ(locations.RecordCount(), 2);
    EXPECT_FALSE(locations.FieldByName("LD_ENBL").AsBool());
    EXPECT_EQ(program.MainForm->AdminPriv, PrivFull);
}

// The dictionary is stamped 6.1 and given an ADMIN. The start must end with only text 4547 and
// disconnect without touching the old database.
TEST_F(StartupTest, DictionaryOlderThanSixTwoShowsTheMessageAndEnds)
{
    {
        ads::TAdsConnection administrator;
        administrator.SetConnectPath(database.path());
        administrator.Connect();
        administrator.Dictionary().SetVersion(6, 1);
        administrator.Dictionary().CreateUser("ADMIN", "old");
    }
    QString text = "old\n";
    QTextStream input(&text);
    TTalvexProgram program;
    EXPECT_EQ(Start(program, { "ADMIN", "-" }, &input), TStartResult::Failed);
    EXPECT_EQ(boxes.Texts(), QStringList { LoadLangString(4547) });
    EXPECT_FALSE(program.MainForm->isVisible());
    EXPECT_FALSE(DM->TalvexConnection.IsConnected());
    // The old database was left as it was: no tables, no newer version.
    ads::TAdsConnection check;
    check.SetConnectPath(database.path());
    check.Connect();
    EXPECT_EQ(check.Dictionary().VersionMinor(), 1);
    EXPECT_TRUE(check.Dictionary().DefinedTables().isEmpty());
}

// The first program stays running and minimized. The second start with the same instance name ends
// as a second instance, builds neither a splash nor a main form, and the first window is restored
// through the event loop.
TEST_F(StartupTest, SecondStartRaisesTheFirstWindowAndEnds)
{
    qputenv("TALVEX_ADMIN_PASSWORD", "scripted");
    TTalvexProgram first;
    ASSERT_EQ(Start(first), TStartResult::Running);
    first.MainForm->showMinimized();
    ASSERT_TRUE(first.MainForm->isMinimized());

    TTalvexProgram second;
    EXPECT_EQ(Start(second), TStartResult::SecondInstance);
    EXPECT_FALSE(second.Splash);
    EXPECT_FALSE(second.MainForm);
    EXPECT_TRUE(vcl::WaitUntil([&] { return !first.MainForm->isMinimized(); }, 30000, true));
}

} // namespace
