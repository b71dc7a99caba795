// Four processes each insert 10,000 transaction rows, one commit each, and read them back while a
// fifth packs the readers table over and over: every row arrives once, and no process is left
// waiting on another.
#include "AdsFixture.h"

#include "platform/ads/AdsError.h"
#include "platform/ads/Schema.h"
#include "platform/ads/Statement.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <iostream>
#include <memory>
#include <poll.h>
#include <string>
#include <unistd.h>

using namespace ads;

namespace {

// Together these set the final check: 4 × 10000 = 40000 rows, and 40000 distinct writer and
// sequence pairs.
constexpr int kWriters = 4;
constexpr int kRowsEach = 10000;

// Runs an action until another connection's hold on the table stops refusing it.
template <typename Action> void WhenFree(Action action)
{
    // The action is retried every millisecond for up to 30 seconds, and only while the error is
    // TableLocked. Any other error, or a lock still held when the deadline passes, is rethrown to
    // the caller.
    QDeadlineTimer deadline(30000);
    for (;;) {
        try {
            return action();
        } catch (const EAdsDatabaseError& e) {
            if (e.Kind() != AdsErrorKind::TableLocked || deadline.hasExpired())
                throw;
            QThread::msleep(1);
        }
    }
}

// Runs in its own process. It returns 0 after reading back all of its own rows, or 1 after
// printing the first mismatch to stdout for the parent to show.
int Writer(const QString& target, int writer)
{
    TAdsConnection connection;
    AttachTarget(connection, target);
    connection.Connect();
    TAdsTable trans(connection, "SOAKTRANS");
    trans.Open();
    for (int seq = 1; seq <= kRowsEach; ++seq) {
        // One transaction per row gives each writer 10000 separate commits competing with the
        // other processes.
        TAdsTransaction transaction(connection);
        trans.Append();
        trans.FieldByName("WRITER").SetInteger(writer);
        trans.FieldByName("SEQ").SetInteger(seq);
        // seq % 7 cycles READER through R0 to R6.
        trans.FieldByName("READER").SetString(QString("R%1").arg(seq % 7));
        trans.Post();
        transaction.Commit();
        // Every 1000 rows the writer opens READERS, retrying while the packer holds it, so writers
        // and packer keep contending for that table.
        if (seq % 1000 == 0) // a look at the readers, which the packer locks now and then
            WhenFree([&] {
                TAdsTable readers(connection, "READERS");
                readers.Open();
                readers.RecordCount();
            });
    }
    // Read back: each of this writer's numbers once.
    Statement rows(connection, "SELECT SEQ FROM SOAKTRANS WHERE WRITER = ? ORDER BY SEQ");
    rows.BindInt(1, writer);
    int expected = 1;
    while (rows.Step()) {
        // Rows sorted by SEQ must run 1, 2, 3 and so on. A missing or repeated row shows up as the
        // first value that differs from expected.
        if (rows.Int(0) != expected) {
            std::cout << "writer " << writer << " read " << rows.Int(0) << " where " << expected << " was due" << std::endl;
            return 1;
        }
        ++expected;
    }
    // After a full read, expected stops at kRowsEach + 1 = 10001. A shorter read back reports how
    // many rows were seen.
    if (expected != kRowsEach + 1) {
        std::cout << "writer " << writer << " read back " << expected - 1 << " rows" << std::endl;
        return 1;
    }
    std::cout << "done" << std::endl;
    return 0;
}

// Adds and deletes readers and packs the table until its input ends; tells how often it packed.
int Packer(const QString& target)
{
    TAdsConnection connection;
    AttachTarget(connection, target);
    connection.Connect();
    int packs = 0;
    int node = 0;
    std::cout << "packing" << std::endl;
    for (;;) {
        TAdsTable readers(connection, "READERS");
        WhenFree([&] { readers.Open(); });
        for (int i = 0; i < 10; ++i) {
            readers.Append();
            // ++node % 1000 keeps NODE_ID within 0 to 999, while READER_ID keeps the full count,
            // for example P1234.
            readers.FieldByName("NODE_ID").SetInteger(++node % 1000);
            readers.FieldByName("READER_ID").SetString(QString("P%1").arg(node));
            readers.Post();
        }
        // Deletes up to five records from the front, stopping early if the table runs empty.
        for (int i = 0; i < 5 && !readers.Eof(); ++i) {
            readers.First();
            readers.Delete();
        }
        // Pack is retried because a writer may have READERS open at that moment.
        WhenFree([&] { readers.Pack(); });
        ++packs;
        readers.Close();
        // Ends when the test closes the line.
        pollfd input { 0, POLLIN, 0 };
        char byte = 0;
        // A zero timeout makes poll return at once. Only a readable input whose read gives 0 (end
        // of input) or an error ends the loop; a byte that arrives is read and packing goes on.
        if (::poll(&input, 1, 0) > 0 && ::read(0, &byte, 1) <= 0)
            break;
    }
    std::cout << "packs " << packs << std::endl;
    return 0;
}

} // namespace

