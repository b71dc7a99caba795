// Access groups and card holders in the cloud.
#include "cloud/CloudDB.h"
#include "cloud/RowValues.h"

#include "cloud/WriteQueue.h"
#include "texts/LangStrings.h"

#include "platform/ads/DataSet.h"

using cloud::kOk;
using cloud::Query;
using cloud::Number;
using cloud::ResourcePath;
using cloud::Text;

namespace {

// Builds the path of one record under users, keyed by location and then key; callers pass a card
// number as text, or a group name for the rename.
QString UserPath(const QString& location, const QString& key) { return ResourcePath("users", { location, key }, true); }

// users/{location}/?range={first}-{last}/
QString UserRangePath(const QString& location, quint16 first, quint16 last)
{
    // The range value carries its own trailing slash: cards 10 to 20 give "10-20/".
    return ResourcePath("users", { location }, true, Query({ { "range", QString("%1-%2/").arg(first).arg(last) } }));
}

// Parameters bind in order first card, last card, location; both bounds are inclusive and the
// location compares without regard to case.
const char* const kRangeWhere = "(USERNUM >= ?) AND (USERNUM <= ?) AND (UPPER(LOCATION) = UPPER(?))";

} // namespace

void TfrmCloudDB::CloudAddAccessGroup(const QString& group, const QString& location, int timeZone)
{
    // When not connected nothing is queued, so the change is neither sent nor held; the guard
    // itself stops the poll timer and reports the disconnect.
    if (!IsCloudConnected())
        return;
    // No change flag follows (nullptr), the unit is an insert so it waits while a pass runs, and
    // both "OK" and "Created" count as success; only then is the local group row marked INCLOUD.
    Queue(
        { { "POST", ResourcePath("userGroups", {}, true),
            { { "Group_ID", group }, { "Location", location }, { "Time_Zone", QString::number(timeZone) } },
            { "OK", "Created" }, "REST insert access group error: " } },
        nullptr,
        [this, group, location] {
            MarkInCloud("USRGROUPS.DBF", "(UPPER(GROUP_ID) = UPPER(?)) AND (UPPER(LOCATION) = UPPER(?))",
                { group, location }, true);
        },
        {}, true);
}

void TfrmCloudDB::CloudDeleteAccessGroup(const QString& group, const QString& location)
{
    if (!IsCloudConnected())
        return;
    // A unit stops at its first refused step, so the second step runs only after the delete was
    // accepted. It resets the group of the location's card holders to the text LoadLangString(128)
    // gives, and "Not Found" also counts as success for it.
    Queue({ { "DELETE", ResourcePath("userGroups", { location, group }, true), {}, kOk,
              "REST bulk access group delete error: " },
            { "PUT", ResourcePath("users", { location }, true), { { "UsrGrp_ID", LoadLangString(128) } },
                { "OK", "Not Found" }, "REST bulk user access group change error: " } },
        cloud::kUserFlag);
}

void TfrmCloudDB::CloudRenameAccessGroup(const QString& location, const QString& oldName, const QString& newName)
{
    if (!IsCloudConnected())
        return;
    // Nothing marks rows on success. On failure, the fourth argument clears INCLOUD of the group
    // row and its card holders, matched by the new name.
    Queue({ { "PUT", ResourcePath("userGroups", { location, oldName }, true), { { "Group_ID", newName } },
                kOk, "REST access group rename error: " },
              { "PUT", UserPath(location, oldName), { { "UsrGrp_ID", newName } }, kOk,
                  "REST user access group rename error: " } },
        cloud::kUserFlag, {}, [this, location, newName] {
            MarkInCloud("USRGROUPS.DBF", "(UPPER(GROUP_ID) = UPPER(?)) AND (UPPER(LOCATION) = UPPER(?))",
                { newName, location }, false);
            MarkInCloud("CARDUS2.DBF", "(UPPER(USRGRP_ID) = UPPER(?)) AND (UPPER(LOCATION) = UPPER(?))",
                { newName, location }, false);
        });
}

