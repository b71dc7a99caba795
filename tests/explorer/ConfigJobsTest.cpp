// The configuration backup and restore with the real main window, explorer and engine against simulated
// readers with their configuration memory on loopback TCP. Every timer runs on the test clock; after each
// step of virtual time the line settles in real time.
#include "ExplorerLineFixture.h"

#include "explorer/ReaderJobs.h"

#include "comm/MessageTypes.h"
#include "sim/PanelGateway.h"
#include "sim/ReaderConfigMemory.h"

#include "platform/ads/Table.h"

#include <QProgressBar>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <set>
#include <gtest/gtest.h>
#include <thread>

using namespace std::chrono_literals;
namespace MT = comm::MessageType;
using sim::Bytes;

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

struct ModelReader {
    const char* name;
    std::uint8_t node;
    std::uint8_t model;
    std::uint16_t firmware;
    bool gateway = false; // on the second link, through a gateway
};

// One reader of each model family, the QV-LPX on both sides of each firmware threshold, and readers
// behind a gateway, the one place where input polarity and battery monitoring can be read and set.
const ModelReader Readers[] = {
    { "Tq", 3, 1, 100 },
    { "Lm", 4, 2, 230 },
    { "Lpx199", 5, 3, 199 },
    { "Lpx229", 6, 3, 229 },
    { "Lpx306", 7, 3, 306 },
    { "Lpx307", 8, 3, 307 },
    { "Lpxe", 9, 4, 150 },
    { "Keld5", 10, 5, 300 },
    { "Keld6", 11, 6, 300 },
    { "LpxeGw", 13, 4, 210, true },
    { "Lpxe314Gw", 14, 4, 314, true },
    { "Tovel9Gw", 15, 7, 105, true },
    { "QtsGw", 16, 9, 105, true },
    { "TwlGw", 17, 11, 117, true },
};

class ConfigJobsTest : public ExplorerLineFixture {
protected:
    ConfigJobsTest()
        : gateway(sim::PanelGateway::Script {})
        , link(bus)
        , gatewayLink(gatewayBus)
    {
        for (sim::PanelBus* b : { &bus, &gatewayBus }) {
            b->SetPassword(Password);
            b->SetResponder([this](const sim::ReceivedMessage& m) {
                std::vector<Bytes> answer = memory.Answer(m).value_or(std::vector<Bytes> {});
                if (alter)
                    alter(m, answer);
                return answer;
            });
        }
        gatewayLink.SetFrontEnd(&gateway);
    }

    // The site with its readers in READERS and RDRCFG, each with a seeded memory in the simulator. Readers
    // behind the gateway are on a second connection group, whose link logs on to the gateway first.
    void BuildSite(const std::vector<ModelReader>& readers, bool seeded = true)
    {
        Add("LOCATIONS.DBF", { { "LOCATION", Site }, { "AUTO_LOGIN", false } });
        Add("GROUPS.DBF", { { "GROUP_ID", "Line" }, { "LOCATION", Site }, { "GRP_NODE", 0 } });
        port = Open(link);
        form->ConnectionSlots[0].PortHandle = port;
        form->ConnectionSlots[0].GroupName = "Line";
        int groups = 1;
        if (std::ranges::any_of(readers, &ModelReader::gateway)) {
            Add("GROUPS.DBF", { { "GROUP_ID", "Gate" }, { "LOCATION", Site }, { "GRP_NODE", 0 } });
            gatewayPort = Open(gatewayLink);
            engine.setGwConnInProg(gatewayPort, 1);
            EXPECT_TRUE(engine.connect2Gateway(gatewayPort));
            engine.setGwConnInProg(gatewayPort, 0);
            EXPECT_GT(engine.gatwayType(gatewayPort), 0);
            form->ConnectionSlots[1].PortHandle = gatewayPort;
            form->ConnectionSlots[1].GroupName = "Gate";
            groups = 2;
        }
        for (const ModelReader& r : readers) {
            const comm::PortHandle handle = r.gateway ? gatewayPort : port;
            Add("READERS.DBF",
                { { "READER_ID", r.name }, { "NODE_ID", r.node }, { "LOCATION", Site },
                    { "GROUP_ID", r.gateway ? "Gate" : "Line" }, { "RDR_IMG", 10 }, { "COMM_OK", true },
                    { "COM_HANDEL", int(handle) }, { "SERIAL_NUM", QString::number(100 + r.node) },
                    { "RDR_TYPE", r.model }, { "SW_REV", r.firmware } });
            Add("RDRCFG.DBF",
                { { "READER_ID", r.name }, { "NODE_ID", r.node }, { "LOCATION", Site }, { "RDR_TYPE", r.model } });
            std::optional<sim::ReaderConfig> seed;
            if (seeded)
                seed = sim::ReaderConfigMemory::Seeded(r.model, r.firmware, r.node, r.gateway);
            memory.AddReader(r.node, r.model, r.firmware, r.gateway, seed);
        }
        ShowSite(groups);
        StartTestClock();
    }

