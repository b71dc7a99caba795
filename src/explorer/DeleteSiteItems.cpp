// Deleting locations, connection groups, reader groups, access groups and readers, and taking a reader
// out of a reader group or an access group: the Delete command over the tree or the list, and the
// cascades. Each cascade checks the operator's rights itself and runs every statement in one
// transaction with bound values; Group Control, the cloud, photo files, the tree and the activity log
// follow the commit only, and a failure changes nothing.
#include "explorer/ExplForm.h"
#include "explorer/SiteCascade.h"
#include "explorer/SiteTableAccess.h"

#include "comm/TQVProtocolForm.h"
#include "data/CardChangeServices.h"
#include "data/DataModule.h"
#include "data/LocationFilter.h"
#include "services/CardHolderServices.h"
#include "services/CloudServices.h"
#include "services/MainFormState.h"
#include "services/NeighbourServices.h"
#include "services/SiteTreeNodes.h"
#include "texts/LangStrings.h"

#include "platform/ads/Schema.h"
#include "platform/ads/TableNames.h"
#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Wait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTreeWidget>

using namespace sitetables;

namespace {

// These are language-string ids for refusals. The first is followed by the item's name and "!" (or
// only "!" for page nodes); the second is shown alone when the location is connected.
constexpr int CantDeleteText = 134;
constexpr int ConnectedLocationText = 135;

// A reader row of a reader group, keyed by reader id and node number. It is kept so that Group
// Control can still be sent after the commit has removed the row.
struct Member {
    QString reader;
    int node = 0;
};

// A Delete target captured before anything changes: its trimmed text, node kind, the low byte of
// its node data, and its tree item. The item is null for list rows, which a refill may replace.
struct SelectedItem {
    QString name;
    int kind = 0;
    int node = 0;
    QTreeWidgetItem* item = nullptr;
};

// Cloud calls happen only when the shell's mobile access is on and the cloud neighbour is set.
bool CloudOn(bool mobileAccess)
{
    return mobileAccess && Neighbours.Cloud;
}

QString FixedName(int id)
{
    return LoadLangString(id);
}

// Compares the trimmed name with four fixed language strings. Delete refuses any group bearing one
// of them.
bool IsFixedGroupName(const QString& name)
{
    const QString trimmed = name.trimmed();
    for (int id : { 130, 131, 128, 132 })
        if (trimmed == FixedName(id))
            return true;
    return false;
}

// Node kinds that show a page rather than a record. Delete refuses them with a message instead of
// deleting.
bool IsPageKind(int kind)
{
    switch (kind) {
    case DoorScheduleNodeKind:
    case TimeZonesNodeKind:
    case HolidaysNodeKind:
    case TimeDateNodeKind:
    case HolidayItemKind:
    case UsersNodeKind:
    case TransactionsNodeKind:
    case VideoNodeKind:
    case DoorStatusNodeKind:
        return true;
    default:
        return false;
    }
}


// A location's card holders with a photo: their photo files and their photos in the cloud.
struct LocationPhotos {
    QStringList files;
    QStringList cloud;
};

// Filters card holders by location. For each row with a non-blank photo name, it records the file
// name and a cloud path userPhotos/<location>/<USERNUM>, e.g. "userPhotos/Main/42" for USERNUM 42.
// It is called before the cascade deletes the CARDUS2 rows, which would otherwise be gone.
LocationPhotos CollectPhotos(const QString& location)
{
    LocationPhotos photos;
    ads::TAdsTable users(DM->TalvexConnection, "CARDUS2.DBF");
    users.SetFilter(kLocationFilter, { location });
    users.SetFiltered(true);
    users.Open();
    for (users.First(); !users.Eof(); users.Next()) {
        const QString photo = Text(users, "PHOTFNAME").trimmed();
        if (photo.isEmpty())
            continue;
        photos.files << photo;
        photos.cloud << "userPhotos/" + location + "/" + QString::number(users.FieldByName("USERNUM").AsInteger());
    }
    return photos;
}

// Removes photo files named by card-holder rows, only inside the photo folder: a name that leads
// anywhere else (a separator, "..", a link out of it) is left alone.
void RemovePhotoFiles(const QString& databaseFolder, const QStringList& names)
{
    // canonicalPath is empty when the photo folder does not exist, and then no file is touched.
    const QDir photos(QDir(databaseFolder).filePath("User_photos"));
    const QString folder = photos.canonicalPath();
    if (folder.isEmpty())
        return;
    for (const QString& name : names) {
        const QFileInfo file(photos.filePath(name));
        if (!file.exists() || !file.isFile())
            continue;
        // Links are resolved first, so the check sees the real target. A file counts only when it
        // lies directly in the folder with no further "/" after the prefix: "<folder>/a.jpg"
        // passes, "<folder>/sub/a.jpg" does not.
        const QString path = file.canonicalFilePath();
        if (path.startsWith(folder + '/') && !path.mid(folder.size() + 1).contains('/'))
            QFile::remove(path);
    }
}

QList<Member> ReaderGroupMembers(const QString& group, const QString& location)
{
    QList<Member> members;
    ads::TAdsTable rows(DM->TalvexConnection, "GRP_RDR.DBF");
    // Padr pads each bound value on the right to 30 characters with spaces before the
    // case-insensitive comparison.
    rows.SetFilter("UPPER(LOCATION)=UPPER(Padr(?,30,' ')) AND UPPER(GROUP_ID)=UPPER(Padr(?,30,' '))", { location, group });
    rows.SetFiltered(true);
    rows.Open();
    for (rows.First(); !rows.Eof(); rows.Next())
        members << Member { Text(rows, "READER_ID").trimmed(), Int(rows, "NODE_ID") };
    return members;
}

// Depth-first walk from the invisible root that reports whether an item is still in the tree. The
// wanted pointer is only compared and never dereferenced, so it may point at an item an earlier
// step deleted.
bool InTree(QTreeWidget* tree, const QTreeWidgetItem* wanted)
{
    QList<QTreeWidgetItem*> pending { tree->invisibleRootItem() };
    while (!pending.isEmpty()) {
        QTreeWidgetItem* item = pending.takeLast();
        if (item == wanted)
            return true;
        for (int i = 0; i < item->childCount(); ++i)
            pending << item->child(i);
    }
    return false;
}

// Opens the whole locations table unfiltered and counts its records. Delete refuses to remove a
// location when fewer than two exist.
int LocationCount()
{
    ads::TAdsTable locations(DM->TalvexConnection, "LOCATIONS.DBF");
    locations.Open();
    return static_cast<int>(locations.RecordCount());
}

} // namespace

