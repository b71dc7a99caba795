// What a selection in the site tree or the contents list means: the page shown, the location the
// selection belongs to, what the list shows, and which actions, menu items and tool-bar buttons are
// enabled; then the operator's explorer rights take away what the operator may not use. Enabling is set
// control by control; a control a branch leaves alone keeps the state of the previous selection.
#include "explorer/ExplForm.h"

#include <algorithm>
#include "explorer/SiteTableAccess.h"

#include "data/DataModule.h"
#include "services/MainFormState.h"
#include "services/NeighbourServices.h"
#include "services/SitePaneTargets.h"
#include "services/SiteTreeNodes.h"
#include "texts/LangStrings.h"
#include "texts/StringTable.h"

#include <QAction>
#include <QTreeWidget>

using namespace sitetables;

namespace {

// Can return null, and every caller in this file checks it before calling through it, so page
// switching still works when no site-pane targets are registered.
SitePaneTargets* Targets()
{
    return Neighbours.SitePane;
}

// The tree or the list has the keyboard focus, or would have it as soon as its window is active.
bool HasKeyboardFocus(const QTreeWidget* view)
{
    // With no view there is no focus, so the update methods return early and leave every control
    // as it was.
    if (!view)
        return false;
    if (view->hasFocus())
        return true;
    // focusWidget stays set to the last child that had focus while the window is inactive, so a
    // tree or list stays counted as focused while another window is active.
    const QWidget* window = view->window();
    return window && window->focusWidget() == view;
}

// "Void Users" and "Master Users" in any of the languages, so a switch of language does not make the
// groups written in another one deletable.
bool IsFixedAccessGroupName(const QString& name)
{
    // Both sides are trimmed, so padding in a stored name or in a language table does not stop a
    // match.
    const QString wanted = name.trimmed();
    // Checks both text ids in every language table. With two languages that makes four
    // comparisons, and any match makes the group fixed.
    for (int language = 0; language < LanguageCount; ++language)
        for (int id : { 128, 132 })
            if (wanted == LanguageTable(language).Text(id).trimmed())
                return true;
    return false;
}

} // namespace

// ---- Control sets ----

void TQVExplForm::SetControls(std::initializer_list<const char*> names, bool enabled)
{
    // Controls are addressed by object name through the shell, so one call can reach a main-menu
    // item, a pop-up item and a tool-bar button alike.
    for (const char* name : names)
        shell_.SetMenuItemEnabled(name, enabled);
}

// Backup, restore, send-users and send-time-zone for one reader are always switched together.
void TQVExplForm::SetSingleReaderActions(bool enabled)
{
    for (QAction* action : { actBckSingleReader, actRstSingleReader, actSendUsersSingleReader, actSendTZSingleReader })
        action->setEnabled(enabled);
}

// Delete and rename go together here. The reader branches later change one of them on its own
// (actDelete, actRename).
void TQVExplForm::SetEditActions(bool enabled)
{
    actDelete->setEnabled(enabled);
    actRename->setEnabled(enabled);
}

void TQVExplForm::SetNewGroupItems(bool enabled)
{
    SetControls({ "NewConnection1", "NewConnection2", "Group1", "Group2", "UserGroup1", "UserGroup2" }, enabled);
}

void TQVExplForm::SetNewReaderItems(bool enabled)
{
    SetControls({ "Reader1", "Reader2" }, enabled);
}

void TQVExplForm::SetSendControls(bool enabled)
{
    SetControls({ "ExplorerSend1", "explorerSend", "btnSendFull", "btnSendChanges" }, enabled);
}

void TQVExplForm::SetPrintControls(bool enabled)
{
    SetControls({ "Print1", "Print2", "btnPrint" }, enabled);
}

void TQVExplForm::SetLinkControls(bool enabled)
{
    // New, Connect and Disconnect in both menus plus the connect button are switched as one set.
    SetControls({ "New1", "New2", "Connect1", "Connect2", "Disconnect1", "Disconnect2", "btnConnect" }, enabled);
}

void TQVExplForm::SetLoginControls(bool enabled)
{
    // The Explorer menu, the pop-up menu and the tool bar carry the two actions: setting the actions
    // keeps all three alike whichever of them is used.
    actLogin->setEnabled(enabled);
    actLogout->setEnabled(enabled);
    // The disconnect button sits in the login set, so turning login off also disables it,
    // separately from the Disconnect menu items.
    SetControls({ "btnDisconnect", "Login1", "Logout1", "Login2", "Logout2", "btnLogin", "btnLogout" }, enabled);
}

