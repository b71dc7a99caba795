// Readers dropped on reader groups, access groups and silent readers, IN/OUT from the panel dialogs and
// new bus addresses: the real engine on a loopback TCP line to the simulated readers, the main window's
// message pump routing their answers, every wait on the test clock.
#include "DoorLineFixture.h"
#include "GroupControlBytes.h"
#include "support/SettleLines.h"
#include "support/SqliteRows.h"
#include "SiteIntegrity.h"

#include "comm/Crc16.h"
#include "comm/NetMessage.h"
#include "sim/ReaderGroups.h"
#include "sim/SimReaders.h"
#include "texts/LangStrings.h"

#include "platform/ads/Schema.h"


namespace {

namespace MT = comm::MessageType;

// Four simulated devices (nodes 5, 6, 7 and 12, serials S5, S6, S7, NEW12) share one line, and
// only the group simulator answers them. The site tables give IN Readers address 224, OUT Readers
// 225, reader group Annex 227 and access group Staff time zone 3; these addresses are the ones the
// Group Control frames carry.
class ReaderGroupDropsTest : public DoorLineFixture {
protected:
    void SetUp() override
    {
        DoorLineFixture::SetUp();
        // Every device holds the same password value, so each Group Control the engine builds from
        // Password matches what the simulated readers check.
        const std::uint16_t password = comm::NetworkPasswordValueOf(Password);
        // NEW12 at node 12 has no READERS row here; ReaderReplacementTest adds one. All four
        // devices report model 4, firmware 320, reader number 2 and panel serial PNEW, which are
        // the values the replacement test later expects in the kept READERS row.
        for (auto [node, serial] : { std::pair { 5, "S5" }, { 6, "S6" }, { 7, "S7" }, { 12, "NEW12" } })
            devices.Add({ .node = static_cast<std::uint8_t>(node), .serial = serial, .model = 4, .firmware = 320,
                .readerNumber = 2, .name = {}, .panelSerial = "PNEW", .passwordValue = password });
        // Each received message goes to the group simulator. Messages it does not answer get an
        // empty reply list, so a dropped or ignored frame looks like silence to the engine.
        // handled counts every message passed to the responder, answered or not.
        bus.SetResponder([this](const sim::ReceivedMessage& message) {
            std::vector<sim::Bytes> answers = groups.Answer(message).value_or(std::vector<sim::Bytes> {});
            ++handled;
            return answers;
        });
        Add("GROUPS.DBF", { { "GROUP_ID", "IN Readers" }, { "LOCATION", Site }, { "GRP_NODE", 224 } });
        Add("GROUPS.DBF", { { "GROUP_ID", "OUT Readers" }, { "LOCATION", Site }, { "GRP_NODE", 225 } });
        Add("GROUPS.DBF", { { "GROUP_ID", "Annex" }, { "LOCATION", Site }, { "GRP_NODE", 227 } });
        Add("USRGROUPS.DBF", { { "GROUP_ID", "Staff" }, { "LOCATION", Site }, { "TIME_ZONE", 3 } });
        // The serials make the fixture's READERS rows for nodes 5 to 7 match the simulated devices
        // by serial.
        for (int node : { 5, 6, 7 })
            dm->TalvexConnection.Execute("UPDATE READERS SET SERIAL_NUM = ? WHERE NODE_ID = ?", { QString("S%1").arg(node), node });
        // Pins NODE_ID on the fixture's existing membership rows of Door 5 and Door 6, so that
        // Column and Members report node numbers that match the devices.
        dm->TalvexConnection.Execute("UPDATE GRP_RDR SET NODE_ID = 5 WHERE READER_ID = 'Door 5'");
        dm->TalvexConnection.Execute("UPDATE GRP_RDR SET NODE_ID = 6 WHERE READER_ID = 'Door 6'");
        // Door 6 starts with an IN Readers row while its device holds no group. The move-to-OUT
        // tests rely on that row being present.
        Add("GRP_RDR.DBF", { { "READER_ID", "Door 6" }, { "GROUP_ID", "IN Readers" }, { "LOCATION", Site }, { "NODE_ID", 6 } });
        // Configuration rows for Door 5 to Door 7. Door 8 gets one at node 8, where no simulated
        // device answers.
        for (int node : { 5, 6, 7 })
            Add("RDRCFG.DBF", { { "READER_ID", QString("Door %1").arg(node) }, { "NODE_ID", node }, { "LOCATION", Site } });
        Add("RDRCFG.DBF", { { "READER_ID", "Door 8" }, { "NODE_ID", 8 }, { "LOCATION", Site } });
        // Tables the code under test reads or writes. ACTV_LOG is also what Log reads back.
        for (const char* table : { "ACTV_LOG", "VIDEOCOM", "TZONE", "HOLIDAYS", "CARDUS2" })
            ads::EnsureTable(dm->TalvexConnection, table);
        dm->TalvexConnection.NoteWrite();
        // The access group drop test reads form->ReminderText, which this setting allows to be
        // filled.
        form->ShowWarningsReminders = true;
        // Several frames go out per wait here: virtual time moves on only over a quiet line.
        clock->SetSettle([this] { EXPECT_TRUE(SettleLines({ &converter })); });
        // The tree is built only after all table writes, so its group nodes show the rows added
        // above.
        Rebuild();
    }