    void Settle() override
    {
        EXPECT_TRUE(SettleLines({ &link, &gatewayLink })) << "the lines did not settle";
    }
    bool BackupRuns() { return explorer->tmrGetConfig->Enabled(); }

    QVariant Field(const QString& reader, const QString& field)
    {
        ads::TAdsTable rows(dm->TalvexConnection, "RDRCFG.DBF");
        rows.Open();
        for (rows.First(); !rows.Eof(); rows.Next())
            if (rows.FieldByName("READER_ID").AsString().trimmed() == reader)
                return rows.FieldByName(field).Value();
        return {};
    }
    // The request types the node received, in order.
    std::vector<int> RequestTypes(std::uint8_t node)
    {
        std::vector<int> types;
        for (const Bytes& m : memory.Requests(node))
            types.push_back(m[3]);
        return types;
    }

    sim::PanelBus bus;
    sim::PanelBus gatewayBus;
    sim::ReaderConfigMemory memory;
    sim::PanelGateway gateway; // outlives the link that feeds it
    sim::TcpPanelSimulator link;
    sim::TcpPanelSimulator gatewayLink;
    // Changes the simulated readers' answer to a message, on the simulator's thread.
    std::function<void(const sim::ReceivedMessage&, std::vector<Bytes>& answer)> alter;
    comm::PortHandle port = 0;
    comm::PortHandle gatewayPort = 0;
};

} // namespace

TEST_F(ConfigJobsTest, BackupAllAsksEachBlockOfEveryReaderThatHasItAndStoresTheReports)
{
    BuildSite({ std::begin(Readers), std::end(Readers) });
    explorer->btnGetConfigAllClick();
    ASSERT_TRUE(RunUntil([&] { return !BackupRuns(); }, 600000));
    EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join("|").toStdString();
    EXPECT_EQ(log.last(), "Job complete");

    // Per reader: the blocks its model and firmware have; the door schedule and zones 2 .. 15.
    for (const ModelReader& r : Readers) {
        SCOPED_TRACE(r.name);
        std::vector<int> expected { MT::RequestConfiguration, MT::RequestInputConfig };
        if (r.model >= 3)
            expected.insert(expected.end(), { MT::RequestOutputConfig, MT::RequestWiegand });
        expected.insert(expected.end(), { MT::RequestApbConfig, MT::RequestHolidays, MT::RequestHolidays,
                                            MT::RequestHolidays });
        expected.insert(expected.end(), 15, MT::RequestTimeZone);
        if (r.model >= 4 || r.firmware >= 230)
            expected.push_back(MT::RequestTransactionLog);
        if (r.gateway)
            expected.insert(expected.end(), { MT::RequestInputPolarity, MT::RequestBatteryStatus });
        if (r.model != 2)
            expected.push_back(MT::RequestFac);
        EXPECT_EQ(RequestTypes(r.node), expected);
        EXPECT_FALSE(Field(r.name, "NEED_CFG").toBool());
    }
    // Stored as the readers reported them.
    const sim::ReaderConfig lpxe = memory.Memory(9);
    EXPECT_EQ(Field("Lpxe", "LIM_RNG_E").toInt(), lpxe.settings[6] * 256 + lpxe.settings[7]);
    EXPECT_EQ(Field("Lpx307", "TZ2_DATES").toLongLong(), -2147483648LL);
    const QByteArray holidays = Field("Keld6", "HOLIDAYS2").toByteArray();
    const sim::ReaderConfig keld = memory.Memory(11);
    EXPECT_EQ(holidays, QByteArray(reinterpret_cast<const char*>(keld.holidays.data()) + 66, 66));
    EXPECT_EQ(Field("Keld6", "INPUT4_TXT").toString().trimmed(),
        QString::fromLatin1(reinterpret_cast<const char*>(keld.inputs.data()) + 86));
}

