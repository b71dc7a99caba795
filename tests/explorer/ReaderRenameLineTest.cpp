// A reader's new name and a reader group's end told to the panels: the real engine on a loopback TCP
// line to the panel simulator, the main window's message pump routing the acknowledgements, and the
// explorer's reply time-out on the test clock.
#include "EngineOnTestClock.h"

#include "explorer/ExplForm.h"

#include "support/SettleLines.h"

#include "comm/MessageTypes.h"
#include "comm/QtEngineHost.h"
#include "comm/TQVProtocolForm.h"
#include "data/DataModule.h"
#include "data/OldLayout.h"
#include "mainwin/MainForm.h"
#include "services/NeighbourServices.h"
#include "services/SiteTreeNodes.h"
#include "sim/PanelBus.h"
#include "sim/ReaderNames.h"
#include "sim/TcpPanelSimulator.h"
#include "support/RealTimeUntil.h"
#include "support/RecordingNeighbours.h"
#include "support/TempFolder.h"
#include "support/OpenDataModule.h"

#include "platform/ads/Table.h"
#include "platform/vcl/Clock.h"
#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Timer.h"
#include "platform/vcl/Wait.h"

#include <QTreeWidgetItem>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

using namespace std::chrono_literals;

namespace {

constexpr char Password[] = "Secret1";
// The apostrophe in the site name goes through the table lookups, the tree caption and the logged
// rename text.
constexpr char Site[] = "O'Brien";

// Each test gets a fresh data folder, a real engine connected over loopback TCP to a one-line
// panel simulator, a main form and an explorer. Once the connection is up, all timers run on the
// test clock.
class ReaderRenameLineTest : public ::testing::Test {
protected:
    // The order matters here. The data module is published as DM before the forms are built. The
    // explorer is registered with Neighbours before any rename. The TCP line is opened and
    // confirmed in real time before the test clock is installed.
    ReaderRenameLineTest()
        : engine(host)
        , line(bus)
    {
        engine.InitNetworkCom();
        bus.SetPassword(Password);
        // The simulator's replies come from names. Its SetUnanswered counts let a test hold back a
        // node's acknowledgements for some number of sends, or for good.
        bus.SetResponder([this](const sim::ReceivedMessage& m) { return names.Respond(m); });
        dm = OpenDataModule(folder.path());
        DM = dm.get();
        form = std::make_unique<TQVMainForm>();
        form->ProtocolEngine = &engine;
        form->ExpPriv = PrivFull;
        explorer = std::make_unique<TQVExplForm>(*form, &engine);
        Neighbours.Explorer = explorer.get();
        Neighbours.ExplorerReplies = explorer.get();

        // The simulator's port number is passed as text. A failed open returns comm::OpenFailed,
        // which fails the test, but the constructor carries on.
        handle = engine.SetupTALVEXComOpen(Password, 0, 0, "127.0.0.1", std::to_string(line.Port()), 1, 1);
        EXPECT_NE(handle, comm::OpenFailed);
        // This is polled in real time because virtual time does not exist yet.
        EXPECT_TRUE(RealTimeUntil([&] { return engine.getTcpConnectState(handle); }));
        EXPECT_TRUE(line.WaitForConnected(10s));
        // Slot 0 is tied to this handle and to the group name "Line", the same GROUP_ID that
        // FillSite gives the readers.
        form->ConnectionSlots[0].PortHandle = handle;
        form->ConnectionSlots[0].GroupName = "Line";

        // This has to run after handle is known, because the O'Brien readers store it in
        // COM_HANDEL and the North readers store 0.
        FillSite();
        explorer->SetExplorerTableIndexes();
        // The connected location is identified by this item's caption matching Site.
        location.setText(0, Site);
        ConnectedLocationNode = &location;

        // The switch to the test clock is made only after the host's random-wait timer is off,
        // checked in real time.
        EXPECT_TRUE(RealTimeUntil([&] { return !host.RandWaitTimerEnabled(); }));
        // From here every timer and the engine's line-idle counting run on the test clock; whatever is
        // on the wire lands before virtual time moves on.
        clock = std::make_unique<vcl::TestClock>();
        RunEngineOnTestClock(engine);
        // Each settle has to succeed, so a line that never drains fails the test instead of
        // hanging silently.
        clock->SetSettle([this] { Settle(); });
        form->Timer1->SetEnabled(true);
    }
    // Member destruction starts with clock, the last member declared, so the engine's time source
    // is detached first in the body. Next the globals that point at location, explorer and the
    // data module are cleared. Then explorer is freed before the form it was built on.
    ~ReaderRenameLineTest() override
    {
        engine.TimingThread().SetTimeSource(nullptr);
        ConnectedLocationNode = nullptr;
        Neighbours = TNeighbourServices();
        explorer.reset();
        form.reset();
        DM = nullptr;
    }

