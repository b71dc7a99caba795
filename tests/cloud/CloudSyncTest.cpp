// The synchronisation pass against the fake cloud service, on both database backends: what it sends,
// in which order, the marks it sets, its status lines and progress steps, its failures and its end.
#include "cloud/CloudSync.h"
#include "data/DataModule.h"
#include "data/OldLayout.h"
#include "support/ActivityLog.h"
#include "support/FakeCloud.h"
#include "support/OpenDataModule.h"
#include "support/PgServer.h"
#include "support/TempFolder.h"

#include "platform/ads/AdsError.h"
#include "platform/ads/Query.h"
#include "platform/ads/Table.h"
#include "platform/vcl/Registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <gtest/gtest.h>
#include <atomic>

namespace {

// Each test runs twice, once on the local tables (false) and once on a fresh database of the
// shared server (true), with its own folder, data module, fake service and synchronisation module.
class CloudSyncTest : public ::testing::TestWithParam<bool> {
protected:
    // North and the two readers, the group and both card holders start unmarked; South and its one
    // transaction start marked, so an upload pass sends only North's rows.
    void SetUp() override
    {
        // Stays empty for the local backend, which OpenDataModule then opens in the folder alone.
        QString server;
        if (GetParam()) {
            PgServer& pg = PgServer::Instance();
            // A machine without the server skips the remote half instead of failing it.
            if (!pg.Available())
                GTEST_SKIP() << pg.Reason().toStdString();
            server = pg.NewDatabase();
        }
        dm = OpenDataModule(folder.path(), server);
        DM = dm.get();
        Add("LOCATIONS.DBF", { { "LOCATION", "North" }, { "PASSWORD", "net-secret" }, { "LD_PASS", "ld-secret" } });
        Add("LOCATIONS.DBF", { { "LOCATION", "South" }, { "INCLOUD", true } });
        Add("READERS.DBF", { { "LOCATION", "North" }, { "READER_ID", "Door 1" }, { "NODE_ID", 1 } });
        Add("READERS.DBF", { { "LOCATION", "North" }, { "READER_ID", "Door 2" }, { "NODE_ID", 2 } });
        Add("USRGROUPS.DBF", { { "LOCATION", "North" }, { "GROUP_ID", "Staff" }, { "TIME_ZONE", 3 } });
        Add("CARDUS2.DBF", { { "LOCATION", "North" }, { "USERNUM", 5 }, { "PHOTFNAME", "five.jpg" } });
        Add("CARDUS2.DBF", { { "LOCATION", "North" }, { "USERNUM", 6 }, { "PHOTFNAME", "missing.jpg" } });
        Add("QVTRANS.DBF", { { "LOCATION", "South" }, { "USER_ID", 1 }, { "INCLOUD", true } });
        // Only user 5's photo exists on disk; user 6 names a file that is not there, so the first
        // pass posts one photo.
        QDir().mkpath(folder.path() + "/User_photos");
        QFile photo(folder.path() + "/User_photos/five.jpg");
        photo.open(QIODevice::WriteOnly);
        photo.write("\xFF\xD8\xFF photo");
        photo.close();
        // The stored full re-synchronisation flag starts false in every test, whatever an earlier
        // test left.
        vcl::Registry::WriteBool("Cloud", "FullResyncPending", false);
        // Pass takes in posted events after Wait, so these have run before a test reads statuses
        // or steps.
        module.Reports.Status = [this](const QString& text) { statuses << text; };
        module.Reports.Step = [this] { ++steps; };
        module.Reports.LogLine = [this](const QString& text) { logLines << text; };
    }
    void TearDown() override
    {
        // Ends and joins any pass still running, on a skipped test too, before the global DM is
        // cleared.
        module.Stop();
        DM = nullptr;
    }