TEST_F(ConfigJobsTest, ABlockNeverAnsweredIsAskedFiveTimesThenGivenUpAndTheJobGoesOn)
{
    BuildSite({ Readers[0], Readers[2] });
    memory.SetSilent(3, true);
    explorer->btnGetConfigAllClick();
    ASSERT_TRUE(RunUntil([&] { return !BackupRuns(); }, 3600000));
    // Every block of the silent reader: five requests each (3 holiday pages and 15 zones never get past
    // their first), about 3 s apart.
    const std::vector<Bytes> asked = memory.Requests(3);
    EXPECT_EQ(std::count_if(asked.begin(), asked.end(), [](const Bytes& m) { return m[3] == MT::RequestConfiguration; }), 5);
    EXPECT_EQ(asked.size(), 6u * 5u); // settings, inputs, APB, holidays, door schedule, FAC
    EXPECT_TRUE(log.contains("WARNING: There were failures in the backup operation!"));
    EXPECT_TRUE(Field("Tq", "NEED_CFG").toBool()); // its FAC block was given up
    EXPECT_FALSE(Field("Lpx199", "NEED_CFG").toBool());
    EXPECT_EQ(RequestTypes(5).size(), 2u + 2u + 1u + 3u + 15u + 1u);
}

TEST_F(ConfigJobsTest, TheProgressMovesOnOverBlocksGivenUpAndBlocksAReaderDoesNotHave)
{
    // A silent reader (every block retried and given up) and two models without some blocks.
    BuildSite({ Readers[0], Readers[2], Readers[6] });
    memory.SetSilent(3, true);
    explorer->btnGetConfigAllClick();
    int seen = 0; // the bar as last seen
    ASSERT_TRUE(RunUntil(
        [&] {
            EXPECT_GE(form->jobProgress->value(), seen);
            seen = form->jobProgress->value();
            return !BackupRuns();
        },
        3600000));
    EXPECT_EQ(form->jobProgress->maximum(), 3 * 27);
    EXPECT_EQ(form->jobProgress->value(), form->jobProgress->maximum());
}

TEST_F(ConfigJobsTest, ABackupAfterAddingReadersEndsWithTheFailuresAndTheLoginQuestion)
{
    BuildSite({ Readers[0] });
    alter = [](const sim::ReceivedMessage& m, std::vector<Bytes>& answer) {
        if (m.bytes[3] == MT::RequestFac)
            answer.clear();
    };
    explorer->LoginAfterBackup = 1;
    boxes.Answer(vcl::mrOk);
    boxes.Answer(vcl::mrNo);
    explorer->btnGetConfigAllClick();
    ASSERT_TRUE(RunUntil([&] { return !BackupRuns(); }, 600000));
    EXPECT_EQ(boxes.Texts(),
        (QStringList { "WARNING: There were failures in the backup operation!",
            "Do you wish to login to all readers at this time?" }));
    EXPECT_EQ(boxes.Shown()[0].kind, vcl::MsgKind::Error);
    EXPECT_EQ(explorer->LoginAfterBackup, 0);
    EXPECT_FALSE(log.contains("Job complete"));
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(explorer->tmrLoginRdrs->Enabled());
    EXPECT_TRUE(Field("Tq", "NEED_CFG").toBool()); // its facility codes were never read
}

