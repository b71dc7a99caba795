// The Users list of the card-holder engine: which location and filter it shows, its title and caption,
// its row count, its sort order and the captions of the custom card-holder fields.
#include "cards/TagUserForm.h"
#include "cards/UserFieldCaptions.h"
#include "data/DataModule.h"
#include "data/LocationFilter.h"
#include "services/CardHolderHostServices.h"
#include "services/ExplorerServices.h"
#include "services/NeighbourServices.h"
#include "services/UserSortModes.h"
#include "texts/LangStrings.h"
#include "widgets/BusyCursor.h"

#include <QAction>
#include <QDateTime>

namespace {

// Text ids passed to LoadLangString for the captions, titles and In/Out filter texts built below.
constexpr int kIn = 282;
constexpr int kOut = 283;
constexpr int kWhosIn = 372;
constexpr int kWhosOut = 4093;
constexpr int kUsers = 822;
constexpr int kContentsOf = 162;
constexpr int kItems = 308;
constexpr int kUser = 918;
constexpr int kVehicle = 2571;
constexpr int kBy = 4081;

// Each condition compares in upper case. Padr pads the bound value with spaces to the column's
// width (20, 15 or 12), so it matches the space-padded stored values.
const char* const kGroupCondition = "UPPER(USRGRP_ID)=UPPER(Padr(?,20,' '))";
const char* const kDeptCondition = "UPPER(DEPT)=UPPER(Padr(?,15,' '))";
const char* const kInCondition = "(USER_6=Padr('IN',12,' '))";
const char* const kOutCondition = "(USER_6=Padr('OUT',12,' '))";

// A custom card-holder field: its column, default caption, sort items and column items, in the order of
// the preferences' labels.
struct UserFieldEntry {
    const char* Field;
    int TextId;
    // Added after the translated text, so "User" plus " 3" gives "User 3"; the other fields use
    // their text as it is.
    const char* Suffix; // after the text, for "User 1" and "Vehicle 1"
    // View-menu action names whose text becomes "By " plus the caption.
    const char* SortItems[2];
    // View-menu action names whose text becomes the caption itself.
    const char* ColumnItems[2];
};

// The index of each entry is the UserField value and the preferences' label index, so entries must
// stay in that order.
const UserFieldEntry kUserFields[] = {
    { "USER_1", kUser, " 1", { "ByUser11", "ByUser12" }, { "ViewColUser1", "ViewColUser11" } },
    { "USER_2", kUser, " 2", { "ByUser21", "ByUser22" }, { "ViewColUser2", "ViewColUser21" } },
    { "USER_7", kUser, " 3", { "ByUser31", "ByUser32" }, { "ViewColUser3", "ViewColUser31" } },
    { "DEPT", 2703, "", { "ByDepartment1", "ByDepartment2" }, { "ViewColDepartment", "ViewColDepartment1" } },
    { "TITLE", 2706, "", { "ByTitle1", "ByTitle2" }, { "ViewColTitle", "ViewColTitle1" } },
    { "TEL_EXT", 2707, "", { "ByTelephoneNumber1", "ByTelephoneNumber2" },
        { "ViewColTelephoneNumber", "ViewColTelephoneNumber1" } },
    { "EMPLASCI", 3682, "", { "ByEmployeeNumber1", "ByEmployeeNumber2" },
        { "ViewColEmployeeNumber", "ViewColEmployeeNumber1" } },
    { "PARKING_ID", 2572, "", { "ByParkingID1", "ByParkingID2" }, { "ViewColParkingID", "ViewColParkingID1" } },
    { "VEHICLE_1", kVehicle, " 1", { "ByVehicle11", "ByVehicle12" }, { "ViewColVehicle1", "ViewColVehicle11" } },
    { "VEHICLE_2", kVehicle, " 2", { "ByVehicle21", "ByVehicle22" }, { "ViewColVehicle2", "ViewColVehicle21" } },
};

// The grid's columns and the View-menu items that show them, in the order their visibility is set.
const std::pair<const char*, const char*> kGridColumns[] = { { "USERNUM", "ViewColCard" },
    { "FIRSTNAME", "ViewColFirstName" }, { "LASTNAME", "ViewColLastName" }, { "MI", "ViewColMI" },
    { "USRGRP_ID", "ViewColAccessGroup" }, { "USER_6", "ViewColInOut" }, { "LAST_IO", "ViewColInOutTime" },
    { "DEPT", "ViewColDepartment" }, { "TITLE", "ViewColTitle" }, { "TEL_EXT", "ViewColTelephoneNumber" },
    { "EMPLASCI", "ViewColEmployeeNumber" }, { "PARKING_ID", "ViewColParkingID" }, { "VEHICLE_1", "ViewColVehicle1" },
    { "VEHICLE_2", "ViewColVehicle2" }, { "USER_1", "ViewColUser1" }, { "USER_2", "ViewColUser2" },
    { "USER_7", "ViewColUser3" } };

// Conditions are joined with AND. The parameters are appended in the same order as their
// placeholders, which keeps each ? bound to its own value.
void Join(TBoundCondition& into, const QString& text, const QVariantList& params = {})
{
    if (!into.Text.isEmpty())
        into.Text += " AND ";
    into.Text += text;
    into.Params += params;
}

// A missing action counts as unchecked.
bool ItemChecked(CardHolderHostServices& host, const char* name)
{
    const QAction* item = host.Item(name);
    return item && item->isChecked();
}

} // namespace

