// The site tree built from a real database: the main window's build with the explorer's reader nodes,
// the explorer's lookups, the update walks over every copy of a reader, Pack Explorer Database and
// Refresh Display, and the explorer's actions as the main window shows them.
#include "explorer/ExplForm.h"

#include "data/DataModule.h"
#include "data/OldLayout.h"
#include "mainwin/MainForm.h"
#include "services/NeighbourServices.h"
#include "services/SiteTreeNodes.h"
#include "texts/LangStrings.h"

#include "platform/ads/Connection.h"
#include "platform/ads/Table.h"
#include "platform/vcl/Clock.h"
#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Timer.h"
#include "support/RecordingNeighbours.h"
#include "support/TempFolder.h"
#include "support/OpenDataModule.h"

#include <QAction>
#include <QMenu>
#include <QMimeData>
#include <QRegularExpression>
#include <QToolButton>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>

// Lets gtest print QString values quoted in failure messages.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// The id this explorer reports as its workstation; South's lease names it, North's names another.
constexpr char Workstation[] = "WS-A";

// "text|kind|state|data", two blanks of indent per level.
void Outline(const QTreeWidgetItem* node, int depth, QStringList& lines)
{
    // Each level adds two blanks, so a reader under a group under a location starts with six;
    // children follow their parent, giving the tree's pre-order.
    lines << QString(depth * 2, ' ')
            + QString("%1|%2|%3|%4")
                  .arg(node->text(0))
                  .arg(ExplorerNodeKind(node))
                  .arg(NodeStateImage(node))
                  .arg(NodeDataValue(node));
    for (int i = 0; i < node->childCount(); ++i)
        Outline(node->child(i), depth + 1, lines);
}

// Unlike SiteFixture, the constructor binds no actions, makes no name dialog and builds no tree,
// so each test calls BuildExplorerTree itself.
class SiteTreeTest : public ::testing::Test {
protected:
    SiteTreeTest()
    {
        dm = OpenDataModule(folder.path());
        DM = dm.get();
        form = std::make_unique<TQVMainForm>();
        form->ProgramTitle = "Site";
        form->DSFunctionOn = true;
        // MiscPriv is left unset; only these three rights are given PrivFull.
        form->ExpPriv = form->UserPriv = form->TransPriv = PrivFull;
        explorer = std::make_unique<TQVExplForm>(*form, nullptr);
        explorer->WorkstationId = Workstation;
        Neighbours.Explorer = explorer.get();
        Neighbours.ExplorerReplies = explorer.get();
        FillSite();
        explorer->SetExplorerTableIndexes();
    }
    // The explorer goes before the form it holds a reference to. The node globals are cleared
    // because tests point them into the form's tree.
    ~SiteTreeTest() override
    {
        explorer.reset();
        form.reset();
        ConnectedLocationNode = SelectedLocationNode = SelectedTreeNode = ListColumnsNode = nullptr;
        DM = nullptr;
    }

    void Add(const QString& table, const QVariantMap& row) { AppendRow(dm->TalvexConnection, table, row); }
    // Every reader of this helper belongs to South. The port defaults to 3 and the serial to
    // empty.
    void Reader(const QString& name, int node, const QString& group, int image, bool answering, bool loggedIn,
        int port = 3, const QString& serial = {})
    {
        Add("READERS.DBF",
            { { "READER_ID", name }, { "NODE_ID", node }, { "LOCATION", "South" }, { "GROUP_ID", group },
                { "RDR_IMG", image }, { "COMM_OK", answering }, { "PC_LOGIN", loggedIn }, { "COM_HANDEL", port },
                { "SERIAL_NUM", serial } });
    }