// Deletes a reader's rows from four tables, matched by location, reader id and node. It then
// deletes its VideoCom rows matched by location and reader id only, so those go for every node of
// that reader id. Nothing is committed here; the caller's cascade commits.
void DeleteReaderRows(SiteCascade& cascade, const QString& reader, const QString& location, int node)
{
    for (const char* table : { "RDRCFG", "GRP_RDR", "USRGRPRDR", "READERS" })
        cascade.Run(QString("DELETE FROM [%1.DBF] WHERE (UPPER(LOCATION) = UPPER(?)) AND (UPPER(READER_ID) = UPPER(?)) "
                            "AND (NODE_ID = ?);")
                        .arg(table),
            { location, reader, node });
    cascade.Run("DELETE FROM [VideoCom.DBF] WHERE (UPPER(LOCATION) = UPPER(?)) AND (UPPER(READER_ID) = UPPER(?));",
        { location, reader });
}

// Only full explorer privilege passes. Otherwise a message with the operator's group between two
// language strings is shown and false returned. Every cascade calls this again, so a direct call
// is checked too.
bool TQVExplForm::MayDelete()
{
    if (state_.ExpPriv == PrivFull)
        return true;
    vcl::ShowMessage(LoadLangString(4117) + state_.OperatorGroup + LoadLangString(4145), shell_.DialogParent());
    return false;
}

// ---- Delete command ----

