// The automation mailbox: the test writes "autoCmds.ini" as an outside program would, lets tmrSend tick
// on the test clock (in a named zone) and reads the file after each tick. The card-holder engine runs on
// a real database; the explorer is played by the recorders (connects succeed for the locations a test
// names, each followed by a login job of two seconds).
#include "cards/CardsFixture.h"
#include "data/DownloadSites.h"
#include "cards/AutomationMailbox.h"
#include "services/PreferencesDialogServices.h"

#include "support/ActivityLog.h"

#include "platform/vcl/Clock.h"
#include "platform/vcl/IniFile.h"
#include "platform/vcl/Timer.h"

#include <QFile>
#include <QTimeZone>
#include <QTreeWidgetItem>
#include <sys/stat.h>

namespace {

// The zone every test clock runs in; its daylight saving changes in late March and late October
// are what the daily-send cases "clocks skip" and "clocks repeat" walk through.
const QTimeZone kZone("Europe/Amsterdam");

// Host double whose comm idleness is a plain flag and which keeps the last daily send's date and
// day, so a test can seed the engine's once-a-day check and read back each start it recorded.
struct MailboxHost : RecordingHost {
    bool idle = true;
    QDate lastDate;
    // Zero means no daily send has been recorded; the daily cases seed it together with lastDate.
    int lastDay = 0;
    QStringList dailySends; // when each daily send started, local time with its offset
    bool IsCommIdle() const override { return idle; }
    int LastDailySendDay() const override { return lastDay; }
    QDate LastDailySendDate() const override { return lastDate; }
    void RecordDailySend(const QDate& date) override
    {
        lastDate = date;
        // Qt counts Monday as 1 and Sunday as 7, so this maps Sunday to 1, Monday to 2 and
        // Saturday to 7. For example, Monday 2026-01-12 gives 1 % 7 + 1 = 2, the day the "already
        // sent today" case pairs with that date. The result is always in 1 to 7.
        lastDay = date.dayOfWeek() % 7 + 1;
        // The "t" format adds the zone abbreviation, so the expectations can tell a CET start from
        // a CEST one around the clock changes.
        dailySends << vcl::Now().toString("yyyy-MM-dd HH:mm:ss t");
    }
};

// Preferences double that only stores the daily-send switch and time; the video and colour setters
// do nothing.
struct DailyPreferences : PreferencesDialogServices {
    bool enabled = false;
    QTime time;
    bool AutoSendEnabled() const override { return enabled; }
    QTime AutoSendTime() const override { return time; }
    void SetAutoSend(bool on, const QTime& at) override { enabled = on, time = at; }
    void ResetVideoLinks() override { }
    void SetVideoClipSettings(bool, int, int) override { }
    void SetTransactionColours(int, int, int) override { }
};

// A mailbox as another program leaves it: a comment, the daily settings and the request, CR LF.
QByteArray RequestFile(const QByteArray& requestLines)
{
    // The header's daily settings start disabled at 2:00:00 AM, in 12-hour form with a space
    // before AM. Several tests compare whole file bytes or prefixes against this text, so it must
    // match what the mailbox writes back.
    return "; written by the access scheduler\r\n[automation]\r\nEnableAutoAllSend=0\r\nSend Time=2:00:00 "
           "AM\r\n\r\n"
           "[card send]\r\n"
        + requestLines;
}

class Mailbox : public CardsFixture {
protected:
    void SetUp() override
    {
        CardsFixture::SetUp();
        // The engine and job dialog again, on a host that answers the mailbox's questions.
        engine.reset();
        // The global frmTagUpdateWait is pointed at the new job dialog, which is made before the
        // engine built on the same host.
        job = std::make_unique<TfrmTagUpdateWait>(&mhost);
        frmTagUpdateWait = job.get();
        engine = std::make_unique<TTagUserForm>(&mhost);
        // The data module's change sink and the cards pointer both reach the new engine; the tests
        // use cards for tmrSend and CardSendRunning.
        dm->CardChanges = engine.get();
        cards = engine.get();
        // Starts from the fixture host's state and then points ProgramFolder at the temporary
        // folder, with a trailing slash. Path() looks for autoCmds.ini in that same folder.
        mhost.state = host.state;
        mhost.state.ProgramFolder = folder.path() + '/';
        ads::TAdsTable(dm->TalvexConnection, "LOCATIONS.DBF").Open(); // made empty on first use
        Neighbours.PreferencesDialog = &preferences;
        // The explorer finds a location only when its name is in known, so each test picks which
        // locations exist by filling that set.
        neighbours.explorer.findLocation = [this](const QString& name) { return known.contains(name); };
        // Each connect appends a phase line with the selected node's name and the file's result at
        // that moment. The connection holds only for names in connectable. A successful connect
        // starts a Login job and enables the two-second login timer.
        neighbours.explorerReplies.onConnectLocation = [this](const QString&) {
            const QString name = SelectedLocationNode ? SelectedLocationNode->text(0) : QString();
            phases << name + ": " + Read("result");
            ConnectedLocationNode = connectable.contains(name) ? SelectedLocationNode : nullptr;
            if (ConnectedLocationNode) {
                neighbours.explorer.running.insert(ReaderJob::Login);
                login.SetEnabled(true);
            }
        };
        // When the timer fires, it turns itself off and ends the Login job. A send to a newly
        // connected location waits for that job to end.
        login.SetOnTimer([this] {
            login.SetEnabled(false);
            neighbours.explorer.running.erase(ReaderJob::Login);
        });
        // Three tree nodes exist by default. A test removes one from explorer.locations to make a
        // location that is in the database but not in the tree.
        for (const char* name : { "Main", "Annex", "Depot" }) {
            nodes[name] = std::make_unique<QTreeWidgetItem>(QStringList { name });
            neighbours.explorer.locations[name] = nodes[name].get();
        }
    }

