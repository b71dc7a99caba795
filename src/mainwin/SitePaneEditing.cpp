// In-place rename and drag and drop in the site tree and the contents list. The edit's start, its
// character filter and its end are the main window's; the checks of the final name and the rename
// cascades are the explorer's, reached through ExplorerServices. A drop works out what was dragged and
// where it fell, refuses what makes no sense, and hands readers to DropReadersOnNode and a location to
// MergeLocations.
#include "mainwin/MainForm.h"

#include "services/ExplorerServices.h"
#include "services/MainFormState.h"
#include "services/NeighbourServices.h"
#include "services/SiteTreeNodes.h"
#include "texts/LangStrings.h"

#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Wait.h"

#include <QAction>
#include <QTreeWidget>

namespace {

// Language-string ids of the messages shown when a typed character is refused or a drop is
// refused.
constexpr int RefusedCharacterText = 274;
constexpr int DropOnActiveReaderText = 165;
constexpr int OnlyActiveReadersText = 176;
constexpr int IllegalActionText = 4094;
// %1 is filled with the dragged location and %2 with the target location through QString::arg in
// QVTreeViewDragDrop.
constexpr const char* MergeQuestion
    = "Merge location '%1' into location '%2', are you sure?\n\r\rMake sure you have a database backup before "
      "proceeding.\r\n\rNOTE: Only connection groups and access groups with unique names will be copied, and only "
      "users with unique card numbers will be copied.";

// May return null; callers either check the result or reach it only after a call that has already
// checked it.
ExplorerServices* Explorer()
{
    return Neighbours.Explorer;
}

// True only for reader kinds that are even: if kinds 10 and 11 were both reader images, 10 would
// count as answering and 11 would not. Renaming a reader, and being a drop target, both depend on
// this split.
bool IsAnsweringReader(int kind)
{
    return IsReaderImage(kind) && kind % 2 == 0;
}

// Gives the trimmed column-0 text, or an empty string for a null item, so callers can chain it on
// parents that may not exist.
QString TextOf(const QTreeWidgetItem* item)
{
    return item ? item->text(0).trimmed() : QString();
}

// Empty for a null item, and also for a top-level item, because parent() is null there.
QString ParentText(const QTreeWidgetItem* item)
{
    return item ? TextOf(item->parent()) : QString();
}

// Renames an element of the site pane to newText; container is the tree node that holds it (its parent
// in the tree, or the node whose contents the list shows). False when unchanged or refused.
bool RenameSiteElement(
    const QTreeWidgetItem* item, const QString& newText, const QTreeWidgetItem* container, bool fromTree)
{
    ExplorerServices* explorer = Explorer();
    // Both texts are trimmed before the comparison, so an edit that only adds spaces around the
    // name counts as unchanged and nothing is sent.
    if (!explorer || !item || newText.trimmed() == item->text(0).trimmed())
        return false;
    const int kind = ExplorerNodeKind(item);
    // The old text goes in as it stands and the new text is trimmed. Only the low eight bits of
    // the node's data value are passed.
    SiteRenameRequest request { kind, item->text(0), newText.trimmed(), QString(), NodeDataValue(item) & 0xFF,
        fromTree };
    // A location names itself. A reader's location is the text of its container's parent, since
    // its container is the group under the location. Any other element takes its container's text.
    if (kind == LocationNodeKind)
        request.Location = TextOf(item);
    else if (IsReaderImage(kind))
        request.Location = ParentText(container);
    else
        request.Location = TextOf(container);
    // Whether the rename took place is the explorer's answer alone; nothing here changes the tree.
    return explorer->RenameSiteItem(request);
}

} // namespace

// ---- In-place rename ----

bool TQVMainForm::QVTreeViewEditing(QTreeWidgetItem* node)
{
    ExplorerServices* explorer = Explorer();
    // The explorer's check runs first. Then the root and non-answering readers are refused here,
    // whatever the explorer said.
    if (!explorer || !node || !explorer->CanRenameNode(node->text(0), ExplorerNodeKind(node)))
        return false;
    const int kind = ExplorerNodeKind(node);
    if (kind == RootNodeKind || (IsReaderImage(kind) && !IsAnsweringReader(kind)))
        return false;
    // The mark stays set until QVTreeViewCancelEdit clears it. While it is set, QVExplorerEditing
    // keeps the tree and list key handlers from acting.
    explorer->SetEditInProgress(true);
    return true;
}

// The list follows exactly the same rules as the tree.
bool TQVMainForm::QVListViewEditing(QTreeWidgetItem* item) { return QVTreeViewEditing(item); }

void TQVMainForm::QVTreeViewCancelEdit()
{
    if (ExplorerServices* explorer = Explorer())
        explorer->SetEditInProgress(false);
}

