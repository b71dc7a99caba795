// The lockdown of the connected location: started and cancelled by the toolbar button or by the cloud,
// one command per reader of the location's lockdown group, each reader's answer awaited before the next.
// LD_ACTIVE of the location row carries the state; the button shows it.
#include "mainwin/MainForm.h"

#include "comm/TQVProtocolForm.h"
#include "data/ActivityLogService.h"
#include "data/DataModule.h"
#include "services/BulkRunGuard.h"
#include "services/CloudServices.h"
#include "services/ConfigServices.h"
#include "services/ExplorerReplyServices.h"
#include "services/ForgiveServices.h"
#include "services/LockdownLook.h"
#include "services/NeighbourServices.h"
#include "services/SiteTreeNodes.h"
#include "texts/LangStrings.h"

#include "platform/ads/AdsError.h"
#include "platform/ads/Table.h"
#include "platform/vcl/MessageBoxes.h"

#include <QToolButton>
#include <QTreeWidgetItem>

namespace {

// These are text ids for LoadLangString. btnLockdownClick adds level - 1 to FirstStartQuestion, so
// level 2 asks text 4757 and level 3 asks text 4758.
constexpr int LockdownStartedText = 4767; // "Lockdown successfully started."
constexpr int InLocationText = 4143; // "' in location '"
constexpr int CancelQuestion = 4749;
constexpr int FirstStartQuestion = 4756; // "Start a 'Level 1' Lockdown, are you sure?"

// The reader can take a lockdown command: it is on a link whose far end is an extended panel's gateway,
// and its model and firmware know the command.
bool TakesLockdown(const SiteReader& reader, comm::TQVProtocolForm* engine)
{
    // A reader is refused before its firmware is checked if it has no reader row, no link (Port 0)
    // or a model below 4.
    if (!reader.Found || reader.Port == 0 || reader.Model < 4)
        return false;
    // Model 4 needs SwRev 311 or later, and any later model needs 104 or later. For example, model
    // 5 at SwRev 103 is refused.
    if (reader.SwRev < (reader.Model == 4 ? 311 : 104))
        return false;
    // A null engine refuses every reader. Otherwise the gateway type of the reader's port must be
    // nonzero.
    return engine && engine->gatwayType(reader.Port) != 0;
}

void Log(const QString& line)
{
    // Without the activity log service the line is dropped and nothing is raised.
    if (Neighbours.ActivityLog)
        Neighbours.ActivityLog->LogActivity(line);
}

// The level's preselected button by the stored default: DEF_LD_MDE 1 level 2, 2 level 3, else level 1.
int PreselectedLevel(int storedMode)
{
    return LockdownLevelOfMode(storedMode);
}

// The level a cloud start uses: DEF_LD_MDE 0 level 1, 1 level 2, anything else level 3.
int CloudLevel(int storedMode)
{
    // Any value other than 0 or 1 gives level 3, so 2, 7 and -1 all start a level 3 lockdown.
    // btnLockdownClick stores level - 1, which maps back here to the same level.
    return storedMode == 0 ? 1 : storedMode == 1 ? 2 : 3;
}

// Positions ApllLocations on the connected location and ApllGroups on its lockdown group; the group's
// name and number come back. False when the location row or the group is missing.
bool FindLockdownGroup(QString& group, int& groupNumber, bool& groupMissing)
{
    // Cleared first so callers can tell a missing group (message shown) from a missing location
    // row or service (silent).
    groupMissing = false;
    ExplorerServices* explorer = Neighbours.Explorer;
    if (!ConnectedLocationNode || !explorer || !DM || !explorer->FindLocationRecord(ConnectedLocationName()))
        return false;
    // Trimmed so that padding in the stored name does not stop the group lookup from matching.
    group = DM->ApllLocations.FieldByName("DEF_LD_GRP").AsString().trimmed();
    if (!Neighbours.ExplorerReplies || !Neighbours.ExplorerReplies->FindConnGroupRecord(group, ConnectedLocationName())) {
        groupMissing = true;
        return false;
    }
    // Read while ApllGroups rests on the group FindConnGroupRecord found.
    groupNumber = static_cast<int>(DM->ApllGroups.FieldByName("GRP_NODE").AsInteger());
    // Finding the group may have moved the location table: back to the connected location.
    return explorer->FindLocationRecord(ConnectedLocationName());
}

// Reads the current ApllLocations row, so the caller must have positioned it first, as
// FindLockdownGroup does.
int Field(const char* name)
{
    return static_cast<int>(DM->ApllLocations.FieldByName(name).AsInteger());
}

quint16 CardField(const char* name)
{
    // Truncated to 16 bits: a stored 70000 comes back as 4464.
    return static_cast<quint16>(DM->ApllLocations.FieldByName(name).AsInteger());
}

bool StoreLockdownActive(bool on)
{
    ads::TAdsTable& locations = DM->ApllLocations;
    // If a database error occurs, the edit is cancelled so the table does not stay in edit state.
    // The caller learns of it only through the false result.
    try {
        locations.Edit();
        locations.FieldByName("LD_ACTIVE").SetBool(on);
        locations.Post();
        return true;
    } catch (const ads::EAdsDatabaseError&) {
        locations.Cancel();
        return false;
    }
}

} // namespace