    // The global connected and selected nodes point into nodes, which goes away with the fixture,
    // so they are cleared first. The clock is dropped before the base teardown.
    void TearDown() override
    {
        ConnectedLocationNode = nullptr;
        SelectedLocationNode = nullptr;
        clock.reset();
        CardsFixture::TearDown();
    }

    // Defaults to Monday 2026-01-05 09:00 in kZone. Turning tmrSend off and on again restarts it
    // against the newly made test clock.
    void StartClock(const QDateTime& start = QDateTime(QDate(2026, 1, 5), QTime(9, 0), kZone))
    {
        clock = std::make_unique<vcl::TestClock>(start);
        cards->tmrSend->SetEnabled(false);
        cards->tmrSend->SetEnabled(true);
    }

    QString Path() const { return folder.file("autoCmds.ini"); }
    // The file is left readable and writable by its owner only, which the mailbox's file check
    // accepts. The hostile cases loosen this with chmod after writing.
    void WriteFile(const QByteArray& bytes)
    {
        folder.write("autoCmds.ini", bytes);
        QFile::setPermissions(Path(), QFile::ReadOwner | QFile::WriteOwner);
    }
    QByteArray Bytes() const { return folder.read("autoCmds.ini"); }
    // "(none)" comes back for an absent key. This keeps a missing key apart from an empty value,
    // such as the completed time while a send still runs.
    QString Read(const QString& key) const
    {
        return vcl::TIniFile(Path()).ReadString("card send", key, "(none)");
    }

    // One tick is 15 seconds of test time. The tests expect the mailbox to act on a request within
    // a single tick.
    void Tick() { clock->Advance(15000); }
    // Steps in 250 ms slices for at most 4000 steps, which is 1000 seconds of test time. It fails
    // the test if the send is still running after that.
    void RunSend()
    {
        for (int i = 0; i < 4000 && cards->CardSendRunning(); ++i)
            clock->Advance(250);
        ASSERT_FALSE(cards->CardSendRunning());
    }

    // Every row of the three tables as "table|field|field..." strings. Snapshots taken before and
    // after are compared to prove a request changed nothing in the database.
    QStringList Database()
    {
        QStringList out;
        for (const char* table : { "LOCATIONS.DBF", "CARDUS2.DBF", "READERS.DBF" }) {
            ads::TAdsTable t(dm->TalvexConnection, table);
            t.Open();
            for (t.First(); !t.Eof(); t.Next()) {
                QString row = table;
                for (int f = 0; f < t.FieldCount(); ++f)
                    row += '|' + t.Fields(f).AsString();
                out << row;
            }
        }
        return out;
    }

