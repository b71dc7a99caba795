#include "AdsFixture.h"

#include "platform/ads/AdsError.h"
#include "platform/ads/TableLocks.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <csignal>
#include <iostream>
#include <string>

using namespace ads;

// Run as a separate process by the test below: holds READERS open until its input ends.
TEST(TableLocksTest, HolderProcess)
{
    const QString target = qEnvironmentVariable("TALVEX_LOCK_HOLDER");
    if (target.isEmpty())
        GTEST_SKIP() << "only run as the other process of ExclusiveOpenFailsWhileAnotherProcessHasTheTableOpen";
    TAdsConnection connection;
    AttachTarget(connection, target);
    connection.Connect();
    TAdsTable readers(connection, "READERS");
    readers.Open();
    std::cout << "held" << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) { }
}

using TableLocksProcessTest = AdsFixture;

namespace {

// Starts this program as the holder of READERS on the database target names; returns once it holds.
void StartHolder(QProcess& holder, const QString& target)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TALVEX_LOCK_HOLDER", target);
    holder.setProcessEnvironment(environment);
    holder.start(QCoreApplication::applicationFilePath(), { "--gtest_filter=TableLocksTest.HolderProcess" });
    ASSERT_TRUE(holder.waitForStarted(30000));
    QByteArray output;
    while (!output.contains("held") && holder.waitForReadyRead(30000))
        output += holder.readAllStandardOutput();
    ASSERT_TRUE(output.contains("held")) << output.toStdString();
}

} // namespace

TEST_P(TableLocksProcessTest, ExclusiveOpenFailsWhileAnotherProcessHasTheTableOpen)
{
    TAdsTable readers(connection, "READERS");
    readers.Open(); // creates it
    readers.Close();

    QProcess holder;
    StartHolder(holder, Target());
    readers.SetExclusive(true);
    try {
        readers.Open();
        FAIL() << "exclusive open succeeded while another process had the table open";
    } catch (const EAdsDatabaseError& e) {
        EXPECT_EQ(e.Kind(), AdsErrorKind::TableLocked);
    }

    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForFinished(30000));
    readers.Open();
    EXPECT_TRUE(readers.Active());
}

TEST_P(TableLocksProcessTest, AKilledHolderLeavesNoLockBehind)
{
    TAdsTable readers(connection, "READERS");
    readers.Open(); // creates it
    readers.Close();
    readers.SetExclusive(true);

    QProcess holder;
    StartHolder(holder, Target());
    EXPECT_THROW(readers.Open(), EAdsDatabaseError);
    ::kill(static_cast<pid_t>(holder.processId()), SIGKILL);
    ASSERT_TRUE(holder.waitForFinished(30000));
    // The server ends the dead process's session as soon as it notices the closed line.
    QDeadlineTimer deadline(20000);
    while (!readers.Active()) {
        try {
            readers.Open();
        } catch (const EAdsDatabaseError& e) {
            ASSERT_EQ(e.Kind(), AdsErrorKind::TableLocked);
            ASSERT_FALSE(deadline.hasExpired()) << "the lock outlived its process";
            QThread::msleep(20);
        }
    }
}

TEST_P(TableLocksProcessTest, OpensWithinOneHolderAreCountedAndOthersConflict)
{
    TAdsConnection one, two;
    Attach(one);
    Attach(two);
    one.Connect();
    two.Connect();
    TableLocks& first = one.Locks();
    TableLocks& second = two.Locks();
    first.Acquire("T", TAdsLockMode::Shared);
    first.Acquire("T", TAdsLockMode::Exclusive); // same holder: no conflict
    EXPECT_TRUE(first.HoldsExclusive("t"));
    EXPECT_THROW(second.Acquire("T", TAdsLockMode::Shared), EAdsDatabaseError);
    first.Release("T", TAdsLockMode::Exclusive); // back to shared
    second.Acquire("T", TAdsLockMode::Shared);
    EXPECT_THROW(second.Acquire("T", TAdsLockMode::Exclusive), EAdsDatabaseError);
    second.Acquire("OTHER", TAdsLockMode::Exclusive); // other tables are independent
    first.Release("T", TAdsLockMode::Shared);
    second.Acquire("T", TAdsLockMode::Exclusive);
    EXPECT_TRUE(second.HoldsExclusive("T"));
}

ADS_ON_BOTH_BACKENDS(TableLocksProcessTest);
