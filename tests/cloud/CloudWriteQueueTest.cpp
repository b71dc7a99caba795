// The write queue of the cloud form against the fake cloud service: requests go one at a time from
// the web data module's thread while the event loop goes on, a service that stops answering stops the mirror with its
// rows left unsent, and once it answers again the synchronisation pass sends each of them once.
#include "CloudFixture.h"

#include "cloud/WriteQueue.h"
#include "texts/LangStrings.h"

#include <QRegularExpression>

namespace {

const QString L = CloudWorld::Location;

class CloudWriteQueueTest : public CloudFixture { };

std::optional<FakeCloud::Answer> Closed() { return FakeCloud::Answer { 0, {}, FakeCloud::Manner::Close }; }

// The units go in the order they were queued, one request at a time, while the interface thread
// goes on; the web data module's thread sends each next request itself, so they all go even while the
// interface thread handles no event at all.
TEST_F(CloudWriteQueueTest, RequestsGoInOrderOneAtATimeWithoutTheInterfaceThread)
{
    Connect();
    WatchInterfaceThread();
    // Each answer comes late: requests sent side by side would go out on connections side by side.
    cloud.SetScript([](const FakeCloud::Request&) -> std::optional<FakeCloud::Answer> {
        return FakeCloud::Answer { 0, {}, FakeCloud::Manner::Late, 20 };
    });
    const int connections = cloud.Connections();
    form->CloudUpdateUserInOut(12, L, "IN", "2026-03-04", "07:08:09");
    form->CloudAddTransaction(DM->ApllTrans);
    form->CloudRenameLocation(L, "New Quay");
    ASSERT_TRUE(Settle());
    const QStringList sent = Rendered(cloud);
    EXPECT_EQ(sent.size(), 2 + 2 + 6);
    EXPECT_TRUE(sent[0].startsWith("PUT users/" + L + "/12/ User_6=IN")) << sent[0].toStdString();
    EXPECT_TRUE(sent[2].startsWith("POST transactions/")) << sent[2].toStdString();
    EXPECT_TRUE(sent[4].startsWith("PUT userGroups/" + L)) << sent[4].toStdString();
    EXPECT_LE(cloud.Connections() - connections, 1);
    EXPECT_EQ(HeldRequests(), QStringList());

    // Queued, then the interface thread does nothing but wait: every request still goes.
    cloud.SetWatch({});
    cloud.ClearRequests();
    form->CloudAddTransaction(DM->ApllTrans);
    form->CloudFlagTransChange();
    QDeadlineTimer deadline(10000);
    while (cloud.Requests().size() < 3 && !deadline.hasExpired())
        QThread::msleep(1);
    EXPECT_EQ(cloud.Requests().size(), 3);
    ASSERT_TRUE(Settle());
    cloud.SetScript({});
    EXPECT_TRUE(Rendered(cloud)[0].startsWith("POST transactions/"));
    EXPECT_TRUE(shell.lines.isEmpty()) << shell.lines.join('\n').toStdString();
}

// A service that stops answering in any of these ways stops the mirror: the rows stay unsent and
// nothing more is queued; the next answer brings a pass that sends each once, in the pass's order.
TEST(CloudWriteQueueStops, AServiceThatStopsAnsweringLeavesTheRowsForThePassWhichSendsEachOnce)
{
    FakeCloud elsewhere; // another origin
    const QByteArray away = "Location: " + elsewhere.BaseAddress().toUtf8() + "x\r\n";
    const struct {
        const char* name;
        FakeCloud::Answer answer;
        QStringList lines;
    } manners[] = {
        { "closed", *Closed(), {} },
        { "redirect loop",
            { 302, "Found", FakeCloud::Manner::Answer, 0, false, {}, "Location: /api/round/again\r\n" }, {} },
        { "refused redirect", { 307, "Temporary Redirect", FakeCloud::Manner::Answer, 0, false, {}, away },
            { LoadLangString(4836) + elsewhere.BaseAddress() + "x" } },
    };
    for (const auto& manner : manners) {
        SCOPED_TRACE(manner.name);
        CloudWorld world;
        world.Connect();
        TfrmCloudDB& form = *world.form;
        // A live event: its row stored, then its in/out state and transaction written through.
        AppendRow(DM->TalvexConnection, "QVTRANS.DBF",
            { { "NODE_ID", 5 }, { "READER_ID", "Door 1" }, { "LOCATION", L }, { "TRANSDATE", QDate(2026, 3, 5) },
                { "HOUR", 18 }, { "USER_ID", 15 }, { "STR_TRANS", "Valid Access" } });
        DM->ApllTrans.Refresh();
        DM->ApllTrans.Last();
        world.cloud.SetScript([answer = manner.answer](const FakeCloud::Request&) { return std::optional(answer); });
        form.CloudUpdateUserInOut(15, L, "OUT", "2026-03-05", "18:00:00");
        form.CloudAddTransaction(DM->ApllTrans);
        form.CloudUpdateLocationConnection(L, true, "WS 2");
        ASSERT_TRUE(world.Settle());
        EXPECT_TRUE(form.CloudWritesStopped());
        EXPECT_EQ(world.shell.lines, manner.lines + QStringList { "REST update user in/out error" });
        const qsizetype before = world.cloud.Requests().size();
        form.CloudUpdateReaderStatus(DM->ApllReaders);
        EXPECT_EQ(world.cloud.Requests().size(), before); // nothing queued while stopped
        EXPECT_EQ(world.InCloud("CARDUS2.DBF", "USERNUM = ?", { 15 }), QStringList { "F" });
        EXPECT_EQ(world.InCloud("LOCATIONS.DBF", "LOCATION = ?", { L }), QStringList { "F" });
        EXPECT_EQ(world.InCloud("QVTRANS.DBF", "HOUR = ?", { 18 }), QStringList { "F" });
        EXPECT_EQ(world.InCloud("READERS.DBF", "READER_ID = ?", { "Door 1" }), QStringList { "F" });

        world.cloud.SetScript({});
        world.cloud.ClearRequests();
        ASSERT_TRUE(world.AnsweredRequest());
        ASSERT_TRUE(world.WaitForPass());
        ASSERT_TRUE(world.Settle());
        const QStringList posts = Rendered(world.cloud).filter(QRegularExpression("^POST "));
        ASSERT_EQ(posts.size(), 4) << posts.join('\n').toStdString();
        EXPECT_TRUE(posts[0].startsWith("POST locations/ Location=" + L)) << posts[0].toStdString();
        EXPECT_TRUE(posts[1].startsWith("POST /transactions Node_ID=5")) << posts[1].toStdString();
        EXPECT_TRUE(posts[1].contains("Date=2026-03-05 18:00:00")) << posts[1].toStdString();
        EXPECT_TRUE(posts[2].startsWith("POST users/ TagNum=1234")) << posts[2].toStdString();
        EXPECT_TRUE(posts[2].contains("UserNum=15")) << posts[2].toStdString();
        EXPECT_TRUE(posts[3].startsWith("POST readers Node_ID=5")) << posts[3].toStdString();
        for (const QString table : { "CARDUS2.DBF", "LOCATIONS.DBF", "QVTRANS.DBF", "READERS.DBF" })
            EXPECT_EQ(world.InCloud(table, "INCLOUD = False", {}), QStringList()) << table.toStdString();
        // A later pass finds nothing left to send.
        world.cloud.ClearRequests();
        ASSERT_TRUE(ConnectNow(form));
        ASSERT_TRUE(world.WaitForPass());
        EXPECT_EQ(Rendered(world.cloud).filter(QRegularExpression("^POST ")), QStringList());
    }
}

TEST_F(CloudWriteQueueTest, UnitsBeyondTheBoundAreLeftForThePassAtOnce)
{
    Connect();
    cloud.SetScript([](const FakeCloud::Request&) { return std::optional(FakeCloud::Answer { 0, {}, FakeCloud::Manner::Never }); });
    for (std::size_t n = 0; n < cloud::TWriteQueue::kMaxUnits; ++n)
        form->CloudUpdateUserInOut(12, L, "IN", "2026-03-04", "07:08:09"); // not a card held here
    EXPECT_EQ(InCloud("CARDUS2.DBF", "USERNUM = ?", { 15 }), QStringList { "T" });
    form->CloudUpdateUserInOut(15, L, "OUT", "2026-03-04", "17:00:00");
    EXPECT_EQ(InCloud("CARDUS2.DBF", "USERNUM = ?", { 15 }), QStringList { "F" });
    cloud.SetScript([](const FakeCloud::Request&) { return Closed(); });
    cloud.CloseConnections();
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(form->CloudWritesStopped());
}

} // namespace
