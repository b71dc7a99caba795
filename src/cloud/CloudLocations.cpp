// Locations in the cloud: the add, the connection and lockdown states, the rename and delete that
// reach every resource of the location, and the lockdown state the mobile devices show.
#include "cloud/CloudDB.h"
#include "cloud/WebDataModule.h"

#include "data/DataModule.h"
#include "services/ExplorerServices.h"
#include "services/MainShell.h"
#include "services/NeighbourServices.h"
#include "services/SiteTreeNodes.h"

#include "platform/ads/Query.h"
#include "platform/ads/Table.h"

#include <QTreeWidgetItem>
#include <utility>

using cloud::kOk;
using cloud::kOkCreated;
using cloud::kOkNotFound;
using cloud::Flag;
using cloud::Query;
using cloud::ResourcePath;

namespace {

// The query texts "bulk=true" and "bulk=true&delete=true", built once at start-up; the rename and
// delete below append them to per-location paths.
const QString kBulk = Query({ { "bulk", "true" } });
const QString kBulkDelete = Query({ { "bulk", "true" }, { "delete", "true" } });

} // namespace

// The lookup matches the name case-insensitively, so the POST carries the stored spelling of
// LOCATION while the mark afterward uses the name exactly as passed.
void TfrmCloudDB::CloudAddLocation(const QString& location)
{
    if (!IsCloudConnected() || !DM)
        return;
    ads::TAdsQuery row(DM->TalvexConnection,
        "SELECT LOCATION, DEF_LD_GRP, SIGNATURE1 FROM [LOCATIONS.DBF] WHERE UPPER(LOCATION) = UPPER(?);");
    row.SetParams({ location });
    row.Open();
    // No row under that name: nothing is queued and no mark is made.
    if (row.Eof())
        return;
    // A new location goes up with the defaults of a new row. Its network password stays on this PC: the
    // app has no use for it.
    Queue(
        { { "POST", ResourcePath("locations", {}, true),
            { { "Location", row.FieldByName("LOCATION").AsString() }, { "Auto_Login", "0" },
                { "Connected", "0" }, { "Time_Sync", "0" }, { "Password", QString() }, { "SendCOK", "F" },
                { "DL_Mode", "0" }, { "LD_Enbl", "0" }, { "LD_Active", "0" }, { "Def_LD_MDE", "0" },
                { "Def_LD_ORS", "0" }, { "Def_LD_ORE", "0" },
                { "DEF_LD_GRP", row.FieldByName("DEF_LD_GRP").AsString() },
                { "Signature1", QString::number(row.FieldByName("SIGNATURE1").AsInteger()) } },
            kOkCreated, "REST location insert error: " } },
        cloud::kLocationFlag, [this, location] { MarkLocationInCloud(location, true); }, {}, true);
}

// Connected goes through Flag as "1" or "0". The mark is passed false, in Queue's fourth place,
// where the add puts its true mark in the third.
void TfrmCloudDB::CloudUpdateLocationConnection(const QString& location, bool connected, const QString& user)
{
    if (!IsCloudConnected())
        return;
    Queue({ { "PUT", ResourcePath("locations", { location }, true),
              { { "Connected", Flag(connected) }, { "Connect_By", user } }, kOk,
              "REST update location connection status error: " } },
        cloud::kLocationFlag, {}, [this, location] { MarkLocationInCloud(location, false); });
}

void TfrmCloudDB::CloudUpdateLockdownStatus()
{
    if (!IsCloudConnected() || !DM)
        return;
    // Reads whichever row DM->ApllLocations is on at the call, so the caller must have moved it to
    // the location first; the path and the mark both use that row's LOCATION.
    ads::TAdsTable& row = DM->ApllLocations;
    const QString location = row.FieldByName("LOCATION").AsString();
    // Integer fields go as decimal text, e.g. DEF_LD_MDE 2 gives "2"; the two booleans go through
    // Flag instead.
    const auto number = [&row](const char* field) { return QString::number(row.FieldByName(field).AsInteger()); };
    Queue({ { "PUT", ResourcePath("locations", { location }, true),
              { { "Def_LD_ORE", number("DEF_LD_ORE") }, { "Def_LD_ORS", number("DEF_LD_ORS") },
                  { "Def_LD_MDE", number("DEF_LD_MDE") },
                  { "LD_Active", Flag(row.FieldByName("LD_ACTIVE").AsBool()) },
                  { "LD_Enbl", Flag(row.FieldByName("LD_ENBL").AsBool()) } },
              kOk, "REST update lockdown status error: " } },
        cloud::kLocationFlag, {}, [this, location] { MarkLocationInCloud(location, false); });
}