    // Sets the global connected node directly, without going through the connect reply or the
    // login timer.
    void Connected(const char* name) { ConnectedLocationNode = nodes[name].get(); }

    TTagUserForm* cards = nullptr;
    MailboxHost mhost;
    DailyPreferences preferences;
    QSet<QString> known, connectable;
    QStringList phases;
    std::map<QString, std::unique_ptr<QTreeWidgetItem>> nodes;
    // A two-second login timer that stays off until a connect succeeds.
    vcl::TTimer login { nullptr, 2000, false };
    std::unique_ptr<vcl::TestClock> clock;
};

TEST_F(Mailbox, TheDailySendIsStoredInItsOwnSectionAndEveryOtherByteStays)
{
    // With go=0 nothing runs, so only the [automation] values may change.
    WriteFile(RequestFile("go=0\r\nlocation=North\r\n"));
    ASSERT_TRUE(engine->WriteDailySend(mhost.state.ProgramFolder, true, QTime(7, 30)));
    // Only the two [automation] values change. The comment line, the blank line, every CR LF and
    // the whole [card send] section stay byte for byte.
    EXPECT_EQ(Bytes(),
        "; written by the access scheduler\r\n[automation]\r\nEnableAutoAllSend=1\r\nSend Time=7:30:00 AM\r\n\r\n"
        "[card send]\r\ngo=0\r\nlocation=North\r\n");
    // Reading back through a separate mailbox object checks that the written time parses as 07:30.
    const std::optional<TAutomationMailbox::DailySend> daily = TAutomationMailbox(Path()).ReadDailySend();
    ASSERT_TRUE(daily);
    EXPECT_TRUE(daily->Enabled);
    EXPECT_EQ(daily->SendTime, QTime(7, 30));

    // A mailbox without the section gets it added at the end.
    WriteFile("[card send]\r\ngo=0\r\n");
    ASSERT_TRUE(engine->WriteDailySend(mhost.state.ProgramFolder, false, QTime(23, 5)));
    // 23:05 is written as "11:05:00 PM". The missing section is appended after the last line with
    // CR LF endings and no blank line before it.
    EXPECT_EQ(Bytes(), "[card send]\r\ngo=0\r\n[automation]\r\nEnableAutoAllSend=0\r\nSend Time=11:05:00 PM\r\n");
}

TEST_F(Mailbox, ARefusedRequestIsAnsweredInTheFileAndEveryOtherByteStays)
{
    // Each case sets which location is connected and what the request holds. sameTimes marks
    // refusals made before any connect attempt, where the start and completed times match.
    struct Case {
        const char* name;
        const char* connected;
        QByteArray request;
        QString result;
        bool sameTimes;
    };
    const Case cases[] = {
        { "no such location", "Main", "go=1\r\nlocation=Nowhere\r\n",
            "Could not find specified location in database.", true },
        { "empty location, one connected", "Main", "go=1\r\nlocation=\r\n", "No location name specified.",
            true },
        { "empty location, none connected", nullptr, "go=1\r\n",
            "Could not find specified location in database.", true },
        { "no tree node", nullptr, "go=1\r\nlocation=Annex\r\n",
            "Could not find specified location node in tree view", false },
        { "no connection", nullptr, "go=1\r\nlocation=Depot\r\n", "Could not connect to specified location",
            false },
    };
    // Annex is known but taken out of the tree, so it is found but has no node. Depot is known and
    // in the tree but not in connectable, so its connect fails.
    known = { "Main", "Annex", "Depot" };
    neighbours.explorer.locations.remove("Annex");
    StartClock();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The connected node is reset for each case, so no connection carries over from the
        // previous case.
        ConnectedLocationNode = c.connected ? nodes[c.connected].get() : nullptr;
        // The file is written afresh for each case, so the previous answer's keys do not carry
        // over.
        WriteFile(RequestFile(c.request));
        Tick();
        EXPECT_EQ(Read("result"), c.result);
        EXPECT_EQ(Read("go"), "0");
        EXPECT_EQ(Read("error"), "1");
        // The two cases that get as far as the tree or a connect are left out of the equal-times
        // check.
        if (c.sameTimes) {
            EXPECT_EQ(Read("start time"), Read("completed time"));
        }
        EXPECT_NE(Read("completed time"), "");
        // The answer keeps the header untouched.
        EXPECT_TRUE(Bytes().startsWith(RequestFile({})));
        // Removing every CR LF pair leaves no bare LF, so every line written back ends in CR LF.
        EXPECT_FALSE(Bytes().replace("\r\n", "").contains('\n'));
        // After a refusal the engine is attended again, tmrSend is still on and no send runs.
        EXPECT_FALSE(mhost.state.Unattended);
        EXPECT_TRUE(cards->tmrSend->Enabled());
        EXPECT_FALSE(cards->CardSendRunning());
    }
}

