// Selection in the site tree and the contents list: the page shown and the Enabled state of every control
// set, by what is selected, where the location is connected and the operator's explorer rights; and which
// reader, group or location the door commands act on.
#include "explorer/SiteFixture.h"

#include "texts/LangStrings.h"

#include <QTabWidget>

namespace {

// Reads the Enabled state of the explorer's controls by object name, and adds the current page, so
// a whole selection state fits in one line of text.
class SelectionTest : public SiteFixture {
protected:
    // The name is looked up first as an explorer action, then as a form item, then as a menu, then
    // as a tool button. A name none of them has counts as disabled.
    bool On(const char* name)
    {
        if (QAction* action = explorer->ExplorerAction(name))
            return action->isEnabled();
        if (QAction* item = form->Item(name))
            return item->isEnabled();
        if (QMenu* menu = form->Menu(name))
            return menu->menuAction()->isEnabled();
        auto* button = form->findChild<QToolButton*>(name);
        return button && button->isEnabled();
    }
    // One digit per control set, in the order of the legend, then the page shown.
    QString Controls()
    {
        const char* sets[] = { "actOpenDoor", "actBckSingleReader", "actDelete", "actRename", "Group1", "Reader1",
            "explorerSend", "Print1", "Connect1", "Disconnect1", "Login2", "Backup1", "actProperties", "actChangeIcon" };
        QString digits;
        for (const char* name : sets)
            digits += On(name) ? '1' : '0';
        return digits + ' ' + form->RzPageControl1->currentWidget()->objectName().mid(8);
    }
};

// "<ExpPriv> <where the location is connected> <node>: <control sets> <page>"
constexpr const char* ExpectedTreeControls = R"(0 here root: 00000000000000 ListView
0 here location: 10111011111110 ListView
0 here IN Readers: 10001011111110 ListView
0 here Lobby: 10111011111110 ListView
0 here Master Users: 00001011111110 ListView
0 here Staff: 00111011111110 ListView
0 here time zones: 00001010000010 ListView
0 here users: 00001011000010 Users
0 here open group: 10111111111110 ListView
0 here closed group: 10111011111110 ListView
0 here reader, open port: 11111011111111 ListView
0 here reader, port 0: 00101011111101 ListView
0 here door status: 10001011111110 ListView
0 elsewhere root: 00000000000000 ListView
0 elsewhere location: 00111001100010 ListView
0 elsewhere IN Readers: 00001001100010 ListView
0 elsewhere Lobby: 00111001100010 ListView
0 elsewhere Master Users: 00001001100010 ListView
0 elsewhere Staff: 00111001100010 ListView
0 elsewhere time zones: 00001000000010 ListView
0 elsewhere users: 00001001000010 Users
0 elsewhere open group: 00111001100010 ListView
0 elsewhere closed group: 00111001100010 ListView
0 elsewhere reader, open port: 00101001100001 ListView
0 elsewhere reader, port 0: 00101001100001 ListView
0 elsewhere door status: 00001001100010 ListView
0 nowhere root: 00000000000000 ListView
0 nowhere location: 00111001100010 ListView
0 nowhere IN Readers: 00001001100010 ListView
0 nowhere Lobby: 00111001100010 ListView
0 nowhere Master Users: 00001001100010 ListView
0 nowhere Staff: 00111001100010 ListView
0 nowhere time zones: 00001000000010 ListView
0 nowhere users: 00001001000010 Users
0 nowhere open group: 00111001100010 ListView
0 nowhere closed group: 00111001100010 ListView
0 nowhere reader, open port: 00101001100001 ListView
0 nowhere reader, port 0: 00101001100001 ListView
0 nowhere door status: 00001001100010 ListView
1 here root: 00000000000000 ListView
1 here location: 10001011111110 ListView
1 here IN Readers: 10001011111110 ListView
1 here Lobby: 10001011111110 ListView
1 here Master Users: 00001011111110 ListView
1 here Staff: 00001011111110 ListView
1 here time zones: 00001010000010 ListView
1 here users: 00001011000010 Users
1 here open group: 10001111111110 ListView
1 here closed group: 10001011111110 ListView
1 here reader, open port: 11001011111110 ListView
1 here reader, port 0: 00001011111100 ListView
1 here door status: 10001011111110 ListView
1 elsewhere root: 00000000000000 ListView
1 elsewhere location: 00001001100010 ListView
1 elsewhere IN Readers: 00001001100010 ListView
1 elsewhere Lobby: 00001001100010 ListView
1 elsewhere Master Users: 00001001100010 ListView
1 elsewhere Staff: 00001001100010 ListView
1 elsewhere time zones: 00001000000010 ListView
1 elsewhere users: 00001001000010 Users
1 elsewhere open group: 00001001100010 ListView
1 elsewhere closed group: 00001001100010 ListView
1 elsewhere reader, open port: 00001001100000 ListView
1 elsewhere reader, port 0: 00001001100000 ListView
1 elsewhere door status: 00001001100010 ListView
1 nowhere root: 00000000000000 ListView
1 nowhere location: 00001001100010 ListView
1 nowhere IN Readers: 00001001100010 ListView
1 nowhere Lobby: 00001001100010 ListView
1 nowhere Master Users: 00001001100010 ListView
1 nowhere Staff: 00001001100010 ListView
1 nowhere time zones: 00001000000010 ListView
1 nowhere users: 00001001000010 Users
1 nowhere open group: 00001001100010 ListView
1 nowhere closed group: 00001001100010 ListView
1 nowhere reader, open port: 00001001100000 ListView
1 nowhere reader, port 0: 00001001100000 ListView
1 nowhere door status: 00001001100010 ListView
2 here root: 00000000000000 ListView
2 here location: 00001000111000 ListView
2 here IN Readers: 00001000111000 ListView
2 here Lobby: 00001000111000 ListView
2 here Master Users: 00001000111000 ListView
2 here Staff: 00001000111000 ListView
2 here time zones: 00001000000000 ListView
2 here users: 00001000000000 Users
2 here open group: 00001100111000 ListView
2 here closed group: 00001000111000 ListView
2 here reader, open port: 00001000111000 ListView
2 here reader, port 0: 00001000111000 ListView
2 here door status: 00001000111000 ListView
2 elsewhere root: 00000000000000 ListView
2 elsewhere location: 00001000100000 ListView
2 elsewhere IN Readers: 00001000100000 ListView
2 elsewhere Lobby: 00001000100000 ListView
2 elsewhere Master Users: 00001000100000 ListView
2 elsewhere Staff: 00001000100000 ListView
2 elsewhere time zones: 00001000000000 ListView
2 elsewhere users: 00001000000000 Users
2 elsewhere open group: 00001000100000 ListView
2 elsewhere closed group: 00001000100000 ListView
2 elsewhere reader, open port: 00001000100000 ListView
2 elsewhere reader, port 0: 00001000100000 ListView
2 elsewhere door status: 00001000100000 ListView
2 nowhere root: 00000000000000 ListView
2 nowhere location: 00001000100000 ListView
2 nowhere IN Readers: 00001000100000 ListView
2 nowhere Lobby: 00001000100000 ListView
2 nowhere Master Users: 00001000100000 ListView
2 nowhere Staff: 00001000100000 ListView
2 nowhere time zones: 00001000000000 ListView
2 nowhere users: 00001000000000 Users
2 nowhere open group: 00001000100000 ListView
2 nowhere closed group: 00001000100000 ListView
2 nowhere reader, open port: 00001000100000 ListView
2 nowhere reader, port 0: 00001000100000 ListView
2 nowhere door status: 00001000100000 ListView)";