    // North: held by a live lease of another workstation. South: a lease this workstation left behind;
    // its readers answer, are silent, are logged in; Door A is in the connection group, a reader group and
    // an access group; the reader group also lists a reader that READERS does not hold.
    void FillSite()
    {
        // One timestamp serves both rows, so North's heartbeat is current and South's is exactly
        // an hour older.
        const qint64 now = vcl::Now().toSecsSinceEpoch();
        Add("LOCATIONS.DBF",
            { { "LOCATION", "North" }, { "CONNECTED", true }, { "CONNECT_BY", "someone" },
                { "CONNECT_WS", "WS-B" }, { "CONNECT_HB", now } });
        // South's lease names this connection's user and this workstation. The rights test expects
        // the tree build to clear it.
        Add("LOCATIONS.DBF",
            { { "LOCATION", "South" }, { "CONNECTED", true }, { "CONNECT_BY", dm->TalvexConnection.Username() },
                { "CONNECT_WS", Workstation }, { "CONNECT_HB", now - 3600 } });
        Add("GROUPS.DBF", { { "GROUP_ID", "Link" }, { "LOCATION", "North" }, { "GRP_NODE", 0 } });
        Add("READERS.DBF",
            { { "READER_ID", "Gate" }, { "NODE_ID", 5 }, { "LOCATION", "North" }, { "GROUP_ID", "Link" },
                { "RDR_IMG", 10 }, { "COMM_OK", false } });
        // Line's TCP address is the one the address-in-use checks look for.
        Add("GROUPS.DBF",
            { { "GROUP_ID", "Line" }, { "LOCATION", "South" }, { "GRP_NODE", 0 }, { "CONNECTED", true },
                { "COM_HANDEL", 3 }, { "TCP_ADDR", "10.0.0.5" } });
        Add("GROUPS.DBF", { { "GROUP_ID", "IN Readers" }, { "LOCATION", "South" }, { "GRP_NODE", 224 } });
        Reader("Door A", 1, "Line", 12, true, true, 3, "S-1");
        Reader("Door B", 2, "Line", 10, true, false, 3, "S-2");
        Reader("Door C", 3, "Line", 14, false, true, 3, "S-3");
        // Outside any group of the tree: the same node on two ports.
        Reader("Panel 7a", 7, "Other", 10, true, false, 3);
        Reader("Panel 7b", 7, "Other", 10, true, false, 5);
        Add("GRP_RDR.DBF", { { "READER_ID", "Door A" }, { "NODE_ID", 1 }, { "GROUP_ID", "IN Readers" }, { "LOCATION", "South" } });
        Add("GRP_RDR.DBF", { { "READER_ID", "Ghost" }, { "NODE_ID", 9 }, { "GROUP_ID", "IN Readers" }, { "LOCATION", "South" } });
        Add("USRGROUPS.DBF", { { "GROUP_ID", "Staff" }, { "LOCATION", "South" } });
        Add("USRGRPRDR.DBF", { { "READER_ID", "Door A" }, { "NODE_ID", 1 }, { "GROUP_ID", "Staff" }, { "LOCATION", "South" } });
    }

    // Only the first top-level item is outlined; with no tree the list is empty.
    QStringList TreeOutline()
    {
        QStringList lines;
        if (QTreeWidgetItem* root = form->QVTreeView->topLevelItem(0))
            Outline(root, 0, lines);
        return lines;
    }
    // Tests dereference the result straight away, so the location must be one the lease knows.
    std::optional<TLocationHolder> Holder(const QString& location) { return explorer->Lease().Holder(location); }
    // ShowDeleted is a connection-wide static, so it is put back to false after counting. With
    // withDeleted true the count shows whether a pack has removed deleted rows.
    int Rows(const QString& table, bool withDeleted)
    {
        ads::TAdsConnection::SetShowDeleted(withDeleted);
        ads::TAdsTable t(dm->TalvexConnection, table);
        t.Open();
        const int n = static_cast<int>(t.RecordCount());
        ads::TAdsConnection::SetShowDeleted(false);
        return n;
    }
    // The row is only marked deleted: Rows with withDeleted still counts it until a pack runs, as
    // GROUPS' 3 rows before a pack and 2 after show.
    void DeleteFirstRow(const QString& table)
    {
        ads::TAdsTable t(dm->TalvexConnection, table);
        t.Open();
        t.First();
        t.Delete();
    }

    vcl::TestClock clock;
    vcl::MessageBoxRecorder boxes;
    TempFolder folder;
    std::unique_ptr<TDM> dm;
    std::unique_ptr<TQVMainForm> form;
    std::unique_ptr<TQVExplForm> explorer;
};

// Lines marked [T] exist only for an operator with transactions rights, [U] with users rights, [A] for an
// operator with exactly view-only explorer and users rights.
constexpr const char* ExpectedTree = R"(Site|0|-1|0
[T]  Transactions (All)|11|-1|0
[A]  Users (All)|10|-1|0
  North|1|3|0
[T]    Transactions|11|-1|0
[U]    Users|10|-1|0
    Time-Date|7|-1|0
    Time Zones|5|-1|0
    Door Schedule|4|-1|0
    Holidays|6|-1|0
    Door Status|14|-1|0
    Link|12|-1|0
      Gate|21|0|5
  South|1|-1|0
[T]    Transactions|11|-1|0
[U]    Users|10|-1|0
    Time-Date|7|-1|0
    Time Zones|5|-1|0
    Door Schedule|4|-1|0
    Holidays|6|-1|0
    Door Status|14|-1|0
    Line|12|4|0
      Door A|22|1|1
      Door B|20|-1|2
      Door C|25|0|3
    IN Readers|2|-1|224
      Door A|22|1|1
      Ghost|21|0|9
    Staff|3|-1|0
[U]      Users|10|-1|0
[T]      Transactions|11|-1|0
      Door A|22|1|1)";

