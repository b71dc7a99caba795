// The cloud form's connection, its client's transport (HTTPS with the peer checked, headers, the
// time-out), and the operations whose outcome lands on this PC: the adds' results and the INCLOUD
// marks, photos, card-send states, the lockdown state.
#include "CloudFixture.h"

#include "services/NeighbourServices.h"
#include "services/SiteTreeNodes.h"
#include "support/RealTimeUntil.h"
#include "support/RecordingNeighbours.h"
#include "texts/LangStrings.h"

#include <QElapsedTimer>
#include <atomic>

namespace {

const QString L = CloudWorld::Location;

class CloudConnectionTest : public CloudFixture { };

TEST_F(CloudConnectionTest, ConnectResetsTheDevicesReportsOnlineAndShowsTheGlyph)
{
    form->Now = [] { return QDateTime(QDate(2026, 5, 17), QTime(13, 45, 31)); };
    form->LastLockdownText = "OFF";
    bool setupEnabled = false;
    form->EnableCloudSetup = [&setupEnabled](bool on) { setupEnabled = on; };
    ASSERT_TRUE(ConnectNow(*form));
    ASSERT_TRUE(form->SyncModule().Wait(30000)); // the upload pass the connect started, on its own client
    // QVServerTick: (2026-1980)<<9 | 5<<5 | 17 in the high half, 13<<11 | 45<<5 | 15 in the low half.
    const qint32 tick = qint32(quint32((46 << 9 | 5 << 5 | 17) << 16 | (13 << 11 | 45 << 5 | 15)));
    EXPECT_EQ(Rendered(cloud).mid(0, 2),
        (QStringList { "PUT mobileDevices/?bulk=true SendCards=Sent LocConnect=",
            "PUT customers/ TalvexBuild=" + QCoreApplication::applicationVersion()
                + " TalvexServer=Online ServerDateTime=2026-05-17 13:45:31 QVServerTick=" + QString::number(tick) }));
    EXPECT_EQ(shell.lines, QStringList { "TALVEX Mobile cloud database is connected" });
    EXPECT_TRUE(shell.glyph);
    EXPECT_TRUE(setupEnabled);
    EXPECT_TRUE(form->tmrCheckMobileCmds->Enabled());
    EXPECT_TRUE(form->LastLockdownText.isEmpty());
    EXPECT_TRUE(form->CloudConnectedState());

    // Every request: basic authentication, the Accept values verbatim, HTTP/1.1 form fields.
    for (const FakeCloud::Request& request : cloud.Requests()) {
        EXPECT_EQ(request.headers.value("authorization"), "Basic " + QByteArray("owner@example.com:s3cret-Pa55").toBase64());
        EXPECT_EQ(request.headers.value("accept"), "application/json, text/plain; q=0.9, text/html;q=0.8,");
        EXPECT_EQ(request.headers.value("accept-charset"), "UTF-8, *;q=0.8");
        EXPECT_EQ(request.headers.value("content-type"), "application/x-www-form-urlencoded");
        EXPECT_FALSE(request.headers.contains("upgrade"));
    }
    EXPECT_EQ(cloud.Connections(), 2); // one kept-alive connection, and the pass's own
    for (const QString& line : shell.lines)
        EXPECT_FALSE(line.contains(shell.password));

    ASSERT_EQ(ReportOffline(), true);
    EXPECT_EQ(Rendered(cloud).last(), "PUT customers/ TalvexServer=Offline");
    EXPECT_FALSE(form->CloudConnectedState());
    EXPECT_FALSE(shell.glyph);
    EXPECT_FALSE(form->tmrCheckMobileCmds->Enabled());
    EXPECT_EQ(shell.lines.mid(1),
        (QStringList { "TALVEX Mobile cloud database is disconnected", "TALVEX disconnected from Mobile cloud database" }));
}

TEST_F(CloudConnectionTest, ConnectGoesOnWhenNoDeviceIsFoundAndFailsOnAnyOtherRefusal)
{
    cloud.SetScript([](const FakeCloud::Request& r) -> std::optional<FakeCloud::Answer> {
        if (r.segments.value(0) == "mobileDevices")
            return FakeCloud::Answer { 404, "Not Found" };
        return std::nullopt;
    });
    EXPECT_TRUE(ConnectNow(*form));
    ASSERT_TRUE(WaitForPass()); // its requests are not the next connect's

    for (const char* refused : { "mobileDevices", "customers" }) {
        SCOPED_TRACE(refused);
        shell.lines.clear();
        cloud.ClearRequests();
        cloud.SetScript([refused](const FakeCloud::Request& r) -> std::optional<FakeCloud::Answer> {
            if (r.segments.value(0) == refused)
                return FakeCloud::Answer { 401, "Unauthorized" };
            return std::nullopt;
        });
        EXPECT_FALSE(ConnectNow(*form));
        EXPECT_FALSE(form->CloudConnectedState());
        EXPECT_EQ(shell.lines, QStringList { "Error connecting TALVEX to Mobile cloud database" });
        EXPECT_EQ(cloud.Requests().size(), QString(refused) == "mobileDevices" ? 1 : 2);
    }
}

// The offline report returns at once and the window goes on while it is out; only a report the
// service took disconnects: a refused or unanswered one leaves the program connected, with the line.
TEST_F(CloudConnectionTest, AnOfflineReportNotTakenKeepsTheConnectionAndNeverHoldsTheWindow)
{
    Connect();
    WatchInterfaceThread();
    const struct {
        const char* name;
        FakeCloud::Answer answer;
        QString line;
    } refusals[] = {
        { "refused", { 503, "Service Unavailable" }, "REST set server status error: Service Unavailable" },
        { "silent", { 0, {}, FakeCloud::Manner::Never }, "REST set server status error" },
    };
    for (const auto& refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        shell.lines.clear();
        cloud.SetScript([&refusal](const FakeCloud::Request&) { return std::optional(refusal.answer); });
        std::optional<bool> offline;
        QElapsedTimer held;
        held.start();
        form->CloudSetServerOffline([&offline](bool accepted) { offline = accepted; });
        EXPECT_LT(held.elapsed(), 500);
        EXPECT_FALSE(offline.has_value());
        ASSERT_TRUE(RealTimeUntil([&offline] { return offline.has_value(); }));
        EXPECT_FALSE(*offline);
        EXPECT_TRUE(form->CloudConnectedState());
        EXPECT_TRUE(shell.glyph);
        EXPECT_TRUE(form->tmrCheckMobileCmds->Enabled());
        EXPECT_EQ(shell.lines, QStringList { refusal.line });
    }
    EXPECT_EQ(HeldRequests(), QStringList());
}

// The form (and its client) going right after the offline report was sent, as at the program's close:
// the report still reaches the service, and a silent service keeps the close no longer than the time-out.
TEST(CloudOfflineAtClose, TheOfflineReportOfAFormThatGoesRightAfterStillReachesTheService)
{
    // The program's own time-out: the fixture's short one can pass before a loaded machine has sent the
    // report, which would say nothing of the form's end.
    CloudWorld world(false, 10000);
    world.Connect();
    world.cloud.SetScript(
        [](const FakeCloud::Request&) { return std::optional(FakeCloud::Answer { 0, {}, FakeCloud::Manner::Late, 300 }); });
    world.form->CloudSetServerOffline({});
    world.form.reset();
    EXPECT_EQ(Rendered(world.cloud), QStringList { "PUT customers/ TalvexServer=Offline" });
    EXPECT_EQ(FakeCloud::Value(world.cloud.Records("customers").value(0), "TalvexServer"), "Offline");
}

TEST(WebDataModuleTest, AClientThatGoesLetsItsRequestsFinishWithinTheTimeOut)
{
    FakeCloud cloud;
    cloud::CloudClientSettings settings;
    settings.BaseAddress = QUrl(cloud.BaseAddress());
    settings.CaFile = FakeCloud::CaFile();
    settings.TimeoutMs = 2000; // well beyond the late answer, on a loaded machine too
    const struct {
        const char* name;
        FakeCloud::Answer answer;
        bool answered;
    } manners[] = {
        { "late", { 0, {}, FakeCloud::Manner::Late, 300 }, true },
        { "silent", { 0, {}, FakeCloud::Manner::Never }, false },
    };
    for (const auto& manner : manners) {
        SCOPED_TRACE(manner.name);
        cloud.ClearRequests();
        cloud.SetScript([&manner](const FakeCloud::Request&) { return std::optional(manner.answer); });
        QObject receiver;
        std::optional<cloud::CloudReply> reply;
        QElapsedTimer going;
        {
            cloud::TWDM client(settings);
            client.Start({ "PUT", "customers/", { { "TalvexServer", "Offline" } }, {} }, &receiver,
                [&reply](const cloud::CloudReply& answer) { reply = answer; });
            going.start();
        }
        // The time-out and the grace its waiter gives the client's thread, with room for a loaded machine.
        EXPECT_LT(going.elapsed(), settings.TimeoutMs + 1000 + 1500);
        EXPECT_EQ(cloud.Requests().size(), 1);
        // The reply still comes to a receiver that is there.
        ASSERT_TRUE(RealTimeUntil([&reply] { return reply.has_value(); }, std::chrono::milliseconds(2000)));
        EXPECT_EQ(reply->Answered, manner.answered);
    }
}

// A service that never answers, answers too late or drops the connection: the operation returns at
// once; when the client gives up (within the time-out) its line comes alone and the mirror sends
// nothing more until the service answers again: then what was held goes, and a pass.
TEST_F(CloudConnectionTest, NoAnswerStopsTheMirrorUntilTheServiceAnswersAgain)
{
    Connect();
    const struct {
        const char* name;
        FakeCloud::Answer answer;
    } manners[] = {
        { "never", { 0, {}, FakeCloud::Manner::Never } },
        { "late", { 0, {}, FakeCloud::Manner::Late, 4000 } },
        { "closed", { 0, {}, FakeCloud::Manner::Close } },
    };
    for (const auto& manner : manners) {
        SCOPED_TRACE(manner.name);
        shell.lines.clear();
        // Every request of the operation, a retry on a fresh connection included.
        std::atomic<bool> active = true;
        cloud.SetScript([&active, &manner](const FakeCloud::Request&) -> std::optional<FakeCloud::Answer> {
            if (!active)
                return std::nullopt;
            return manner.answer;
        });
        QElapsedTimer held;
        held.start();
        form->CloudAddTransaction(DM->ApllTrans);
        EXPECT_LT(held.elapsed(), 500);
        ASSERT_TRUE(Settle());
        EXPECT_EQ(shell.lines, QStringList { "REST trans write error" });
        EXPECT_TRUE(form->CloudWritesStopped());
        active = false;
        const qsizetype sent = cloud.Requests().size();
        form->CloudUpdateReaderConnection("Door 1", L, true, true, 9);
        EXPECT_EQ(cloud.Requests().size(), sent);
        EXPECT_EQ(shell.lines.size(), 1) << shell.lines.join('\n').toStdString();
        // The next answer takes the mirror up again: the held change goes, then a pass sends the new row.
        cloud.ClearRequests();
        ASSERT_TRUE(AnsweredRequest());
        EXPECT_FALSE(form->CloudWritesStopped());
        ASSERT_TRUE(Settle());
        ASSERT_TRUE(WaitForPass());
        const QString change = "PUT readers/" + L + "/Door 1/ PC_Login=1 Comm_OK=1 Rdr_Img=9";
        EXPECT_EQ(Rendered(cloud).count(change), 1) << Rendered(cloud).join('\n').toStdString();
        EXPECT_EQ(InCloud("READERS.DBF", "READER_ID = ?", { "Door 1" }), QStringList { "T" });
        EXPECT_EQ(InCloud("QVTRANS.DBF", "INCLOUD = False", {}), QStringList());
        cloud.SetScript({});
    }
    EXPECT_TRUE(form->CloudConnectedState());
}

TEST(CloudTransport, AnUntrustedCertificateSendsNothingAndFailsTheConnect)
{
    CloudWorld world(true);
    EXPECT_FALSE(ConnectNow(*world.form));
    EXPECT_EQ(world.shell.lines, QStringList { "Error connecting TALVEX to Mobile cloud database" });
    EXPECT_TRUE(world.cloud.Requests().isEmpty());
}

TEST_F(CloudConnectionTest, NamesThatLookLikePathsOrQueriesReachExactlyTheirRecord)
{
    Connect();
    const QString names[] = { "A/B", "x/?bulk=true&delete=true", "Hall #2", "O'Neil & Sons", " spaced  name " };
    for (const QString& name : names) {
        cloud.AddRecord("readers", { { "Location", L }, { "Reader_ID", name } });
        form->CloudSetReaderLogin(name, true, L);
        form->CloudUpdateReaderConnection(name, L, true, true, 3);
    }
    ASSERT_TRUE(Settle());
    EXPECT_EQ(shell.lines, QStringList());
    for (const FakeCloud::Record& record : cloud.Records("readers")) {
        const QString reader = FakeCloud::Value(record, "Reader_ID");
        const bool named = std::find(std::begin(names), std::end(names), reader) != std::end(names);
        EXPECT_EQ(FakeCloud::Value(record, "Comm_OK"), named ? "1" : "") << reader.toStdString();
    }
    EXPECT_EQ(cloud.Records("readers").size(), 2 + int(std::size(names)));
}

TEST_F(CloudConnectionTest, FailedUpdatesClearTheRowsInCloudMark)
{
    Connect();
    cloud.SetScript([](const FakeCloud::Request& r) -> std::optional<FakeCloud::Answer> {
        if (r.method != "GET" && r.segments.value(0) != "mobileDevices")
            return FakeCloud::Answer { 500, "Internal Server Error" };
        return std::nullopt;
    });
    form->CloudUpdateReaderStatus(DM->ApllReaders);
    form->CloudUpdateUser(DM->AplCrdUsr, 12);
    form->CloudUpdateLocationConnection(L, true, "WS");
    ASSERT_TRUE(Settle());
    EXPECT_EQ(InCloud("READERS.DBF", "READER_ID = ?", { "Door 1" }), QStringList { "F" });
    EXPECT_EQ(InCloud("CARDUS2.DBF", "USERNUM = ?", { 15 }), QStringList { "F" });
    EXPECT_EQ(InCloud("LOCATIONS.DBF", "LOCATION = ?", { L }), QStringList { "F" });
}

// An added row is marked INCLOUD when the cloud's reply says it took it, not before, and not when the
// cloud refused it.
TEST_F(CloudConnectionTest, AnAddMarksItsRowOnceTheCloudTookIt)
{
    AppendRow(DM->TalvexConnection, "USRGROUPS.DBF", { { "GROUP_ID", "Night" }, { "LOCATION", L } });
    const struct {
        const char* name;
        std::function<void(TfrmCloudDB&)> add;
        QString table, where;
        QVariantList key;
    } adds[] = {
        { "transaction", [](TfrmCloudDB& f) { f.CloudAddTransaction(DM->ApllTrans); }, "QVTRANS.DBF", "USER_ID = ?",
            { 15 } },
        { "card holder", [](TfrmCloudDB& f) { f.CloudAddUser(DM->AplCrdUsr); }, "CARDUS2.DBF", "USERNUM = ?", { 15 } },
        { "reader", [](TfrmCloudDB& f) { f.CloudAddReader(DM->ApllReaders); }, "READERS.DBF", "READER_ID = ?",
            { "Door 1" } },
        { "location", [](TfrmCloudDB& f) { f.CloudAddLocation(L); }, "LOCATIONS.DBF", "LOCATION = ?", { L } },
        { "access group", [](TfrmCloudDB& f) { f.CloudAddAccessGroup("Night", L, 2); }, "USRGROUPS.DBF",
            "GROUP_ID = ?", { "Night" } },
    };
    Connect();
    for (const bool refused : { true, false }) {
        for (const auto& add : adds) {
            SCOPED_TRACE(std::string(add.name) + (refused ? " refused" : " taken"));
            int rows = 0;
            DM->ExecSql("test", "UPDATE [" + add.table + "] SET INCLOUD = False;", {}, rows);
            cloud.SetScript([refused](const FakeCloud::Request&) -> std::optional<FakeCloud::Answer> {
                if (refused)
                    return FakeCloud::Answer { 500, "Internal Server Error" };
                return std::nullopt;
            });
            add.add(*form);
            EXPECT_EQ(InCloud(add.table, add.where, add.key), QStringList { "F" });
            ASSERT_TRUE(Settle());
            clock.Advance(1000); // the marks of taken transactions are written together
            ASSERT_TRUE(Settle());
            EXPECT_EQ(InCloud(add.table, add.where, add.key), QStringList { refused ? "F" : "T" });
        }
    }
}

TEST_F(CloudConnectionTest, APhotoGoesUpAsTheUserPhotoPartOnlyFromThePhotoFolder)
{
    Connect();
    QDir(folder.path()).mkdir("User_photos");
    const QByteArray jpeg("\xFF\xD8\xFF\xE0 picture bytes \xFF\xD9", 22);
    folder.write("User_photos/lake.jpg", jpeg);
    form->CloudUploadUserPhoto(DM->AplCrdUsr);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Rendered(cloud), QStringList { "POST userPhotos/" + L + "/15 [userPhoto]" });
    EXPECT_EQ(cloud.Photo(L, "15"), jpeg);
    EXPECT_TRUE(cloud.Requests().first().headers.value("content-type").startsWith("multipart/form-data"));

