// Properties and Change Icon on the site tree of a connected location: the real main window and explorer
// over a real database and the real engine on a loopback line to simulated readers, with the property
// dialogs and the icon chooser recorded.
#include "DoorLineFixture.h"

#include "support/RecordingNeighbours.h"
#include "texts/LangStrings.h"

#include <QTreeWidgetItem>

namespace {

class ItemPropertiesTest : public DoorLineFixture {
protected:
    void SetUp() override
    {
        DoorLineFixture::SetUp();
        // The property dialogs and the icon chooser open through this recorder, and its calls are
        // what Opened() returns, so it is hooked up before any Properties click.
        Neighbours.Config = &config;
        // Operator group "Guards" is the name the rights messages carry after
        // LoadLangString(4117), as the cases expect.
        Add("USRGROUPS.DBF", { { "GROUP_ID", "Staff" }, { "LOCATION", Site }, { "TIME_ZONE", 1 } });
        form->OperatorGroup = "Guards";
        for (int node : { 5, 6, 7 })
            Add("RDRCFG.DBF", { { "READER_ID", QString("Door %1").arg(node) }, { "NODE_ID", node }, { "LOCATION", Site } });
        // GRP_RDR rows are matched by READER_ID, so only rows that already exist for Door 5 and
        // Door 6 get a node; Door 7 is left as the fixture placed it.
        for (int node : { 5, 6 })
            dm->TalvexConnection.Execute("UPDATE GRP_RDR SET NODE_ID = ? WHERE READER_ID = ?", { node, QString("Door %1").arg(node) });
        // The tree is rebuilt from the tables so the rows just written show up as nodes.
        Rebuild();
    }
    void TearDown() override
    {
        // The settings test leaves the readers' backup timer running; it is stopped before the
        // fixture's own teardown.
        explorer->tmrGetConfig->SetEnabled(false);
        DoorLineFixture::TearDown();
    }
    void Rebuild()
    {
        // The connection is told of the direct writes before the tree is read back from the
        // tables.
        dm->TalvexConnection.NoteWrite();
        form->BuildExplorerTree();
        // Both are pointed at the location node found in the rebuilt tree, so Properties sees the
        // location as connected and selected.
        ConnectedLocationNode = SelectedLocationNode = explorer->FindLocationNode(Site);
    }
    void SetReader(const QString& reader, const QString& field, const QVariant& value)
    {
        // The field name is spliced into the statement and only the value is bound, so field must
        // be a real READERS column. Each change rebuilds the tree; for example, COMM_OK false
        // makes Door 6 show as kind 21 instead of 20.
        dm->TalvexConnection.Execute(QString("UPDATE READERS SET %1 = ? WHERE READER_ID = ?").arg(field), { value, reader });
        Rebuild();
    }
    // Properties on the location or the first node of that text and kind, the boxes answered in turn.
    void PropertiesOf(const QString& name, int kind, std::initializer_list<int> answers = {})
    {
        QTreeWidgetItem* node = kind == LocationNodeKind ? explorer->FindLocationNode(name) : Node(name, kind);
        // An ASSERT inside a helper returns only from the helper, so the calling test goes on and
        // its checks then fail.
        ASSERT_NE(node, nullptr) << name.toStdString();
        Select(node);
        // Boxes and recorded calls are emptied first, so Texts() and Opened() hold only what this
        // one click produced.
        boxes.Clear();
        for (int answer : answers)
            boxes.Answer(answer);
        config.calls.clear();
        explorer->Properties1Click();
    }
    QStringList Opened() const { return config.calls; }
    // The first READERS row whose READER_ID equals the text exactly gives its RDR_IMG; -1 means no
    // such reader.
    int ReaderImage(const QString& reader)
    {
        ads::TAdsTable t(dm->TalvexConnection, "READERS.DBF");
        t.Open();
        for (t.First(); !t.Eof(); t.Next())
            if (t.FieldByName("READER_ID").AsString() == reader)
                return static_cast<int>(t.FieldByName("RDR_IMG").AsInteger());
        return -1;
    }
    // The whole subtree under the location is walked recursively, and the kind of each node
    // showing the reader's name is collected. A reader placed under two parents gives two entries,
    // e.g. {20, 20} for Door 5.
    QList<int> NodeImages(const QString& reader)
    {
        QList<int> images;
        std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* parent) {
            for (int i = 0; i < parent->childCount(); ++i) {
                if (parent->child(i)->text(0) == reader)
                    images << ExplorerNodeKind(parent->child(i));
                walk(parent->child(i));
            }
        };
        walk(explorer->FindLocationNode(Site));
        return images;
    }