void TQVExplForm::SetBackupMenus(bool enabled)
{
    SetControls({ "Backup1", "Backup2", "Restore1", "Restore2" }, enabled);
}

// Print, link, login and backup controls after a selection, by the kind of what was selected.
void TQVExplForm::SetControlsByKind(int kind)
{
    // Users and Transactions pages can be printed but have no link, login or backup. Properties is
    // turned on only for Users.
    if (kind == UsersNodeKind || kind == TransactionsNodeKind) {
        SetPrintControls(true);
        SetLinkControls(false);
        SetLoginControls(false);
        SetBackupMenus(false);
        // Only this branch touches actProperties. The other two branches leave whatever the caller
        // set.
        actProperties->setEnabled(kind == UsersNodeKind);
    } else if (kind == DoorScheduleNodeKind || kind == TimeZonesNodeKind || kind == HolidaysNodeKind
        || kind == TimeDateNodeKind || kind == VideoNodeKind) {
        SetPrintControls(false);
        SetLinkControls(false);
        SetLoginControls(false);
        SetBackupMenus(false);
    } else {
        // Every other kind, including the root, readers and groups, turns all four sets on. The
        // caller then takes them back for the root and when the location is not connected.
        SetPrintControls(true);
        SetLinkControls(true);
        SetLoginControls(true);
        SetBackupMenus(true);
    }
}

// Compares the captions in column 0, not the items, so two location nodes with the same caption
// count as one. The result is false when either pointer is null.
bool TQVExplForm::ConnectedHere() const
{
    return ConnectedLocationNode && SelectedLocationNode
        && ConnectedLocationNode->text(0) == SelectedLocationNode->text(0);
}

void TQVExplForm::ShowPage(const QString& page)
{
    shell_.ShowSitePage(page, true);
}

void TQVExplForm::ShowVideoPage(bool loadCameras)
{
    // Cameras are loaded only when asked: the tree path passes true and the list path passes
    // false.
    if (loadCameras && Targets())
        Targets()->LoadLocationCameras("0");
    shell_.ShowVideoPrompt();
    ShowPage("Video");
}

// ---- Tree selection ----