    // Call this again after any direct table change; Members reads the tree, not the tables, so it
    // sees edits only after a rebuild.
    void Rebuild()
    {
        form->BuildExplorerTree();
        ConnectedLocationNode = SelectedLocationNode = explorer->FindLocationNode(Site);
        Select(explorer->FindLocationNode(Site));
    }

    // A dragged reader of the site, as the main window's drop handlers describe it.
    void Drag(const QString& reader, int node, int image = 20, const QString& location = Site)
    {
        // Sets the drag state that the next DropReadersOnNode reads, so every drop must follow a
        // Drag. The image defaults to 20 and the location to Site.
        explorer->SetCurrentReader(reader, image, LoggedInStateImage, node, location);
    }

    // Whole frames, CRC included, in the order the bus received them, filtered on the message type
    // byte at index 3. The size check skips frames too short to have that byte.
    std::vector<sim::Bytes> Frames(int type) const
    {
        std::vector<sim::Bytes> out;
        for (const sim::ReceivedMessage& m : bus.Received())
            if (m.bytes.size() > 3 && m.bytes[3] == type)
                out.push_back(m.bytes);
        return out;
    }
    // Drops the two trailing CRC bytes so a frame can be compared with GroupControlWithoutCrc. The
    // frame must be at least two bytes long.
    static sim::Bytes WithoutCrc(sim::Bytes m)
    {
        m.resize(m.size() - 2);
        return m;
    }

    QList<QStringList> Rows(const QString& sql) { return SqliteRows(dm->TalvexConnection, sql); }
    // Each row becomes one string joined by '|'. For example, a row READER_ID Door 5 and NODE_ID 5
    // becomes "Door 5|5".
    QStringList Column(const QString& sql)
    {
        QStringList out;
        for (const QStringList& row : Rows(sql))
            out << row.join("|");
        return out;
    }
    // Reads the first field of the first row. With no rows the defaults give an empty string, so
    // the count is 0.
    int Count(const QString& sql) { return Rows(sql).value(0).value(0).toInt(); }
    // Action lines of ACTV_LOG in insertion order (rowid), keeping only those that start with
    // prefix.
    QStringList Log(const QString& prefix)
    {
        QStringList lines;
        for (const QString& action : Column("SELECT ACTION FROM ACTV_LOG ORDER BY rowid"))
            if (action.startsWith(prefix))
                lines << action;
        return lines;
    }
    // Reader names under a group node of the site tree.
    QStringList Members(const QString& group, int kind = ReaderGroupNodeKind)
    {
        QStringList names;
        if (QTreeWidgetItem* node = explorer->FindLocationChildNode(group, kind, Site))
            for (int i = 0; i < node->childCount(); ++i)
                names << QString("%1@%2").arg(node->child(i)->text(0)).arg(NodeDataValue(node->child(i)));
        return names;
    }