    void Add(const QString& table, const QVariantMap& row) { AppendRow(dm->TalvexConnection, table, row); }
    // Both locations get the same connection group "Line", the reader group "Lobby" (numbered
    // 226), and readers Door A on node 5 and Door B on node 6. Their readers are members of Lobby
    // in GRP_RDR. Because the data is duplicated, a test can show that only the connected
    // location's rows change.
    void FillSite()
    {
        for (const char* where : { Site, "North" }) {
            Add("LOCATIONS.DBF", { { "LOCATION", where } });
            Add("GROUPS.DBF", { { "GROUP_ID", "Line" }, { "LOCATION", where }, { "GRP_NODE", 0 } });
            Add("GROUPS.DBF", { { "GROUP_ID", "Lobby" }, { "LOCATION", where }, { "GRP_NODE", 226 } });
            for (int node : { 5, 6 }) {
                const QString reader = node == 5 ? "Door A" : "Door B";
                Add("READERS.DBF",
                    { { "READER_ID", reader }, { "NODE_ID", node }, { "LOCATION", where }, { "GROUP_ID", "Line" },
                        { "RDR_IMG", 10 }, { "COMM_OK", true }, { "COM_HANDEL", where == QString(Site) ? handle : 0 } });
                Add("RDRCFG.DBF", { { "READER_ID", reader }, { "NODE_ID", node }, { "LOCATION", where } });
                Add("GRP_RDR.DBF", { { "READER_ID", reader }, { "NODE_ID", node }, { "GROUP_ID", "Lobby" }, { "LOCATION", where } });
            }
        }
    }

    void Settle() { EXPECT_TRUE(SettleLines({ &line })); }

    // Byte 3 of a received frame is compared as the message type. Frames of three bytes or fewer
    // are skipped.
    std::vector<sim::Bytes> Frames(int type)
    {
        std::vector<sim::Bytes> frames;
        for (const sim::ReceivedMessage& m : bus.Received())
            if (m.bytes.size() > 3 && m.bytes[3] == type)
                frames.push_back(m.bytes);
        return frames;
    }
    // Rows come back as "location/reader" in table order, and the tests compare that order too.
    QStringList Readers()
    {
        QStringList rows;
        ads::TAdsTable t(dm->TalvexConnection, "READERS.DBF");
        t.Open();
        for (t.First(); !t.Eof(); t.Next())
            rows << t.FieldByName("LOCATION").AsString() + "/" + t.FieldByName("READER_ID").AsString();
        return rows;
    }
    // Every field of every ACTV_LOG row is tested against the prefix, so the tests need not know
    // which column holds the text. A row with two matching fields adds two lines.
    QStringList Log(const QString& prefix)
    {
        QStringList lines;
        ads::TAdsTable t(dm->TalvexConnection, "ACTV_LOG.DBF");
        t.Open();
        for (t.First(); !t.Eof(); t.Next())
            for (int f = 0; f < t.FieldCount(); ++f)
                if (t.Fields(f).AsString().startsWith(prefix))
                    lines << t.Fields(f).AsString();
        return lines;
    }

    NeighbourScope n;
    TempFolder folder;
    comm::QtEngineHost host;
    // engine is built from host and line from bus, so both must be declared before them, as they
    // are.
    comm::TQVProtocolForm engine;
    sim::PanelBus bus;
    sim::ReaderNames names;
    sim::TcpPanelSimulator line;
    std::unique_ptr<TDM> dm;
    std::unique_ptr<TQVMainForm> form;
    std::unique_ptr<TQVExplForm> explorer;
    QTreeWidgetItem location;
    comm::PortHandle handle = 0;
    vcl::MessageBoxRecorder boxes;
    // This stays empty until the constructor has finished its real-time waits.
    std::unique_ptr<vcl::TestClock> clock;
};

// Node 5 ignores the first Set Reader ID, so the explorer resends the same frame and the second
// copy is acknowledged.
TEST_F(ReaderRenameLineTest, ARenameAcknowledgedOnTheResendIsWrittenAndLoggedOnce)
{
    names.SetUnanswered(5, 1);
    // On failure, any recorded message-box texts are printed, joined by "/".
    ASSERT_TRUE(explorer->RenameSiteItem({ 20, "Door A", "Gate", Site, 5 })) << boxes.Texts().join("/").toStdString();
    const std::vector<sim::Bytes> sent = Frames(comm::MessageType::SetReaderId);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], sent[1]);
    EXPECT_EQ(names.Name(5), "Gate");
    // Only the named reader of the connected location: the other location's Door A keeps its name.
    EXPECT_EQ(Readers(), (QStringList { "O'Brien/Gate", "O'Brien/Door B", "North/Door A", "North/Door B" }));
    // Logged once even though two frames were sent.
    EXPECT_EQ(Log("Renamed reader from"), QStringList { "Renamed reader from Door A to Gate in O'Brien" });
    EXPECT_EQ(boxes.Texts(), QStringList());
}