TEST_F(Mailbox, ARequestForTheConnectedLocationWaitsForIdleThenRunsTheSendAndWritesItsEnd)
{
    known = { "Main" };
    Connected("Main");
    StartClock();
    // leave connected=0 asks for the location to be disconnected once the send ends.
    WriteFile(RequestFile("go=1\r\nlocation=Main\r\nleave connected=0\r\n"));
    const QByteArray written = Bytes();
    // While comm is busy the tick must leave the file byte for byte as written; the request just
    // waits.
    mhost.idle = false;
    Tick();
    EXPECT_EQ(Bytes(), written);
    mhost.idle = true;
    Tick();
    EXPECT_EQ(Read("result"), "Started card send");
    EXPECT_EQ(Read("go"), "0");
    EXPECT_EQ(Read("error"), "0");
    // The completed time stays empty while the send runs and gets filled in when it ends.
    EXPECT_EQ(Read("completed time"), "");
    // The start time is the tick's current time, formatted by FormatTime.
    EXPECT_EQ(Read("start time"), TAutomationMailbox::FormatTime(vcl::Now()));
    EXPECT_TRUE(
        LoggedActions(dm->TalvexConnection).contains("Automation mailbox: card send requested for Main"));
    // tmrSend stays off for the whole send, so no other request is taken meanwhile.
    EXPECT_FALSE(cards->tmrSend->Enabled());
    RunSend();
    // "Main" has no readers: the unattended send aborts without a box and says so in the file.
    EXPECT_EQ(Read("result"), "Aborted card send");
    EXPECT_EQ(Read("error"), "1");
    EXPECT_NE(Read("completed time"), "");
    // Because of leave connected=0, the end of the send disconnects the location.
    EXPECT_TRUE(neighbours.explorer.calls.contains("DisconnectLocation 1"));
    EXPECT_TRUE(boxes.Shown().empty());
    EXPECT_FALSE(mhost.state.Unattended);
    EXPECT_TRUE(cards->tmrSend->Enabled());
}

TEST_F(Mailbox, ARequestForAnotherLocationConnectsItAndSendsOnceItsLoginEnded)
{
    // Annex is not connected, so the request has to go through connect and login first.
    known = { "Annex" };
    connectable = { "Annex" };
    StartClock();
    WriteFile(RequestFile("go=1\r\nlocation=Annex\r\nleave connected=1\r\n"));
    Tick();
    // One 15-second tick covers the two-second login, so the Login job has already ended and the
    // send has started.
    EXPECT_EQ(neighbours.explorer.running.count(ReaderJob::Login), 0u);
    // The connect happens while the file still holds the "Located location" result, which the
    // phase line captures.
    EXPECT_EQ(phases, QStringList { "Annex: Located location, starting to make connection..." });
    EXPECT_EQ(Read("result"), "Started card send");
    EXPECT_TRUE(cards->CardSendRunning());
    RunSend();
    EXPECT_EQ(Read("result"), "Aborted card send");
    EXPECT_FALSE(neighbours.explorer.calls.contains("DisconnectLocation 1")); // leave connected
}