    sim::SimReaders devices;
    sim::ReaderGroups groups { devices };
};

// ---- Reader groups ----

TEST_F(ReaderGroupDropsTest, AJoinAcknowledgedOnTheThirdAttemptWritesOneRowAndOneLogLine)
{
    // The first two Group Controls to node 5 go unanswered and the third is acknowledged. So three
    // identical join frames are expected, and yet only one row, log line and tree node.
    groups.SetUnanswered(5, 2);
    Drag("Door 5", 5);
    explorer->DropReadersOnNode("Annex", ReaderGroupNodeKind, Site, 227);

    const std::vector<sim::Bytes> sent = Frames(MT::GroupControl);
    ASSERT_EQ(sent.size(), 3u);
    for (const sim::Bytes& frame : sent)
        EXPECT_EQ(WithoutCrc(frame), GroupControlWithoutCrc(5, 227, true, Password));
    EXPECT_EQ(groups.Groups("S5"), (std::set<int> { 227 }));
    EXPECT_EQ(Column("SELECT READER_ID, NODE_ID FROM GRP_RDR WHERE GROUP_ID = 'Annex'"), QStringList { "Door 5|5" });
    EXPECT_EQ(Log("Reader '"), QStringList { "Reader 'Door 5' Added to Group 'Annex'." });
    EXPECT_EQ(Members("Annex"), QStringList { "Door 5@5" });
    EXPECT_EQ(boxes.Texts(), QStringList());
}

TEST_F(ReaderGroupDropsTest, AJoinNeverAcknowledgedIsSentFourTimes400MsApartAndWritesNothing)
{
    // Node 5 never acknowledges. The engine sends four times; with 400 ms between attempts the
    // test clock must advance at least 1600 ms and less than 2000 ms.
    groups.SetUnanswered(5, sim::ReaderGroups::NeverAnswer);
    Drag("Door 5", 5);
    const std::int64_t start = clock->Elapsed();
    explorer->DropReadersOnNode("Annex", ReaderGroupNodeKind, Site, 227);
    EXPECT_EQ(Frames(MT::GroupControl).size(), 4u);
    EXPECT_GE(clock->Elapsed() - start, 4 * 400);
    EXPECT_LT(clock->Elapsed() - start, 4 * 400 + 400);
    // The operator gets message 4709, and nothing is written to the table, the log or the tree.
    EXPECT_EQ(boxes.Texts(), QStringList { LoadLangString(4709) });
    EXPECT_EQ(Count("SELECT COUNT(*) FROM GRP_RDR WHERE GROUP_ID = 'Annex'"), 0);
    EXPECT_EQ(Log("Reader '"), QStringList());
    EXPECT_EQ(Members("Annex"), QStringList());
}

TEST_F(ReaderGroupDropsTest, AReaderMovedFromInToOutKeepsOneRowAndOneNode)
{
    // Pre-answers the confirmation box with Yes. Message 181 is the one expected to be shown for
    // the move.
    boxes.Answer(vcl::mrYes);
    Drag("Door 6", 6);
    explorer->DropReadersOnNode("OUT Readers", ReaderGroupNodeKind, Site, 225);
    EXPECT_EQ(boxes.Texts(), QStringList { LoadLangString(181) });
    EXPECT_EQ(Column("SELECT GROUP_ID FROM GRP_RDR WHERE READER_ID = 'Door 6' AND GROUP_ID LIKE '%Readers'"),
        QStringList { "OUT Readers" });
    EXPECT_EQ(Members("IN Readers"), QStringList());
    EXPECT_EQ(Members("OUT Readers"), QStringList { "Door 6@6" });
    const std::vector<sim::Bytes> sent = Frames(MT::GroupControl);
    ASSERT_EQ(sent.size(), 2u);
    // The panel must leave IN (224) before it joins OUT (225); the frame order is checked, not
    // just the final membership.
    EXPECT_EQ(WithoutCrc(sent[0]), GroupControlWithoutCrc(6, 224, false, Password));
    EXPECT_EQ(WithoutCrc(sent[1]), GroupControlWithoutCrc(6, 225, true, Password));
}

TEST_F(ReaderGroupDropsTest, AnAccessGroupDropWritesTheGroupsZoneAndSendsNothing)
{
    // Access groups live only in the tables. The new USRGRPRDR row copies Staff's TIME_ZONE 3, and
    // the bus receives nothing at all.
    Drag("Door 7", 7);
    explorer->DropReadersOnNode("Staff", AccessGroupNodeKind, Site, 0);
    EXPECT_EQ(Column("SELECT READER_ID, NODE_ID, TIME_ZONE FROM USRGRPRDR WHERE GROUP_ID = 'Staff'"),
        QStringList { "Door 7|7|3" });
    EXPECT_TRUE(bus.Received().empty());
    EXPECT_EQ(form->ReminderText, LoadLangString(185));
    EXPECT_EQ(Log("Reader '"), QStringList { "Reader 'Door 7' Added to Access Group 'Staff'." });
    // The filter keeps only children whose names contain "Door".
    EXPECT_EQ(Members("Staff", AccessGroupNodeKind).filter("Door"), QStringList { "Door 7@7" });
}

TEST_F(ReaderGroupDropsTest, RefusedDropsSendAndChangeNothing)
{
    // Each case sets the operator's privilege and the drag origin, then drops on target with kind.
    // It expects exactly one box with text. Privilege 2 combined with operator group Viewers
    // yields message 4117 followed by the group sentence.
    struct Case {
        const char* what;
        QString reader;
        int node;
        QString from;
        QString target;
        int kind;
        int priv;
        QString text;
    };
    const Case cases[] = {
        { "across locations", "Door 5", 5, "Elsewhere", "Annex", ReaderGroupNodeKind, PrivFull, LoadLangString(177) },
        { "connection group", "Door 5", 5, Site, "Line", ConnectionGroupNodeKind, PrivFull, LoadLangString(4449) },
        { "already a member", "Door 5", 5, Site, "Lobby", ReaderGroupNodeKind, PrivFull, LoadLangString(182) },
        { "answering reader", "Door 5", 5, Site, "Door 7", 20, PrivFull, LoadLangString(190) },
        { "view-only operator", "Door 5", 5, Site, "Annex", ReaderGroupNodeKind, 2,
            LoadLangString(4117) + "Viewers' group do not have access to 'Drag and Drop'." },
    };
    // Snapshot of both membership tables. After all refused cases they must be unchanged and the
    // bus must be empty.
    const QStringList before = Column("SELECT * FROM GRP_RDR ORDER BY rowid") + Column("SELECT * FROM USRGRPRDR");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.Clear();
        form->ExpPriv = c.priv;
        form->OperatorGroup = "Viewers";
        Drag(c.reader, c.node, 20, c.from);
        explorer->DropReadersOnNode(c.target, c.kind, Site, 7);
        EXPECT_EQ(boxes.Texts(), QStringList { c.text });
    }
    EXPECT_TRUE(bus.Received().empty());
    EXPECT_EQ(Column("SELECT * FROM GRP_RDR ORDER BY rowid") + Column("SELECT * FROM USRGRPRDR"), before);
}