// Legend: door, single reader, delete, rename, new groups, new readers, send, print, connect, disconnect,
// login, backup, properties, change icon.
TEST_F(SelectionTest, TreeSelectionSetsPageAndControlsByKindConnectionAndRights)
{
    // A caption for the output line, plus a lookup run fresh for each case.
    struct Target {
        const char* name;
        std::function<QTreeWidgetItem*()> node;
    };
    // Children 0 and 2 of the "Line" group are its reader on an open port and its reader with port
    // 0.
    const Target targets[] = {
        { "root", [this] { return Root(); } },
        { "location", [this] { return Location(Site); } },
        { "IN Readers", [this] { return Node("IN Readers", ReaderGroupNodeKind); } },
        { "Lobby", [this] { return Node("Lobby", ReaderGroupNodeKind); } },
        { "Master Users", [this] { return Node("Master Users", AccessGroupNodeKind); } },
        { "Staff", [this] { return Node("Staff", AccessGroupNodeKind); } },
        { "time zones", [this] { return Node(LoadLangString(1507), TimeZonesNodeKind); } },
        { "users", [this] { return Node(LoadLangString(822), UsersNodeKind); } },
        { "open group", [this] { return Node("Line", ConnectionGroupNodeKind); } },
        { "closed group", [this] { return Node("Spare", ConnectionGroupNodeKind); } },
        { "reader, open port", [this] { return Node("Line", ConnectionGroupNodeKind)->child(0); } },
        { "reader, port 0", [this] { return Node("Line", ConnectionGroupNodeKind)->child(2); } },
        { "door status", [this] { return Node(LoadLangString(4765), DoorStatusNodeKind); } },
    };
    const char* connections[] = { "here", "elsewhere", "nowhere" };
    QStringList got;
    // 3 rights × 3 connections × 13 targets gives 117 lines, one per line of the expected table.
    for (int exp : { 0, 1, 2 })
        for (const char* connection : connections)
            for (const Target& target : targets) {
                form->ExpPriv = exp;
                // "here" connects O'Brien, "elsewhere" connects North, and "nowhere" leaves no
                // location connected.
                ConnectedLocationNode = QString(connection) == "here" ? Location(Site)
                    : QString(connection) == "elsewhere"              ? Location("North")
                                                                      : nullptr;
                // Each case first selects the root with ExpPriv 0 and no selected location, so the
                // target is always reached from the same starting state.
                form->ExpPriv = 0;
                SelectedLocationNode = nullptr;
                SelectInTree(Root());
                explorer->UpdateExplorerSelection();
                form->ExpPriv = exp;
                SelectInTree(target.node());
                explorer->UpdateExplorerSelection();
                // For example, "0 here location: 10111011111110 ListView" means: door on, single
                // reader off, delete, rename and new groups on, new readers off, send through
                // properties on, change icon off.
                got << QString("%1 %2 %3: %4").arg(exp).arg(connection, target.name, Controls());
            }
    // Both sides are compared as lists of lines, so a failure shows the exact cases that differ.
    EXPECT_EQ(got, QString(ExpectedTreeControls).split('\n'));
}