// The processes the test below starts.
TEST(SoakTest, Worker)
{
    // In an ordinary test run this variable is unset and the worker skips; it is set only by the
    // parent test.
    const QString target = qEnvironmentVariable("TALVEX_SOAK_TARGET");
    if (target.isEmpty())
        GTEST_SKIP() << "only run as a process of FourWritersAndAPackerLoseAndDoubleNoRow";
    const int writer = qEnvironmentVariableIntValue("TALVEX_SOAK_WRITER");
    // Writer number 0 selects the packer, and 1 to 4 select the writers.
    EXPECT_EQ(writer > 0 ? Writer(target, writer) : Packer(target), 0);
}

using SoakTest = AdsFixture;

TEST_P(SoakTest, FourWritersAndAPackerLoseAndDoubleNoRow)
{
    CreateTable(connection, "SOAKTRANS.DBF", "WRITER,Numeric,2,0;SEQ,Numeric,6,0;READER,Char,20;TIME,Char,20");
    {
        TAdsTable readers(connection, "READERS");
        readers.Open();
        for (int i = 0; i < 50; ++i)
            AddReader(readers, i, QString("R%1").arg(i), "Main");
    }

    QElapsedTimer elapsed;
    elapsed.start();
    // Starts this same test program, filtered to SoakTest.Worker, with the target and the writer
    // number passed through its environment.
    const auto start = [&](QProcess& process, int writer) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("TALVEX_SOAK_TARGET", Target());
        environment.insert("TALVEX_SOAK_WRITER", QString::number(writer));
        process.setProcessEnvironment(environment);
        process.start(QCoreApplication::applicationFilePath(), { "--gtest_filter=SoakTest.Worker" });
        ASSERT_TRUE(process.waitForStarted(30000));
    };
    QProcess packer;
    // The packer starts first with number 0, so it is already packing when the writers begin.
    start(packer, 0);
    std::unique_ptr<QProcess> writers[kWriters];
    for (int w = 0; w < kWriters; ++w) {
        writers[w] = std::make_unique<QProcess>();
        start(*writers[w], w + 1);
    }
    for (int w = 0; w < kWriters; ++w) {
        // Each writer has up to 150 seconds. A failed exit code comes with the writer's stdout and
        // stderr, which hold its mismatch message.
        ASSERT_TRUE(writers[w]->waitForFinished(150000)) << "writer " << w + 1 << " did not finish";
        EXPECT_EQ(writers[w]->exitCode(), 0) << writers[w]->readAllStandardOutput().toStdString()
                                             << writers[w]->readAllStandardError().toStdString();
    }
    // Closing the packer's input gives it end of input, which ends its loop after the current
    // pack.
    packer.closeWriteChannel();
    ASSERT_TRUE(packer.waitForFinished(60000));
    const QByteArray packed = packer.readAllStandardOutput();
    EXPECT_EQ(packer.exitCode(), 0) << packed.toStdString() << packer.readAllStandardError().toStdString();
    EXPECT_TRUE(packed.contains("packs ")) << packed.toStdString();

    // WRITER * 100000 + SEQ is unique while SEQ stays below 100000; for example writer 2, row 37
    // gives 200037. A total equal to the distinct count, both equal to 40000, means no row was
    // lost or doubled.
    Statement rows(connection, "SELECT COUNT(*), COUNT(DISTINCT WRITER * 100000 + SEQ) FROM SOAKTRANS");
    ASSERT_TRUE(rows.Step());
    EXPECT_EQ(rows.Int(0), kWriters * kRowsEach);
    EXPECT_EQ(rows.Int(1), kWriters * kRowsEach);
    std::cout << "soak: " << elapsed.elapsed() << " ms, " << packed.trimmed().toStdString() << std::endl;
}

ADS_ON_BOTH_BACKENDS(SoakTest);