// None, then In, then Out, then None again, as the panel dialog's reader type sends them: the panel leaves
// the other fixed group before it joins one, whether or not a membership row said it was in it.
TEST_F(ReaderGroupDropsTest, InOrOutFromThePanelDialogLeavesTheOtherGroupThenJoins)
{
    // Group 0 stands for None. Door 7 starts with no row and no panel group, yet In still sends a
    // leave for 225 before the join for 224.
    struct Step {
        int group;
        std::vector<std::pair<int, bool>> frames; // group address, join
        QStringList rows;
    } steps[] = {
        { 224, { { 225, false }, { 224, true } }, { "IN Readers" } },
        { 225, { { 224, false }, { 225, true } }, { "OUT Readers" } },
        { 0, { { 224, false }, { 225, false } }, {} },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.group);
        // Clearing per step makes Frames return only this step's Group Controls.
        bus.Clear();
        explorer->SetReaderInOutGroup(handle, step.group, "Door 7", 7, 20);
        Run(500);
        const std::vector<sim::Bytes> sent = Frames(MT::GroupControl);
        ASSERT_EQ(sent.size(), step.frames.size());
        for (std::size_t i = 0; i < sent.size(); ++i)
            EXPECT_EQ(WithoutCrc(sent[i]), GroupControlWithoutCrc(7, step.frames[i].first, step.frames[i].second, Password)) << i;
        EXPECT_EQ(Column("SELECT GROUP_ID FROM GRP_RDR WHERE READER_ID = 'Door 7' AND GROUP_ID LIKE '%Readers'"),
            step.rows);
        EXPECT_EQ(Members("IN Readers").contains("Door 7@7"), step.rows.contains("IN Readers"));
        EXPECT_EQ(Members("OUT Readers").contains("Door 7@7"), step.rows.contains("OUT Readers"));
        const std::set<int> held = groups.Groups("S7");
        // With no row the device must hold neither 224 nor 225; with one row it must hold exactly
        // one of them.
        EXPECT_EQ(held.count(224) + held.count(225), step.rows.size());
    }
    EXPECT_TRUE(boxes.Texts().isEmpty());

    // Door 6 has a row in IN Readers: Out removes it, the panel leaves 224 first.
    bus.Clear();
    // Door 6's IN Readers row from SetUp must be replaced by OUT, not added to.
    explorer->SetReaderInOutGroup(handle, 225, "Door 6", 6, 20);
    Run(500);
    EXPECT_EQ(Members("IN Readers"), QStringList());
    EXPECT_EQ(Members("OUT Readers"), QStringList { "Door 6@6" });
    std::vector<sim::Bytes> sent = Frames(MT::GroupControl);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(WithoutCrc(sent[0]), GroupControlWithoutCrc(6, 224, false, Password));
    EXPECT_EQ(WithoutCrc(sent[1]), GroupControlWithoutCrc(6, 225, true, Password));

    // A reader that never confirms gets no row, and the operator is told.
    groups.SetUnanswered(5, sim::ReaderGroups::NeverAnswer);
    // No Run follows; the table and the box are checked straight after the call returns.
    explorer->SetReaderInOutGroup(handle, 224, "Door 5", 5, 20);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM GRP_RDR WHERE READER_ID = 'Door 5' AND GROUP_ID LIKE '%Readers'"), 0);
    ASSERT_EQ(boxes.Texts().size(), 1);
    EXPECT_TRUE(boxes.Texts()[0].contains("Door 5"));

    // A location that has lost its OUT Readers group: the operator is told, and the panel is sent nothing.
    dm->TalvexConnection.Execute("DELETE FROM GROUPS WHERE GRP_NODE = 225");
    dm->TalvexConnection.NoteWrite();
    boxes.Clear();
    bus.Clear();
    explorer->SetReaderInOutGroup(handle, 225, "Door 7", 7, 20);
    Run(500);
    EXPECT_EQ(boxes.Texts(), QStringList { LoadLangString(183) });
    EXPECT_TRUE(Frames(MT::GroupControl).empty());
}

