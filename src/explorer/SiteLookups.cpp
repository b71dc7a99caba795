// The site tables' lookups: each sets the index it needs, seeks the key and leaves the table on the row it
// found, so the caller reads that row's fields next. Keys and names compare case-blind and without
// trailing blanks, as the data layer's indexes and every filter do: two names that differ only in letter
// case are one name. The tree and list lookups compare texts trimmed at both ends, exactly.
#include "explorer/ExplForm.h"
#include "explorer/SiteTableAccess.h"

#include "data/DataModule.h"
#include "data/LocationFilter.h"
#include "services/SiteTreeNodes.h"
#include "texts/LangStrings.h"

#include <QTreeWidget>

using namespace sitetables;

namespace {
// Returned by the port getters when no group or reader row matches, in place of a COM_HANDEL
// value.
constexpr int NoPort = 255;

// Returns the first direct child of parent whose first-column text equals text, both trimmed at
// both ends. The child's explorer kind must also equal kind, unless anyKind skips that test. The
// match is exact in letter case, unlike the table lookups. A null parent gives null, so a failed
// lookup can be chained straight into the next one.
QTreeWidgetItem* FirstChild(QTreeWidgetItem* parent, const QString& text, int kind, bool anyKind = false)
{
    if (!parent)
        return nullptr;
    const QString wanted = text.trimmed();
    for (int i = 0; i < parent->childCount(); ++i) {
        QTreeWidgetItem* node = parent->child(i);
        if (node->text(0).trimmed() == wanted && (anyKind || ExplorerNodeKind(node) == kind))
            return node;
    }
    return nullptr;
}

} // namespace

// ---- Record lookups ----

bool TQVExplForm::FindLocationRecord(const QString& location)
{
    // Deleted rows are switched off before the seek and the setting is not restored afterwards, so
    // the change outlasts this lookup.
    ads::TAdsConnection::SetShowDeleted(false);
    ads::TAdsTable& locations = Opened(DM->ApllLocations);
    UseIndex(locations, "Locations");
    return locations.FindKey({ RightTrimmed(location) });
}

bool TQVExplForm::FindConnGroupRecord(const QString& group, const QString& location)
{
    ads::TAdsTable& groups = Opened(DM->ApllGroups);
    UseIndex(groups, "Groups");
    // The key order, group before location, follows the Groups index. Swapping the values would
    // seek a different pair.
    return groups.FindKey({ RightTrimmed(group), RightTrimmed(location) });
}

int TQVExplForm::GetGroupPort(const QString& location, const QString& group)
{
    // The arguments cross here: this getter takes location first, while FindConnGroupRecord takes
    // group first. A found row leaves ApllGroups positioned on it.
    return FindConnGroupRecord(group, location) ? Int(DM->ApllGroups, "COM_HANDEL") : NoPort;
}

bool TQVExplForm::FindAccessGroupRecord(const QString& group, const QString& location)
{
    ads::TAdsTable& groups = Opened(DM->apllUsrGroups);
    UseIndex(groups, "usrGrp");
    // Same key order as FindConnGroupRecord, but on the access-group table and its usrGrp index.
    return groups.FindKey({ RightTrimmed(group), RightTrimmed(location) });
}

bool TQVExplForm::FindReaderRecord(const QString& readerName, const QString& location)
{
    ads::TAdsTable& readers = Opened(DM->ApllReaders);
    // Clears any earlier filter, such as the location filter the counting methods leave on this
    // shared table, so it cannot hide rows from the seek.
    readers.SetFilter(QString());
    UseIndex(readers, "rdrlr");
    // The rdrlr index orders by location then reader, the reverse of this method's argument order.
    return readers.FindKey({ RightTrimmed(location), RightTrimmed(readerName) });
}

bool TQVExplForm::FindReaderBySerial(const QString& serial)
{
    ads::TAdsTable& readers = Opened(DM->ApllReaders);
    readers.SetFilter(QString());
    UseIndex(readers, "SERIAL_NUM");
    // Lands on the first row with that serial in the index order; a second row with the same
    // serial is not looked at.
    return readers.FindKey({ RightTrimmed(serial) });
}

bool TQVExplForm::FindReaderByNode(const QString& reader, const QString& location, int node)
{
    ads::TAdsTable& readers = Opened(DM->ApllReaders);
    UseIndex(readers, "RDRLOCNODE");
    // The key is reader, location, node in RDRLOCNODE's order. The node is an integer and goes in
    // untrimmed.
    return readers.FindKey({ RightTrimmed(reader), RightTrimmed(location), node });
}