void TfrmCloudDB::CloudAddUser(ads::TAdsDataSet& cardHolder)
{
    if (!IsCloudConnected())
        return;
    cloud::Fields fields { { "Location", Text(cardHolder, "LOCATION") }, { "UserNum", Number(cardHolder, "USERNUM") },
        { "UsrGrp_ID", Text(cardHolder, "USRGRP_ID") }, { "LastName", Text(cardHolder, "LASTNAME") },
        { "FirstName", Text(cardHolder, "FIRSTNAME") }, { "MI", Text(cardHolder, "MI") },
        { "TagNum", Number(cardHolder, "TAGNUM") }, { "Dept", Text(cardHolder, "DEPT") },
        { "Title", Text(cardHolder, "TITLE") }, { "Tel_EXT", Text(cardHolder, "TEL_EXT") },
        { "Parking_ID", Text(cardHolder, "PARKING_ID") }, { "Vehicle_1", Text(cardHolder, "VEHICLE_1") },
        { "Vehicle_2", Text(cardHolder, "VEHICLE_2") } };
    // Appends User_1 to User_7 in order, each read from the column of the same number, between
    // Vehicle_2 and EmplAsci.
    for (int n = 1; n <= 7; ++n)
        fields.append({ QString("User_%1").arg(n), Text(cardHolder, QString("USER_%1").arg(n).toLatin1().constData()) });
    fields += { { "EmplAsci", Text(cardHolder, "EMPLASCI") }, { "PhotFName", Text(cardHolder, "PHOTFNAME") },
        { "Badge_Tpl", Text(cardHolder, "BADGE_TPL") } };
    const QString location = Text(cardHolder, "LOCATION");
    // Captured by value, so the mark uses this row's location and card as they are now, whatever
    // the dataset holds when the reply comes.
    const int card = int(cardHolder.FieldByName("USERNUM").AsInteger());
    // The unit is built here rather than through Queue so its unanswered text can be set. Insert
    // and Taken are set on it directly and no failure callback is given, so a refused insert
    // leaves the row unmarked for the next pass.
    cloud::WriteUnit unit = Unit(
        { { "POST", ResourcePath("users", {}, true), fields, cloud::kOkCreated, "REST user insert error: " } },
        cloud::kUserFlag);
    unit.Steps.first().Unanswered = "REST user insert exception";
    unit.Insert = true;
    unit.Taken = [this, location, card] { MarkUserInCloud(location, card, true); };
    Writes().Queue(std::move(unit));
}

void TfrmCloudDB::CloudUpdateUser(ads::TAdsDataSet& cardHolder, int cloudCard)
{
    if (!IsCloudConnected())
        return;
    // Addressed by the number the cloud holds, so a changed card number moves the cloud's record.
    const QString location = Text(cardHolder, "LOCATION");
    // The failure callback clears INCLOUD by the new number in USERNUM rather than by cloudCard,
    // since the local row is keyed by USERNUM.
    const int card = int(cardHolder.FieldByName("USERNUM").AsInteger());
    // Only these fields go up; the row's other columns are not sent by this update.
    Queue(
        { { "PUT", UserPath(location, QString::number(cloudCard)),
            { { "UserNum", Number(cardHolder, "USERNUM") }, { "UsrGrp_ID", Text(cardHolder, "USRGRP_ID") },
                { "LastName", Text(cardHolder, "LASTNAME") }, { "FirstName", Text(cardHolder, "FIRSTNAME") },
                { "Parking_ID", Text(cardHolder, "PARKING_ID") }, { "Tel_EXT", Text(cardHolder, "TEL_EXT") },
                { "Dept", Text(cardHolder, "DEPT") }, { "Title", Text(cardHolder, "TITLE") },
                { "TagNum", Number(cardHolder, "TAGNUM") }, { "PhotFName", Text(cardHolder, "PHOTFNAME") },
                { "User_1", Text(cardHolder, "USER_1") }, { "User_2", Text(cardHolder, "USER_2") },
                { "User_7", Text(cardHolder, "USER_7") } },
            kOk, "REST update user error: " } },
        cloud::kUserFlag, {}, [this, location, card] { MarkUserInCloud(location, card, false); });
}

