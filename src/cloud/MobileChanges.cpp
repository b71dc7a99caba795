// The card-holder and location changes a mobile device left in the cloud, taken into the local tables.
// Every marked entry is checked before it is used, written with bound values in a transaction of its
// own, followed by the answer-table upkeep of its cards, and only then is its own mark cleared in the
// cloud; the device that raised the batch is answered after the batch. A batch cut short by the cloud
// is thus taken up again on a later tick with the entries still marked, and an entry applied twice
// changes nothing more.
#include "cloud/CloudDB.h"
#include "cloud/MobileEntries.h"
#include "cloud/MobilePoll.h"
#include "cloud/PhotoDownload.h"
#include "cloud/WebDataModule.h"

#include "data/CardChangeServices.h"
#include "data/DataModule.h"
#include "services/CardHolderServices.h"
#include "services/MainShell.h"
#include "services/NeighbourServices.h"
#include "texts/LangStrings.h"
#include "widgets/UserPhotos.h"

#include "platform/ads/Query.h"

#include <QDir>
#include <QPointer>
#include <QThreadPool>

using cloud::CloudEntry;
using cloud::ResourcePath;

namespace {

// Language-string number of the group name that AccessGroupKnown accepts without a lookup and that
// Upkeep is given for a card's old number or old group.
constexpr int kVoidUsersText = 128;

// These are the fields read from each cloud entry; an entry's MobileChange value picks the batch
// it belongs to.
const QStringList kUserFields { "UserNum", "PrevUserNum", "UsrGrp_ID", "LastName", "FirstName", "Location",
    "PhotFName", "Parking_ID", "Tel_EXT", "Dept", "Title", "TagNum", "User_1", "User_2", "User_7", "MobileChange" };
const QStringList kLocationFields { "Location", "Def_LD_MDE", "MobileChange" };

// The card-holder triggers stay quiet while a batch writes; given back on every way out.
class SuppressUserTriggers {
public:
    // The guard keeps BulkOperationActive as it found it, so nested guards give back the outer
    // value in reverse order. Without a data module or a CardChanges engine it does nothing.
    SuppressUserTriggers()
        : engine_(DM ? DM->CardChanges : nullptr)
    {
        if (engine_) {
            before_ = engine_->BulkOperationActive;
            engine_->BulkOperationActive = true;
        }
    }
    ~SuppressUserTriggers()
    {
        if (engine_)
            engine_->BulkOperationActive = before_;
    }
    SuppressUserTriggers(const SuppressUserTriggers&) = delete;
    SuppressUserTriggers& operator=(const SuppressUserTriggers&) = delete;

private:
    CardChangeServices* engine_;
    bool before_ = false;
};

// This is true when the bound query yields at least one row. It reads on TalvexConnection, not on
// the administrator connection that InTransaction writes on.
bool RowExists(const QString& sql, const QVariantList& params)
{
    ads::TAdsQuery rows(DM->TalvexConnection, sql);
    rows.SetParams(params);
    rows.Open();
    return !rows.Eof();
}

// The comparison trims the name and ignores case, so " north " matches a stored "NORTH".
bool LocationKnown(const QString& location)
{
    return RowExists("SELECT LOCATION FROM [LOCATIONS.DBF] WHERE UPPER(LOCATION) = UPPER(?);", { location.trimmed() });
}

bool AccessGroupKnown(const QString& group, const QString& location)
{
    // The void group name passes in any location without a table lookup; other groups match the id
    // exactly and the location without regard to case.
    if (group.trimmed() == LoadLangString(kVoidUsersText))
        return true;
    return RowExists("SELECT GROUP_ID FROM [USRGROUPS.DBF] WHERE (UPPER(LOCATION) = UPPER(?)) AND (GROUP_ID = ?);",
        { location.trimmed(), group.trimmed() });
}

// The stored access group of a card holder; none when the location has no such card.
std::optional<QString> StoredGroup(int card, const QString& location)
{
    // Name and number are both bound, and the returned group is trimmed, so callers can compare it
    // directly with a trimmed entry value.
    ads::TAdsQuery rows(DM->TalvexConnection,
        "SELECT USRGRP_ID FROM [CARDUS2.DBF] WHERE (UPPER(LOCATION) = UPPER(?)) AND (USERNUM = ?);");
    rows.SetParams({ location.trimmed(), card });
    rows.Open();
    if (rows.Eof())
        return std::nullopt;
    return rows.FieldByName("USRGRP_ID").AsString().trimmed();
}

// Runs the statements in one transaction of the administrator connection; the rows the last changed,
// or nothing when one failed (the data module wrote the failure to the activity log).
std::optional<int> InTransaction(const QList<std::tuple<QString, QString, QVariantList>>& statements)
{
    // The administrator connection is connected on first use and stays connected afterwards.
    ads::TAdsConnection& db = DM->AdsConnectProc;
    if (!db.IsConnected())
        db.Connect();
    ads::TAdsTransaction transaction(db);
    int rows = 0;
    // rows is overwritten by each statement, so with two statements changing 3 and 1 rows the
    // result is 1. A failed statement returns before Commit is reached.
    for (const auto& [purpose, sql, params] : statements)
        if (!DM->ExecSql(purpose, sql, params, rows))
            return std::nullopt;
    transaction.Commit();
    return rows;
}

// The result is true whenever the update ran, also when no location row matched.
bool StoreLockdownMode(const QString& location, int mode)
{
    SuppressUserTriggers quiet;
    return InTransaction({ { "Mobile location update",
               "UPDATE [LOCATIONS.DBF] SET DEF_LD_MDE = ? WHERE UPPER(LOCATION) = UPPER(?);", { mode, location } } })
        .has_value();
}

// Card numbers were checked to be 1 to 65535 before any write, so the quint16 conversion keeps
// them whole. Both bounds of the range are the one card.
void Upkeep(int card, const QString& location, const QString& group)
{
    if (DM->CardChanges)
        DM->CardChanges->UpdateAnswerBlockForUsers(quint16(card), quint16(card), location.trimmed(), group.trimmed());
}

} // namespace