void TQVExplForm::UpdateExplorerSelection()
{
    QTreeWidget* tree = shell_.SiteTree();
    // Nothing changes unless the tree has focus and a current item, so a selection made while
    // another widget has focus leaves all controls as the previous selection set them.
    if (!HasKeyboardFocus(tree) || !tree->currentItem())
        return;
    QTreeWidgetItem* selected = tree->currentItem();
    QTreeWidgetItem* parent = selected->parent();
    QTreeWidgetItem* grandparent = parent ? parent->parent() : nullptr;
    const int kind = ExplorerNodeKind(selected);

    // Baseline for every kind: connect, new-group items, properties and send on; new-reader items
    // and change-icon off. The branches below then override parts of it.
    actConnect->setEnabled(true);
    SetNewGroupItems(true);
    SetNewReaderItems(false);
    actChangeIcon->setEnabled(false);
    actProperties->setEnabled(true);
    // The holidays table is closed on every tree selection and reopened only by the Holidays
    // branch.
    if (Targets())
        Targets()->CloseHolidaysTable();
    SetSendControls(true);

    // The node whose children fill the list. For a reader this becomes its parent group, so the
    // list shows the reader's siblings.
    QTreeWidgetItem* listed = selected;
    auto doors = [this](bool enable) { enable ? EnableDoorActions() : DisableDoorActions(); };
    switch (kind) {
    // The root belongs to no location. SelectedLocationNode is left as the previous selection set
    // it.
    case RootNodeKind:
        ShowPage("List View");
        SetEditActions(false);
        doors(false);
        SetSingleReaderActions(false);
        actProperties->setEnabled(false);
        actConnect->setEnabled(false);
        SetNewGroupItems(false);
        SetControls({ "ExplorerSend1" }, false);
        break;
    // A location picks its page from the operator's rights in ShowLocationPage rather than always
    // showing the list.
    case LocationNodeKind:
        SelectedLocationNode = selected;
        SetEditActions(true);
        doors(true);
        SetSingleReaderActions(false);
        ShowLocationPage(selected);
        break;
    case ReaderGroupNodeKind:
        ShowPage("List View");
        SelectedLocationNode = parent;
        SetEditActions(!IsFixedReaderGroup(selected));
        doors(true);
        SetSingleReaderActions(false);
        break;
    case AccessGroupNodeKind:
        ShowPage("List View");
        SelectedLocationNode = parent;
        // Access groups named as a fixed group in any language cannot be deleted or renamed.
        SetEditActions(!IsFixedAccessGroupName(selected->text(0)));
        doors(false);
        SetSingleReaderActions(false);
        break;
    case DoorScheduleNodeKind:
    case TimeZonesNodeKind:
        ShowPage("List View");
        SelectedLocationNode = parent;
        SetEditActions(false);
        doors(false);
        SetSingleReaderActions(false);
        break;
    case HolidaysNodeKind:
        SelectedLocationNode = parent;
        ShowPage("Holidays");
        if (Targets())
            Targets()->ShowHolidaysPage();
        SetEditActions(false);
        doors(false);
        SetSingleReaderActions(false);
        actProperties->setEnabled(false);
        break;
    case TimeDateNodeKind:
        SelectedLocationNode = parent;
        ShowPage("Time Date");
        SetEditActions(false);
        doors(false);
        SetSingleReaderActions(false);
        actProperties->setEnabled(ConnectedHere());
        break;
    // A Users or Transactions node can hang under a location, under an access group (whose parent
    // is the location), or under the root, in which case SelectedLocationNode becomes the root
    // item.
    case UsersNodeKind:
    case TransactionsNodeKind:
        SelectedLocationNode = parent;
        if (ExplorerNodeKind(parent) == AccessGroupNodeKind)
            SelectedLocationNode = grandparent;
        SetEditActions(false);
        doors(false);
        SetSingleReaderActions(false);
        if (kind == UsersNodeKind)
            ShowUsersPage(selected);
        else
            ShowTransactionsPage(selected);
        actProperties->setEnabled(kind == UsersNodeKind);
        break;
    case ConnectionGroupNodeKind:
        ShowPage("List View");
        SelectedLocationNode = parent;
        SetEditActions(true);
        doors(true);
        SetSingleReaderActions(false);
        // New readers can be added only when this location is the connected one and the group
        // shows the open-state image.
        SetNewReaderItems(ConnectedHere() && NodeStateImage(selected) == OpenGroupStateImage);
        break;
    case VideoNodeKind:
        SelectedLocationNode = parent;
        SetEditActions(false);
        doors(false);
        SetSingleReaderActions(false);
        actProperties->setEnabled(false);
        ShowVideoPage(true);
        break;
    // No edit or single-reader calls here, so those actions keep their previous state.
    case DoorStatusNodeKind:
        ShowPage("List View");
        SelectedLocationNode = parent;
        doors(true);
        // The door-state pass starts at most once: not while a reader-state pass runs and not
        // after it has been done.
        if (!state_.RdrStatePassActive && !DoorStatePassDone)
            shell_.StartDoorStatePass();
        break;
    // Kinds that are neither listed above nor reader images keep only the baseline and leave
    // SelectedLocationNode unchanged.
    default:
        if (!IsReaderImage(kind))
            break;
        ShowPage("List View");
        // A reader sits under a group under its location, hence the grandparent.
        SelectedLocationNode = grandparent;
        listed = parent;
        actDelete->setEnabled(true);
        actChangeIcon->setEnabled(true);
        // Sets properties, rename, door and single-reader actions from the connection and the
        // reader's open state.
        ApplyReaderRule(selected);
        break;
    }

    // Runs after the switch, so a branch's doors(true) is taken back here when this location is
    // not the connected one.
    if (ConnectedHere()) {
        SetSendControls(true);
    } else {
        DisableDoorActions();
        SetSendControls(false);
    }
    // The list is refilled only for explorer rights below PrivViewOnly. At or above it the list
    // keeps its previous rows.
    if (state_.ExpPriv < PrivViewOnly && listed)
        FillListView(listed);
    // Runs after the connection check. The link, login and backup controls it may enable are cut
    // back just below when not connected.
    SetControlsByKind(kind);
    if (!ConnectedHere()) {
        SetControls({ "Disconnect1", "Disconnect2" }, false);
        SetLoginControls(false);
        SetBackupMenus(false);
    }
    // The root never offers connect, disconnect, print, login or backup, whatever
    // SetControlsByKind enabled.
    if (kind == RootNodeKind) {
        SetControls({ "Connect1", "Connect2", "btnConnect", "Disconnect1", "Disconnect2" }, false);
        SetPrintControls(false);
        SetLoginControls(false);
        SetBackupMenus(false);
    }
    // Rights come last so they can only narrow what the steps above enabled.
    ApplyExplorerPrivileges();
}

