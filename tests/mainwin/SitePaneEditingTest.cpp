// In-place rename and drag and drop in the site pane, offscreen, with a recording explorer: when an edit
// may start, the typed characters, what the end of an edit hands over, and the drops refused or handed
// to DropReadersOnNode and MergeLocations.
#include "mainwin/MainForm.h"

#include "services/SiteTreeNodes.h"

#include "platform/vcl/MessageBoxes.h"
#include "support/RecordingNeighbours.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTreeWidget>
#include <gtest/gtest.h>

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// Fixture tree: Site holds the locations Main and Other; Main holds the group Line, with Door
// (data value 1) and Silent (data value 2), and the access group Staff. The drop cases treat Door
// as a reader that answers and Silent as one that does not.
class SitePaneEditingTest : public ::testing::Test {
protected:
    SitePaneEditingTest()
    {
        // The recording explorer works on the form's own tree widget, so the nodes it sees and
        // changes are the ones the handlers see.
        scope.explorer.tree = form.QVTreeView;
        // Full rights, so no case below is refused by the operator's privilege instead of by the
        // rule under test.
        form.ExpPriv = PrivFull;
        root = AddSiteNode(form.QVTreeView->invisibleRootItem(), "Site", RootNodeKind);
        main = AddSiteNode(root, "Main", LocationNodeKind);
        other = AddSiteNode(root, "Other", LocationNodeKind);
        line = AddSiteNode(main, "Line", ConnectionGroupNodeKind);
        door = AddSiteNode(line, "Door", 22, NoStateImage, 1);
        silent = AddSiteNode(line, "Silent", 23, NoStateImage, 2);
        staff = AddSiteNode(main, "Staff", AccessGroupNodeKind);
        // Line is the listed node, which is why tree drops end with "FillListView Line" and list
        // renames find their location through Line's parent.
        SelectedTreeNode = line;
    }
    // These are global pointers into this fixture's tree. Clearing them keeps the next test from
    // reading nodes that were destroyed with the form.
    ~SitePaneEditingTest() override { ConnectedLocationNode = SelectedLocationNode = SelectedTreeNode = nullptr; }

    // Returns a reference so cases can clear the explorer's record between runs.
    QStringList& Calls() { return scope.explorer.calls; }
    // Drags the tree nodes (the tree has the focus) and drops them on target.
    void DragTree(std::initializer_list<QTreeWidgetItem*> nodes)
    {
        // Clearing first keeps nodes selected by an earlier case out of this drag.
        form.QVTreeView->clearSelection();
        for (QTreeWidgetItem* node : nodes)
            node->setSelected(true);
        // Focus on the tree makes the tree selection the dragged set. The list-drop test shows the
        // same drop acting on list rows once the list has the focus.
        form.QVTreeView->setFocus();
    }

    NeighbourScope scope;
    vcl::MessageBoxRecorder boxes;
    TQVMainForm form;
    // All of these are owned by the tree widget, not by the fixture.
    QTreeWidgetItem *root, *main, *other, *line, *door, *silent, *staff;
};

TEST_F(SitePaneEditingTest, AnEditStartsOnlyWhereTheExplorerAllowsIt)
{
    // An accepted start also marks the explorer as editing, and a cancel clears that mark again.
    EXPECT_TRUE(form.QVTreeViewEditing(line));
    EXPECT_TRUE(scope.explorer.editing);
    form.QVTreeViewCancelEdit();
    EXPECT_FALSE(scope.explorer.editing);
    // The root and the silent reader are refused even while the explorer still allows renames.
    for (QTreeWidgetItem* refused : { root, silent })
        EXPECT_FALSE(form.QVTreeViewEditing(refused)) << refused->text(0).toStdString();
    // Once the explorer refuses, even a location that could be renamed before gets no edit and no
    // editing mark.
    scope.explorer.renameAllowed = false;
    EXPECT_FALSE(form.QVTreeViewEditing(main));
    EXPECT_FALSE(scope.explorer.editing);
}

