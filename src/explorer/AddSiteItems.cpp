// New locations, connection groups, reader groups and access groups: the name dialog and its checks, the
// new node in the site tree, and the explorer's own New Reader Group and New Access Group, which write
// their one row. Every New command checks the operator's rights itself: a disabled menu item is not the
// only guard.
#include "explorer/ExplForm.h"
#include "explorer/SiteTableAccess.h"

#include "data/DataModule.h"
#include "data/LocationFilter.h"
#include "services/CloudServices.h"
#include "services/MainFormState.h"
#include "services/NeighbourServices.h"
#include "services/SiteTreeNodes.h"
#include "texts/LangStrings.h"
#include "widgets/AddRdrDlg.h"

#include "platform/ads/Table.h"
#include "platform/vcl/MessageBoxes.h"

#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSet>
#include <QTreeWidget>

using namespace sitetables;

namespace {

// Maps a node kind to the language-string id that AddExplorerItem shows when the name is already
// used. Locations and access groups have their own ids; every other kind, such as connection and
// reader groups, shares the default.
int DuplicateMessage(int kind)
{
    switch (kind) {
    case LocationNodeKind:
        return 148;
    case AccessGroupNodeKind:
        return 146;
    default:
        return 147;
    }
}

} // namespace

// Returns the zone only when the trimmed text is all ASCII digits and the number lies within
// FirstZoneNumber..LastZoneNumber. Empty text, a sign, an inner space or an out-of-range number
// gives nullopt. For example, " 12 " gives 12 if 12 is in range, while "1 2" and "-3" fail the
// digit loop. The test against '9' rejects digits outside ASCII that isDigit accepts.
std::optional<int> ParseAccessGroupZone(const QString& text)
{
    const QString digits = text.trimmed();
    if (digits.isEmpty())
        return std::nullopt;
    for (QChar c : digits)
        if (!c.isDigit() || c.unicode() > '9')
            return std::nullopt;
    const int zone = digits.toInt();
    if (zone < FirstZoneNumber || zone > LastZoneNumber)
        return std::nullopt;
    return zone;
}

void TQVExplForm::ShowError(const QString& text)
{
    vcl::MessageDlg(text, vcl::MsgKind::Error, vcl::mbOK, shell_.DialogParent());
}

// The failure is always logged when the data module exists. The message box appears only when not
// unattended, so an unattended add never waits on a dialog.
void TQVExplForm::ReportFailedAdd(const QString& what, const std::exception& error)
{
    const QString text = what + ": " + QString::fromLocal8Bit(error.what());
    if (DM)
        DM->LogActivity(text);
    if (!Unattended())
        ShowError(text);
}

// Reopens the shared name dialog until the operator cancels or enters a valid, unused name, then
// adds the node under parent. Locations go under the tree's first top-level item and other kinds
// under the selected location. Returns false on cancel or when there is no dialog or parent.
// Callers read the accepted name back from RdrNameEdit afterwards, so the dialog must keep its
// text.
bool TQVExplForm::AddExplorerItem(const QString& defaultName, int kind, int nodeData)
{
    TAddRdrDlg* dialog = AddRdrDlg;
    QTreeWidget* tree = shell_.SiteTree();
    QTreeWidgetItem* parent = kind == LocationNodeKind ? (tree ? tree->topLevelItem(0) : nullptr) : SelectedLocationNode;
    if (!dialog || !parent)
        return false;
    const bool withZone = kind == AccessGroupNodeKind;
    dialog->RdrNameEdit->setText(defaultName);
    dialog->lblZone->setVisible(withZone);
    dialog->edtZone->setVisible(withZone);
    // The zone field is shared by all kinds, so the guard hides it on every return, cancel
    // included.
    const auto hideZone = qScopeGuard([dialog] {
        dialog->lblZone->setVisible(false);
        dialog->edtZone->setVisible(false);
    });
    const QString location = parent->text(0).trimmed();
    QString name;
    for (;;) {
        if (dialog->ShowModal() != QDialog::Accepted)
            return false;
        name = dialog->RdrNameEdit->text().trimmed();
        // Pasted text passes the key filter: the final text is checked by the same rule.
        if (name.isEmpty() || !TAddRdrDlg::IsValidItemName(name)) {
            ShowError(LoadLangString(404));
            continue;
        }
        if (withZone && !ParseAccessGroupZone(dialog->edtZone->text())) {
            ShowError(LoadLangString(4972));
            continue;
        }
        // Location names must be unique across the site, while access and connection group names
        // need only be unique within the parent location.
        const bool used = kind == LocationNodeKind ? FindLocationRecord(name)
            : kind == AccessGroupNodeKind          ? FindAccessGroupRecord(name, location)
                                                   : FindConnGroupRecord(name, location);
        if (!used)
            break;
        ShowError(LoadLangString(DuplicateMessage(kind)));
    }
    QTreeWidgetItem* node = AddSiteNode(parent, name, kind, NoStateImage, nodeData);
    // An access group node gets two children, one of users kind and one of transactions kind,
    // under its new node.
    if (withZone) {
        AddSiteNode(node, LoadLangString(822), UsersNodeKind);
        AddSiteNode(node, LoadLangString(821), TransactionsNodeKind);
    }
    // Selected without the selection handler: the selected location and the commands stay as they were.
    tree->setCurrentItem(node);
    FillListView(parent);
    return true;
}

// Resets the form's pointers before the delete: SelectedTreeNode falls back to the parent and
// ListColumnsNode to null, so neither dangles. The parent's list is then refilled without the
// node.
void TQVExplForm::RemoveNewNode(QTreeWidgetItem* node)
{
    if (!node)
        return;
    QTreeWidgetItem* parent = node->parent();
    if (SelectedTreeNode == node)
        SelectedTreeNode = parent;
    if (ListColumnsNode == node)
        ListColumnsNode = nullptr;
    delete node;
    if (parent)
        FillListView(parent);
}

