// The door-state pass over the connected location's readers, the answer to a PC logon request, the
// firmware revision from configuration reports, and the lights and blinking of tmrDebug. The readers
// live in a real database in a temporary folder.
#include "PumpFixture.h"

#include "data/DataModule.h"
#include "services/SiteTreeNodes.h"
#include "platform/ads/Table.h"
#include "platform/vcl/Timer.h"
#include "support/TempFolder.h"
#include "support/OpenDataModule.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QTreeWidgetItem>

using namespace pumptest;

namespace {

// One row of READERS.DBF as AddReaders writes it: model goes to RDR_TYPE, revision to SW_REV and
// commOk to COMM_OK. The location defaults to "Main", which is the connected location's text, and
// the serial defaults to empty.
struct Reader {
    QString name;
    int node;
    int model;
    int revision;
    bool commOk;
    QString location = "Main";
    QString serial = {};
};

// Adds a real database in a temporary folder to the pump fixture, plus a connected tree item named
// "Main". Every reader added here sits on the north line.
class ReaderState : public PumpFixture {
protected:
    ReaderState()
    {
        dm = OpenDataModule(folder.path());
        // DM points into the module owned by dm, and the destructor clears it before that member
        // is destroyed.
        DM = dm.get();
        location.setText(0, "Main");
        ConnectedLocationNode = &location;
        // ShowNetMessages lets trace and notice lines reach RawDataMemo, which the tests below
        // read.
        form.ShowNetMessages = true;
    }
    ~ReaderState() override
    {
        // With no location connected the next tick ends a pass, freeing its table before the database.
        ConnectedLocationNode = nullptr;
        form.tmrUpdateRdrStateTimer();
        // Checks that the pass really ended before DM goes away, so no table is left open on it.
        EXPECT_FALSE(form.RdrStatePassActive);
        DM = nullptr;
    }

    void AddReaders(const std::vector<Reader>& readers)
    {
        // Writes through its own table on the module's connection, one Append and Post per reader.
        ads::TAdsTable table(dm->TalvexConnection, "READERS.DBF");
        table.Open();
        for (const Reader& r : readers) {
            table.Append();
            table.FieldByName("READER_ID").SetString(r.name);
            table.FieldByName("NODE_ID").SetInteger(r.node);
            table.FieldByName("LOCATION").SetString(r.location);
            table.FieldByName("RDR_TYPE").SetInteger(r.model);
            table.FieldByName("SW_REV").SetInteger(r.revision);
            table.FieldByName("COMM_OK").SetBool(r.commOk);
            // COM_HANDEL is always the north handle, so a logon arriving on south never matches
            // these rows.
            table.FieldByName("COM_HANDEL").SetInteger(north);
            // PC_LOGIN starts true for every row, so a test can see it cleared.
            table.FieldByName("PC_LOGIN").SetBool(true);
            table.FieldByName("SERIAL_NUM").SetString(r.serial);
            table.Post();
        }
    }

    QVariant ReaderField(const QString& reader, const QString& field)
    {
        ads::TAdsTable table(dm->TalvexConnection, "READERS.DBF");
        table.SetIndexName("READERS");
        table.Open();
        // Finds the row by reader name through the READERS index. A missing row gives an invalid
        // QVariant, which reads as false or 0.
        return table.FindKey({ reader }) ? table.FieldByName(field).Value() : QVariant();
    }

    // The nodes the queued Request Door State messages (type 100) went to.
    std::vector<int> DoorStateRequests()
    {
        // Queued drains the transmit ring, so each call sees only what was queued since the last
        // one. Frame offsets run four past the message's own layout: destination at 4, type at 7.
        std::vector<int> nodes;
        for (const Bytes& frame : Queued(north))
            if (frame[7] == 100)
                nodes.push_back(frame[4]);
        return nodes;
    }