namespace {

// Backs up every reader, reopens the tables, swaps each reader for a factory-blank one of its model and
// firmware, and gives back the memories as they were before.
struct RoundTrip {
    std::map<int, sim::ReaderConfig> before;
};

} // namespace

class ConfigRestoreTest : public ConfigJobsTest {
public:
    bool RestoreRuns() { return explorer->tmrRestore->Enabled(); }
    sim::ReaderConfigMemory& Memory() { return memory; }
    void AddRow(const QString& table, const QVariantMap& row) { Add(table, row); }
    void Alter(std::function<void(const sim::ReceivedMessage&, std::vector<Bytes>&)> change)
    {
        alter = std::move(change);
    }
    // How often the node received set messages of that type.
    long SetsOf(std::uint8_t node, int type)
    {
        return std::ranges::count_if(memory.SetMessages(node), [type](const Bytes& m) { return m[3] == type; });
    }

    RoundTrip BackUpAndSwap(const std::vector<ModelReader>& readers)
    {
        RoundTrip trip;
        BuildSite(readers);
        explorer->btnGetConfigAllClick();
        EXPECT_TRUE(RunUntil([&] { return !BackupRuns(); }, 600000));
        EXPECT_EQ(log.last(), "Job complete");
        for (ads::TAdsTable* table : { &dm->apllRdrCfg, &dm->ApllReaders })
            table->Close();
        for (const ModelReader& r : readers) {
            trip.before[r.node] = memory.Memory(r.node);
            memory.AddReader(r.node, r.model, r.firmware, r.gateway);
        }
        log.clear();
        return trip;
    }
    // The set messages on both links, in the order they arrived.
    std::vector<Bytes> SetsOnTheLines()
    {
        static const std::set<int> sets { MT::SetReaderId, MT::SetConfiguration, MT::SetInputConfig,
            MT::SetOutputConfig, MT::SetWiegand, MT::SetApb, MT::SetHolidays, MT::SetTimeZone,
            MT::SetTransactionLog, MT::SetInputPolarity, MT::SetBatteryStatus, MT::SetFac };
        std::vector<sim::ReceivedMessage> all = bus.Received();
        const std::vector<sim::ReceivedMessage> behindGateway = gatewayBus.Received();
        all.insert(all.end(), behindGateway.begin(), behindGateway.end());
        std::ranges::stable_sort(all, {}, &sim::ReceivedMessage::arrival);
        std::vector<Bytes> found;
        for (const sim::ReceivedMessage& m : all)
            if (m.bytes.size() > 3 && sets.contains(m.bytes[3]))
                found.push_back(m.bytes);
        return found;
    }
    void SetStored(const QString& reader, const QString& field, const QVariant& value)
    {
        ads::TAdsTable rows(dm->TalvexConnection, "RDRCFG.DBF");
        rows.Open();
        for (rows.First(); !rows.Eof(); rows.Next())
            if (rows.FieldByName("READER_ID").AsString().trimmed() == reader) {
                rows.Edit();
                rows.FieldByName(field).SetValue(value);
                rows.Post();
            }
    }
};