void TQVMainForm::BindLockdownCommands()
{
    // The button is optional: without a "btnLockdown" child nothing is bound.
    if (auto* button = findChild<QToolButton*>("btnLockdown"))
        connect(button, &QToolButton::clicked, this, &TQVMainForm::btnLockdownClick);
    // Each stem is paired with the menu suffixes "1" and "2", so All1, All2, Range1, Range2,
    // SelectedUsers1 and SelectedUsers2 are bound if those actions exist.
    const std::pair<const char*, void (ForgiveServices::*)()> items[] = {
        { "All", &ForgiveServices::All1Click }, { "Range", &ForgiveServices::Range1Click },
        { "SelectedUsers", &ForgiveServices::User1Click } };
    for (const auto& [stem, handler] : items)
        for (const char* menu : { "1", "2" })
            if (QAction* item = Item(QString(stem) + menu))
                connect(item, &QAction::triggered, this, [command = handler] {
                    // Neighbours.Forgive is looked up when the item fires, not when it is bound,
                    // so a service set after binding is still used.
                    if (Neighbours.Forgive)
                        (Neighbours.Forgive->*command)();
                });
}

TQVMainForm::LockdownOutcome TQVMainForm::RunLockdownCommand(
    const QString& group, int groupNumber, bool cancel, int level, quint16 overrideStart, quint16 overrideEnd)
{
    // EmptyGroup starts true and the counts start at zero. Without an explorer or a connected
    // location this outcome is returned as it is, and callers read it as an empty group.
    LockdownOutcome outcome;
    ExplorerServices* explorer = Neighbours.Explorer;
    if (!explorer || !ConnectedLocationNode)
        return outcome;
    const QList<SiteReader> readers = explorer->ReadersOfGroup(ConnectedLocationName(), group, groupNumber);
    // The guard lives for the whole loop, so it spans every send-and-wait.
    TBulkRunGuard guard(*this);
    for (const SiteReader& reader : readers) {
        // A reader group's member without a reader row in the location is no door: skipped.
        if (!reader.Found)
            continue;
        // Any found reader clears EmptyGroup, even one that then fails the capability test.
        outcome.EmptyGroup = false;
        const QString name = reader.Name.trimmed();
        if (!TakesLockdown(reader, ProtocolEngine)) {
            ++outcome.Unable;
            // Each name is followed by ", ", so two failures read "Door A, Door B, ".
            outcome.UnableList += name + ", ";
            continue;
        }
        // The sends run one after another, each waiting for its answer. A cancel sends door mode
        // and ignores level and overrides.
        const bool answered = cancel
            ? explorer->SendDoorModeAndWait(reader.Port, reader.Node)
            : explorer->SendLockdownModeAndWait(reader.Port, reader.Node, level, overrideStart, overrideEnd, groupNumber);
        if (answered) {
            ++outcome.Done;
        } else {
            ++outcome.Unable;
            outcome.UnableList += name + ", ";
        }
    }
    return outcome;
}

