// The write queue of the cloud form against the fake cloud service: requests go one at a time from
// the web data module's thread while the event loop goes on, a service that stops answering stops the
// mirror with its new rows left unsent and its other changes held, and once it answers again the held
// changes go in order, then the synchronisation pass sends each new row once.
#include "CloudFixture.h"

#include "cloud/WriteQueue.h"
#include "support/RealTimeUntil.h"
#include "texts/LangStrings.h"

#include <QRegularExpression>
#include <atomic>

namespace {

const QString L = CloudWorld::Location;

class CloudWriteQueueTest : public CloudFixture { };

std::optional<FakeCloud::Answer> Closed() { return FakeCloud::Answer { 0, {}, FakeCloud::Manner::Close }; }

// The queue alone over the client against the fake service: each unit one request, what it was told.
class HeldWrites : public ::testing::Test {
protected:
    HeldWrites()
    {
        cloud.AddRecord("mobileDevices", { { "MobID", "7" } });
        cloud::CloudClientSettings settings;
        settings.BaseAddress = QUrl(cloud.BaseAddress());
        settings.CaFile = FakeCloud::CaFile();
        client = std::make_unique<cloud::TWDM>(settings);
        queue = std::make_unique<cloud::TWriteQueue>([this] { return client.get(); },
            [this](const QString& text) { lines << text; });
    }

    // A unit of one request; quiet: a flag or a state report, whose reply does not matter.
    void Put(const QString& name, const QString& path, const QString& value, bool quiet = false, bool insert = false)
    {
        cloud::WriteUnit unit;
        cloud::WriteStep step;
        step.Request = { insert ? "POST" : "PUT", path, { { name, value } }, {} };
        step.Quiet = quiet;
        unit.Steps << step;
        unit.Insert = insert;
        const QString label = name + '=' + value;
        unit.Taken = [this, label] { told << label + " taken"; };
        unit.Failed = [this, label](cloud::NotTaken why, int) {
            told << label + (why == cloud::NotTaken::NotSent ? " not sent" : " failed");
        };
        queue->Queue(std::move(unit));
    }

    bool Settle()
    {
        QDeadlineTimer deadline(20000);
        while (!queue->Idle()) {
            if (deadline.hasExpired())
                return false;
            QCoreApplication::processEvents();
            QThread::msleep(1);
        }
        return true;
    }

    FakeCloud cloud;
    std::unique_ptr<cloud::TWDM> client;
    std::unique_ptr<cloud::TWriteQueue> queue;
    QStringList lines, told;
};

// While stopped, everything but an insert is held in the order made: a flag once, a state report with
// its latest value in its first place. On resume the held units go before anything queued after.
TEST_F(HeldWrites, HeldUnitsGoFirstInOrderWithAFlagOnceAndAStateAtItsLatest)
{
    queue->Stop();
    Put("Reader_ID", "readers/A/Door1/", "Gate");
    Put("TransChng", "mobileDevices/?bulk=true", "1", true);
    Put("SendCards", "mobileDevices/7/", "CDL", true);
    Put("Group_ID", "readers/A/Gate/", "East");
    Put("Node_ID", "readers/", "5", false, true);
    Put("TransChng", "mobileDevices/?bulk=true", "1", true);
    Put("SendCards", "mobileDevices/7/", "END", true);
    Put("SendCards", "mobileDevices/8/", "CDL", true);
    EXPECT_EQ(queue->Held(), 5u);
    EXPECT_EQ(told, QStringList { "Node_ID=5 not sent" });
    EXPECT_TRUE(queue->LeftForPass());
    EXPECT_TRUE(cloud.Requests().isEmpty());

    told.clear();
    queue->Resume();
    EXPECT_EQ(queue->Held(), 0u);
    Put("Rdr_Img", "readers/A/Gate/", "9");
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Rendered(cloud),
        (QStringList { "PUT readers/A/Door1/ Reader_ID=Gate", "PUT mobileDevices/?bulk=true TransChng=1",
            "PUT mobileDevices/7/ SendCards=END", "PUT readers/A/Gate/ Group_ID=East",
            "PUT mobileDevices/8/ SendCards=CDL", "PUT readers/A/Gate/ Rdr_Img=9" }));
    EXPECT_EQ(told,
        (QStringList { "Reader_ID=Gate taken", "TransChng=1 taken", "SendCards=END taken", "Group_ID=East taken",
            "SendCards=CDL taken", "Rdr_Img=9 taken" }));
    EXPECT_EQ(lines, QStringList()) << lines.join('\n').toStdString();
}