void TQVExplForm::Delete1Click()
{
    if (!MayDelete())
        return;
    QTreeWidget* list = shell_.ContentsList();
    QTreeWidget* tree = shell_.SiteTree();
    // The list wins when it has focus and a selection; the tree is used only when the list does
    // not qualify.
    const bool fromList = list && list->hasFocus() && !list->selectedItems().isEmpty();
    const bool fromTree = !fromList && tree && tree->hasFocus() && !tree->selectedItems().isEmpty();
    if (!fromList && !fromTree)
        return;
    QWidget* parent = shell_.DialogParent();
    const auto ask = [parent](const QString& text) { return vcl::AskYesNo(text, parent); };
    const auto refuse = [parent](const QString& text) {
        vcl::MessageDlg(text, vcl::MsgKind::Error, vcl::mbOK, parent);
    };

    // What is to go, read before anything changes: a disconnect or a refill may replace list rows.
    QList<SelectedItem> items;
    // List rows belong to the node whose contents are listed. Without that node there is no group
    // context, so nothing is deleted.
    QTreeWidgetItem* listed = SelectedTreeNode;
    if (fromList) {
        if (!listed)
            return;
        for (QTreeWidgetItem* row : list->selectedItems())
            items << SelectedItem { row->text(0).trimmed(), ExplorerNodeKind(row), NodeDataValue(row) & 0xFF, nullptr };
    } else {
        // Tree items are taken in reverse selection order.
        const QList<QTreeWidgetItem*> selected = tree->selectedItems();
        for (auto it = selected.crbegin(); it != selected.crend(); ++it)
            items << SelectedItem { (*it)->text(0).trimmed(), ExplorerNodeKind(*it), NodeDataValue(*it) & 0xFF, *it };
    }
    // Two or more items get one plural question. A single item is named in it, e.g. string 133
    // followed by "Door1'?".
    const QString question = items.size() >= 2 ? LoadLangString(1606) + (fromList ? "(s) ?" : "(s)?")
                                               : LoadLangString(133) + items.first().name + "'?";
    if (!ask(question))
        return;

    // The node the list is refilled from after a tree walk. It follows the parent of the last node
    // removed, or the context of an item kept in the tree.
    QTreeWidgetItem* lastParent = listed;
    for (const SelectedItem& selected : items) {
        // A node an earlier cascade of this walk took away (a reader of a deleted connection group).
        if (!fromList && !InTree(tree, selected.item))
            continue;
        // The item's group context: the listed node for a list row, the node's parent for a tree node.
        QTreeWidgetItem* context = fromList ? listed : (selected.item ? selected.item->parent() : nullptr);
        const int parentKind = context ? ExplorerNodeKind(context) : RootNodeKind;
        const QString contextName = context ? context->text(0).trimmed() : QString();
        QString group;
        QString location;
        const int kind = selected.kind;
        // For a reader, the context node is its group and the context's parent is its location.
        if (IsReaderImage(kind)) {
            group = contextName;
            location = context && context->parent() ? context->parent()->text(0).trimmed() : QString();
            // Taking a reader out of either of these two fixed groups needs a second confirmation.
            // A No ends the whole walk, and earlier items stay deleted.
            if (group == FixedName(128) && !ask(LoadLangString(4392)))
                return;
            if (group == FixedName(132) && !ask(LoadLangString(4393)))
                return;
            if (!fromList && parentKind == AccessGroupNodeKind)
                shell_.AddWarning(LoadLangString(4046), true);
        } else if (kind == ReaderGroupNodeKind || kind == AccessGroupNodeKind || kind == ConnectionGroupNodeKind) {
            group = selected.name;
            location = contextName;
            // A fixed group name is refused and ends the walk; items already handled are not
            // restored.
            if (IsFixedGroupName(selected.name)) {
                refuse(LoadLangString(CantDeleteText) + selected.name + "!");
                return;
            }
            // A connection group of the connected location is disconnected first. With an
            // open-group count other than one, only this group's readers are logged out, and the
            // group is closed if its record is still found. With exactly one open group, the whole
            // location disconnects.
            if (kind == ConnectionGroupNodeKind && ConnectedLocationNode
                && ConnectedLocationNode->text(0).trimmed() == location) {
                if (OpenGroupCount_ != 1) {
                    if (FindConnGroupRecord(group, location) && Bool(DM->ApllGroups, "CONNECTED")) {
                        LogoutReaders(location, false, false, group);
                        if (FindConnGroupRecord(group, location))
                            CloseConnectionGroup(location, false);
                    }
                } else {
                    DisconnectLocation(false);
                }
            }
        } else if (kind == LocationNodeKind) {
            location = selected.name;
            // A location is refused while connected, when it is the last one, or when
            // LocationHeldElsewhere reports it held (that call is given the refusal text id).
            if (ConnectedLocationNode && ConnectedLocationNode->text(0).trimmed() == selected.name) {
                refuse(LoadLangString(ConnectedLocationText));
                return;
            }
            if (LocationCount() < 2) {
                refuse(LoadLangString(CantDeleteText) + selected.name + "!");
                return;
            }
            if (LocationHeldElsewhere(selected.name, CantDeleteText))
                return;
        } else if (IsPageKind(kind)) {
            // For page nodes, a list walk stops at the first one, while a tree walk skips it after
            // the message.
            refuse(LoadLangString(CantDeleteText) + "!");
            if (fromList)
                return;
            continue;
        } else {
            // Any other kind is skipped without a message.
            continue;
        }
        // A failed deletion ends the walk, and earlier deletions stay. markFullSend is true, so a
        // connection-group reader marks its location for a full send.
        if (!DeleteExplorerItem(selected.name, kind, selected.node, parentKind, group, location, true))
            return;
        // The tree: the item's node (a connection group's reader nodes went with the cascade).
        QTreeWidgetItem* node = selected.item;
        // List rows carry no tree item, so the listed node's first child with the same trimmed
        // text is taken as the node.
        if (fromList && listed) {
            node = nullptr;
            for (int i = 0; i < listed->childCount(); ++i)
                if (listed->child(i)->text(0).trimmed() == selected.name) {
                    node = listed->child(i);
                    break;
                }
        }
        // A reader under a connection group was already taken out of the tree by DeleteReaderNodes
        // in DeleteExplorerItem, so only its context is remembered for the refill.
        if (node && !(IsReaderImage(kind) && parentKind == ConnectionGroupNodeKind)) {
            lastParent = node->parent();
            // Form pointers to the node are moved or cleared before the delete, so none is left
            // pointing at the freed item.
            if (SelectedTreeNode == node)
                SelectedTreeNode = lastParent;
            if (SelectedLocationNode == node)
                SelectedLocationNode = nullptr;
            if (ListColumnsNode == node)
                ListColumnsNode = nullptr;
            delete node;
        } else if (context) {
            lastParent = context;
        }
        // Lets queued events run between items.
        vcl::ProcessMessages();
    }
    // Set once the walk finishes. The list is then refilled from the selected node (list walk) or
    // from the last removal's parent (tree walk).
    PackPending = 1;
    FillListView(fromList ? SelectedTreeNode : lastParent);
}