    // A refusal by status code; a name leading out of the folder or a missing file sends nothing.
    cloud.SetScript([](const FakeCloud::Request&) { return std::optional(FakeCloud::Answer { 500, "Internal Server Error" }); });
    form->CloudUploadUserPhoto(DM->AplCrdUsr);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(shell.lines, QStringList { "REST resouce userPhotos/" + L + "/15 error: Internal Server Error" });
    cloud.ClearRequests();
    folder.write("secret.jpg", jpeg);
    for (const char* name : { "../secret.jpg", "missing.jpg", "" }) {
        DM->AplCrdUsr.Edit();
        DM->AplCrdUsr.FieldByName("PHOTFNAME").SetString(name);
        DM->AplCrdUsr.Post();
        form->CloudUploadUserPhoto(DM->AplCrdUsr);
        EXPECT_TRUE(form->CloudWritesIdle()) << name;
    }
    EXPECT_TRUE(cloud.Requests().isEmpty());
}

TEST_F(CloudConnectionTest, PendingPhotosAreDeletedAndOnesNothingAnsweredGoAgainOnceTheServiceAnswers)
{
    Connect();
    QStringList pending { "userPhotos/" + L + "/12", "userPhotos/A/B/13" };
    form->CloudDeletePendingUserPhotos(pending);
    EXPECT_TRUE(pending.isEmpty());
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Rendered(cloud), (QStringList { "DELETE userPhotos/" + L + "/12", "DELETE userPhotos/A/B/13" }));
    EXPECT_EQ(cloud.Requests()[1].segments, (QStringList { "userPhotos", "A/B", "13" }));

    cloud.ClearRequests();
    pending = QStringList { "userPhotos/" + L + "/12", "userPhotos/" + L + "/14" };
    cloud.SetScript([](const FakeCloud::Request&) { return std::optional(FakeCloud::Answer { 0, {}, FakeCloud::Manner::Close }); });
    form->CloudDeletePendingUserPhotos(pending);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(shell.lines, QStringList { "Exception on REST photo delete" });
    cloud.SetScript({});
    cloud.ClearRequests();
    ASSERT_TRUE(AnsweredRequest());
    ASSERT_TRUE(Settle());
    const QStringList again = Rendered(cloud).filter("DELETE ");
    EXPECT_EQ(again, (QStringList { "DELETE userPhotos/" + L + "/12", "DELETE userPhotos/" + L + "/14" }));
}

