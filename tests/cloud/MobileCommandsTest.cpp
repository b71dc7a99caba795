// The mobile-command poll against the fake cloud service: device commands, hostile device lists, the
// card-holder and location changes of the devices, and the photo downloads they start.
#include "CloudFixture.h"

#include "cloud/MobileEntries.h"
#include "cloud/PhotoDownload.h"
#include "data/CardChangeServices.h"
#include "texts/LangStrings.h"
#include "support/ActivityLog.h"
#include "support/AllocationPeak.h"
#include "support/RealTimeUntil.h"
#include "support/RecordingNeighbours.h"

#include <QBuffer>
#include <QLabel>
#include <QFile>
#include <QImage>
#include <QElapsedTimer>
#include <QThreadPool>
#include <QRegularExpression>
#include <QTimer>
#include <future>

namespace {

// Records each card-change call as "first-last location group" and reports one change, so a test
// compares the calls with lists such as "501-501 <Location> Staff".
struct RecordingCardChanges : CardChangeServices {
    QStringList calls;
    int UpdateAnswerBlockForUsers(quint16 first, quint16 last, const QString& location, const QString& group) override
    {
        calls << QString("%1-%2 %3 %4").arg(first).arg(last).arg(location, group);
        return 1;
    }
};

// Encodes an 8 by 8 red picture as JPEG in memory; the photo tests compare a written file with the
// bytes of a second call, so they rely on the encoder giving the same bytes for the same picture.
QByteArray JpegBytes()
{
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPEG");
    return bytes;
}

// The process's resident memory and, after ResetPeakMemory, its peak since then, in bytes.
qint64 MemoryFigure(const char* name)
{
    // Off Linux the open fails and the figure is -1, which the flood test's ASSERT_GT(before, 0)
    // stops at.
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // For a line "VmRSS:   2048 kB" the text after the name trims to "2048 kB", its first word is
    // 2048, and 2048 * 1024 = 2097152 bytes is returned.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(name))
            return line.mid(qstrlen(name)).trimmed().split(' ').value(0).toLongLong() * 1024;
    // -1 also when no line starts with the name.
    return -1;
}

void ResetPeakMemory()
{
    // Writing 5 to this file asks the Linux kernel to reset the VmHWM peak to the current resident
    // size; if the open fails the peak stays the one since the process began.
    QFile refs("/proc/self/clear_refs");
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

} // namespace

class MobileCommandsTest : public CloudFixture {
protected:
    void SetUp() override
    {
        // Each test starts from a fresh connection; the engine's door calls are then replaced by
        // recorders, so a command shows up in engineCalls as "SetDoorMode port node mode" and
        // "RequestStatus port node".
        Connect();
        engineCalls.clear();
        form->TxSetDoorMode = [this](int port, int node, int mode) {
            engineCalls << QString("SetDoorMode %1 %2 %3").arg(port).arg(node).arg(mode);
        };
        form->TxRequestStatus
            = [this](int port, int node) { engineCalls << QString("RequestStatus %1 %2").arg(port).arg(node); };
        // The node carries the test location's name and is registered with the recording explorer
        // under it, so a connect request for Location finds this node.
        locationNode.setText(0, Location);
        neighbours.explorer.locations.insert(Location, &locationNode);
        DM->CardChanges = &cardChanges;
    }
    void TearDown() override
    {
        // ConnectedLocationNode and SelectedLocationNode may point at this fixture's locationNode,
        // which is destroyed with the fixture; clearing them and the card-change pointer keeps the
        // next test from reaching a destroyed object.
        ConnectedLocationNode = nullptr;
        SelectedLocationNode = nullptr;
        DM->CardChanges = nullptr;
    }

    // A device record of the model with the given fields besides its id and name.
    void AddDevice(const QString& id, const FakeCloud::Fields& fields)
    {
        // The name "Phone <id>" is what the activity-log lines quote, e.g. "Phone 40" for device
        // 40.
        FakeCloud::Record record { { "MobID", id }, { "MobName", "Phone " + id } };
        record += fields;
        cloud.AddRecord("mobileDevices", record);
    }
    QString Device(const QString& id, const QString& field)
    {
        for (const FakeCloud::Record& record : cloud.Records("mobileDevices"))
            if (FakeCloud::Value(record, "MobID") == id)
                return FakeCloud::Value(record, field);
        return "<none>";
    }
    // The service answers the device list's GET with body as it stands; every other request as usual.
    void AnswerTheDeviceListWith(const QByteArray& body)
    {
        // The body is captured by value because the script outlives this call; returning nullopt
        // leaves every other request to the fake service's usual handling.
        cloud.SetScript([body](const FakeCloud::Request& r) -> std::optional<FakeCloud::Answer> {
            if (r.method == "GET" && r.path.startsWith("mobileDevices"))
                return FakeCloud::Answer { 200, "OK", FakeCloud::Manner::Answer, 0, false, body };
            return std::nullopt;
        });
    }
    // One tick of the poll, carried out to its end (its list arrives through the event queue).
    void Tick()
    {
        // Fire runs a tick; RealTimeUntil waits in real time until the poll no longer reports
        // busy, and a finished tick must have enabled the timer again, so a test whose timer stays
        // disabled fires it by hand.
        form->tmrCheckMobileCmds->Fire();
        EXPECT_TRUE(RealTimeUntil([this] { return !form->MobilePollBusy(); }));
        EXPECT_TRUE(form->tmrCheckMobileCmds->Enabled());
    }
    QStringList Log() { return LoggedActions(DM->TalvexConnection); }
    int Holders(int card)
    {
        // The card number is bound as a parameter; the count lets a duplicate insert show up as 2.
        ads::TAdsQuery rows(DM->TalvexConnection, "SELECT USERNUM FROM [CARDUS2.DBF] WHERE USERNUM = ?;");
        rows.SetParams({ card });
        rows.Open();
        int n = 0;
        for (; !rows.Eof(); rows.Next())
            ++n;
        return n;
    }
    QString HolderField(int card, const char* field)
    {
        ads::TAdsQuery rows(DM->TalvexConnection, QString("SELECT %1 FROM [CARDUS2.DBF] WHERE USERNUM = ?;").arg(field));
        rows.SetParams({ card });
        rows.Open();
        return rows.Eof() ? "<none>" : rows.FieldByName(field).AsString().trimmed();
    }
    FakeCloud::Record User(const QString& card, const QString& mark, const FakeCloud::Fields& extra = {})
    {
        // The defaults form an entry that passes: a card in group Staff at Location with tag 77,
        // PrevUserNum equal to UserNum and MobileChange set to the mark.
        FakeCloud::Record record { { "UserNum", card }, { "PrevUserNum", card }, { "UsrGrp_ID", "Staff" },
            { "LastName", "O'Neil" }, { "FirstName", "Eve" }, { "Location", Location }, { "PhotFName", "" },
            { "Parking_ID", "" }, { "Tel_EXT", "" }, { "Dept", "" }, { "Title", "" }, { "TagNum", "77" },
            { "User_1", "" }, { "User_2", "" }, { "User_7", "" }, { "MobileChange", mark } };
        // An override replaces only a field already present; a name not in the record is dropped.
        // User("15", "Update", {{"UserNum", "16"}}) gives UserNum 16 with PrevUserNum still 15.
        for (const auto& [name, value] : extra)
            for (auto& field : record)
                if (field.first == name)
                    field.second = value;
        return record;
    }
    void AddAccessGroup(const QString& group)
    {
        // Groups exist only for Location and only where a test adds them: Staff and Night are
        // added, so an entry naming Admins finds no group.
        AppendRow(DM->TalvexConnection, "USRGROUPS.DBF", { { "GROUP_ID", group }, { "LOCATION", Location } });
    }