void TfrmCloudDB::CloudRenameLocation(const QString& oldName, const QString& newName)
{
    if (!IsCloudConnected())
        return;
    const cloud::Fields moved { { "Location", newName } };
    // Five PUTs in one call, each carrying only Location=newName: the access groups, readers,
    // users and transactions of oldName through the bulk query, and the location row itself, whose
    // path has no query. The mark afterward names newName.
    Queue({ { "PUT", ResourcePath("userGroups", { oldName }, true, kBulk), moved, kOk,
                "REST accsss group rename error: " },
              { "PUT", ResourcePath("readers", { oldName }, true, kBulk), moved, kOk,
                  "REST reader location rename error: " },
              { "PUT", ResourcePath("locations", { oldName }, true), moved, kOk,
                  "REST location rename error: " },
              { "PUT", ResourcePath("users", { oldName }, true, kBulk), moved, kOk,
                  "REST user location rename error: " },
              { "PUT", ResourcePath("transactions", { oldName }, true, kBulk), moved, kOk,
                  "REST transaction location rename error: " } },
        cloud::kLocationFlag, {}, [this, newName] { MarkLocationInCloud(newName, false); });
}

void TfrmCloudDB::CloudDeleteLocation(const QString& location)
{
    if (!IsCloudConnected())
        return;
    // Readers, users and access groups go first and may answer Not Found, as a location with none
    // of them would; the location's own DELETE comes last and must answer OK. No mark is made.
    Queue({ { "PUT", ResourcePath("readers", { location }, true, kBulkDelete), {}, kOkNotFound,
            "REST bulk reader delete error: " },
            { "PUT", ResourcePath("users", { location }, true, kBulkDelete), {}, kOkNotFound,
                "REST bulk user delete error: " },
            { "PUT", ResourcePath("userGroups", { location }, true, kBulkDelete), {}, kOkNotFound,
                "REST bulk access group delete error: " },
            { "DELETE", ResourcePath("locations", { location }, true), {}, kOk, "REST bulk location delete error: " } },
        cloud::kLocationFlag);
}

// No callback waits on the outcome.
void TfrmCloudDB::CloudFlagLockdown(const QString& state) { FlagLockdown(state, {}); }

// done hears true when nothing needs sending (not connected, or the state equals the last sent
// text with nothing waiting), the reply's Answered once a send carrying its state ends, and false
// if the waiting list is dropped.
void TfrmCloudDB::FlagLockdown(const QString& state, std::function<void(bool answered)> done)
{
    if (!IsCloudConnected()) {
        if (done)
            done(true);
        return;
    }
    // Compared with the last text sent, or with the last one waiting to go.
    if (state == (lockdownStates_.isEmpty() ? LastLockdownText : lockdownStates_.last().text)) {
        // A repeat of the newest waiting text is not queued again; its callback rides on that
        // entry and fires when it is sent.
        if (lockdownStates_.isEmpty()) {
            if (done)
                done(true);
        } else if (done) {
            lockdownStates_.last().done << std::move(done);
        }
        return;
    }
    // The texts go in order, one at a time; past the bound, the newest waiting text stands for the ones
    // after it (the devices show the latest state).
    if (lockdownStates_.size() >= kMaxLockdownStates) {
        // At the bound the newest entry's text is overwritten, e.g. waiting "Starting", "OFF" at a
        // bound of 2 and a new "Error" leaves "Starting", "Error"; the callbacks of both the
        // overwritten and the new text fire after that entry is sent.
        lockdownStates_.last().text = state;
        if (done)
            lockdownStates_.last().done << std::move(done);
    } else {
        lockdownStates_.append({ state, {} });
        if (done)
            lockdownStates_.last().done << std::move(done);
    }
    // Only one PUT is in flight at a time; a running send picks up the new entry from its reply
    // handler.
    if (!lockdownSending_)
        SendNextLockdownState();
}