// Selecting a location switches the page according to the operator's rights. For example, ExpPriv
// 2 with UserPriv 2 shows Users, ExpPriv 2 with TransPriv 2 shows Transactions, and ExpPriv 0
// always shows the list.
TEST_F(SelectionTest, LocationPageFollowsTheOperatorsRightsAndViewOnlyLeavesTheListAlone)
{
    struct Case {
        int exp, user, trans;
        const char* page;
    };
    for (const Case c : { Case { 2, 2, 0, "Users" }, Case { 255, 0, 0, "Users" }, Case { 2, 0, 2, "Transactions" },
             Case { 2, 0, 0, "ListView" }, Case { 0, 2, 2, "ListView" } }) {
        SCOPED_TRACE(QString("%1/%2/%3").arg(c.exp).arg(c.user).arg(c.trans).toStdString());
        form->ExpPriv = c.exp;
        form->UserPriv = c.user;
        form->TransPriv = c.trans;
        // Reset on every case, because the check at the end depends on whether the selection moved
        // it.
        SelectedTreeNode = Root();
        SelectInTree(Location(Site));
        explorer->UpdateExplorerSelection();
        EXPECT_EQ(form->RzPageControl1->currentWidget()->objectName().mid(8), c.page);
        EXPECT_EQ(SelectedLocationNode, Location(Site));
        // Below ExpPriv 2 the tree selection moves to the location. At 2 or above, the test
        // expects it to stay at the root, while SelectedLocationNode is still updated.
        EXPECT_EQ(SelectedTreeNode, c.exp < 2 ? Location(Site) : Root());
    }
}

