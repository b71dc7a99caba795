/*
 * Tests table and record locking between separate connections and separate processes. A holder
 * process is this same test program run again with a gtest filter and an environment variable
 * naming the database. StartHolder waits until the holder prints "held", so the holder's open is
 * in place before the parent tries its own exclusive open. TableLocksProcessTest drives table
 * locks through opens and through TableLocks directly. RecordLockTest gives each test a second
 * connection and two readers, then checks which edits are refused and when the record lock is
 * released.
 */
#include "AdsFixture.h"

#include "platform/ads/AdsError.h"
#include "platform/ads/TableLocks.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <csignal>
#include <functional>
#include <iostream>
#include <memory>
#include <string>

using namespace ads;

// Run as a separate process by the test below: holds READERS open until its input ends.
TEST(TableLocksTest, HolderProcess)
{
    // Without this variable the holder skips. The parent test sets it to the database to open.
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
    // Keeps READERS open until standard input ends, which happens when the parent closes the write
    // channel or kills the process.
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
    // Collects output until "held" appears or 30 seconds pass without any new output. The line may
    // arrive split across several reads.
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
    // Set after Close, so the next Open asks for exclusive use.
    readers.SetExclusive(true);
    try {
        readers.Open();
        FAIL() << "exclusive open succeeded while another process had the table open";
    } catch (const EAdsDatabaseError& e) {
        EXPECT_EQ(e.Kind(), AdsErrorKind::TableLocked);
    }

    // Ending the holder's input lets it exit and release its open, after which the same exclusive
    // Open must succeed.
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
    // Polls every 20 ms for up to 20 seconds. Any error other than TableLocked, or a lock still
    // held when the deadline passes, fails the test at once.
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
    // Locks are counted per holder, so one connection can hold a shared and an exclusive lock on T
    // together. Asking with "t" shows that table names match regardless of case.
    first.Acquire("T", TAdsLockMode::Shared);
    first.Acquire("T", TAdsLockMode::Exclusive); // same holder: no conflict
    EXPECT_TRUE(first.HoldsExclusive("t"));
    EXPECT_THROW(second.Acquire("T", TAdsLockMode::Shared), EAdsDatabaseError);
    // Releasing the exclusive lock leaves the first holder's shared lock, which lets second share
    // T but not take it exclusively.
    first.Release("T", TAdsLockMode::Exclusive); // back to shared
    second.Acquire("T", TAdsLockMode::Shared);
    EXPECT_THROW(second.Acquire("T", TAdsLockMode::Exclusive), EAdsDatabaseError);
    second.Acquire("OTHER", TAdsLockMode::Exclusive); // other tables are independent
    // Once first holds nothing on T, second's exclusive request succeeds on top of its own shared
    // lock.
    first.Release("T", TAdsLockMode::Shared);
    second.Acquire("T", TAdsLockMode::Exclusive);
    EXPECT_TRUE(second.HoldsExclusive("T"));
}

ADS_ON_BOTH_BACKENDS(TableLocksProcessTest);

// Two workstations on one record: each has its own connection to the database.
class RecordLockTest : public AdsFixture {
protected:
    void SetUp() override
    {
        AdsFixture::SetUp();
        // A skipped backend gives no database to fill, so the setup stops here.
        if (IsSkipped())
            return;
        TAdsTable table(connection, "READERS");
        table.Open();
        // Two readers on one table, so the tests can show that a lock on node 1 leaves node 2
        // free.
        AddReader(table, 1, "FRONT", "NORTH");
        AddReader(table, 2, "BACK", "NORTH");
        Attach(second);
        second.Connect();
    }

    // A cursor of connection on the reader of node.
    static std::unique_ptr<TAdsTable> OnReader(TAdsConnection& on, int node)
    {
        auto table = std::make_unique<TAdsTable>(on, "READERS");
        table->Open();
        // A failed Locate is recorded as a test failure, but the cursor is still returned.
        EXPECT_TRUE(table->Locate("NODE_ID", { node }));
        return table;
    }

