// Renaming locations, connection groups, reader groups, access groups and readers: the Rename command
// with its name dialog, the in-place renames of the main window, and the five rename cascades. Each
// cascade checks the operator's rights and the final name itself, finds names in use case-blind (a
// change of letter case alone is allowed) and writes every table in one transaction with bound values;
// the panel, the cloud, the tree and the activity log hear of it only after the commit.
#include "explorer/ExplForm.h"
#include "explorer/SiteCascade.h"
#include "services/SiteItemNames.h"
#include "explorer/SiteTableAccess.h"

#include "data/CardChangeServices.h"
#include "data/DataModule.h"
#include "services/CardHolderServices.h"
#include "services/CloudServices.h"
#include "services/MainFormState.h"
#include "services/NeighbourServices.h"
#include "services/SiteTreeNodes.h"
#include "texts/LangStrings.h"
#include "widgets/AddRdrDlg.h"

#include "platform/ads/Schema.h"
#include "platform/ads/TableNames.h"
#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Timer.h"
#include "platform/vcl/Wait.h"

#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>

using namespace sitetables;

namespace {

constexpr int CantRenameText = 4101;
constexpr int DuplicateGroupText = 138;
constexpr int DuplicateLocationText = 139;
constexpr int DuplicateReaderText = 140;
constexpr int InPlaceDuplicateLocationText = 148;
constexpr int InPlaceDuplicateAccessGroupText = 146;
constexpr int ConnectedByText = 4274;
constexpr int MustBeConnectedText = 136;
constexpr int ReaderNotRenamedText = 4708;
// The longest a reader rename waits for its acknowledgement: six sends of up to 4.5 s each.
constexpr int RenameWaitLimitMs = 6 * 4500 + 1000;

bool CloudOn(bool mobileAccess)
{
    return mobileAccess && Neighbours.Cloud;
}

QString LogLine(int first, const QString& oldName, const QString& newName)
{
    return LoadLangString(first) + oldName + LoadLangString(366) + newName;
}

// Moves a location's card-send tables to the new name; a table left under the new name by an earlier
// location of that name goes first.
void MoveSendTables(ads::TAdsConnection& connection, const QString& oldName, const QString& newName)
{
    for (ads::TAdsUserTable kind : { ads::TAdsUserTable::SendArchive, ads::TAdsUserTable::AnswerTable }) {
        const QString from = ads::UserTableName(kind, oldName);
        const QString to = ads::UserTableName(kind, newName);
        if (from == to || !ads::TableExists(connection, from))
            continue;
        ads::DropTableIfExists(connection, to);
        ads::RenameTable(connection, from, to);
    }
}

} // namespace

// ---- The checks every rename shares ----

// 0 when newName may replace oldName for an item of that kind in the location, else the refusal text
// id (the name dialog's texts; inPlace gives the in-place editor's).
int TQVExplForm::RenameRefusal(int kind, const QString& oldName, const QString& newName, const QString& location,
    bool inPlace)
{
    if (const int refusal = SiteItemNameRefusal(newName, kind))
        return refusal;
    // A change of letter case alone renames the item to itself.
    const bool caseOnly = SameName(oldName, newName) && oldName.trimmed() != newName.trimmed();
    if (caseOnly)
        return 0;
    switch (kind) {
    case LocationNodeKind:
        return FindLocationRecord(newName.trimmed()) ? (inPlace ? InPlaceDuplicateLocationText : DuplicateLocationText)
                                                     : 0;
    case ReaderGroupNodeKind:
    case ConnectionGroupNodeKind:
        return FindConnGroupRecord(newName.trimmed(), location) ? DuplicateGroupText : 0;
    case AccessGroupNodeKind:
        return FindAccessGroupRecord(newName.trimmed(), location)
            ? (inPlace ? InPlaceDuplicateAccessGroupText : DuplicateGroupText)
            : 0;
    default:
        return FindReaderRecord(newName.trimmed(), location) ? DuplicateReaderText : 0;
    }
}

bool TQVExplForm::MayRename(int kind, const QString& oldName, const QString& newName, const QString& location)
{
    if (state_.ExpPriv != PrivFull) {
        vcl::ShowMessage(LoadLangString(CantRenameText), shell_.DialogParent());
        return false;
    }
    if (const int refusal = RenameRefusal(kind, oldName, newName, location, false)) {
        vcl::ShowMessage(LoadLangString(refusal), shell_.DialogParent());
        return false;
    }
    return true;
}