namespace {

// Why a marked card-holder entry cannot be taken; empty when it can.
QString UserEntryProblem(const CloudEntry& entry, const QString& mark, const QString& photoFolder)
{
    // The first failing check gives the reason. A Delete needs only valid card numbers and a known
    // location; the other marks also need a numeric tag when one is given, a known group and a
    // plain photo name.
    if (!cloud::CardNumberText(entry.Value("UserNum")))
        return "card number '" + entry.Value("UserNum") + "' is not 1 to 65535";
    if (mark == "Update" && !cloud::CardNumberText(entry.Value("PrevUserNum")))
        return "previous card number '" + entry.Value("PrevUserNum") + "' is not 1 to 65535";
    const QString location = entry.Value("Location");
    if (!LocationKnown(location))
        return "location '" + location + "' is unknown";
    if (mark == "Delete")
        return {};
    const QString tag = entry.Value("TagNum");
    if (!tag.isEmpty() && !cloud::DeviceIdText(tag))
        return "tag number '" + tag + "' is no number";
    if (!AccessGroupKnown(entry.Value("UsrGrp_ID"), location))
        return "access group '" + entry.Value("UsrGrp_ID") + "' is unknown in location '" + location + "'";
    const QString photo = entry.Value("PhotFName");
    // A non-empty photo name for which PhotoPathInside gives no path inside the photo folder is
    // refused.
    if (!photo.isEmpty() && PhotoPathInside(photoFolder, photo).isEmpty())
        return "photo file name '" + photo + "' is no plain file name";
    return {};
}

// The value order matches the placeholders of kHolderSet and the INSERT columns after USERNUM and
// LOCATION. TagNum is bound as a number, and an empty tag text becomes 0.
QVariantList HolderValues(const CloudEntry& entry)
{
    QVariantList values;
    for (const char* field : { "UsrGrp_ID", "LastName", "FirstName", "PhotFName", "Parking_ID", "Tel_EXT", "Dept",
             "Title" })
        values << entry.Value(field).trimmed();
    values << entry.Value("TagNum").toLongLong();
    for (const char* field : { "User_1", "User_2", "User_7" })
        values << entry.Value(field).trimmed();
    return values;
}

// There are twelve placeholders, in the same order as HolderValues, so callers append the WHERE
// values after them.
const char* const kHolderSet = "USRGRP_ID = ?, LASTNAME = ?, FIRSTNAME = ?, PHOTFNAME = ?, PARKING_ID = ?, "
                               "TEL_EXT = ?, DEPT = ?, TITLE = ?, TAGNUM = ?, USER_1 = ?, USER_2 = ?, USER_7 = ?";

} // namespace