TEST_F(SiteTreeTest, TreeOutlineFollowsTheTablesAndTheOperatorsRights)
{
    struct Rights {
        int exp, user, trans;
    };
    // Trace of the three sets: 0/0/0 keeps [T] and [U] but drops [A]; 2/2/2 keeps every line;
    // 1/255/255 drops [T], [U] and [A].
    for (const Rights rights : { Rights { 0, 0, 0 }, Rights { 2, 2, 2 }, Rights { 1, 255, 255 } }) {
        SCOPED_TRACE(QString("%1/%2/%3").arg(rights.exp).arg(rights.user).arg(rights.trans).toStdString());
        form->ExpPriv = rights.exp;
        form->UserPriv = rights.user;
        form->TransPriv = rights.trans;
        QStringList expected;
        for (QString line : QString(ExpectedTree).split('\n')) {
            // [T] goes when the transactions right is above 2, and [U] when the users right is.
            // [A] stays only for an explorer right and a users right both exactly 2.
            const bool keep = !(line.startsWith("[T]") && rights.trans > 2) && !(line.startsWith("[U]") && rights.user > 2)
                && !(line.startsWith("[A]") && !(rights.exp == 2 && rights.user == 2));
            if (keep)
                expected << (line.startsWith('[') ? line.mid(3) : line);
        }
        form->BuildExplorerTree();
        EXPECT_EQ(TreeOutline(), expected);
        // After each build the root is selected, TreeJustBuilt is set and neither group table is
        // left filtered.
        EXPECT_EQ(SelectedTreeNode, form->QVTreeView->topLevelItem(0));
        EXPECT_TRUE(form->TreeJustBuilt);
        EXPECT_TRUE(dm->ApllGroups.Filter().isEmpty());
        EXPECT_TRUE(dm->apllUsrGroups.Filter().isEmpty());
    }
    // The live lease of the other workstation stays; the one this workstation left behind is gone.
    EXPECT_TRUE(Holder("North")->Connected);
    EXPECT_EQ(Holder("North")->User, "someone");
    EXPECT_FALSE(Holder("South")->Connected);
    EXPECT_TRUE(Holder("South")->User.isEmpty());
}

TEST_F(SiteTreeTest, ReaderNodesMatchTheirRowsBlindToCaseAndFollowTheIndexOrder)
{
    // Rows written out of name order, in other letter cases than the location and groups, and one name on
    // two nodes: the members find their readers as the indexes do.
    Add("LOCATIONS.DBF", { { "LOCATION", "East" } });
    Add("GROUPS.DBF", { { "GROUP_ID", "Wire" }, { "LOCATION", "East" }, { "GRP_NODE", 0 } });
    Add("GROUPS.DBF", { { "GROUP_ID", "IN Readers" }, { "LOCATION", "East" }, { "GRP_NODE", 224 } });
    const auto reader = [&](const QString& name, int node, int image, bool answering, bool loggedIn) {
        Add("READERS.DBF",
            { { "READER_ID", name }, { "NODE_ID", node }, { "LOCATION", "east" }, { "GROUP_ID", "WIRE" },
                { "RDR_IMG", image }, { "COMM_OK", answering }, { "PC_LOGIN", loggedIn } });
    };
    reader("Zed", 2, 10, true, false);
    reader("alpha", 1, 12, true, true);
    reader("Zed", 3, 14, false, false);
    Add("GRP_RDR.DBF", { { "READER_ID", "ZED" }, { "NODE_ID", 3 }, { "GROUP_ID", "in readers" }, { "LOCATION", "EAST" } });
    Add("GRP_RDR.DBF", { { "READER_ID", "Alpha" }, { "NODE_ID", 1 }, { "GROUP_ID", "IN READERS" }, { "LOCATION", "East" } });
    Add("USRGROUPS.DBF", { { "GROUP_ID", "Crew" }, { "LOCATION", "East" } });
    Add("USRGRPRDR.DBF", { { "READER_ID", "zed" }, { "NODE_ID", 2 }, { "GROUP_ID", "CREW" }, { "LOCATION", "east" } });

    form->BuildExplorerTree();

    // The nodes under East's groups (three levels down), in tree order.
    const QStringList outline = TreeOutline();
    QStringList readers;
    // indexOf gives -1 when East is missing, so i starts at 0 and the i > 0 test ends the loop at
    // once. The loop stops at the first line with fewer than four blanks, the next location.
    for (qsizetype i = outline.indexOf(QRegularExpression("^  East\\|.*")) + 1;
         i > 0 && i < outline.size() && outline[i].startsWith("    "); ++i)
        if (outline[i].startsWith("      "))
            readers << outline[i].trimmed();
    // The connection group lists alpha before both Zed rows, though alpha was written second, and
    // orders the two Zed rows by node 2 then 3. Each node keeps its own row's spelling.
    const QStringList expected { "alpha|22|1|1", "Zed|20|-1|2", "Zed|25|0|3", // the connection group, by name
        "Alpha|22|1|1", "ZED|25|0|3", // the reader group
        "Users|10|-1|0", "Transactions|11|-1|0", "zed|20|-1|2" }; // the access group
    EXPECT_EQ(readers, expected);
}

