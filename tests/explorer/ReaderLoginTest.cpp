// Logging readers in and out, and the status check, with the real main window, explorer and engine against
// two simulated converters on loopback TCP. Every timer (the job timers, the pump, the engine's line-idle
// counting) runs on the test clock; after each step of virtual time the lines settle in real time.
#include "ExplorerLineFixture.h"

#include "explorer/ReaderJobs.h"

#include "comm/MessageTypes.h"
#include "services/TransactionReplyServices.h"
#include "sim/MessageDecoder.h"
#include "sim/ReaderLogins.h"
#include "support/ActivityLog.h"
#include "texts/LangStrings.h"

#include "platform/ads/Table.h"

#include <QTreeWidget>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

using namespace std::chrono_literals;
namespace MessageType = comm::MessageType;
using sim::Bytes;

// Gives gtest a readable form for QString values in failed expectations: the text between double
// quotes, converted with toStdString.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// The transaction store as the pump sees it: counts the records of each stored report.
struct CountingStore : TransactionReplyServices {
    // One entry per stored report, in arrival order. The first login test expects "1/1/10",
    // "1/1/2", "1/3/0", "2/1/5", so a report with zero records is still stored.
    QStringList stored; // "port/node/records"
    // Takes the node from byte 1 and the record count from bits 2 to 7 of byte 2, so the count is
    // 0 to 63. It adds the count to the main window's DownloadedTransCount. In the first login
    // test the four reports add 10 + 2 + 0 + 5 = 17, the figure that test expects in its
    // "Downloaded 17 transations" line.
    IntakeResult ProcessTransactionReport(int port, const std::uint8_t* m) override
    {
        // Example: m[2] = 0x28 (40) gives 40 >> 2 = 10 records. The mask drops anything above six
        // bits.
        const int records = (m[2] >> 2) & 0x3F;
        stored << QString("%1/%2/%3").arg(port).arg(m[1]).arg(records);
        QVMainForm->DownloadedTransCount += records;
        // Every report is reported as stored, so no report is ever refused by this store.
        return IntakeResult::Stored;
    }
    // Real-time events are also reported as stored. The remaining hooks do nothing, so only
    // transaction reports leave a trace here.
    IntakeResult ProcessRealTimeEvent(int, const std::uint8_t*) override { return IntakeResult::Stored; }
    void AddRealTimeEvent(const std::uint8_t*) override { }
    void AddTransactionReport(const std::uint8_t*) override { }
    void StopTransactionWatch() override { }
};

// A converter with its readers' login side.
struct Converter {
    // link is built on bus. bus is declared before link, so it is fully constructed when link
    // takes it. Reordering the fields would hand link an unconstructed bus.
    Converter()
        : link(bus)
    {
        // Gives the bus the fixture's password to check messages against. The first login test
        // expects its PC Server Status to arrive with passwordOk set.
        bus.SetPassword(ExplorerLineFixture::Password);
        // Every received message goes to the simulated readers. An empty optional becomes an empty
        // reply list, so nothing is sent back. The lambda captures this, so a Converter must stay
        // where it was built; the fixture keeps them as fields and reaches them only by pointer.
        bus.SetResponder([this](const sim::ReceivedMessage& m) { return readers.Answer(m).value_or(std::vector<Bytes> {}); });
    }
    // The decoded messages of one type to one node, with their arrival (virtual ms, as stamped by the test).
    std::vector<sim::DecodedMessage> To(int node, int type) const
    {
        // Decodes the whole received log again on each call. It keeps, in arrival order, only the
        // messages that match both node and type.
        std::vector<sim::DecodedMessage> found;
        for (const sim::DecodedMessage& m : sim::DecodeReceived(bus))
            if (m.node == node && m.type == type)
                found.push_back(m);
        return found;
    }
    // Counts raw messages to the node whose byte 3 is Ack and byte 2 is TransactionReport. The
    // size check keeps short messages from being read past their end.
    int AcksOfReports(int node) const
    {
        int n = 0;
        // Each match adds 1 (true) to n. Example: north node 1 sends two reports in the first
        // login test, so 2 acks are expected.
        for (const sim::ReceivedMessage& m : bus.Received())
            n += m.bytes.size() > 3 && m.bytes[0] == node && m.bytes[3] == MessageType::Ack
                && m.bytes[2] == MessageType::TransactionReport;
        return n;
    }
    // Keeps everything received and the password; tests read it through Received and
    // ReceivedCount.
    sim::PanelBus bus;
    // The readers' login and status answers, the silent switch and the request counters the tests
    // check.
    sim::ReaderLogins readers;
    // The TCP side the explorer opens. Tests also push unsolicited messages through it with
    // SendMessage.
    sim::TcpPanelSimulator link;
};