void TfrmCloudDB::StartPhotoDownload(const QString& fileName, int card, const QString& location)
{
    // Without a web data module or a database folder no download starts.
    if (!wdm_ || !DatabaseFolder)
        return;
    auto* task = new cloud::TGetPhotoTask(wdm_->Settings(), shell_.CloudAccountEmail(), shell_.CloudAccountPassword(),
        PhotoFolder(DatabaseFolder()), fileName, card, location);
    // The task's lines come from a pool thread. Each line is queued to the form's thread and
    // dropped once the form is gone.
    QPointer<TfrmCloudDB> form(this);
    task->Line = [form](const QString& text) {
        QMetaObject::invokeMethod(form, [form, text] { if (form) form->Line(text); }, Qt::QueuedConnection);
    };
    PhotoTasks().start(task);
}

TfrmCloudDB::UserOutcome TfrmCloudDB::InsertUser(const CloudEntry& entry, int card)
{
    const QString location = entry.Value("Location").trimmed(), group = entry.Value("UsrGrp_ID").trimmed();
    std::optional<int> rows;
    // The stored group is read before the write, so the upkeep below can tell a first insert from
    // a repeat.
    const std::optional<QString> before = StoredGroup(card, location);
    {
        SuppressUserTriggers quiet;
        QVariantList values = HolderValues(entry);
        if (before) {
            // Taken before: the entry's values again, no second card holder.
            values << card << location;
            rows = InTransaction({ { "Mobile card-holder insert (update)",
                QString("UPDATE [CARDUS2.DBF] SET %1, INCLOUD = True WHERE (USERNUM = ?) AND (UPPER(LOCATION) = UPPER(?));")
                    .arg(kHolderSet),
                values } });
        } else {
            // Prepending the location and then the card puts the card first, matching USERNUM,
            // LOCATION in the column list.
            values.prepend(location);
            values.prepend(card);
            rows = InTransaction({ { "Mobile card-holder insert",
                "INSERT INTO [CARDUS2.DBF] (USERNUM, LOCATION, USRGRP_ID, LASTNAME, FIRSTNAME, PHOTFNAME, PARKING_ID, "
                "TEL_EXT, DEPT, TITLE, TAGNUM, USER_1, USER_2, USER_7, INCLOUD) VALUES "
                "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, True);",
                values } });
        }
    }
    // A write that matched no row counts as failed, so the mark stays.
    if (!rows || *rows == 0)
        return UserOutcome::Failed;
    // When an earlier insert stored another group, that group's answer entry is given the void
    // group before the new group is set.
    if (before && *before != group)
        Upkeep(card, location, LoadLangString(kVoidUsersText));
    Upkeep(card, location, group);
    return UserOutcome::Applied;
}

TfrmCloudDB::UserOutcome TfrmCloudDB::DeleteUser(const CloudEntry& entry, int card, bool photos)
{
    const QString location = entry.Value("Location").trimmed();
    // Photo files are collected before the delete and removed only after it succeeded, so a failed
    // delete keeps them.
    if (photos && Neighbours.CardHolders)
        Neighbours.CardHolders->CollectRangePhotoFiles(location, quint16(card), quint16(card));
    // This read must come before the delete; afterwards the row is gone and the upkeep below could
    // not tell it existed.
    const bool stored = StoredGroup(card, location).has_value();
    std::optional<int> rows;
    {
        SuppressUserTriggers quiet;
        rows = InTransaction({ { "Mobile card-holder delete",
            "DELETE FROM [CARDUS2.DBF] WHERE (UPPER(LOCATION) = UPPER(?)) AND (USERNUM = ?);", { location, card } } });
    }
    if (!rows)
        return UserOutcome::Failed;
    if (stored)
        Upkeep(card, location, LoadLangString(kVoidUsersText));
    if (photos && Neighbours.CardHolders)
        Neighbours.CardHolders->DeletePendingPhotoFiles();
    // The cloud record goes under the entry's own location, whichever location is connected.
    CloudDeleteUserRange(location, quint16(card), quint16(card));
    // Missing still deletes the cloud record and, in UserBatch, clears the mark.
    return *rows > 0 ? UserOutcome::Applied : UserOutcome::Missing;
}

