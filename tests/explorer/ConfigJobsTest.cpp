// The configuration backup and restore with the real main window, explorer and engine against simulated
// readers with their configuration memory on loopback TCP. Every timer runs on the test clock; after each
// step of virtual time the line settles in real time.
#include "explorer/ExplForm.h"
#include "explorer/ReaderJobs.h"

#include "comm/MessageTypes.h"
#include "comm/QtEngineHost.h"
#include "comm/TQVProtocolForm.h"
#include "data/DataModule.h"
#include "data/OldLayout.h"
#include "mainwin/MainForm.h"
#include "services/NeighbourServices.h"
#include "services/NodeTables.h"
#include "services/SiteTreeNodes.h"
#include "sim/ReaderConfigMemory.h"
#include "sim/TcpPanelSimulator.h"
#include "support/RecordingNeighbours.h"
#include "support/TempFolder.h"
#include "widgets/JobDialog.h"

#include "platform/ads/Table.h"
#include "platform/vcl/Clock.h"
#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Timer.h"
#include "platform/vcl/Wait.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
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

constexpr char Password[] = "Secret1";
constexpr char Site[] = "Main";

struct ModelReader {
    const char* name;
    std::uint8_t node;
    std::uint8_t model;
    std::uint16_t firmware;
};

// One reader of each model family, the QV-LPX on both sides of each firmware threshold.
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
};

class ConfigJobsTest : public ::testing::Test {
protected:
    ConfigJobsTest()
        : engine(host)
        , link(bus)
    {
        bus.SetPassword(Password);
        bus.SetResponder(
            [this](const sim::ReceivedMessage& m) { return memory.Answer(m).value_or(std::vector<Bytes> {}); });
        NodeHeardFrom.ClearAll();
        engine.InitNetworkCom();
        dm = std::make_unique<TDM>();
        for (ads::TAdsConnection* c : { &dm->AdsDictionary1, &dm->TalvexConnection, &dm->AdsConnectProc, &dm->adsFreeCon })
            c->SetConnectPath(folder.path());
        dm->DeliverDictionary();
        dm->TalvexConnection.SetUsername(ads::kAdministratorUser);
        dm->TalvexConnection.Connect();
        DM = dm.get();
        form = std::make_unique<TQVMainForm>();
        form->ProtocolEngine = &engine;
        form->ExpPriv = form->UserPriv = form->TransPriv = form->MiscPriv = PrivFull;
        form->OperatorGroup = "Guards";
        dm->Session = form.get();
        dialog = std::make_unique<TfrmTagUpdateWait>(form.get(), form.get());
        frmTagUpdateWait = dialog.get();
        QTextDocument* lines = dialog->MemoStatus->document();
        QObject::connect(lines, &QTextDocument::contentsChange, [this, lines](int position, int, int added) {
            const QString line = lines->firstBlock().text();
            if (position == 0 && added > 0 && !line.isEmpty())
                log << line;
        });
        explorer = std::make_unique<TQVExplForm>(*form, &engine);
        Neighbours.Explorer = explorer.get();
        Neighbours.ExplorerReplies = explorer.get();
        form->BindExplorerActions(*explorer);
    }
    ~ConfigJobsTest() override
    {
        engine.TimingThread().SetTimeSource(nullptr);
        clock.reset();
        explorer.reset();
        ConnectedLocationNode = SelectedLocationNode = SelectedTreeNode = ListColumnsNode = nullptr;
        frmTagUpdateWait = nullptr;
        dialog.reset();
        form.reset();
        DM = nullptr;
    }

    void Add(const QString& table, const QVariantMap& row) { AppendRow(dm->TalvexConnection, table, row); }