TEST_F(CloudConnectionTest, CardSendStatesGoOnlyToTheAskingDeviceWhileItsSendRuns)
{
    Connect();
    form->CloudReportSendCardsState("CDL"); // a send nobody asked for from a device
    EXPECT_TRUE(form->CloudWritesIdle());
    form->SendCardsDeviceId = 8;
    for (const char* state : { "CDL", "END", "Sent", "SCD" })
        form->CloudReportSendCardsState(state);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Rendered(cloud),
        (QStringList { "PUT mobileDevices/8 SendCards=CDL", "PUT mobileDevices/8 SendCards=END",
            "PUT mobileDevices/8 SendCards=Sent" }));
    EXPECT_EQ(form->SendCardsDeviceId, TfrmCloudDB::NoCardSendDevice);
}

TEST_F(CloudConnectionTest, TheLockdownStateGoesOutOnlyWhenItChanged)
{
    NeighbourScope neighbours;
    Connect();
    QTreeWidget tree;
    auto* node = new QTreeWidgetItem(&tree, { L });
    neighbours.explorer.findLocation = [](const QString& name) {
        return DM->ApllLocations.Locate("LOCATION", { name });
    };
    ConnectedLocationNode = nullptr;
    form->actRefreshLockdownStatusExecute();
    ConnectedLocationNode = node;
    form->actRefreshLockdownStatusExecute();
    form->actRefreshLockdownStatusExecute(); // unchanged: nothing sent
    shell.lockdownButton = false;
    form->actStartLockdownExecute();
    shell.lockdownButton = true;
    form->actCancelLockdownExecute();
    ConnectedLocationNode = nullptr;
    // The texts go out one after another, in order, while the window goes on.
    ASSERT_TRUE(RealTimeUntil([this] { return !form->LockdownStateSending(); }));
    EXPECT_EQ(Rendered(cloud),
        (QStringList { "PUT mobileDevices/?bulk=true Lockdown=No Loc", "PUT mobileDevices/?bulk=true Lockdown=LD 2 ON",
            "PUT mobileDevices/?bulk=true Lockdown=Error", "PUT mobileDevices/?bulk=true Lockdown=Stopping",
            "PUT mobileDevices/?bulk=true Lockdown=OFF" }));
    EXPECT_EQ(shell.lines, (QStringList { "Remote Request Start Lockdown Error", "Remote Cancel Lockdown" }));
    EXPECT_EQ(shell.lockdownCalls, QStringList { "cancel" });
}

} // namespace