class ReaderLoginTest : public ExplorerLineFixture {
protected:
    // Sends transaction reports to this fixture's own CountingStore, so the tests can read what
    // was stored.
    ReaderLoginTest() { Neighbours.TransactionReplies = &store; }

    // Adds one READERS.DBF row. answering fills COMM_OK and loggedIn fills PC_LOGIN. SERIAL_NUM is
    // 16 + node and PANEL_SN is "P" + node: node 1 gets "17" and "P1", the values the PC Server
    // Status check and the device status report use.
    void Reader(const QString& name, int node, const QString& group, int port, bool answering = true,
        bool loggedIn = false, const QString& location = Site)
    {
        Add("READERS.DBF",
            { { "READER_ID", name }, { "NODE_ID", node }, { "LOCATION", location }, { "GROUP_ID", group },
                { "RDR_IMG", 10 }, { "COMM_OK", answering }, { "PC_LOGIN", loggedIn }, { "COM_HANDEL", port },
                { "SERIAL_NUM", QString::number(16 + node) }, { "RDR_TYPE", 3 }, { "PANEL_SN", QString("P%1").arg(node) } });
    }

    // Opens both links, builds the tree and connects the location as the connect does, then moves every
    // timer to the test clock.
    void Connect()
    {
        // Auto login is off, so a login starts only when a test asks for one.
        Add("LOCATIONS.DBF", { { "LOCATION", Site }, { "AUTO_LOGIN", false } });
        // Closed gets no connection slot below, so its readers have no open link.
        for (const char* group : { "North", "South", "Closed" })
            Add("GROUPS.DBF", { { "GROUP_ID", group }, { "LOCATION", Site }, { "GRP_NODE", 0 } });
        // Slot 0 is north as "North" and slot 1 is south as "South". The rows use COM_HANDEL 1 for
        // North and 2 for South, and south's report is stored under port 2.
        int slot = 0;
        for (Converter* c : { &north, &south }) {
            form->ConnectionSlots[slot].PortHandle = Open(c->link);
            form->ConnectionSlots[slot].GroupName = slot == 0 ? "North" : "South";
            ++slot;
        }
        ShowSite(2);
        // A failed lease claim is reported, but setup goes on.
        EXPECT_TRUE(explorer->Lease().Claim(Site));
        StartTestClock();
    }

    // Both simulated links must settle. A failure is recorded with a message, and the test keeps
    // running.
    void Settle() override
    {
        EXPECT_TRUE(SettleLines({ &north.link, &south.link })) << "the lines did not settle";
    }
    // The login job counts as running exactly while its timer is enabled. Tests wait for it to
    // drop as the job's end.
    bool LoginRunning() { return explorer->tmrLoginRdrs->Enabled(); }

    // "PC_LOGIN COMM_OK" of a reader's row.
    QString Marks(const QString& reader)
    {
        // Opens the table afresh on each call, so rows the explorer just posted are seen. The
        // first row whose trimmed READER_ID matches wins. The booleans print as 1 or 0: logged in
        // and answering gives "1 1".
        ads::TAdsTable readers(dm->TalvexConnection, "READERS.DBF");
        readers.Open();
        for (readers.First(); !readers.Eof(); readers.Next())
            if (readers.FieldByName("READER_ID").AsString().trimmed() == reader)
                return QString("%1 %2")
                    .arg(readers.FieldByName("PC_LOGIN").AsBool())
                    .arg(readers.FieldByName("COMM_OK").AsBool());
        // An unknown reader gives "?", which fails any expected pair.
        return "?";
    }
    // Looks up the group's node under the site, then a child whose trimmed first column equals the
    // reader. It returns nullptr when either is missing.
    QTreeWidgetItem* ReaderNode(const QString& reader, const QString& group)
    {
        QTreeWidgetItem* g = explorer->FindLocationChildNode(group, ConnectionGroupNodeKind, Site);
        for (int i = 0; g && i < g->childCount(); ++i)
            if (g->child(i)->text(0).trimmed() == reader)
                return g->child(i);
        return nullptr;
    }

    CountingStore store;
    // north is slot 0 (North) and south is slot 1 (South), in that order in Connect.
    Converter north, south;
};

} // namespace