void TfrmCloudDB::SendNextLockdownState()
{
    if (lockdownStates_.isEmpty() || lockdownSending_)
        return;
    // Without the web module nothing can go: every waiting entry is dropped and each of its
    // callbacks hears false.
    if (!wdm_) {
        const QList<LockdownState> dropped = std::exchange(lockdownStates_, {});
        for (const LockdownState& state : dropped)
            for (const auto& done : state.done)
                done(false);
        return;
    }
    // The entry stays at the head of the list while in flight and is taken off only in the reply
    // handler, so a lone in-flight entry is still the one FlagLockdown compares against.
    lockdownSending_ = true;
    wdm_->Start(
        { "PUT", cloud::MobileDevicesBulkPath(), { { "Lockdown", lockdownStates_.first().text } }, {} }, this,
        [this](const cloud::CloudReply& reply) {
            const LockdownState sent = lockdownStates_.takeFirst();
            lockdownSending_ = false;
            // A state nothing answered is sent again at the next call.
            if (reply.Answered)
                LastLockdownText = sent.text;
            // The next waiting text is sent before the callbacks run, so any state they flag lines
            // up after it.
            SendNextLockdownState();
            for (const auto& done : sent.done)
                done(reply.Answered);
        });
}
void TfrmCloudDB::actStartLockdownExecute()
{
    // With the lockdown button hidden the request is refused: the devices are told "Error" and no
    // start is tried.
    if (!shell_.LockdownButtonVisible()) {
        Line("Remote Request Start Lockdown Error");
        CloudFlagLockdown("Error");
        return;
    }
    // Each state passes through FlagLockdown in order, so the devices see "Starting" before the
    // outcome.
    CloudFlagLockdown("Starting");
    if (shell_.StartLockdownFromCloud() && DM) {
        Line("Remote Start Lockdown");
        // DEF_LD_MDE plus one: mode 0 gives "LD 1 ON".
        CloudFlagLockdown(
            QString("LD %1 ON").arg(DM->ApllLocations.FieldByName("DEF_LD_MDE").AsInteger() + 1));
    } else {
        Line("Remote Start Lockdown Error");
        CloudFlagLockdown("Error");
    }
}

void TfrmCloudDB::actCancelLockdownExecute()
{
    if (!shell_.LockdownButtonVisible()) {
        CloudFlagLockdown("Error");
        Line("Remote Request cancel Lockdown Error");
        return;
    }
    // As with the start, "Stopping" goes ahead of "OFF" or "Error".
    CloudFlagLockdown("Stopping");
    if (shell_.CancelLockdownFromCloud()) {
        Line("Remote Cancel Lockdown");
        CloudFlagLockdown("OFF");
    } else {
        Line("Remote Cancel Lockdown Error");
        CloudFlagLockdown("Error");
    }
}

// Resends the state worked out from the location data; an unchanged text with nothing waiting
// sends nothing.
void TfrmCloudDB::actRefreshLockdownStatusExecute() { CloudFlagLockdown(LockdownStateText()); }

QString TfrmCloudDB::LockdownStateText()
{
    // The checks run in order and the first that fails names the state: no connected location
    // node, a failed lookup, lockdown disabled, no default group, not active. Only an enabled,
    // grouped, active location reaches "LD n ON".
    if (!ConnectedLocationNode)
        return "No Loc";
    ExplorerServices* explorer = Neighbours.Explorer;
    if (!explorer || !DM || !explorer->FindLocationRecord(ConnectedLocationNode->text(0).trimmed()))
        return "Error";
    ads::TAdsTable& row = DM->ApllLocations;
    if (!row.FieldByName("LD_ENBL").AsBool())
        return "Disabled";
    if (row.FieldByName("DEF_LD_GRP").IsNull())
        return "Undefined";
    if (!row.FieldByName("LD_ACTIVE").AsBool())
        return "OFF";
    const qint64 mode = row.FieldByName("DEF_LD_MDE").AsInteger();
    // Mode 0 gives "LD 1 ON", 1 gives "LD 2 ON", and any other value, e.g. 2 or 7, gives "LD 3
    // ON".
    return QString("LD %1 ON").arg(mode == 0 ? 1 : mode == 1 ? 2 : 3);
}