// Renamed twice with mobile access on: each rename goes to the cloud once, from the name the cloud
// holds to the name just stored, after the panel took it.
TEST_F(ReaderRenameLineTest, EachRenameGoesToTheCloudOnceWithTheStoredNames)
{
    // Cloud calls are recorded as text lines and compared in order.
    RecordingCloud cloud;
    Neighbours.Cloud = &cloud;
    form->MobileAccessOn = true;
    ASSERT_TRUE(explorer->RenameSiteItem({ 20, "Door A", "Gate", Site, 5 }))
        << boxes.Texts().join("/").toStdString();
    ASSERT_TRUE(explorer->RenameSiteItem({ 20, "Gate", "Porch", Site, 5 }))
        << boxes.Texts().join("/").toStdString();
    EXPECT_EQ(names.Name(5), "Porch");
    EXPECT_EQ(cloud.calls,
        (QStringList { "CloudRenameReader O'Brien Door A Gate", "CloudRenameReader O'Brien Gate Porch" }));
    // The panel refuses a third: the cloud hears nothing of it.
    names.SetUnanswered(5, sim::ReaderNames::NeverAnswer);
    EXPECT_FALSE(explorer->RenameSiteItem({ 20, "Porch", "Yard", Site, 5 }));
    EXPECT_EQ(cloud.calls.size(), 2);
    // Cleared so that Neighbours does not keep a pointer to this stack object.
    Neighbours.Cloud = nullptr;
}

TEST_F(ReaderRenameLineTest, ARenameNeverAcknowledgedIsSentSixTimesThreeSecondsApartAndChangesNothing)
{
    // Node 5 never acknowledges this rename.
    names.SetUnanswered(5, sim::ReaderNames::NeverAnswer);
    const std::int64_t start = clock->Elapsed();
    EXPECT_FALSE(explorer->RenameSiteItem({ 20, "Door A", "Gate", Site, 5 }));
    const std::vector<sim::Bytes> sent = Frames(comm::MessageType::SetReaderId);
    ASSERT_EQ(sent.size(), 6u);
    for (const sim::Bytes& frame : sent)
        EXPECT_EQ(frame, sent[0]);
    // Byte 0 addresses node 5, and the new name starts at byte 6.
    EXPECT_EQ(sent[0][0], 5);
    EXPECT_EQ(std::string(sent[0].begin() + 6, sent[0].begin() + 10), "Gate");
    // Six waits of 31 ticks of 100 ms each.
    EXPECT_GE(clock->Elapsed() - start, 6 * 3100);
    // The window allows less than one second beyond the six waits.
    EXPECT_LT(clock->Elapsed() - start, 6 * 3100 + 1000);
    EXPECT_EQ(Readers(), (QStringList { "O'Brien/Door A", "O'Brien/Door B", "North/Door A", "North/Door B" }));
    EXPECT_EQ(Log("Renamed reader from"), QStringList());
    EXPECT_EQ(boxes.Texts(), QStringList { "Could not rename reader, possible connection loss" });
    ASSERT_EQ(form->WarningCount, 1);
    EXPECT_EQ(form->WarningList[0], "Error changing reader name, node did not respond!");

    // The next rename starts again with five resends.
    names.SetUnanswered(5, 0);
    boxes.Clear();
    // The count is seven: the six earlier frames plus one frame answered at the first try.
    EXPECT_TRUE(explorer->RenameSiteItem({ 20, "Door A", "Gate", Site, 5 }));
    EXPECT_EQ(Frames(comm::MessageType::SetReaderId).size(), 7u);
}

// Deleting Lobby at O'Brien sends one group-control message to each of its two readers.
TEST_F(ReaderRenameLineTest, AReaderGroupDeletedInTheConnectedLocationTellsEachMemberOnce)
{
    ASSERT_TRUE(explorer->DeleteExplorerItem("Lobby", ReaderGroupNodeKind, 0, LocationNodeKind, "", Site, false));
    // Virtual time moves 2 s forward, then the test waits in real time for both messages on the
    // bus.
    clock->Advance(2000);
    ASSERT_TRUE(bus.WaitForMessages(2, 10s));
    const std::vector<sim::Bytes> sent = Frames(comm::MessageType::GroupControl);
    ASSERT_EQ(sent.size(), 2u);
    // Byte 0 is the addressed node: 5 first, then 6.
    EXPECT_EQ(sent[0][0], 5);
    EXPECT_EQ(sent[1][0], 6);
    // The group left by its number, the other location's group untouched.
    ads::TAdsTable rows(dm->TalvexConnection, "GRP_RDR.DBF");
    rows.Open();
    // Four membership rows existed, two per location, and only North's two remain.
    EXPECT_EQ(rows.RecordCount(), 2);
    for (rows.First(); !rows.Eof(); rows.Next())
        EXPECT_EQ(rows.FieldByName("LOCATION").AsString(), "North");
}

} // namespace
