// Construction, lookups, the send-state marking and the services the main window, the job dialog and
// the message pump call.
#include "explorer/ExplForm.h"

#include "comm/TQVProtocolForm.h"
#include "data/DataModule.h"
#include "data/LocationFilter.h"
#include "services/CloudServices.h"
#include "services/MainFormState.h"
#include "services/NeighbourServices.h"
#include "services/NodeTables.h"
#include "services/SiteTreeNodes.h"

#include "platform/ads/AdsError.h"
#include "platform/vcl/Timer.h"

#include <QAction>
#include <QTreeWidget>
#include <QUdpSocket>

// nullptr until start-up assigns the controller.
TQVExplForm* QVExplForm = nullptr;

namespace {

// The filter of a location's rows, the name given as a value.

vcl::TTimer* NewTimer(QObject* owner, const char* name, int interval)
{
    // Each timer is given the form as its owner, and its name as its object name.
    auto* timer = new vcl::TTimer(owner, interval, false);
    timer->setObjectName(name);
    return timer;
}

QAction* NewAction(QObject* owner, const char* name, const QString& text, bool enabled)
{
    // The action is parented to the form, and its object name is the name given.
    auto* action = new QAction(text, owner);
    action->setObjectName(name);
    action->setEnabled(enabled);
    return action;
}

} // namespace

// The members are initialised in their declaration order. state_ binds to the shell's run state,
// and each program run gets a new WorkstationId.
TQVExplForm::TQVExplForm(MainShell& shell, comm::TQVProtocolForm* engine, QWidget* parent)
    : QWidget(parent)
    , msgTimer(NewTimer(this, "msgTimer", 1000))
    , tmrGeneral(NewTimer(this, "tmrGeneral", 100))
    , tmrLoginRdrs(NewTimer(this, "tmrLoginRdrs", 250))
    , tmrSearchRdrs(NewTimer(this, "tmrSearchRdrs", 250))
    , tmrFindReaders(NewTimer(this, "tmrFindReaders", 250))
    , tmrGetConfig(NewTimer(this, "tmrGetConfig", 150))
    , tmrRestore(NewTimer(this, "tmrRestore", 250))
    , TmrCheckActiveEvent(NewTimer(this, "TmrCheckActiveEvent", 4000))
    , tmr1Min(NewTimer(this, "tmr1Min", 12000))
    , actProperties(NewAction(this, "actProperties", "Properties", false))
    , actConnect(NewAction(this, "actConnect", "Connect", false))
    , actDisconnect(NewAction(this, "actDisconnect", "Disconnect", false))
    , actLogin(NewAction(this, "actLogin", "Login", false))
    , actLogout(NewAction(this, "actLogout", "Logout", false))
    , actDelete(NewAction(this, "actDelete", "Delete", false))
    , actChangeIcon(NewAction(this, "actChangeIcon", "Change Icon", true))
    , actRename(NewAction(this, "actRename", "Rename", true))
    , actOpenDoor(NewAction(this, "actOpenDoor", "Open", false))
    , actUnlockDoor(NewAction(this, "actUnlockDoor", "Unlock", false))
    , actLockDoor(NewAction(this, "actLockDoor", "Lock", false))
    , actDisableDZ(NewAction(this, "actDisableDZ", "Disable Door Zone", false))
    , actDoorNormal(NewAction(this, "actDoorNormal", "Normal", false))
    , actBackupAll(NewAction(this, "actBackupAll", "Backup All Readers", true))
    , actBckSingleReader(NewAction(this, "actBckSingleReader", "Backup Single Reader", true))
    , actRstAllReaders(NewAction(this, "actRstAllReaders", "Restore All Readers", true))
    , actRstSingleReader(NewAction(this, "actRstSingleReader", "Restore Single Reader", true))
    , actSendUsersAllReaders(NewAction(this, "actSendUsersAllReaders", "Send Users All Readers", true))
    , actSendUsersSingleReader(NewAction(this, "actSendUsersSingleReader", "Send Users Single Reader", true))
    , actSendTZAllReaders(NewAction(this, "actSendTZAllReaders", "Send TZ All Readers", true))
    , actSendTZSingleReader(NewAction(this, "actSendTZSingleReader", "Send TZ Single Reader", true))
    , actPackExDatabase(NewAction(this, "actPackExDatabase", "Pack Explorer Database", true))
    , actRefreshDisplay(NewAction(this, "actRefreshDisplay", "Refresh Display", true))
    , IdUDPServer1(new QUdpSocket(this))
    , WorkstationId(TLocationLease::NewProgramHolder())
    , shell_(shell)
    , engine_(engine)
    , state_(shell.RunState())
{
    setObjectName("QVExplForm");
    setWindowTitle("Explorer");
    hide();
    IdUDPServer1->setObjectName("IdUDPServer1");
    // msgTimer only switches itself off on its first tick, so its enabled state is the reply wait
    // that StartReplyWait arms.
    msgTimer->SetOnTimer([this] { msgTimer->SetEnabled(false); });
    tmrGeneral->SetOnTimer([this] { tmrGeneralTimer(); });
    tmrFindReaders->SetOnTimer([this] { tmrFindReadersTimer(); });
    tmrSearchRdrs->SetOnTimer([this] { tmrSearchRdrsTimer(); });
    tmrLoginRdrs->SetOnTimer([this] { tmrLoginRdrsTimer(); });
    tmrGetConfig->SetOnTimer([this] { tmrGetConfigTimer(); });
    tmrRestore->SetOnTimer([this] { tmrRestoreTimer(); });
    tmr1Min->SetOnTimer([this] { tmr1MinTimer(); });
    TmrCheckActiveEvent->SetOnTimer([this] { TmrCheckActiveEventTimer(); });
    SetActionTexts();
    BindActions();
    BindConnectEnabling();
}