    TempFolder folder;
    std::unique_ptr<TDM> dm;
    QTreeWidgetItem location;
};

// Asked: A because it is the first row, C, E and F. Skipped: B at revision 310, D with COMM_OK
// false, and G at another location.
TEST_F(ReaderState, ThePassAsksEachAnsweringReaderOnceAndGoesPastASilentOne)
{
    AddReaders({
        { "A first", 10, 1, 0, true }, // the first row is asked whatever its model
        { "B LPXE 3.10", 11, 4, 310, true }, // too old to answer
        { "C LPXE 3.11", 12, 4, 311, true },
        { "D off line", 13, 5, 0, false },
        { "E silent", 14, 5, 0, true },
        { "F", 15, 6, 0, true },
        { "G other site", 16, 6, 0, true, "Elsewhere" },
    });
    n.explorerReplies.onDoorStateReply = [&](const std::uint8_t* m) {
        // m[1] is the sender node, so only the awaited reader's reply clears the pending request.
        // Other replies leave the pass waiting.
        if (form.RdrStateRequestPending && m[1] == form.RdrStateNode)
            form.RdrStateRequestPending = false;
    };
    form.StartDoorStatePass();
    std::vector<int> asked;
    // Each round runs one pass tick, which may queue a request, then answers the request with a
    // type 101 reply and runs one pump tick to deliver it. The 40-round bound stops a pass that
    // never ends.
    for (int tick = 0; tick < 40 && form.tmrUpdateRdrState->Enabled(); ++tick) {
        form.tmrUpdateRdrStateTimer();
        for (int node : DoorStateRequests()) {
            asked.push_back(node);
            // Node 14 never answers, so the pass has to give up on it and move on. That produces
            // the memo line checked below.
            if (node != 14)
                Receive(north, PanelMessage(node, 0, 101));
        }
        Tick();
    }
    EXPECT_EQ(asked, (std::vector<int> { 10, 12, 14, 15 }));
    EXPECT_FALSE(form.RdrStatePassActive);
    EXPECT_FALSE(form.tmrUpdateRdrState->Enabled());
    // The pass reports itself done exactly once, and FillListView is the last explorer call.
    EXPECT_EQ(n.explorerReplies.calls.filter("SetDoorStatePassDone").size(), 1);
    EXPECT_TRUE(n.explorerReplies.calls.endsWith("FillListView"));
    EXPECT_TRUE(form.RawDataMemo->toPlainText().contains("No door state reply from node 14"));

    // A new pass can start.
    n.explorerReplies.calls.clear();
    form.StartDoorStatePass();
    form.tmrUpdateRdrStateTimer();
    // A new pass starts again from the first row, node 10.
    EXPECT_EQ(DoorStateRequests(), std::vector<int> { 10 });
}

TEST_F(ReaderState, PcLogonOfALoggedInReaderIsAnsweredAndCounted)
{
    AddReaders({ { "Front door", 5, 5, 0, true, "Main", "123" } });
    LogIn(north, 5);
    Receive(north, PanelMessage(5, 0, 13));
    // Two identical requests get two answers, and each one adds to PendingTransReports, which
    // reaches 2.
    Receive(north, PanelMessage(5, 0, 13));
    Tick();
    const std::vector<Bytes> answers = Queued(north);
    ASSERT_EQ(answers.size(), 2u);
    // PC Server Status to node 5: bits 7 and 6, bit 0 with the serial number.
    EXPECT_EQ(answers[0][4], 5);
    EXPECT_EQ(answers[0][10], 0xC1);
    // Byte 11 is 123, the reader's SERIAL_NUM "123".
    EXPECT_EQ(answers[0][11], 123);
    EXPECT_TRUE(form.TransReportsExpected);
    EXPECT_EQ(form.PendingTransReports, 2);
    EXPECT_EQ(form.PcLoginNode, 5);
    EXPECT_EQ(form.PcLoginPort, north);

    // Its stored transactions are then stored and acknowledged.
    Receive(north, PanelMessage(5, 1, 3));
    Tick();
    EXPECT_EQ(Queued(north), std::vector<Bytes> { AckBytes(5, 3) });
    // The Ack is queued and the pending count drops by one, from 2 to 1.
    EXPECT_EQ(form.PendingTransReports, 1);
}

TEST_F(ReaderState, PcLogonOfAReaderNotLoggedInMarksItLoggedOut)
{
    // No LogIn here, so node 5 is not in NodeLoggedIn even though the location is logged in.
    AddReaders({ { "Front door", 5, 5, 0, true } });
    form.LocationLoggedIn = true;
    form.MobileAccessOn = true;
    Receive(north, PanelMessage(5, 0, 13));
    Tick();
    EXPECT_TRUE(Queued(north).empty());
    EXPECT_FALSE(ReaderField("Front door", "PC_LOGIN").toBool());
    // SetReaderNodeState gets -1 for the reader, and MobileAccessOn has the logout mirrored to the
    // cloud.
    EXPECT_EQ(n.explorerReplies.calls, QStringList { "SetReaderNodeState -1 Front door 5" });
    EXPECT_EQ(n.cloud.calls, QStringList { "CloudSetReaderLogin Front door 0" });
}

TEST_F(ReaderState, PcLogonOnAnotherPortOrFromAnUnknownNodeIsNotAnswered)
{
    AddReaders({ { "Front door", 5, 5, 0, true } });
    // Node 5 is logged in on south, but its row names the north handle. Node 6 is logged in on
    // north but has no row. Neither request is answered.
    LogIn(south, 5);
    LogIn(north, 6);
    Receive(south, PanelMessage(5, 0, 13));
    Receive(north, PanelMessage(6, 0, 13));
    Tick();
    EXPECT_TRUE(Queued(north).empty());
    EXPECT_TRUE(Queued(south).empty());
    EXPECT_TRUE(ReaderField("Front door", "PC_LOGIN").toBool());
    EXPECT_FALSE(form.TransReportsExpected);
}

TEST_F(ReaderState, AConfigurationReportUpdatesTheStoredFirmwareRevision)
{
    AddReaders({ { "Front door", 5, 5, 300, true, "Main", "SN77" } });
    dm->ApllReaders.SetIndexName("SERIAL_NUM");
    dm->ApllReaders.Open();
    // The module's own reader table must be positioned on SN77 through the SERIAL_NUM index before
    // any report arrives.
    ASSERT_TRUE(dm->ApllReaders.FindKey({ "SN77" }));
    n.explorerReplies.serials = { "SN77" };
    form.MobileAccessOn = true;
    auto report = [&](const char* serial, int revision) {
        Bytes m = PanelMessage(5, 3, 8);
        for (int k = 0; serial[k]; ++k)
            m[4 + k] = static_cast<std::uint8_t>(serial[k]);
        m[14] = static_cast<std::uint8_t>(revision / 256);
        m[15] = static_cast<std::uint8_t>(revision % 256);
        Receive(north, m);
        Tick();
    };
    report("SN77", 412);
    EXPECT_EQ(ReaderField("Front door", "SW_REV").toInt(), 412);
    EXPECT_EQ(n.cloud.calls, QStringList { "CloudUpdateReaderFirmware" });
    report("SN77", 412); // unchanged: nothing written, nothing mirrored
    // An unknown serial changes no row and mirrors nothing, so the cloud calls stay at one.
    report("SN99", 500); // no such reader
    EXPECT_EQ(ReaderField("Front door", "SW_REV").toInt(), 412);
    EXPECT_EQ(n.cloud.calls.size(), 1);
}

TEST_F(ReaderState, TheDebugTimerShowsTraceAndLightsOnlyWithThePaneOnAndAlwaysBlinks)
{
    auto* doorStatus = form.findChild<QToolButton*>("btnDoorStatus");
    auto* rx = form.findChild<QLabel*>("pnlRx");
    // With DoorAlarmBlink set, btnDoorStatus's bold font flips on every second tick, whether the
    // pane is on or off.
    form.DoorAlarmBlink = true;
    engine.debugOn(1);

    form.ShowNetMessages = false;
    engine.AddDebugLine("first trace line");
    form.tmrDebugTimer();
    EXPECT_TRUE(doorStatus->font().bold());
    // While ShowNetMessages is off the trace line stays held; it appears once the pane is on.
    EXPECT_FALSE(form.RawDataMemo->toPlainText().contains("first trace line"));
    form.tmrDebugTimer();
    EXPECT_TRUE(doorStatus->font().bold()); // toggles every second tick

    form.ShowNetMessages = true;
    Receive(north, PanelMessage(5, 0, 76));
    form.tmrDebugTimer();
    EXPECT_FALSE(doorStatus->font().bold());
    EXPECT_TRUE(form.RawDataMemo->toPlainText().contains("first trace line"));
    // pnlRx shows red on the tick after a message arrives and green on the next tick.
    EXPECT_EQ(rx->palette().color(QPalette::Window), QColor(Qt::red));
    form.tmrDebugTimer();
    EXPECT_EQ(rx->palette().color(QPalette::Window), QColor(Qt::green));
}

} // namespace
