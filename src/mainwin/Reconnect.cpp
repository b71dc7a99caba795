// TQVMainForm: lost links and reconnection. A link the pump finds closed is taken down by tmrDisconnect
// within 50 ms and queued; tmrReconnect (1 s) reconnects it after 10 s and, while it fails, after 120 s,
// 300 s (with a warning) and then every 1800 s. Also the one-shot connect of the last location and the
// emergency stop when the database stays lost.
#include "mainwin/MainForm.h"

#include "comm/TQVProtocolForm.h"
#include "services/CardHolderReplyServices.h"
#include "services/ConfigReplyServices.h"
#include "data/DataModule.h"
#include "services/ExplorerReplyServices.h"
#include "services/ExplorerServices.h"
#include "texts/LangStrings.h"
#include "services/NeighbourServices.h"
#include "services/SiteTreeNodes.h"
#include "services/TransactionReplyServices.h"
#include "platform/vcl/Timer.h"
#include "platform/vcl/Wait.h"

#include <QTreeWidgetItem>

namespace {

constexpr int FirstCountdown = 10;
constexpr int SecondCountdown = 120;
constexpr int ThirdCountdown = 300;
constexpr int LaterCountdown = 1800;
// How long a reconnection keeps the message loop running for the login job that follows it.
constexpr int LoginWaitLimitMs = 30 * 60 * 1000;

// Sets Unattended for the length of one unattended operation and gives back the value it had.
class UnattendedScope {
public:
    explicit UnattendedScope(bool& flag)
        : flag_(flag)
        , saved_(flag)
    {
        flag_ = true;
    }
    ~UnattendedScope() { flag_ = saved_; }
    UnattendedScope(const UnattendedScope&) = delete;
    UnattendedScope& operator=(const UnattendedScope&) = delete;

private:
    bool& flag_;
    bool saved_;
};

} // namespace

void TQVMainForm::BindCommTimers()
{
    Timer1->SetOnTimer([this] { Timer1Timer(); });
    tmrDisconnect->SetOnTimer([this] { tmrDisconnectTimer(); });
    tmrReconnect->SetOnTimer([this] { tmrReconnectTimer(); });
    tmrConnectLast->SetOnTimer([this] { tmrConnectLastTimer(); });
    tmrUpdateRdrState->SetOnTimer([this] { tmrUpdateRdrStateTimer(); });
    tmrDebug->SetOnTimer([this] { tmrDebugTimer(); });
}

bool TQVMainForm::CanQueueReconnect(const QString& name) const
{
    for (const ReconnectSlot& slot : ReconnectSlots)
        if (!slot.Free && slot.GroupName == name)
            return false;
    for (const LostLink& lost : LostLinks)
        if (lost.GroupName == name)
            return false;
    return true;
}

int TQVMainForm::FindFreeReconnectSlot() const
{
    for (int i = 0; i < LinkTableSize; ++i)
        if (ReconnectSlots[i].Free)
            return i;
    return -1;
}

void TQVMainForm::ClearReconnectSlots()
{
    tmrConnectLast->SetEnabled(false);
    tmrReconnect->SetEnabled(false);
    for (ReconnectSlot& slot : ReconnectSlots)
        slot = ReconnectSlot();
    ReconnectQueue.clear();
}

void TQVMainForm::tmrDisconnectTimer()
{
    tmrDisconnect->SetEnabled(false);
    // Every link found closed since the last run is handed over, oldest first.
    while (!LostLinks.isEmpty()) {
        const LostLink lost = LostLinks.takeFirst();
        LostPort = lost.Port;
        LostConnectionName = lost.GroupName;
        HandOverLostLink();
        LostPort = 0;
        LostConnectionName.clear();
    }
}

void TQVMainForm::HandOverLostLink()
{
    ExplorerServices* explorer = Neighbours.Explorer;
    ExplorerReplyServices* replies = Neighbours.ExplorerReplies;
    const int i = FindFreeReconnectSlot();
    QTreeWidgetItem* location = ConnectedLocationNode;
    SelectedLocationNode = location;
    const QString locationName = location ? location->text(0) : QString();

    UnattendedScope unattended(Unattended);
    if (DM)
        DM->ApllGroups.SetFiltered(false);
    if (replies)
        replies->StopReaderStatusCheck();
    if (explorer)
        explorer->ResetReaderCheckMinutes();

    const bool wholeLocation = !replies || replies->OpenGroupCount() == 1;
    if (wholeLocation) {
        if (explorer)
            explorer->DisconnectLocation(false);
        if (replies)
            replies->StopPeriodicCheck();
    } else if (replies->FindConnGroupRecord(LostConnectionName, locationName)
        && replies->ConnGroupConnected()) {
        replies->LogoutReaders(locationName, false, true, LostConnectionName);
        replies->CloseConnectionGroup(locationName);
    }

    if (i < 0) {
        // Every reconnection slot is taken: the link is down and cannot be queued.
        AddWarning(LoadLangString(1070) + ": " + LostConnectionName, false);
        return;
    }
    ReconnectSlot& slot = ReconnectSlots[i];
    slot.Free = false;
    slot.GroupName = LostConnectionName;
    slot.GroupOnly = !wholeLocation;
    slot.Attempts = 0;
    slot.Countdown = FirstCountdown;
    slot.LocationNode = location;
    ReconnectQueue.append(QString::number(i));
    tmrReconnect->SetEnabled(true);
}