TEST_F(SitePaneEditingTest, OnlyLettersDigitsAndSpacesCanBeTyped)
{
    // Letters, digits, the space, backspace (\b) and DEL (\x7f) all pass without any message.
    for (QChar c : QString("aZ09 \b\x7f"))
        EXPECT_TRUE(form.QVSitePaneKeyPress(c)) << int(c.unicode());
    EXPECT_EQ(boxes.Texts(), QStringList());
    // Each of these six characters is refused with its own message, which gives the count of 6
    // below. The accented letter shows that "letters" means A-Z only.
    for (QChar c : QString("-_['/\u00e9"))
        EXPECT_FALSE(form.QVSitePaneKeyPress(c)) << int(c.unicode());
    EXPECT_EQ(boxes.Texts().size(), 6);
    EXPECT_EQ(boxes.Texts().first(), "Only characters A-Z, 0-9 or spaces are permitted, please re-enter!");
}

TEST_F(SitePaneEditingTest, TheEndOfAnEditHandsTheElementAndItsLocationToTheExplorer)
{
    struct Case {
        QTreeWidgetItem* node;
        QString typed;
        bool accepted;
        QString call; // empty: nothing handed over
        QString textAfter;
    };
    // Each call has the form "RenameSiteItem <kind> <old>><new> in <location> node <data>". The
    // cases share one tree, so their order matters. Main is renamed Harbour first, so the later
    // calls name Harbour. " Gate " is trimmed to Gate. Main and Line were added without a data
    // value, so their calls end in "node 0".
    const Case cases[] = {
        { main, "Harbour", true, "RenameSiteItem 1 Main>Harbour in Main node 0", "Harbour" },
        { door, " Gate ", true, "RenameSiteItem 22 Door>Gate in Harbour node 1", "Gate" },
        { line, "Trunk", false, "RenameSiteItem 12 Line>Trunk in Harbour node 0", "Line" },
        { staff, "Staff", true, "", "Staff" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        Calls().clear();
        scope.explorer.renameResult = c.accepted;
        // Set before each edit so the check below proves that every end of an edit clears the
        // mark, whether the rename was accepted or not.
        scope.explorer.editing = true;
        form.QVTreeViewEdited(c.node, c.typed);
        EXPECT_FALSE(scope.explorer.editing);
        // value(0) yields an empty string when nothing was recorded, which matches the empty
        // expected call.
        EXPECT_EQ(Calls().value(0), c.call);
        EXPECT_EQ(c.node->text(0), c.textAfter);
    }
    // From the list: a reader's location is the parent of the listed node.
    Calls().clear();
    auto* row = new QTreeWidgetItem(form.QVListView, QStringList { "Door" });
    SetExplorerNodeKind(row, 22);
    SetNodeDataValue(row, 1);
    scope.explorer.renameResult = true;
    // Worked through: the listed node is Line, its parent is Main, and Main now carries the text
    // Harbour from the first case. That gives "in Harbour", with the row's own kind and data
    // value.
    EXPECT_TRUE(form.QVListViewEdited(row, "Porch"));
    EXPECT_EQ(Calls().value(0), "RenameSiteItem 22 Door>Porch in Harbour node 1");
}

TEST_F(SitePaneEditingTest, TheTreesEditorRunsTheRenameOnceItHasClosed)
{
    // The form is shown so that editItem opens a real line editor. The editor is found by its
    // object name.
    form.show();
    form.QVTreeView->setCurrentItem(line);
    form.QVTreeView->editItem(line, 0);
    auto* editor = form.QVTreeView->findChild<QLineEdit*>("SiteRenameEditor");
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), "Line");
    EXPECT_TRUE(scope.explorer.editing);
    editor->setText("Trunk");
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // Return commits the text in the open editor.
    QApplication::sendEvent(editor, &enter);
    // The call is looked up as "in Main" because each test gets a fresh fixture, in which the
    // earlier renames did not happen.
    EXPECT_FALSE(Calls().contains("RenameSiteItem 12 Line>Trunk in Main node 0")); // not while it is open
    // The rename runs only after control returns to the event loop, so two passes are given before
    // checking.
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_TRUE(Calls().contains("RenameSiteItem 12 Line>Trunk in Main node 0")) << Calls().join("\n").toStdString();
    EXPECT_EQ(line->text(0), "Trunk");
    EXPECT_FALSE(scope.explorer.editing);
}