int TQVExplForm::GetReaderPort(const QString& location, const QString& reader, int node)
{
    // Like GetGroupPort: COM_HANDEL of the found reader row, NoPort when none matches.
    return FindReaderByNode(reader, location, node) ? Int(DM->ApllReaders, "COM_HANDEL") : NoPort;
}

// Expects the caller to have set an index keyed on node, then location; both callers use
// rdrtrndloc. Seeks the first row of that pair and walks forward, calling match with the table on
// each row. Returns true on the first match and leaves the table there. Example: node 3 at one
// location with rows on ports 1 and 2; a match for port 2 returns on the second row.
bool TQVExplForm::WalkReadersOfKey(int node, const QString& location, const std::function<bool()>& match)
{
    ads::TAdsTable& readers = DM->ApllReaders;
    // A failed seek means no row has this node and location.
    if (!readers.FindKey({ node, RightTrimmed(location) }))
        return false;
    for (; !readers.Eof(); readers.Next()) {
        // Leaving the run of the key ends the search: the index keeps a node's rows at one
        // location together, so no later row can match.
        if (Int(readers, "NODE_ID") != node || !SameName(Text(readers, "LOCATION"), location))
            return false;
        if (match())
            return true;
    }
    return false;
}

bool TQVExplForm::FindReaderByPortNode(int port, int node, const QString& location)
{
    ads::TAdsTable& readers = Opened(DM->ApllReaders);
    UseIndex(readers, "rdrtrndloc");
    // Several readers can share a node and location on different ports, hence the walk rather than
    // a single seek.
    return WalkReadersOfKey(node, location, [&] { return Int(readers, "COM_HANDEL") == port; });
}

bool TQVExplForm::FindReaderByNameAndNode(const QString& reader, int node, const QString& location)
{
    ads::TAdsTable& readers = Opened(DM->ApllReaders);
    UseIndex(readers, "rdrtrndloc");
    // SameName makes letter case and trailing blanks in READER_ID irrelevant.
    return WalkReadersOfKey(node, location, [&] { return SameName(Text(readers, "READER_ID"), reader); });
}

bool TQVExplForm::FindReaderSerialOnNode(const QString& serial, int node)
{
    ads::TAdsTable& readers = Opened(DM->ApllReaders);
    // Seeks by the node alone, under whatever index the table already has. The loop then scans
    // that node's run of rows.
    if (!readers.FindKey({ node }))
        return false;
    // Deleted rows are passed over explicitly, so a serial found only on a deleted row gives
    // false.
    for (; !readers.Eof() && Int(readers, "NODE_ID") == node; readers.Next())
        if (SameName(Text(readers, "SERIAL_NUM"), serial) && !readers.Deleted())
            return true;
    return false;
}

QList<int> TQVExplForm::ReaderGroupNumbers(const QString& reader, const QString& location, int node)
{
    // A table object of its own on GRP_RDR, so this filter leaves the shared member tables in DM
    // and their positions alone.
    ads::TAdsTable rows(DM->TalvexConnection, "GRP_RDR.DBF");
    // Padr pads each parameter to the stored field width (20 and 30) so it compares equal to the
    // blank-padded values. UPPER on both sides makes the test case-blind.
    rows.SetFilter(
        "UPPER(READER_ID)=UPPER(Padr(?,20,' ')) AND UPPER(LOCATION)=UPPER(Padr(?,30,' ')) AND NODE_ID = ?",
        { reader, location, node });
    rows.SetFiltered(true);
    rows.Open();
    QStringList groups;
    for (rows.First(); !rows.Eof(); rows.Next())
        groups << Text(rows, "GROUP_ID").trimmed();
    QList<int> numbers;
    // A group with no Groups row is dropped, so the result can be shorter than the member list.
    // Each lookup moves ApllGroups.
    for (const QString& group : groups)
        if (FindConnGroupRecord(group, location))
            numbers << Int(DM->ApllGroups, "GRP_NODE");
    return numbers;
}

bool TQVExplForm::FindReaderGroupReaderRecord(const QString& reader, const QString& group, const QString& location)
{
    ads::TAdsTable& members = Opened(DM->ApllGrpRdr);
    UseIndex(members, "GrpRdrLoc");
    return members.FindKey({ RightTrimmed(reader), RightTrimmed(group), RightTrimmed(location) });
}

bool TQVExplForm::FindAccessGroupReaderRecord(const QString& reader, const QString& group, const QString& location)
{
    ads::TAdsTable& members = Opened(DM->apllUsrGrpRdr);
    UseIndex(members, "usrGrpRdrL");
    // The usrGrpRdrL key runs location, group, reader: the reverse of the argument order.
    return members.FindKey({ RightTrimmed(location), RightTrimmed(group), RightTrimmed(reader) });
}