bool TQVExplForm::IsFixedReaderGroup(const QTreeWidgetItem* node) const
{
    // Reader groups whose node data equals 224 or 225 count as fixed, so their delete and rename
    // stay off.
    const int number = NodeDataValue(node);
    return number == 224 || number == 225;
}

void TQVExplForm::ApplyReaderRule(const QTreeWidgetItem* reader)
{
    const QString location = SelectedLocationNode ? SelectedLocationNode->text(0) : QString();
    // Only the low byte of the node data is used as the reader's node. For data 0x0203 the node is
    // 3.
    const bool found = FindReaderByNode(reader->text(0), location, NodeDataValue(reader) & 0xFF);
    // COM_HANDEL is read only when the lookup found the reader, so a missing reader counts as
    // closed.
    const bool open = found && Int(DM->ApllReaders, "COM_HANDEL") != 0;
    // Connected here and open: everything for the reader is on. Connected to another location, or
    // here but closed: off, including rename.
    if (ConnectedHere() && open) {
        actProperties->setEnabled(true);
        actRename->setEnabled(true);
        EnableDoorActions();
        SetSingleReaderActions(true);
    } else if (ConnectedLocationNode) {
        actProperties->setEnabled(false);
        actRename->setEnabled(false);
        DisableDoorActions();
        SetSingleReaderActions(false);
    } else {
        actProperties->setEnabled(false);
        DisableDoorActions();
        SetSingleReaderActions(false);
    }
}

void TQVExplForm::ShowLocationPage(QTreeWidgetItem* location)
{
    const int exp = state_.ExpPriv;
    const int user = state_.UserPriv;
    // View-only in both explorer and user rights, or no explorer rights with full user rights,
    // opens the Users page for this location.
    if ((exp == PrivViewOnly && user == PrivViewOnly) || (exp == PrivNone && user == PrivFull)) {
        if (Targets())
            Targets()->ApplyUserFieldCaptions();
        ShowPage("Users");
        if (Targets())
            Targets()->SelectUserListLocation(location->text(0), QString());
    } else if (exp == PrivViewOnly && state_.TransPriv == PrivViewOnly) {
        ShowPage("Transactions");
        if (Targets())
            Targets()->SetTransactionViewScope(location->text(0), QString(), QString(), 0, 1);
    } else {
        ShowPage("List View");
    }
}

void TQVExplForm::ShowUsersPage(QTreeWidgetItem* users)
{
    QTreeWidgetItem* parent = users->parent();
    if (Targets())
        Targets()->ApplyUserFieldCaptions();
    ShowPage("Users");
    if (!Targets() || !parent)
        return;
    // A location parent lists that location's users. An access-group parent passes its location
    // and the group's name.
    if (ExplorerNodeKind(parent) == LocationNodeKind)
        Targets()->SelectUserListLocation(parent->text(0), QString());
    else if (ExplorerNodeKind(parent) == AccessGroupNodeKind && parent->parent())
        Targets()->SelectUserListLocation(parent->parent()->text(0), parent->text(0));
    else
        Targets()->SelectUserListLocation(QString(), QString()); // the root's own Users node: every location
}

void TQVExplForm::ShowTransactionsPage(QTreeWidgetItem* transactions)
{
    QTreeWidgetItem* parent = transactions->parent();
    // The scope is set before the page is shown. A parent of any other kind leaves the previous
    // scope in place.
    if (Targets() && parent) {
        const int kind = ExplorerNodeKind(parent);
        if (kind == RootNodeKind)
            Targets()->SetTransactionViewScope(QString(), QString(), QString(), 0, 0);
        else if (kind == LocationNodeKind)
            Targets()->SetTransactionViewScope(parent->text(0), QString(), QString(), 0, 1);
        else if (kind == AccessGroupNodeKind && parent->parent())
            Targets()->SetTransactionViewScope(parent->parent()->text(0), parent->text(0), QString(), 0, 1);
    }
    ShowPage("Transactions");
}

// ---- List selection ----

