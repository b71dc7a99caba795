// The operator's Connect and Disconnect commands: the target (a whole location, or one connection group
// chosen in the contents list or the site tree), the question, then the connect job or the close.
#include "explorer/ExplForm.h"

#include "data/DataModule.h"
#include "services/MainFormState.h"
#include "services/SiteTreeNodes.h"
#include "texts/LangStrings.h"

#include "platform/vcl/MessageBoxes.h"

#include <QTreeWidget>

namespace {

constexpr int AlreadyConnectedText = 4870;
constexpr int ReconnectText = 4871;
constexpr int ConnectingLocationText = 4872;
constexpr int ContinueText = 4873;
constexpr int AnotherUserText = 4874;
constexpr int TryAnywayText = 4875;
constexpr int ConnectingGroupText = 4876;
constexpr int DisconnectLocationText = 4877;
constexpr int NothingConnectedText = 4878;
constexpr int ConnectionDisabledText = 4879;
constexpr int DisconnectGroupText = 4880;
constexpr int LocationHeldElsewhereText = 4996;

// What a command acts on: one connection group of a location, or (no group) the whole location.
struct CommandTarget {
    QString group;
    QString location;
    // Set only when the group was picked in the contents list, so that Connect and Disconnect
    // refill the list afterwards.
    bool fromList = false;
};

// True only for a view with keyboard focus and a selected current item, so a selection left in an
// unfocused view does not choose the target.
bool HasFocusedSelection(QTreeWidget* view)
{
    return view && view->hasFocus() && view->currentItem() && view->currentItem()->isSelected();
}

} // namespace

// A connection group is looked for only while the contents area shows the list view.
static CommandTarget FindCommandTarget(MainShell& shell, const TMainFormState& state)
{
    CommandTarget target;
    // On any other page the target stays empty, and both commands then act on a whole location.
    if (state.SelectedLocation != "List View")
        return target;
    QTreeWidget* list = shell.ContentsList();
    QTreeWidget* tree = shell.SiteTree();
    // The contents list is checked first. A group found there takes its location from
    // SelectedTreeNode, the node whose children the list shows.
    if (HasFocusedSelection(list)) {
        QTreeWidgetItem* item = list->currentItem();
        if (ExplorerNodeKind(item) == ConnectionGroupNodeKind && SelectedTreeNode) {
            target.group = item->text(0).trimmed();
            target.location = SelectedTreeNode->text(0).trimmed();
            target.fromList = true;
        }
    } else if (tree && tree->hasFocus() && tree->currentItem()
        && ExplorerNodeKind(tree->currentItem()) == ConnectionGroupNodeKind && tree->currentItem()->parent()) {
        // In the site tree a group's location is its parent node's text.
        target.group = tree->currentItem()->text(0).trimmed();
        target.location = tree->currentItem()->parent()->text(0).trimmed();
    }
    return target;
}

void TQVExplForm::Connect1Click()
{
    shell_.ClearReconnectSlots();
    const CommandTarget target = FindCommandTarget(shell_, state_);
    QWidget* parent = shell_.DialogParent();

    // With no group chosen, the command acts on the location selected in the tree.
    if (target.group.isEmpty()) {
        state_.Unattended = false;
        if (!SelectedLocationNode)
            return;
        const QString location = SelectedLocationNode->text(0).trimmed();
        // A location is already connected here. Reconnecting that same one needs a yes, while a
        // different selected location is connected without a question.
        if (ConnectedLocationNode) {
            if (ConnectedLocationNode == SelectedLocationNode
                && vcl::MessageDlg(LoadLangString(AlreadyConnectedText) + location + "', "
                           + LoadLangString(ReconnectText) + "?",
                       vcl::MsgKind::Confirmation, vcl::mbYesNo, parent)
                    != vcl::mrYes)
                return;
            ConnectLocation(false, QString());
            return;
        }
        // Another workstation's mark: its lease decides. A live one is refused at once; a stale one is
        // taken after this one question.
        TLocationLease lease = Lease();
        const std::optional<TLocationHolder> holder = lease.Holder(location);
        const bool heldElsewhere = holder && holder->Connected && !lease.HeldHere(*holder);
        if (heldElsewhere && lease.HeldElsewhere(*holder)) {
            vcl::MessageDlg(LoadLangString(LocationHeldElsewhereText) + location + " (" + holder->User + ", "
                    + holder->Workstation + ")",
                vcl::MsgKind::Error, vcl::mbOK, parent);
            return;
        }
        if (heldElsewhere) {
            if (vcl::MessageDlg(LoadLangString(AnotherUserText) + location + "'.  " + LoadLangString(TryAnywayText),
                    vcl::MsgKind::Confirmation, vcl::mbYesNo, parent)
                != vcl::mrYes)
                return;
        } else if (vcl::MessageDlg(LoadLangString(ConnectingLocationText) + location + "', "
                           + LoadLangString(ContinueText) + "?",
                       vcl::MsgKind::Confirmation, vcl::mbOKCancel, parent)
            != vcl::mrOk) {
            return;
        }
        // The flag is true only while this ConnectLocation call runs, and only after the operator
        // agreed to take over another workstation's mark.
        staleTakeOverAgreed_ = heldElsewhere;
        ConnectLocation(false, QString());
        staleTakeOverAgreed_ = false;
        return;
    }

    QTreeWidgetItem* locationNode = FindLocationNode(target.location);
    // This path refuses on the location node's state image, which ChildSubItems sets from
    // CONNECT_BY, and not on the lease.
    if (NodeStateImage(locationNode) == HeldElsewhereStateImage) {
        vcl::MessageDlg("Unable to connect group, the group location is connected by a different user.",
            vcl::MsgKind::Error, vcl::mbOK, parent);
        return;
    }
    if (vcl::MessageDlg(LoadLangString(ConnectingGroupText) + " '" + target.group + "', "
                + LoadLangString(ContinueText) + "?",
            vcl::MsgKind::Confirmation, vcl::mbOKCancel, parent)
        != vcl::mrOk)
        return;
    // A different connected location is disconnected only after the operator agreed, and before
    // the group's location is connected.
    if (ConnectedLocationNode && ConnectedLocationNode->text(0).trimmed() != target.location)
        DisconnectLocation(false);

    ads::TAdsTable& groups = DM->ApllGroups;
    if (!groups.Active())
        groups.Open();
    // With the filter off, FindConnGroupRecord searches every group row.
    groups.SetFiltered(false);
    const auto refreshList = [&] {
        if (target.fromList)
            FillListView(SelectedTreeNode);
    };
    // Without a matching group row nothing is connected, but a list-chosen target still gets its
    // list refilled.
    if (!FindConnGroupRecord(target.group, target.location)) {
        refreshList();
        return;
    }
    // The group's location becomes the selected one first. A location with a single group is
    // connected whole, otherwise only this group is connected.
    const auto connectGroup = [&] {
        SelectedLocationNode = locationNode;
        if (HasSingleConnectionGroup(target.location))
            ConnectLocation(false, QString());
        else
            ConnectLocation(true, target.group);
    };
    // A connected group is reconnected: its readers are logged out, the row is found again so that
    // the close acts on this group's row, then the group is connected anew.
    if (groups.FieldByName("CONNECTED").AsBool()) {
        const QString question = QString("Group '%1' is already connected, reconnect now?")
                                     .arg(groups.FieldByName("GROUP_ID").AsString().trimmed());
        if (vcl::MessageDlg(question, vcl::MsgKind::Confirmation, vcl::mbYesNo, parent) != vcl::mrYes)
            return;
        LogoutReaders(target.location, false, false, target.group);
        if (FindConnGroupRecord(target.group, target.location))
            CloseConnectionGroup(target.location, true);
        connectGroup();
    } else if (!groups.FieldByName("SEND_OK").AsBool()) {
        vcl::MessageDlg(LoadLangString(ConnectionDisabledText), vcl::MsgKind::Information, vcl::mbOK, parent);
        return;
    } else {
        connectGroup();
    }
    refreshList();
}