TEST_F(SiteTreeTest, GroupsAndReadersStoredInAnotherCaseBeyondAToZStandUnderTheirLocation)
{
    // The location's rows spell it in other cases of letters beyond A-Z, some with trailing blanks; the
    // groups and readers are named so too. The tree matches them by the program's case-blind rule.
    Add("LOCATIONS.DBF", { { "LOCATION", "Entrepôt d'Orsay" } });
    Add("GROUPS.DBF", { { "GROUP_ID", "Câble" }, { "LOCATION", "ENTREPÔT D'ORSAY" }, { "GRP_NODE", 0 } });
    Add("GROUPS.DBF", { { "GROUP_ID", "Porte Nord" }, { "LOCATION", "entrepôt d'orsay  " }, { "GRP_NODE", 224 } });
    Add("READERS.DBF",
        { { "READER_ID", "Quai Été" }, { "NODE_ID", 1 }, { "LOCATION", "ENTREPÔT D'ORSAY" }, { "GROUP_ID", "CÂBLE" },
            { "RDR_IMG", 12 }, { "COMM_OK", true }, { "PC_LOGIN", true } });
    Add("GRP_RDR.DBF",
        { { "READER_ID", "QUAI ÉTÉ" }, { "NODE_ID", 1 }, { "GROUP_ID", "porte nord" }, { "LOCATION", "ENTREPÔT D'ORSAY" } });
    Add("USRGROUPS.DBF", { { "GROUP_ID", "Équipe" }, { "LOCATION", "ENTREPÔT D'ORSAY" } });
    Add("USRGRPRDR.DBF",
        { { "READER_ID", "quai été" }, { "NODE_ID", 1 }, { "GROUP_ID", "ÉQUIPE" }, { "LOCATION", "entrepôt d'orsay" } });

    form->BuildExplorerTree();

    const QStringList outline = TreeOutline();
    const qsizetype at = outline.indexOf(QRegularExpression("^  Entrepôt d'Orsay\\|.*"));
    ASSERT_GE(at, 0) << outline.join('\n').toStdString();
    QStringList under;
    // The standard child nodes every location gets are skipped, leaving only the groups and their
    // readers.
    for (qsizetype i = at + 1; i < outline.size() && outline[i].startsWith("    "); ++i)
        if (!outline[i].contains(QRegularExpression("^    (Transactions|Users|Time-Date|Time Zones|Door Schedule|Holidays|Door Status)\\|")))
            under << outline[i];
    const QStringList expected { "    Câble|12|-1|0", "      Quai Été|22|1|1", // the connection group
        "    Porte Nord|2|-1|224", "      QUAI ÉTÉ|22|1|1", // the reader group
        "    Équipe|3|-1|0", "      Users|10|-1|0", "      Transactions|11|-1|0", "      quai été|22|1|1" }; // the access group
    EXPECT_EQ(under, expected);
}