TEST_F(ReaderLoginTest, TheLoginJobLogsInEveryReaderOfBothLinksAndAsksAgainForTheSilentOne)
{
    // North: logon first with two reports, a silent reader, one with nothing stored, one logged in already.
    north.readers.AddReader(1, 12, sim::ReaderLogins::LogonOrder::First);
    // Going by the expected store list, node 1's 12 records come as two reports, of 10 and 2.
    north.readers.AddReader(2, 3);
    north.readers.SetSilent(2, true);
    // N3 starts marked not answering and holds nothing; it still sends a zero-record report and
    // ends "1 1".
    north.readers.AddReader(3, 0);
    north.readers.AddReader(4, 7);
    south.readers.AddReader(1, 5);
    south.readers.AddReader(5, 2); // in a group whose link is not open
    north.readers.AddReader(6, 2); // of another location
    Reader("N1", 1, "North", 1);
    Reader("N2", 2, "North", 1);
    Reader("N3", 3, "North", 1, false);
    Reader("N4", 4, "North", 1, true, true);
    Reader("S1", 1, "South", 2);
    Reader("S5", 5, "Closed", 2);
    Reader("Elsewhere", 6, "North", 1, true, false, "Other");
    Connect();

    // The only box this run shows; the test later expects exactly this one text.
    boxes.Answer(vcl::mrNo); // question 204
    explorer->btnLoginRdrsClick();
    ASSERT_TRUE(RunUntil([&] { return north.readers.LoginRequests(1) > 0; }, 2000));
    // A report of another reader while N1 is logged in: neither stored nor acknowledged.
    ASSERT_TRUE(north.link.SendMessage(sim::ReaderLogins::TransactionReport(3, 90, 2, true)));
    // Stamps the clock each time N2's login request count rises, so the gaps between resends can
    // be measured.
    std::vector<std::int64_t> silentSends;
    ASSERT_TRUE(RunUntil(
        [&] {
            if (static_cast<int>(silentSends.size()) < north.readers.LoginRequests(2))
                silentSends.push_back(clock->Elapsed());
            return !LoginRunning();
        },
        60000));

    // PC Server Status: node, the PC, Server Status, the password, both flags and the serial's value.
    const std::vector<sim::ReceivedMessage> received = north.bus.Received();
    const auto first = std::find_if(received.begin(), received.end(),
        [](const sim::ReceivedMessage& m) { return m.bytes[3] == MessageType::PcServerStatus; });
    ASSERT_NE(first, received.end());
    // Byte 7 is 17, N1's SERIAL_NUM of 16 + 1 from the Reader helper.
    EXPECT_EQ(first->bytes.size(), 10u);
    EXPECT_EQ(Bytes(first->bytes.begin(), first->bytes.begin() + 4), (Bytes { 1, comm::PcNode, 0, MessageType::PcServerStatus }));
    EXPECT_EQ(first->bytes[6], 0xC1);
    EXPECT_EQ(first->bytes[7], 17);
    EXPECT_TRUE(first->passwordOk);

    // The silent reader was asked four times about 3 s apart, then given up.
    ASSERT_EQ(silentSends.size(), 4u);
    for (std::size_t i = 1; i < silentSends.size(); ++i) {
        // The 300 ms slack covers the polling granularity around each 3 s wait.
        EXPECT_GE(silentSends[i] - silentSends[i - 1], 3000);
        EXPECT_LE(silentSends[i] - silentSends[i - 1], 3300);
    }
    // One acknowledgement per report, none for the stray one; the readers hold nothing more.
    EXPECT_EQ(north.AcksOfReports(1), 2);
    EXPECT_EQ(north.AcksOfReports(3), 1);
    EXPECT_EQ(south.AcksOfReports(1), 1);
    EXPECT_EQ(north.readers.Stored(1), 0);
    EXPECT_EQ(south.readers.Stored(1), 0);
    // N1's two reports, N3's empty one, then S1's on port 2; the stray node-3 report is absent.
    EXPECT_EQ(store.stored, (QStringList { "1/1/10", "1/1/2", "1/3/0", "2/1/5" }));
    // Skipped: logged in already, a closed group, another location.
    EXPECT_EQ(north.readers.LoginRequests(4), 0);
    EXPECT_EQ(south.readers.LoginRequests(5), 0);
    EXPECT_EQ(north.readers.LoginRequests(6), 0);

    // N2 stayed silent, so it ends neither logged in nor answering; N3, marked not answering
    // before, ends both.
    EXPECT_EQ(Marks("N1"), "1 1");
    EXPECT_EQ(Marks("N2"), "0 0");
    EXPECT_EQ(Marks("N3"), "1 1");
    EXPECT_EQ(Marks("S1"), "1 1");
    // Looked up by port, then node, as in the rows: S1 is on port 2 and N2 never logged in.
    EXPECT_TRUE(NodeLoggedIn.Get(1, 1));
    EXPECT_TRUE(NodeLoggedIn.Get(2, 1));
    EXPECT_FALSE(NodeLoggedIn.Get(1, 2));
    EXPECT_EQ(NodeStateImage(ReaderNode("N1", "North")), LoggedInStateImage);
    EXPECT_TRUE(n.transactions.calls.contains("StorePcEvent N2 2 70"));
    EXPECT_TRUE(n.transactions.calls.contains("StorePcEvent N3 3 71"));
    // The location counts as logged in although N2 failed, yet no "login completed" action is
    // logged. The second run, where N2 answers, logs it.
    EXPECT_TRUE(form->LocationLoggedIn);
    EXPECT_EQ(boxes.Texts(), (QStringList { LoadLangString(204) }));
    EXPECT_TRUE(log.contains("Downloaded 17 transations"));
    EXPECT_TRUE(log.contains("Logging onto N2, please wait..."));
    EXPECT_EQ(log.last(), "Job complete");
    EXPECT_FALSE(LoggedActions(dm->TalvexConnection).contains("Reader login completed: Main"));

    // The reader is back; Login runs again, asks only it and ends with the log line.
    north.readers.SetSilent(2, false);
    boxes.Clear();
    log.clear();
    explorer->btnLoginRdrsClick();
    ASSERT_TRUE(RunUntil([&] { return !LoginRunning(); }, 30000));
    // N1's count stays 1, so the second run asked only the reader still missing.
    EXPECT_EQ(north.readers.LoginRequests(1), 1);
    EXPECT_EQ(Marks("N2"), "1 1");
    EXPECT_TRUE(boxes.Texts().isEmpty());
    EXPECT_TRUE(LoggedActions(dm->TalvexConnection).contains("Reader login completed: Main"));
    // Only N2's 3 records are downloaded this time.
    EXPECT_TRUE(log.contains("Downloaded 3 transations"));
}