    // The site with its readers in READERS and RDRCFG, each with a seeded memory in the simulator.
    void BuildSite(const std::vector<ModelReader>& readers, bool seeded = true)
    {
        Add("LOCATIONS.DBF", { { "LOCATION", Site }, { "AUTO_LOGIN", false } });
        Add("GROUPS.DBF", { { "GROUP_ID", "Line" }, { "LOCATION", Site }, { "GRP_NODE", 0 } });
        const comm::PortHandle handle
            = engine.SetupTALVEXComOpen(Password, 0, 0, "127.0.0.1", std::to_string(link.Port()), 1, 1);
        EXPECT_TRUE(vcl::WaitUntil([&] { return engine.getTcpConnectState(handle); }, 10000));
        EXPECT_TRUE(link.WaitForConnected(10s));
        port = handle;
        form->ConnectionSlots[0].PortHandle = handle;
        form->ConnectionSlots[0].GroupName = "Line";
        for (const ModelReader& r : readers) {
            Add("READERS.DBF",
                { { "READER_ID", r.name }, { "NODE_ID", r.node }, { "LOCATION", Site }, { "GROUP_ID", "Line" },
                    { "RDR_IMG", 10 }, { "COMM_OK", true }, { "COM_HANDEL", int(handle) },
                    { "SERIAL_NUM", QString::number(100 + r.node) }, { "RDR_TYPE", r.model },
                    { "SW_REV", r.firmware } });
            Add("RDRCFG.DBF",
                { { "READER_ID", r.name }, { "NODE_ID", r.node }, { "LOCATION", Site }, { "RDR_TYPE", r.model } });
            std::optional<sim::ReaderConfig> seed;
            if (seeded)
                seed = sim::ReaderConfigMemory::Seeded(r.model, r.firmware, r.node);
            memory.AddReader(r.node, r.model, r.firmware, false, seed);
        }
        explorer->LastSlotIndex_ = 0;
        explorer->OpenGroupCount_ = 1;
        explorer->SetExplorerTableIndexes();
        form->BuildExplorerTree();
        ConnectedLocationNode = SelectedLocationNode = explorer->FindLocationNode(Site);
        explorer->LocationFilter = Site;
        EXPECT_TRUE(vcl::WaitUntil([&] { return !host.RandWaitTimerEnabled(); }, 10000));
        clock = std::make_unique<vcl::TestClock>();
        engine.TimingThread().SetTimeSource(
            [] { return std::chrono::steady_clock::time_point(std::chrono::milliseconds(vcl::TickCount())); });
        form->Timer1->SetEnabled(true);
    }

    void Settle()
    {
        const auto giveUp = std::chrono::steady_clock::now() + 5s;
        auto quietSince = std::chrono::steady_clock::now();
        auto seen = std::make_tuple(link.SentBytes(), link.SettledBytes(), bus.RawReceived().size());
        while (std::chrono::steady_clock::now() < giveUp) {
            vcl::ProcessMessages();
            const auto now = std::make_tuple(link.SentBytes(), link.SettledBytes(), bus.RawReceived().size());
            const bool settled = std::get<1>(now) == std::get<2>(now);
            if (now != seen || !settled) {
                seen = now;
                quietSince = std::chrono::steady_clock::now();
            } else if (std::chrono::steady_clock::now() - quietSince >= 2ms) {
                return;
            }
            std::this_thread::sleep_for(100us);
        }
    }
    bool RunUntil(const std::function<bool()>& done, std::int64_t limit)
    {
        const std::int64_t end = clock->Elapsed() + limit;
        while (!done()) {
            if (clock->Elapsed() >= end)
                return false;
            clock->Advance(20);
            Settle();
        }
        return true;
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

    TempFolder folder;
    NeighbourScope n;
    vcl::MessageBoxRecorder boxes;
    comm::QtEngineHost host;
    comm::TQVProtocolForm engine;
    sim::PanelBus bus;
    sim::ReaderConfigMemory memory;
    sim::TcpPanelSimulator link;
    comm::PortHandle port = 0;
    std::unique_ptr<TDM> dm;
    std::unique_ptr<TQVMainForm> form;
    std::unique_ptr<TfrmTagUpdateWait> dialog;
    std::unique_ptr<TQVExplForm> explorer;
    std::unique_ptr<vcl::TestClock> clock;
    QStringList log;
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
            memory.AddReader(r.node, r.model, r.firmware, false);
        }
        log.clear();
        return trip;
    }
    // The types of the set messages on the whole line, in the order they were received.
    std::vector<int> SetsOnTheLine()
    {
        static const std::set<int> sets { MT::SetReaderId, MT::SetConfiguration, MT::SetInputConfig,
            MT::SetOutputConfig, MT::SetWiegand, MT::SetApb, MT::SetHolidays, MT::SetTimeZone,
            MT::SetTransactionLog, MT::SetInputPolarity, MT::SetBatteryStatus, MT::SetFac };
        std::vector<int> types;
        for (const sim::ReceivedMessage& m : bus.Received())
            if (m.bytes.size() > 3 && sets.contains(m.bytes[3]))
                types.push_back(m.bytes[3]);
        return types;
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
    // Block by block across the readers: all reader IDs first, the facility codes last.
    const std::vector<int> line = SetsOnTheLine();
    ASSERT_FALSE(line.empty());
    std::size_t lastId = 0, firstSettings = line.size();
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == MT::SetReaderId)
            lastId = i;
        if (line[i] == MT::SetConfiguration && i < firstSettings)
            firstSettings = i;
    }
    EXPECT_LT(lastId, firstSettings);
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
    EXPECT_TRUE(memory.Memory(3) == trip.before.at(3)); // the other reader is restored in full
    const std::vector<sim::ReceivedMessage> received = bus.Received();
    EXPECT_TRUE(std::ranges::none_of(received, [](const sim::ReceivedMessage& m) { return m.bytes[0] == 12; }));
}

INSTANTIATE_TEST_SUITE_P(Cases, ConfigRestoreFailureTest, ::testing::Range(0, 3));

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
