// The Users page's fifteen sort orders (both sort menus, the status pane, the title click) and the
// column views (the twin column items of both menus and Show All, the columns by field).
#include "cards/UsersPage.h"

#include "data/DataModule.h"
#include "services/CardHolderHostServices.h"
#include "services/MainShell.h"
#include "services/UserSortModes.h"
#include "texts/LangStrings.h"
#include "widgets/DataSetGrid.h"
#include "widgets/DataSetGridModel.h"

#include "platform/ads/Table.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QItemSelectionModel>
#include <QLabel>
#include <algorithm>

namespace {

// Text ids for LoadLangString used when building the status pane's text.
constexpr int kSortBy = 4080, kInOut = 2570;

// A sort order: its items in the Users menu and the pop-up, the column whose title chooses it, and its
// status text: a text id, or "Sort by: " and a card-holder field's caption (the operator's label of
// labelIndex, else defaultId and suffix).
struct SortOrder {
    const char* UsersItem;
    const char* PopupItem;
    const char* Field;
    int StatusId;
    const char* FixedStatus;
    int LabelIndex;
    int DefaultId;
    const char* Suffix;
};
// Indexed by sort mode, so entry order must match the modes behind UserSortIndexName. Status is
// chosen in order: StatusId, then FixedStatus, then the default text alone when LabelIndex is
// negative, else the operator's label.
const SortOrder kSortOrders[kUserSortModeCount] = {
    { "ByCard1", "ByCard2", "USERNUM", 329, nullptr, -1, 0, "" },
    { "ByName1", "ByName2", "LASTNAME", 328, nullptr, -1, 0, "" },
    { "ByFirstName1", "ByFirstName2", "FIRSTNAME", 0, "Sort by: First Name", -1, 0, "" },
    { "ByAccessGroup1", "ByAccessGroup2", "USRGRP_ID", 371, nullptr, -1, 0, "" },
    { "ByInOut1", "ByInOut2", "USER_6", 0, nullptr, -1, kInOut, "" },
    { "ByDepartment1", "ByDepartment2", "DEPT", 0, nullptr, 3, 2703, "" },
    { "ByTitle1", "ByTitle2", "TITLE", 0, nullptr, 4, 2706, "" },
    { "ByTelephoneNumber1", "ByTelephoneNumber2", "TEL_EXT", 0, nullptr, 5, 2707, "" },
    { "ByEmployeeNumber1", "ByEmployeeNumber2", "EMPLASCI", 0, nullptr, 6, 3682, "" },
    { "ByParkingID1", "ByParkingID2", "PARKING_ID", 0, nullptr, 7, 2572, "" },
    { "ByVehicle11", "ByVehicle12", "VEHICLE_1", 0, nullptr, 8, 2571, " 1" },
    { "ByVehicle21", "ByVehicle22", "VEHICLE_2", 0, nullptr, 9, 2571, " 2" },
    { "ByUser11", "ByUser12", "USER_1", 0, nullptr, 0, 918, " 1" },
    { "ByUser21", "ByUser22", "USER_2", 0, nullptr, 1, 918, " 2" },
    { "ByUser31", "ByUser32", "USER_7", 0, nullptr, 2, 918, " 3" },
};

// The twin column items (pop-up, Users menu) and the field they show.
struct ColumnItems {
    const char* PopupItem;
    const char* UsersItem;
    const char* Field;
};
const ColumnItems kColumnItems[] = {
    { "ViewColCard", "ViewColCard1", "USERNUM" },
    { "ViewColFirstName", "ViewColFirstName1", "FIRSTNAME" },
    { "ViewColLastName", "ViewColLastName1", "LASTNAME" },
    { "ViewColMI", "ViewColMI1", "MI" },
    { "ViewColAccessGroup", "ViewColAccessGroup1", "USRGRP_ID" },
    { "ViewColDepartment", "ViewColDepartment1", "DEPT" },
    { "ViewColTitle", "ViewColTitle1", "TITLE" },
    { "ViewColVehicle1", "ViewColVehicle11", "VEHICLE_1" },
    { "ViewColVehicle2", "ViewColVehicle21", "VEHICLE_2" },
    { "ViewColInOut", "ViewColInOut1", "USER_6" },
    { "ViewColInOutTime", "ViewColInOutTime1", "LAST_IO" },
    { "ViewColTelephoneNumber", "ViewColTelephoneNumber1", "TEL_EXT" },
    { "ViewColEmployeeNumber", "ViewColEmployeeNumber1", "EMPLASCI" },
    { "ViewColParkingID", "ViewColParkingID1", "PARKING_ID" },
    { "ViewColUser1", "ViewColUser11", "USER_1" },
    { "ViewColUser2", "ViewColUser21", "USER_2" },
    { "ViewColUser3", "ViewColUser31", "USER_7" },
};

// The grid column showing a field (its header's Qt::UserRole), or -1.
int FieldColumn(const QTableView* grid, const QString& field)
{
    const QAbstractItemModel* model = grid ? grid->model() : nullptr;
    if (!model)
        return -1;
    // The first column whose header carries the field wins. A field not shown in the grid gives
    // -1.
    for (int column = 0; column < model->columnCount(); ++column)
        if (model->headerData(column, Qt::Horizontal, Qt::UserRole).toString() == field)
            return column;
    return -1;
}

} // namespace