TfrmCloudDB::UserOutcome TfrmCloudDB::UpdateUser(const CloudEntry& entry, int card)
{
    const QString location = entry.Value("Location").trimmed(), group = entry.Value("UsrGrp_ID").trimmed();
    // An Update mark passed the PrevUserNum check in UserEntryProblem, so the optional always
    // holds a number here.
    const int previous = *cloud::CardNumberText(entry.Value("PrevUserNum"));
    const std::optional<QString> before = StoredGroup(previous, location);
    // Example: with previous 12 and card 15, numberTaken is true when location already stores card
    // 15. With previous equal to card it is always false.
    const bool numberTaken = card != previous && StoredGroup(card, location);
    if (!before)
        // Taken on an earlier tick whose mark the cloud did not clear, or not stored here.
        return numberTaken ? UserOutcome::AlreadyTaken : UserOutcome::Missing;
    // A new card number that another card holder of the location has already is not taken.
    if (numberTaken)
        return UserOutcome::Missing;
    std::optional<int> rows;
    {
        SuppressUserTriggers quiet;
        QVariantList values = HolderValues(entry);
        // The holder values come first, then the new USERNUM, then the WHERE values: the previous
        // number and the location.
        values << card << previous << location;
        rows = InTransaction({ { "Mobile card-holder update",
            QString("UPDATE [CARDUS2.DBF] SET %1, USERNUM = ?, INCLOUD = True WHERE (USERNUM = ?) AND "
                    "(UPPER(LOCATION) = UPPER(?));")
                .arg(kHolderSet),
            values } });
    }
    if (!rows || *rows == 0)
        return UserOutcome::Failed;
    // The old number's answer entry is voided when the number or the group changed, and then the
    // new number is kept up with its group.
    if (card != previous || *before != group)
        Upkeep(previous, location, LoadLangString(kVoidUsersText));
    Upkeep(card, location, group);
    return UserOutcome::Applied;
}

cloud::PollStep<void> TfrmCloudDB::UserBatch(const CloudEntry& device, int id, const QString& mark)
{
    const QString name = device.Value("MobName"), idText = QString::number(id);
    // Only "1" turns on photo work: collecting and deleting files on delete, and downloads after
    // insert or update.
    const bool photos = device.Value("PhotoChange") == "1";
    const QString photoFolder = DatabaseFolder ? PhotoFolder(DatabaseFolder()) : QString();
    if (!photoFolder.isEmpty())
        QDir().mkpath(photoFolder);
    // "added", "deleted", "updated" and the failure's verb.
    const QString done = mark == "Insert" ? "added" : mark == "Delete" ? "deleted" : "updated";
    const QString doing = mark == "Insert" ? "adding" : mark == "Delete" ? "deleting" : "updating";
    QList<CloudEntry> marked;
    {
        // The request must be answered; an unanswered one throws at the co_await, which ends the
        // batch with every entry still marked.
        auto listRequest = Ask("GET", ResourcePath("users", QStringList(), true), cloud::Fields(), true,
            cloud::kMaxListReplyBytes);
        const cloud::CloudReply reply = co_await listRequest;
        QString failure;
        const std::optional<cloud::EntryList> list = cloud::ReadEntryList(reply, kUserFields, failure);
        cloud::Refusals refused;
        if (list) {
            refused.Add(list->FirstRefusal, list->RefusedCount);
            for (const CloudEntry& entry : list->Entries) {
                // Entries carrying another mark are left for the batch of their own kind.
                if (entry.Value("MobileChange") != mark)
                    continue;
                // Every marked entry is looked at before any is taken: one line tells the refused ones.
                auto pause = Pace();
                co_await pause;
                const QString problem = UserEntryProblem(entry, mark, photoFolder);
                if (problem.isEmpty())
                    marked << entry;
                else
                    refused.Add(problem);
            }
        }
        ReportRefusals("card-holder", refused, list ? QString() : failure);
    }
    // The checked entries are applied in list order, with a pause before each so the interface
    // thread keeps answering.
    for (const CloudEntry& entry : marked) {
        auto pause = Pace();
        co_await pause;
        const QString location = entry.Value("Location").trimmed();
        const QString number = entry.Value("UserNum");
        // Every entry in marked passed the card-number check, so the optional holds a value.
        const int card = *cloud::CardNumberText(number);
        const UserOutcome outcome = mark == "Insert" ? InsertUser(entry, card)
            : mark == "Delete"                       ? DeleteUser(entry, card, photos)
                                                     : UpdateUser(entry, card);
        const QString failure = "Error " + doing + " user " + number + ' ' + done + " by mobile device '" + name + "'.";
        // A failed entry is neither audited nor cleared. LineOnce keys on mark, location and
        // number, so a failure repeated on every tick is reported once.
        if (outcome == UserOutcome::Failed) {
            // Kept marked: the next batch of its kind tries again.
            LineOnce((mark + " failed " + location + '/' + number).toUtf8(), failure);
            continue;
        }
        if (outcome == UserOutcome::Applied) {
            if (mark != "Delete" && photos && !entry.Value("PhotFName").isEmpty())
                StartPhotoDownload(entry.Value("PhotFName"), card, location);
            Audit("User " + number + ' ' + done + " by mobile device '" + name + "'.", idText);
        } else if (outcome == UserOutcome::Missing) {
            Audit(mark == "Delete" ? "User " + number + " to delete by mobile device '" + name + "' was not stored here."
                                   : failure,
                idText);
        }
        // Applied, Missing and AlreadyTaken entries all clear their mark; AlreadyTaken clears it
        // without an audit line.
        auto cleared
            = Ask("PUT", ResourcePath("users", QStringList() << location << number, true), cloud::Field("MobileChange", QString()), true);
        co_await cleared;
    }
    // The device is answered only after every entry, and its PhotoChange is reset to "0" whether
    // or not any photo was fetched.
    auto answer = AnswerDevice(id, cloud::Field("UserChange", QString()) + cloud::Field("PhotoChange", "0"));
    co_await answer;
    // The devices' change flag; its reply does not matter.
    auto flag = Ask("PUT", cloud::MobileDevicesBulkPath(), cloud::Field(cloud::kUserFlag, "1"), false);
    co_await flag;
    // The local views are refreshed after the cloud requests, so they show the rows this batch
    // wrote.
    if (DM && DM->AplCrdUsr.Active())
        DM->AplCrdUsr.Refresh();
    if (Neighbours.CardHolders)
        Neighbours.CardHolders->RefreshUserCount();
}

