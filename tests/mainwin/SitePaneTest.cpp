// The site tree and contents list handlers of the main window, offscreen, with a recording explorer and
// recording targets: double click and Enter, the sort rule, the view styles, Up 1 Level, the door-status
// drawing and the time-zone editors.
#include "mainwin/MainForm.h"
#include "services/PreferenceColours.h"

#include "services/SitePaneTargets.h"
#include "services/SiteTreeNodes.h"
#include "texts/LangStrings.h"

#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Timer.h"
#include "support/RecordingNeighbours.h"

#include <QAction>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Records every target call as one string, so tests compare both which calls were made and in what
// order.
struct RecordingTargets : SitePaneTargets {
    QStringList calls;
    void ShowTimeDateDialog() override { calls << "ShowTimeDateDialog"; }
    void CloseHolidaysTable() override { calls << "CloseHolidaysTable"; }
    void ShowHolidaysPage() override { calls << "ShowHolidaysPage"; }
    void SetTransactionViewScope(const QString& location, const QString& group, const QString&, int, int flag) override
    {
        // Only the location, the group and the flag are recorded; an empty group gives "Main//1".
        calls << QString("SetTransactionViewScope %1/%2/%3").arg(location, group).arg(flag);
    }
    void UpdateTransactionCaption() override { calls << "UpdateTransactionCaption"; }
    void ApplyUserFieldCaptions() override { calls << "ApplyUserFieldCaptions"; }
    void SelectUserListLocation(const QString& location, const QString& group) override
    {
        calls << "SelectUserListLocation " + location + "/" + group;
    }
    void LoadLocationCameras(const QString& camera) override { calls << "LoadLocationCameras " + camera; }
    void OpenTimeZoneEditor(const TimeZoneEditorRequest& r) override
    {
        // The two flags print as 0 or 1, so "|0|1|3" reads as DoorSchedule 0, SingleZone 1 and
        // zone 3.
        calls << QString("OpenTimeZoneEditor %1|%2|%3|%4").arg(r.Caption).arg(r.DoorSchedule).arg(r.SingleZone).arg(r.ZoneNumber);
    }
};

class SitePaneTest : public ::testing::Test {
protected:
    // Main and Other each get the same eight children in a fixed order: Time-Date 0, Time Zones 1,
    // Door Schedule 2, Holidays 3, Door Status 4, Transactions 5, Users 6, Video 7. The tests
    // reach them by these positions, as main->child(4) for Door Status or other->child(7) for
    // Video.
    SitePaneTest()
    {
        // Neighbours is global; pointing its site pane at the recorder routes the form's calls
        // here.
        Neighbours.SitePane = &targets;
        scope.explorer.tree = form.QVTreeView;
        form.ExpPriv = PrivFull;
        // The root is created directly on the widget and then given the root kind.
        root = new QTreeWidgetItem(form.QVTreeView, QStringList { "Site" });
        SetExplorerNodeKind(root, RootNodeKind);
        main = AddSiteNode(root, "Main", LocationNodeKind);
        other = AddSiteNode(root, "Other", LocationNodeKind);
        for (const auto& [text, kind] : std::initializer_list<std::pair<const char*, int>> { { "Time-Date", 7 },
                 { "Time Zones", 5 }, { "Door Schedule", 4 }, { "Holidays", 6 }, { "Door Status", 14 },
                 { "Transactions", 11 }, { "Users", 10 }, { "Video", 13 } }) {
            AddSiteNode(main, text, kind);
            AddSiteNode(other, text, kind);
        }
        group = AddSiteNode(main, "Line", ConnectionGroupNodeKind);
        reader = AddSiteNode(group, "Door", 22, NoStateImage, 1);
        // A reader under Other's group Link, with data value 2, used for the not-connected cases.
        otherReader = AddSiteNode(AddSiteNode(other, "Link", ConnectionGroupNodeKind), "Gate", 22, NoStateImage, 2);
        access = AddSiteNode(main, "Staff", AccessGroupNodeKind);
        AddSiteNode(access, "Transactions", TransactionsNodeKind);
        AddSiteNode(access, "Users", UsersNodeKind);
        // Lets the recording explorer resolve a location name to its node.
        scope.explorer.locations = { { "Main", main }, { "Other", other } };
        // Main is the connected location and Other is not, which decides the "Not currently
        // connected" cases.
        ConnectedLocationNode = main;
    }
    ~SitePaneTest() override
    {
        // These globals point into this fixture's tree and would otherwise dangle in the next
        // test.
        ConnectedLocationNode = SelectedLocationNode = SelectedTreeNode = ListColumnsNode = nullptr;
    }