    static void ExpectRecordLocked(const std::function<void()>& operation)
    {
        try {
            operation();
            ADD_FAILURE() << "the record was not locked";
        } catch (const EAdsDatabaseError& e) {
            EXPECT_EQ(e.Kind(), AdsErrorKind::RecordLocked) << e.Message().toStdString();
        }
    }

    // A second connection to the same database, standing in for another workstation.
    TAdsConnection second;
};

TEST_P(RecordLockTest, ASecondEditWaitsForTheFirstAndSeesItsChange)
{
    auto mine = OnReader(connection, 1);
    auto theirs = OnReader(second, 1);
    mine->Edit();
    mine->FieldByName("READER_ID").SetString("MINE");

    // While mine edits node 1, both Edit and Delete from the other connection are refused, and the
    // refused cursor stays in Browse.
    ExpectRecordLocked([&] { theirs->Edit(); });
    EXPECT_EQ(theirs->State(), TAdsDataSetState::Browse);
    ExpectRecordLocked([&] { theirs->Delete(); });
    // Another record of the table stays free.
    auto back = OnReader(second, 2);
    back->Edit();
    back->Cancel();

    mine->Post();
    // Once mine has posted, Edit succeeds and reads the record again, so theirs sees MINE instead
    // of the values it held before.
    theirs->Edit(); // free now, and read afresh: nothing of the first change is lost
    EXPECT_EQ(theirs->FieldByName("READER_ID").AsString(), "MINE");
    theirs->FieldByName("LOCATION").SetString("SOUTH");
    ExpectRecordLocked([&] { mine->Edit(); });
    theirs->Post();

    auto check = OnReader(connection, 1);
    EXPECT_EQ(check->FieldByName("READER_ID").AsString(), "MINE");
    EXPECT_EQ(check->FieldByName("LOCATION").AsString(), "SOUTH");
}

TEST_P(RecordLockTest, CursorsOfOneConnectionShareTheLock)
{
    auto one = OnReader(connection, 1);
    auto two = OnReader(connection, 1);
    one->Edit();
    // Two cursors of one connection edit the same record without conflict. After Post and Cancel,
    // the other connection must be able to lock it.
    two->Edit();
    two->FieldByName("RDR_TYPE").SetInteger(5);
    two->Post();
    one->Cancel();
    // Both gave theirs back.
    auto theirs = OnReader(second, 1);
    theirs->Edit();
    theirs->Post();
}

TEST_P(RecordLockTest, TheLockGoesWithTheEdit)
{
    struct Ending {
        const char* name;
        std::function<void(std::unique_ptr<TAdsTable>&, TAdsConnection&)> end;
    };
    // Each ending must free the record lock: Post, Cancel, Close, destroying the cursor, or
    // disconnecting.
    const Ending endings[] = {
        { "Post", [](auto& table, auto&) { table->Post(); } },
        { "Cancel", [](auto& table, auto&) { table->Cancel(); } },
        { "Close", [](auto& table, auto&) { table->Close(); } },
        { "destroyed cursor", [](auto& table, auto&) { table.reset(); } },
        { "disconnect", [](auto&, auto& on) { on.Disconnect(); } },
    };
    for (const Ending& ending : endings) {
        SCOPED_TRACE(ending.name);
        // Each ending gets a new holder connection, because the disconnect ending leaves its
        // connection unusable.
        TAdsConnection holder;
        Attach(holder);
        holder.Connect();
        auto held = OnReader(holder, 2);
        held->Edit();
        auto theirs = OnReader(second, 2);
        ExpectRecordLocked([&] { theirs->Edit(); });
        ending.end(held, holder);
        theirs->Edit();
        theirs->Cancel();
    }
}

ADS_ON_BOTH_BACKENDS(RecordLockTest);