TEST_F(ConfigRestoreTest, RestoreAllAfterBackupLeavesEveryReaderAsItWasAndAsksForTheCardSend)
{
    const std::vector<ModelReader> readers { std::begin(Readers), std::end(Readers) };
    const RoundTrip trip = BackUpAndSwap(readers);
    explorer->btnRestoreRdrsClick();
    ASSERT_TRUE(RunUntil([&] { return !RestoreRuns(); }, 600000));
    EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join("|").toStdString();
    for (const ModelReader& r : readers) {
        SCOPED_TRACE(r.name);
        EXPECT_TRUE(memory.Memory(r.node) == trip.before.at(r.node));
        EXPECT_FALSE(Field(r.name, "RESTORE").toBool());
        // Every set fitted the reader's form: none was refused.
        EXPECT_FALSE(log.join("|").contains("Could not")) << log.join("|").toStdString();
    }
    EXPECT_EQ(n.cards.calls, QStringList { "SendUsersToAllReaders" });
    // Block by block across the readers, in the readers' order; holiday pages and zones of one reader
    // before the next reader.
    const std::vector<int> blockOrder { MT::SetReaderId, MT::SetConfiguration, MT::SetInputConfig,
        MT::SetOutputConfig, MT::SetWiegand, MT::SetApb, MT::SetHolidays, MT::SetTimeZone, MT::SetTransactionLog,
        MT::SetInputPolarity, MT::SetBatteryStatus, MT::SetFac };
    std::vector<std::pair<int, int>> sent; // (block, node)
    std::vector<int> holidayPages, zones; // node x 100 + page or zone
    for (const Bytes& m : SetsOnTheLines()) {
        sent.emplace_back(std::ranges::find(blockOrder, m[3]) - blockOrder.begin(), m[0]);
        if (m[3] == MT::SetHolidays)
            holidayPages.push_back(m[0] * 100 + m[2]);
        if (m[3] == MT::SetTimeZone)
            zones.push_back(m[0] * 100 + m[7]);
    }
    EXPECT_TRUE(std::ranges::is_sorted(sent)) << "blocks out of turn";
    std::vector<int> expectedPages, expectedZones;
    for (const ModelReader& r : readers) {
        for (int page : { 0, 1, 2 })
            expectedPages.push_back(r.node * 100 + page);
        expectedZones.push_back(r.node * 100);
        for (int zone = 2; zone <= 15; ++zone)
            expectedZones.push_back(r.node * 100 + zone);
    }
    EXPECT_EQ(holidayPages, expectedPages);
    EXPECT_EQ(zones, expectedZones);
    // Input polarity and battery monitoring went only to the readers behind the gateway.
    for (const auto& [block, node] : sent) {
        if (blockOrder[block] == MT::SetInputPolarity || blockOrder[block] == MT::SetBatteryStatus) {
            EXPECT_TRUE(std::ranges::any_of(readers, [&](const ModelReader& r) { return r.node == node && r.gateway; }))
                << node;
        }
    }
    EXPECT_TRUE(trip.before.at(13).battery);
    // The LM350 got no facility-code message, the QV-LPX of 2.29 no transaction log.
    for (const Bytes& m : memory.SetMessages(4))
        EXPECT_NE(m[3], MT::SetFac);
    for (const Bytes& m : memory.SetMessages(6))
        EXPECT_NE(m[3], MT::SetTransactionLog);
}

struct FailureCase {
    const char* name;
    std::function<void(ConfigRestoreTest&)> arrange;
    int answer; // to the card-restore question
    QString line; // a status line the job shows
    QStringList cards;
    std::uint8_t intact = 3; // the reader restored in full
};

class ConfigRestoreFailureTest : public ConfigRestoreTest, public ::testing::WithParamInterface<int> {
public:
    static const std::vector<FailureCase>& Cases()
    {
        static const std::vector<FailureCase> cases {
            { "refused ack", [](ConfigRestoreTest& t) { t.Memory().SetRefuseSets(5, true); }, vcl::mrYes,
                "Could not restore reader ID to Lpx199", { "SendUsersToAllReaders" } },
            { "empty holiday page",
                [](ConfigRestoreTest& t) { t.SetStored("Lpx199", "HOLIDAYS2", QByteArray()); }, vcl::mrNo,
                "Blob read failure.", {} },
            { "row without reader row",
                [](ConfigRestoreTest& t) {
                    t.AddRow("RDRCFG.DBF",
                        { { "READER_ID", "Ghost" }, { "NODE_ID", 12 }, { "LOCATION", Site }, { "RDR_TYPE", 3 },
                            { "RESTORE", true } });
                },
                vcl::mrNo, "No reader or open link for configuration row Ghost", {} },
            { "settings never acknowledged",
                [](ConfigRestoreTest& t) {
                    t.Alter([](const sim::ReceivedMessage& m, std::vector<Bytes>& answer) {
                        if (m.bytes[0] == 3 && m.bytes[3] == MT::SetConfiguration)
                            answer.clear();
                    });
                },
                vcl::mrYes, "Could not restore settings to Tq", { "SendUsersToAllReaders" }, 5 },
        };
        return cases;
    }
};