// ---- Replacing a silent reader ----

class ReaderReplacementTest : public ReaderGroupDropsTest {
protected:
    // The old reader at node 9 (type 3, SW_REV 230, COMM_OK false) is in Lobby, IN Readers and
    // Staff. The new one at node 12 (type 4, SW_REV 320, matching the NEW12 device) is in OUT
    // Readers and Staff.
    void SetUp() override
    {
        ReaderGroupDropsTest::SetUp();
        // The old reader at node 9 no longer answers; the new device answers at node 12 on the same link.
        Add("READERS.DBF",
            { { "READER_ID", "Old Door" }, { "NODE_ID", 9 }, { "LOCATION", Site }, { "GROUP_ID", "Line" },
                { "RDR_IMG", 10 }, { "COMM_OK", false }, { "COM_HANDEL", handle }, { "RDR_TYPE", 3 },
                { "SW_REV", 230 }, { "SERIAL_NUM", "OLD9" }, { "PANEL_SN", "POLD" }, { "RDR_NUM", 1 } });
        Add("READERS.DBF",
            { { "READER_ID", "New Door" }, { "NODE_ID", 12 }, { "LOCATION", Site }, { "GROUP_ID", "Line" },
                { "RDR_IMG", 10 }, { "COMM_OK", true }, { "COM_HANDEL", handle }, { "RDR_TYPE", 4 },
                { "SW_REV", 320 }, { "SERIAL_NUM", "NEW12" }, { "PANEL_SN", "PNEW" }, { "RDR_NUM", 2 } });
        for (auto [reader, node] : { std::pair { "Old Door", 9 }, { "New Door", 12 } }) {
            Add("RDRCFG.DBF", { { "READER_ID", reader }, { "NODE_ID", node }, { "LOCATION", Site }, { "RDR_TYPE", node == 9 ? 3 : 4 } });
            Add("USRGRPRDR.DBF", { { "READER_ID", reader }, { "NODE_ID", node }, { "LOCATION", Site }, { "GROUP_ID", "Staff" } });
        }
        for (const char* group : { "Lobby", "IN Readers" })
            Add("GRP_RDR.DBF", { { "READER_ID", "Old Door" }, { "NODE_ID", 9 }, { "LOCATION", Site }, { "GROUP_ID", group } });
        Add("GRP_RDR.DBF", { { "READER_ID", "New Door" }, { "NODE_ID", 12 }, { "LOCATION", Site }, { "GROUP_ID", "OUT Readers" } });
        // Rows of the fixture's reader groups that name no reader of the site.
        dm->TalvexConnection.Execute("DELETE FROM GRP_RDR WHERE READER_ID = 'Door 8'");
        dm->TalvexConnection.NoteWrite();
        Rebuild();
        // The site must start free of integrity faults, so any fault found later comes from the
        // operation under test.
        ASSERT_EQ(SiteIntegrityFaults([this](const QString& sql) { return Count(sql); }), QStringList());
        // Every test in this suite drags New Door at node 12.
        Drag("New Door", 12);
    }
    void TearDown() override
    {
        // A successful replacement enables the restore timer; it is switched off before the
        // fixture is torn down.
        explorer->tmrRestore->SetEnabled(false);
        ReaderGroupDropsTest::TearDown();
    }
    // Drops the dragged New Door on the Old Door node, using kind 21 and node 9.
    void Replace() { explorer->DropReadersOnNode("Old Door", 21, Site, 9); }
};

