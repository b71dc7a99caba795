#include "support/PgServer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <iostream>
#include <string>

namespace {

// True while the process runs (a process that ended but was not yet reaped counts as ended).
bool Running(pid_t pid)
{
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    const int afterName = text.lastIndexOf(')');
    return afterName > 0 && afterName + 2 < text.size() && text[afterName + 2] != 'Z' && text[afterName + 2] != 'X';
}

} // namespace

// Run as a separate process by the test below: starts its server, tells its id, waits to be killed.
TEST(PgServerTest, OwnerProcess)
{
    if (qEnvironmentVariable("TALVEX_PG_OWNER").isEmpty())
        GTEST_SKIP() << "only run as the other process of TheServerEndsWithAKilledTestProgram";
    PgServer& server = PgServer::Instance();
    if (!server.Available()) {
        std::cout << "unavailable " << server.Reason().toStdString() << std::endl;
        return;
    }
    std::cout << "server " << server.ServerPid() << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) { }
}

TEST(PgServerTest, TheServerEndsWithAKilledTestProgram)
{
    QProcess owner;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TALVEX_PG_OWNER", "1");
    owner.setProcessEnvironment(environment);
    owner.start(QCoreApplication::applicationFilePath(), { "--gtest_filter=PgServerTest.OwnerProcess" });
    ASSERT_TRUE(owner.waitForStarted(30000));
    // The program's own report comes first or after the test framework's lines.
    QByteArray line;
    while (!line.startsWith("server ") && !line.startsWith("unavailable")) {
        while (!owner.canReadLine())
            ASSERT_TRUE(owner.waitForReadyRead(90000)) << "the other program said nothing";
        line = owner.readLine().trimmed();
    }
    if (line.startsWith("unavailable"))
        GTEST_SKIP() << line.toStdString();
    const pid_t server = line.mid(7).toInt();
    ASSERT_GT(server, 0) << line.toStdString();
    ASSERT_TRUE(Running(server));

    ::kill(static_cast<pid_t>(owner.processId()), SIGKILL);
    ASSERT_TRUE(owner.waitForFinished(30000));
    QDeadlineTimer deadline(30000);
    while (Running(server) && !deadline.hasExpired())
        QThread::msleep(20);
    EXPECT_FALSE(Running(server)) << "the server outlived its test program";
}