TEST_P(ConfigRestoreFailureTest, IsReportedAndAsksBeforeTheCardSend)
{
    const FailureCase& c = Cases()[GetParam()];
    SCOPED_TRACE(c.name);
    const RoundTrip trip = BackUpAndSwap({ Readers[0], Readers[2] });
    c.arrange(*this);
    boxes.Answer(c.answer);
    explorer->btnRestoreRdrsClick();
    ASSERT_TRUE(RunUntil([&] { return !RestoreRuns(); }, 600000));
    EXPECT_TRUE(log.contains(c.line)) << log.join("|").toStdString();
    EXPECT_TRUE(log.contains("WARNING: There were errors during the restore operation!"));
    EXPECT_EQ(boxes.Texts(), QStringList { "There were failures in restoring, continue with card restore?" });
    EXPECT_EQ(n.cards.calls, c.cards);
    EXPECT_TRUE(memory.Memory(c.intact) == trip.before.at(c.intact)); // the other reader is restored in full
    const std::vector<sim::ReceivedMessage> received = bus.Received();
    EXPECT_TRUE(std::ranges::none_of(received, [](const sim::ReceivedMessage& m) { return m.bytes[0] == 12; }));
    // A message is sent at most five times; only the unanswered one needed more than one.
    EXPECT_EQ(SetsOf(3, MT::SetConfiguration), GetParam() == 3 ? 5 : 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, ConfigRestoreFailureTest, ::testing::Range(0, 4));

TEST_F(ConfigRestoreTest, AcknowledgementsFromAnotherNodeOrForABlockAlreadyDoneAreIgnored)
{
    const RoundTrip trip = BackUpAndSwap({ Readers[0], Readers[2] });
    // Lpx199's first settings message is answered by Tq's node; Tq's first input configuration by a
    // settings acknowledgement, whose block is over by then. Both are resent and acknowledged properly.
    std::atomic<int> settingsTo5 = 0, inputsTo3 = 0;
    Alter([&](const sim::ReceivedMessage& m, std::vector<Bytes>& answer) {
        if (m.bytes[0] == 5 && m.bytes[3] == MT::SetConfiguration && settingsTo5++ == 0)
            answer = { { comm::PcNode, 3, MT::SetConfiguration, MT::Ack, 0, 0 } };
        if (m.bytes[0] == 3 && m.bytes[3] == MT::SetInputConfig && inputsTo3++ == 0)
            answer = { { comm::PcNode, 3, MT::SetConfiguration, MT::Ack, 0, 0 } };
    });
    explorer->btnRestoreRdrsClick();
    ASSERT_TRUE(RunUntil([&] { return !RestoreRuns(); }, 600000));
    EXPECT_EQ(SetsOf(5, MT::SetConfiguration), 2);
    EXPECT_EQ(SetsOf(3, MT::SetConfiguration), 1);
    EXPECT_EQ(SetsOf(3, MT::SetInputConfig), 2);
    EXPECT_EQ(log.count("Retry..."), 2);
    for (std::uint8_t node : { 3, 5 })
        EXPECT_TRUE(memory.Memory(node) == trip.before.at(node)) << int(node);
    EXPECT_TRUE(boxes.Texts().isEmpty());
    EXPECT_EQ(n.cards.calls, QStringList { "SendUsersToAllReaders" });
}

TEST_F(ConfigRestoreTest, AnAbortStopsAtTheNextTickAndKeepsTheMarks)
{
    BackUpAndSwap({ Readers[0], Readers[2] });
    explorer->btnRestoreRdrsClick();
    ASSERT_TRUE(RunUntil([&] { return RestoreDone[6] == 0; }, 600000)); // anti-passback running
    explorer->AbortReaderJob(ReaderJob::Restore);
    ASSERT_TRUE(RunUntil([&] { return !RestoreRuns(); }, 1000));
    EXPECT_TRUE(Field("Tq", "RESTORE").toBool());
    EXPECT_TRUE(Field("Lpx199", "RESTORE").toBool());
    EXPECT_TRUE(n.cards.calls.isEmpty());
}

TEST_F(ConfigRestoreTest, SingleReaderBackupAndRestoreLeaveStaleMarksOfOtherReadersAlone)
{
    BuildSite({ Readers[0], Readers[2] });
    // Marks an interrupted job left on the other reader are cleared, not continued.
    SetStored("Tq", "NEED_CFG", true);
    SetStored("Tq", "RESTORE", true);
    explorer->BackupSingleReader("Lpx199", 5);
    ASSERT_TRUE(RunUntil([&] { return !BackupRuns(); }, 600000));
    EXPECT_TRUE(memory.Requests(3).empty());
    EXPECT_FALSE(Field("Tq", "NEED_CFG").toBool());

    const sim::ReaderConfig before = memory.Memory(5);
    memory.AddReader(5, 3, 199, false);
    explorer->RestoreSingleReader("Lpx199", 5);
    ASSERT_TRUE(RunUntil([&] { return !RestoreRuns(); }, 600000));
    EXPECT_TRUE(memory.Memory(5) == before);
    EXPECT_TRUE(memory.SetMessages(3).empty());
    EXPECT_FALSE(Field("Tq", "RESTORE").toBool());
    EXPECT_EQ(n.cards.calls, QStringList { QString("SendUsersToReader %1 5").arg(port) });
}

// Readers of a model without facility codes on their own: their FAC block is passed over and each job runs
// to its end, for all readers and for one reader, with nothing to tell the operator.
TEST_F(ConfigRestoreTest, ReadersWithoutFacilityCodesAloneAreBackedUpAndRestoredToTheirEnd)
{
    const ModelReader second { "Lm250", 12, 2, 250 };
    const RoundTrip trip = BackUpAndSwap({ Readers[1], second });
    EXPECT_FALSE(Field("Lm", "NEED_CFG").toBool());
    EXPECT_FALSE(Field("Lm250", "NEED_CFG").toBool());
    explorer->btnRestoreRdrsClick();
    ASSERT_TRUE(RunUntil([&] { return !RestoreRuns(); }, 600000));
    EXPECT_TRUE(memory.Memory(4) == trip.before.at(4));
    EXPECT_TRUE(memory.Memory(12) == trip.before.at(12));
    EXPECT_FALSE(Field("Lm250", "RESTORE").toBool());
    EXPECT_EQ(n.cards.calls, QStringList { "SendUsersToAllReaders" });

    n.cards.calls.clear();
    log.clear();
    explorer->BackupSingleReader("Lm250", 12);
    ASSERT_TRUE(RunUntil([&] { return !BackupRuns(); }, 600000));
    EXPECT_EQ(log.last(), "Job complete");
    memory.AddReader(12, 2, 250, false);
    explorer->RestoreSingleReader("Lm250", 12);
    ASSERT_TRUE(RunUntil([&] { return !RestoreRuns(); }, 600000));
    EXPECT_TRUE(memory.Memory(12) == trip.before.at(12));
    EXPECT_EQ(n.cards.calls, QStringList { QString("SendUsersToReader %1 12").arg(port) });
    EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join("|").toStdString();
}