TEST_F(SelectionTest, ListRowsSetControlsWithoutRefillingTheList)
{
    ConnectedLocationNode = Location(Site);
    SelectedLocationNode = Location(Site);
    explorer->FillListView(Node("Line", ConnectionGroupNodeKind));
    // This count is taken before any row is selected and checked afterwards, so the test proves
    // that selecting a row does not rebuild the list.
    const int rows = form->QVListView->topLevelItemCount();
    // The list needs focus and a current row, found by exact caption, before UpdateListSelection
    // reads it.
    auto select = [this](const QString& caption) {
        form->QVListView->setFocus();
        QTreeWidgetItem* row = form->QVListView->findItems(caption, Qt::MatchExactly).value(0);
        form->QVListView->setCurrentItem(row);
        explorer->UpdateListSelection();
    };
    select("Door A"); // answering
    EXPECT_EQ(Controls(), "11111011111101 ListView"); // Properties is left as it was
    select("Door C"); // silent
    // The silent reader loses door and single reader, but keeps delete and rename.
    EXPECT_EQ(Controls(), "00111011111101 ListView");
    EXPECT_EQ(form->QVListView->topLevelItemCount(), rows);
    // The location list: the fixed reader group by its number, a time-zone row, and rights.
    explorer->FillListView(Location(Site));
    select("IN Readers");
    // Characters 2 and 3 are the delete and rename digits. The fixed group "IN Readers" has both
    // off, while Staff has both on.
    EXPECT_EQ(Controls().mid(2, 2), "00");
    select("Staff");
    EXPECT_EQ(Controls().mid(2, 2), "11");
    form->ExpPriv = 1;
    select("Staff");
    // With ExpPriv 1, the same Staff row loses delete and rename.
    EXPECT_EQ(Controls(), "10001011111100 ListView");
}

// GetSelectedReader reads whichever view has focus. Each case checks its return value, the node
// and port it reports, the multiple flag, and the name it records.
TEST_F(SelectionTest, SelectedReaderComesFromTheFocusedViewAndNeedsAnOpenLink)
{
    SelectedLocationNode = Location(Site);
    struct Case {
        const char* name;
        std::function<QTreeWidgetItem*()> node;
        bool result;
        int node_, port;
    };
    const Case cases[] = {
        { "answering reader", [this] { return Node("Line", ConnectionGroupNodeKind)->child(0); }, true, 1, 3 },
        { "silent reader", [this] { return Node("Line", ConnectionGroupNodeKind)->child(2); }, false, -1, -1 },
        { "open group", [this] { return Node("Line", ConnectionGroupNodeKind); }, true, 0, 3 },
        { "closed group", [this] { return Node("Spare", ConnectionGroupNodeKind); }, false, 0, 0 },
        { "reader group", [this] { return Node("Lobby", ReaderGroupNodeKind); }, true, 226, 0 },
        { "location", [this] { return Location(Site); }, true, 0, 0 },
        { "time zones", [this] { return Node(LoadLangString(1507), TimeZonesNodeKind); }, false, -1, -1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SelectInTree(c.node());
        // The outputs start at -1 and multiple starts at true, so each case's expected values show
        // what the call wrote over them or left alone.
        int node = -1, port = -1;
        bool multiple = true;
        EXPECT_EQ(explorer->GetSelectedReader(node, port, multiple), c.result);
        EXPECT_FALSE(multiple);
        EXPECT_EQ(node, c.node_);
        EXPECT_EQ(port, c.port);
        // In every case, failing ones included, the recorded name is the selected node's caption.
        EXPECT_EQ(explorer->SelectedReaderName, c.node()->text(0));
    }
    // Two readers selected in the focused list.
    explorer->FillListView(Node("Line", ConnectionGroupNodeKind));
    form->QVListView->setFocus();
    // Extended selection lets two rows be selected at once.
    form->QVListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    form->QVListView->topLevelItem(0)->setSelected(true);
    form->QVListView->topLevelItem(1)->setSelected(true);
    int node = 0, port = 0;
    bool multiple = false;
    // With two readers selected, the call fails and sets multiple.
    EXPECT_FALSE(explorer->GetSelectedReader(node, port, multiple));
    EXPECT_TRUE(multiple);
}

} // namespace