bool TQVMainForm::QVSitePaneKeyPress(QChar c)
{
    const char16_t code = c.unicode();
    // Lets through ASCII letters, digits, space, backspace (8) and delete (127). Any other
    // character, accented letters included, shows the refusal and returns false, so the editor's
    // key filter swallows the key.
    if ((code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z') || (code >= '0' && code <= '9') || code == ' '
        || code == 8 || code == 127)
        return true;
    vcl::ShowMessage(LoadLangString(RefusedCharacterText), this);
    return false;
}

bool TQVMainForm::QVTreeViewEdited(QTreeWidgetItem* node, const QString& newText)
{
    // The in-progress mark is cleared before the rename, so it is also cleared when the rename is
    // refused.
    QVTreeViewCancelEdit();
    if (!RenameSiteElement(node, newText, node ? node->parent() : nullptr, true))
        return false;
    // The node takes the new name only on success; the delegate never writes the model, so a
    // refused rename leaves the old text in place.
    node->setText(0, newText.trimmed());
    // Explorer() cannot be null here, because RenameSiteElement returns true only when an explorer
    // exists.
    Explorer()->FillListView(SelectedTreeNode);
    return true;
}

bool TQVMainForm::QVListViewEdited(QTreeWidgetItem* item, const QString& newText)
{
    QVTreeViewCancelEdit();
    // The container is SelectedTreeNode, because the list shows that node's contents.
    if (!RenameSiteElement(item, newText, SelectedTreeNode, false))
        return false;
    // The rename refills the list; the row shown now carries the new name already.
    Explorer()->FillListView(SelectedTreeNode);
    return true;
}

// ---- Drag and drop ----

void TQVMainForm::QVTreeViewDragDrop(QTreeWidgetItem* target)
{
    ExplorerServices* explorer = Explorer();
    if (!explorer || !target)
        return;
    // Returns void, so each refusal can be written as a single return statement.
    const auto refuse = [this](int textId) { vcl::MessageDlg(LoadLangString(textId), vcl::MsgKind::Error, vcl::mbOK, this); };
    const QString targetName = TextOf(target);
    const int targetKind = ExplorerNodeKind(target);
    const int targetData = NodeDataValue(target);
    // Nothing is ever dropped onto an answering reader.
    if (IsAnsweringReader(targetKind))
        return refuse(DropOnActiveReaderText);
    // A reader target's location is the text of its group's parent. For any other target it is the
    // text of the target's parent, which for a group is its location.
    const QString targetLocation = IsReaderImage(targetKind) ? ParentText(target->parent()) : ParentText(target);
    // Each reader first becomes the explorer's current reader, together with its source location.
    // DropReadersOnNode then acts on that current reader, so the two calls must stay in this
    // order.
    const auto drop = [&](QTreeWidgetItem* reader, const QString& location) {
        explorer->SetCurrentReader(TextOf(reader), ExplorerNodeKind(reader), NodeStateImage(reader),
            NodeDataValue(reader), location);
        explorer->DropReadersOnNode(targetName, targetKind, targetLocation, targetData);
    };
    const QList<QTreeWidgetItem*> listed = QVListView->selectedItems();
    // The list counts as the drag source only when it has focus and a selection. Otherwise the
    // tree's selection is what was dragged.
    if (QVListView->hasFocus() && !listed.isEmpty()) {
        // List rows belong to the node the list shows, so their location is that node's parent's
        // text.
        const QString location = ParentText(SelectedTreeNode);
        if (listed.size() >= 2) {
            // Several rows may go onto a group but never onto a single reader. Rows that are not
            // readers are skipped without a message.
            if (IsReaderImage(targetKind))
                return refuse(IllegalActionText);
            for (QTreeWidgetItem* item : listed) {
                if (!IsReaderImage(ExplorerNodeKind(item)))
                    continue;
                drop(item, location);
                // Lets pending events run between drops so the window keeps repainting during a
                // long run.
                vcl::ProcessMessages();
            }
        } else if (IsAnsweringReader(ExplorerNodeKind(listed.first()))) {
            drop(listed.first(), location);
        } else {
            return refuse(OnlyActiveReadersText);
        }
        // Refilled once, after all the drops.
        explorer->FillListView(SelectedTreeNode);
        return;
    }
    const QList<QTreeWidgetItem*> selected = QVTreeView->selectedItems();
    if (selected.isEmpty())
        return;
    if (selected.size() == 1) {
        QTreeWidgetItem* dragged = selected.first();
        const int kind = ExplorerNodeKind(dragged);
        if (IsAnsweringReader(kind)) {
            // The reader's location is the text of its group's parent, or empty when the reader
            // has no parent.
            drop(dragged, dragged->parent() ? ParentText(dragged->parent()) : QString());
        } else if (kind == LocationNodeKind) {
            // Only a location merges into a location, and never into itself.
            if (targetKind != LocationNodeKind || target == dragged)
                return refuse(IllegalActionText);
            // Only an explicit Yes goes on; Cancel or closing the dialog leaves both locations
            // untouched.
            if (vcl::MessageDlg(QString(MergeQuestion).arg(TextOf(dragged), targetName), vcl::MsgKind::Warning,
                    vcl::mbYesCancel, this)
                != vcl::mrYes)
                return;
            // The target comes first and the dragged location second: the dragged location is
            // merged into the target.
            explorer->MergeLocations(targetName, TextOf(dragged));
            // The explorer's refresh action redraws the display, and the method returns without
            // refilling the list. If the action is not found, nothing is refreshed.
            if (QAction* refresh = explorer->ExplorerAction("actRefreshDisplay"))
                refresh->trigger();
            return;
        } else {
            return refuse(OnlyActiveReadersText);
        }
    } else {
        // A multiple selection from the tree follows the same rule as the list: it may not go onto
        // a single reader.
        if (IsReaderImage(targetKind))
            return refuse(IllegalActionText);
        // The location is taken from the first selected item and used for every reader dropped.
        const QString location = selected.first()->parent() ? ParentText(selected.first()->parent()) : QString();
        // The selection is walked from last to first.
        for (auto it = selected.crbegin(); it != selected.crend(); ++it) {
            if (!IsReaderImage(ExplorerNodeKind(*it)))
                continue;
            drop(*it, location);
            vcl::ProcessMessages();
        }
    }
    // Reached after a single answering reader or a multiple drop from the tree; the merge path has
    // already returned.
    explorer->FillListView(SelectedTreeNode);
}

void TQVMainForm::QVListViewDragDrop(QTreeWidgetItem* target)
{
    ExplorerServices* explorer = Explorer();
    if (!explorer)
        return;
    // Empty space stands for the node the list shows.
    if (!target)
        target = SelectedTreeNode;
    // With no target and nothing selected in the tree, there is nothing to drop onto.
    if (!target)
        return;
    const int targetKind = ExplorerNodeKind(target);
    // The comma expression with void() shows the message and leaves this void function in a single
    // return.
    if (IsAnsweringReader(targetKind))
        return vcl::MessageDlg(LoadLangString(DropOnActiveReaderText), vcl::MsgKind::Error, vcl::mbOK, this), void();
    // A list shows the groups of a location, or the readers of a group.
    const bool listsGroup = SelectedTreeNode
        && (ExplorerNodeKind(SelectedTreeNode) == ReaderGroupNodeKind
            || ExplorerNodeKind(SelectedTreeNode) == AccessGroupNodeKind
            || ExplorerNodeKind(SelectedTreeNode) == ConnectionGroupNodeKind);
    const bool targetIsGroup = targetKind == ReaderGroupNodeKind || targetKind == AccessGroupNodeKind
        || targetKind == ConnectionGroupNodeKind;
    // For example, a list showing location North with a drop on group row Doors gives North. A
    // list showing group Doors under North, with a drop on empty space (target = Doors), takes the
    // parent's text, North.
    const QString targetLocation
        = targetIsGroup && !listsGroup ? TextOf(SelectedTreeNode) : ParentText(SelectedTreeNode);
    const QList<QTreeWidgetItem*> listed = QVListView->selectedItems();
    const bool fromList = QVListView->hasFocus() && !listed.isEmpty();
    // Follows the same rule as the tree's handler: the list is the source only when it has focus
    // and a selection.
    const QList<QTreeWidgetItem*> sources = fromList ? listed : QVTreeView->selectedItems();
    if (sources.isEmpty())
        return;
    // Several elements may not go onto a single reader.
    if (sources.size() >= 2 && IsReaderImage(targetKind))
        return vcl::MessageDlg(LoadLangString(IllegalActionText), vcl::MsgKind::Error, vcl::mbOK, this), void();
    // A single element must be an answering reader: a location dropped here is not merged.
    if (sources.size() == 1 && !IsAnsweringReader(ExplorerNodeKind(sources.first())))
        return vcl::MessageDlg(LoadLangString(OnlyActiveReadersText), vcl::MsgKind::Error, vcl::mbOK, this), void();
    // From the list, the location is the text of the listed node's parent. From the tree, it is
    // the text of the first selected item's grandparent, used for every reader.
    const QString readerLocation = fromList ? ParentText(SelectedTreeNode)
                                            : (sources.first()->parent() ? ParentText(sources.first()->parent()) : QString());
    // Non-reader elements of a multiple selection are skipped without a message. Each reader is
    // made current just before its drop, as in the tree's handler.
    for (QTreeWidgetItem* reader : sources) {
        if (!IsReaderImage(ExplorerNodeKind(reader)))
            continue;
        explorer->SetCurrentReader(TextOf(reader), ExplorerNodeKind(reader), NodeStateImage(reader),
            NodeDataValue(reader), readerLocation);
        explorer->DropReadersOnNode(TextOf(target), targetKind, targetLocation, NodeDataValue(target));
        vcl::ProcessMessages();
    }
    // Refilled once, after every reader has been handled.
    explorer->FillListView(SelectedTreeNode);
}