    void Add(const QString& table, const QVariantMap& row) { AppendRow(dm->TalvexConnection, table, row); }
    // All rows go in one database transaction; row n has date 2024-01-01 plus n days and USER_ID
    // n, so a higher user number is a newer row: with 1200 rows, USER_ID 1199 is the newest.
    void AddTransactions(const QString& location, int count)
    {
        ads::TAdsConnection& db = dm->TalvexConnection;
        db.BeginTransaction();
        for (int n = 0; n < count; ++n)
            AppendRow(db, "QVTRANS.DBF",
                { { "LOCATION", location }, { "TRANSDATE", QDate(2024, 1, 1).addDays(n) }, { "HOUR", n % 24 },
                    { "MINUTE", 0 }, { "SECOND", 0 }, { "USER_ID", n }, { "READER_ID", "Door 1" } });
        db.Commit();
    }
    // After this only rows added later are unsent.
    void MarkAll()
    {
        for (const char* table : { "LOCATIONS.DBF", "READERS.DBF", "USRGROUPS.DBF", "CARDUS2.DBF", "QVTRANS.DBF" })
            ads::TAdsQuery(dm->TalvexConnection, QString("UPDATE [%1] SET INCLOUD = True;").arg(table)).ExecSQL();
    }
    // Counts the rows whose INCLOUD is false.
    int Unmarked(const QString& table)
    {
        ads::TAdsQuery rows(dm->TalvexConnection, "SELECT INCLOUD FROM [" + table + "];");
        rows.Open();
        int n = 0;
        for (; !rows.Eof(); rows.Next())
            n += rows.FieldByName("INCLOUD").AsBool() ? 0 : 1;
        return n;
    }
    cloud::SyncSetup PassSetup()
    {
        cloud::SyncSetup setup;
        setup.Client.BaseAddress = QUrl(cloud.BaseAddress());
        setup.Client.CaFile = FakeCloud::CaFile();
        setup.Client.TimeoutMs = 3000;
        setup.User = "owner@example.com";
        setup.Password = "pw";
        // The folder SetUp wrote five.jpg into.
        setup.PhotoFolder = folder.path() + "/User_photos";
        setup.Database = cloud::DatabaseReach::Of(dm->AdsConnectProc);
        return setup;
    }
    // One pass to its end, its reports applied.
    void Pass(bool full = false)
    {
        // Or-ing with the current flag keeps a full re-synchronisation a failed earlier pass left
        // pending, instead of turning it off.
        module.SetFullResync(full || module.FullResync());
        // Requests, statuses and steps start empty so each check sees this pass alone; logLines
        // are kept across passes.
        cloud.ClearRequests();
        statuses.clear();
        steps = 0;
        ASSERT_TRUE(module.Start(PassSetup()));
        ASSERT_TRUE(module.Wait(120000));
        QCoreApplication::sendPostedEvents();
        EXPECT_FALSE(module.CloudSyncBusy);
    }
    // Method, a "/" for a rooted request, and path, without query or fields, kept when they start
    // with start: "POST readers" matches "POST readers" and "POST readers/", but not the rooted
    // "POST /transactions".
    QStringList Sent(const QString& start)
    {
        QStringList out;
        for (const FakeCloud::Request& r : cloud.Requests()) {
            const QString text = QString::fromLatin1(r.method) + ' ' + (r.rooted ? "/" : "") + r.path;
            if (text.startsWith(start))
                out << text;
        }
        return out;
    }