TEST_F(ReaderLoginTest, AnUnattendedLoginAsksNothingShowsNothingAndKeepsUnattended)
{
    north.readers.AddReader(1, 2);
    north.readers.AddReader(2, 0);
    north.readers.SetSilent(2, true);
    Reader("N1", 1, "North", 1);
    Reader("N2", 2, "North", 1);
    Connect();
    // With Unattended set, the job must show no box and write no log line, even for silent N2.
    form->Unattended = true;

    explorer->StartLoginJob(0, true);
    ASSERT_TRUE(RunUntil([&] { return !LoginRunning(); }, 60000));

    EXPECT_EQ(Marks("N1"), "1 1");
    EXPECT_EQ(Marks("N2"), "0 0");
    EXPECT_TRUE(boxes.Texts().isEmpty());
    // On failure, prints the log, the boxes, N1's requests, the store and the acks together to
    // show what broke silence.
    EXPECT_TRUE(log.isEmpty()) << log.join("|").toStdString() << " boxes " << boxes.Texts().join("|").toStdString() << " req " << north.readers.LoginRequests(1) << " store " << store.stored.join(",").toStdString() << " acks " << north.AcksOfReports(1);
    EXPECT_TRUE(form->LocationLoggedIn);
    EXPECT_TRUE(form->Unattended);
}

TEST_F(ReaderLoginTest, AnAbortEndsTheJobAndKeepsTheReadersAlreadyLoggedIn)
{
    north.readers.AddReader(1, 0);
    north.readers.AddReader(2, 0);
    north.readers.SetSilent(2, true);
    Reader("N1", 1, "North", 1);
    Reader("N2", 2, "North", 1);
    Connect();

    explorer->btnLoginRdrsClick();
    // Aborts while the job waits on silent N2.
    ASSERT_TRUE(RunUntil([&] { return north.readers.LoginRequests(2) > 0; }, 5000));
    explorer->AbortReaderJob(ReaderJob::Login);
    ASSERT_TRUE(RunUntil([&] { return !LoginRunning(); }, 1000));

    // N1, logged in before the abort, keeps its mark, but the location is not marked logged in.
    EXPECT_EQ(Marks("N1"), "1 1");
    EXPECT_FALSE(form->LocationLoggedIn);
    EXPECT_TRUE(boxes.Texts().isEmpty());
    EXPECT_FALSE(explorer->tmrGeneral->Enabled());
}