// Past the bound a unit is told it was not sent; the resume says once how many were not kept.
TEST_F(HeldWrites, UnitsPastTheHeldBoundAreToldAndCountedInOneLine)
{
    queue->Stop();
    Put("TransChng", "mobileDevices/?bulk=true", "1", true);
    for (int n = 0; n < int(cloud::TWriteQueue::kMaxUnits) + 2; ++n)
        Put("Rdr_Img", "readers/A/Door1/", QString::number(n));
    // A flag held already takes no more room.
    Put("TransChng", "mobileDevices/?bulk=true", "1", true);
    EXPECT_EQ(queue->Held(), cloud::TWriteQueue::kMaxUnits);
    EXPECT_EQ(told, (QStringList { "Rdr_Img=999 not sent", "Rdr_Img=1000 not sent", "Rdr_Img=1001 not sent" }));
    EXPECT_TRUE(queue->LeftForPass());
    queue->Resume();
    EXPECT_EQ(lines, QStringList { "Cloud changes not kept: 3" });
    ASSERT_TRUE(Settle());
    const QStringList sent = Rendered(cloud);
    ASSERT_EQ(sent.size(), qsizetype(cloud::TWriteQueue::kMaxUnits));
    EXPECT_EQ(sent.first(), "PUT mobileDevices/?bulk=true TransChng=1");
    EXPECT_EQ(sent[1], "PUT readers/A/Door1/ Rdr_Img=0");
    EXPECT_EQ(sent.last(), "PUT readers/A/Door1/ Rdr_Img=998");
    // The count is said once.
    queue->Stop();
    queue->Resume();
    EXPECT_EQ(lines, QStringList { "Cloud changes not kept: 3" });
}

// A full queue holds what comes until it has emptied, then sends it; an insert is left for the pass.
TEST_F(HeldWrites, AFullQueueHoldsWhatComesUntilItHasEmptied)
{
    // No reply is taken in before the event loop turns: the queue is full after these.
    for (int n = 0; n < int(cloud::TWriteQueue::kMaxUnits); ++n)
        Put("Node_ID", "readers/A/Door1/", QString::number(n));
    Put("Group_ID", "readers/A/Door1/", "East");
    Put("Trans_Type", "transactions/", "13", false, true);
    EXPECT_EQ(queue->Held(), 1u);
    EXPECT_EQ(told, QStringList { "Trans_Type=13 not sent" });
    EXPECT_TRUE(queue->LeftForPass());
    ASSERT_TRUE(Settle());
    const QStringList sent = Rendered(cloud);
    ASSERT_EQ(sent.size(), qsizetype(cloud::TWriteQueue::kMaxUnits) + 1);
    EXPECT_EQ(sent[sent.size() - 2], "PUT readers/A/Door1/ Node_ID=999");
    EXPECT_EQ(sent.last(), "PUT readers/A/Door1/ Group_ID=East");
    EXPECT_EQ(told.last(), "Group_ID=East taken");
    EXPECT_TRUE(lines.isEmpty()) << lines.join('\n').toStdString();
}