TEST_F(ReaderReplacementTest, TheNewDeviceTakesTheOldAddressAndRecordAndRejoinsItsGroups)
{
    boxes.Answer(vcl::mrYes);
    Replace();
    // Byte 0 is the address the frame goes to (12) and byte 7 is the new address (9). Bytes 8 to
    // 13 carry the serial NEW12 with a NUL terminator, so the device checks its own serial before
    // moving.
    const std::vector<sim::Bytes> moves = Frames(MT::ChangeBusAddress);
    ASSERT_GE(moves.size(), 1u);
    EXPECT_EQ(moves[0][0], 12);
    EXPECT_EQ(moves[0][7], 9);
    EXPECT_EQ(std::string(moves[0].begin() + 8, moves[0].begin() + 14), std::string("NEW12\0", 6));
    EXPECT_EQ(devices.Reader("NEW12").node, 9);

    // One READERS row remains for nodes 9 and 12. It keeps Old Door's name and node but takes the
    // new device's serial, SW_REV, type, panel serial, reader number and handle, with COMM_OK 1.
    EXPECT_EQ(Column("SELECT READER_ID, NODE_ID, SERIAL_NUM, SW_REV, RDR_TYPE, PANEL_SN, RDR_NUM, COM_HANDEL, COMM_OK "
                     "FROM READERS WHERE NODE_ID IN (9, 12)"),
        QStringList { QString("Old Door|9|NEW12|320|4|PNEW|2|%1|1").arg(handle) });
    // Every New Door row is gone from the configuration, access group and reader group tables.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM RDRCFG WHERE READER_ID = 'New Door'") + Count("SELECT COUNT(*) FROM USRGRPRDR "
        "WHERE READER_ID = 'New Door'") + Count("SELECT COUNT(*) FROM GRP_RDR WHERE READER_ID = 'New Door'"), 0);
    // A QV-LPXE in place of a QV-LPX: the kept configuration is restored in the new model's form.
    EXPECT_EQ(Column("SELECT RDR_TYPE, RESTORE FROM RDRCFG WHERE READER_ID = 'Old Door'"), QStringList { "4|1" });
    EXPECT_EQ(SiteIntegrityFaults([this](const QString& sql) { return Count(sql); }), QStringList());

    // It leaves the device's own group and joins each of the old reader's groups once, at the old address.
    EXPECT_EQ(groups.Groups("NEW12"), (std::set<int> { 224, 226 }));
    // Counts frames sent to node 9 whose byte 7 is nonzero, that is, joins. Old Door had two
    // reader group rows (Lobby and IN Readers), so two joins are expected.
    int joins = 0;
    for (const sim::Bytes& frame : Frames(MT::GroupControl))
        joins += frame[0] == 9 && frame[6 + 1] != 0;
    EXPECT_EQ(joins, 2);
    EXPECT_TRUE(explorer->tmrRestore->Enabled());
    // The old reader's SW_REV 230 is kept for the restore step.
    EXPECT_EQ(explorer->ReplacedReaderSwRev, 230);
    EXPECT_EQ(explorer->LoginAfterBackup, 1);
    EXPECT_EQ(Members("Line", ConnectionGroupNodeKind).filter("New Door"), QStringList());
    // The only box is the confirmation, 187 followed by the old reader's name.
    EXPECT_EQ(boxes.Texts(), QStringList { LoadLangString(187) + "Old Door'?" });
}