TEST_F(ReaderLoginTest, LogoutOfTheLocationOrOfOneGroupReleasesItsLinksAndClearsTheMarks)
{
    Reader("N1", 1, "North", 1, true, true);
    Reader("S1", 1, "South", 2, true, true);
    Connect();
    // Both readers start logged in, in memory and in their rows.
    NodeLoggedIn.Set(1, 1, true);
    NodeLoggedIn.Set(2, 1, true);
    form->LocationLoggedIn = true;
    // A second "South" group of another location, so the edit below has to match both LOCATION and
    // GROUP_ID to reach only the site's row.
    Add("GROUPS.DBF", { { "GROUP_ID", "South" }, { "LOCATION", "Other" }, { "GRP_NODE", 0 } });
    {
        ads::TAdsTable groups(dm->TalvexConnection, "GROUPS.DBF");
        groups.Open();
        for (groups.First(); !groups.Eof(); groups.Next())
            if (groups.FieldByName("LOCATION").AsString().trimmed() == Site
                && groups.FieldByName("GROUP_ID").AsString().trimmed() == "South") {
                // Marks the site's South group connected on handle 2, the handle the group logout
                // releases.
                groups.Edit();
                groups.FieldByName("CONNECTED").SetBool(true);
                groups.FieldByName("COM_HANDEL").SetInteger(2);
                groups.Post();
            }
    }

    // Logs out the South group only; north must receive nothing.
    explorer->LogoutReaders(Site, false, false, "South");
    ASSERT_TRUE(RunUntil([&] { return south.bus.ReceivedCount() >= 5; }, 2000));
    EXPECT_EQ(north.bus.ReceivedCount(), 0u);
    const std::vector<sim::ReceivedMessage> southWire = south.bus.Received();
    // The release four times ahead of the queue, then "PC gone" to the whole line.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Bytes(southWire[i].bytes.begin(), southWire[i].bytes.begin() + 4),
            (Bytes { 0, comm::PcNode, MessageType::RealTimeTransaction, MessageType::Ack }))
            << i;
    // The fifth message is addressed to node 0 with byte 6 zero, where the login's PC Server
    // Status carried 0xC1.
    EXPECT_EQ(Bytes(southWire[4].bytes.begin(), southWire[4].bytes.begin() + 4),
        (Bytes { 0, comm::PcNode, 0, MessageType::PcServerStatus }));
    EXPECT_EQ(southWire[4].bytes[6], 0);
    // PC_LOGIN is cleared and COMM_OK kept, giving "0 1"; north's N1 is untouched.
    EXPECT_EQ(Marks("S1"), "0 1");
    EXPECT_EQ(Marks("N1"), "1 1");
    EXPECT_FALSE(NodeLoggedIn.Get(2, 1));
    EXPECT_TRUE(NodeLoggedIn.Get(1, 1));
    // A group logout leaves the location logged in.
    EXPECT_TRUE(form->LocationLoggedIn);
    EXPECT_EQ(LoggedActions(dm->TalvexConnection).count("Reader logout completed: Main"), 1);

    explorer->btnLogoutClick();
    // The location logout adds five more messages on each line, so south's total reaches 10.
    // South's count of two PC-gone broadcasts includes the group logout's.
    ASSERT_TRUE(RunUntil([&] { return north.bus.ReceivedCount() >= 5 && south.bus.ReceivedCount() >= 10; }, 2000));
    EXPECT_EQ(north.readers.PcGoneBroadcasts(), 1);
    EXPECT_EQ(south.readers.PcGoneBroadcasts(), 2);
    EXPECT_EQ(Marks("N1"), "0 1");
    EXPECT_FALSE(NodeLoggedIn.Get(1, 1));
    EXPECT_FALSE(form->LocationLoggedIn);
    EXPECT_EQ(boxes.Texts().last(), LoadLangString(271));

    // A group logout with nothing connected sends nothing and logs nothing.
    ConnectedLocationNode = nullptr;
    // Taken before the logout to show that it adds no logged action.
    const int logged = LoggedActions(dm->TalvexConnection).size();
    explorer->LogoutReaders(Site, false, false, "North");
    EXPECT_EQ(LoggedActions(dm->TalvexConnection).size(), logged);
}

TEST_F(ReaderLoginTest, LoginAndLogoutAreRefusedToViewOnlyOperators)
{
    Reader("N1", 1, "North", 1, true, true);
    Connect();
    // Both commands must refuse: no job starts and N1 stays logged in.
    form->ExpPriv = PrivViewOnly;
    explorer->btnLoginRdrsClick();
    explorer->btnLogoutClick();
    EXPECT_FALSE(LoginRunning());
    EXPECT_EQ(Marks("N1"), "1 1");
    ASSERT_EQ(boxes.Texts().size(), 2);
    // The first refusal text starts with message 4117 followed by "Guards".
    EXPECT_TRUE(boxes.Texts()[0].startsWith(LoadLangString(4117) + "Guards"));
}