// A unit whose request got no answer goes again from that request (the ones before it were taken); one
// whose flag alone got no answer was taken, and its flag goes again.
TEST_F(HeldWrites, AUnitNothingAnsweredGoesAgainFromThatRequest)
{
    const auto step = [](const QString& path, const QString& name, const QString& value, bool quiet) {
        cloud::WriteStep put;
        put.Request = { "PUT", path, { { name, value } }, {} };
        put.Accepted = cloud::kOk;
        put.Quiet = quiet;
        return put;
    };
    const auto unit = [this](QList<cloud::WriteStep> steps) {
        cloud::WriteUnit made;
        made.Steps = std::move(steps);
        made.Taken = [this] { told << "taken"; };
        made.Failed = [this](cloud::NotTaken why, int at) {
            told << QString("%1 at %2").arg(why == cloud::NotTaken::Refused ? "refused" : "not taken").arg(at);
        };
        return made;
    };
    const auto silent = [](const QString& part) {
        return [part](const FakeCloud::Request& r) -> std::optional<FakeCloud::Answer> {
            if (Render(r).contains(part))
                return Closed();
            return std::nullopt;
        };
    };
    cloud.AddRecord("readers", { { "Location", "A" }, { "Reader_ID", "Door1" } });

    cloud.SetScript(silent("Group_ID"));
    queue->Queue(unit({ step("readers/A/Door1/", "Reader_ID", "Gate", false),
        step("readers/A/Gate/", "Group_ID", "East", false), step("mobileDevices/?bulk=true", "rdrChng", "1", true) }));
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(queue->Stopped());
    EXPECT_EQ(queue->Held(), 1u);
    EXPECT_EQ(told, QStringList());
    EXPECT_EQ(lines, QStringList { "No answer from the cloud" });
    // Sent again, it is refused: told so at its own request.
    cloud.SetScript([](const FakeCloud::Request& r) -> std::optional<FakeCloud::Answer> {
        if (r.path.startsWith("readers"))
            return FakeCloud::Answer { 404, "Not Found" };
        return std::nullopt;
    });
    cloud.ClearRequests();
    queue->Resume();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Rendered(cloud), QStringList { "PUT readers/A/Gate/ Group_ID=East" });
    EXPECT_EQ(told, QStringList { "refused at 1" });

    told.clear();
    cloud.SetScript(silent("rdrChng"));
    queue->Queue(unit({ step("mobileDevices/7/", "PhotoChange", "", false),
        step("mobileDevices/?bulk=true", "rdrChng", "1", true) }));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(told, QStringList { "taken" });
    EXPECT_EQ(queue->Held(), 1u);
    cloud.SetScript({});
    cloud.ClearRequests();
    queue->Resume();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Rendered(cloud), QStringList { "PUT mobileDevices/?bulk=true rdrChng=1" });
    EXPECT_EQ(told, QStringList { "taken" });
}

// Stopped from outside (a pass the service stopped answering) while a unit is under way: the units behind
// it are held; it then gets no answer either and goes again ahead of them.
TEST_F(HeldWrites, TheUnitUnderWayWhenTheQueueStopsGoesAgainAheadOfTheUnitsBehindIt)
{
    const auto silent = [](FakeCloud::Manner manner) {
        return [manner](const FakeCloud::Request&) {
            return std::optional(FakeCloud::Answer { 503, "Service Unavailable", manner });
        };
    };
    cloud.SetScript(silent(FakeCloud::Manner::Never));
    Put("Reader_ID", "readers/A/Door1/", "Gate");
    Put("Group_ID", "readers/A/Gate/", "East");
    ASSERT_TRUE(cloud.WaitForRequests(1, 10000));
    queue->Stop();
    EXPECT_FALSE(queue->Idle()); // the unit behind is held once the client gives it back
    cloud.SetScript(silent(FakeCloud::Manner::Close));
    cloud.CloseConnections();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(queue->Held(), 2u);
    EXPECT_EQ(told, QStringList());

    cloud.SetScript({});
    cloud.ClearRequests();
    queue->Resume();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Rendered(cloud), (QStringList { "PUT readers/A/Door1/ Reader_ID=Gate", "PUT readers/A/Gate/ Group_ID=East" }));
    EXPECT_EQ(told, (QStringList { "Reader_ID=Gate taken", "Group_ID=East taken" }));
}