bool TQVMainForm::StartLockdown(
    int level, quint16 overrideStart, bool silent, const QString& group, int groupNumber, quint16 overrideEnd)
{
    const QString location = ConnectedLocationName();
    const LockdownOutcome outcome = RunLockdownCommand(group, groupNumber, false, level, overrideStart, overrideEnd);
    if (!silent) {
        // Every found reader counts as Done or Unable, so both counts being zero means the group
        // had no reader row.
        if (outcome.Done == 0 && outcome.Unable == 0) {
            vcl::ShowMessage("ERROR: There were no readers found in the default lockdown group.", this);
        } else if (outcome.Unable == 0) {
            vcl::ShowMessage(LoadLangString(LockdownStartedText), this);
            Log(LoadLangString(LockdownStartedText) + LoadLangString(InLocationText) + location + "'");
        } else {
            vcl::ShowMessage(QString("There were %1 doors, %2 that were unable to perform the lockdown!")
                                 .arg(outcome.Unable)
                                 .arg(outcome.UnableList),
                this);
            Log(QString("Lockdown started in location '%1' with %2 readers not responding.").arg(location).arg(outcome.Unable));
        }
    }
    // One reader that took the command is enough for success, even when others failed and the
    // partial-failure message was shown.
    return outcome.Done > 0;
}

bool TQVMainForm::CancelLockdown(int groupNumber, const QString& group, bool silent)
{
    const QString location = ConnectedLocationName();
    // Level and override ends are 0 because door mode takes none of them.
    const LockdownOutcome outcome = RunLockdownCommand(group, groupNumber, true, 0, 0, 0);
    if (!silent) {
        if (outcome.Unable > 0) {
            vcl::ShowMessage(QString("There were %1 doors, %2 that were unable to perform the cancel lockdown!")
                                 .arg(outcome.Unable)
                                 .arg(outcome.UnableList),
                this);
            Log(QString("Lockdown cancelled in location '%1' with %2 readers not responding.").arg(location).arg(outcome.Unable));
        } else {
            vcl::ShowMessage("Lockdown cancelled", this);
            Log("Locdown cancelled" + LoadLangString(InLocationText) + location + "'");
        }
    }
    // The lockdown is over when a reader took the cancel, or when the group has no door to cancel.
    return outcome.Done > 0 || outcome.EmptyGroup;
}

void TQVMainForm::btnLockdownClick()
{
    // Explorer rights above 1 end the click without any message.
    if (ExpPriv > 1 || !DM || !Neighbours.Explorer)
        return;
    QString group;
    int groupNumber = 0;
    bool groupMissing = false;
    // Only a missing group is explained to the operator. A missing location row returns silently.
    if (!FindLockdownGroup(group, groupNumber, groupMissing)) {
        if (groupMissing)
            vcl::ShowMessage("Error: Could not find the lockdown group.\n\rPlease go to your location properties "
                             "and select a lockdown group.",
                this);
        return;
    }
    ads::TAdsTable& locations = DM->ApllLocations;
    ConfigServices* dialog = Neighbours.Config;
    // FindLockdownGroup has left ApllLocations on the connected location, so this reads its own
    // LD_ACTIVE.
    if (locations.FieldByName("LD_ACTIVE").AsBool()) {
        if (vcl::MessageDlg(LoadLangString(CancelQuestion), vcl::MsgKind::Warning, vcl::mbYesNo, this) != vcl::mrYes)
            return;
        const bool over = CancelLockdown(groupNumber, group, false);
        // A cancel no reader took leaves the doors locked down: the state stays on.
        if (!over || !Neighbours.Explorer->FindLocationRecord(ConnectedLocationName()))
            return;
        // The display and the cloud flag follow even when storing the flag fails.
        StoreLockdownActive(false);
        Neighbours.Explorer->ShowLockdownLevel(0);
        if (Neighbours.Cloud)
            Neighbours.Cloud->CloudFlagLockdown("OFF");
        return;
    }
    // Stored defaults preselect the dialog. ShowLockdownControl may change level and both override
    // ends through its references.
    int level = PreselectedLevel(Field("DEF_LD_MDE"));
    quint16 overrideStart = CardField("DEF_LD_ORS");
    quint16 overrideEnd = CardField("DEF_LD_ORE");
    if (!dialog)
        return;
    dialog->SetLockdownLevel(level);
    if (!dialog->ShowLockdownControl(level, overrideStart, overrideEnd))
        return;
    // This range check also keeps FirstStartQuestion + level - 1 within the three question texts.
    if (level < 1 || level > 3)
        return;
    if (vcl::MessageDlg(LoadLangString(FirstStartQuestion + level - 1), vcl::MsgKind::Confirmation, vcl::mbYesNo, this)
        != vcl::mrYes)
        return;
    if (!StartLockdown(level, overrideStart, false, group, groupNumber, overrideEnd))
        return; // the new defaults are not stored
    if (!Neighbours.Explorer->FindLocationRecord(ConnectedLocationName()))
        return;
    try {
        locations.Edit();
        locations.FieldByName("DEF_LD_ORE").SetInteger(overrideEnd);
        locations.FieldByName("DEF_LD_ORS").SetInteger(overrideStart);
        // The mode is stored one below the level, so level 3 is stored as 2, which CloudLevel
        // turns back into 3.
        locations.FieldByName("DEF_LD_MDE").SetInteger(level - 1);
        locations.FieldByName("LD_ACTIVE").SetBool(true);
        locations.Post();
    } catch (const ads::EAdsDatabaseError&) {
        locations.Cancel();
    }
    // The level is shown even when the post failed and LD_ACTIVE stayed off.
    Neighbours.Explorer->ShowLockdownLevel(level);
    if (!Neighbours.Cloud)
        return;
    // Levels 1 and 2 always flag the cloud. Level 3 flags it only while mobile access is on, and
    // then also pushes the lockdown status.
    if (level < 3) {
        Neighbours.Cloud->CloudFlagLockdown(CloudLockdownText(level));
    } else if (MobileAccessOn) {
        Neighbours.Cloud->CloudFlagLockdown(CloudLockdownText(level));
        Neighbours.Cloud->CloudUpdateLockdownStatus();
    }
}