TEST_F(SiteTreeTest, LeftoverMarksAreClearedOnlyWhenTheyAreThisWorkstationsOrStale)
{
    const qint64 now = vcl::Now().toSecsSinceEpoch();
    struct Case {
        const char* name;
        QString user, workstation;
        qint64 heartbeat;
        bool connectedHere;
        int state;
        bool stillMarked;
    };
    const QString me = dm->TalvexConnection.Username();
    // Only an own mark with nothing connected here and a stale mark of the same user on another
    // workstation are cleared. Live marks of other workstations, and an own mark while a location
    // is connected here, stay and show state 3.
    const Case cases[] = {
        { "own mark, nothing connected", me, Workstation, now, false, -1, false },
        { "same user on another workstation, live", me, "WS-B", now, false, 3, true },
        { "same user on another workstation, stale", me, "WS-B", now - 3600, false, -1, false },
        { "own mark while a location is connected here", me, Workstation, now, true, 3, true },
        { "another user, live", "someone", "WS-B", now, false, 3, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        form->BuildExplorerTree();
        // Set after the first build, so the second build sees a location connected on this
        // workstation.
        if (c.connectedHere)
            ConnectedLocationNode = explorer->FindLocationNode("South");
        int rows = 0;
        // The three parameters bind in order to CONNECT_BY, CONNECT_WS and CONNECT_HB; rows
        // receives the count of changed rows.
        ASSERT_TRUE(dm->ExecSql("mark", "UPDATE [LOCATIONS.DBF] SET CONNECTED = True, CONNECT_BY = ?, CONNECT_WS = ?, CONNECT_HB = ? WHERE LOCATION = 'North'",
            { c.user, c.workstation, c.heartbeat }, rows));
        // The table is refreshed so the rebuild reads the changed North row.
        dm->ApllLocations.Refresh();
        form->BuildExplorerTree();
        EXPECT_EQ(NodeStateImage(explorer->FindLocationNode("North")), c.state);
        EXPECT_EQ(Holder("North")->Connected, c.stillMarked);
        // Cleared so the next case starts with nothing connected.
        ConnectedLocationNode = nullptr;
    }
}

TEST_F(SiteTreeTest, EveryUpdateWalkChangesEveryCopyOfTheReader)
{
    // Door A has three nodes: connection group, reader group, access group.
    auto copies = [this](const QString& text) {
        QStringList found;
        for (const QString& line : TreeOutline())
            if (line.trimmed().startsWith(text + "|"))
                found << line.trimmed();
        return found;
    };
    struct Walk {
        const char* name;
        std::function<void()> run;
        QString text;
        QStringList expected;
    };
    // Renumbering to 40 shows as the data value of every copy. Deleting from IN Readers leaves the
    // two copies in Line and Staff, and a walk aimed at North, which has no Door A, leaves all
    // three.
    const Walk walks[] = {
        { "rename", [this] { explorer->RenameReaderNodes("Door A", "Front", 22, 1, "South"); }, "Front",
            { "Front|22|1|1", "Front|22|1|1", "Front|22|1|1" } },
        { "renumber", [this] { explorer->RenumberReaderNodes("Door A", "South", 40, 1); }, "Door A",
            { "Door A|22|1|40", "Door A|22|1|40", "Door A|22|1|40" } },
        { "state", [this] { explorer->SetReaderNodeState(-1, "Door A", 0, 1, "South"); }, "Door A",
            { "Door A|22|-1|1", "Door A|22|-1|1", "Door A|22|-1|1" } },
        { "delete all", [this] { explorer->DeleteReaderNodes("Door A", 22, "South", 1); }, "Door A", {} },
        { "delete in one group", [this] { explorer->DeleteReaderNode("South", "IN Readers", "Door A", 22); },
            "Door A", { "Door A|22|1|1", "Door A|22|1|1" } },
        { "another location changes nothing", [this] { explorer->RenameReaderNodes("Door A", "X", 22, 1, "North"); },
            "Door A", { "Door A|22|1|1", "Door A|22|1|1", "Door A|22|1|1" } },
    };
    for (const Walk& walk : walks) {
        SCOPED_TRACE(walk.name);
        // Each walk starts from a fresh tree, so one walk's changes never reach the next.
        form->BuildExplorerTree();
        walk.run();
        EXPECT_EQ(copies(walk.text), walk.expected);
        EXPECT_EQ(copies("Door B").size(), 1); // the other readers stay
    }
}

TEST_F(SiteTreeTest, ReaderStateReachesTheListedGroupsRowAndItsLoggedInColumn)
{
    form->BuildExplorerTree();
    SelectedTreeNode = explorer->FindLocationChildNode("Line", ConnectionGroupNodeKind, "South");
    // A hand-made list row standing for Door A: its data value 1 is the reader's node, and its
    // third column is the logged-in column.
    auto* row = new QTreeWidgetItem(form->QVListView, QStringList { "Door A", "001", " " });
    SetNodeDataValue(row, 1);
    // State 1 sets both the row's image and its column to "Yes"; state 0 sets the column back to a
    // blank.
    explorer->SetReaderNodeState(1, "Door A", 0, 1, "South");
    EXPECT_EQ(NodeStateImage(row), 1);
    EXPECT_EQ(row->text(2), "Yes");
    explorer->SetReaderNodeState(0, "Door A", 0, 1, "South");
    EXPECT_EQ(row->text(2), " ");
    // An access group's list is left alone.
    SelectedTreeNode = explorer->FindLocationChildNode("Staff", AccessGroupNodeKind, "South");
    explorer->SetReaderNodeState(1, "Door A", 0, 1, "South");
    // The row still shows the 0 left by the previous call, so the state 1 sent with Staff selected
    // never reached it.
    EXPECT_EQ(NodeStateImage(row), 0);
}

TEST_F(SiteTreeTest, LookupsLeaveTheirTablePositionedIndexedAndFiltered)
{
    explorer->LocationFilter = "South";
    ads::TAdsTable& readers = dm->ApllReaders;
    struct Case {
        const char* name;
        std::function<bool()> lookup;
        bool found;
        ads::TAdsTable* table;
        const char* field;
        QVariant value;
        const char* index;
        bool filterEmpty;
    };
    const Case cases[] = {
        { "reader by name, trailing blanks", [&] { return explorer->FindReaderRecord("Door B   ", "South"); }, true,
            &readers, "NODE_ID", 2, "rdrlr", true },
        { "reader by name in other case", [&] { return explorer->FindReaderRecord("door b", "SOUTH"); }, true, &readers,
            "NODE_ID", 2, "rdrlr", true },
        { "reader by serial", [&] { return explorer->FindReaderBySerial("S-3"); }, true, &readers, "READER_ID",
            "Door C", "SERIAL_NUM", true },
        { "reader by node", [&] { return explorer->FindReaderByNode("Door A", "South", 1); }, true, &readers,
            "SERIAL_NUM", "S-1", "RDRLOCNODE", false },
        { "reader on port 5 of node 7", [&] { return explorer->FindReaderByPortNode(5, 7, "South"); }, true, &readers,
            "READER_ID", "Panel 7b", "rdrtrndloc", false },
        { "node only on another port", [&] { return explorer->FindReaderByPortNode(4, 7, "South"); }, false, nullptr,
            nullptr, {}, "rdrtrndloc", false },
        { "name under another node", [&] { return explorer->FindReaderByNameAndNode("Door A", 2, "South"); }, false,
            nullptr, nullptr, {}, "rdrtrndloc", false },
        { "name and node", [&] { return explorer->FindReaderByNameAndNode("Door C", 3, "South"); }, true, &readers,
            "SERIAL_NUM", "S-3", "rdrtrndloc", false },
        { "connection group", [&] { return explorer->FindConnGroupRecord("Line", "South"); }, true, &dm->ApllGroups,
            "COM_HANDEL", 3, "Groups", false },
        { "access group", [&] { return explorer->FindAccessGroupRecord("Staff", "South"); }, true,
            &dm->apllUsrGroups, "GROUP_ID", "Staff", "usrGrp", false },
        { "reader-group member", [&] { return explorer->FindReaderGroupReaderRecord("Ghost", "IN Readers", "South"); },
            true, &dm->ApllGrpRdr, "NODE_ID", 9, "GrpRdrLoc", false },
        { "access-group member", [&] { return explorer->FindAccessGroupReaderRecord("Door A", "Staff", "South"); },
            true, &dm->apllUsrGrpRdr, "NODE_ID", 1, "usrGrpRdrL", false },
        { "location", [&] { return explorer->FindLocationRecord("north"); }, true, &dm->ApllLocations, "CONNECT_WS",
            "WS-B", "Locations", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The filter is put back before every case, so a case can see whether its lookup clears
        // it. Only the name and serial lookups expect it cleared.
        explorer->ApplyLocationFilter(readers);
        EXPECT_EQ(c.lookup(), c.found);
        if (c.table) {
            EXPECT_EQ(c.table->FieldByName(c.field).Value().toString().trimmed(), c.value.toString());
            // Index names compare case-blind, since the expected names are written in mixed case.
            EXPECT_EQ(c.table->IndexName().toUpper(), QString(c.index).toUpper());
        }
        if (c.filterEmpty) {
            EXPECT_TRUE(readers.Filter().isEmpty());
        }
    }

    // No port: 255.
    EXPECT_EQ(explorer->GetReaderPort("South", "Nobody", 1), 255);
    EXPECT_EQ(explorer->GetGroupPort("South", "Nowhere"), 255);
    EXPECT_EQ(explorer->GetReaderPort("South", "Panel 7b", 7), 5);
    EXPECT_EQ(explorer->GetGroupPort("South", "Line"), 3);

    // Counting leaves READERS on the connected location's filter.
    EXPECT_EQ(explorer->CountGroupReaders("line"), 3);
    EXPECT_EQ(explorer->CountLocationReaders("South"), 5);
    EXPECT_TRUE(readers.Filtered());
    readers.First();
    EXPECT_EQ(readers.FieldByName("LOCATION").AsString(), "South");

    // Another group of the location with the address is in use; the group itself and other locations not.
    EXPECT_TRUE(explorer->IsTcpAddressInUse("10.0.0.5", "Second", "South"));
    EXPECT_FALSE(explorer->IsTcpAddressInUse("10.0.0.5", "Line", "South"));
    EXPECT_FALSE(explorer->IsTcpAddressInUse("10.0.0.5", "Second", "North"));
}

TEST_F(SiteTreeTest, TreeLookupsFindNodesByTextAndKind)
{
    form->BuildExplorerTree();
    // Surrounding blanks are ignored, but letter case is not.
    EXPECT_EQ(explorer->FindLocationNode(" South ")->text(0), "South");
    EXPECT_EQ(explorer->FindLocationNode("south"), nullptr); // tree texts compare exactly
    EXPECT_EQ(explorer->FindUsersNode("South")->parent()->text(0), "South");
    EXPECT_NE(explorer->FindDoorStatusNode("South"), nullptr);
    EXPECT_TRUE(explorer->HasSingleConnectionGroup("South"));
    EXPECT_FALSE(explorer->HasSingleConnectionGroup("Nowhere"));
    Add("LOCATIONS.DBF", { { "LOCATION", "East" } });
    form->DSFunctionOn = false;
    form->BuildExplorerTree();
    // East has no group rows, yet the check still holds for it. With DSFunctionOn off the rebuilt
    // tree has no Door Status node.
    EXPECT_TRUE(explorer->HasSingleConnectionGroup("East"));
    EXPECT_EQ(explorer->FindDoorStatusNode("South"), nullptr);
}

TEST(SiteTreeNodes, ANodeCopiedThroughADragKeepsItsKindStateAndData)
{
    QTreeWidget from, to;
    // The state is changed after the node is made, so the copy has to carry the current state, not
    // the one given at creation.
    QTreeWidgetItem* node = AddSiteNode(nullptr, "Door A", 25, LoggedInStateImage, 0x1234567);
    from.addTopLevelItem(node);
    SetNodeStateImage(node, NotAnsweringStateImage);
    std::unique_ptr<QMimeData> dragged(from.model()->mimeData({ from.model()->index(0, 0) }));
    ASSERT_TRUE(to.model()->dropMimeData(dragged.get(), Qt::CopyAction, 0, 0, {}));
    const QTreeWidgetItem* copy = to.topLevelItem(0);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->text(0), "Door A");
    EXPECT_EQ(ExplorerNodeKind(copy), 25);
    EXPECT_EQ(NodeStateImage(copy), NotAnsweringStateImage);
    EXPECT_EQ(NodeDataValue(copy), 0x1234567);
}

TEST_F(SiteTreeTest, ControllerStartsWithItsTimersOffAndActionsAsListed)
{
    // Each timer with the interval it must have while still disabled.
    const std::pair<vcl::TTimer*, int> timers[] = { { explorer->TmrCheckActiveEvent, 4000 }, { explorer->tmr1Min, 12000 },
        { explorer->tmrFindReaders, 250 }, { explorer->tmrGeneral, 100 }, { explorer->tmrLoginRdrs, 250 },
        { explorer->tmrGetConfig, 150 }, { explorer->tmrRestore, 250 }, { explorer->tmrSearchRdrs, 250 },
        { explorer->msgTimer, 1000 } };
    for (const auto& [timer, interval] : timers) {
        SCOPED_TRACE(timer->objectName().toStdString());
        EXPECT_FALSE(timer->Enabled());
        EXPECT_EQ(timer->Interval(), interval);
    }
    const QStringList disabled { "actProperties", "actConnect", "actDisconnect", "actLogin", "actLogout", "actDelete",
        "actOpenDoor", "actUnlockDoor", "actLockDoor", "actDisableDZ", "actDoorNormal" };
    // Of the 23 actions, the 11 named above start disabled and every other one enabled.
    ASSERT_EQ(explorer->Actions().size(), 23);
    for (QAction* action : explorer->Actions())
        EXPECT_EQ(action->isEnabled(), !disabled.contains(action->objectName())) << action->objectName().toStdString();
    // Without a connected location the door actions stay as they are.
    explorer->EnableDoorActions();
    EXPECT_FALSE(explorer->actOpenDoor->isEnabled());
}

TEST_F(SiteTreeTest, ActionTextsFollowTheLanguageOnButtonsAndBothMenus)
{
    struct Language {
        int offset;
        QString properties, showProperties, backupAll, refresh;
    };
    for (const Language& language : { Language { 0, "Properties", "Show properties", "All Readers", "Refresh display" },
             Language { 10000, "Propriétés", "Afficher les propriétés", "Tous les lecteurs", "Actualiser l'affichage" } }) {
        TQVMainForm window;
        // The offset is set before the controller is built and bound, and put back to 0 after the
        // loop so later tests read the first language.
        LanguageOffset = language.offset;
        TQVExplForm controller(window, nullptr);
        window.BindExplorerActions(controller);
        EXPECT_EQ(window.Item("Properties1")->text(), language.properties);
        EXPECT_EQ(window.Item("Properties2")->text(), language.properties);
        EXPECT_EQ(window.findChild<QToolButton*>("PropertiesButton")->toolTip(), language.showProperties);
        EXPECT_EQ(window.Item("BackupAllReaders1")->text(), language.backupAll);
        EXPECT_EQ(window.findChild<QToolButton*>("btnRefresh")->toolTip(), language.refresh);
        // The pack action's text comes from LoadLangString in both languages.
        EXPECT_EQ(controller.actPackExDatabase->text(), LoadLangString(4943));
        // The menu item follows its action's enabling and runs it.
        EXPECT_FALSE(window.Item("Connect1")->isEnabled());
        controller.actConnect->setEnabled(true);
        EXPECT_TRUE(window.Item("Connect2")->isEnabled());
    }
    LanguageOffset = 0;
}

TEST_F(SiteTreeTest, PackRemovesDeletedRowsAndLeavesReadersWhileConnected)
{
    form->BuildExplorerTree();
    DeleteFirstRow("GROUPS.DBF");
    DeleteFirstRow("READERS.DBF");
    ConnectedLocationNode = explorer->FindLocationNode("South");
    // With only partial explorer rights the pack does nothing, so the deleted GROUPS row is still
    // counted: 3 rows.
    form->ExpPriv = PrivPartial;
    explorer->actPackExDatabase->trigger();
    EXPECT_EQ(Rows("GROUPS.DBF", true), 3); // not the full explorer right: nothing packed
    form->ExpPriv = PrivFull;
    explorer->actPackExDatabase->trigger();
    // The deleted group is gone, but READERS keeps all 6 rows, Gate and South's five, deleted one
    // included, while a location is connected.
    EXPECT_EQ(Rows("GROUPS.DBF", true), 2);
    EXPECT_EQ(Rows("READERS.DBF", true), 6);
    EXPECT_TRUE(dm->ApllGroups.Active());
    ConnectedLocationNode = nullptr;
    // With nothing connected, READERS is packed down to 5 and is left open with its controls
    // enabled.
    explorer->PackSiteTables();
    EXPECT_EQ(Rows("READERS.DBF", true), 5);
    EXPECT_TRUE(dm->ApllReaders.Active());
    EXPECT_FALSE(dm->ApllReaders.ControlsDisabled());
}

TEST_F(SiteTreeTest, AFailedPackIsReportedAndTheOtherTablesArePacked)
{
    form->ShowWarningsReminders = true;
    DeleteFirstRow("GROUPS.DBF");
    DeleteFirstRow("USRGRPRDR.DBF");
    // Another workstation has LOCATIONS and GROUPS open.
    ads::TAdsConnection other;
    other.SetConnectPath(folder.path());
    other.SetUsername(ads::kAdministratorUser);
    other.Connect();
    ads::TAdsTable locations(other, "LOCATIONS.DBF");
    ads::TAdsTable groups(other, "GROUPS.DBF");
    locations.Open();
    groups.Open();
    explorer->PackSiteTables();
    // The LOCATIONS failure shows as the reminder and the GROUPS failure as the single warning.
    // USRGRPRDR is still packed from 1 row to 0, while GROUPS keeps 3.
    EXPECT_EQ(form->ReminderText, "Could not pack location database!");
    ASSERT_EQ(form->WarningCount, 1);
    EXPECT_EQ(form->WarningList[0], "Could not pack GROUPS.DBF!");
    EXPECT_EQ(Rows("GROUPS.DBF", true), 3);
    EXPECT_EQ(Rows("USRGRPRDR.DBF", true), 0);
    EXPECT_TRUE(dm->ApllLocations.Active());
    EXPECT_TRUE(dm->ApllGroups.Active());
}

TEST_F(SiteTreeTest, RefreshDisplayRebuildsTheTreeAndMarksTheConnectedLocation)
{
    // With nothing connected the refresh leaves the connected node null and selects the root.
    explorer->actRefreshDisplay->trigger();
    EXPECT_EQ(ConnectedLocationNode, nullptr);
    EXPECT_EQ(SelectedTreeNode, form->QVTreeView->topLevelItem(0));

    ConnectedLocationNode = explorer->FindLocationNode("South");
    explorer->LocationFilter = "South";
    explorer->actRefreshDisplay->trigger();
    // The refresh rebuilds the tree, so the South node is looked up again. The globals must point
    // at this new node, which is expanded, current and marked connected.
    QTreeWidgetItem* south = explorer->FindLocationNode("South");
    EXPECT_EQ(ConnectedLocationNode, south);
    EXPECT_EQ(SelectedLocationNode, south);
    EXPECT_EQ(form->QVTreeView->currentItem(), south);
    EXPECT_EQ(NodeStateImage(south), ConnectedLocationStateImage);
    EXPECT_TRUE(south->isExpanded());
    // Afterwards READERS and RDRCFG are both left on a nonempty filter, and South still counts its
    // five readers.
    for (ads::TAdsTable* table : { &dm->ApllReaders, &dm->apllRdrCfg }) {
        EXPECT_TRUE(table->Filtered());
        EXPECT_FALSE(table->Filter().isEmpty());
    }
    EXPECT_EQ(explorer->CountLocationReaders("South"), 5);
}

} // namespace