TEST_F(Mailbox, TheCloudsSendLeavesTheLocationConnectedAndTouchesNoRequest)
{
    Connected("Main");
    StartClock();
    // A waiting request for another location with an old result, which the cloud's send must leave
    // alone.
    WriteFile(RequestFile("go=1\r\nlocation=Annex\r\nresult=Card send complete\r\n"));
    cards->tmrSend->SetEnabled(false); // the request waits; only the cloud's send runs
    // The cloud's send only writes leave connected=1. go and result keep their values, and
    // Unattended is set while the send runs and cleared when it ends.
    cards->StartAutoCardSend();
    EXPECT_EQ(Read("leave connected"), "1");
    EXPECT_EQ(Read("go"), "1");
    EXPECT_EQ(Read("result"), "Card send complete");
    EXPECT_TRUE(mhost.state.Unattended);
    RunSend();
    EXPECT_EQ(Read("result"), "Aborted card send");
    EXPECT_FALSE(neighbours.explorer.calls.contains("DisconnectLocation 1"));
    EXPECT_FALSE(mhost.state.Unattended);
}

TEST_F(Mailbox, AllLocationsVisitsEachReportsConnectionErrorsAndReconnectsTheFirst)
{
    // Locations are added in the order Annex, Depot, Main, and the phases show them visited in
    // that order. Depot is not connectable, which gives one log line and one warning.
    for (const char* name : { "Annex", "Depot", "Main" })
        downloadsites::AddLocation(dm->TalvexConnection, name);
    connectable = { "Main", "Annex" };
    Connected("Main");
    StartClock();
    WriteFile(RequestFile("go=1\r\nall locations=1\r\n"));
    Tick();
    const QString start = "Start send to all locations...";
    EXPECT_EQ(phases,
        (QStringList { "Annex: " + start, "Depot: " + start, "Main: " + start, "Main: Connection error" }));
    EXPECT_EQ(LoggedActions(dm->TalvexConnection).filter("auto card send"),
        QStringList { "Could not connect to: Depot for auto card send." });
    EXPECT_EQ(mhost.warnings, QStringList { LoadLangString(4430) });
    EXPECT_EQ(Read("result"), "Connection error");
    EXPECT_EQ(Read("error"), "1");
    EXPECT_EQ(Read("go"), "0");
    // Main, connected before the send, is connected again at the end.
    EXPECT_EQ(ConnectedLocationNode, nodes["Main"].get());
    EXPECT_FALSE(mhost.state.Unattended);
}

