// Every write-through operation of the cloud form against the fake cloud service: its exact requests
// and change flag, the service's model afterwards, a refusal at each of its steps, "Not Found" taken
// only where it counts as success, and nothing sent while disconnected.
#include "CloudFixture.h"

#include "support/RealTimeUntil.h"
#include "texts/LangStrings.h"

#include <QElapsedTimer>
#include <functional>

namespace {

// A table of write-through rows drives four table-wide tests and one timing test. Each row pairs a
// call on the form with the exact rendered requests of a fully successful run, the error prefixes,
// the steps that take "Not Found" as success, and an optional check on the fake's model. Each
// table test builds a fresh CloudWorld, connects it, runs one row, waits for Settle, then compares
// Rendered(cloud) and shell.lines with the row. The location name puts characters that carry
// meaning in a URL into every path built from it.
const QString L = "O'Brien Quay ?&#";

// Change flags are bulk PUTs on mobileDevices. Case matters in the flag name: DeleteReader,
// RenameReader and the delete half of ReplaceReader expect RdrChng, while the other reader writes
// expect rdrChng.
QString FlagRequest(const QString& flag) { return "PUT mobileDevices/?bulk=true " + flag + "=1"; }
// A flag is recognised by its prefix alone, so FlagLockdown's "Lockdown=" PUT also counts as one.
// That row has no prefixes, so the refusal tests skip it anyway.
bool IsFlag(const QString& rendered) { return rendered.startsWith("PUT mobileDevices/?bulk=true "); }

// The request at that place (0 first) gets the answer; the model answers the others.
void AnswerRequestAt(FakeCloud& cloud, int at, const FakeCloud::Answer& answer)
{
    // The counter lives in the mutable lambda and counts every request the fake sees, flags
    // included. So `at` indexes the full requests list, not a step; for example, at=2 in
    // RenameLocation refuses the locations PUT. Returning nullopt lets the fake's model answer the
    // other requests normally.
    cloud.SetScript([at, answer, n = 0](const FakeCloud::Request&) mutable -> std::optional<FakeCloud::Answer> {
        if (n++ == at)
            return answer;
        return std::nullopt;
    });
}

// The steps used by prefixes and notFoundTaken skip flag requests. So whenever prefixes is not
// empty, it must have exactly one entry per non-flag request, in the same order as requests.
struct Operation {
    const char* name;
    std::function<void(TfrmCloudDB&)> run;
    QStringList requests; // with the change flags where they go out
    QStringList prefixes; // the error prefix of each request that is not a flag
    QList<int> notFoundTaken; // the steps (counted without flags) that take "Not Found" as success
    // An empty function means the row checks nothing in the model, since the first test calls it
    // only when set.
    std::function<void(const FakeCloud&)> model; // the service's model afterwards
};

QString Field(const FakeCloud& cloud, const QString& resource, const QString& keyField, const QString& key,
    const QString& field)
{
    for (const FakeCloud::Record& record : cloud.Records(resource))
        if (FakeCloud::Value(record, keyField) == key)
            return FakeCloud::Value(record, field);
    return "<none>";
}

// The lambdas read DM only when they are run, so they use DM as it stands when a test runs them,
// not when the list is built. Each call builds a new list, so every test gets its own copy.
QList<Operation> Operations()
{
    // flagRdrGone differs from flagRdr only by its capital R.
    const QString flagLoc = FlagRequest("locChng"), flagRdr = FlagRequest("rdrChng"),
                  flagRdrGone = FlagRequest("RdrChng"), flagUser = FlagRequest("userChng"),
                  flagTrans = FlagRequest("TransChng");
    // Single-reader paths end in a slash. SetReaderLogin is the one row whose expected path
    // instead starts with a slash and has none at the end.
    const QString door = "readers/" + L + "/Door 1/";
    return {
        { "AddLocation", [](TfrmCloudDB& f) { f.CloudAddLocation(L); },
            { "POST locations/ Location=" + L
                    + " Auto_Login=0 Connected=0 Time_Sync=0 Password= SendCOK=F DL_Mode=0 LD_Enbl=0 LD_Active=0"
                      " Def_LD_MDE=0 Def_LD_ORS=0 Def_LD_ORE=0 DEF_LD_GRP=Lock Group Signature1=4711",
                flagLoc },
            { "REST location insert error: " }, {},
            [](const FakeCloud& c) { EXPECT_EQ(c.Records("locations").size(), 2); } },
        { "UpdateLocationConnection", [](TfrmCloudDB& f) { f.CloudUpdateLocationConnection(L, true, "WS 1"); },
            { "PUT locations/" + L + "/ Connected=1 Connect_By=WS 1", flagLoc },
            { "REST update location connection status error: " }, {},
            [](const FakeCloud& c) { EXPECT_EQ(Field(c, "locations", "Location", L, "Connect_By"), "WS 1"); } },
        { "UpdateLockdownStatus", [](TfrmCloudDB& f) { f.CloudUpdateLockdownStatus(); },
            { "PUT locations/" + L + "/ Def_LD_ORE=200 Def_LD_ORS=100 Def_LD_MDE=1 LD_Active=1 LD_Enbl=1", flagLoc },
            { "REST update lockdown status error: " }, {}, {} },
        { "RenameLocation", [](TfrmCloudDB& f) { f.CloudRenameLocation(L, "New Quay"); },
            { "PUT userGroups/" + L + "/?bulk=true Location=New Quay", "PUT readers/" + L + "/?bulk=true Location=New Quay",
                "PUT locations/" + L + "/ Location=New Quay", "PUT users/" + L + "/?bulk=true Location=New Quay",
                "PUT transactions/" + L + "/?bulk=true Location=New Quay", flagLoc },
            { "REST accsss group rename error: ", "REST reader location rename error: ", "REST location rename error: ",
                "REST user location rename error: ", "REST transaction location rename error: " },
            {},
            [](const FakeCloud& c) {
                // Every record of all five resources must carry the new name, so a record left
                // under the old name in any of them fails here.
                for (const char* resource : { "userGroups", "readers", "locations", "users", "transactions" })
                    for (const FakeCloud::Record& record : c.Records(resource))
                        EXPECT_EQ(FakeCloud::Value(record, "Location"), "New Quay") << resource;
            } },
        { "DeleteLocation", [](TfrmCloudDB& f) { f.CloudDeleteLocation(L); },
            { "PUT readers/" + L + "/?bulk=true&delete=true", "PUT users/" + L + "/?bulk=true&delete=true",
                "PUT userGroups/" + L + "/?bulk=true&delete=true", "DELETE locations/" + L + "/", flagLoc },
            { "REST bulk reader delete error: ", "REST bulk user delete error: ", "REST bulk access group delete error: ",
                "REST bulk location delete error: " },
            { 0, 1, 2 },
            [](const FakeCloud& c) {
                // Transactions are not in this row's requests and not in this check; only these
                // four resources must end up empty.
                for (const char* resource : { "userGroups", "readers", "locations", "users" })
                    EXPECT_TRUE(c.Records(resource).isEmpty()) << resource;
            } },
        { "AddReader", [](TfrmCloudDB& f) { f.CloudAddReader(DM->ApllReaders); },
            { "POST readers/ Node_ID=5 Reader_ID=Door 1 Location=" + L
                    + " Group_ID=North Com_Handle=3 Rdr_Type=4 PC_Login=0 Comm_OK=0 Serial_Num=SN-77 SW_Rev=412"
                      " Rdr_Img=9 Panel_SN=P-1 Cur_Mode=Normal Phys_State=Closed",
                flagRdr },
            { "REST reader insert error: " }, {}, {} },
        { "DeleteReader", [](TfrmCloudDB& f) { f.CloudDeleteReader("Door 1", L); },
            { "DELETE " + door, flagRdrGone }, { "REST reader delete error: " }, {},
            [](const FakeCloud& c) { EXPECT_EQ(c.Records("readers").size(), 1); } },
        { "RenameReader", [](TfrmCloudDB& f) { f.CloudRenameReader(L, "Door 1", "Gate"); },
            { "PUT " + door + " Reader_ID=Gate", flagRdrGone }, { "REST reader rename error: " }, {},
            [](const FakeCloud& c) { EXPECT_EQ(Field(c, "readers", "Reader_ID", "Gate", "Group_ID"), "North"); } },
        { "RenameReaderGroup", [](TfrmCloudDB& f) { f.CloudRenameReaderGroup(L, "North", "East"); },
            { "PUT readers/" + L + "/North/ Group_ID=East" }, { "REST connection group rename error: " }, { 0 },
            [](const FakeCloud& c) { EXPECT_EQ(Field(c, "readers", "Reader_ID", "Door 1", "Group_ID"), "East"); } },
        { "SetGroupComHandle", [](TfrmCloudDB& f) { f.CloudSetGroupComHandle(L, "North", 6); },
            { "PUT readers/" + L + "/?bulk=true&Group_ID=North Com_Handle=6", flagRdr },
            { "REST reader connection handle change error: " }, {},
            [](const FakeCloud& c) {
                // Only group North is addressed, so Door 1 gets the new handle. Door 2, which the
                // South row shows lies outside North, keeps an empty field.
                EXPECT_EQ(Field(c, "readers", "Reader_ID", "Door 1", "Com_Handle"), "6");
                EXPECT_EQ(Field(c, "readers", "Reader_ID", "Door 2", "Com_Handle"), "");
            } },
        { "SetReadersLoginAll", [](TfrmCloudDB& f) { f.CloudSetReadersLogin(true, true, L, QString()); },
            { "PUT readers/" + L + "/?bulk=true PC_Login=1", flagRdr }, { "REST update reader login status error: " }, {},
            [](const FakeCloud& c) { EXPECT_EQ(Field(c, "readers", "Reader_ID", "Door 2", "PC_Login"), "1"); } },
        { "SetReadersLoginGroup", [](TfrmCloudDB& f) { f.CloudSetReadersLogin(false, false, L, "South"); },
            { "PUT readers/" + L + "/?bulk=true&Group_ID=South PC_Login=0", flagRdr },
            { "REST update reader login status error: " }, {},
            [](const FakeCloud& c) {
                // "0" on Door 2 against "" on Door 1 shows that the Group_ID filter reached only
                // South's reader.
                EXPECT_EQ(Field(c, "readers", "Reader_ID", "Door 2", "PC_Login"), "0");
                EXPECT_EQ(Field(c, "readers", "Reader_ID", "Door 1", "PC_Login"), "");
            } },
        { "SetReaderLogin", [](TfrmCloudDB& f) { f.CloudSetReaderLogin("Door 1", true, L); },
            { "PUT /readers/" + L + "/Door 1 PC_Login=1", flagRdr }, { "REST reader login status error: " }, {},
            [](const FakeCloud& c) { EXPECT_EQ(Field(c, "readers", "Reader_ID", "Door 1", "PC_Login"), "1"); } },
        { "UpdateReaderConnection", [](TfrmCloudDB& f) { f.CloudUpdateReaderConnection("Door 1", L, true, false, 9); },
            { "PUT " + door + " PC_Login=1 Comm_OK=0 Rdr_Img=9", flagRdr },
            { "REST update reader connection status error: " }, {}, {} },
        { "UpdateReaderNodeId", [](TfrmCloudDB& f) { f.CloudUpdateReaderNodeId(DM->ApllReaders); },
            { "PUT " + door + " Node_ID=5", flagRdr }, { "REST update reader node ID error: " }, {}, {} },
        { "UpdateReaderFirmware", [](TfrmCloudDB& f) { f.CloudUpdateReaderFirmware(); },
            { "PUT " + door + " SW_Rev=412", flagRdr }, { "REST update reader firmware version error: " }, {}, {} },
        { "UpdateReaderStatus", [](TfrmCloudDB& f) { f.CloudUpdateReaderStatus(DM->ApllReaders); },
            { "PUT " + door + " Phys_State=Closed Cur_Mode=Normal Com_Handle=3 Rdr_Img=9", flagRdr },
            { "REST reader status error: " }, {}, {} },
        { "ReplaceReader", [](TfrmCloudDB& f) { f.CloudReplaceReader(L, "Door 1", "Door 2"); },
            { "PUT " + door
                    + " Serial_Num=SN-77 Panel_SN=P-1 Phys_State=Closed Cur_Mode=Normal Com_Handle=3 SW_Rev=412"
                      " Rdr_Num=2 Rdr_Type=4 Rdr_Img=9",
                flagRdr, "DELETE readers/" + L + "/Door 2/", flagRdrGone },
            { "REST reader replace error: ", "REST reader delete error: " }, {},
            [](const FakeCloud& c) {
                // ReplaceReader writes the replacement's details onto Door 1 and then deletes Door
                // 2. ASSERT stops the check before Field runs if the count is wrong.
                ASSERT_EQ(c.Records("readers").size(), 1);
                EXPECT_EQ(Field(c, "readers", "Reader_ID", "Door 1", "Serial_Num"), "SN-77");
            } },
        { "AddAccessGroup", [](TfrmCloudDB& f) { f.CloudAddAccessGroup("Night", L, 2); },
            { "POST userGroups/ Group_ID=Night Location=" + L + " Time_Zone=2" }, { "REST insert access group error: " },
            {}, [](const FakeCloud& c) { EXPECT_EQ(c.Records("userGroups").size(), 2); } },
        { "DeleteAccessGroup", [](TfrmCloudDB& f) { f.CloudDeleteAccessGroup("Staff", L); },
            { "DELETE userGroups/" + L + "/Staff/", "PUT users/" + L + "/ UsrGrp_ID=" + LoadLangString(128), flagUser },
            { "REST bulk access group delete error: ", "REST bulk user access group change error: " }, { 1 },
            [](const FakeCloud& c) {
                // The group is gone. User 13 now holds whatever LoadLangString(128) returns, the
                // same text the expected PUT carries.
                EXPECT_TRUE(c.Records("userGroups").isEmpty());
                EXPECT_EQ(Field(c, "users", "UserNum", "13", "UsrGrp_ID"), LoadLangString(128));
            } },
        { "RenameAccessGroup", [](TfrmCloudDB& f) { f.CloudRenameAccessGroup(L, "Staff", "Crew"); },
            { "PUT userGroups/" + L + "/Staff/ Group_ID=Crew", "PUT users/" + L + "/Staff/ UsrGrp_ID=Crew", flagUser },
            { "REST access group rename error: ", "REST user access group rename error: " }, {},
            [](const FakeCloud& c) {
                // The group record and both users 12 and 13 must carry the new name, so a rename
                // that reached only one user fails.
                EXPECT_EQ(Field(c, "userGroups", "Location", L, "Group_ID"), "Crew");
                EXPECT_EQ(Field(c, "users", "UserNum", "12", "UsrGrp_ID"), "Crew");
                EXPECT_EQ(Field(c, "users", "UserNum", "13", "UsrGrp_ID"), "Crew");
            } },
        { "AddUser", [](TfrmCloudDB& f) { f.CloudAddUser(DM->AplCrdUsr); },
            { "POST users/ Location=" + L
                    + " UserNum=15 UsrGrp_ID=Staff LastName=Lake FirstName=Ann MI=B TagNum=1234 Dept=Ops Title=Dr"
                      " Tel_EXT=12 Parking_ID=P9 Vehicle_1=V1 Vehicle_2=V2 User_1=u1 User_2=u2 User_3=u3 User_4=u4"
                      " User_5=u5 User_6=IN User_7=u7 EmplAsci=E1 PhotFName=lake.jpg Badge_Tpl=Plain",
                flagUser },
            { "REST user insert error: " }, {}, {} },
        { "UpdateUser", [](TfrmCloudDB& f) { f.CloudUpdateUser(DM->AplCrdUsr, 12); },
            { "PUT users/" + L
                    + "/12/ UserNum=15 UsrGrp_ID=Staff LastName=Lake FirstName=Ann Parking_ID=P9 Tel_EXT=12 Dept=Ops"
                      " Title=Dr TagNum=1234 PhotFName=lake.jpg User_1=u1 User_2=u2 User_7=u7",
                flagUser },
            { "REST update user error: " }, {},
            [](const FakeCloud& c) { EXPECT_EQ(Field(c, "users", "UserNum", "15", "LastName"), "Lake"); } },
        { "UpdateUserAccessGroup", [](TfrmCloudDB& f) { f.CloudUpdateUserAccessGroup(12, "Night", L, false); },
            { "PUT users/" + L + "/12/ UsrGrp_ID=Night", flagUser }, { "REST update user access group error: " }, {},
            {} },
        { "SetUserRangeAccessGroup", [](TfrmCloudDB& f) { f.CloudSetUserRangeAccessGroup(12, 13, L, "Night"); },
            { "PUT users/" + L + "/?range=12-13/ UsrGrp_ID=Night", flagUser }, { "" }, {},
            [](const FakeCloud& c) { EXPECT_EQ(Field(c, "users", "UserNum", "13", "UsrGrp_ID"), "Night"); } },
        { "DeleteUserRangeOfOne", [](TfrmCloudDB& f) { f.CloudDeleteUserRange(L, 12, 12); },
            { "DELETE users/" + L + "/12/", flagUser }, { "REST bulk user range delete error: " }, {},
            [](const FakeCloud& c) { EXPECT_EQ(c.Records("users").size(), 1); } },
        { "DeleteUserRange", [](TfrmCloudDB& f) { f.CloudDeleteUserRange(L, 12, 13); },
            { "PUT users/" + L + "/?range=12,13&delete=true/", flagUser }, { "REST bulk user range delete error: " }, {},
            [](const FakeCloud& c) { EXPECT_TRUE(c.Records("users").isEmpty()); } },
        { "ForgiveUserRange", [](TfrmCloudDB& f) { f.CloudForgiveUserRange(L, 12, 13); },
            { "PUT users/" + L + "/?range=12-13/ User_6=", flagUser }, { "REST user forgive range error: " }, {}, {} },
        { "ForgiveAllUsers", [](TfrmCloudDB& f) { f.CloudForgiveAllUsers(L); },
            { "PUT users/" + L + "/?bulk=true User_6=", flagUser }, { "REST user in/out forgive error: " }, {}, {} },
        { "UpdateUserInOut", [](TfrmCloudDB& f) { f.CloudUpdateUserInOut(12, L, "IN", "2026-03-04", "07:08:09"); },
            { "PUT users/" + L + "/12/ User_6=IN User_4=2026-03-04 User_5=07:08:09", flagUser },
            { "REST update user in/out error: " }, {},
            [](const FakeCloud& c) { EXPECT_EQ(Field(c, "users", "UserNum", "12", "User_5"), "07:08:09"); } },
        { "AddTransaction", [](TfrmCloudDB& f) { f.CloudAddTransaction(DM->ApllTrans); },
            { "POST transactions/ Node_ID=5 Reader_ID=Door 1 Location=" + L
                    + " Date=2026-03-04 07:08:09 Trans_Type=13 User_ID=15 LastName=Lake FirstName=Ann"
                      " Str_Tran=Valid Access UsrGrp_ID=Staff",
                flagTrans },
            { "REST trans write error: " }, {}, {} },
        { "DeleteAllTransactions", [](TfrmCloudDB& f) { f.CloudDeleteAllTransactions(); },
            { "PUT transactions/?bulk=true&delete=true", flagTrans }, { "REST bulk transaction delete error: " }, {},
            [](const FakeCloud& c) { EXPECT_TRUE(c.Records("transactions").isEmpty()); } },
        { "FlagTransChange", [](TfrmCloudDB& f) { f.CloudFlagTransChange(); }, { flagTrans }, {}, {}, {} },
        { "FlagLockdown",
            [](TfrmCloudDB& f) {
                // CloudFlagLockdown returns before its request completes. The row therefore waits
                // in real time until LockdownStateSending clears, before Settle and the request
                // comparison run.
                f.CloudFlagLockdown("LD 2 ON");
                EXPECT_TRUE(RealTimeUntil([&f] { return !f.LockdownStateSending(); }));
            },
            { "PUT mobileDevices/?bulk=true Lockdown=LD 2 ON" }, {}, {},
            [](const FakeCloud& c) { EXPECT_EQ(Field(c, "mobileDevices", "MobID", "8", "Lockdown"), "LD 2 ON"); } },
    };
}

// Each row gets a fresh world, so model changes from one row never reach the next. A successful
// run must write no shell line at all.
TEST(CloudWriteThroughTest, EachOperationSendsItsRequestsAndFlagAndChangesTheModel)
{
    for (const Operation& op : Operations()) {
        SCOPED_TRACE(op.name);
        CloudWorld fresh;
        fresh.Connect();
        op.run(*fresh.form);
        // ASSERT inside the loop ends the whole test on the first row that does not settle, so
        // later rows are not run.
        ASSERT_TRUE(fresh.Settle());
        EXPECT_EQ(Rendered(fresh.cloud), op.requests);
        EXPECT_EQ(fresh.shell.lines, QStringList());
        if (op.model)
            op.model(fresh.cloud);
    }
}

// Refuses each non-flag request in turn. Nothing after the refused request is sent, not even the
// trailing flag. For example, refusing DeleteLocation at index 3 expects four requests and the
// single line "REST bulk location delete error: Bad Request".
TEST(CloudWriteThroughTest, ARefusalAtAnyStepWritesItsLineAndSendsNothingLater)
{
    for (const Operation& op : Operations()) {
        // Counts only non-flag requests, so it indexes prefixes while `at` indexes requests.
        int step = 0;
        for (int at = 0; at < op.requests.size(); ++at) {
            // FlagTransChange and FlagLockdown have no prefixes, so they are skipped entirely.
            if (op.prefixes.isEmpty())
                break; // the reply does not matter
            if (IsFlag(op.requests[at]))
                continue;
            SCOPED_TRACE(std::string(op.name) + " step " + std::to_string(step));
            CloudWorld fresh;
            fresh.Connect();
            // Only the request at `at` gets 400; the fake's model answers the requests before it.
            AnswerRequestAt(fresh.cloud, at, { 400, "Bad Request" });
            op.run(*fresh.form);
            ASSERT_TRUE(fresh.Settle());
            // mid(0, at + 1) keeps the refused request itself, which was sent before the refusal
            // came back.
            EXPECT_EQ(Rendered(fresh.cloud), op.requests.mid(0, at + 1));
            // The line is the step's prefix followed by the reason phrase.
            // SetUserRangeAccessGroup's prefix is empty, so its line is just "Bad Request".
            EXPECT_EQ(fresh.shell.lines, QStringList { op.prefixes[step] + "Bad Request" });
            ++step;
        }
    }
}

// A listed step carries on as if it had succeeded, sending everything including the flag and
// writing nothing. For example, DeleteLocation takes Not Found on its three bulk deletes (steps
// 0–2) but not on the final DELETE of the location (step 3). RenameReaderGroup takes it on step 0
// and has no flag to send.
TEST(CloudWriteThroughTest, NotFoundCountsAsSuccessOnlyWhereListed)
{
    for (const Operation& op : Operations()) {
        int step = 0;
        // The prefixes check in the loop condition skips rows without prefixes, just as the break
        // does in the refusal test.
        for (int at = 0; at < op.requests.size() && !op.prefixes.isEmpty(); ++at) {
            if (IsFlag(op.requests[at]))
                continue;
            SCOPED_TRACE(std::string(op.name) + " step " + std::to_string(step));
            CloudWorld fresh;
            fresh.Connect();
            AnswerRequestAt(fresh.cloud, at, { 404, "Not Found" });
            op.run(*fresh.form);
            ASSERT_TRUE(fresh.Settle());
            if (op.notFoundTaken.contains(step)) {
                EXPECT_EQ(Rendered(fresh.cloud), op.requests);
                EXPECT_EQ(fresh.shell.lines, QStringList());
            } else {
                // An unlisted step stops at the 404, exactly like a 400 refusal.
                EXPECT_EQ(Rendered(fresh.cloud), op.requests.mid(0, at + 1));
                EXPECT_EQ(fresh.shell.lines, QStringList { op.prefixes[step] + "Not Found" });
            }
            ++step;
        }
    }
}

// A single world that is never connected serves every row. Before each row the test resets lines,
// glyph and the timer, so each row's effect is seen on its own. Each row must write the guard line
// exactly once, clear the glyph and disable tmrCheckMobileCmds.
TEST(CloudWriteThroughTest, WhileDisconnectedEachOperationWritesTheGuardLineOnceAndSendsNothing)
{
    CloudWorld world;
    auto& shell = world.shell;
    auto& form = world.form;
    for (const Operation& op : Operations()) {
        SCOPED_TRACE(op.name);
        shell.lines.clear();
        shell.glyph = true;
        form->tmrCheckMobileCmds->SetEnabled(true);
        op.run(*form);
        // Nothing may be left queued after a guarded call.
        EXPECT_TRUE(world.form->CloudWritesIdle());
        EXPECT_EQ(shell.lines, QStringList { "TALVEX Mobile cloud database is disconnected" });
        EXPECT_FALSE(shell.glyph);
        EXPECT_FALSE(form->tmrCheckMobileCmds->Enabled());
    }
    // Checked after all rows: no row reached the fake at all.
    EXPECT_TRUE(world.cloud.Requests().isEmpty());
    // With mobile access off (the lockdown paths call unchecked), the guard stays silent.
    shell.mobileAccess = false;
    shell.lines.clear();
    form->CloudFlagLockdown("OFF");
    // With mobile access off, the guarded call writes no line.
    EXPECT_EQ(shell.lines, QStringList());
}

} // namespace