// The full re-synchronisation empties the whole account in the cloud: it starts only on the operator's
// confirmation, and only while connected.
TEST_F(CloudConnectionTest, AFullResyncNeedsTheOperatorsConfirmationAndAConnection)
{
    EXPECT_FALSE(form->StartFullResync(true));
    Connect();
    EXPECT_FALSE(form->StartFullResync(false));
    EXPECT_TRUE(Rendered(cloud).isEmpty());
    ASSERT_TRUE(form->StartFullResync(true));
    ASSERT_TRUE(form->SyncModule().Wait(30000));
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(form->CloudSyncBusy());
    EXPECT_EQ(form->CloudSyncStatus(), "Cloud Database Syncronize Complete");
    EXPECT_EQ(Rendered(cloud).first(), "PUT transactions/?bulk=true&delete=true");
    EXPECT_FALSE(form->SyncModule().FullResync());
}

TEST_F(CloudConnectionTest, ARedirectAwayFromTheServiceIsRefusedWithoutCredentialsAndNamed)
{
    FakeCloud elsewhere; // another port: another origin
    const QString target = elsewhere.BaseAddress() + "mobileDevices/?bulk=true";
    cloud.SetScript([target](const FakeCloud::Request& r) -> std::optional<FakeCloud::Answer> {
        if (r.path.startsWith("mobileDevices"))
            return FakeCloud::Answer { 307, "Temporary Redirect", FakeCloud::Manner::Answer, 0, false, {},
                "Location: " + target.toUtf8() + "\r\n" };
        return std::nullopt;
    });
    EXPECT_FALSE(ConnectNow(*form));
    EXPECT_EQ(elsewhere.Connections(), 0);
    EXPECT_TRUE(elsewhere.Requests().isEmpty());
    EXPECT_EQ(shell.lines,
        (QStringList { LoadLangString(4836) + target, "Error connecting TALVEX to Mobile cloud database" }));
    EXPECT_FALSE(form->CloudConnectedState());
}

TEST_F(CloudConnectionTest, ARedirectWithinTheServiceIsFollowedAsBefore)
{
    cloud.SetScript([](const FakeCloud::Request& r) -> std::optional<FakeCloud::Answer> {
        if (r.path.startsWith("mobileDevices") && !r.query.contains({ "moved", "1" }))
            return FakeCloud::Answer { 307, "Temporary Redirect", FakeCloud::Manner::Answer, 0, false, {},
                "Location: /api/mobileDevices/?bulk=true&moved=1\r\n" };
        return std::nullopt;
    });
    EXPECT_TRUE(ConnectNow(*form)) << shell.lines.join('\n').toStdString();
    ASSERT_TRUE(form->SyncModule().Wait(30000));
    const QStringList sent = Rendered(cloud);
    EXPECT_EQ(sent.mid(0, 2),
        (QStringList { "PUT mobileDevices/?bulk=true SendCards=Sent LocConnect=",
            "PUT mobileDevices/?bulk=true&moved=1 SendCards=Sent LocConnect=" }));
    for (const FakeCloud::Request& request : cloud.Requests())
        EXPECT_TRUE(request.headers.value("authorization").startsWith("Basic ")) << Render(request).toStdString();
}