    TempFolder folder;
    std::unique_ptr<TDM> dm;
    FakeCloud cloud;
    cloud::TDtMdlCloud module;
    QStringList statuses, logLines;
    int steps = 0;
};

TEST_P(CloudSyncTest, AnUploadPassSendsWhatIsNotInTheCloudAndMarksIt)
{
    Pass();
    EXPECT_EQ(steps, 6);
    EXPECT_EQ(statuses.last(), "Cloud Database Syncronize Complete");
    // User 5 goes with its photo right after it; user 6 has none on disk, so only one userPhotos
    // request is made.
    EXPECT_EQ(Sent("POST"),
        QStringList({ "POST locations/", "POST users/", "POST userPhotos/North/5", "POST users/", "POST userGroups",
            "POST readers", "POST readers" }));
    EXPECT_TRUE(statuses.contains("Adding user 6 , count 2"));
    EXPECT_TRUE(statuses.contains("Adding readers, count 2"));
    // The secrets stay here.
    for (const FakeCloud::Record& location : cloud.Records("locations")) {
        EXPECT_EQ(FakeCloud::Value(location, "Password"), "");
        EXPECT_EQ(FakeCloud::Value(location, "LD_Pass"), "");
        EXPECT_EQ(FakeCloud::Value(location, "Gatweay"), "0");
    }
    for (const char* table : { "LOCATIONS.DBF", "READERS.DBF", "USRGROUPS.DBF", "CARDUS2.DBF" })
        EXPECT_EQ(Unmarked(table), 0) << table;

    // The marks from the first pass leave every table with nothing unsent; the six steps are still
    // counted.
    Pass(); // nothing left to send
    EXPECT_EQ(steps, 6);
    EXPECT_TRUE(Sent("POST").isEmpty());
}

TEST_P(CloudSyncTest, AFullPassClearsTheCloudInOrderThenSendsEverything)
{
    // Every row is marked, so anything sent comes only from the full pass.
    MarkAll();
    Pass(true);
    EXPECT_EQ(steps, 10);
    // The five resources are cleared in this order before any upload.
    EXPECT_EQ(Sent("PUT"), QStringList({ "PUT transactions/", "PUT users/", "PUT locations/", "PUT userGroups/", "PUT readers/" }));
    // Both North and the already marked South go, since a full pass sends marked rows too.
    EXPECT_EQ(Sent("POST locations").size(), 2);
    EXPECT_FALSE(module.FullResync());
    EXPECT_EQ(statuses.first(), "Starting cloud db full re-sync");
}

TEST_P(CloudSyncTest, FailuresEndTheClearOrSkipTheRowAndLeaveItsMark)
{
    struct Case {
        const char* name;
        QString failing; // method and path start
        FakeCloud::Answer answer;
        QString status; // in the status lines
        int steps;
        bool pending; // the full re-synchronisation is still to do
    };
    // A 404 on a clear counts as done and the pass completes; a 500 after two clears or an
    // unreachable first clear ends it and leaves the full re-synchronisation pending; a refused
    // reader is skipped, the rest goes; an unreachable upload ends the pass after seven steps.
    const QList<Case> cases {
        { "404 on a clear", "PUT users", { 404, "Not Found" }, "Cloud Database Syncronize Complete", 10, false },
        { "refused clear", "PUT locations", { 500, "Internal Server Error" },
            "Error resetting cloud locations: Internal Server Error", 2, true },
        { "unreachable clear", "PUT transactions", { 0, {}, FakeCloud::Manner::Close },
            "Error resetting cloud transactions", 0, true },
        { "400 on a reader", "POST readers", { 400, "Bad Request" }, "Error uploading cloud readers: Bad Request", 10,
            false },
        { "unreachable upload", "POST users", { 0, {}, FakeCloud::Manner::Close }, "Exception uploading cloud users", 7,
            false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MarkAll();
        // Copies of the case, read by the script for every request the service gets.
        const QString failing = c.failing;
        const FakeCloud::Answer answer = c.answer;
        std::atomic<bool> once { false };
        cloud.SetScript([&](const FakeCloud::Request& r) -> std::optional<FakeCloud::Answer> {
            // Matches the exact method and path or any path below it: "PUT users" catches "PUT
            // users/", the rooted flag is not looked at.
            if (QString::fromLatin1(r.method) + ' ' + r.path == failing || (QString::fromLatin1(r.method) + ' ' + r.path).startsWith(failing + "/")) {
                // Only the first reader POST fails, so the case shows one refused row and one
                // taken.
                if (failing == "POST readers" && once.exchange(true))
                    return std::nullopt; // the next reader goes through
                return answer;
            }
            return std::nullopt;
        });
        Pass(true);
        // The next case starts with a service that answers everything.
        cloud.SetScript({});
        EXPECT_TRUE(statuses.contains(c.status)) << statuses.join("\n").toStdString();
        EXPECT_EQ(steps, c.steps);
        EXPECT_EQ(module.FullResync(), c.pending);
        // Both readers were tried; only the refused one stays unmarked.
        if (QString(c.name) == "400 on a reader") {
            EXPECT_EQ(Sent("POST readers").size(), 2);
            EXPECT_EQ(Unmarked("READERS.DBF"), 1); // the refused one goes next time
        }
        // Locations went before the users, so they are marked; both users and both readers keep
        // their marks off.
        if (QString(c.name) == "unreachable upload") {
            EXPECT_EQ(Unmarked("LOCATIONS.DBF"), 0); // taken before the service went away
            EXPECT_EQ(Unmarked("CARDUS2.DBF"), 2);
            EXPECT_EQ(Unmarked("READERS.DBF"), 2); // the pass ended
        }
        // A pending flag from a failing case would otherwise last past the loop.
        module.SetFullResync(false);
    }
}

TEST_P(CloudSyncTest, TransactionsGoNewestFirstAtMostFiveHundredPerLocationAndPass)
{
    MarkAll();
    // North gets 1200 unsent transactions with user numbers 0 to 1199, South 3 more beside its
    // marked one.
    AddTransactions("North", 1200);
    AddTransactions("South", 3);
    Pass();
    const QList<FakeCloud::Record> sent = cloud.Records("transactions");
    // 500 from North plus South's 3.
    ASSERT_EQ(sent.size(), 503);
    EXPECT_EQ(FakeCloud::Value(sent.first(), "User_ID"), "1199");
    // Newest first: index 0 is 1199 and index 499 is 1199 minus 499, that is 700.
    EXPECT_EQ(FakeCloud::Value(sent[499], "User_ID"), "700");
    EXPECT_EQ(FakeCloud::Value(sent[500], "Location"), "South");
    EXPECT_TRUE(statuses.contains("Adding transactions 'South', count 1"));
    // 1200 minus the 500 sent leaves 700; the second pass sends 500 more (1003 in all), the third
    // the last 200.
    EXPECT_EQ(Unmarked("QVTRANS.DBF"), 700);
    Pass();
    EXPECT_EQ(cloud.Records("transactions").size(), 1003);
    Pass();
    EXPECT_EQ(Unmarked("QVTRANS.DBF"), 0);
}

// Every number of the uploads goes up as the database holds it: whole, with all its digits and its sign,
// for each value a column can hold (a value too wide for a column leaves it at 0).
TEST_P(CloudSyncTest, EveryNumberOfTheUploadsGoesUpAsStored)
{
    struct Upload {
        const char* table;
        const char* resource; // the POST's path, without slashes
        QList<std::pair<const char*, const char*>> numbers; // column, field
    };
    const QList<Upload> uploads {
        { "LOCATIONS.DBF", "locations",
            { { "COM_PORT", "Com_Port" }, { "BAUDRATE", "Baudrate" }, { "CON_TYPE", "Con_Type" },
                { "TIMESTAMP1", "Timestamp1" }, { "DEF_LD_ORS", "Def_LD_ORS" },
                { "DEF_LD_ORE", "Def_LD_ORE" }, { "DEF_LD_MDE", "Def_LD_MDE" },
                { "SIGNATURE1", "Signature1" } } },
        { "QVTRANS.DBF", "transactions",
            { { "NODE_ID", "Node_ID" }, { "TRANS_TYPE", "Trans_Type" }, { "USER_ID", "User_ID" },
                { "TRANS_CAT", "Trans_Cat" } } },
        { "CARDUS2.DBF", "users", { { "TAGNUM", "TagNum" }, { "USERNUM", "UserNum" } } },
        { "USRGROUPS.DBF", "userGroups", { { "TIME_ZONE", "Time_Zone" } } },
        { "READERS.DBF", "readers",
            { { "NODE_ID", "Node_ID" }, { "COM_HANDEL", "Com_Handle" }, { "RDR_TYPE", "Rdr_Type" },
                { "SW_REV", "SW_Rev" }, { "RDR_NUM", "Rdr_Num" }, { "RDR_IMG", "Rdr_Img" } } },
    };
    // Zero, a ten-digit value, the largest 32-bit integer and two negatives, the second its
    // mirror.
    const qint64 values[] = { 0, 1569701596, 2147483647, -7, -2147483647 };
    for (const qint64 value : values) {
        SCOPED_TRACE(value);
        // Earlier values' rows are marked, so each pass sends only this value's row per table.
        MarkAll();
        QHash<QString, qint64> rows; // table: the record of the row sent
        for (const Upload& upload : uploads) {
            ads::TAdsTable table(dm->TalvexConnection, upload.table);
            table.Open();
            table.Append();
            // A location name per value keeps each round's rows apart.
            table.FieldByName("LOCATION").SetString(QString("Value %1").arg(value));
            for (const auto& [column, field] : upload.numbers) {
                try {
                    table.FieldByName(column).SetInteger(value);
                } catch (const ads::EAdsDatabaseError&) {
                    // A column too narrow for the value throws on SetInteger and is stored as 0
                    // instead.
                    table.FieldByName(column).SetInteger(0); // too wide for the column
                }
            }
            table.Post();
            rows.insert(upload.table, table.RecNo());
        }
        Pass();
        for (const Upload& upload : uploads) {
            SCOPED_TRACE(upload.table);
            QList<FakeCloud::Request> posts;
            for (const FakeCloud::Request& r : cloud.Requests())
                if (r.method == "POST" && r.segments.value(0) == upload.resource)
                    posts << r;
            // Exactly the one new row of this table went.
            ASSERT_EQ(posts.size(), 1);
            ads::TAdsTable stored(dm->TalvexConnection, upload.table);
            stored.Open();
            ASSERT_TRUE(stored.GotoRecord(rows.value(upload.table)));
            for (const auto& [column, field] : upload.numbers) {
                SCOPED_TRACE(column);
                const double asStored = stored.FieldByName(column).AsFloat();
                // The stored value has no fraction, so its whole-number text is the exact value
                // sent.
                ASSERT_EQ(asStored, double(stored.FieldByName(column).AsInteger()));
                EXPECT_EQ(FakeCloud::Value(posts[0].fields, field),
                    QString::number(stored.FieldByName(column).AsInteger()));
                // The posted text parses back to the stored value, catching a lost digit, sign or
                // rounding.
                EXPECT_EQ(FakeCloud::Value(posts[0].fields, field).toDouble(), asStored);
            }
        }
    }
}

TEST_P(CloudSyncTest, ARowAddedDuringAPassGoesOnTheNextAndCloseEndsAPass)
{
    QSemaphore posted, resume;
    std::atomic<bool> first { true };
    // The first user POST blocks the service's thread until the test has added a row, so the row
    // comes in while the pass is under way.
    cloud.SetScript([&](const FakeCloud::Request& r) -> std::optional<FakeCloud::Answer> {
        if (r.method == "POST" && r.path == "users/" && first.exchange(false)) {
            posted.release();
            resume.acquire();
        }
        return std::nullopt;
    });
    module.SetFullResync(false);
    ASSERT_TRUE(module.Start(PassSetup()));
    // A second Start while a pass runs is refused.
    EXPECT_FALSE(module.Start(PassSetup())); // one pass at a time
    ASSERT_TRUE(posted.tryAcquire(1, 60000));
    Add("CARDUS2.DBF", { { "LOCATION", "North" }, { "USERNUM", 7 } });
    resume.release();
    ASSERT_TRUE(module.Wait(60000));
    QCoreApplication::sendPostedEvents();
    // User 7, added after the pass had read its rows, is left for the next one.
    EXPECT_EQ(Unmarked("CARDUS2.DBF"), 1);
    Pass();
    EXPECT_EQ(Sent("POST users"), QStringList { "POST users/" });
    EXPECT_EQ(Unmarked("CARDUS2.DBF"), 0);

    // Close while a pass waits for slow answers: it ends and is joined.
    AddTransactions("North", 50);
    // Every answer comes 100 ms late, so 50 transactions keep the pass busy long past the Stop
    // below.
    cloud.SetScript([](const FakeCloud::Request&) -> std::optional<FakeCloud::Answer> {
        return FakeCloud::Answer { 201, "Created", FakeCloud::Manner::Late, 100 };
    });
    ASSERT_TRUE(module.Start(PassSetup()));
    // Returns only once the pass has ended: it is neither running nor busy, and the rows it did
    // not reach keep their marks off.
    module.Stop();
    EXPECT_FALSE(module.Running());
    EXPECT_FALSE(module.CloudSyncBusy);
    EXPECT_GT(Unmarked("QVTRANS.DBF"), 0);
}

// Names each run Local or Remote after its backend.
INSTANTIATE_TEST_SUITE_P(Backends, CloudSyncTest, ::testing::Values(false, true),
    [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Remote" : "Local"; });

} // namespace