// True when some other group at the location already uses this TCP address. The group's own row is
// excluded by name, so re-checking a group against its own unchanged address gives false.
bool TQVExplForm::IsTcpAddressInUse(const QString& address, const QString& group, const QString& location)
{
    // A fresh GROUPS table object, so the index and filter set here do not touch DM->ApllGroups.
    ads::TAdsTable groups(DM->TalvexConnection, "GROUPS.DBF");
    groups.Open();
    UseIndex(groups, "TEMPGRPDEL");
    groups.SetFilter(kLocationFilter, { location.trimmed() });
    groups.SetFiltered(true);
    // Addresses compare exactly after trimming; group names compare case-blind.
    for (groups.First(); !groups.Eof(); groups.Next())
        if (Text(groups, "TCP_ADDR").trimmed() == address.trimmed() && !SameName(Text(groups, "GROUP_ID"), group))
            return true;
    return false;
}

// ---- Counting ----

int TQVExplForm::CountLocationReaders(const QString&)
{
    ads::TAdsTable& readers = Opened(DM->ApllReaders);
    // ApplyLocationFilter alone decides which rows are counted.
    ApplyLocationFilter(readers);
    // RecordCount counts only the filtered rows while RespectFilterWhenCounting is on. The old
    // setting is saved and put back so other users of the shared table keep their counting mode.
    const bool respected = readers.RespectFilterWhenCounting();
    readers.SetRespectFilterWhenCounting(true);
    const int count = static_cast<int>(readers.RecordCount());
    readers.SetRespectFilterWhenCounting(respected);
    return count;
}

int TQVExplForm::CountGroupReaders(const QString& group)
{
    ads::TAdsTable& readers = Opened(DM->ApllReaders);
    // The location filter text with a group test appended. LocationFilter fills the first
    // parameter, and the group is padded to 30 like the stored field.
    readers.SetFilter(QString(kLocationFilter) + " AND (UPPER(GROUP_ID)=UPPER(Padr(?,30,' ')))",
        { LocationFilter, RightTrimmed(group) });
    readers.SetFiltered(true);
    const bool respected = readers.RespectFilterWhenCounting();
    readers.SetRespectFilterWhenCounting(true);
    const int count = static_cast<int>(readers.RecordCount());
    readers.SetRespectFilterWhenCounting(respected);
    // Puts the plain location filter back, so the group condition does not stay on the shared
    // readers table.
    ApplyLocationFilter(readers);
    return count;
}

// ---- Tree and list lookups ----

QTreeWidgetItem* TQVExplForm::FindLocationNode(const QString& location)
{
    // SiteTree can be null, and then every tree lookup returns null. The locations are the
    // children of the first top-level item.
    QTreeWidget* tree = shell_.SiteTree();
    return FirstChild(tree ? tree->topLevelItem(0) : nullptr, location, LocationNodeKind);
}

QTreeWidgetItem* TQVExplForm::FindLocationChildNode(const QString& child, int kind, const QString& location)
{
    QTreeWidget* tree = shell_.SiteTree();
    // The location node is matched by text alone, of any kind; its child is then matched by text
    // and kind.
    QTreeWidgetItem* node = FirstChild(tree ? tree->topLevelItem(0) : nullptr, location, 0, true);
    return FirstChild(node, child, kind);
}

QTreeWidgetItem* TQVExplForm::FindUsersNode(const QString& location)
{
    // The node is found by its caption from LoadLangString, so this lookup only works while the
    // tree was built with the same language text.
    return FindLocationChildNode(LoadLangString(822), UsersNodeKind, location);
}

QTreeWidgetItem* TQVExplForm::FindDoorStatusNode(const QString& location)
{
    // Here the location node must be of LocationNodeKind, while FindUsersNode accepts a location
    // node of any kind.
    return FirstChild(FindLocationNode(location), LoadLangString(4765), DoorStatusNodeKind);
}

QTreeWidgetItem* TQVExplForm::FindListItem(const QString& caption)
{
    // ContentsList is a QTreeWidget used as a flat list: only its top-level items are searched.
    QTreeWidget* list = shell_.ContentsList();
    if (!list)
        return nullptr;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->text(0).trimmed() == caption.trimmed())
            return list->topLevelItem(i);
    return nullptr;
}

bool TQVExplForm::HasSingleConnectionGroup(const QString& location)
{
    QTreeWidgetItem* node = FindLocationNode(location);
    if (!node)
        return false;
    int groups = 0;
    for (int i = 0; i < node->childCount(); ++i)
        groups += ExplorerNodeKind(node->child(i)) == ConnectionGroupNodeKind;
    // True for zero or one connection groups; only direct children of the location node are
    // counted.
    return groups < 2;
}