// An out-of-range field gives an empty caption. Otherwise the operator's label wins if set; for
// example, with no label, field 2 gives the user text plus " 3" and field 3 gives text 2703 alone.
QString UserFieldCaption(const CardHolderHostServices& host, int field)
{
    if (field < 0 || field >= int(std::size(kUserFields)))
        return {};
    const QString label = host.UserFieldLabel(field);
    return label.isEmpty() ? LoadLangString(kUserFields[field].TextId) + kUserFields[field].Suffix : label;
}

// Reads a packed DOS date and time. The high 16 bits hold the date: years since 1980 in bits 9-15,
// the month in bits 5-8 and the day in bits 0-4. The low 16 bits hold the time: hours in bits
// 11-15, minutes in bits 5-10 and seconds divided by 2 in bits 0-4. For example, a time word of
// 0x4C2F gives 09:33:30.
QString FormatDosDateTime(qint64 value)
{
    if (value <= 0 || value > 0xFFFFFFFFLL)
        return {};
    const auto date = quint16(value >> 16);
    const auto time = quint16(value & 0xFFFF);
    const QDate day(1980 + (date >> 9), (date >> 5) & 0x0F, date & 0x1F);
    const QTime clock(time >> 11, (time >> 5) & 0x3F, (time & 0x1F) * 2);
    // A zero month or day, or an out-of-range hour, gives an empty string instead of a bad date.
    if (!day.isValid() || !clock.isValid())
        return {};
    return QDateTime(day, clock).toString("M/d/yy hh:mm:ss");
}

// The host is always told, with an empty text when the location record is not found, the timestamp
// does not decode, or the lookup throws.
void TTagUserForm::ShowLastCardSend(const QString& location)
{
    QString text;
    try {
        if (Neighbours.Explorer && Neighbours.Explorer->FindLocationRecord(location)) {
            const QString sent = FormatDosDateTime(DM->ApllLocations.FieldByName("TIMESTAMP1").AsInteger());
            if (!sent.isEmpty())
                text = "Last Card Send: " + sent;
        }
    } catch (const std::exception&) {
        text.clear();
    }
    host_->ShowLastCardSend(text);
}

void TTagUserForm::SelectUserListLocation(const QString& location, const QString& group)
{
    if (!location.isEmpty()) {
        // The title uses the trimmed name with its ampersands stripped, while the filter binds the
        // location exactly as given.
        ListLocation = StripAmpersands(location.trimmed());
        ShowLastCardSend(location);
        LocationFilter = { kLocationFilter, { location } };
    } else {
        LocationFilter = {};
        host_->ShowLastCardSend({});
    }
    // The group "0" means no group filter. With a group chosen, every row shares that group, so
    // its column is hidden; otherwise the column follows the View menu.
    if (group != "0") {
        host_->SetUsersGridColumnVisible("USRGRP_ID", false);
        FilterByGroup = true;
        GroupFilter = group;
    } else {
        host_->SetUsersGridColumnVisible("USRGRP_ID", ItemChecked(*host_, "ViewColAccessGroup"));
        FilterByGroup = false;
        GroupFilter.clear();
    }
    ApplyUserListFilter();
}