void TQVExplForm::UpdateListSelection()
{
    QTreeWidget* list = shell_.ContentsList();
    // Besides focus, the current row must be selected, so a current but deselected row changes
    // nothing.
    if (!HasKeyboardFocus(list) || !list->currentItem() || !list->currentItem()->isSelected())
        return;
    QTreeWidgetItem* row = list->currentItem();
    const int image = ExplorerNodeKind(row);
    // Door-status rows return before any control is touched.
    if (image == DoorStatusNodeKind)
        return;

    // A smaller baseline than the tree's: properties, send and the holidays table are not reset
    // here.
    actChangeIcon->setEnabled(false);
    actConnect->setEnabled(true);
    SetNewGroupItems(true);

    auto doors = [this](bool enable) { enable ? EnableDoorActions() : DisableDoorActions(); };
    switch (image) {
    case LocationNodeKind:
        ShowPage("List View");
        // A list row is not a tree node, so the location node is found in the tree by the row's
        // caption.
        SelectedLocationNode = FindLocationNode(row->text(0));
        SetEditActions(true);
        doors(ConnectedHere());
        SetNewReaderItems(false);
        actLogin->setEnabled(true);
        break;
    case ReaderGroupNodeKind:
        ShowPage("List View");
        // Rows inside a listing take their location from SelectedTreeNode, not from the row.
        SelectedLocationNode = SelectedTreeNode;
        SetEditActions(!IsFixedReaderGroup(row));
        doors(ConnectedHere());
        SetBackupMenus(ConnectedHere());
        SetNewReaderItems(false);
        actLogin->setEnabled(true);
        break;
    case AccessGroupNodeKind:
        ShowPage("List View");
        SelectedLocationNode = SelectedTreeNode;
        SetEditActions(!IsFixedAccessGroupName(row->text(0)));
        doors(true);
        SetSingleReaderActions(false);
        SetBackupMenus(false);
        SetNewReaderItems(false);
        actLogin->setEnabled(true);
        break;
    case DoorScheduleNodeKind:
    case TimeZonesNodeKind:
    case TimeDateNodeKind:
    case UsersNodeKind:
    case TransactionsNodeKind:
    case HolidaysNodeKind:
        ShowPage("List View");
        SetEditActions(false);
        doors(false);
        SetSingleReaderActions(false);
        SetBackupMenus(false);
        // A Holidays row leaves the new-reader items as they were.
        if (image != HolidaysNodeKind)
            SetNewReaderItems(false);
        break;
    case ConnectionGroupNodeKind: {
        shell_.ShowSitePage("List View", false);
        SelectedLocationNode = SelectedTreeNode;
        SetEditActions(true);
        doors(true);
        SetSingleReaderActions(false);
        // Backup and new-reader items both need the connected location and the group's open-state
        // image.
        const bool open = ConnectedHere() && NodeStateImage(row) == OpenGroupStateImage;
        SetBackupMenus(open);
        SetNewReaderItems(open);
        actLogin->setEnabled(true);
        break;
    }
    case VideoNodeKind:
        SetEditActions(false);
        doors(false);
        SetSingleReaderActions(false);
        SetBackupMenus(false);
        ShowVideoPage(false);
        break;
    default:
        ShowPage("List View");
        if (IsReaderImage(image)) {
            // Even reader image kinds are treated as answering. An odd kind, for example, gets
            // doors, single-reader actions and backup off.
            const bool answering = image % 2 == 0;
            SelectedLocationNode = ListedParentNode;
            SetEditActions(true);
            doors(answering);
            SetSingleReaderActions(answering);
            SetBackupMenus(answering);
            actChangeIcon->setEnabled(true);
        } else {
            // Unknown row kinds still get delete and rename on.
            SetEditActions(true);
        }
        SetNewReaderItems(false);
        break;
    }

    if (ConnectedHere()) {
        SetSendControls(true);
    } else {
        DisableDoorActions();
        SetSendControls(false);
    }
    // Only these kinds go through SetControlsByKind. Locations, groups, readers and video rows
    // switch all four sets on before the connection check.
    if (image == UsersNodeKind || image == TransactionsNodeKind || image == DoorScheduleNodeKind
        || image == TimeZonesNodeKind || image == HolidaysNodeKind || image == TimeDateNodeKind)
        SetControlsByKind(image);
    else {
        SetPrintControls(true);
        SetLinkControls(true);
        SetLoginControls(true);
        SetBackupMenus(true);
    }
    if (!ConnectedHere()) {
        SetControls({ "Disconnect1", "Disconnect2" }, false);
        SetLoginControls(false);
        SetBackupMenus(false);
    }
    ApplyExplorerPrivileges();
}

// ---- Rights ----