TEST_F(ReaderReplacementTest, ADeviceSilentAtTheOldAddressChangesNoRow)
{
    // The device takes the address but never answers there.
    devices.SetSilent("NEW12", true);
    // Snapshot of all four tables. A device that never answers at its new address must leave every
    // row as it was.
    const QStringList before = Column("SELECT * FROM READERS ORDER BY rowid") + Column("SELECT * FROM RDRCFG ORDER BY rowid")
        + Column("SELECT * FROM GRP_RDR ORDER BY rowid") + Column("SELECT * FROM USRGRPRDR ORDER BY rowid");
    boxes.Answer(vcl::mrYes);
    Replace();
    EXPECT_EQ(Column("SELECT * FROM READERS ORDER BY rowid") + Column("SELECT * FROM RDRCFG ORDER BY rowid")
            + Column("SELECT * FROM GRP_RDR ORDER BY rowid") + Column("SELECT * FROM USRGRPRDR ORDER BY rowid"),
        before);
    EXPECT_TRUE(Frames(MT::GroupControl).empty());
    EXPECT_FALSE(explorer->tmrRestore->Enabled());
    // Two boxes appear: the confirmation first, then the failure naming node 9.
    ASSERT_EQ(boxes.Texts().size(), 2);
    EXPECT_TRUE(boxes.Texts()[1].contains("did not answer at node 9"));
}

TEST_F(ReaderReplacementTest, AnIllegalPairIsRefusedBeforeAnythingIsSent)
{
    // Swapping the types gives a new type 3 replacing an old type 4. Box 0 is the confirmation,
    // and box 1 must be the refusal 4712.
    dm->TalvexConnection.Execute("UPDATE READERS SET RDR_TYPE = 3 WHERE READER_ID = 'New Door'");
    dm->TalvexConnection.Execute("UPDATE READERS SET RDR_TYPE = 4 WHERE READER_ID = 'Old Door'");
    dm->TalvexConnection.NoteWrite();
    boxes.Answer(vcl::mrYes);
    Replace();
    EXPECT_EQ(boxes.Texts().value(1), LoadLangString(4712));
    // New type 1 against old type 4 is refused with a different text (4094 and 4713). Neither case
    // puts anything on the bus.
    dm->TalvexConnection.Execute("UPDATE READERS SET RDR_TYPE = 1 WHERE READER_ID = 'New Door'");
    dm->TalvexConnection.NoteWrite();
    boxes.Clear();
    boxes.Answer(vcl::mrYes);
    Replace();
    EXPECT_EQ(boxes.Texts().value(1), LoadLangString(4094) + "! " + LoadLangString(4713));
    EXPECT_TRUE(bus.Received().empty());
}