bool TQVExplForm::LocationHeldElsewhere(const QString& location, int refusalId)
{
    const TLocationLease lease = Lease();
    const std::optional<TLocationHolder> holder = lease.Holder(location.trimmed());
    if (!holder || !lease.HeldElsewhere(*holder))
        return false;
    vcl::MessageDlg("'" + location.trimmed() + LoadLangString(ConnectedByText) + holder->User + ". "
            + LoadLangString(refusalId),
        vcl::MsgKind::Error, vcl::mbOK, shell_.DialogParent());
    return true;
}

bool TQVExplForm::CascadeFailed(const QString& what, const std::exception& error)
{
    ReportFailedAdd(what, error);
    return false;
}

bool TQVExplForm::RenameGroupRows(int kind, const QString& from, const QString& to, const QString& where,
    std::initializer_list<const char*> groupTables, const char* otherTable, const char* otherColumn)
{
    try {
        SiteCascade cascade(DM->TalvexConnection);
        for (const char* table : groupTables)
            cascade.RenameInLocation(table, "GROUP_ID", to, from, where);
        if (otherTable)
            cascade.RenameInLocation(otherTable, otherColumn, to, from, where);
        cascade.Commit();
    } catch (const std::exception& error) {
        return CascadeFailed(LoadLangString(CantRenameText) + " " + from, error);
    }
    if (QTreeWidgetItem* node = FindLocationChildNode(from, kind, where))
        node->setText(0, to);
    return true;
}

// ---- Rename command ----

void TQVExplForm::Rename1Click()
{
    QTreeWidget* list = shell_.ContentsList();
    QTreeWidget* tree = shell_.SiteTree();
    QTreeWidgetItem* item = nullptr;
    bool fromList = false;
    QString parentName;
    QString readerLocation;
    if (list && !list->selectedItems().isEmpty()) {
        item = list->selectedItems().first();
        fromList = true;
        parentName = SelectedTreeNode ? SelectedTreeNode->text(0).trimmed() : QString();
        readerLocation = SelectedTreeNode && SelectedTreeNode->parent() ? SelectedTreeNode->parent()->text(0).trimmed()
                                                                        : QString();
    } else if (tree && tree->currentItem()) {
        item = tree->currentItem();
        parentName = item->parent() ? item->parent()->text(0).trimmed() : QString();
        readerLocation = item->parent() && item->parent()->parent() ? item->parent()->parent()->text(0).trimmed()
                                                                    : QString();
    }
    if (!item || !AddRdrDlg)
        return;
    const QString oldName = item->text(0);
    const int kind = ExplorerNodeKind(item);
    const int node = NodeDataValue(item) & 0xFF;
    const bool wasExpanded = !fromList && item->isExpanded();
    if (!CanRenameNode(oldName, kind)) {
        vcl::ShowMessage(LoadLangString(CantRenameText), shell_.DialogParent());
        return;
    }
    // A reader that does not answer cannot take a new name.
    if (IsReaderImage(kind) && kind % 2 != 0)
        return;
    const QString location = IsReaderImage(kind) ? readerLocation
        : kind == LocationNodeKind               ? oldName.trimmed()
                                                 : parentName;
    if (kind == LocationNodeKind && LocationHeldElsewhere(oldName, CantRenameText))
        return;
    AddRdrDlg->RdrNameEdit->setText(oldName.trimmed());
    AddRdrDlg->lblZone->setVisible(false);
    AddRdrDlg->edtZone->setVisible(false);
    QString newName;
    for (;;) {
        if (AddRdrDlg->ShowModal() != QDialog::Accepted)
            return;
        newName = AddRdrDlg->RdrNameEdit->text().trimmed();
        const int refusal = RenameRefusal(kind, oldName, newName, location, false);
        if (refusal == 0)
            break;
        vcl::ShowMessage(LoadLangString(refusal), shell_.DialogParent());
    }
    bool renamed = false;
    switch (kind) {
    case LocationNodeKind:
        renamed = RenameLocation(oldName, newName);
        break;
    case ReaderGroupNodeKind:
        renamed = RenameReaderGroup(oldName, newName, location, kind);
        break;
    case ConnectionGroupNodeKind:
        renamed = RenameConnectionGroup(oldName, newName, location, kind);
        break;
    case AccessGroupNodeKind:
        renamed = RenameAccessGroup(oldName.trimmed(), newName, location);
        break;
    default:
        if (FindReaderByNode(oldName.trimmed(), location, node)) {
            renamed = RenameReader(Int(DM->ApllReaders, "COM_HANDEL"), oldName.trimmed(), newName, node, location, kind);
            if (renamed)
                DM->LogActivity(LogLine(4149, oldName.trimmed(), newName));
        }
        break;
    }
    if (!renamed)
        return;
    if (kind == LocationNodeKind) {
        if (QTreeWidgetItem* locationNode = FindLocationNode(newName)) {
            SelectedLocationNode = locationNode;
            if (tree)
                tree->setCurrentItem(locationNode);
            locationNode->setExpanded(wasExpanded);
        }
    }
    // The item may have been replaced by a refill of the list; the caption is set where it still stands.
    if (fromList) {
        if (list && !list->selectedItems().isEmpty())
            list->selectedItems().first()->setText(0, newName);
    } else if (tree && tree->currentItem()) {
        tree->currentItem()->setText(0, newName);
    }
    FillListView(SelectedTreeNode);
}