void TQVExplForm::ApplyExplorerPrivileges()
{
    const int exp = state_.ExpPriv;
    // View-only rights or higher remove creation, deletion, sending, finding, backup and restore,
    // door control and printing, both as actions and as named controls.
    if (exp >= PrivViewOnly) {
        SetControls({ "New1", "New2", "Forgive1", "Forgive2", "Backup1", "Backup2", "Restore1", "Restore2",
                        "explorerSend", "ExplorerSend1", "SendUsers1", "SendUsers2", "DeleteButton", "FindRdrs1",
                        "FindRdrs2" },
            false);
        // The commands under the menus switched off go too, so no other path reaches them.
        for (QAction* action : { actDelete, actRename, actChangeIcon, actProperties, actPackExDatabase, actBackupAll,
                 actBckSingleReader, actRstAllReaders, actRstSingleReader, actSendUsersAllReaders,
                 actSendUsersSingleReader, actSendTZAllReaders, actSendTZSingleReader })
            action->setEnabled(false);
        DisableDoorActions();
        SetPrintControls(false);
    } else if (exp == PrivPartial) {
        SetControls({ "New1", "New2", "DeleteButton", "ChangeIcon1", "ChangeIcon2", "FindRdrs1", "FindRdrs2" }, false);
        actDelete->setEnabled(false);
        actRename->setEnabled(false);
        actChangeIcon->setEnabled(false);
    }
}

void TQVExplForm::DisableDoorActions()
{
    // Both the actions and the named menu items and buttons are turned off, including Forgive.
    for (QAction* action : { actOpenDoor, actUnlockDoor, actLockDoor, actDoorNormal, actDisableDZ })
        action->setEnabled(false);
    SetControls({ "DoorControl1", "DoorControl2", "Forgive1", "Forgive2", "btnDisableDZ", "DisableDoorZone1",
                    "DisableDoorZone2" },
        false);
}

// ---- The selected reader ----

bool TQVExplForm::GetSelectedReader(int& node, int& port, bool& multiple)
{
    QTreeWidget* list = shell_.ContentsList();
    QTreeWidget* tree = shell_.SiteTree();
    QList<QTreeWidgetItem*> selected;
    // The list wins when it has a selection and focus. The tree uses its selection, or falls back
    // to its current item when nothing is selected.
    if (list && !list->selectedItems().isEmpty() && HasKeyboardFocus(list))
        selected = list->selectedItems();
    else if (tree && tree->currentItem() && HasKeyboardFocus(tree))
        selected = tree->selectedItems().isEmpty() ? QList { tree->currentItem() } : tree->selectedItems();
    else {
        // With neither view focused, node and port are left untouched and the result is false.
        multiple = false;
        return false;
    }
    // Reset on every call, so a previous multiple selection or kind never lingers.
    SelectedItemKind = -1;
    SelectedItems.clear();
    // For several items the result is false with node and port untouched. Callers have to check
    // multiple to tell this from a failed lookup.
    if (selected.size() > 1) {
        // The door commands walk a list's selection from the first item on, a tree's from the last back.
        SelectedItems = selected;
        if (tree && selected.first()->treeWidget() == tree)
            std::reverse(SelectedItems.begin(), SelectedItems.end());
        multiple = true;
        return false;
    }
    const QTreeWidgetItem* item = selected.first();
    const int image = ExplorerNodeKind(item);
    SelectedItemKind = image;
    const QString name = item->text(0);
    // Low byte of the node data. For 0x0105 the node is 5.
    const int data = NodeDataValue(item) & 0xFF;
    const QString location = SelectedLocationNode ? SelectedLocationNode->text(0) : QString();
    SelectedReaderName = name;
    multiple = false;
    // For an answering reader the port comes from the location, name and node. A port of 255 makes
    // the result false.
    if (IsReaderImage(image) && image % 2 == 0) {
        node = data;
        port = GetReaderPort(location, name, data);
        return port != 255;
    }
    if (image == ConnectionGroupNodeKind) {
        node = data;
        port = GetGroupPort(location, name);
        // A closed group (COM_HANDEL 0) has no link to send on; port 0 would reach every open link.
        return port != 255 && port != 0;
    }
    // A reader group reports its own node with port 0 and always succeeds.
    if (image == ReaderGroupNodeKind) {
        node = data;
        port = 0;
        return true;
    }
    // A location reports node 0 and port 0.
    if (image == LocationNodeKind) {
        node = 0;
        port = 0;
        return true;
    }
    // Other kinds return false, but SelectedItemKind and SelectedReaderName are still updated.
    return false;
}