TQVExplForm::~TQVExplForm()
{
    // The tables are closed only while the data module still exists.
    if (DM)
        FormDestroy();
}

bool TQVExplForm::Unattended() const
{
    return state_.Unattended;
}

TLocationLease TQVExplForm::Lease() const
{
    // A new lease object is built on each call from the database connection, its user name and
    // this run's WorkstationId.
    return TLocationLease(DM->TalvexConnection, DM->TalvexConnection.Username(), WorkstationId);
}

// Returns whether the location is left without a connected mark. A location with no holder, or an
// unconnected one, counts as clear. This workstation's own mark is released only when nothing is
// connected here. Another holder's mark is cleared only when it is stale.
bool TQVExplForm::ClearLeftoverLocationMark(const QString& location, bool nothingConnectedHere)
{
    TLocationLease lease = Lease();
    const std::optional<TLocationHolder> holder = lease.Holder(location);
    if (!holder || !holder->Connected)
        return true;
    if (lease.HeldHere(*holder))
        return nothingConnectedHere && lease.Release(location);
    return lease.Stale(*holder) && lease.ClearStale(location);
}

// ---- Lookups ----

bool TQVExplForm::ConnGroupConnected() const
{
    // A closed table or one at Eof reads as not connected.
    return DM->ApllGroups.Active() && !DM->ApllGroups.Eof()
        && DM->ApllGroups.FieldByName("CONNECTED").AsBool();
}

void TQVExplForm::ApplyLocationFilter(ads::TAdsDataSet& table) const
{
    if (LocationFilter.isEmpty()) {
        table.SetFiltered(false);
        return;
    }
    // The location name goes in as a parameter of kLocationFilter, not as filter text.
    table.SetFilter(kLocationFilter, { LocationFilter });
    table.SetFiltered(true);
}

// ---- Timers and jobs ----

void TQVExplForm::StartReplyWait(int ms)
{
    // Switching the timer off first restarts the wait from zero, even when a wait was already
    // running.
    msgTimer->SetEnabled(false);
    msgTimer->SetInterval(ms);
    msgTimer->SetEnabled(true);
}

void TQVExplForm::ClearNodeHeardFrom()
{
    NodeHeardFrom.ClearAll();
}