// ---- One item ----

bool TQVExplForm::DeleteExplorerItem(const QString& name, int kind, int node, int parentKind, const QString& group,
    const QString& location, bool markFullSend)
{
    if (!MayDelete())
        return false;
    const QString item = name.trimmed();
    const QString where = location.trimmed();
    // Strings 4142/4144 open the group's quote and 4143 closes it and opens the location's; the line adds
    // only the reader's quotes and the closing one.
    const QString quoted = " '" + item + "'";
    bool done = false;
    QString logLine;
    // Chooses the cascade by kind. Any other kind is a reader, and its parent kind decides: under
    // a connection group it is deleted outright, under a reader group it leaves that group,
    // otherwise it leaves the access group.
    switch (kind) {
    case LocationNodeKind:
        done = DeleteLocation(item);
        logLine = LoadLangString(4138) + item;
        break;
    case ReaderGroupNodeKind:
        done = DeleteReaderGroup(item, where);
        logLine = LoadLangString(4139) + item;
        break;
    case AccessGroupNodeKind:
        done = DeleteAccessGroup(item, where);
        logLine = LoadLangString(4140) + item;
        break;
    case ConnectionGroupNodeKind:
        done = DeleteConnectionGroup(item, where);
        logLine = LoadLangString(4445) + item;
        break;
    default:
        if (parentKind == ConnectionGroupNodeKind) {
            // Only after the reader's rows are committed is its location marked and are its tree
            // nodes removed.
            done = DeleteReader(item, where, node, true);
            if (done) {
                if (markFullSend)
                    MarkFullSendNeeded(where);
                DeleteReaderNodes(item, kind, where, node);
            }
            logLine = LoadLangString(4446) + item;
        } else if (parentKind == ReaderGroupNodeKind) {
            done = RemoveReaderFromReaderGroup(item, group, where);
            logLine = LoadLangString(3403) + quoted + LoadLangString(4142) + group + LoadLangString(4143) + where + "'";
        } else {
            done = RemoveReaderFromAccessGroup(item, group, where);
            logLine = LoadLangString(3403) + quoted + LoadLangString(4144) + group + LoadLangString(4143) + where + "'";
        }
        break;
    }
    // The activity line is built in every case but written only when the step succeeded.
    if (done)
        DM->LogActivity(logLine);
    return done;
}

