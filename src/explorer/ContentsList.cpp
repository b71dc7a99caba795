// The contents list beside the site tree: the rows of one tree node, with the column set and per-row
// texts of the node's kind, or rows read from the time-zone and readers tables; and the caption line above
// the list. The shared LOCATIONS and READERS tables go back to their row after each lookup, and the table
// rows come from table objects of their own, so jobs walking the shared tables are not disturbed.
#include "explorer/ExplForm.h"
#include "explorer/SiteTableAccess.h"

#include "data/DataModule.h"
#include "data/LocationFilter.h"
#include "services/MainFormState.h"
#include "services/NeighbourServices.h"
#include "services/SitePaneTargets.h"
#include "services/SiteTreeNodes.h"
#include "texts/LangStrings.h"

#include <QHeaderView>
#include <QTreeWidget>
#include <algorithm>
#include <span>

using namespace sitetables;

namespace {

// A column's heading is a language-string id, or id 0 with a literal. A heading that is not
// left-aligned is centred.
struct Column {
    int id; // 0: the literal
    const char* literal;
    int width;
    bool left;
};

// Each set has one column for the row's name, then one per text that ChildSubItems or AddTableRows
// returns for that listed kind. For example, the reader-group set has 1 + 7 columns.
const Column RootColumns[] = { { 149, nullptr, 150, false }, { 4133, nullptr, 70, false }, { 152, nullptr, 75, false } };
const Column LocationColumns[]
    = { { 149, nullptr, 150, false }, { 156, nullptr, 75, false }, { 157, nullptr, 75, false } };
const Column ReaderGroupColumns[] = { { 149, nullptr, 150, false }, { 4492, nullptr, 110, false },
    { 156, nullptr, 60, false }, { 158, nullptr, 75, false }, { 159, nullptr, 90, false }, { 12, nullptr, 60, false },
    { 160, nullptr, 70, false }, { 4675, nullptr, 90, false } };
const Column AccessGroupColumns[] = { { 149, nullptr, 150, false }, { 4492, nullptr, 110, false },
    { 156, nullptr, 60, false }, { 158, nullptr, 75, false }, { 159, nullptr, 90, false }, { 12, nullptr, 60, false },
    { 160, nullptr, 70, false }, { 4675, nullptr, 90, false }, { 418, nullptr, 65, false } };
const Column DoorScheduleColumns[] = { { 149, nullptr, 150, true }, { 0, "Activation", 110, true } };
const Column TimeZoneColumns[] = { { 149, nullptr, 160, true }, { 418, nullptr, 65, false }, { 1757, nullptr, 130, false } };
const Column ConnGroupColumns[] = { { 149, nullptr, 150, false }, { 156, nullptr, 60, false },
    { 158, nullptr, 75, false }, { 159, nullptr, 90, false }, { 12, nullptr, 60, false }, { 160, nullptr, 70, false },
    { 4675, nullptr, 90, false } };
const Column DoorStatusColumns[] = { { 149, nullptr, 150, false }, { 0, "Status", 500, true } };

std::span<const Column> ColumnsOf(int kind)
{
    switch (kind) {
    case RootNodeKind:
        return RootColumns;
    case LocationNodeKind:
        return LocationColumns;
    case ReaderGroupNodeKind:
        return ReaderGroupColumns;
    case AccessGroupNodeKind:
        return AccessGroupColumns;
    case DoorScheduleNodeKind:
        return DoorScheduleColumns;
    case TimeZonesNodeKind:
        return TimeZoneColumns;
    case ConnectionGroupNodeKind:
        return ConnGroupColumns;
    case DoorStatusNodeKind:
        return DoorStatusColumns;
    default:
        // Kinds without a set give no columns, and BuildColumns still shows one untitled column
        // for the names.
        return {};
    }
}

void BuildColumns(QTreeWidget& list, int kind)
{
    const std::span<const Column> columns = ColumnsOf(kind);
    QStringList captions;
    for (const Column& column : columns)
        captions << (column.literal ? QString(column.literal) : LoadLangString(column.id));
    list.clear();
    list.setColumnCount(std::max<int>(1, captions.size()));
    list.setHeaderLabels(captions.isEmpty() ? QStringList { QString() } : captions);
    for (int i = 0; i < int(columns.size()); ++i) {
        list.headerItem()->setTextAlignment(i, columns[i].left ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
        // A column is at least as wide as its heading needs in the chosen language.
        list.setColumnWidth(i, std::max(columns[i].width, list.header()->sectionSizeHint(i)));
    }
}

// The row carries kind, state image and data value the same way tree nodes do, so list rows can be
// read with the same accessors.
QTreeWidgetItem* NewRow(const QStringList& texts, int image, int state, int data)
{
    auto* row = new QTreeWidgetItem(texts);
    SetExplorerNodeKind(row, image);
    SetNodeStateImage(row, state);
    SetNodeDataValue(row, data);
    return row;
}

QString TwoDigits(int value)
{
    // Zero-padded to two digits: 7 gives "07", 0 gives "00".
    return QString::asprintf("%02d", value);
}

QString AntipassbackText(int zone, int mode)
{
    // Zones 0 and 1 show mode 0's text whatever their APB_MODE. Modes above 3, and negative ones,
    // share the default text.
    if (zone == 0 || zone == 1)
        return LoadLangString(1680);
    switch (mode) {
    case 0:
        return LoadLangString(1680);
    case 1:
        return LoadLangString(2281);
    case 2:
        return LoadLangString(2282);
    case 3:
        return LoadLangString(2283);
    default:
        return LoadLangString(2284);
    }
}

// Puts a shared table back on the row it stood on when it goes out of scope.
class RowKeeper {
public:
    // The record number is kept only for an open table, and 0 means nothing to restore.
    explicit RowKeeper(ads::TAdsTable& table)
        : table_(table)
        , row_(table.Active() ? table.RecNo() : 0)
    {
    }
    ~RowKeeper()
    {
        // A failing GotoRecord is swallowed so that the destructor never throws.
        try {
            if (row_ > 0)
                table_.GotoRecord(row_);
        } catch (...) {
        }
    }
    RowKeeper(const RowKeeper&) = delete;
    RowKeeper& operator=(const RowKeeper&) = delete;

private:
    ads::TAdsTable& table_;
    qint64 row_;
};

} // namespace

bool TQVExplForm::ListPageShown() const
{
    // An empty selection counts as the list page too.
    return state_.SelectedLocation.isEmpty() || state_.SelectedLocation == "List View";
}

void TQVExplForm::SetListedParent(QTreeWidgetItem* node)
{
    // The up-one-level command is enabled only when the listed node has a parent.
    ListedParentNode = node ? node->parent() : nullptr;
    shell_.SetMenuItemEnabled("btnUp1Level", ListedParentNode != nullptr);
}

void TQVExplForm::FillListView(QTreeWidgetItem* node)
{
    if (!SelectedTreeNode || !node)
        return;
    const int kind = ExplorerNodeKind(node);
    const QString location = SelectedLocationNode ? SelectedLocationNode->text(0) : QString();
    // Time-and-date nodes only set the caption, and the list and SelectedTreeNode stay as they
    // were.
    if (kind == TimeDateNodeKind) {
        shell_.SetListCaption(" " + LoadLangString(162) + location + "/" + node->text(0));
        return;
    }
    if (kind == TransactionsNodeKind && Neighbours.SitePane)
        Neighbours.SitePane->UpdateTransactionCaption();
    // These kinds become the selected node without the list being refilled.
    if (kind == HolidaysNodeKind || kind == UsersNodeKind || kind == VideoNodeKind || kind == TransactionsNodeKind) {
        SelectedTreeNode = node;
        SetListedParent(node);
        return;
    }
    // A reader node selects its parent instead, and the caption counts the parent's children. The
    // list is not refilled.
    if (IsReaderImage(kind)) {
        SelectedTreeNode = node->parent();
        const int children = SelectedTreeNode ? SelectedTreeNode->childCount() : 0;
        shell_.SetListCaption(" " + LoadLangString(162) + location + "/"
            + (SelectedTreeNode ? SelectedTreeNode->text(0) : QString()) + ", " + QString::number(children)
            + LoadLangString(308));
        return;
    }
    // Away from the list page, only a door-status node becomes the selected node, and nothing is
    // listed.
    if (!ListPageShown()) {
        if (kind == DoorStatusNodeKind) {
            SelectedTreeNode = node;
            SetListedParent(node);
        }
        return;
    }
    QTreeWidget* list = shell_.ContentsList();
    if (!list)
        return;

    list->setUpdatesEnabled(false);
    SelectedTreeNode = node;
    SetListedParent(node);
    list->clear();
    const bool details = shell_.DetailsView();
    // Columns are rebuilt only in details view and only when the listed node changes. The sort
    // column returns to 0 only when the kind changes too, so moving between two nodes of one kind
    // keeps the sort.
    if (details && ListColumnsNode != SelectedTreeNode) {
        ListColumnsNode = SelectedTreeNode;
        BuildColumns(*list, kind);
        if (ListColumnsKind != kind) {
            SortColumn = 0;
            ListColumnsKind = kind;
        }
    }

    // Rows are built apart from the list and added in one call, then sorted, while repainting is
    // off.
    QList<QTreeWidgetItem*> rows;
    rows.reserve(node->childCount());
    for (int i = 0; i < node->childCount(); ++i) {
        QTreeWidgetItem* child = node->child(i);
        QStringList texts { child->text(0) };
        if (details)
            texts << ChildSubItems(child, kind);
        rows << NewRow(texts, ExplorerNodeKind(child), NodeStateImage(child), NodeDataValue(child));
    }
    // Table-backed kinds append their rows after any tree children.
    AddTableRows(kind, rows);
    list->addTopLevelItems(rows);
    shell_.SortContentsList();
    list->setUpdatesEnabled(true);
    // The count covers both tree-child rows and table rows, and UpdateListViewCaption shows it.
    ListItemCount = static_cast<int>(rows.size());
    UpdateListViewCaption(kind);
}

QStringList TQVExplForm::ChildSubItems(QTreeWidgetItem* child, int listedKind)
{
    const int childKind = ExplorerNodeKind(child);
    // The low byte of the data value is the reader's node number, shown as three digits: 7 gives
    // "007".
    const int node = NodeDataValue(child) & 0xFF;
    switch (listedKind) {
    case RootNodeKind: {
        // RowKeeper puts the shared LOCATIONS table back on its row when this case returns.
        ads::TAdsTable& locations = Opened(DM->ApllLocations);
        RowKeeper keep(locations);
        if (!FindLocationRecord(child->text(0)))
            return {};
        QString operatorName;
        // Here child is the tree node itself, so its state image changes in the tree. It becomes
        // the mine image when CONNECT_BY equals this connection's user name, otherwise the
        // held-elsewhere image. NewRow then copies that updated image.
        if (Bool(locations, "CONNECTED")) {
            operatorName = Text(locations, "CONNECT_BY");
            const bool mine = operatorName.trimmed() == DM->TalvexConnection.Username().trimmed();
            SetNodeStateImage(child, mine ? ConnectedLocationStateImage : HeldElsewhereStateImage);
        } else {
            SetNodeStateImage(child, NoStateImage);
        }
        // The second text is language string 161 when AUTO_LOGIN is set, else 426.
        return { operatorName, LoadLangString(Bool(locations, "AUTO_LOGIN") ? 161 : 426) };
    }
    case LocationNodeKind:
        if (childKind == ReaderGroupNodeKind || childKind == ConnectionGroupNodeKind)
            return { QString::number(NodeDataValue(child)), " " };
        if (childKind == AccessGroupNodeKind) {
            // An access group shows its matched row's TIME_ZONE as two digits. When no row
            // matches, one blank fills the slot.
            if (FindAccessGroupRecord(child->text(0), SelectedTreeNode->text(0)))
                return { " ", TwoDigits(Int(DM->apllUsrGroups, "TIME_ZONE")) };
            return { " " };
        }
        return { " ", " " };
    case ReaderGroupNodeKind:
    case AccessGroupNodeKind: {
        if (!IsReaderImage(childKind))
            return { QString(), QString(), QString(), QString(), QString(), QString() };
        const QString location = SelectedTreeNode->parent() ? SelectedTreeNode->parent()->text(0) : QString();
        ads::TAdsTable& readers = Opened(DM->ApllReaders);
        RowKeeper keep(readers);
        // The filter is cleared so that the lookup sees every reader. RowKeeper restores the row
        // afterwards.
        readers.SetFilter(QString());
        // When no reader matches, the row shows only its name.
        if (!FindReaderByNode(child->text(0), location, node))
            return {};
        QStringList texts { Text(readers, "GROUP_ID").trimmed(), QString::asprintf("%03d", node),
            Bool(readers, "PC_LOGIN") ? LoadLangString(161) : QString(" "), Text(readers, "SERIAL_NUM").trimmed(),
            Text(readers, "RDR_VER"), Text(readers, "TYPE_STR"), Text(readers, "PANEL_SN").trimmed() };
        // Only access-group lists get the extra time-zone column, and only when the group-reader
        // row is found.
        if (listedKind == AccessGroupNodeKind
            && FindAccessGroupReaderRecord(child->text(0), SelectedTreeNode->text(0), location))
            texts << TwoDigits(Int(DM->apllUsrGrpRdr, "TIME_ZONE"));
        return texts;
    }
    case ConnectionGroupNodeKind: {
        if (!IsReaderImage(childKind))
            return {};
        const QString location = SelectedTreeNode->parent() ? SelectedTreeNode->parent()->text(0) : QString();
        ads::TAdsTable& readers = Opened(DM->ApllReaders);
        RowKeeper keep(readers);
        QStringList texts { QString::asprintf("%03d", node) };
        readers.SetFilter(QString());
        // Without a reader row, only the node number follows the name.
        if (FindReaderByNode(child->text(0), location, node))
            texts << (Bool(readers, "PC_LOGIN") ? LoadLangString(161) : QString(" "))
                  << Text(readers, "SERIAL_NUM").trimmed() << Text(readers, "RDR_VER") << Text(readers, "TYPE_STR")
                  << Text(readers, "PANEL_SN").trimmed();
        return texts;
    }
    default:
        return {};
    }
}

void TQVExplForm::AddTableRows(int kind, QList<QTreeWidgetItem*>& rows)
{
    // Only the door-schedule, time-zone and door-status lists take rows from tables.
    if (kind != DoorScheduleNodeKind && kind != TimeZonesNodeKind && kind != DoorStatusNodeKind)
        return;
    // The listed node's parent names the location that the table filters use.
    const QString location = SelectedTreeNode->parent() ? RightTrimmed(SelectedTreeNode->parent()->text(0)) : QString();
    if (kind == DoorStatusNodeKind) {
        // This is a table object of its own on Readers.DBF, filtered to the location in RDRLR
        // order.
        ads::TAdsTable readers(DM->TalvexConnection, "Readers.DBF");
        readers.Open();
        readers.SetIndexName("RDRLR");
        readers.SetFilter(kLocationFilter, { location });
        readers.SetFiltered(true);
        for (readers.First(); !readers.Eof(); readers.Next()) {
            const bool answering = Bool(readers, "COMM_OK");
            const bool loggedIn = Bool(readers, "PC_LOGIN");
            // The image is RDR_IMG plus 10 for an answering reader and plus 11 otherwise: RDR_IMG
            // 2 gives 12 or 13.
            const int image = Int(readers, "RDR_IMG") + (answering ? 10 : 11);
            const int state = answering ? (loggedIn ? LoggedInStateImage : NoStateImage) : NotAnsweringStateImage;
            QString status;
            // Only logged-in readers get a status: CUR_MODE, then a comma and PHYS_STATE when that
            // is not empty.
            if (loggedIn) {
                status = Text(readers, "CUR_MODE").trimmed();
                const QString physical = Text(readers, "PHYS_STATE").trimmed();
                if (!physical.isEmpty())
                    status += ", " + physical;
            }
            // The row's data value is NODE_ID.
            rows << NewRow({ Text(readers, "READER_ID").trimmed(), status }, image, state, Int(readers, "NODE_ID"));
        }
        return;
    }
    ads::TAdsTable zones(DM->TalvexConnection, "TZone.DBF");
    zones.Open();
    zones.SetIndexName("zonenum");
    zones.SetFilter(kLocationFilter, { location });
    zones.SetFiltered(true);
    for (zones.First(); !zones.Eof(); zones.Next()) {
        const int number = Int(zones, "ZONE_NUM");
        // The door-schedule list is one row built from zone 0's DZ_AUTO, and the loop ends at that
        // row.
        if (kind == DoorScheduleNodeKind) {
            if (number != 0)
                continue;
            rows << NewRow({ LoadLangString(4118), LoadLangString(Bool(zones, "DZ_AUTO") ? 2276 : 2277) },
                DoorScheduleNodeKind, NoStateImage, 0);
            return;
        }
        // The time-zone list skips zone 0, and zone 16 is shown and stored as 0. TwoDigits then
        // gives "00", and AntipassbackText gives its zone-0 text.
        if (number == 0)
            continue;
        const int zone = number == 16 ? 0 : number;
        rows << NewRow({ Text(zones, "ZONE_NAME").trimmed(), TwoDigits(zone), AntipassbackText(zone, Int(zones, "APB_MODE")) },
            TimeZoneItemKind, NoStateImage, zone);
    }
}

void TQVExplForm::UpdateListViewCaption(int kind)
{
    QTreeWidget* list = shell_.ContentsList();
    // The caption names the sort column by its heading, and is empty when SortColumn is past the
    // last column.
    const QString sortBy = list && SortColumn < list->columnCount() ? list->headerItem()->text(SortColumn) : QString();
    const QString listed = SelectedTreeNode ? SelectedTreeNode->text(0) : QString();
    // Root and location lists name only the listed node, while deeper lists prefix the selected
    // location as location/node.
    const QString where = !SelectedLocationNode || kind == RootNodeKind || kind == LocationNodeKind
        ? listed
        : SelectedLocationNode->text(0) + "/" + listed;
    shell_.SetListCaption(" " + LoadLangString(162) + where + ", " + QString::number(ListItemCount) + LoadLangString(308)
        + " - " + LoadLangString(4080) + sortBy);
}