    // Adds a top-level row to the contents list with the given kind and data value; data defaults
    // to 0.
    QTreeWidgetItem* Row(const QStringList& columns, int kind, int data = 0)
    {
        auto* row = new QTreeWidgetItem(form.QVListView, columns);
        SetExplorerNodeKind(row, kind);
        SetNodeDataValue(row, data);
        return row;
    }
    // Explorer calls always come before target calls here, whatever order they happened in. That
    // is why the list test sorts before comparing.
    QStringList Calls() { return scope.explorer.calls + targets.calls; }
    // Resets both recorders and the message boxes together, so each case starts from nothing.
    void Clear()
    {
        scope.explorer.calls.clear();
        targets.calls.clear();
        boxes.Clear();
    }

    NeighbourScope scope;
    RecordingTargets targets;
    vcl::MessageBoxRecorder boxes;
    TQVMainForm form;
    QTreeWidgetItem* root;
    QTreeWidgetItem* main;
    QTreeWidgetItem* other;
    QTreeWidgetItem* group;
    QTreeWidgetItem* reader;
    QTreeWidgetItem* otherReader;
    QTreeWidgetItem* access;
};

TEST_F(SitePaneTest, TreeDoubleClickAndEnterDispatchByKind)
{
    struct Case {
        const char* name;
        std::function<QTreeWidgetItem*()> node;
        QTreeWidgetItem* selectedLocation;
        QStringList calls;
        QStringList messages;
    };
    const Case cases[] = {
        { "reader of the connected location", [&] { return reader; }, main, { "Properties1Click" }, {} },
        { "reader elsewhere", [&] { return otherReader; }, other, {},
            { "Must be connected to location to view reader properties!" } },
        { "time zones", [&] { return main->child(1); }, nullptr, { "Properties1Click" }, {} },
        { "door schedule", [&] { return other->child(2); }, nullptr, { "Properties1Click" }, {} },
        { "time-date, connected", [&] { return main->child(0); }, main, { "ShowTimeDateDialog" }, {} },
        { "time-date elsewhere", [&] { return other->child(0); }, other, {}, { "Not currently connected to Other" } },
        { "holidays", [&] { return main->child(3); }, main, {}, {} },
    };
    // Every case runs twice, once by double click and once by Enter, and both must give the same
    // calls and messages.
    for (const bool enter : { false, true }) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (enter ? " (Enter)" : ""));
            Clear();
            // For reader cases the selected location decides whether it is the connected one. The
            // time-zone and door-schedule cases leave it null and still open properties.
            SelectedLocationNode = c.selectedLocation;
            form.QVTreeView->setCurrentItem(c.node());
            // A first key after a tree build only clears this mark, so it is reset here to let
            // Enter act.
            form.TreeJustBuilt = false;
            if (enter)
                EXPECT_TRUE(form.QVTreeViewKeyUp(Qt::Key_Return));
            else
                form.QVTreeViewDblClick();
            EXPECT_EQ(Calls(), c.calls);
            EXPECT_EQ(boxes.Texts(), c.messages);
        }
    }
    // Time zones and door schedule act on their own location.
    SelectedLocationNode = nullptr;
    // Worked through: other->child(1) is Other's Time Zones. With no selected location, the double
    // click makes Other the selected location.
    form.QVTreeView->setCurrentItem(other->child(1));
    form.QVTreeViewDblClick();
    EXPECT_EQ(SelectedLocationNode, other);
}