// ---- The cascades ----

bool TQVExplForm::DeleteLocation(const QString& location)
{
    const QString where = location.trimmed();
    // Checked here as well as in Delete1Click, so a direct call is refused alike.
    if (!MayDelete() || LocationHeldElsewhere(where, CantDeleteText))
        return false;
    if (ConnectedLocationNode && ConnectedLocationNode->text(0).trimmed() == where) {
        vcl::MessageDlg(LoadLangString(ConnectedLocationText), vcl::MsgKind::Error, vcl::mbOK, shell_.DialogParent());
        return false;
    }
    // Without a matching location record nothing is deleted and false is returned.
    if (!FindLocationRecord(where))
        return false;
    // The busy flags cover the cascade and everything after it. The scope guard clears both on
    // every return, including a failed cascade, even though the card-change flag is set only
    // inside the try.
    state_.BulkOperationBusy = true;
    const auto notBusy = qScopeGuard([this] {
        state_.BulkOperationBusy = false;
        if (DM->CardChanges)
            DM->CardChanges->BulkOperationActive = false;
    });
    LocationPhotos photos;
    try {
        SiteCascade cascade(DM->TalvexConnection);
        // Photos are collected inside the transaction, before the CARDUS2 rows are deleted.
        photos = CollectPhotos(where);
        if (DM->CardChanges)
            DM->CardChanges->BulkOperationActive = true;
        // All eleven tables lose every row whose LOCATION matches, case-insensitively.
        for (const char* table : { "LOCATIONS", "TZONE", "Holidays", "GROUPS", "READERS", "RDRCFG", "GRP_RDR",
                 "USRGRPRDR", "CARDUS2", "USRGROUPS", "VIDEOCOM" })
            cascade.Run(QString("DELETE FROM [%1.DBF] WHERE (UPPER(LOCATION) = UPPER(?));").arg(table), { where });
        // The two per-location user tables, whose names are built from the location, are dropped
        // when present.
        for (ads::TAdsUserTable kind : { ads::TAdsUserTable::SendArchive, ads::TAdsUserTable::AnswerTable })
            ads::DropTableIfExists(cascade.Connection(), ads::UserTableName(kind, where));
        cascade.Commit();
    } catch (const std::exception& error) {
        // The result of CascadeFailed is returned directly; no card-holder, cloud or photo step
        // runs after a failure.
        return CascadeFailed(LoadLangString(CantDeleteText) + where + "!", error);
    }
    // The card-holder view is pointed at the connected location. If none is connected, it uses the
    // first remaining location, or an empty name when the table is empty.
    if (Neighbours.CardHolders) {
        QString listed = ConnectedLocationNode ? ConnectedLocationNode->text(0) : QString();
        if (listed.isEmpty()) {
            ads::TAdsTable& locations = Opened(DM->ApllLocations);
            locations.First();
            listed = locations.Eof() ? QString() : Text(locations, "LOCATION");
        }
        Neighbours.CardHolders->SelectUserListLocation(listed, QString());
    }
    if (CloudOn(shell_.MobileAccessEnabled()))
        Neighbours.Cloud->CloudDeleteLocation(where);
    // Files are removed only after the commit, so a failed cascade leaves them in place.
    RemovePhotoFiles(state_.DatabaseFolder, photos.files);
    if (CloudOn(shell_.MobileAccessEnabled()) && !photos.cloud.isEmpty())
        Neighbours.Cloud->CloudDeletePendingUserPhotos(photos.cloud);
    return true;
}