// Finds the just-added node as the tree's current item, which AddExplorerItem set. Returns null if
// the current item no longer has that kind and name, and RemoveNewNode then does nothing.
QTreeWidgetItem* TQVExplForm::NewNodeNamed(const QString& name, int kind) const
{
    QTreeWidget* tree = shell_.SiteTree();
    QTreeWidgetItem* node = tree ? tree->currentItem() : nullptr;
    return node && ExplorerNodeKind(node) == kind && node->text(0) == name ? node : nullptr;
}

// Adding needs full explorer rights, and with alsoMisc also misc rights below view-only. A refusal
// warns with the operator group followed by the caller's refusal text.
bool TQVExplForm::MayAdd(int refusalId, bool alsoMisc)
{
    const bool allowed = state_.ExpPriv == PrivFull && (!alsoMisc || state_.MiscPriv < PrivViewOnly);
    if (!allowed)
        vcl::MessageDlg(LoadLangString(4117) + state_.OperatorGroup + LoadLangString(refusalId), vcl::MsgKind::Warning,
            vcl::mbOK, shell_.DialogParent());
    return allowed;
}

// Collects the GRP_NODE values already used by the location's GROUPS rows and returns the lowest
// free number from FirstNewReaderGroupNumber to LastReaderGroupNumber. It returns 0 when every
// number is taken. For example, with a range starting at 5 and 5 and 6 used, it returns 7.
int TQVExplForm::FreeReaderGroupNumber(const QString& location)
{
    QSet<int> used;
    ads::TAdsTable groups(DM->TalvexConnection, "GROUPS.DBF");
    groups.Open();
    groups.SetFilter(kLocationFilter, { RightTrimmed(location) });
    groups.SetFiltered(true);
    for (groups.First(); !groups.Eof(); groups.Next())
        used.insert(Int(groups, "GRP_NODE"));
    for (int number = FirstNewReaderGroupNumber; number <= LastReaderGroupNumber; ++number)
        if (!used.contains(number))
            return number;
    return 0;
}

// The location, the rights and a free number are all checked before the dialog opens, so the
// operator is never asked for a name that cannot be stored.
void TQVExplForm::Group2Click()
{
    if (!SelectedLocationNode) {
        ShowError(LoadLangString(142));
        return;
    }
    if (!MayAdd(4970, false))
        return;
    const QString location = SelectedLocationNode->text(0).trimmed();
    const int number = FreeReaderGroupNumber(location);
    if (number == 0) {
        ShowError(LoadLangString(144));
        return;
    }
    if (!AddExplorerItem(LoadLangString(145).trimmed(), ReaderGroupNodeKind, number))
        return;
    // The tree node already exists at this point. If writing the row throws, the node is removed
    // and the failure reported, so the tree and the table stay in step.
    const QString name = AddRdrDlg->RdrNameEdit->text().trimmed();
    ads::TAdsTable groups(DM->TalvexConnection, "GROUPS.DBF");
    try {
        groups.Open();
        groups.Append();
        groups.FieldByName("GROUP_ID").SetString(name);
        groups.FieldByName("LOCATION").SetString(location);
        groups.FieldByName("GRP_NODE").SetInteger(number);
        groups.Post();
    } catch (const std::exception& error) {
        RemoveNewNode(NewNodeNamed(name, ReaderGroupNodeKind));
        ReportFailedAdd(LoadLangString(4152) + name + LoadLangString(4153) + location, error);
        return;
    }
    DM->LogActivity(LoadLangString(4152) + name + LoadLangString(4153) + location);
}

void TQVExplForm::frmMainActNewRdrGroupExecute()
{
    Group2Click();
}

void TQVExplForm::UserGroup1Click()
{
    if (!SelectedLocationNode) {
        ShowError(LoadLangString(173));
        return;
    }
    if (!MayAdd(4971, false))
        return;
    const QString location = SelectedLocationNode->text(0).trimmed();
    if (!AddExplorerItem(LoadLangString(174), AccessGroupNodeKind, 0))
        return;
    // The name is read back from the dialog after AddExplorerItem returned, because it only
    // reports success, not the name.
    const QString name = AddRdrDlg->RdrNameEdit->text().trimmed();
    // AddExplorerItem accepted only a valid zone.
    const int zone = ParseAccessGroupZone(AddRdrDlg->edtZone->text()).value_or(0);
    ads::TAdsTable groups(DM->TalvexConnection, "USRGROUPS.DBF");
    try {
        groups.Open();
        groups.Append();
        groups.FieldByName("GROUP_ID").SetString(name);
        groups.FieldByName("LOCATION").SetString(location);
        groups.FieldByName("TIME_ZONE").SetInteger(zone);
        groups.Post();
        // The mirror gets the group once it is stored; it marks INCLOUD once the cloud took it.
        if (shell_.MobileAccessEnabled() && Neighbours.Cloud)
            Neighbours.Cloud->CloudAddAccessGroup(name, location, zone);
    } catch (const std::exception& error) {
        RemoveNewNode(NewNodeNamed(name, AccessGroupNodeKind));
        ReportFailedAdd(LoadLangString(4155) + name + LoadLangString(4153) + location, error);
        return;
    }
    // The list was filled before the row existed: again, with the group's zone.
    if (DM->apllUsrGroups.Active())
        DM->apllUsrGroups.Refresh();
    FillListView(SelectedTreeNode);
    shell_.AddWarning(LoadLangString(4055), true);
    DM->LogActivity(LoadLangString(4155) + name + LoadLangString(4153) + location);
}