// A resume that comes while the client still has units to give back waits for them: they were made
// before those queued while the queue was stopped, and go first.
TEST_F(HeldWrites, AResumeBeforeTheClientGaveBackItsUnitsSendsThemFirst)
{
    cloud.SetScript([](const FakeCloud::Request&) {
        return std::optional(FakeCloud::Answer { 0, {}, FakeCloud::Manner::Never });
    });
    Put("Reader_ID", "readers/A/Door1/", "Gate");
    Put("Group_ID", "readers/A/Gate/", "East");
    ASSERT_TRUE(cloud.WaitForRequests(1, 10000));
    queue->Stop();
    Put("Node_ID", "readers/A/Gate/", "4");
    cloud.SetScript({});
    queue->Resume();
    cloud.ClearRequests();
    cloud.CloseConnections();
    ASSERT_TRUE(Settle());
    EXPECT_FALSE(queue->Stopped());
    EXPECT_EQ(Rendered(cloud),
        (QStringList { "PUT readers/A/Door1/ Reader_ID=Gate", "PUT readers/A/Gate/ Group_ID=East",
            "PUT readers/A/Gate/ Node_ID=4" }));
    EXPECT_EQ(told, (QStringList { "Reader_ID=Gate taken", "Group_ID=East taken", "Node_ID=4 taken" }));
}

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

// A service that stops answering in any of these ways stops the mirror: new rows stay unsent and the
// other changes are held; the next answer sends the held changes, then a pass sends each new row once.
TEST(CloudWriteQueueStops, AServiceThatStopsAnsweringLeavesNewRowsForThePassAndHoldsTheRest)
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
                { "HOUR", 18 }, { "USER_ID", 12 }, { "STR_TRANS", "Valid Access" } });
        DM->ApllTrans.Refresh();
        DM->ApllTrans.Last();
        world.cloud.SetScript([answer = manner.answer](const FakeCloud::Request&) { return std::optional(answer); });
        form.CloudUpdateUserInOut(12, L, "OUT", "2026-03-05", "18:00:00");
        form.CloudAddTransaction(DM->ApllTrans);
        form.CloudUpdateLocationConnection(L, true, "WS 2");
        ASSERT_TRUE(world.Settle());
        EXPECT_TRUE(form.CloudWritesStopped());
        EXPECT_EQ(world.shell.lines, manner.lines + QStringList { "REST update user in/out error" });
        const qsizetype before = world.cloud.Requests().size();
        form.CloudUpdateReaderStatus(DM->ApllReaders);
        EXPECT_EQ(world.cloud.Requests().size(), before); // nothing sent while stopped
        EXPECT_EQ(world.InCloud("QVTRANS.DBF", "HOUR = ?", { 18 }), QStringList { "F" });
        // Held, not given to the pass.
        EXPECT_EQ(world.InCloud("LOCATIONS.DBF", "LOCATION = ?", { L }), QStringList { "T" });
        EXPECT_EQ(world.InCloud("READERS.DBF", "READER_ID = ?", { "Door 1" }), QStringList { "T" });

        world.cloud.SetScript({});
        world.cloud.ClearRequests();
        ASSERT_TRUE(world.AnsweredRequest());
        ASSERT_TRUE(world.Settle());
        ASSERT_TRUE(world.WaitForPass());
        ASSERT_TRUE(world.Settle());
        QStringList sent = Rendered(world.cloud);
        sent.removeAll("GET customers/");
        const QString flags = "PUT mobileDevices/?bulk=true ";
        const QStringList held { "PUT users/" + L + "/12/ User_6=OUT User_4=2026-03-05 User_5=18:00:00",
            flags + "userChng=1", "PUT locations/" + L + "/ Connected=1 Connect_By=WS 2", flags + "locChng=1",
            "PUT readers/" + L + "/Door 1/ Phys_State=Closed Cur_Mode=Normal Com_Handle=3 Rdr_Img=9",
            flags + "rdrChng=1" };
        ASSERT_EQ(sent.size(), held.size() + 1) << sent.join('\n').toStdString();
        EXPECT_EQ(sent.mid(0, held.size()), held);
        EXPECT_TRUE(sent.last().startsWith("POST /transactions Node_ID=5")) << sent.last().toStdString();
        EXPECT_TRUE(sent.last().contains("Date=2026-03-05 18:00:00")) << sent.last().toStdString();
        for (const QString table : { "CARDUS2.DBF", "LOCATIONS.DBF", "QVTRANS.DBF", "READERS.DBF" })
            EXPECT_EQ(world.InCloud(table, "INCLOUD = False", {}), QStringList()) << table.toStdString();
        // A later pass finds nothing left to send.
        world.cloud.ClearRequests();
        ASSERT_TRUE(ConnectNow(form));
        ASSERT_TRUE(world.WaitForPass());
        EXPECT_EQ(Rendered(world.cloud).filter(QRegularExpression("^POST ")), QStringList());
    }
}