void TfrmCloudDB::CloudUpdateUserAccessGroup(int card, const QString& group, const QString& location, bool markTaken)
{
    if (!IsCloudConnected())
        return;
    // Stays empty when markTaken is false, so success then touches no local row; failure clears
    // INCLOUD either way.
    std::function<void()> taken;
    if (markTaken)
        taken = [this, location, card] { MarkUserInCloud(location, card, true); };
    Queue({ { "PUT", UserPath(location, QString::number(card)), { { "UsrGrp_ID", group } }, kOk,
              "REST update user access group error: " } },
        cloud::kUserFlag, std::move(taken),
        [this, location, card] { MarkUserInCloud(location, card, false); });
}

void TfrmCloudDB::CloudSetUserRangeAccessGroup(
    quint16 firstCard, quint16 lastCard, const QString& location, const QString& group)
{
    if (!IsCloudConnected())
        return;
    // This operation's line is the status text alone.
    Queue({ { "PUT", UserRangePath(location, firstCard, lastCard), { { "UsrGrp_ID", group } }, kOk,
              QString() } },
        cloud::kUserFlag, {}, [this, firstCard, lastCard, location] {
            // Binds first, last and location in the order kRangeWhere expects; failure clears
            // INCLOUD of every card holder in that range.
            MarkInCloud("CARDUS2.DBF", kRangeWhere, { firstCard, lastCard, location }, false);
        });
}

void TfrmCloudDB::CloudDeleteUserRange(const QString& location, quint16 firstCard, quint16 lastCard)
{
    if (!IsCloudConnected())
        return;
    // One card goes as a DELETE of its record, and a range goes as a PUT with a comma-separated
    // range and delete=true/. Cards 5 to 5 give DELETE of users/location/5; cards 5 to 9 give a
    // PUT with range "5,9".
    const QString path = firstCard == lastCard
        ? UserPath(location, QString::number(firstCard))
        : ResourcePath("users", { location }, true,
              Query({ { "range", QString("%1,%2").arg(firstCard).arg(lastCard) }, { "delete", "true/" } }));
    // Neither form has taken or failed callbacks, so no local INCLOUD flag changes here.
    Queue({ { firstCard == lastCard ? "DELETE" : "PUT", path, {}, kOk, "REST bulk user range delete error: " } },
        cloud::kUserFlag);
}

void TfrmCloudDB::CloudForgiveUserRange(const QString& location, quint16 first, quint16 last)
{
    if (!IsCloudConnected())
        return;
    // Empties User_6, the field CloudUpdateUserInOut fills with the in/out state, for every card
    // in the range.
    Queue({ { "PUT", UserRangePath(location, first, last), { { "User_6", QString() } }, kOk,
              "REST user forgive range error: " } },
        cloud::kUserFlag, {}, [this, first, last, location] {
            MarkInCloud("CARDUS2.DBF", kRangeWhere, { first, last, location }, false);
        });
}

void TfrmCloudDB::CloudForgiveAllUsers(const QString& location)
{
    if (!IsCloudConnected())
        return;
    // bulk=true applies the empty User_6 to every card holder of the location; failure clears
    // INCLOUD of all that location's card holders.
    Queue({ { "PUT", ResourcePath("users", { location }, true, Query({ { "bulk", "true" } })),
              { { "User_6", QString() } }, kOk, "REST user in/out forgive error: " } },
        cloud::kUserFlag, {},
        [this, location] { MarkInCloud("CARDUS2.DBF", "UPPER(LOCATION) = UPPER(?)", { location }, false); });
}

void TfrmCloudDB::CloudUpdateUserInOut(
    int card, const QString& location, const QString& inOut, const QString& date, const QString& time)
{
    if (!IsCloudConnected())
        return;
    // Writes the in/out state to User_6, its date to User_4 and its time to User_5 of the one card
    // holder.
    Queue({ { "PUT", UserPath(location, QString::number(card)),
              { { "User_6", inOut }, { "User_4", date }, { "User_5", time } }, kOk,
              "REST update user in/out error: " } },
        cloud::kUserFlag, {}, [this, location, card] { MarkUserInCloud(location, card, false); });
}