bool TQVExplForm::DeleteConnectionGroup(const QString& group, const QString& location)
{
    const QString where = location.trimmed();
    // A connection group is a GROUPS row with GRP_NODE 0. A found record with any other number is
    // refused here.
    if (!MayDelete() || !FindConnGroupRecord(group, where) || Int(DM->ApllGroups, "GRP_NODE") != 0)
        return false;
    // A connected group of the connected location is closed before its rows go.
    if (ConnectedLocationNode && ConnectedLocationNode->text(0).trimmed() == where && Bool(DM->ApllGroups, "CONNECTED"))
        CloseConnectionGroup(where, false);
    struct GroupReader {
        QString name;
        int node;
        int image;
    };
    // The readers are read before the cascade. Its deletes remove their rows, but their names,
    // nodes and images are still needed for the cloud and the tree afterwards.
    QList<GroupReader> readers;
    {
        ads::TAdsTable rows(DM->TalvexConnection, "READERS.DBF");
        rows.SetFilter("(UPPER(LOCATION)=UPPER(Padr(?,30,' '))) AND (UPPER(GROUP_ID)=UPPER(Padr(?,30,' ')))",
            { where, group.trimmed() });
        rows.SetFiltered(true);
        rows.Open();
        for (rows.First(); !rows.Eof(); rows.Next())
            readers << GroupReader { Text(rows, "READER_ID").trimmed(), Int(rows, "NODE_ID"), Int(rows, "RDR_IMG") };
    }
    try {
        SiteCascade cascade(DM->TalvexConnection);
        for (const GroupReader& reader : readers)
            DeleteReaderRows(cascade, reader.name, where, reader.node);
        // The GRP_NODE = 0 condition leaves a reader group of the same name untouched.
        cascade.Run("DELETE FROM [GROUPS.DBF] WHERE (UPPER(LOCATION) = UPPER(?)) AND (UPPER(GROUP_ID) = UPPER(?)) AND "
                    "(GRP_NODE = 0);",
            { where, group.trimmed() });
        cascade.Commit();
    } catch (const std::exception& error) {
        return CascadeFailed(LoadLangString(CantDeleteText) + group.trimmed() + "!", error);
    }
    QTreeWidget* tree = shell_.SiteTree();
    // Tree repaints are suspended around the node removals and turned back on after them.
    if (tree)
        tree->setUpdatesEnabled(false);
    // Images image+10 and image+11 are removed in four passes each; e.g. RDR_IMG 3 removes images
    // 13 and 14.
    for (const GroupReader& reader : readers) {
        if (CloudOn(shell_.MobileAccessEnabled()))
            Neighbours.Cloud->CloudDeleteReader(reader.name, where);
        // Answering or not, every node of the reader goes.
        for (int image : { reader.image + 10, reader.image + 11 })
            for (int pass = 0; pass < 4; ++pass)
                DeleteReaderNodes(reader.name, image, where, reader.node);
    }
    if (tree)
        tree->setUpdatesEnabled(true);
    // The location is marked for a full send once, after all its readers.
    MarkFullSendNeeded(where);
    return true;
}