TEST_F(CloudWriteQueueTest, ChangesMadeWhileTheServiceIsSilentReachItOnceInOrder)
{
    Connect();
    const QString Q = "New Quay";
    AppendRow(DM->TalvexConnection, "QVTRANS.DBF",
        { { "NODE_ID", 5 }, { "READER_ID", "Door 1" }, { "LOCATION", L }, { "TRANSDATE", QDate(2026, 3, 5) },
            { "HOUR", 18 }, { "USER_ID", 12 }, { "STR_TRANS", "Valid Access" } });
    DM->ApllTrans.Refresh();
    DM->ApllTrans.Last();
    // The rename's first two requests are answered, its third is neither taken nor answered: the rest
    // waits behind it.
    auto answered = std::make_shared<std::atomic<int>>(0);
    cloud.SetScript([answered](const FakeCloud::Request&) -> std::optional<FakeCloud::Answer> {
        if ((*answered)++ < 2)
            return std::nullopt;
        return FakeCloud::Answer { 503, "Service Unavailable", FakeCloud::Manner::Never };
    });
    form->CloudRenameLocation(L, Q);
    form->CloudAddTransaction(DM->ApllTrans);
    form->CloudUpdateUserAccessGroup(12, "Night", Q, false);
    form->CloudDeleteReader("Door 2", Q);
    form->CloudFlagTransChange();
    form->SendCardsDeviceId = 8;
    form->CloudReportSendCardsState("CDL");
    ASSERT_TRUE(RealTimeUntil([this] { return cloud.Requests().size() == 3; }));
    cloud.SetScript([](const FakeCloud::Request&) {
        return std::optional(FakeCloud::Answer { 503, "Service Unavailable", FakeCloud::Manner::Close });
    });
    cloud.CloseConnections();
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(form->CloudWritesStopped());
    // Made while it is silent.
    form->CloudFlagTransChange();
    form->CloudReportSendCardsState("END");
    EXPECT_TRUE(form->CloudWritesIdle());
    EXPECT_EQ(shell.lines, QStringList { "REST location rename error" });

    cloud.SetScript({});
    cloud.ClearRequests();
    ASSERT_TRUE(AnsweredRequest());
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(WaitForPass());
    ASSERT_TRUE(Settle());
    QStringList sent = Rendered(cloud);
    sent.removeAll("GET customers/");
    const QString flags = "PUT mobileDevices/?bulk=true ";
    const QStringList held { "PUT locations/" + L + "/ Location=" + Q, "PUT users/" + L + "/?bulk=true Location=" + Q,
        "PUT transactions/" + L + "/?bulk=true Location=" + Q, flags + "locChng=1",
        "PUT users/" + Q + "/12/ UsrGrp_ID=Night", flags + "userChng=1", "DELETE readers/" + Q + "/Door 2/",
        flags + "RdrChng=1", flags + "TransChng=1", "PUT mobileDevices/8 SendCards=END" };
    ASSERT_EQ(sent.size(), held.size() + 1) << sent.join('\n').toStdString();
    EXPECT_EQ(sent.mid(0, held.size()), held);
    EXPECT_TRUE(sent.last().startsWith("POST /transactions Node_ID=5 Reader_ID=Door 1 Location=" + L))
        << sent.last().toStdString();
    EXPECT_EQ(shell.lines, QStringList { "REST location rename error" });
    EXPECT_EQ(InCloud("QVTRANS.DBF", "HOUR = ?", { 18 }), QStringList { "T" });

    EXPECT_EQ(cloud.Records("locations").size(), 1);
    EXPECT_EQ(FakeCloud::Value(cloud.Records("locations").first(), "Location"), Q);
    ASSERT_EQ(cloud.Records("readers").size(), 1);
    EXPECT_EQ(FakeCloud::Value(cloud.Records("readers").first(), "Location"), Q);
    for (const FakeCloud::Record& user : cloud.Records("users")) {
        if (FakeCloud::Value(user, "UserNum") == "12") {
            EXPECT_EQ(FakeCloud::Value(user, "UsrGrp_ID"), "Night");
        }
    }
    for (const FakeCloud::Record& device : cloud.Records("mobileDevices")) {
        if (FakeCloud::Value(device, "MobID") == "8") {
            EXPECT_EQ(FakeCloud::Value(device, "SendCards"), "END");
        }
    }
}

