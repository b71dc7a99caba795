// Writers of the embedded engine take turns: one that has waited long for the write lock gets it
// before a writer that has just let it go and comes straight back.
#include "platform/ads/WriteTurns.h"
#include "platform/ads/AdsError.h"
#include "platform/ads/Connection.h"
#include "platform/ads/Schema.h"
#include "platform/ads/Statement.h"
#include "platform/ads/Table.h"
#include "support/TempFolder.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

using namespace ads;

namespace {

qint64 Rows(TAdsConnection& connection)
{
    Statement count(connection, "SELECT COUNT(*) FROM TRANS");
    count.Step();
    return count.Int(0);
}

} // namespace

TEST(WriteTurnsTest, AWriterThatWaitedLongGoesBeforeOneThatComesBackForTheLock)
{
    TempFolder folder;
    TAdsConnection busy;
    busy.SetConnectPath(folder.path());
    busy.Connect();
    CreateTable(busy, "TRANS.DBF", "SEQ,Numeric,6,0");

    // Another program's view of who waits.
    const int lockFd = ::open(QFile::encodeName(folder.file("TALVEXDATA.lck")).constData(), O_RDWR);
    ASSERT_GE(lockFd, 0);
    WriteTurns observer(lockFd);

    busy.BeginTransaction();
    QString waiterError;
    std::thread waiter([&] {
        try {
            TAdsConnection connection;
            connection.SetConnectPath(folder.path());
            connection.Connect();
            TAdsTable trans(connection, "TRANS");
            trans.Open();
            trans.Append();
            trans.FieldByName("SEQ").SetInteger(1);
            trans.Post();
        } catch (const EAdsDatabaseError& e) {
            waiterError = e.Message();
        }
    });
    QDeadlineTimer deadline(10000);
    while (!observer.OthersWaiting() && !deadline.hasExpired())
        QThread::msleep(1);
    EXPECT_TRUE(observer.OthersWaiting());

    // The busy writer ends its transaction and starts the next at once: the waiting row is in first.
    busy.Commit();
    busy.BeginTransaction();
    EXPECT_EQ(Rows(busy), 1);
    busy.Commit();
    waiter.join();
    EXPECT_EQ(waiterError, QString());
    // The mark went with the wait: no writer gives way to it any more.
    EXPECT_FALSE(observer.OthersWaiting());
    ::close(lockFd);
}