bool TQVExplForm::RenameSiteItem(const SiteRenameRequest& request)
{
    const int kind = request.Kind;
    const QString oldName = request.OldName.trimmed();
    const QString newName = request.NewName.trimmed();
    if (!CanRenameNode(request.OldName, kind) || (IsReaderImage(kind) && kind % 2 != 0) || kind == RootNodeKind)
        return false;
    if (kind == LocationNodeKind && LocationHeldElsewhere(oldName, CantRenameText))
        return false;
    if (const int refusal = RenameRefusal(kind, oldName, newName, request.Location, true)) {
        vcl::ShowMessage(LoadLangString(refusal), shell_.DialogParent());
        return false;
    }
    switch (kind) {
    case LocationNodeKind:
        return RenameLocation(oldName, newName);
    case ReaderGroupNodeKind:
        return RenameReaderGroup(oldName, newName, request.Location, kind);
    case ConnectionGroupNodeKind:
        return RenameConnectionGroup(oldName, newName, request.Location, kind);
    case AccessGroupNodeKind:
        return RenameAccessGroup(oldName, newName, request.Location);
    default:
        break;
    }
    if (!FindReaderByNode(oldName, request.Location, request.Node))
        return false;
    if (!RenameReader(Int(DM->ApllReaders, "COM_HANDEL"), oldName, newName, request.Node, request.Location, kind))
        return false;
    DM->LogActivity(LogLine(4178, oldName, newName) + LoadLangString(4147) + request.Location.trimmed());
    return true;
}

// ---- The five renames ----

bool TQVExplForm::RenameLocation(const QString& oldName, const QString& newName)
{
    const QString from = oldName.trimmed();
    const QString to = newName.trimmed();
    if (!MayRename(LocationNodeKind, from, to, from) || LocationHeldElsewhere(from, CantRenameText))
        return false;
    if (!FindLocationRecord(from)) {
        vcl::ShowMessage(LoadLangString(4396), shell_.DialogParent());
        return false;
    }
    try {
        SiteCascade cascade(DM->TalvexConnection);
        for (const char* table : { "LOCATIONS", "QVTRANS", "TZONE", "Holidays", "CARDUS2", "GRP_RDR", "GROUPS",
                 "USRGROUPS", "USRGRPRDR", "READERS", "RDRCFG", "VIDEOCOM" })
            cascade.Run(QString("UPDATE [%1.DBF] SET LOCATION = ? WHERE (UPPER(LOCATION) = UPPER(?));").arg(table),
                { to, from });
        MoveSendTables(cascade.Connection(), from, to);
        cascade.Commit();
    } catch (const std::exception& error) {
        return CascadeFailed(LoadLangString(CantRenameText) + " " + from, error);
    }
    if (ConnectedLocationNode && ConnectedLocationNode->text(0).trimmed() == from) {
        ConnectedLocationNode->setText(0, to);
        SetStatus(StatusPane::ConnectionState, LoadLangString(137) + to);
        LocationFilter = to;
    }
    if (QTreeWidgetItem* node = FindLocationNode(from))
        node->setText(0, to);
    if (Neighbours.CardHolders)
        Neighbours.CardHolders->SelectUserListLocation(to, QString());
    if (CloudOn(shell_.MobileAccessEnabled()))
        Neighbours.Cloud->CloudRenameLocation(from, to);
    DM->LogActivity(LogLine(4148, from, to));
    return true;
}