// ---- New bus addresses ----

TEST_F(ReaderReplacementTest, ANewNodeIdMovesEveryTableAndTheTreeOnceTheReaderAnswersThere)
{
    // Here the address change goes to address 0 rather than node 12, with byte 7 holding 40.
    // Success is reported only after the device is at 40, and then every table, the tree and
    // PropertiesNode follow.
    ASSERT_TRUE(explorer->ChangeReaderNodeId(handle, 40, "NEW12"));
    const std::vector<sim::Bytes> moves = Frames(MT::ChangeBusAddress);
    ASSERT_GE(moves.size(), 1u);
    EXPECT_EQ(moves[0][0], 0);
    EXPECT_EQ(moves[0][7], 40);
    EXPECT_EQ(devices.Reader("NEW12").node, 40);
    for (const char* table : { "READERS", "GRP_RDR", "USRGRPRDR", "RDRCFG" })
        EXPECT_EQ(Column(QString("SELECT NODE_ID FROM %1 WHERE READER_ID = 'New Door'").arg(table)), QStringList { "40" })
            << table;
    EXPECT_EQ(Members("OUT Readers"), QStringList { "New Door@40" });
    EXPECT_EQ(explorer->PropertiesNode, 40);
    EXPECT_EQ(SiteIntegrityFaults([this](const QString& sql) { return Count(sql); }), QStringList());
}

TEST_F(ReaderReplacementTest, RefusedNodeIdChangesSendAndChangeNothing)
{
    // Extra readers for the refusal cases: one with a ten-character serial, one at node 0.
    Add("READERS.DBF", { { "READER_ID", "Long" }, { "NODE_ID", 30 }, { "LOCATION", Site }, { "GROUP_ID", "Line" },
        { "SERIAL_NUM", "ABCDEFGHIJ" } });
    Add("RDRCFG.DBF", { { "READER_ID", "Long" }, { "NODE_ID", 30 }, { "LOCATION", Site } });
    Add("READERS.DBF", { { "READER_ID", "Zero" }, { "NODE_ID", 0 }, { "LOCATION", Site }, { "GROUP_ID", "Line" },
        { "SERIAL_NUM", "Z0" } });
    const struct {
        const char* serial;
        int node;
    } cases[] = { { "NOSUCH", 40 }, { "NEW12", 0 }, { "NEW12", 224 }, { "NEW12", 5 }, { "ABCDEFGHIJ", 41 }, { "Z0", 42 } };
    const QStringList before = Column("SELECT * FROM READERS ORDER BY rowid") + Column("SELECT * FROM RDRCFG ORDER BY rowid");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.serial + std::string("@") + std::to_string(c.node));
        boxes.Clear();
        EXPECT_FALSE(explorer->ChangeReaderNodeId(handle, c.node, c.serial));
        EXPECT_EQ(boxes.Texts(), QStringList { LoadLangString(209) });
    }
    EXPECT_TRUE(bus.Received().empty());
    EXPECT_EQ(Column("SELECT * FROM READERS ORDER BY rowid") + Column("SELECT * FROM RDRCFG ORDER BY rowid"), before);
}

TEST_F(ReaderReplacementTest, ANodeIdChangeTheReaderNeverConfirmsIsTakenBack)
{
    // The device takes no address while silent. The call fails, the row stays at 12, and the last
    // ChangeBusAddress frame sets address 12 again.
    devices.SetSilent("NEW12", true);
    EXPECT_FALSE(explorer->ChangeReaderNodeId(handle, 40, "NEW12"));
    Run(500);
    EXPECT_EQ(Column("SELECT NODE_ID FROM READERS WHERE READER_ID = 'New Door'"), QStringList { "12" });
    const std::vector<sim::Bytes> moves = Frames(MT::ChangeBusAddress);
    ASSERT_GE(moves.size(), 2u);
    EXPECT_EQ(moves.back()[7], 12);
}

} // namespace
