#include "AdsFixture.h"

#include "platform/ads/AdsError.h"
#include "platform/ads/TableLocks.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <iostream>
#include <string>

using namespace ads;

// Run as a separate process by the test below: holds READERS open until its input ends.
TEST(TableLocksTest, HolderProcess)
{
    const QString folder = qEnvironmentVariable("TALVEX_LOCK_HOLDER");
    if (folder.isEmpty())
        GTEST_SKIP() << "only run as the other process of ExclusiveOpenFailsWhileAnotherProcessHasTheTableOpen";
    TAdsConnection connection;
    connection.SetConnectPath(folder);
    connection.Connect();
    TAdsTable readers(connection, "READERS");
    readers.Open();
    std::cout << "held" << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) { }
}

using TableLocksProcessTest = AdsFixture;

TEST_F(TableLocksProcessTest, ExclusiveOpenFailsWhileAnotherProcessHasTheTableOpen)
{
    TAdsTable readers(connection, "READERS");
    readers.Open(); // creates it
    readers.Close();

    QProcess holder;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TALVEX_LOCK_HOLDER", folder.path());
    holder.setProcessEnvironment(environment);
    holder.start(QCoreApplication::applicationFilePath(), { "--gtest_filter=TableLocksTest.HolderProcess" });
    ASSERT_TRUE(holder.waitForStarted(30000));
    QByteArray output;
    while (!output.contains("held") && holder.waitForReadyRead(30000))
        output += holder.readAllStandardOutput();
    ASSERT_TRUE(output.contains("held")) << output.toStdString();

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

TEST(TableLocksTest, OpensWithinOneHolderAreCountedAndOthersConflict)
{
    TempFolder folder;
    TAdsConnection one, two;
    one.SetConnectPath(folder.path());
    two.SetConnectPath(folder.path());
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