bool TQVExplForm::ReaderJobRunning(ReaderJob job) const
{
    // Each job counts as running while its timer is enabled. A value outside the switch gives
    // false.
    switch (job) {
    case ReaderJob::Find:
        return tmrFindReaders->Enabled();
    case ReaderJob::Search:
        return tmrSearchRdrs->Enabled();
    case ReaderJob::Login:
        return tmrLoginRdrs->Enabled();
    case ReaderJob::ConfigBackup:
        return tmrGetConfig->Enabled();
    case ReaderJob::Restore:
        return tmrRestore->Enabled();
    }
    return false;
}

void TQVExplForm::AbortConnectJob()
{
    // Both flags are only set here, never cleared.
    ConnectAborted = true;
    DialAborted = true;
}

bool TQVExplForm::StatusPollRunning() const
{
    return TmrCheckActiveEvent->Enabled();
}

void TQVExplForm::SetGeneralTimerEnabled(bool enabled)
{
    tmrGeneral->SetEnabled(enabled);
}

void TQVExplForm::StopReaderStatusCheck()
{
    StatusCheckRunning = false;
    // Stopping the timer ends the reader-status poll that StatusPollRunning reports.
    TmrCheckActiveEvent->SetEnabled(false);
}

void TQVExplForm::StopPeriodicCheck()
{
    tmr1Min->SetEnabled(false);
}

// ---- Readers ----

void TQVExplForm::ClearReadersLogin(const QString& location)
{
    int rows = 0;
    // Clears PC_LOGIN on every reader of the location, matching the trimmed name without regard to
    // case. On failure the refresh and the cloud update are skipped.
    if (!DM->ExecSql("Clear readers login",
            "UPDATE [READERS.DBF] SET PC_LOGIN = False WHERE (UPPER(LOCATION) = UPPER(?));",
            { location.trimmed() }, rows))
        return;
    if (DM->ApllReaders.Active())
        DM->ApllReaders.Refresh();
    // The cloud is told only when mobile access is on and a cloud service exists.
    if (shell_.MobileAccessEnabled() && Neighbours.Cloud)
        Neighbours.Cloud->CloudSetReadersLogin(true, false, location, QString());
}

void TQVExplForm::SetReadersComHandle(const QString& group, const QString& location, int portHandle)
{
    int rows = 0;
    // Sets COM_HANDEL on the group's readers within the location, with both names trimmed and
    // compared without regard to case. CloseConnectionGroup passes 0 to detach them.
    if (!DM->ExecSql("Set readers port handle",
            "UPDATE [READERS.DBF] SET COM_HANDEL = ? WHERE (UPPER(GROUP_ID) = UPPER(?)) AND (UPPER(LOCATION) "
            "= UPPER(?));",
            { portHandle, group.trimmed(), location.trimmed() }, rows))
        return;
    if (DM->ApllReaders.Active())
        DM->ApllReaders.Refresh();
    if (shell_.MobileAccessEnabled() && Neighbours.Cloud)
        Neighbours.Cloud->CloudSetGroupComHandle(location, group, portHandle);
}

// ---- Send state ----

void TQVExplForm::MarkFullSendNeeded(const QString& location)
{
    if (!FindLocationRecord(location))
        return;
    // FindLocationRecord left the table on the location's row, and "F" in SENDCOK marks that a
    // full send is needed. On a database error the edit is cancelled, and the buttons below are
    // still updated.
    try {
        DM->ApllLocations.Edit();
        DM->ApllLocations.FieldByName("SENDCOK").SetString("F");
        DM->ApllLocations.Post();
    } catch (const ads::EAdsDatabaseError&) {
        DM->ApllLocations.Cancel();
    }
    // The send buttons change only when the location is the connected one, compared by exact node
    // text.
    if (!ConnectedLocationNode || ConnectedLocationNode->text(0) != location)
        return;
    shell_.SetToolBarItemShown("btnSendChanges", false);
    shell_.SetMenuItemEnabled("SendUsersChanges1", false);
    shell_.SetToolBarItemShown("btnSendFull", true);
}

// ---- Replies of the reader jobs: each job's step code handles them ----