// Held changes live in memory only: when the form goes, an update still held leaves its row unmarked,
// so the next pass sends it.
TEST_F(CloudWriteQueueTest, AChangeStillHeldWhenTheFormGoesLeavesItsRowForTheNextPass)
{
    Connect();
    cloud.SetScript([](const FakeCloud::Request&) { return Closed(); });
    form->CloudUpdateUserInOut(15, L, "OUT", "2026-03-04", "17:00:00");
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(form->CloudWritesStopped());
    form->CloudUpdateUserInOut(15, L, "IN", "2026-03-05", "07:00:00");
    EXPECT_EQ(InCloud("CARDUS2.DBF", "USERNUM = ?", { 15 }), QStringList { "T" });
    form.reset();
    EXPECT_EQ(InCloud("CARDUS2.DBF", "USERNUM = ?", { 15 }), QStringList { "F" });
}

TEST_F(CloudWriteQueueTest, AUnitBeyondTheBoundIsHeldNotGivenUp)
{
    Connect();
    cloud.SetScript([](const FakeCloud::Request&) { return std::optional(FakeCloud::Answer { 0, {}, FakeCloud::Manner::Never }); });
    for (std::size_t n = 0; n < cloud::TWriteQueue::kMaxUnits; ++n)
        form->CloudUpdateUserInOut(12, L, "IN", "2026-03-04", "07:08:09"); // not a card held here
    EXPECT_EQ(InCloud("CARDUS2.DBF", "USERNUM = ?", { 15 }), QStringList { "T" });
    // Held until the queue has emptied, not given up: the holder's row keeps its mark.
    form->CloudUpdateUserInOut(15, L, "OUT", "2026-03-04", "17:00:00");
    EXPECT_EQ(InCloud("CARDUS2.DBF", "USERNUM = ?", { 15 }), QStringList { "T" });
    cloud.SetScript([](const FakeCloud::Request&) { return Closed(); });
    cloud.CloseConnections();
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(form->CloudWritesStopped());
}

} // namespace