TEST_F(Mailbox, HostileFilesAreRefusedAndNeitherRunNorRewritten)
{
    known = { "Main" };
    connectable = { "Main" };
    downloadsites::AddLocation(dm->TalvexConnection, "Main");
    AddHolder(7, "Main", "Staff");
    // make builds the file for a case. An empty answer means the bytes must stay as they were.
    // logged says whether the refusal adds exactly one activity log line.
    struct Case {
        const char* name;
        std::function<void()> make;
        QString answer; // the refusal written into the file; empty: the file stays as it is
        bool logged;
    };
    const QByteArray request = RequestFile("go=1\r\nlocation=Main\r\n");
    const Case cases[] = {
        { "symbolic link",
            [&] {
                // The request lies in elsewhere.ini, and autoCmds.ini is a symbolic link to it.
                // The last check in the loop shows elsewhere.ini still holds the request
                // afterwards.
                folder.write("elsewhere.ini", request);
                QFile::link(folder.file("elsewhere.ini"), Path());
            },
            {}, true },
        { "writable by all",
            [&] {
                // 0666 leaves the file writable by everyone.
                WriteFile(request);
                ::chmod(QFile::encodeName(Path()).constData(), 0666);
            },
            {}, true },
        { "writable by the group",
            [&] {
                // 0620 adds group write to the owner's read and write.
                WriteFile(request);
                ::chmod(QFile::encodeName(Path()).constData(), 0620);
            },
            {}, true },
        { "oversized", [&] { WriteFile(request + "; " + QByteArray(70 * 1024, 'x') + "\r\n"); }, {}, true },
        { "binary", [&] { WriteFile(request + QByteArray("\0\x01\x02", 3)); }, {}, true },
        { "go=yes", [&] { WriteFile(RequestFile("go=yes\r\nlocation=Main\r\n")); }, {}, false },
        { "quotes", [&] { WriteFile(RequestFile("go=1\r\nlocation=\"Main\" OR \"1\"=\"1\r\n")); },
            "Could not find specified location in database.", false },
        { "SQL", [&] { WriteFile(RequestFile("go=1\r\nlocation=Main'; DELETE FROM LOCATIONS; --\r\n")); },
            "Could not find specified location in database.", false },
        { "10 KB location",
            [&] {
                // "Main" plus 26 spaces fills the 30-character padded column, and Padr cuts to 30,
                // so this lookup would match Main. The case still expects the refusal.
                WriteFile(RequestFile(
                    "go=1\r\nlocation=Main" + QByteArray(26, ' ') + QByteArray(10240, 'x') + "\r\n"));
            },
            "Could not find specified location in database.", false },
    };
    // Replaces the set lookup with a real filtered query that binds the name as a parameter, so
    // quotes and SQL text stay part of the name.
    neighbours.explorer.findLocation = [this](const QString& name) {
        // The lookup as the explorer makes it: a bound value against the padded column.
        ads::TAdsTable locations(dm->TalvexConnection, "LOCATIONS.DBF");
        locations.SetFilter("UPPER(LOCATION)=UPPER(Padr(?,30,' '))", { name });
        locations.SetFiltered(true);
        locations.Open();
        return !locations.IsEmpty();
    };
    StartClock();
    // The snapshot is taken once, and every case must leave it unchanged.
    const QStringList database = Database();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the previous case's file or link before the next case makes its own.
        QFile::remove(Path());
        c.make();
        const QByteArray before = Bytes();
        const int logLines = int(LoggedActions(dm->TalvexConnection).size());
        // Two ticks, so an action taken one tick late would still show.
        Tick();
        Tick();
        if (c.answer.isEmpty()) {
            EXPECT_EQ(Bytes(), before);
        } else {
            EXPECT_EQ(Read("result"), c.answer);
            EXPECT_EQ(Read("error"), "1");
            // Everything from "location=" to the end of the old file must appear unchanged in the
            // answered file.
            const QByteArray location = before.mid(before.indexOf("location="));
            EXPECT_TRUE(Bytes().contains(location));
        }
        // On failure the whole log is printed, to show which lines were added.
        EXPECT_EQ(int(LoggedActions(dm->TalvexConnection).size()) - logLines, c.logged ? 1 : 0)
            << LoggedActions(dm->TalvexConnection).join('\n').toStdString();
        // No case may get as far as a connect attempt.
        EXPECT_TRUE(neighbours.explorerReplies.calls.filter("ConnectLocation").isEmpty());
        EXPECT_FALSE(cards->CardSendRunning());
        EXPECT_EQ(Database(), database);
        // If elsewhere.ini exists, it must still hold exactly the request.
        EXPECT_EQ(
            QFile(folder.file("elsewhere.ini")).exists() ? folder.read("elsewhere.ini") : request, request);
    }
}