// The sort command of a mode: ticks it in both menus, sets the index, writes the status pane and
// remembers the mode. The current row, filter and selection stay with the table.
void TUsersPage::SortUsersBy(int mode)
{
    const char* index = UserSortIndexName(mode);
    // A mode without an index name changes nothing: no ticks, no index, no status and no stored
    // mode.
    if (!index)
        return;
    const SortOrder& order = kSortOrders[mode];
    // Exactly one order ends up ticked in both menus, and every other pair is unticked.
    for (const SortOrder& other : kSortOrders) {
        for (const char* name : { other.UsersItem, other.PopupItem }) {
            if (QAction* item = Item(name))
                item->setChecked(&other == &order);
        }
    }
    // The index is compared case-insensitively and set only when it differs, so choosing the
    // current order does not reset the table's index.
    if (DM && DM->AplCrdUsr.Active() && DM->AplCrdUsr.IndexName().compare(index, Qt::CaseInsensitive) != 0)
        DM->AplCrdUsr.SetIndexName(index);
    QString status;
    // For ByInOut, StatusId is 0, FixedStatus is null and LabelIndex is -1, so the status is text
    // 4080 followed by text 2570.
    if (order.StatusId)
        status = LoadLangString(order.StatusId);
    else if (order.FixedStatus)
        status = order.FixedStatus;
    else if (order.LabelIndex < 0)
        status = LoadLangString(kSortBy) + LoadLangString(order.DefaultId);
    else {
        const QString label = host_.UserFieldLabel(order.LabelIndex);
        // For ByVehicle11 with an empty label 8, the status is text 4080, then text 2571, then "
        // 1". A non-empty label replaces both the default text and the suffix.
        status = LoadLangString(kSortBy) + (label.isEmpty() ? LoadLangString(order.DefaultId) + order.Suffix : label);
    }
    if (auto* pane = shell_.DialogParent()->findChild<QLabel*>("RzUsersStatusPane1"))
        pane->setText(status);
    // The mode is stored after the table and the window are updated.
    host_.StoreUserSortBy(mode);
}

void TUsersPage::RzDBUsersGridTitleClick(int column)
{
    if (!UsersGridModel || column < 0 || column >= UsersGridModel->Columns().size() || !DM || !DM->AplCrdUsr.Active())
        return;
    // The title's field picks the order. MI and LAST_IO have no sort order, so clicking their
    // titles does nothing.
    const QString field = UsersGridModel->Columns()[column].FieldName;
    const QString current = DM->AplCrdUsr.IndexName().toUpper();
    for (int mode = 0; mode < kUserSortModeCount; ++mode) {
        if (field == kSortOrders[mode].Field) {
            // A title click on the order already in force returns without calling SortUsersBy, so
            // ticks and status are left as they are.
            if (current != QString(UserSortIndexName(mode)).toUpper())
                SortUsersBy(mode);
            return;
        }
    }
}

void TUsersPage::ViewColCard1Click(QAction* sender)
{
    if (!sender)
        return;
    for (const ColumnItems& row : kColumnItems) {
        const QString name = sender->objectName();
        if (name != row.PopupItem && name != row.UsersItem)
            continue;
        // A checkable item has flipped its tick already; its twin follows.
        const bool visible = sender->isChecked();
        // Whichever twin fired, the other gets the same tick, so the pop-up and the Users menu
        // always agree.
        if (QAction* twin = Item(name == row.PopupItem ? row.UsersItem : row.PopupItem))
            twin->setChecked(visible);
        SetUsersGridColumnVisible(row.Field, visible);
        return;
    }
}

void TUsersPage::ViewColShowAll1Click()
{
    for (const ColumnItems& row : kColumnItems) {
        for (const char* name : { row.PopupItem, row.UsersItem }) {
            if (QAction* item = Item(name))
                item->setChecked(true);
        }
    }
    // The hidden set is emptied along with the columns, so later visibility queries report every
    // field as shown.
    HiddenUserColumns.clear();
    if (UsersGridModel) {
        // Every model column is shown, including any without a column item.
        for (int column = 0; column < UsersGridModel->columnCount(); ++column)
            RzDBUsersGrid->setColumnHidden(column, false);
    }
}

void TUsersPage::SetUsersGridColumnVisible(const QString& field, bool visible)
{
    // The hidden set changes even when the field has no grid column, so UsersGridColumnVisible
    // still reports the operator's choice.
    if (visible)
        HiddenUserColumns.remove(field);
    else
        HiddenUserColumns.insert(field);
    if (const int column = FieldColumn(RzDBUsersGrid, field); column >= 0)
        RzDBUsersGrid->setColumnHidden(column, !visible);
}

bool TUsersPage::UsersGridColumnVisible(const QString& field) const { return !HiddenUserColumns.contains(field); }

void TUsersPage::SetUsersColumnCaption(const QString& field, const QString& caption)
{
    if (UsersGridModel)
        UsersGridModel->SetCaption(UsersGridModel->ColumnOf(field), caption);
}

std::optional<int> TUsersPage::FirstSelectedUserCard() const
{
    const int column = FieldColumn(RzDBUsersGrid, "USERNUM");
    if (column < 0 || !RzDBUsersGrid->selectionModel())
        return std::nullopt;
    // Only rows whose every column is selected are returned, with the index placed in the
    // card-number column.
    QModelIndexList rows = RzDBUsersGrid->selectionModel()->selectedRows(column);
    if (rows.isEmpty())
        return std::nullopt;
    // Rows are sorted by position, so "first" means topmost in the grid rather than first clicked.
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    bool ok = false;
    const int card = rows.first().data().toInt(&ok);
    // A card cell that does not read as an integer gives nullopt rather than 0.
    return ok ? std::optional<int>(card) : std::nullopt;
}