TEST_F(SitePaneTest, ListDoubleClickDispatchesByTheRowsKind)
{
    struct Case {
        const char* name;
        QString caption;
        int kind;
        QTreeWidgetItem* listed;
        QStringList calls;
        QStringList messages;
    };
    // Every kind here closes the holidays table. The single time zone opens its editor with the
    // caption of the selected location Main, SingleZone 1, and the row's data value 3 as the zone
    // number.
    const Case cases[] = {
        { "location", "Other", 1, root, { "CloseHolidaysTable", "FillListView Other" }, {} },
        { "time zones", "Time Zones", 5, main, { "FillListView Time Zones", "CloseHolidaysTable" }, {} },
        { "one time zone", "Zone 3", 9, main->child(1),
            { "FillListView Time Zones", "CloseHolidaysTable", "OpenTimeZoneEditor Time zones: Main|0|1|3" }, {} },
        { "door schedule", "Door Schedule", 4, main, { "Properties1Click", "CloseHolidaysTable" }, {} },
        { "holidays", "Holidays", 6, main, { "FillListView Holidays", "CloseHolidaysTable", "ShowHolidaysPage" }, {} },
        { "door status", "Door Status", 14, main, { "UpdateExplorerSelection", "CloseHolidaysTable" }, {} },
        { "video", "Video", 13, main, { "FillListView Video", "CloseHolidaysTable", "LoadLocationCameras 0" }, {} },
        { "time-date elsewhere", "Time-Date", 7, other, { "CloseHolidaysTable" }, { "Not currently connected to Other" } },
        { "root", "Site", 0, root, { "CloseHolidaysTable", "FillListView Site" }, {} },
        { "transactions of a location", "Transactions", 11, main,
            { "FillListView Transactions", "CloseHolidaysTable", "SetTransactionViewScope Main//1", "UpdateTransactionCaption" }, {} },
        { "users of an access group", "Users", 10, access,
            { "FillListView Users", "CloseHolidaysTable", "ApplyUserFieldCaptions", "SelectUserListLocation Main/Staff" }, {} },
        { "reader of the connected location", "Door", 22, group, { "Properties1Click", "CloseHolidaysTable" }, {} },
        { "a group", "Line", 12, main, { "FillListView Line", "CloseHolidaysTable" }, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        form.QVListView->clear();
        // Every row carries the data value 3, which appears as the zone number in the single-zone
        // case.
        QTreeWidgetItem* row = Row({ c.caption }, c.kind, 3);
        form.QVListView->setCurrentItem(row);
        row->setSelected(true);
        SelectedTreeNode = c.listed;
        SelectedLocationNode = main;
        Clear();
        form.QVListViewDblClick();
        // The order between the recorders is not what is checked: compare as sets of calls per recorder.
        QStringList calls = Calls();
        QStringList expected = c.calls;
        calls.sort();
        expected.sort();
        EXPECT_EQ(calls, expected);
        EXPECT_EQ(boxes.Texts(), c.messages);
    }
    // The Video row leaves the tree on the listed location's Video node, the node of the page it opens.
    form.QVListView->clear();
    // Worked through: with Other listed, the Video row moves the tree's current item to
    // other->child(7), Other's Video node.
    QTreeWidgetItem* video = Row({ "Video" }, VideoNodeKind, 3);
    form.QVListView->setCurrentItem(video);
    video->setSelected(true);
    SelectedTreeNode = SelectedLocationNode = other;
    form.QVTreeView->setCurrentItem(other);
    form.QVListViewDblClick();
    EXPECT_EQ(form.QVTreeView->currentItem(), other->child(7));
    EXPECT_EQ(other->child(7)->text(0), "Video");
    // A reader of a location that is not the connected one is refused.
    form.QVListView->clear();
    QTreeWidgetItem* row = Row({ "Gate" }, 22, 2);
    form.QVListView->setCurrentItem(row);
    row->setSelected(true);
    SelectedLocationNode = other;
    Clear();
    // Enter on the list row is reported as handled even when it ends in a refusal.
    EXPECT_TRUE(form.QVListViewKeyUp(Qt::Key_Return));
    EXPECT_EQ(boxes.Texts(), QStringList { "Must be connected to location to view reader properties!" });
    // A view-only operator's double click does nothing.
    form.ExpPriv = PrivViewOnly;
    Clear();
    // The row is still selected, yet a view-only operator's double click records nothing, not even
    // CloseHolidaysTable.
    form.QVListViewDblClick();
    EXPECT_TRUE(Calls().isEmpty());
}

TEST_F(SitePaneTest, TreeKeysAndExpansionFollowTheRules)
{
    // The first key after a build only clears the mark.
    form.TreeJustBuilt = true;
    form.QVTreeView->setCurrentItem(reader);
    SelectedLocationNode = main;
    // Reports the key as unhandled and only clears the mark.
    EXPECT_FALSE(form.QVTreeViewKeyUp(Qt::Key_Return));
    EXPECT_FALSE(form.TreeJustBuilt);
    EXPECT_TRUE(Calls().isEmpty());
    // Delete: allowed nodes go to the explorer; others get "Can't delete ".
    EXPECT_TRUE(form.QVTreeViewKeyUp(Qt::Key_Delete));
    EXPECT_EQ(Calls(), QStringList { "Delete1Click" });
    scope.explorer.renameAllowed = false;
    Clear();
    // The same explorer flag that governs renames refuses the delete here.
    form.QVTreeViewKeyUp(Qt::Key_Delete);
    EXPECT_EQ(boxes.Texts(), QStringList { "Can't delete " });
    // Expansion: refused below the root for view-only operators.
    form.ExpPriv = PrivViewOnly;
    // View-only operators may open only the root.
    EXPECT_FALSE(form.QVTreeViewExpanding(main));
    EXPECT_TRUE(form.QVTreeViewExpanding(root));
    form.ExpPriv = PrivPartial;
    Clear();
    // With partial rights an expansion is allowed and also refills the list with the expanded
    // node.
    EXPECT_TRUE(form.QVTreeViewExpanding(main));
    EXPECT_EQ(Calls(), QStringList { "FillListView Main" });
}

TEST_F(SitePaneTest, SortRuleByColumnAndListedKind)
{
    struct Case {
        const char* name;
        int column;
        QTreeWidgetItem* listed;
        QStringList expected;
    };
    // Rows are gamma/010/B, alpha/002/a and Beta/1/A. Numeric order gives 1, 2, 10, so Beta,
    // alpha, gamma. Text order gives "002" < "010" < "1". The case-sensitive third column gives
    // "A" < "B" < "a", since capitals sort before small letters.
    const Case cases[] = {
        { "caption, case-blind", 0, group, { "alpha", "Beta", "gamma" } },
        { "node address numerically in a group", 1, group, { "Beta", "alpha", "gamma" } },
        { "second column as text elsewhere", 1, main, { "alpha", "gamma", "Beta" } },
        { "later column case-sensitive", 2, group, { "Beta", "gamma", "alpha" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        form.QVListView->clear();
        Row({ "gamma", "010", "B" }, 22, 10);
        Row({ "alpha", "002", "a" }, 22, 2);
        Row({ "Beta", "1", "A" }, 22, 1);
        SelectedTreeNode = c.listed;
        form.QVListViewColumnClick(c.column);
        QStringList order;
        for (int i = 0; i < form.QVListView->topLevelItemCount(); ++i)
            order << form.QVListView->topLevelItem(i)->text(0);
        EXPECT_EQ(order, c.expected);
        // The chosen column is kept by the explorer.
        EXPECT_EQ(scope.explorer.sortColumn, c.column);
    }
    // A row without the sub-item compares equal.
    EXPECT_EQ(form.QVListViewCompare(Row({ "x" }, 22), Row({ "y", "1", "Z" }, 22)), 0);
}

TEST_F(SitePaneTest, ViewStylesAndUpOneLevel)
{
    SelectedTreeNode = group;
    ListColumnsNode = group;
    scope.explorer.sortColumn = 2;
    // The report style keeps the sort column, shows the header and ticks both the menu item and
    // the tool button.
    form.ListButtonClick();
    EXPECT_EQ(scope.explorer.sortColumn, 2); // report style keeps the sort column
    EXPECT_TRUE(form.DetailsView());
    EXPECT_TRUE(form.Item("Details1")->isChecked());
    EXPECT_TRUE(form.findChild<QToolButton*>("ListButton")->isChecked());
    EXPECT_FALSE(form.QVListView->isHeaderHidden());
    // Each entry pairs a button handler with the menu item and the tool button it must tick.
    for (auto [click, item, button] : { std::tuple { &TQVMainForm::LargeIconButtonClick, "LargeIcons2", "LargeIconButton" },
             std::tuple { &TQVMainForm::SmallIconButtonClick, "SmallIcons2", "SmallIconButton" } }) {
        SCOPED_TRACE(item);
        ListColumnsNode = group;
        scope.explorer.sortColumn = 2;
        Clear();
        (form.*click)();
        EXPECT_EQ(scope.explorer.sortColumn, 0);
        EXPECT_EQ(ListColumnsNode, nullptr);
        EXPECT_TRUE(form.Item(item)->isChecked());
        EXPECT_TRUE(form.findChild<QToolButton*>(button)->isChecked());
        EXPECT_FALSE(form.DetailsView());
        EXPECT_EQ(Calls(), QStringList { "FillListView Line" });
    }

    Clear();
    // Worked through: Line's parent is Main, so Main becomes both the selected node and the tree's
    // current item, and Main is refilled.
    form.btnUp1LevelClick();
    EXPECT_EQ(SelectedTreeNode, main);
    EXPECT_EQ(form.QVTreeView->currentItem(), main);
    EXPECT_EQ(form.SelectedLocation, "List View");
    EXPECT_EQ(Calls(), QStringList { "FillListView Main" });
    SelectedTreeNode = root;
    Clear();
    // At the root there is no level above, so nothing changes and nothing is called.
    form.btnUp1LevelClick();
    EXPECT_EQ(SelectedTreeNode, root);
    EXPECT_TRUE(Calls().isEmpty());
}

TEST_F(SitePaneTest, DoorStatusRowsAreDrawnByTheFirstStateTheyMention)
{
    // Each state gets its own red value (equal to its index), bold on odd indices and italics on
    // multiples of 3. A wrong state therefore shows up in at least the colour.
    for (int s = 0; s < static_cast<int>(DoorStatusState::Count); ++s)
        form.DoorStatusLooks[s] = { QColor::fromRgb(s, 0, 0), s % 2 == 1, s % 3 == 0 };
    struct Case {
        QStringList columns;
        int row;
        DoorStatusState state;
        int glyph;
    };
    const Case cases[] = {
        { { "Door", "Door Forced Open", "" }, 1, DoorStatusState::ForcedOpen, 54 },
        { { "Door", "Active (Normal)", "Door Held Open" }, 2, DoorStatusState::HeldOpen, 54 },
        { { "Door", "Lockdown Level 2" }, 5, DoorStatusState::LockdownL2, 56 },
        { { "Door", "Inactive Unlocked Timed" }, 8, DoorStatusState::InactiveUnlocked, 55 },
        { { "Door", "Valid Card" }, 11, DoorStatusState::ValidCard, 55 },
        { { "Door", "Need Facility Code" }, 12, DoorStatusState::Fac, 56 },
        { { "Door", "Active (Normal)" }, 13, DoorStatusState::Active, 53 },
        { { "Door", "  " }, 0, DoorStatusState::Active, -1 },
    };
    // main->child(4) is Main's Door Status node; drawing applies only while it is listed, as the
    // last check shows.
    SelectedTreeNode = main->child(4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.columns.join(',').toStdString());
        const DoorStatusDrawing drawing = form.QVListViewAdvancedCustomDrawSubItem(Row(c.columns, 22));
        EXPECT_EQ(drawing.Row, c.row);
        EXPECT_EQ(drawing.Glyph, c.glyph);
        if (c.row) {
            const DoorStatusLook& look = form.DoorStatusLooks[static_cast<int>(c.state)];
            EXPECT_EQ(drawing.Colour, look.Colour);
            EXPECT_EQ(drawing.Bold, look.Bold);
            EXPECT_EQ(drawing.Italic, look.Italic);
        }
    }
    // Only while a Door Status node is listed.
    SelectedTreeNode = group;
    EXPECT_EQ(form.QVListViewAdvancedCustomDrawSubItem(Row({ "Door", "Door Forced Open" }, 22)).Row, 0);
}

TEST_F(SitePaneTest, EachDoorStateIsDrawnInTheStyleOfItsPreferences)
{
    for (int s = 0; s < DoorStateCount; ++s)
        form.DoorStateStyles[s] = { 0x010000 * (s + 1) + 7, s % 2 == 0, s % 3 == 0 };
    form.ApplyDoorStateStyles();
    const std::pair<QString, DoorState> cases[] = {
        { "Door Forced Open", dsForcedOpen }, { "Door Held Open", dsHeldOpen }, { "Door Open", dsOpen },
        { "Lockdown Level 3", dsLockdownL3 }, { "Lockdown Level 2", dsLockdownL2 },
        { "Lockdown Level 1", dsLockdownL1 }, { "Inactive Lock", dsInactiveLock },
        { "Inactive Unlocked", dsInactiveUnl }, { "Unlock via Door Schedule", dsScheduleOpen },
        { "Remote Open", dsREX }, { "Valid Card", dsRemoteOpen }, { "Need Facility Code", dsFAC },
        { "Active (Normal)", dsActive },
    };
    SelectedTreeNode = main->child(4);
    for (const auto& [text, state] : cases) {
        SCOPED_TRACE(text.toStdString());
        const DoorStatusDrawing drawing = form.QVListViewAdvancedCustomDrawSubItem(Row({ "Door", text }, 22));
        // The stored integer goes through PreferenceColour, so the drawing must use that
        // conversion of the preference.
        EXPECT_EQ(drawing.Colour, PreferenceColour(form.DoorStateStyles[state].Color));
        EXPECT_EQ(drawing.Bold, form.DoorStateStyles[state].Bold);
        EXPECT_EQ(drawing.Italic, form.DoorStateStyles[state].Italic);
    }
}

TEST_F(SitePaneTest, DoorStatusButtonSelectsTheNodeAndStartsAPass)
{
    form.btnDoorStatusClick();
    // The button moves the tree to the connected location's Door Status node, asks the explorer
    // for one selection update, and starts a pass with its timer running.
    EXPECT_EQ(form.QVTreeView->currentItem(), main->child(4));
    EXPECT_EQ(scope.explorer.calls, QStringList { "UpdateExplorerSelection" });
    EXPECT_TRUE(form.RdrStateStartPass);
    EXPECT_TRUE(form.tmrUpdateRdrState->Enabled());
    // Nothing while no location is connected.
    ConnectedLocationNode = nullptr;
    Clear();
    // With no connected location the button records nothing at all.
    form.btnDoorStatusClick();
    EXPECT_TRUE(Calls().isEmpty());
}

TEST_F(SitePaneTest, TimeZoneEditorsOpenForTheSelectedLocationWithTheirCaptions)
{
    SelectedLocationNode = other;
    SelectedTreeNode = other;
    // The list opens the Door Schedule editor (flag 1) and the form opens the time-zone editor,
    // both captioned for the selected Other. Each also refills Other, which gives the two
    // FillListView calls.
    form.OpenTimeZoneList();
    form.OpenTimeZoneForm(false, 0);
    EXPECT_EQ(targets.calls, (QStringList { "OpenTimeZoneEditor Door Schedule: Other|1|0|0",
                                 "OpenTimeZoneEditor Time zones: Other|0|0|0" }));
    EXPECT_EQ(scope.explorer.calls, (QStringList { "FillListView Other", "FillListView Other" }));
    // Not while the time-zone form is open.
    form.TimeZoneFormOpen = true;
    Clear();
    form.OpenTimeZoneList();
    EXPECT_TRUE(Calls().isEmpty());
}

} // namespace