    RecordingConfig config;
};

// Each case names the item to open, its kind, the recorded dialog openings and the message boxes
// expected, after an optional change made by prepare.
TEST_F(ItemPropertiesTest, EachItemOpensItsDialogOrSaysWhyNot)
{
    struct Case {
        const char* what;
        std::function<void()> prepare;
        QString name;
        int kind;
        QStringList opened;
        QStringList messages;
    };
    // Rights messages begin with this text and the operator group set in SetUp.
    const QString group = LoadLangString(4117) + "Guards";
    const Case cases[] = {
        { "QV-LPXE reader", [] {}, "Door 5", 20, { "Panel:Lpx:QV-LPXE : Door 5:Door 5:20:Main:4:5" }, {} },
        { "46TQ+ reader", [&] { SetReader("Door 5", "RDR_TYPE", 1); }, "Door 5", 20,
            { "Panel:46TQ:" + LoadLangString(125) + "Door 5:Door 5:20:Main:1:5" }, {} },
        { "TovelX-R reader", [&] { SetReader("Door 5", "RDR_TYPE", 14); }, "Door 5", 20,
            { "Panel:Lpx:TovelX-R (((Wireless))): Door 5:Door 5:20:Main:14:5" }, {} },
        { "LM350 reader has no dialog", [&] { SetReader("Door 5", "RDR_TYPE", 2); }, "Door 5", 20, {}, {} },
        { "closed connection group", [] {}, "Door 8", 20, {}, { LoadLangString(4702) } },
        { "silent reader", [&] { SetReader("Door 6", "COMM_OK", false); }, "Door 6", 21, {},
            { "Reader is currently offline." } },
        { "location not connected", [] { ConnectedLocationNode = nullptr; }, "Door 7", 20, {},
            { LoadLangString(123) + "Main" } },
        { "view-only explorer rights", [&] { form->ExpPriv = 2; }, "Door 7", 20, {}, { group + LoadLangString(4700) } },
        { "location without misc rights", [&] { form->MiscPriv = 255; }, "Main", LocationNodeKind, {},
            { group + LoadLangString(4701) } },
        { "connection group without misc rights", [&] { form->MiscPriv = 255; }, "Line", ConnectionGroupNodeKind, {},
            { group + LoadLangString(4700) } },
        { "access group without misc rights", [&] { form->MiscPriv = 255; }, "Staff", AccessGroupNodeKind,
            { "AccessGroup:Staff:Main" }, {} },
        { "reader group", [] {}, "Lobby", ReaderGroupNodeKind, { "Group:" + LoadLangString(124) + "Lobby:Lobby:226:Main" }, {} },
        { "location", [] {}, "Main", LocationNodeKind, { "Location:Main" }, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from full rights, Door 5 of type 4 and Door 6 online. The SetReader
        // calls also rebuild the tree, which points ConnectedLocationNode at the location again
        // after the "location not connected" case cleared it.
        form->ExpPriv = form->MiscPriv = PrivFull;
        SetReader("Door 5", "RDR_TYPE", 4);
        SetReader("Door 6", "COMM_OK", true);
        c.prepare();
        PropertiesOf(c.name, c.kind);
        EXPECT_EQ(Opened(), c.opened);
        EXPECT_EQ(boxes.Texts(), c.messages);
        // No case may leave either panel reply dialog open.
        EXPECT_FALSE(DialogReplies.IsOpen(ReplyDialog::PanelLpx) || DialogReplies.IsOpen(ReplyDialog::PanelTq));
    }
}

TEST_F(ItemPropertiesTest, TimeAndDateOpensOnlyForTheConnectedLocation)
{
    PropertiesOf(LoadLangString(1509), TimeDateNodeKind);
    EXPECT_EQ(Opened(), QStringList { "TimeDate" });
    // With no connected location, the same node gives LoadLangString(123) followed by the location
    // name and opens nothing.
    ConnectedLocationNode = nullptr;
    PropertiesOf(LoadLangString(1509), TimeDateNodeKind);
    EXPECT_EQ(Opened(), QStringList());
    EXPECT_EQ(boxes.Texts(), QStringList { LoadLangString(123) + "Main" });
}

TEST_F(ItemPropertiesTest, FirmwareInstalledFromThePanelDialogResetsThePanelAndDisconnects)
{
    config.panelOutcome.FirmwareSentToPanel = true;
    // Yes answers the first box, the Yes/Cancel question LoadLangString(4703).
    PropertiesOf("Door 5", 20, { vcl::mrYes });
    // The link is closed now: nothing is left to settle.
    clock->SetSettle([] {});
    // Counts messages of type 254 sent to node 5, which this test treats as the panel reset.
    const auto resets = [this] {
        int n = 0;
        for (const sim::ReceivedMessage& m : bus.Received())
            n += m.bytes[3] == 254 && m.bytes[0] == 5;
        return n;
    };
    // Polled on real time until the first one arrives; the next check then rules out a second one.
    EXPECT_TRUE(RealTimeUntil([&] { return resets() >= 1; }));
    EXPECT_EQ(resets(), 1);
    ASSERT_EQ(boxes.Texts().size(), 2);
    EXPECT_EQ(boxes.Texts()[0], LoadLangString(4703));
    EXPECT_EQ(boxes.Shown()[0].buttons, vcl::mbYesCancel);
    EXPECT_EQ(boxes.Texts()[1],
        LoadLangString(4704) + "\n" + LoadLangString(4705) + "Main" + LoadLangString(4706) + "\n" + LoadLangString(4707));
    // Once the panel is reset, the location is no longer the connected one.
    EXPECT_EQ(ConnectedLocationNode, nullptr);
}

TEST_F(ItemPropertiesTest, ASettingChangedInTheDialogOffersTheReadersBackup)
{
    config.panelOutcome.SettingsChanged = true;
    PropertiesOf("Door 5", 20, { vcl::mrYes });
    // Yes to LoadLangString(127) starts the backup timer for node 5, the node of the reader whose
    // dialog changed a setting.
    EXPECT_EQ(boxes.Texts(), QStringList { LoadLangString(127) });
    EXPECT_TRUE(explorer->tmrGetConfig->Enabled());
    EXPECT_EQ(explorer->SelectedNode, 5);

    // Answered No: nothing is backed up.
    explorer->tmrGetConfig->SetEnabled(false);
    PropertiesOf("Door 5", 20);
    EXPECT_FALSE(explorer->tmrGetConfig->Enabled());
}

// ---- Reader icons ----

TEST_F(ItemPropertiesTest, ANewPictureIsStoredAndShownOnEveryNodeOfTheReader)
{
    // Door 5 appears on two nodes of the tree, each of kind 20.
    ASSERT_EQ(NodeImages("Door 5"), (QList<int> { 20, 20 }));
    config.chosenIcon = 3;
    Select(Node("Door 5", 20));
    explorer->ChangeIcon1Click();
    EXPECT_EQ(config.calls, QStringList { "ChooseIcon:" + LoadLangString(278) });
    // Choosing picture 3 stores 16 for Door 5 and turns both of its nodes from kind 20 into kind
    // 26, while Door 6 keeps 10.
    EXPECT_EQ(ReaderImage("Door 5"), 16);
    EXPECT_EQ(NodeImages("Door 5"), (QList<int> { 26, 26 }));
    EXPECT_EQ(ReaderImage("Door 6"), 10);
}

TEST_F(ItemPropertiesTest, CancelOrTheSamePictureChangesNothing)
{
    // No choice stands for Cancel and 0 for the picture Door 5 already has (stored 10); neither
    // may change the table or the tree.
    for (std::optional<int> choice : { std::optional<int>(), std::optional<int>(0) }) {
        config.chosenIcon = choice;
        Select(Node("Door 5", 20));
        explorer->ChangeIcon1Click();
        EXPECT_EQ(ReaderImage("Door 5"), 10);
        EXPECT_EQ(NodeImages("Door 5"), (QList<int> { 20, 20 }));
    }
    // Without full explorer rights the chooser does not open.
    form->ExpPriv = 1;
    config.calls.clear();
    config.chosenIcon = 5;
    // Door 5's node is still the selected one from the loop above, so only the rights decide the
    // outcome.
    explorer->ChangeIcon1Click();
    EXPECT_EQ(config.calls, QStringList());
    EXPECT_EQ(ReaderImage("Door 5"), 10);
}

} // namespace