TEST_F(SitePaneEditingTest, DropsInTheTreeAreRefusedOrHandedOver)
{
    // A group in a location that is not Main, used as a target for a location drop.
    QTreeWidgetItem* otherLine = AddSiteNode(other, "Link", ConnectionGroupNodeKind);
    struct Case {
        const char* label;
        std::initializer_list<QTreeWidgetItem*> dragged;
        QTreeWidgetItem* target;
        int answer; // the merge question's answer
        QString box;
        QStringList calls;
    };
    const Case cases[] = {
        { "on an answering reader", { silent }, door, 0, "Can't drop on active readers!", {} },
        { "a silent reader alone", { silent }, staff, 0, "Can only drag and drop active readers!", {} },
        { "a group", { line }, staff, 0, "Can only drag and drop active readers!", {} },
        { "several onto a reader", { door, silent }, silent, 0, "Illegal action", {} },
        { "a location onto a group", { main }, otherLine, 0, "Illegal action", {} },
        { "a location onto itself", { main }, main, 0, "Illegal action", {} },
        { "a merge cancelled", { main }, other, vcl::mrCancel, "Merge location 'Main' into location 'Other'", {} },
        { "a merge", { main }, other, vcl::mrYes, "Merge location 'Main' into location 'Other'",
            { "MergeLocations Other < Main" } },
        { "a reader on an access group", { door }, staff, 0, "",
            { "SetCurrentReader Door 22 1 Main", "DropReadersOnNode Staff 3 Main 0", "FillListView Line" } },
        { "several readers, answering or not", { door, silent }, staff, 0, "",
            { "SetCurrentReader Silent 23 2 Main", "DropReadersOnNode Staff 3 Main 0", "SetCurrentReader Door 22 1 Main",
                "DropReadersOnNode Staff 3 Main 0", "FillListView Line" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Calls().clear();
        boxes.Clear();
        // Only the merge cases queue an answer; the recorder gives it to the next box shown.
        if (c.answer)
            boxes.Answer(c.answer);
        DragTree(c.dragged);
        form.QVTreeViewDragDrop(c.target);
        // Several selected nodes come in the selection's order.
        QStringList calls = Calls(), expected = c.calls;
        // Both lists are sorted, so only which calls were made is compared. Each reader gives a
        // SetCurrentReader and DropReadersOnNode pair, and the listed Line is refilled once at the
        // end.
        calls.sort();
        expected.sort();
        EXPECT_EQ(calls, expected);
        if (c.box.isEmpty())
            EXPECT_EQ(boxes.Texts(), QStringList());
        else
            EXPECT_TRUE(!boxes.Texts().isEmpty() && boxes.Texts().first().startsWith(c.box)) << boxes.Texts().join("/").toStdString();
        // The merge question offers Yes and Cancel.
        if (c.answer) {
            // The first box shown is the merge question.
            EXPECT_EQ(boxes.Shown().front().buttons, vcl::mbYesCancel);
        }
    }
}

TEST_F(SitePaneEditingTest, DropsInTheListActOnTheListedNodeAndNeverMerge)
{
    auto* row = new QTreeWidgetItem(form.QVListView, QStringList { "Door" });
    SetExplorerNodeKind(row, 22);
    SetNodeDataValue(row, 1);
    // A location dragged from the tree and dropped in the list is refused, not merged.
    DragTree({ main });
    // A null target stands for a drop on empty space in the list.
    form.QVListViewDragDrop(nullptr);
    EXPECT_EQ(Calls(), QStringList());
    // The tree still has the focus, so the dragged set is the tree's Main. A location dropped in
    // the list gets the readers-only refusal and no merge call.
    EXPECT_EQ(boxes.Texts(), QStringList { "Can only drag and drop active readers!" });
    // A reader row dropped on empty space: the target is the node the list shows.
    boxes.Clear();
    // Showing and activating the window lets the list really take the focus; the assertion stops
    // the test if it did not.
    form.show();
    form.activateWindow();
    form.QVListView->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(form.QVListView->hasFocus());
    row->setSelected(true);
    // With Staff listed, the empty-space drop targets Staff. The call still names Main because
    // Staff lies under Main.
    SelectedTreeNode = staff;
    form.QVListViewDragDrop(nullptr);
    EXPECT_EQ(Calls(), (QStringList { "SetCurrentReader Door 22 1 Main", "DropReadersOnNode Staff 3 Main 0", "FillListView Staff" }));
}

} // namespace