// True only when the group's location is the one connected here, its row is CONNECTED, and a
// connection slot holds that row's nonzero COM_HANDEL under the group's name. A row marked
// connected with no matching slot gives false.
bool TQVExplForm::GroupOpenHere(const QString& group, const QString& location)
{
    if (!ConnectedLocationNode || ConnectedLocationNode->text(0).trimmed() != location)
        return false;
    if (!FindConnGroupRecord(group, location) || !DM->ApllGroups.FieldByName("CONNECTED").AsBool())
        return false;
    const int port = static_cast<int>(DM->ApllGroups.FieldByName("COM_HANDEL").AsInteger());
    for (const ConnectionSlot& slot : state_.ConnectionSlots)
        if (slot.PortHandle != 0 && slot.PortHandle == port && slot.GroupName.trimmed() == group)
            return true;
    return false;
}

void TQVExplForm::Disconnect1Click()
{
    shell_.ClearReconnectSlots();
    const CommandTarget target = FindCommandTarget(shell_, state_);
    QWidget* parent = shell_.DialogParent();

    // With no group chosen, or nothing connected at all, the command falls back to the whole
    // location. With nothing connected it only reports that.
    if (target.group.isEmpty() || !ConnectedLocationNode) {
        if (!ConnectedLocationNode) {
            vcl::MessageDlg(LoadLangString(NothingConnectedText), vcl::MsgKind::Error, vcl::mbOK, parent);
            return;
        }
        const QString location = ConnectedLocationNode->text(0).trimmed();
        if (vcl::MessageDlg(LoadLangString(DisconnectLocationText) + location + "?", vcl::MsgKind::Confirmation,
                vcl::mbYesNo, parent)
            == vcl::mrYes)
            DisconnectLocation(false);
        return;
    }

    ads::TAdsTable& groups = DM->ApllGroups;
    if (!groups.Active())
        groups.Open();
    groups.SetFiltered(false);
    // Only a group this workstation has open is closed; another location's or another workstation's
    // group is left alone.
    if (!GroupOpenHere(target.group, target.location))
        return;
    if (vcl::MessageDlg(LoadLangString(DisconnectGroupText) + target.group + "', " + LoadLangString(ContinueText)
                + "?",
            vcl::MsgKind::Confirmation, vcl::mbOKCancel, parent)
        != vcl::mrOk)
        return;
    groups.SetFiltered(false);
    if (OpenGroupCount_ <= 1) {
        // The last open group: the location goes down as a whole.
        DisconnectLocation(false);
        return;
    }
    LogoutReaders(target.location, false, false, target.group);
    // The group is closed only if, after its readers are logged out, its row is still found and
    // still marked connected.
    if (FindConnGroupRecord(target.group, target.location) && groups.FieldByName("CONNECTED").AsBool())
        CloseConnectionGroup(target.location, true);
    if (target.fromList)
        FillListView(SelectedTreeNode);
}

void TQVExplForm::BindConnectEnabling()
{
    // Connect acts on the selected location or connection group: any node but the root has one.
    QTreeWidget* tree = shell_.SiteTree();
    if (!tree)
        return;
    // Top-level items have no parent, so Connect is disabled on them as well as when no item is
    // current.
    connect(tree, &QTreeWidget::currentItemChanged, this,
        [this](QTreeWidgetItem* current) { actConnect->setEnabled(current && current->parent()); });
}