    // Recording neighbours of the form; the explorer's connect replies and the card view's calls
    // are read back through it.
    NeighbourScope neighbours;
    RecordingCardChanges cardChanges;
    QTreeWidgetItem locationNode;
    QStringList engineCalls;
};

// Each case adds one device and runs one tick; the engine calls and the device's DoorState and
// DoorExe afterwards are compared with the case.
TEST_F(MobileCommandsTest, DoorCommandsSplitAtTheFirstSeparatorAndCompareTheCommandWhole)
{
    ConnectedLocationNode = &locationNode;
    struct Case {
        QString doorState, exe;
        QStringList engine;
        QString answer; // the device's DoorState afterwards
    };
    // A lower-case door name still reaches door 1, a text without "::" or with an unknown door
    // before it is answered "Error", and a lower-case command or an unarmed DoorExe leaves the row
    // as it was.
    const QList<Case> cases {
        { "Door 1::Door Open", "1", { "SetDoorMode 3 5 3", "RequestStatus 3 5" }, "Done" },
        { "door 1::Door Lock", "1", { "SetDoorMode 3 5 2", "RequestStatus 3 5" }, "Done" },
        { "Door 1::Door Schedule Disable", "1", { "SetDoorMode 3 5 48", "RequestStatus 3 5" }, "Done" },
        { "Door Open A::Door Lock", "1", {}, "Error" },
        { "Door Open", "1", {}, "Error" },
        { "Door 1::door open", "1", {}, "Door 1::door open" },
        { "Door 1::Door Open", "0", {}, "Door 1::Door Open" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.doorState.toStdString() + " / " + c.exe.toStdString());
        // The id comes from the case's index in the list: the third case gives 100 + 2 = 102, so
        // every case has its own device.
        const QString id = QString::number(100 + int(&c - cases.data()));
        AddDevice(id, { { "DoorState", c.doorState }, { "DoorExe", c.exe } });
        engineCalls.clear();
        // Each tick sees every device added so far; those answered earlier and those left as they
        // were give no engine call, so engineCalls holds only the new device's calls.
        Tick();
        EXPECT_EQ(engineCalls, c.engine);
        EXPECT_EQ(Device(id, "DoorState"), c.answer);
        // DoorExe goes back to "0" only with a Done or Error answer; otherwise it keeps the case's
        // value.
        EXPECT_EQ(Device(id, "DoorExe"), c.answer == "Done" || c.answer == "Error" ? "0" : c.exe);
    }
    EXPECT_TRUE(Log().contains("Door opened on reader ID 'Door 1' by mobile device 'Phone 100'. [MobID 100]"));
}

// The offline report taken while a request of the tick is out: the tick stops at that reply and sends
// nothing more (no device answer, heartbeat or lockdown state); a device already answered still has
// its command carried out. No connectivity line: nothing failed.
TEST_F(MobileCommandsTest, ATickStopsAtItsNextReplyOnceTheCloudWentOffline)
{
    ConnectedLocationNode = &locationNode;
    // A connected location and a current row in ApllLocations are what the lockdown command waits
    // for, as LockdownAndCardSendWaitForALocationAndAnIdleLine shows.
    DM->ApllLocations.First();
    struct Case {
        const char* name;
        FakeCloud::Fields device; // device 90 + n
        // Picks the one request the service holds unanswered while the offline report is taken.
        std::function<bool(const FakeCloud::Request&)> held;
        QStringList requests; // besides the offline report, the one held first
        QStringList lockdowns;
    };
    const QList<Case> cases {
        { "device answer", { { "LDCmd", "Start" } },
            [](const FakeCloud::Request& r) { return r.method == "PUT" && r.segments.value(0) == "mobileDevices" && r.segments.value(1) == "90"; },
            { "GET mobileDevices/?range=all", "PUT mobileDevices/90 LDCmd=Starting" }, { "start" } },
        { "device list", { { "DoorState", "Door 1::Door Open" }, { "DoorExe", "1" } },
            [](const FakeCloud::Request& r) { return r.method == "GET" && r.segments.value(0) == "mobileDevices"; },
            { "GET mobileDevices/?range=all" }, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Ids 90 and 91, one per case, so the first case's device stays in the list during the
        // second.
        const QString id = QString::number(90 + int(&c - cases.data()));
        AddDevice(id, c.device);
        shell.lockdownCalls.clear();
        // With 21 the heartbeat is due on this tick, so its absence from the requests shows the
        // tick stopped before it.
        form->HeartbeatTicks = 21;
        const auto held = c.held;
        cloud.SetScript([held](const FakeCloud::Request& r) -> std::optional<FakeCloud::Answer> {
            // A held request gets no reply until ReleaseHeld, which keeps the tick waiting on it.
            if (held(r))
                return FakeCloud::Answer { 0, {}, FakeCloud::Manner::Held };
            return std::nullopt;
        });
        form->tmrCheckMobileCmds->Fire();
        // Waits until the held request has reached the service, so the offline report falls while
        // it is out.
        ASSERT_TRUE(RealTimeUntil([&] {
            const QList<FakeCloud::Request> requests = cloud.Requests();
            return std::any_of(requests.begin(), requests.end(), held);
        }));
        ASSERT_EQ(ReportOffline(), true);
        // The tick is still waiting on the held reply when the report is taken.
        ASSERT_TRUE(form->MobilePollBusy());
        cloud.ReleaseHeld();
        ASSERT_TRUE(RealTimeUntil([this] { return !form->MobilePollBusy(); }));
        cloud.SetScript({});
        ASSERT_TRUE(AnsweredRequest()); // whatever the tick sent is in by its reply
        // Lines that are exactly "GET customers/" are dropped, so the remaining requests in order
        // are the case's list followed by the offline report.
        EXPECT_EQ(Rendered(cloud).filter(QRegularExpression("^(?!GET customers/$)")),
            c.requests + QStringList { "PUT customers/ TalvexServer=Offline" });
        EXPECT_EQ(shell.lockdownCalls, c.lockdowns);
        EXPECT_TRUE(engineCalls.isEmpty());
        EXPECT_FALSE(shell.lines.contains("Cloud connectivity error, check internet connection."));
        // The timer stays disabled after the offline report, so Connect() brings the poll back
        // before the next case.
        EXPECT_FALSE(form->tmrCheckMobileCmds->Enabled());
        Connect();
    }
    EXPECT_EQ(Device("91", "DoorExe"), "1"); // still armed for a tick once the cloud is back
}

TEST_F(MobileCommandsTest, AnUnarmedDoorCommandStallsNoLaterDevice)
{
    ConnectedLocationNode = &locationNode;
    // Device 20 comes first in the list but is not armed; device 21 after it must still be served
    // in the same tick.
    AddDevice("20", { { "DoorState", "Door 1::Door Open" }, { "DoorExe", "0" } });
    AddDevice("21", { { "DoorState", "Door 1::Door Unlock" }, { "DoorExe", "1" } });
    Tick();
    // "Door Unlock" gives mode 1 on the same port 3 and node 5 as the other door 1 commands.
    EXPECT_EQ(engineCalls, QStringList({ "SetDoorMode 3 5 1", "RequestStatus 3 5" }));
    EXPECT_EQ(Device("21", "DoorState"), "Done");
}

TEST_F(MobileCommandsTest, HostileDeviceListsRefuseTheirEntriesAndServeTheOthers)
{
    ConnectedLocationNode = &locationNode;
    // The one entry that passes; it follows the refused entry in each list that is read at all.
    const QByteArray good = R"({"MobID":"9","MobName":"Good","DoorState":"Door 1::Door Open","DoorExe":"1"})";
    struct Case {
        const char* name;
        QByteArray body;
        bool served;
    };
    // Entries with a wrong type, a bad id, control bytes or an overlong field are refused one by
    // one; a body that is not a JSON list or exceeds kMaxListReplyBytes is refused whole, so
    // "good" is not served either.
    const QList<Case> cases {
        { "wrong types", R"([{"MobID":9,"DoorState":"Door 1::Door Lock","DoorExe":"1"},)" + good + "]", true },
        { "no list", R"({"MobID":"9"})", false },
        { "no record", R"([7,)" + good + "]", true },
        { "not json", "<html>", false },
        { "bad id", R"([{"MobID":"12a","DoorState":"Door 1::Door Lock","DoorExe":"1"},)" + good + "]", true },
        { "oversized", "[" + QByteArray(cloud::kMaxListReplyBytes, ' ') + good + "]", false },
        { "control bytes", R"([{"MobID":"3","MobName":"a\u0007b","DoorState":"Door 1::Door Lock","DoorExe":"1"},)"
                + good + "]",
            true },
        { "overlong", R"([{"MobID":"3","MobName":")" + QByteArray(300, 'x') + R"(","DoorExe":"1"},)" + good + "]",
            true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnswerTheDeviceListWith(c.body);
        engineCalls.clear();
        shell.lines.clear();
        // The scripted list does not change, so the good device is armed again on the second tick:
        // a served list gives two engine calls per tick, four in all.
        Tick();
        Tick();
        EXPECT_EQ(engineCalls.size(), c.served ? 4 : 0) << engineCalls.join(", ").toStdString();
        const QStringList refusals = shell.lines.filter("refused");
        // One refusal line for two ticks: the same list again adds none.
        EXPECT_EQ(refusals.size(), 1) << shell.lines.join("\n").toStdString();
    }
}

TEST_F(MobileCommandsTest, AConnectRequestConnectsUnattendedAndIsDoneOnlyForTheLocationAsked)
{
    bool unattendedDuringConnect = false;
    // Records whether the run was unattended while connecting, and connects by making the selected
    // node the connected one, as the explorer would.
    neighbours.explorerReplies.onConnectLocation = [&](const QString&) {
        unattendedDuringConnect = shell.RunState().Unattended;
        ConnectedLocationNode = SelectedLocationNode;
    };
    AddDevice("30", { { "LocConnect", Location } });
    Tick();
    EXPECT_TRUE(unattendedDuringConnect);
    // The unattended state lasts only for the connect.
    EXPECT_FALSE(shell.RunState().Unattended);
    EXPECT_EQ(ConnectedLocationNode, &locationNode);
    // A connect that reached the location asked is answered by clearing LocConnect.
    EXPECT_EQ(Device("30", "LocConnect"), "");

    AddDevice("31", { { "LocConnect", "Nowhere" } });
    Tick();
    EXPECT_EQ(Device("31", "LocConnect"), "2"); // another location is connected, not the one asked
    neighbours.explorerReplies.calls.clear();
    // Device 31 now holds "2", which the next tick does not take as a request to connect.
    Tick(); // its answer is no new request
    EXPECT_TRUE(neighbours.explorerReplies.calls.isEmpty());
}

TEST_F(MobileCommandsTest, LockdownAndCardSendWaitForALocationAndAnIdleLine)
{
    AddDevice("40", { { "LDCmd", "Start" } });
    // No location is connected yet, so the lockdown command is left for a later tick.
    Tick();
    EXPECT_TRUE(shell.lockdownCalls.isEmpty());
    ConnectedLocationNode = &locationNode;
    DM->ApllLocations.First();
    // Requests are cleared here, so the lockdown flags compared below are only those of the next
    // tick.
    cloud.ClearRequests();
    Tick();
    EXPECT_EQ(shell.lockdownCalls, QStringList { "start" });
    EXPECT_EQ(Device("40", "LDCmd"), "Starting");
    // The bulk flag goes out first as "Starting" and then as the state reported afterwards.
    const QStringList flags = Rendered(cloud).filter("PUT mobileDevices/?bulk=true Lockdown=");
    ASSERT_GE(flags.size(), 2);
    EXPECT_EQ(flags.mid(0, 2), QStringList({ "PUT mobileDevices/?bulk=true Lockdown=Starting",
                                   "PUT mobileDevices/?bulk=true Lockdown=LD 2 ON" }));
    EXPECT_TRUE(Log().contains("Lockdown started by mobile device 'Phone 40'. [MobID 40]"));

    AddDevice("41", { { "SendCards", "Send" } });
    // With the line busy the card send is not started and the device keeps its command for the
    // next tick.
    shell.commIdle = false;
    Tick();
    EXPECT_FALSE(neighbours.cards.calls.contains("StartAutoCardSend"));
    shell.commIdle = true;
    Tick();
    EXPECT_TRUE(neighbours.cards.calls.contains("StartAutoCardSend"));
    EXPECT_EQ(Device("41", "SendCards"), "Sending");
    // The device's number is kept for the card send that follows.
    EXPECT_EQ(form->SendCardsDeviceId, 41);
    EXPECT_EQ(form->Label2->text(), "Got send cards full command");
}

TEST_F(MobileCommandsTest, TheHeartbeatGoesOnEveryTwentySecondTick)
{
    // From a fresh connection, of 22 ticks only the one with index 21 sends the online heartbeat.
    for (int n = 0; n < 22; ++n) {
        cloud.ClearRequests();
        Tick();
        const bool beat = Rendered(cloud).filter("PUT customers/ TalvexServer=Online").size() == 1;
        EXPECT_EQ(beat, n == 21) << n;
    }
}

TEST_F(MobileCommandsTest, InsertedCardHoldersAreStoredMarkedByMarkAndAnswered)
{
    AddAccessGroup("Staff");
    // The photo is held base64 encoded under card 501, as the service returns it.
    cloud.AddPhoto(Location, "501", JpegBytes().toBase64());
    cloud.AddRecord("users", User("501", "Insert", { { "PhotFName", "eve.jpg" } }));
    cloud.AddRecord("users", User("502", "Insert", { { "LastName", "Quote ' \" ; --" } }));
    AddDevice("50", { { "UserChange", "Insert" }, { "PhotoChange", "1" } });
    Tick();
    // Photos download on the form's own thread pool, so the test waits for it before looking at
    // the file.
    form->PhotoTasks().waitForDone();
    EXPECT_EQ(Holders(501), 1);
    // Quotes, a semicolon and dashes are stored as given.
    EXPECT_EQ(HolderField(502, "LASTNAME"), "Quote ' \" ; --");
    EXPECT_EQ(HolderField(501, "INCLOUD"), "True");
    // One card-change call per holder, each over a range of one card with the entry's location and
    // group.
    EXPECT_EQ(cardChanges.calls, QStringList({ "501-501 " + Location + " Staff", "502-502 " + Location + " Staff" }));
    QFile photo(folder.path() + "/User_photos/eve.jpg");
    ASSERT_TRUE(photo.open(QIODevice::ReadOnly));
    EXPECT_EQ(photo.readAll(), JpegBytes());
    EXPECT_EQ(Device("50", "UserChange"), "");
    // After the tick the device's UserChange is cleared and its PhotoChange reset to "0".
    EXPECT_EQ(Device("50", "PhotoChange"), "0");
    EXPECT_EQ(Device("7", "userChng"), "1");
    for (const FakeCloud::Record& user : cloud.Records("users"))
        EXPECT_EQ(FakeCloud::Value(user, "MobileChange"), "");
    EXPECT_TRUE(Log().contains("User 501 added by mobile device 'Phone 50'. [MobID 50]"));
    EXPECT_TRUE(neighbours.cards.calls.contains("RefreshUserCount"));
    // The card-change services are not left in a bulk operation after the tick.
    EXPECT_FALSE(cardChanges.BulkOperationActive);

    // The same entries again change nothing.
    for (const char* card : { "501", "502" })
        cloud.AddRecord("users", User(card, "Insert"));
    AddDevice("51", { { "UserChange", "Insert" } });
    Tick();
    EXPECT_EQ(Holders(501), 1);
    EXPECT_EQ(Holders(502), 1);
}

TEST_F(MobileCommandsTest, HostileCardHolderEntriesChangeNothing)
{
    AddAccessGroup("Staff");
    // Each entry differs from a passing one in one field: card number, photo path, location,
    // group, tag or a control character in a name.
    const QList<FakeCloud::Record> hostile {
        User("0", "Insert"),
        User("70000", "Insert"),
        User("12a", "Insert"),
        User("601", "Insert", { { "PhotFName", "../evil.jpg" } }),
        User("602", "Insert", { { "Location", "Nowhere" } }),
        User("603", "Insert", { { "UsrGrp_ID", "Admins" } }),
        User("604", "Insert", { { "TagNum", "12a" } }),
        User("605", "Insert", { { "FirstName", "a\nb" } }),
    };
    for (const FakeCloud::Record& record : hostile)
        cloud.AddRecord("users", record);
    // A passing entry after the refused ones is still stored.
    cloud.AddRecord("users", User("606", "Insert"));
    AddDevice("60", { { "UserChange", "Insert" }, { "PhotoChange", "1" } });
    Tick();
    form->PhotoTasks().waitForDone();
    for (int card : { 0, 601, 602, 603, 604, 605 })
        EXPECT_EQ(Holders(card), 0) << card;
    EXPECT_EQ(Holders(606), 1);
    // "../evil.jpg" under User_photos would land at folder/evil.jpg; the file not being there
    // shows the name was not used.
    EXPECT_FALSE(QFile::exists(folder.path() + "/evil.jpg"));
    // One line for the list: how many entries were refused and why the first was.
    EXPECT_EQ(shell.lines.filter("refused"),
        QStringList { "Mobile card-holder entries refused: 8, the first: field FirstName holds control characters." })
        << shell.lines.join("\n").toStdString();
    AddDevice("61", { { "UserChange", "Insert" } });
    shell.lines.clear();
    // The same list on a new device's request gives no second refusal line.
    Tick();
    EXPECT_TRUE(shell.lines.filter("refused").isEmpty()); // the same list again: no new line
}

TEST_F(MobileCommandsTest, ABatchCutByTheServiceIsTakenUpWhereItStopped)
{
    AddAccessGroup("Staff");
    for (const char* card : { "701", "702", "703" })
        cloud.AddRecord("users", User(card, "Insert"));
    AddDevice("70", { { "UserChange", "Insert" } });
    cloud.SetScript([](const FakeCloud::Request& r) -> std::optional<FakeCloud::Answer> {
        // The third path segment is the card number, as in users/<Location>/702, so the service
        // drops the connection on the request for card 702.
        if (r.method == "PUT" && r.segments.value(2) == "702")
            return FakeCloud::Answer { 0, {}, FakeCloud::Manner::Close };
        return std::nullopt;
    });
    Tick();
    EXPECT_TRUE(shell.lines.contains("Cloud connectivity error, check internet connection."));
    // The failed tick leaves the device's Insert mark in place, so the next tick takes the batch
    // up again; card 703 after the cut was not reached.
    EXPECT_EQ(Device("70", "UserChange"), "Insert");
    EXPECT_EQ(Holders(703), 0);
    cloud.SetScript({});
    cardChanges.calls.clear();
    // Card 701 stored before the cut is not stored twice when the batch runs again.
    Tick();
    for (int card : { 701, 702, 703 })
        EXPECT_EQ(Holders(card), 1) << card;
    EXPECT_EQ(Device("70", "UserChange"), "");
    EXPECT_FALSE(cardChanges.BulkOperationActive);
}

TEST_F(MobileCommandsTest, DeletesAndUpdatesWorkOnTheEntrysOwnLocationByRowsAffected)
{
    AddAccessGroup("Staff");
    AddAccessGroup("Night");
    // Another location is connected: the delete still goes by the entry's location.
    QTreeWidgetItem other;
    other.setText(0, "Elsewhere");
    ConnectedLocationNode = &other;
    // The update moves card 15 to number 16 and group Night.
    cloud.AddRecord("users", User("15", "Update", { { "UserNum", "16" }, { "PrevUserNum", "15" }, { "UsrGrp_ID", "Night" } }));
    AddDevice("80", { { "UserChange", "Update" } });
    Tick();
    EXPECT_EQ(Holders(15), 0);
    EXPECT_EQ(HolderField(16, "USRGRP_ID"), "Night");
    // The old number goes to "Void Users" and the new one to Night, both at Location rather than
    // at "Elsewhere".
    EXPECT_EQ(cardChanges.calls,
        QStringList({ "15-15 " + Location + " Void Users", "16-16 " + Location + " Night" }));
    EXPECT_TRUE(Log().contains("User 16 updated by mobile device 'Phone 80'. [MobID 80]"));

    cloud.AddRecord("users", User("16", "Delete"));
    // Card 99 has no row, so its delete affects nothing.
    cloud.AddRecord("users", User("99", "Delete"));
    AddDevice("81", { { "UserChange", "Delete" } });
    // Requests are cleared so the DELETE checked below is from this tick.
    cloud.ClearRequests();
    Tick();
    EXPECT_EQ(Holders(16), 0);
    EXPECT_TRUE(Rendered(cloud).contains("DELETE users/" + Location + "/16/"))
        << Rendered(cloud).join("\n").toStdString();
    EXPECT_TRUE(Log().contains("User 16 deleted by mobile device 'Phone 81'. [MobID 81]"));
    // No "deleted" line for card 99, since no row was removed.
    EXPECT_FALSE(shell.lines.filter("User 99 deleted").size());
}

TEST_F(MobileCommandsTest, LocationChangesTakeOnlyTheLockdownMode)
{
    cloud.AddRecord("locations", { { "Location", Location }, { "Def_LD_MDE", "2" }, { "MobileChange", "Update" } });
    // Location "Nowhere" has no row here; its entry gives the one refusal line and changes
    // nothing.
    cloud.AddRecord("locations", { { "Location", "Nowhere" }, { "Def_LD_MDE", "1" }, { "MobileChange", "Update" } });
    AddDevice("90", { { "LocationChange", "Update" } });
    Tick();
    ads::TAdsQuery row(DM->TalvexConnection, "SELECT DEF_LD_MDE FROM [LOCATIONS.DBF];");
    row.Open();
    // The single location row takes the mode 2 of its matching entry.
    EXPECT_EQ(row.FieldByName("DEF_LD_MDE").AsInteger(), 2);
    EXPECT_EQ(Device("90", "LocationChange"), "");
    EXPECT_EQ(shell.lines.filter("refused").size(), 1);
    EXPECT_TRUE(Log().contains("Location " + Location + " updated by mobile device 'Phone 90'. [MobID 90]"));
}

TEST_F(MobileCommandsTest, PhotoDownloadsWriteOnlyPicturesUnderTheLimit)
{
    struct Case {
        const char* name;
        QByteArray content; // as the service holds it
        bool written;
        QString line;
    };
    // The service's content decides the result: a missing photo fails with the service's Not Found
    // line; plain or quoted base64 of a JPEG is written; anything that does not decode to a
    // picture, or exceeds kMaxPhotoBytes once decoded, fails with one line and writes nothing.
    const QList<Case> cases {
        { "missing", {}, false, "REST resouce userPhotos/" + Location + "/42?acceptDefault=true&asJSON=true error: Not Found" },
        { "jpeg", JpegBytes().toBase64(), true, {} },
        { "quoted", '"' + JpegBytes().toBase64() + '"', true, {} },
        { "not a picture", QByteArray("#!/bin/sh\nrm -rf /\n").toBase64(), false, "REST Photo error" },
        { "not base64", "*** not base64 ***", false, "REST Photo error" },
        { "too large", (QByteArray("\xFF\xD8\xFF") + QByteArray(cloud::kMaxPhotoBytes, 'x')).toBase64(), false,
            "REST Photo error" },
    };
    const QString photos = folder.path() + "/User_photos";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file is removed first, so its presence shows only this case's result.
        QFile::remove(photos + "/p.jpg");
        // "missing" adds no photo, so the service answers Not Found.
        if (!c.content.isEmpty())
            cloud.AddPhoto(Location, "42", c.content);
        cloud::TGetPhotoTask task(form->WDM()->Settings(), shell.email, shell.password, photos, "p.jpg", 42, Location);
        QStringList lines;
        task.Line = [&lines](const QString& text) { lines << text; };
        // Invoke runs on a separate thread through std::async, as it would on a pool's thread, and
        // returns whether the file was written.
        EXPECT_EQ(std::async(std::launch::async, [&task] { return task.Invoke(); }).get(), c.written); // a pool's thread
        EXPECT_EQ(QFile::exists(photos + "/p.jpg"), c.written);
        EXPECT_EQ(lines, c.line.isEmpty() ? QStringList() : QStringList { c.line });
    }
}

TEST_F(MobileCommandsTest, ASilentOrDrippingServiceNeverHoldsTheWindowAndThePollBacksOff)
{
    const struct {
        const char* name;
        FakeCloud::Answer answer;
    } manners[] = {
        { "silent", { 0, {}, FakeCloud::Manner::Never } },
        { "dripping", { 200, "OK", FakeCloud::Manner::Drip, 50 } },
    };
    // 500 ms is the poll's pace; a failing tick doubles it.
    int interval = form->tmrCheckMobileCmds->Interval();
    EXPECT_EQ(interval, 500);
    for (const auto& manner : manners) {
        SCOPED_TRACE(manner.name);
        // The manner is captured by reference; the array outlives the loop that uses the script.
        cloud.SetScript([&manner](const FakeCloud::Request& r) -> std::optional<FakeCloud::Answer> {
            if (r.method == "GET" && r.path.startsWith("mobileDevices"))
                return manner.answer;
            return std::nullopt;
        });
        cloud.ClearRequests();
        shell.lines.clear();
        // The fixture's time-out is 1500 ms: a tick that waited for the list would take that long.
        QElapsedTimer held;
        held.start();
        form->tmrCheckMobileCmds->Fire();
        // The tick returns before the list arrives; the list is read later through the event
        // queue.
        EXPECT_LT(held.elapsed(), 500);
        // Waits until the single list request has reached the service.
        ASSERT_TRUE(cloud.WaitForRequests(1, 5000));
        // Between ticks the event loop turns; the ticks while the list is out send nothing.
        for (int n = 0; n < 5; ++n) {
            bool turned = false;
            // The zero-delay timer runs only if the event loop turns between ticks.
            QTimer::singleShot(0, [&turned] { turned = true; });
            held.restart();
            form->tmrCheckMobileCmds->Fire();
            EXPECT_TRUE(RealTimeUntil([&turned] { return turned; }, std::chrono::milliseconds(500)));
            EXPECT_LT(held.elapsed(), 500);
        }
        // The five ticks while the list is out sent no request of their own.
        EXPECT_EQ(cloud.Requests().size(), 1);
        EXPECT_TRUE(form->MobilePollBusy());
        // The service goes away (a retry of the client's finds it gone too): no answer, one line, and
        // the poll asks less often.
        cloud.SetScript([](const FakeCloud::Request&) { return FakeCloud::Answer { 0, {}, FakeCloud::Manner::Close }; });
        // The open list request is cut, so the tick ends with a connectivity failure.
        cloud.CloseConnections();
        ASSERT_TRUE(RealTimeUntil([this] { return !form->MobilePollBusy(); }));
        EXPECT_EQ(shell.lines, QStringList { "Cloud connectivity error, check internet connection." });
        EXPECT_EQ(form->tmrCheckMobileCmds->Interval(), interval * 2);
        // The doubled interval carries over, so the second manner expects 2000 ms after 1000 ms.
        interval = form->tmrCheckMobileCmds->Interval();
    }
    // An answer brings the poll back to its pace.
    cloud.SetScript({});
    // A tick that gets its answer resets the interval to 500 ms.
    Tick();
    EXPECT_EQ(form->tmrCheckMobileCmds->Interval(), 500);
}

TEST_F(MobileCommandsTest, AFloodedReplyIsReadOnlyToTheListLimit)
{
    cloud.SetScript([](const FakeCloud::Request& r) -> std::optional<FakeCloud::Answer> {
        if (r.method == "GET" && r.path.startsWith("mobileDevices"))
            return FakeCloud::Answer { 200, "OK", FakeCloud::Manner::Flood, 0, false, {}, {}, qint64(300) << 20 };
        return std::nullopt;
    });
    ResetPeakMemory();
    // The resident size after the reset is the base the peak is measured against.
    const qint64 before = MemoryFigure("VmRSS:");
    QElapsedTimer held;
    held.start();
    form->tmrCheckMobileCmds->Fire();
    EXPECT_LT(held.elapsed(), 500);
    ASSERT_TRUE(RealTimeUntil([this] { return !form->MobilePollBusy(); }, std::chrono::seconds(20)));
    const qint64 peak = MemoryFigure("VmHWM:");
    ASSERT_GT(before, 0);
    // The peak may grow by at most the list limit plus 32 MiB, far below the 300 MiB sent.
    EXPECT_LT(peak - before, cloud::kMaxListReplyBytes + (32 << 20)) << peak - before;
    EXPECT_EQ(shell.lines, QStringList { "Mobile device list refused: the reply is too large." });
    // A refused list is not a connectivity failure, so the poll keeps its pace.
    EXPECT_EQ(form->tmrCheckMobileCmds->Interval(), 500);
}

// A tick of the poll whose requests the service stops answering: the interface thread goes on handling
// events while each request is out, the tick fails with one line, and the poll asks less often.
class MobilePollFailureTest : public MobileCommandsTest {
protected:
    void SetUp() override
    {
        MobileCommandsTest::SetUp();
        // From here on the fixture watches the interface thread for the rest of the test.
        WatchInterfaceThread();
    }
    void TearDown() override
    {
        // No request may be left held at the end of a test.
        EXPECT_EQ(HeldRequests(), QStringList());
        MobileCommandsTest::TearDown();
    }
    // A 307 answer whose Location header sends the client to target.
    static FakeCloud::Answer Redirect(const QString& target)
    {
        return { 307, "Temporary Redirect", FakeCloud::Manner::Answer, 0, false, {},
            "Location: " + target.toUtf8() + "\r\n" };
    }
};

TEST_F(MobilePollFailureTest, AnyRequestNothingAnswersFailsTheTickAndBacksThePollOff)
{
    ConnectedLocationNode = &locationNode;
    DM->ApllLocations.First();
    // A second service; its connection count shows whether a redirect away was followed.
    FakeCloud elsewhere;
    const QString away = elsewhere.BaseAddress() + "mobileDevices/";
    struct Case {
        const char* name;
        FakeCloud::Script script;
        bool heartbeatDue;
        QStringList lines; // besides the connectivity line
    };
    const QList<Case> cases {
        { "lockdown state", [](const FakeCloud::Request& r) -> std::optional<FakeCloud::Answer> {
             // Fails only the PUT whose first field is Lockdown, the lockdown state write.
             if (r.path.startsWith("mobileDevices") && !r.fields.isEmpty() && r.fields[0].first == "Lockdown")
                 return FakeCloud::Answer { 0, {}, FakeCloud::Manner::Close };
             return std::nullopt;
         },
            false, {} },
        { "heartbeat", [](const FakeCloud::Request& r) -> std::optional<FakeCloud::Answer> {
             if (r.path.startsWith("customers"))
                 return FakeCloud::Answer { 0, {}, FakeCloud::Manner::Close };
             return std::nullopt;
         },
            true, {} },
        { "device answer", [](const FakeCloud::Request& r) -> std::optional<FakeCloud::Answer> {
             if (r.method == "PUT" && r.segments.value(1) == "300") // the row keeps its command
                 return FakeCloud::Answer { 500, "Closed", FakeCloud::Manner::Close };
             return std::nullopt;
         },
            false, {} },
        { "redirect loop", [](const FakeCloud::Request& r) -> std::optional<FakeCloud::Answer> {
             if (r.method == "GET" && r.path.startsWith("mobileDevices"))
                 return Redirect("/api/mobileDevices/?range=all");
             return std::nullopt;
         },
            false, {} },
        { "redirect away", [away](const FakeCloud::Request& r) -> std::optional<FakeCloud::Answer> {
             // Redirects to the other service; the expected line is the text LoadLangString(4836)
             // followed by that address.
             if (r.method == "GET" && r.path.startsWith("mobileDevices"))
                 return Redirect(away);
             return std::nullopt;
         },
            false, { LoadLangString(4836) + away } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cloud.SetScript({});
        // Each case starts from a tick the service answers, so the intervals below count from 500
        // ms.
        Tick(); // a healthy tick: the poll at its pace, the lockdown state taken
        ASSERT_EQ(form->tmrCheckMobileCmds->Interval(), 500);
        if (QString(c.name) == "lockdown state")
            form->LastLockdownText.clear();
        if (QString(c.name) == "device answer")
            AddDevice("300", { { "DoorState", "Door 1::Door Open" }, { "DoorExe", "1" } });
        // 21 makes the heartbeat due on the first failing tick; 0 keeps it away from all three.
        form->HeartbeatTicks = c.heartbeatDue ? 21 : 0;
        cloud.SetScript(c.script);
        // A failed heartbeat waits for its own period: the ticks after it send none and are answered.
        const QList<int> intervals = c.heartbeatDue ? QList<int> { 1000, 500, 500 } : QList<int> { 1000, 2000, 4000 };
        // Each failing tick doubles the interval: 1000, 2000, 4000 ms.
        for (const int& interval : intervals) {
            shell.lines.clear();
            cloud.ClearRequests();
            Tick();
            const QStringList failed = c.lines + QStringList { "Cloud connectivity error, check internet connection." };
            EXPECT_EQ(shell.lines, interval == 500 ? QStringList() : failed);
            EXPECT_EQ(form->tmrCheckMobileCmds->Interval(), interval);
            // The range-for reference is compared by address with the first element, so only the
            // first tick of the heartbeat case must send a customers/ request.
            EXPECT_EQ(Rendered(cloud).filter("customers/").isEmpty(), !c.heartbeatDue || &interval != &intervals[0]);
        }
        // No case reaches the second service, the redirect away included.
        EXPECT_EQ(elsewhere.Connections(), 0);
    }
    cloud.SetScript({});
    Tick();
    EXPECT_EQ(form->tmrCheckMobileCmds->Interval(), 500);
}

TEST_F(MobilePollFailureTest, ATickAnswersABoundedNumberOfDevicesAndConnectsOneLocation)
{
    QStringList connects;
    neighbours.explorerReplies.onConnectLocation = [&](const QString&) {
        // Records each connect by the selected node's name and makes that node the connected one.
        connects << SelectedLocationNode->text(0);
        ConnectedLocationNode = SelectedLocationNode;
    };
    for (int n = 0; n < 25; ++n)
        AddDevice(QString::number(400 + n), { { "LocConnect", "Nowhere" } });
    for (int n = 0; n < 3; ++n)
        AddDevice(QString::number(500 + n), { { "LocConnect", Location } });
    // A device answer is a PUT to mobileDevices/<id>, two segments; the bulk flag writes have one
    // and are not counted.
    const auto answers = [this] {
        QStringList ids;
        for (const FakeCloud::Request& r : cloud.Requests())
            if (r.method == "PUT" && r.segments.value(0) == "mobileDevices" && r.segments.size() == 2)
                ids << r.segments[1];
        return ids;
    };
    QStringList all;
    // Ten answers per tick: ticks one and two take devices 400 to 419, tick three takes 420 to 424
    // and then 500, whose connect ends it (six answers); 501 and 502 get one tick each, and the
    // sixth tick has nothing left.
    for (const int expected : { 10, 10, 6, 1, 1, 0 }) {
        cloud.ClearRequests();
        Tick();
        EXPECT_EQ(answers().size(), expected) << answers().join(' ').toStdString();
        all += answers();
    }
    // In the order of the list, each device once; one location connect per tick.
    QStringList order;
    for (int n = 0; n < 25; ++n)
        order << QString::number(400 + n);
    order << "500" << "501" << "502";
    // Each device answered once, in list order.
    EXPECT_EQ(all, order);
    EXPECT_EQ(connects, QStringList(3, Location));
    // A device asking for Nowhere is answered "2", while one asking for Location is cleared after
    // its connect.
    EXPECT_EQ(Device("424", "LocConnect"), "2");
    EXPECT_EQ(Device("502", "LocConnect"), "");
}

TEST_F(MobilePollFailureTest, AListOfManyRefusedEntriesGivesOneLineInLittleMemory)
{
    struct Case {
        const char* name;
        QByteArray body;
        QString line;
    };
    // Adds entries until the next one and the closing bracket would pass kMaxListReplyBytes, so
    // the list stays just under the limit.
    const auto fill = [](const std::function<QByteArray(int)>& entry) {
        QByteArray body = "[";
        for (int n = 0;; ++n) {
            const QByteArray next = (n ? "," : "") + entry(n);
            if (body.size() + next.size() + 1 > cloud::kMaxListReplyBytes)
                break;
            body += next;
        }
        return body + "]";
    };
    const QByteArray empty = fill([](int) { return QByteArray("{}"); });
    // Distinct numbers, none of them a record, so their count is the commas plus one.
    const QByteArray distinct = fill([](int n) { return QByteArray::number(n); });
    const QList<Case> cases {
        { "empty records", empty,
            QString("Mobile device entries refused: %1, the first: MobID '' is no device number.")
                .arg(empty.count("{}")) },
        { "distinct non-records", distinct,
            QString("Mobile device entries refused: %1, the first: an entry is not a record.")
                .arg(distinct.count(',') + 1) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnswerTheDeviceListWith(c.body);
        shell.lines.clear();
        ResetAllocationPeak();
        Tick();
        // The peak of allocations during the tick stays under 64 MiB, however many entries are
        // refused.
        EXPECT_LT(AllocationPeakAboveReset(), 64 << 20) << AllocationPeakAboveReset();
        EXPECT_EQ(shell.lines, QStringList { c.line });
        // The same list again: no line, and the poll at its pace.
        Tick();
        // shell.lines was not cleared, so an unchanged list shows the second tick added no line.
        EXPECT_EQ(shell.lines, QStringList { c.line });
        EXPECT_EQ(form->tmrCheckMobileCmds->Interval(), 500);
    }
}

TEST_F(MobilePollFailureTest, AListDeclaredLargerThanTheLimitIsTooLarge)
{
    cloud.SetScript([](const FakeCloud::Request& r) -> std::optional<FakeCloud::Answer> {
        if (r.method == "GET" && r.path.startsWith("mobileDevices"))
            return FakeCloud::Answer { 200, "OK", FakeCloud::Manner::Flood, 0, false, {},
                "Content-Length: 10737418240\r\n", 64 << 10 };
        return std::nullopt;
    });
    Tick();
    // The declared length alone leads to the "too large" refusal.
    EXPECT_EQ(shell.lines, QStringList { "Mobile device list refused: the reply is too large." });
}