bool TQVMainForm::StartLockdownFromCloud()
{
    QString group;
    int groupNumber = 0;
    bool groupMissing = false;
    if (!FindLockdownGroup(group, groupNumber, groupMissing))
        return false;
    const int storedMode = Field("DEF_LD_MDE");
    const quint16 overrideStart = CardField("DEF_LD_ORS");
    const quint16 overrideEnd = CardField("DEF_LD_ORE");
    if (ConfigServices* dialog = Neighbours.Config) {
        // The dialog receives the stored overrides and level before the LD_ACTIVE check, so this
        // happens even when the start is then refused.
        dialog->SetLockdownOverride(overrideStart, overrideEnd);
        dialog->SetLockdownLevel(PreselectedLevel(storedMode));
    }
    // An active lockdown is not started again and nothing is sent.
    if (DM->ApllLocations.FieldByName("LD_ACTIVE").AsBool())
        return false;
    const int level = CloudLevel(storedMode);
    // Silent: no message box and no activity-log line. Unlike the button, a cloud start neither
    // rewrites the DEF_LD_ fields nor flags the cloud.
    if (!StartLockdown(level, overrideStart, true, group, groupNumber, overrideEnd))
        return false;
    // LD_ACTIVE is stored only when the row is found again, but the level is shown regardless.
    if (Neighbours.Explorer->FindLocationRecord(ConnectedLocationName()))
        StoreLockdownActive(true);
    Neighbours.Explorer->ShowLockdownLevel(level);
    return true;
}

bool TQVMainForm::CancelLockdownFromCloud()
{
    QString group;
    int groupNumber = 0;
    bool groupMissing = false;
    if (!FindLockdownGroup(group, groupNumber, groupMissing))
        return false;
    // If no lockdown is on, the request already holds and true is returned without any sends.
    if (!DM->ApllLocations.FieldByName("LD_ACTIVE").AsBool())
        return true;
    // CancelLockdown also reports success for a group with no reader rows, so the state is cleared
    // in that case too.
    if (!CancelLockdown(groupNumber, group, true))
        return false;
    if (Neighbours.Explorer->FindLocationRecord(ConnectedLocationName()))
        StoreLockdownActive(false);
    Neighbours.Explorer->ShowLockdownLevel(0);
    return true;
}