// Builds the AND of the group, In/Out and department conditions and the matching title suffix. For
// example, location "Main", group "A" and department "Sales" give the title "Main/A/Sales/"
// followed by the Users text.
void TTagUserForm::ApplyUserListFilter()
{
    TBusyCursor busy;
    TBoundCondition extra;
    QString suffix;
    if (FilterByGroup && !GroupFilter.isEmpty()) {
        Join(extra, kGroupCondition, { GroupFilter });
        suffix += "/" + GroupFilter.trimmed();
    }
    if (FilterByInOut && !InOutFilter.isEmpty()) {
        const QString in = LoadLangString(kIn);
        const QString out = LoadLangString(kOut);
        // InOutFilter must equal one of the translated texts exactly; any other text adds no
        // condition and no suffix.
        if (InOutFilter == in) {
            Join(extra, kInCondition);
            suffix += "/" + LoadLangString(kWhosIn);
        } else if (InOutFilter == out) {
            Join(extra, kOutCondition);
            suffix += "/" + LoadLangString(kWhosOut);
        } else if (InOutFilter == in + " OR " + out) {
            Join(extra, QString("(%1 OR %2)").arg(kInCondition, kOutCondition));
            suffix += "/" + in + " OR " + out;
        }
    }
    if (FilterByDept && !DeptFilter.isEmpty()) {
        Join(extra, kDeptCondition, { DeptFilter });
        suffix += "/" + DeptFilter;
    }
    ExtraFilter = extra;

    TMainFormState& state = host_->RunState();
    ads::TAdsTable& users = DM->AplCrdUsr;
    if (!ExtraFilter.IsEmpty()) {
        // With no location selected the extra conditions filter alone.
        if (LocationFilter.IsEmpty())
            users.SetFilter(ExtraFilter.Text, ExtraFilter.Params);
        else
            users.SetFilter(QString("(%1) AND (%2)").arg(LocationFilter.Text, ExtraFilter.Text),
                LocationFilter.Params + ExtraFilter.Params);
        // The reminder appears only while RemindUserViewFiltered is set, and the flag is cleared
        // at the end on every path, so it shows at most once.
        if (state.RemindUserViewFiltered)
            host_->AddWarning("Reminder, user view is filtered", true);
    } else {
        users.SetFilter(LocationFilter.Text, LocationFilter.Params);
    }
    // Filtering is switched on even when the filter text is empty.
    users.SetFiltered(true);
    ListTitle = ListLocation.trimmed() + suffix + "/" + LoadLangString(kUsers);
    if (host_->UsersViewShown())
        host_->SetListCaption(ListCaption());
    state.RemindUserViewFiltered = false;
}

QString TTagUserForm::ListCaption()
{
    ads::TAdsTable& users = DM->AplCrdUsr;
    // A closed table reports 0 items rather than being counted.
    const qint64 count = users.Active() ? users.RecordCount() : 0;
    return " " + LoadLangString(kContentsOf) + ListTitle + ", " + QString::number(count) + " " + LoadLangString(kItems);
}

void TTagUserForm::RebuildListCaption()
{
    if (host_->UsersViewShown())
        host_->SetListCaption(ListCaption());
}

// Compares the unfiltered total with UserCount, and only on a change refreshes both tables and the
// caption. Counting with the filter is switched back on whichever way the method goes, and nothing
// is counted while CountSuspended is set.
void TTagUserForm::RefreshUserCount()
{
    ads::TAdsTable& users = DM->AplCrdUsr;
    if (!users.Active())
        return;
    users.SetRespectFilterWhenCounting(false);
    if (!CountSuspended) {
        const qint64 count = users.RecordCount();
        if (count != UserCount) {
            users.Refresh();
            if (DM->ApllUsers.Active())
                DM->ApllUsers.Refresh();
            UserCount = count;
            users.SetRespectFilterWhenCounting(true);
            if (host_->UsersTabShown())
                host_->SetListCaption(ListCaption());
        }
    }
    users.SetRespectFilterWhenCounting(true);
}

void TTagUserForm::ApplyUserSortMode(int mode)
{
    // The sort changes only when the mode has an index name and that index is not already in use.
    const char* index = UserSortIndexName(mode);
    if (index && DM->AplCrdUsr.IndexName() != index)
        host_->SortUsersBy(mode);
}

void TTagUserForm::ApplyUserFieldCaptions()
{
    // Each field gets its caption on the grid's display label, on its two sort items and on its
    // two column items.
    for (int field = 0; field < int(std::size(kUserFields)); ++field) {
        const UserFieldEntry& f = kUserFields[field];
        const QString caption = UserFieldCaption(*host_, field);
        host_->SetUserFieldDisplayLabel(f.Field, caption);
        for (const char* item : f.SortItems)
            if (QAction* action = host_->Item(item))
                action->setText(LoadLangString(kBy) + caption);
        for (const char* item : f.ColumnItems)
            if (QAction* action = host_->Item(item))
                action->setText(caption);
    }
    // A view-only operator never sees card numbers, whatever the View menu or a saved layout says.
    const bool mayShowCards = host_->RunState().UserPriv <= PrivPartial;
    // Columns follow their View-menu items in kGridColumns order; USERNUM is additionally hidden
    // unless the operator's privilege is PrivPartial or stronger.
    for (const auto& [field, item] : kGridColumns) {
        const bool card = QString(field) == "USERNUM";
        host_->SetUsersGridColumnVisible(field, ItemChecked(*host_, item) && (!card || mayShowCards));
    }
}
