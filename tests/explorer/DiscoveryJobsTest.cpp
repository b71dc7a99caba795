// The reader discovery jobs end to end: the real engine talks to simulated readers over loopback TCP, the
// message pump hands their answers to the explorer, and the found readers end in the site tables through
// the found-readers dialog.
#include "DiscoveryFixture.h"

#include "explorer/ReaderJobs.h"
#include "texts/LangStrings.h"

#include <QPlainTextEdit>
#include <QProgressBar>

#include <map>

namespace {

namespace MT = comm::MessageType;

sim::Bytes Text(const std::string& text)
{
    return sim::Bytes(text.begin(), text.end());
}

class FindJobTest : public DiscoveryFixture { };

TEST_F(FindJobTest, FindsDefaultClashingLongNamedAndGatewayReadersAndAddsThem)
{
    // A reader still on the factory default password; one on node 3, where Door A is; one whose name is
    // longer than its field; a QV-LPX with firmware 3.00 (stored as model 4) behind the gateway.
    readers.Add({ .node = 5, .serial = "DEF001", .model = 2, .name = "Dock", .passwordValue = Factory() });
    readers.Add({ .node = 3, .serial = "NEW100", .model = 3, .name = "Hall", .passwordValue = Location() });
    readers.Add({ .node = 7,
        .serial = "LONG7",
        .model = 1,
        .name = std::string(20, 'x') + "yz",
        .passwordValue = Location() });
    readers.Add({ .node = 9,
        .serial = "LPX9",
        .model = 3,
        .firmware = 300,
        .readerNumber = 5,
        .name = "Gate",
        .panelSerial = "PNL4242",
        .passwordValue = Location() });
    readers.SetGateway(true);
    boxes.Answer(vcl::mrYes); // let the default-password reader in
    AnswerDialog(true);

    explorer->StartFindReadersForGroup("Line");
    ASSERT_TRUE(RunJob(explorer->tmrFindReaders, 120000));

    // The question named the one reader on the default password.
    ASSERT_GE(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text,
        LoadLangString(216) + "\n\r" + LoadLangString(4941) + "DEF001\n\r" + LoadLangString(4940));
    EXPECT_EQ(boxes.Shown()[0].kind, vcl::MsgKind::Warning);
    EXPECT_FALSE(form->JobStepBusy);

    const sim::Bytes setPassword = [] {
        sim::Bytes data = Text(Password);
        data.push_back(0);
        return data;
    }();
    const std::vector<sim::Bytes> expected {
        Message(0, MT::RequestConfiguration, 8, Factory()), // default-password readers, broadcast
        Message(0, MT::RequestConfiguration, 8, Location()), // the location's readers
        // Each time-out of the current-password phase gives the admitted reader, on its node, the password.
        Message(5, MT::SetNetworkPassword, 24, Factory(), 0, setPassword),
        Message(5, MT::SetNetworkPassword, 24, Factory(), 0, setPassword),
        Message(0, MT::RequestConfiguration, 8, Location()),
        Message(5, MT::SetNetworkPassword, 24, Factory(), 0, setPassword),
        Message(5, MT::SetNetworkPassword, 24, Factory(), 0, setPassword),
        // The reader on Door A's node moves to the lowest free node, 6.
        Message(
            3, MT::ChangeBusAddress, 20, Location(), 0, sim::Bytes { 0, 6, 'N', 'E', 'W', '1', '0', '0' }),
        Message(5, MT::RequestReaderId, 8, Location()), Message(5, MT::GroupControl, 36, Location(), 224),
        Message(5, MT::GroupControl, 36, Location(), 225), Message(6, MT::RequestReaderId, 8, Location()),
        Message(6, MT::GroupControl, 36, Location(), 224), Message(6, MT::GroupControl, 36, Location(), 225),
        Message(7, MT::RequestReaderId, 8, Location()), Message(7, MT::GroupControl, 36, Location(), 224),
        Message(7, MT::GroupControl, 36, Location(), 225), Message(9, MT::RequestReaderId, 8, Location()),
        Message(9, MT::GroupControl, 36, Location(), 224), Message(9, MT::GroupControl, 36, Location(), 225),
        Message(9, MT::RequestCtrlId, 8, Location(), 0x80), // only model 4 and above, behind a gateway
    };
    EXPECT_EQ(Received(), expected);
    EXPECT_EQ(readers.Reader("DEF001").passwordValue, Location());
    EXPECT_EQ(readers.Reader("NEW100").node, 6);

    // OK in the dialog added the four readers, each with its configuration row and two memberships.
    EXPECT_TRUE(dialogShown);
    EXPECT_EQ(Rows("READERS.DBF"), 6);
    struct Added {
        const char* name;
        int node;
        const char* serial;
        int type;
        int number;
        const char* panel;
    };
    for (const Added& a : { Added { "Dock", 5, "DEF001", 2, 0, "" }, Added { "Hall", 6, "NEW100", 3, 0, "" },
             Added { "LONG7", 7, "LONG7", 1, 0, "" }, Added { "Gate", 9, "LPX9", 4, 5, "PNL4242" } }) {
        EXPECT_EQ(Rows("READERS.DBF",
                      "READER_ID = ? AND NODE_ID = ? AND SERIAL_NUM = ? AND RDR_TYPE = ? AND RDR_NUM = ? AND "
                      "PANEL_SN = ? AND GROUP_ID = ? AND COM_HANDEL = ?",
                      { a.name, a.node, a.serial, a.type, a.number, a.panel, "Line", handle }),
            1)
            << a.name;
        EXPECT_EQ(
            Rows("RDRCFG.DBF", "READER_ID = ? AND NODE_ID = ? AND NEED_CFG = True", { a.name, a.node }), 1)
            << a.name;
        EXPECT_EQ(Rows("USRGRPRDR.DBF", "READER_ID = ? AND GROUP_ID = ? AND TIME_ZONE = 0",
                      { a.name, "Void Users" }),
            1);
        EXPECT_EQ(Rows("USRGRPRDR.DBF", "READER_ID = ? AND GROUP_ID = ? AND TIME_ZONE = 1",
                      { a.name, "Master Users" }),
            1);
    }
    EXPECT_EQ(Rows("USRGRPRDR.DBF"), 8);
    EXPECT_EQ(Rows("RDRCFG.DBF", "NEED_CFG = True"), 4);
    // The clash went to the messages pane; the job's end to the activity log.
    EXPECT_TRUE(form->RawDataMemo->toPlainText().contains(
        LoadLangString(192).replace("%d", "3").replace("%s", "NEW100")));
    ads::TAdsTable log(dm.TalvexConnection, "ACTV_LOG");
    log.Open();
    log.SetFilter("ACTION = ?", { LoadLangString(4159) + Site });
    log.SetFiltered(true);
    EXPECT_EQ(log.RecordCount(), 1);
    EXPECT_FALSE(dm.ApllReaders.ControlsDisabled());
    // The find job is over; the reply wait that runs now is the new readers' configuration backup.
    EXPECT_FALSE(explorer->tmrFindReaders->Enabled());
    EXPECT_TRUE(explorer->tmrGetConfig->Enabled());
    EXPECT_EQ(explorer->LoginAfterBackup, 1);
}

// A found reader whose panel answers the configuration request but none of the reads after it (its name, the
// settings): after the add, each silent block of its backup is given up and the add ends with the login
// question.
TEST_F(FindJobTest, AReaderSilentOnItsSettingReadsIsAddedAndTheLoginQuestionFollows)
{
    readers.Add({ .node = 5, .serial = "NEW5", .model = 3, .name = "Porch", .passwordValue = Location(),
        .configurationOnly = true });
    AnswerDialog(true);
    boxes.Answer(vcl::mrOk); // the failures of the backup
    boxes.Answer(vcl::mrNo); // no login now
    explorer->StartFindReadersForGroup("Line");
    ASSERT_TRUE(RunJob(explorer->tmrFindReaders, 120000));
    ASSERT_TRUE(explorer->tmrGetConfig->Enabled()) << boxes.Texts().join("|").toStdString();
    ASSERT_TRUE(RunJob(explorer->tmrGetConfig, 3600000));
    EXPECT_EQ(boxes.Texts(),
        (QStringList { "WARNING: There were failures in the backup operation!",
            "Do you wish to login to all readers at this time?" }));
    EXPECT_EQ(explorer->LoginAfterBackup, 0);
    // Named by its serial number; its settings block was read, the silent blocks after it were given up.
    EXPECT_EQ(Rows("RDRCFG.DBF", "READER_ID = ? AND NODE_ID = 5 AND NEED_CFG = True", { "NEW5" }), 1);
    std::map<int, int> asked;
    for (const sim::Bytes& m : Received())
        if (m[0] == 5)
            ++asked[m[3]];
    EXPECT_EQ(asked[MT::RequestReaderId], 6);
    EXPECT_EQ(asked[MT::RequestConfiguration], 1);
    for (int block : { MT::RequestInputConfig, MT::RequestApbConfig, MT::RequestFac })
        EXPECT_EQ(asked[block], 5) << block;
}

TEST_F(FindJobTest, NoToTheDefaultPasswordQuestionSendsNoPasswordAndKeepsThoseReadersOut)
{
    readers.Add({ .node = 5, .serial = "DEF001", .name = "Dock", .passwordValue = Factory() });
    readers.Add({ .node = 8, .serial = "DEF002", .name = "Yard", .passwordValue = Factory() });
    readers.Add({ .node = 10, .serial = "LOC10", .name = "Hall", .passwordValue = Location() });
    boxes.Answer(vcl::mrNo);
    AnswerDialog(false);

    explorer->StartFindReadersForGroup("Line");
    ASSERT_TRUE(RunJob(explorer->tmrFindReaders, 120000));

    ASSERT_GE(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text,
        LoadLangString(214) + "\n\r" + LoadLangString(4941) + "DEF001, DEF002\n\r" + LoadLangString(215));
    for (const sim::Bytes& m : Received())
        EXPECT_NE(m[3], MT::SetNetworkPassword);
    EXPECT_EQ(readers.Reader("DEF001").passwordValue, Factory());
    EXPECT_TRUE(dialogShown);
    EXPECT_EQ(Rows("READERS.DBF"), 2); // Cancel: nothing added
}

TEST_F(FindJobTest, RefusedToOperatorsWithoutFullExplorerRights)
{
    form->ExpPriv = PrivPartial;
    explorer->StartFindReadersForGroup("Line");
    explorer->StartReaderSearchForGroup("Line");
    EXPECT_FALSE(explorer->tmrFindReaders->Enabled());
    EXPECT_FALSE(explorer->tmrSearchRdrs->Enabled());
    ASSERT_EQ(boxes.Shown().size(), 2u);
    EXPECT_EQ(boxes.Shown()[0].text, LoadLangString(4117) + "Guards" + LoadLangString(4942));
}

TEST_F(FindJobTest, AGroupThatIsMissingOrNotConnectedStartsNoJob)
{
    Add("GROUPS.DBF", { { "GROUP_ID", "Spare" }, { "LOCATION", Site }, { "GRP_NODE", 0 } });
    explorer->StartFindReadersForGroup("Nowhere");
    explorer->StartFindReadersForGroup("Spare");
    EXPECT_FALSE(explorer->tmrFindReaders->Enabled());
    EXPECT_EQ(boxes.Texts(), QStringList({ LoadLangString(4448), LoadLangString(4448) }));
}

// ---- The search job ----

class SearchJobTest : public DiscoveryFixture {
protected:
    SearchJobTest()
        : DiscoveryFixture(false)
    {
    }
};

TEST_F(SearchJobTest, ScansNodeByNodeAtMostOnePairEveryTwoTicksAndDropsASilentReader)
{
    readers.Add({ .node = 12, .serial = "S12", .name = "Twelve", .passwordValue = Location() });
    // Answers its configuration request but never its name: dropped after two resends.
    readers.Add({ .node = 20, .serial = "S20", .name = "Mute", .passwordValue = Location() });
    readers.Add({ .node = 30, .serial = "S30", .name = "Thirty", .passwordValue = Location() });
    AnswerDialog(false);

    explorer->StartReaderSearchForGroup("Line");
    // Node 20 stops answering once the scan has passed it.
    int lastScanNode = 0;
    std::int64_t lastPairAt = -1000;
    bool pairsSpaced = true;
    const bool ended = vcl::WaitUntil(
        [&] {
            // The scan's own pairs (node 1 goes with the step that starts it).
            if (explorer->ScanNode != lastScanNode && explorer->ScanActive && explorer->ScanNode >= 2) {
                pairsSpaced = pairsSpaced && (lastScanNode < 2 || clock.Elapsed() - lastPairAt >= 500);
                lastPairAt = clock.Elapsed();
                lastScanNode = explorer->ScanNode;
            }
            if (explorer->ScanNode > 20)
                readers.SetSilent("S20", true);
            return !explorer->tmrSearchRdrs->Enabled() && !form->tmrJobShow->Enabled();
        },
        400000);
    ASSERT_TRUE(ended);
    EXPECT_TRUE(pairsSpaced);

    // Both Set Time Stamp broadcasts, twice each; one request pair per node 1..223.
    const std::vector<sim::Bytes> received = Received();
    auto count
        = [&](const sim::Bytes& message) { return std::count(received.begin(), received.end(), message); };
    EXPECT_EQ(count(Message(0, MT::SetTimeStamp, 16, Location(), 1, { 0xD5 })), 2);
    EXPECT_EQ(count(Message(0, MT::SetTimeStamp, 16, Location(), 1, { 0x25 })), 2);
    for (int node : { 1, 100, 223 }) {
        EXPECT_EQ(count(Message(static_cast<std::uint8_t>(node), MT::RequestConfiguration, 8, Factory())), 1)
            << node;
        EXPECT_EQ(count(Message(static_cast<std::uint8_t>(node), MT::RequestConfiguration, 8, Location())), 1)
            << node;
    }
    EXPECT_EQ(count(Message(224, MT::RequestConfiguration, 8, Location())), 0);
    // After the scan, the default-password readers are asked to show themselves; none did, so no question
    // and no password went out.
    EXPECT_EQ(count(Message(0, MT::RequestConfiguration, 8, Factory())), 1);
    EXPECT_TRUE(boxes.Shown().empty());
    // The silent reader's name was asked three times, then it was dropped.
    EXPECT_EQ(count(Message(20, MT::RequestReaderId, 8, Location())), 3);
    EXPECT_TRUE(dialogShown);
    EXPECT_EQ(explorer->FoundReaderList.CountOnNode(20), 0);
    EXPECT_FALSE(dm.ApllReaders.ControlsDisabled());
}

// After the scan, the search job asks the readers on the default password to show themselves before any
// password goes out; Yes sends the location's password to their nodes alone, No drops them.
TEST_F(SearchJobTest, AfterTheScanDefaultPasswordReadersAreNamedBeforeThePasswordGoesToTheirNodes)
{
    readers.Add({ .node = 41, .serial = "LOC041", .passwordValue = Location() });
    for (const bool yes : { true, false }) {
        const std::uint8_t node = yes ? 40 : 42;
        const std::string serial = "DEF0" + std::to_string(node);
        readers.Add({ .node = node, .serial = serial, .passwordValue = Factory() });
        bus.Clear();
        boxes.Clear();
        boxes.Answer(yes ? vcl::mrYes : vcl::mrNo);
        // The job stands where the scan has ended: its step waits for the reply time-out.
        explorer->DiscoveryPort = handle;
        explorer->DiscoveryGroup = "Line";
        explorer->ClearFoundReaders();
        SearchJobRun = JobRunState();
        SearchJobRun.step = 1;
        SearchJobRun.tickCount = 1;
        DiscoveryDone.searchStart = 0;
        explorer->ScanActive = false;
        explorer->tmrSearchRdrs->SetEnabled(true);
        explorer->StartStepTimeout(6);

        ASSERT_TRUE(vcl::WaitUntil([&] { return DiscoveryDone.searchStart == 1; }, 30000));
        const std::size_t sends = yes ? 3 : 1;
        ASSERT_TRUE(
            vcl::WaitUntil([&] { return bus.ReceivedCount() >= sends && engine.txQueEmpty(handle); }, 5000));

        ASSERT_EQ(boxes.Shown().size(), 1u);
        EXPECT_EQ(boxes.Shown()[0].text,
            LoadLangString(216) + "\n\r" + LoadLangString(4941) + QString::fromStdString(serial) + "\n\r"
                + LoadLangString(4940));
        sim::Bytes password = Text(Password);
        password.push_back(0);
        std::vector<sim::Bytes> expected { Message(0, MT::RequestConfiguration, 8, Factory()) };
        if (yes)
            expected.insert(
                expected.end(), 2, Message(node, MT::SetNetworkPassword, 24, Factory(), 0, password));
        EXPECT_EQ(Received(), expected) << yes;
        EXPECT_EQ(FoundRows().size(), yes ? 1 : 0) << yes;
        EXPECT_EQ(readers.Reader(serial).passwordValue, yes ? Location() : Factory());
        EXPECT_FALSE(form->JobStepBusy);
        explorer->tmrSearchRdrs->SetEnabled(false);
        explorer->tmrGeneral->SetEnabled(false);
        explorer->ReleaseReadersControls();
    }
}

TEST_F(SearchJobTest, TheScanWaitsWhileTheTransmitQueueIsBusy)
{
    explorer->StartReaderSearchForGroup("Line");
    ASSERT_TRUE(vcl::WaitUntil([&] { return explorer->ScanActive && explorer->ScanNode >= 3; }, 30000));
    // Ten messages in the queue take the line for longer than several search ticks.
    for (int i = 0; i < 10; ++i)
        engine.TxRequestStatus(handle, 200);
    const int node = explorer->ScanNode;
    int ticks = 0;
    while (!engine.txQueEmpty(handle) && ticks < 100) {
        ASSERT_TRUE(clock.AdvanceToNextTimer(clock.Elapsed() + 1000));
        Settle();
        ++ticks;
        if (!engine.txQueEmpty(handle)) {
            EXPECT_EQ(explorer->ScanNode, node);
        }
    }
    EXPECT_GT(ticks, 5);
    explorer->AbortReaderJob(ReaderJob::Search);
    EXPECT_TRUE(RunJob(explorer->tmrSearchRdrs, 5000));
}

} // namespace