cloud::PollStep<void> TfrmCloudDB::LocationBatch(const CloudEntry& device, int id)
{
    const QString name = device.Value("MobName"), idText = QString::number(id);
    auto listRequest = Ask("GET", ResourcePath("locations", QStringList(), true), cloud::Fields(), true,
        cloud::kMaxListReplyBytes);
    const cloud::CloudReply reply = co_await listRequest;
    QString failure;
    const std::optional<cloud::EntryList> list = cloud::ReadEntryList(reply, kLocationFields, failure);
    cloud::Refusals refused;
    QList<std::pair<QString, int>> changes; // location and lockdown mode
    if (list) {
        refused.Add(list->FirstRefusal, list->RefusedCount);
        for (const CloudEntry& entry : list->Entries) {
            // Only Update marks are taken from the location list; any other value is skipped
            // without a refusal.
            if (entry.Value("MobileChange") != "Update")
                continue;
            auto pause = Pace();
            co_await pause;
            const QString location = entry.Value("Location").trimmed();
            const QString mode = entry.Value("Def_LD_MDE");
            // A location is refused when it is unknown. Otherwise the mode must be exactly one
            // character from '0' to '2', so "02" and "3" are refused.
            if (!LocationKnown(location))
                refused.Add("location '" + location + "' is unknown");
            else if (mode.size() != 1 || mode[0] < u'0' || mode[0] > u'2')
                refused.Add("lockdown mode '" + mode + "' is not 0 to 2");
            else
                changes.append({ location, mode.toInt() });
        }
    }
    ReportRefusals("location", refused, list ? QString() : failure);
    for (const auto& [location, mode] : changes) {
        auto pause = Pace();
        co_await pause;
        // A failed store keeps the location's mark and writes no audit line, so a later tick tries
        // again.
        if (!StoreLockdownMode(location, mode))
            continue;
        Audit("Location " + location + " updated by mobile device '" + name + "'.", idText);
        auto cleared
            = Ask("PUT", ResourcePath("locations", QStringList(location), false), cloud::Field("MobileChange", QString()), true);
        co_await cleared;
    }
    auto answer = AnswerDevice(id, cloud::Field("LocationChange", QString()));
    co_await answer;
}