bool TQVExplForm::RenameConnectionGroup(
    const QString& oldName, const QString& newName, const QString& location, int kind)
{
    const QString from = oldName.trimmed();
    const QString to = newName.trimmed();
    const QString where = location.trimmed();
    if (!MayRename(kind, from, to, where))
        return false;
    if (!FindConnGroupRecord(from, where) || Int(DM->ApllGroups, "GRP_NODE") != 0) {
        vcl::ShowMessage("Error: Could not find connection group in database", shell_.DialogParent());
        return false;
    }
    if (!RenameGroupRows(kind, from, to, where, { "GROUPS", "READERS" }))
        return false;
    for (int slot = 0; slot <= LastSlotIndex_ && slot < LinkTableSize; ++slot) {
        if (state_.ConnectionSlots[slot].GroupName.trimmed() == from) {
            state_.ConnectionSlots[slot].GroupName = to;
            break;
        }
    }
    if (CloudOn(shell_.MobileAccessEnabled()))
        Neighbours.Cloud->CloudRenameReaderGroup(where, from, to);
    DM->LogActivity(LogLine(4146, from, to) + LoadLangString(4147) + where);
    return true;
}

bool TQVExplForm::RenameReaderGroup(const QString& oldName, const QString& newName, const QString& location, int kind)
{
    const QString from = oldName.trimmed();
    const QString to = newName.trimmed();
    const QString where = location.trimmed();
    if (!MayRename(kind, from, to, where))
        return false;
    if (!RenameGroupRows(kind, from, to, where, { "GROUPS", "GRP_RDR" }, "LOCATIONS", "DEF_LD_GRP"))
        return false;
    DM->LogActivity(LogLine(4146, from, to) + LoadLangString(4147) + where);
    return true;
}

bool TQVExplForm::RenameAccessGroup(const QString& oldName, const QString& newName, const QString& location)
{
    const QString from = oldName.trimmed();
    const QString to = newName.trimmed();
    const QString where = location.trimmed();
    if (!MayRename(AccessGroupNodeKind, from, to, where) || !CanRenameNode(from, AccessGroupNodeKind))
        return false;
    if (!FindAccessGroupRecord(from, where)) {
        vcl::ShowMessage(LoadLangString(4395), shell_.DialogParent());
        return false;
    }
    if (!RenameGroupRows(
            AccessGroupNodeKind, from, to, where, { "USRGROUPS", "USRGRPRDR" }, "CARDUS2", "USRGRP_ID"))
        return false;
    if (CloudOn(shell_.MobileAccessEnabled()))
        Neighbours.Cloud->CloudRenameAccessGroup(where, from, to);
    if (Neighbours.CardHolders) {
        const QString listed = ConnectedLocationNode ? ConnectedLocationNode->text(0) : where;
        Neighbours.CardHolders->SelectUserListLocation(listed, QString());
    }
    DM->LogActivity(LogLine(4181, from, to) + LoadLangString(4147) + where);
    return true;
}

bool TQVExplForm::RenameReader(
    int port, const QString& oldName, const QString& newName, int node, const QString& location, int image)
{
    const QString from = oldName.trimmed();
    const QString to = newName.trimmed();
    const QString where = location.trimmed();
    if (!MayRename(image, from, to, where))
        return false;
    if (!ConnectedLocationNode || ConnectedLocationNode->text(0).trimmed() != where) {
        vcl::ShowMessage(LoadLangString(MustBeConnectedText), shell_.DialogParent());
        return false;
    }
    // The panel first: the tables change only when it has taken the name.
    const auto sendAndWait = [&](const QString& name) {
        RenameTryCount = 0;
        SetReaderIdInPanel(port, node, name);
        vcl::WaitUntil([this] { return !(RenamePending && tmrGeneral->Enabled()); }, RenameWaitLimitMs);
        const bool taken = !RenamePending && !RenameFailed;
        RenamePending = false;
        return taken;
    };
    if (!sendAndWait(to)) {
        vcl::ShowMessage(LoadLangString(ReaderNotRenamedText), shell_.DialogParent());
        return false;
    }
    try {
        SiteCascade cascade(DM->TalvexConnection);
        for (const char* table : { "READERS", "RDRCFG", "GRP_RDR", "USRGRPRDR" })
            cascade.Run(QString("UPDATE [%1.DBF] SET READER_ID = ? WHERE (UPPER(LOCATION) = UPPER(?)) AND "
                                "(UPPER(READER_ID) = UPPER(?)) AND (NODE_ID = ?);")
                            .arg(table),
                { to, where, from, node });
        // The camera table has no node address.
        cascade.RenameInLocation("VideoCom", "READER_ID", to, from, where);
        cascade.Commit();
    } catch (const std::exception& error) {
        // The panel goes back to the name the tables still hold.
        sendAndWait(from);
        return CascadeFailed(LoadLangString(CantRenameText) + " " + from, error);
    }
    if (CloudOn(shell_.MobileAccessEnabled()))
        Neighbours.Cloud->CloudRenameReader(where, from, to);
    RenameReaderNodes(from, to, image, node, where);
    return true;
}