TEST_F(ReaderLoginTest, TheStatusCheckAsksSilentReadersOnScheduleAndMarksTheDeadOneOffline)
{
    north.readers.AddReader(1, 0);
    north.readers.AddReader(2, 0);
    north.readers.SetSilent(2, true);
    north.readers.AddReader(3, 0);
    Reader("N1", 1, "North", 1, false); // marked not answering; answers now
    Reader("N2", 2, "North", 1); // answering; silent now
    Reader("N3", 3, "North", 1); // heard from since the last check
    // Port 0 in the Closed group: no link, so never asked.
    Reader("Unlinked", 4, "Closed", 0);
    Connect();
    // N3 counts as heard from, so it is skipped and the flag is cleared at the end of the check.
    NodeHeardFrom.Set(1, 3, true);
    form->CheckInterval = 1;
    // The North list in details view, filled before N2's row changed.
    form->ListButtonClick();
    SelectedTreeNode = explorer->FindLocationChildNode("North", ConnectionGroupNodeKind, Site);
    explorer->FillListView(SelectedTreeNode);
    {
        ads::TAdsTable readers(dm->TalvexConnection, "READERS.DBF");
        readers.Open();
        for (readers.First(); readers.FieldByName("READER_ID").AsString().trimmed() != "N2"; readers.Next()) { }
        readers.Edit();
        readers.FieldByName("SERIAL_NUM").SetString("77");
        readers.FieldByName("SW_REV").SetFloat(310);
        readers.FieldByName("RDR_TYPE").SetInteger(4);
        readers.Post();
    }
    explorer->tmr1Min->SetEnabled(true);

    // Five idle 12-s ticks start the check.
    clock->Advance(4 * 12000);
    Settle();
    EXPECT_FALSE(explorer->StatusCheckRunning);
    std::vector<std::int64_t> asks;
    const std::int64_t start = clock->Elapsed();
    ASSERT_TRUE(RunUntil([&] { return explorer->StatusCheckRunning; }, 13000));
    ASSERT_TRUE(RunUntil(
        [&] {
            if (static_cast<int>(asks.size()) < north.readers.StatusRequests(2))
                asks.push_back(clock->Elapsed());
            return !explorer->StatusCheckRunning;
        },
        90000));

    EXPECT_EQ(north.readers.StatusRequests(1), 1);
    EXPECT_EQ(north.readers.StatusRequests(3), 0);
    ASSERT_EQ(asks.size(), 5u);
    // The gaps between asks grow by 4 s each time: 4, 8, 12 and 16 s after one another.
    const std::int64_t expected[] = { 0, 4000, 12000, 24000, 40000 };
    for (std::size_t i = 1; i < asks.size(); ++i)
        EXPECT_NEAR(asks[i] - asks[0], expected[i], 200) << i;
    // The check ends 20 s after the fifth ask, 60 s after the first.
    EXPECT_NEAR(clock->Elapsed() - asks[0], 60000, 300);
    EXPECT_GE(asks[0], start);
    // N1 answered, so COMM_OK is set; PC_LOGIN stays clear.
    EXPECT_EQ(Marks("N1"), "0 1");
    EXPECT_EQ(Marks("N2"), "0 0");
    EXPECT_TRUE(n.transactions.calls.contains("StorePcEvent N1 1 71"));
    EXPECT_TRUE(n.transactions.calls.contains("StorePcEvent N2 2 70"));
    EXPECT_EQ(form->WarningList[0], LoadLangString(175));
    EXPECT_TRUE(IsReaderImage(ExplorerNodeKind(ReaderNode("N2", "North"))));
    EXPECT_EQ(ExplorerNodeKind(ReaderNode("N2", "North")) % 2, 1);
    EXPECT_EQ(NodeStateImage(ReaderNode("N2", "North")), NotAnsweringStateImage);
    EXPECT_FALSE(NodeHeardFrom.Get(1, 3));
    const QList<QTreeWidgetItem*> listed = form->QVListView->findItems("N2", Qt::MatchExactly);
    ASSERT_EQ(listed.size(), 1);
    QStringList columns;
    for (int c = 1; c < 6; ++c)
        columns << listed[0]->text(c);
    // Columns 1 to 5 of N2's row in the details list.
    EXPECT_EQ(columns, (QStringList { "002", " ", "77", "3.10", "QV-LPXE" }));
    EXPECT_EQ(NodeStateImage(listed[0]), NotAnsweringStateImage);
}