bool TQVExplForm::DeleteReaderGroup(const QString& group, const QString& location)
{
    const QString where = location.trimmed();
    const QString name = group.trimmed();
    if (!MayDelete() || !FindConnGroupRecord(name, where))
        return false;
    // GRP_NODE is read before the cascade removes the row. A value of 0 marks a connection group,
    // which is refused here.
    const int number = Int(DM->ApllGroups, "GRP_NODE");
    if (number == 0)
        return false;
    // Members are read before their GRP_RDR rows go, so Group Control can still reach them after
    // the commit.
    const QList<Member> members = ReaderGroupMembers(name, where);
    try {
        SiteCascade cascade(DM->TalvexConnection);
        cascade.Run("DELETE FROM [GRP_RDR.DBF] WHERE (UPPER(LOCATION) = UPPER(?)) AND (UPPER(GROUP_ID) = UPPER(?));",
            { where, name });
        cascade.Run("DELETE FROM [GROUPS.DBF] WHERE (UPPER(LOCATION) = UPPER(?)) AND (UPPER(GROUP_ID) = UPPER(?)) AND "
                    "(GRP_NODE = ?);",
            { where, name, number });
        // A lockdown default naming the group would name nothing.
        cascade.Run("UPDATE [LOCATIONS.DBF] SET DEF_LD_GRP = '' WHERE (UPPER(LOCATION) = UPPER(?)) AND "
                    "(UPPER(DEF_LD_GRP) = UPPER(?));",
            { where, name });
        cascade.Commit();
    } catch (const std::exception& error) {
        return CascadeFailed(LoadLangString(CantDeleteText) + name + "!", error);
    }
    // This runs only for the connected location with an engine. Each member still found by reader
    // and node gets Group Control on its COM_HANDEL port, with its node, the group number and
    // false. Members not found are skipped.
    if (engine_ && ConnectedLocationNode && ConnectedLocationNode->text(0).trimmed() == where) {
        for (const Member& member : members)
            if (FindReaderByNode(member.reader, where, member.node))
                engine_->TxGroupControl(static_cast<comm::PortHandle>(Int(DM->ApllReaders, "COM_HANDEL")),
                    static_cast<std::uint8_t>(member.node), static_cast<std::uint8_t>(number), false);
    }
    return true;
}

bool TQVExplForm::DeleteAccessGroup(const QString& group, const QString& location)
{
    const QString where = location.trimmed();
    const QString name = group.trimmed();
    // The two fixed groups cannot be deleted, and a missing group record is refused as well.
    if (!MayDelete() || name == FixedName(128) || name == FixedName(132) || !FindAccessGroupRecord(name, where))
        return false;
    const QString voidUsers = FixedName(128);
    // The group's membership rows and its reader rows go before card holders are moved in the same
    // transaction.
    try {
        SiteCascade cascade(DM->TalvexConnection);
        cascade.Run("DELETE FROM [USRGROUPS.DBF] WHERE (UPPER(LOCATION) = UPPER(?)) AND (UPPER(GROUP_ID) = UPPER(?));",
            { where, name });
        cascade.Run("DELETE FROM [USRGRPRDR.DBF] WHERE (UPPER(LOCATION) = UPPER(?)) AND (UPPER(GROUP_ID) = UPPER(?));",
            { where, name });
        // The card holders go to the location's own Void Users, which the location gets when it lacks it.
        if (!FindAccessGroupRecord(voidUsers, where))
            cascade.Run("INSERT INTO [USRGROUPS.DBF] (GROUP_ID, LOCATION, TIME_ZONE) VALUES (?, ?, 0);",
                { voidUsers, where });
        cascade.Run("UPDATE [CARDUS2.DBF] SET USRGRP_ID = ? WHERE (UPPER(LOCATION) = UPPER(?)) AND "
                    "(UPPER(USRGRP_ID) = UPPER(?));",
            { voidUsers, where, name });
        cascade.Commit();
    } catch (const std::exception& error) {
        return CascadeFailed(LoadLangString(CantDeleteText) + name + "!", error);
    }
    if (CloudOn(shell_.MobileAccessEnabled()))
        Neighbours.Cloud->CloudDeleteAccessGroup(name, where);
    if (DM->AplCrdUsr.Active())
        DM->AplCrdUsr.Refresh();
    MarkFullSendNeeded(where);
    return true;
}

