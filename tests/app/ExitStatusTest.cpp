// The program as a script starts it: a start that fails ends with a non-zero exit status and says why
// on standard error.
#include "support/TempFolder.h"
#include "texts/LangStrings.h"

#include "platform/ads/Connection.h"
#include "platform/ads/Dictionary.h"
#include "platform/ads/TableNames.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Runs the built program as a child process once per failing case and checks that it exits on its
// own with a non-zero code and a standard error text containing the case's reason. RunProgram
// gives each run its own home, whose config, data and runtime folders are set through XDG
// variables, sends the input on standard input and closes it, and returns the code with the error
// text. A run that does not end within the wait is killed and returns the defaults, exitCode -1
// and empty text. CreateDatabase makes a database whose ADMIN user has the password secret.
struct ProgramRun {
    int exitCode = -1;
    QString standardError;
};

// Runs the program on the database folder with arguments and input, in a home of its own.
ProgramRun RunProgram(const QString& database, const QStringList& arguments, const QByteArray& input)
{
    TempFolder home;
    QDir(home.path()).mkpath("run");
    // Qt expects the runtime folder to be private to its owner and warns on standard error
    // otherwise, which would add to the text the cases search.
    QFile::setPermissions(home.file("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("TALVEX_DATABASE", database);
    environment.insert("XDG_CONFIG_HOME", home.file("config"));
    environment.insert("XDG_DATA_HOME", home.file("data"));
    environment.insert("XDG_RUNTIME_DIR", home.file("run"));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(TALVEX_PROGRAM, arguments);
    EXPECT_TRUE(program.waitForStarted(10000));
    program.write(input);
    // Closing the write channel gives the program end of file after the input, so a read from
    // standard input cannot wait for more.
    program.closeWriteChannel();
    const bool finished = program.waitForFinished(60000);
    EXPECT_TRUE(finished) << "the program did not end";
    if (!finished) {
        program.kill();
        program.waitForFinished(5000);
        return {};
    }
    // A crash also gives a non-zero code, so this check keeps a crash from passing as a reported
    // failure.
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    return { program.exitCode(), QString::fromUtf8(program.readAllStandardError()) };
}

// A database whose first operator's password is set.
void CreateDatabase(const QString& folder)
{
    ads::TAdsConnection administrator;
    administrator.SetConnectPath(folder);
    administrator.Connect();
    administrator.Dictionary().CreateGroup("Administrators");
    administrator.Dictionary().CreateUser("ADMIN", "secret");
    administrator.Dictionary().AddUserToGroup("ADMIN", "Administrators");
}

} // namespace

TEST(ExitStatusTest, AFailedStartEndsWithANonZeroStatusAndItsReasonOnStandardError)
{
    struct Case {
        const char* name;
        std::function<void(const TempFolder&)> prepare;
        QStringList arguments;
        QByteArray input;
        QString reason; // part of what standard error says
    };
    const QString databaseFile = ads::kDatabaseFileName;
    // With "-" as second argument the password comes on standard input; the last case passes the
    // password itself and expects the message to name standard input, and the reserved name ADSSYS
    // expects the same message as a wrong password.
    const Case cases[] = {
        { "damaged database", [&](const TempFolder& f) { f.write(databaseFile, QByteArray(4096, 'x')); },
            { "ADMIN", "-" }, "secret\n", "not a database" },
        { "read-only database",
            [&](const TempFolder& f) {
                CreateDatabase(f.path());
                // Made read-only only after the database has been created in the folder.
                QFile::setPermissions(f.file(databaseFile), QFile::ReadOwner | QFile::ReadGroup);
            },
            { "ADMIN", "-" }, "secret\n", "read-only" },
        { "wrong password", [](const TempFolder& f) { CreateDatabase(f.path()); }, { "ADMIN", "-" }, "wrong\n",
            LoadLangString(4966) },
        { "reserved name", [](const TempFolder& f) { CreateDatabase(f.path()); }, { "ADSSYS", "-" }, "wrong\n",
            LoadLangString(4966) },
        { "password in clear", [](const TempFolder& f) { CreateDatabase(f.path()); }, { "ADMIN", "secret" }, {},
            "standard input" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder database;
        c.prepare(database);
        const ProgramRun run = RunProgram(database.path(), c.arguments, c.input);
        EXPECT_NE(run.exitCode, 0);
        EXPECT_TRUE(run.standardError.contains(c.reason)) << run.standardError.toStdString();
    }
}