TEST_F(ReaderLoginTest, ADeviceStatusReportMarksOnlyReadersOfItsLinkAndStartsTheUnattendedLogin)
{
    north.readers.AddReader(1, 1);
    Reader("N1", 1, "North", 1, false);
    Reader("S1", 1, "South", 2, false);
    Connect();
    // With the location logged in, a reader coming back online starts a login by itself.
    form->LocationLoggedIn = true;

    // Node 1 of panel P1 back online, reported on the north link: only N1 changes.
    ASSERT_TRUE(north.link.SendMessage(sim::ReaderLogins::DeviceStatusReport("P1", { { true, 1 } })));
    ASSERT_TRUE(RunUntil([&] { return LoginRunning(); }, 2000));
    EXPECT_TRUE(form->Unattended);
    ASSERT_TRUE(RunUntil([&] { return !LoginRunning(); }, 30000));
    clock->Advance(100);
    EXPECT_EQ(Marks("N1"), "1 1");
    // S1 shares node 1 but is on the south link, so the north report leaves it alone.
    EXPECT_EQ(Marks("S1"), "0 0");
    // Unattended is set only while that login runs.
    EXPECT_FALSE(form->Unattended);
    EXPECT_TRUE(boxes.Texts().isEmpty());
}

TEST_F(ReaderLoginTest, HousekeepingSendsTheLockdownDefaultsOnceAndStopsAfterSixDatabaseFailuresInARow)
{
    Connect();
    {
        ads::TAdsTable locations(dm->TalvexConnection, "LOCATIONS.DBF");
        locations.Open();
        locations.First();
        locations.Edit();
        // The lockdown defaults the sends must carry: mode, the two ORS/ORE values, the group and
        // the signature.
        locations.FieldByName("LD_ENBL").SetBool(true);
        locations.FieldByName("DEF_LD_MDE").SetInteger(1);
        locations.FieldByName("DEF_LD_ORS").SetInteger(0x0102);
        locations.FieldByName("DEF_LD_ORE").SetInteger(0x0304);
        locations.FieldByName("DEF_LD_GRP").SetString("Lobby");
        locations.FieldByName("SIGNATURE1").SetInteger(0x11223344);
        locations.Post();
    }
    // The Lobby group's node 226 is the byte that appears after the 2 in the payload.
    Add("GROUPS.DBF", { { "GROUP_ID", "Lobby" }, { "LOCATION", Site }, { "GRP_NODE", 226 } });
    explorer->tmr1Min->SetEnabled(true);
    ASSERT_TRUE(RunUntil([&] { return north.bus.ReceivedCount() >= 1 && south.bus.ReceivedCount() >= 1; }, 13000));
    // A further 24 s with no second message shows the defaults go out once.
    RunUntil([] { return false; }, 24000);
    for (Converter* c : { &north, &south }) {
        ASSERT_EQ(c->bus.ReceivedCount(), 1u);
        const Bytes m = c->bus.Received()[0].bytes;
        ASSERT_EQ(m.size(), 60u);
        EXPECT_EQ(Bytes(m.begin(), m.begin() + 4), (Bytes { 0, comm::PcNode, 0, 190 }));
        // Seven '0' characters, then 0, 2 and the group node 226. Then ORS and ORE high byte first
        // (0x0102 gives 1, 2) and the signature 0x11223344 as 0x11, 0x22, 0x33, 0x44.
        EXPECT_EQ(Bytes(m.begin() + 6, m.begin() + 24),
            (Bytes { '0', '0', '0', '0', '0', '0', '0', 0, 2, 226, 1, 2, 3, 4, 0x11, 0x22, 0x33, 0x44 }));
        // Everything after that, up to the last two bytes, is zero.
        EXPECT_TRUE(std::all_of(m.begin() + 24, m.end() - 2, [](std::uint8_t b) { return b == 0; }));
    }
    EXPECT_TRUE(form->LockdownDefaultsSent);
    // Three 12-s ticks ran (the sends went at the first): the card-holder count is refreshed every fifth.
    EXPECT_EQ(n.cards.calls.count("RefreshUserCount"), 0);
    RunUntil([] { return false; }, 24000);
    // Two more ticks make five, so the refresh runs once.
    EXPECT_EQ(n.cards.calls.count("RefreshUserCount"), 1);
    EXPECT_EQ(north.bus.ReceivedCount(), 1u);

    // The database is gone and cannot be reached again: failures count in a row, a live tick resets the
    // count, and the sixth failure in a row stops communication.
    const QString path = folder.path();
    // Drops the connection and points it at a missing folder, so each later connect fails.
    const auto lose = [&] {
        dm->TalvexConnection.Disconnect();
        dm->TalvexConnection.SetConnectPath(path + "/gone");
    };
    lose();
    for (int i = 0; i < 3; ++i)
        explorer->tmr1MinTimer();
    EXPECT_EQ(form->DatabaseRetryCount, 3);
    // Restoring the path and reconnecting makes the next tick a live one, which resets the count.
    dm->TalvexConnection.SetConnectPath(path);
    dm->TalvexConnection.Connect();
    explorer->tmr1MinTimer();
    EXPECT_EQ(form->DatabaseRetryCount, 0);
    lose();
    int ticks = 0;
    // The cap of 10 keeps the loop finite; shutdown must start on the sixth failure in a row.
    while (!form->ShuttingDown && ticks < 10) {
        explorer->tmr1MinTimer();
        ++ticks;
    }
    EXPECT_EQ(ticks, 6);
    // Points the connection back at the real folder for whatever runs after the test.
    dm->TalvexConnection.SetConnectPath(path);
}