bool TQVExplForm::DeleteReader(const QString& reader, const QString& location, int node, bool updatePanelGroups)
{
    const QString where = location.trimmed();
    const QString name = reader.trimmed();
    if (!MayDelete())
        return false;
    // The reader's reader groups, for the panels of the connected location.
    QList<int> groupNumbers;
    int port = 0;
    // Panel data is gathered only when asked, with an engine, for the connected location, and when
    // the reader is found by name and node. The port and the reader's group numbers are read
    // before its rows are deleted.
    const bool tellPanels = updatePanelGroups && engine_ && ConnectedLocationNode
        && ConnectedLocationNode->text(0).trimmed() == where && FindReaderByNameAndNode(name, node, where);
    if (tellPanels) {
        port = Int(DM->ApllReaders, "COM_HANDEL");
        groupNumbers = ReaderGroupNumbers(name, where, node);
    }
    try {
        SiteCascade cascade(DM->TalvexConnection);
        DeleteReaderRows(cascade, name, where, node);
        cascade.Commit();
    } catch (const std::exception& error) {
        return CascadeFailed(LoadLangString(CantDeleteText) + name + "!", error);
    }
    // The list is empty unless tellPanels held, so otherwise nothing is sent. One Group Control
    // goes out per reader group the reader was in.
    for (int number : groupNumbers)
        engine_->TxGroupControl(static_cast<comm::PortHandle>(port), static_cast<std::uint8_t>(node),
            static_cast<std::uint8_t>(number), false);
    if (CloudOn(shell_.MobileAccessEnabled()))
        Neighbours.Cloud->CloudDeleteReader(name, where);
    return true;
}

bool TQVExplForm::RemoveReaderFromReaderGroup(const QString& reader, const QString& group, const QString& location)
{
    const QString where = location.trimmed();
    if (!MayDelete() || !FindReaderGroupReaderRecord(reader.trimmed(), group.trimmed(), where))
        return false;
    // The node comes from the found GRP_RDR row, so the delete below matches only that row's node.
    const int node = Int(DM->ApllGrpRdr, "NODE_ID");
    try {
        SiteCascade cascade(DM->TalvexConnection);
        cascade.Run("DELETE FROM [GRP_RDR.DBF] WHERE (UPPER(LOCATION) = UPPER(?)) AND (UPPER(GROUP_ID) = UPPER(?)) AND "
                    "(UPPER(READER_ID) = UPPER(?)) AND (NODE_ID = ?);",
            { where, group.trimmed(), reader.trimmed(), node });
        cascade.Commit();
    } catch (const std::exception& error) {
        return CascadeFailed(LoadLangString(CantDeleteText) + reader.trimmed() + "!", error);
    }
    // Group Control is sent only when the location is connected, an engine exists, and both the
    // group and the reader are found again after the commit.
    if (engine_ && ConnectedLocationNode && ConnectedLocationNode->text(0).trimmed() == where
        && FindConnGroupRecord(group.trimmed(), where)) {
        const int number = Int(DM->ApllGroups, "GRP_NODE");
        if (FindReaderByNode(reader.trimmed(), where, node))
            engine_->TxGroupControl(static_cast<comm::PortHandle>(Int(DM->ApllReaders, "COM_HANDEL")),
                static_cast<std::uint8_t>(node), static_cast<std::uint8_t>(number), false);
    }
    return true;
}

bool TQVExplForm::RemoveReaderFromAccessGroup(const QString& reader, const QString& group, const QString& location)
{
    const QString where = location.trimmed();
    // There is no record lookup here. A reader not in the group deletes zero rows, still returns
    // true and still marks a full send.
    if (!MayDelete())
        return false;
    try {
        SiteCascade cascade(DM->TalvexConnection);
        cascade.Run("DELETE FROM [USRGRPRDR.DBF] WHERE (UPPER(LOCATION) = UPPER(?)) AND (UPPER(GROUP_ID) = UPPER(?)) "
                    "AND (UPPER(READER_ID) = UPPER(?));",
            { where, group.trimmed(), reader.trimmed() });
        cascade.Commit();
    } catch (const std::exception& error) {
        return CascadeFailed(LoadLangString(CantDeleteText) + reader.trimmed() + "!", error);
    }
    MarkFullSendNeeded(where);
    return true;
}