TEST_F(Mailbox, AMissingFileIsMadeForItsOwnerOnlyAndAWriteKeepsThat)
{
    const TAutomationMailbox mailbox(Path());
    ASSERT_EQ(mailbox.Check(), TAutomationMailbox::FileState::Missing);
    // On Unix, Qt reports the owner bits as user bits too when the current user owns the file, so
    // read and write for both mean owner-only access.
    ASSERT_TRUE(mailbox.CreateIfMissing());
    EXPECT_EQ(QFile::permissions(Path()),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    EXPECT_EQ(mailbox.Check(), TAutomationMailbox::FileState::Usable);
    // On an empty file, WriteProgress adds the section with the result, an empty completed time
    // for nullopt and error=0 for false. The final permissions check shows the rewrite keeps
    // owner-only access.
    ASSERT_TRUE(mailbox.WriteProgress("Started card send", std::nullopt, false));
    EXPECT_EQ(QFile::permissions(Path()),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    EXPECT_EQ(Bytes(), "[card send]\r\nresult=Started card send\r\ncompleted time=\r\nerror=0\r\n");
}

class DailySend : public Mailbox {
protected:
    // Turns the daily send on at sendTime, starts the clock and ticks in 15-second steps until the
    // given seconds have passed. onTick runs before each tick; for example, 600 seconds gives 40
    // ticks.
    void Run(const QDateTime& start, const QTime& sendTime, std::int64_t seconds)
    {
        preferences.enabled = true;
        preferences.time = sendTime;
        StartClock(start);
        const std::int64_t end = clock->Elapsed() + seconds * 1000;
        while (clock->Elapsed() < end) {
            if (onTick)
                onTick();
            Tick();
        }
    }
    std::function<void()> onTick;
};

TEST_F(DailySend, StartsOnceADayAtTheFirstTickOfItsMinuteThroughTheYearAndTheClockChanges)
{
    // lastDate and lastDay seed the host's record before the run. sends lists each expected start
    // time, with its zone.
    struct Case {
        const char* name;
        QDateTime start;
        QTime sendTime;
        std::int64_t seconds;
        QDate lastDate;
        int lastDay;
        QStringList sends;
    };
    const QDate newYear(2026, 12, 31);
    const Case cases[] = {
        { "over the new year", QDateTime(newYear, QTime(1, 58), kZone), QTime(2, 0), 2 * 86400, {}, 0,
            { "2026-12-31 02:00:00 CET", "2027-01-01 02:00:00 CET" } },
        { "in the day's last minute", QDateTime(newYear, QTime(23, 50), kZone), QTime(23, 59, 50),
            86400 + 1200, {}, 0, { "2027-01-01 00:00:00 CET", "2027-01-02 00:00:00 CET" } },
        { "in the hour the clocks skip", QDateTime(QDate(2026, 3, 29), QTime(1, 50), kZone), QTime(2, 30),
            3600, {}, 0, { "2026-03-29 03:00:00 CEST" } },
        { "in the hour the clocks repeat", QDateTime(QDate(2026, 10, 25), QTime(1, 50), kZone), QTime(2, 30),
            3 * 3600, {}, 0, { "2026-10-25 02:30:00 CEST" } },
        { "after a week's stop", QDateTime(QDate(2026, 1, 12), QTime(1, 59), kZone), QTime(2, 0), 600,
            QDate(2026, 1, 5), 2, { "2026-01-12 02:00:00 CET" } },
        { "already sent today", QDateTime(QDate(2026, 1, 12), QTime(1, 59), kZone), QTime(2, 0), 600,
            QDate(2026, 1, 12), 2, {} },
        { "send time edited after today's send", QDateTime(QDate(2026, 1, 12), QTime(1, 59), kZone),
            QTime(2, 0), 600, QDate(2026, 1, 12), 8, { "2026-01-12 02:00:00 CET" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh clock for each case, so each run starts at its own time.
        clock.reset();
        mhost.dailySends.clear();
        mhost.lastDate = c.lastDate;
        mhost.lastDay = c.lastDay;
        // An empty request, so the daily send's result can be read afterwards.
        WriteFile(RequestFile({}));
        Run(c.start, c.sendTime, c.seconds);
        EXPECT_EQ(mhost.dailySends, c.sends);
        if (!c.sends.isEmpty()) {
            EXPECT_EQ(Read("result"), "Completed send to all locations...");
        }
    }
}

TEST_F(DailySend, ABusyMinuteOrAWaitingRequestPutsTheDaysSendOffUntilItCanStart)
{
    WriteFile(RequestFile({}));
    mhost.idle = false;
    // Looks at the time the coming tick will reach. It writes a request that will be refused for
    // the 02:00 tick and keeps comm busy until 02:05.
    onTick = [this] {
        const QDateTime next = vcl::Now().addSecs(15);
        if (next.time() == QTime(2, 0))
            WriteFile(RequestFile("go=1\r\nlocation=Nowhere\r\n"));
        mhost.idle = next.time() >= QTime(2, 5);
    };
    Run(QDateTime(QDate(2026, 1, 5), QTime(1, 59), kZone), QTime(2, 0), 1200);
    // The request takes the window's first tick; the day's send waits for the first idle tick.
    EXPECT_EQ(Read("start time"), "1/5/2026 2:00:00 AM");
    // The day's send starts once, at the first idle tick, and is not dropped because 02:00 has
    // passed.
    EXPECT_EQ(mhost.dailySends, QStringList { "2026-01-05 02:05:00 CET" });
}

} // namespace