TEST_F(ReaderLoginTest, AnotherNodesReplyRestartsTheWaitAndABusyLineAbandonsTheCheck)
{
    north.readers.AddReader(1, 0);
    north.readers.AddReader(2, 0);
    north.readers.SetSilent(2, true);
    north.readers.AddReader(3, 0);
    Reader("N1", 1, "North", 1);
    Reader("N2", 2, "North", 1);
    Connect();
    // N1 counts as heard from, so the check asks only N2.
    NodeHeardFrom.Set(1, 1, true);

    explorer->btnCheckRdrsClick();
    ASSERT_TRUE(RunUntil([&] { return north.readers.StatusRequests(2) == 1; }, 1000));
    const std::int64_t asked = clock->Elapsed();
    RunUntil([] { return false; }, 2000);
    // Node 3 answers something in between: ignored, and a full interval starts again.
    Bytes stray(comm::ReplyLength(MessageType::ReaderStatusReport), 0);
    stray[0] = comm::PcNode, stray[1] = 3, stray[3] = MessageType::ReaderStatusReport;
    ASSERT_TRUE(north.link.SendMessage(stray));
    // The stray arrives about 2 s after the first ask. A second ask no earlier than 5.9 s after it
    // shows the wait started again instead of running on from the first ask.
    ASSERT_TRUE(RunUntil([&] { return north.readers.StatusRequests(2) == 2; }, 10000));
    EXPECT_GE(clock->Elapsed() - asked, 5900);
    // Two unanswered asks are not yet enough to mark N2 not answering.
    EXPECT_EQ(Marks("N2"), "0 1");

    // A card send starts: the check waits; a reply that comes meanwhile abandons it and a new one may start.
    n.cards.cardSend = true;
    north.readers.SetSilent(2, false);
    // Restarts the check's timer before the request goes out.
    explorer->TmrCheckActiveEvent->SetEnabled(false);
    explorer->TmrCheckActiveEvent->SetEnabled(true);
    // The reply to this request arrives while the check is held by the card send.
    engine.TxRequestStatusSN(1, 2, "");
    ASSERT_TRUE(RunUntil([&] { return !explorer->StatusCheckRunning; }, 5000));
    EXPECT_FALSE(explorer->TmrCheckActiveEvent->Enabled());
    // The reply that comes meanwhile does not mark N2 heard from, and its marks stay as they were.
    EXPECT_FALSE(NodeHeardFrom.Get(1, 2));
    EXPECT_EQ(Marks("N2"), "0 1");
}

TEST_F(ReaderLoginTest, AnEmptySiteIsOfferedTheScanOnlyWhenTheConnectStartedTheLogin)
{
    Connect();

    // Started by the connect of the whole location: the scan question; No ends the job there.
    boxes.Answer(vcl::mrNo);
    // A login started as part of connecting the whole location; the scan question is answered No.
    explorer->StartLoginJob(0, false);
    ASSERT_TRUE(RunUntil([&] { return !LoginRunning(); }, 5000));
    // The question text is message 4800, the site name, then message 474.
    EXPECT_EQ(boxes.Texts(), (QStringList { LoadLangString(4800) + Site + LoadLangString(474) }));
    EXPECT_FALSE(form->LocationLoggedIn);

    // The Login command never offers it: the job ends normally and the location is logged in.
    boxes.Clear();
    // The Login command on the same empty site.
    explorer->btnLoginRdrsClick();
    ASSERT_TRUE(RunUntil([&] { return !LoginRunning(); }, 5000));
    EXPECT_TRUE(boxes.Texts().isEmpty());
    EXPECT_TRUE(form->LocationLoggedIn);
    EXPECT_TRUE(log.contains("Downloaded 0 transations"));
    EXPECT_EQ(log.last(), "Job complete");
}