namespace {

// However long the service takes, no operation waits for it: each returns at once, one request is
// under way and the rest wait their turn behind it; when the service goes away the mirror stops.
TEST(CloudWriteThroughTest, NoOperationWaitsForASilentService)
{
    // The first argument is passed as false, as it stands.
    CloudWorld world(false, 600000); // a time-out no test waits for
    world.Connect();
    // Manner::Never makes the fake hold every request unanswered, so the first write stays in
    // flight for good.
    world.cloud.SetScript([](const FakeCloud::Request&) {
        return std::optional(FakeCloud::Answer { 0, {}, FakeCloud::Manner::Never });
    });
    // Every remaining row is run in turn against the same silent service. Each call must return in
    // under a second even though nothing is ever answered.
    for (const Operation& op : Operations()) {
        if (std::string(op.name) == "FlagLockdown")
            continue; // the lockdown state goes out with the mobile poll
        SCOPED_TRACE(op.name);
        QElapsedTimer held;
        held.start();
        op.run(*world.form);
        EXPECT_LT(held.elapsed(), 1000);
    }
    // Waits up to ten seconds for the first request to reach the fake.
    ASSERT_TRUE(world.cloud.WaitForRequests(1, 10000));
    // Only AddLocation's POST, the first request of the first row, has gone out; everything else
    // is still queued behind it.
    EXPECT_EQ(Rendered(world.cloud), QStringList { Operations().first().requests.first() });
    EXPECT_FALSE(world.form->CloudWritesIdle());

    // The script switches to Close before the open connections are dropped, so a resend on a new
    // connection is closed as well.
    world.cloud.SetScript([](const FakeCloud::Request&) {
        return std::optional(FakeCloud::Answer { 0, {}, FakeCloud::Manner::Close });
    });
    world.cloud.CloseConnections();
    ASSERT_TRUE(world.Settle());
    // With the service gone, the writes stop rather than going idle.
    EXPECT_TRUE(world.form->CloudWritesStopped());
    // Exactly one line is written, the prefix without the colon and reason. The writes queued
    // behind it add no line of their own.
    EXPECT_EQ(world.shell.lines, QStringList { "REST location insert error" });
    // Nothing but the first request (sent again on a fresh connection, as a client may) went out.
    for (const QString& sent : Rendered(world.cloud))
        EXPECT_EQ(sent, Operations().first().requests.first());
}

} // namespace