void TQVMainForm::tmrReconnectTimer()
{
    const int n = static_cast<int>(ReconnectQueue.size());
    int position = 0;
    tmrReconnect->SetEnabled(false);
    for (int k = 0; k < n && position < ReconnectQueue.size(); ++k) {
        const int i = ReconnectQueue[position].toInt();
        if (i < 0 || i >= LinkTableSize) {
            ReconnectQueue.removeAt(position);
            continue;
        }
        ReconnectSlot& slot = ReconnectSlots[i];
        if (slot.Countdown != 0) {
            --slot.Countdown;
            ++position;
            continue;
        }
        bool removed = false;
        ReconnectAttempt(position, removed);
        if (!removed)
            ++position;
    }
    if (!ReconnectQueue.isEmpty())
        tmrReconnect->SetEnabled(true);
}

void TQVMainForm::ReconnectAttempt(int position, bool& removed)
{
    const int i = ReconnectQueue[position].toInt();
    ReconnectSlot& slot = ReconnectSlots[i];
    UnattendedScope unattended(Unattended);
    ReconnectSucceeded = false;
    SelectedLocationNode = slot.LocationNode;
    try {
        if (ExplorerReplyServices* replies = Neighbours.ExplorerReplies)
            replies->ConnectLocation(slot.GroupOnly ? slot.GroupName : QString(), false);
    } catch (const std::exception& error) {
        // A failing connect is a failed attempt: the schedule goes on.
        ReconnectSucceeded = false;
        AddNetMessage(QString("Reconnection of %1 failed: %2")
                          .arg(slot.GroupName, QString::fromLocal8Bit(error.what())));
    }

    // The operator may have connected or disconnected by hand meanwhile, which empties the queue.
    if (position >= ReconnectQueue.size() || ReconnectQueue[position].toInt() != i) {
        removed = true;
        return;
    }
    if (ReconnectSucceeded) {
        ReconnectQueue.removeAt(position);
        slot = ReconnectSlot();
        removed = true;
        vcl::WaitUntil([this] { return !ReaderJobRuns(ReaderJob::Login); }, LoginWaitLimitMs);
        return;
    }
    ++slot.Attempts;
    if (slot.Attempts == 1) {
        slot.Countdown = SecondCountdown;
    } else if (slot.Attempts == 2) {
        AddWarning(LoadLangString(1070) + ": " + slot.GroupName, false);
        slot.Countdown = ThirdCountdown;
    } else {
        slot.Countdown = LaterCountdown;
    }
}

void TQVMainForm::tmrConnectLastTimer()
{
    tmrConnectLast->SetEnabled(false);
    if (!ConnectLastPending || !IsCommIdle())
        return;
    ConnectLastPending = false;
    Timer1->SetEnabled(false);
    Unattended = false;
    if (ExplorerReplyServices* replies = Neighbours.ExplorerReplies)
        replies->ConnectLocation(QString(), true);
}

void TQVMainForm::StopCommAndClose()
{
    StopCommunication();
    close();
}

void TQVMainForm::StopCommunication()
{
    // The close after an emergency stop asks nothing and writes nothing.
    ShuttingDown = true;
    Timer1->SetEnabled(false);
    if (Neighbours.ConfigReplies)
        Neighbours.ConfigReplies->StopTimeDateClock();
    tmrConnectLast->SetEnabled(false);
    tmrReconnect->SetEnabled(false);
    if (Neighbours.TransactionReplies)
        Neighbours.TransactionReplies->StopTransactionWatch();
    if (Neighbours.CardHolderReplies)
        Neighbours.CardHolderReplies->StopAutomationMailbox();
    if (ProtocolEngine)
        ProtocolEngine->debugOn(0);
    if (DM) {
        for (ads::TAdsTable* table :
            { &DM->ApllLocations, &DM->apllNewRdrs, &DM->ApllGroups, &DM->ApllGrpRdr, &DM->apllUsrGroups,
                &DM->apllUsrGrpRdr, &DM->apllRdrCfg, &DM->AplCrdUsr, &DM->ApllTrans, &DM->AdsTrnRdrCfg,
                &DM->ApllUsers, &DM->AdsTrnReaders, &DM->ApllReaders, &DM->AdsBadge, &DM->AdsTransView })
            table->Close();
        DM->QTable.Close();
    }
}
