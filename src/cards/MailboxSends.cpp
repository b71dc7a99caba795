// The automation mailbox on tmrSend (15 s): a card send another program asks for in "autoCmds.ini"
// (one location, or every location), and the daily send to every location at the preferences' send
// time. The sends run unattended; their progress and outcome go back into the file.
#include "cards/TagUserForm.h"

#include "cards/DailySendWindow.h"
#include "data/DataModule.h"
#include "cards/AutomationMailbox.h"
#include "services/CardHolderHostServices.h"
#include "services/ExplorerReplyServices.h"
#include "services/ExplorerServices.h"
#include "services/NeighbourServices.h"
#include "services/PreferencesDialogServices.h"
#include "services/SiteTreeNodes.h"
#include "texts/LangStrings.h"
#include "widgets/BusyCursor.h"

#include "platform/vcl/Clock.h"
#include "platform/vcl/Timer.h"
#include "platform/vcl/Wait.h"

#include <QTreeWidgetItem>
#include <stdexcept>

namespace {

// Language string number of the warning that is added when any location in an all-locations send
// fails.
constexpr int kConnectionErrorsWarning = 4430;
// LOCATIONS.LOCATION holds 30 characters; a longer name can name no location.
constexpr int kLocationWidth = 30;

// Empty when no location is connected; trimmed so it compares with the request's location and with
// table names.
QString ConnectedName()
{
    return ConnectedLocationNode ? ConnectedLocationNode->text(0).trimmed() : QString();
}

} // namespace

// With no host, the path is built from an empty program folder.
QString TTagUserForm::MailboxPath() const
{
    return TAutomationMailbox::PathFor(host_ ? host_->RunState().ProgramFolder : QString());
}

bool TTagUserForm::ShuttingDown() const
{
    return host_ && host_->RunState().ShuttingDown;
}

// Logs each distinct refusal once. The timer checks every 15 seconds, so the same reason repeating
// is dropped until tmrSendTimer clears mailboxRefusal_ on a usable file.
void TTagUserForm::LogMailboxRefusal(const QString& reason)
{
    if (reason == mailboxRefusal_)
        return;
    mailboxRefusal_ = reason;
    if (DM)
        DM->LogActivity("Automation mailbox " + MailboxPath() + " ignored: it " + reason + ".");
}

// Returns the date whose daily send is owed, or nothing. dailyPending_ keeps a due date across
// ticks, so a send held back by a busy link can still run later. Turning auto-send off, or having
// no host or preferences, drops it.
std::optional<QDate> TTagUserForm::DailySendDue()
{
    PreferencesDialogServices* preferences = Neighbours.PreferencesDialog;
    if (!host_ || !preferences || !preferences->AutoSendEnabled()) {
        dailyPending_.reset();
        return std::nullopt;
    }
    const QDateTime now = vcl::Now();
    const QTime sendTime = preferences->AutoSendTime();
    if (const std::optional<QDate> window = DailyWindowDate(now, sendTime)) {
        const QDate last = host_->LastDailySendDate();
        const int lastDay = host_->LastDailySendDay();
        // A last day of 8 always counts as not sent. With a valid date, the window is served only
        // if it equals that date. Otherwise the stored day is compared with the weekday mapped to
        // 1-7 with Sunday as 1: Monday (Qt 1) gives 2 and Sunday (Qt 7) gives 1.
        const bool sent
            = lastDay != 8 && (last.isValid() ? last == *window : lastDay == window->dayOfWeek() % 7 + 1);
        if (!sent)
            dailyPending_ = *window;
    }
    // A day's send that could not start by the next day's window is not made up.
    if (dailyPending_ && now > DailySendInstant(*dailyPending_, sendTime, now.timeZone()).addDays(1))
        dailyPending_.reset();
    return dailyPending_;
}

void TTagUserForm::StopAutomationMailbox()
{
    tmrSend->SetEnabled(false);
}

// A missing file stops the timer until something enables it again; a refused file is logged and
// the tick ends. A request with Go set takes priority. The daily send runs only when no Go request
// is present and the link is idle.
void TTagUserForm::tmrSendTimer()
{
    const TAutomationMailbox mailbox(MailboxPath());
    QString reason;
    switch (mailbox.Check(&reason)) {
    case TAutomationMailbox::FileState::Missing:
        tmrSend->SetEnabled(false);
        return;
    case TAutomationMailbox::FileState::Refused:
        LogMailboxRefusal(reason);
        return;
    case TAutomationMailbox::FileState::Usable:
        mailboxRefusal_.clear();
        break;
    }
    const std::optional<TAutomationMailbox::Request> request = mailbox.ReadRequest();
    if (!request)
        return;
    // Evaluated on every usable tick, even one that handles a Go request, so a window reached
    // during it is still kept as pending.
    const std::optional<QDate> daily = DailySendDue();

    // If the named location is already connected, the send starts at once when the link is idle;
    // otherwise the request stays in the file for a later tick. A different name goes through a
    // reconnect, and an empty name is answered as an error.
    if (request->Go && ConnectedLocationNode && !request->AllLocations) {
        if (ConnectedName() == request->Location) {
            if (host_ && host_->IsCommIdle()) {
                tmrSend->SetEnabled(false);
                if (DM)
                    DM->LogActivity("Automation mailbox: card send requested for " + request->Location);
                mailbox.WriteStartTime(vcl::Now());
                StartMailboxCardSend();
            }
        } else if (!request->Location.isEmpty()) {
            MailboxSingleLocation(request->Location);
        } else {
            const QDateTime now = vcl::Now();
            mailbox.AnswerRequest("No location name specified.", now, now, true);
        }
    } else if (request->Go && !request->AllLocations) {
        // With nothing connected the name is looked up even if empty, and MailboxSingleLocation
        // then answers it as not found.
        MailboxSingleLocation(request->Location);
    } else if (request->Go && request->AllLocations) {
        MailboxAllLocations();
    } else if (daily && host_ && host_->IsCommIdle()) {
        // The day counts as served only once its send starts.
        host_->RecordDailySend(*daily);
        // Cleared so that the next tick's DailySendDue sees the recorded date and does not set it
        // again.
        dailyPending_.reset();
        MailboxAllLocations();
    }
}

// Arms a full card send on every reader from step 0, marks it unattended, and leaves the work to
// TmrCardMsgEvent. It returns before the send finishes.
void TTagUserForm::StartMailboxCardSend()
{
    TBusyCursor busy;
    if (host_)
        host_->RunState().Unattended = true;
    LoggedOutForSend = false;
    CardSendAbortFlag = false;
    FullSendMode = true;
    SingleReaderSend = false;
    CardSendStep = 0;
    CardSendTicks = 0;
    TmrCardMsgEvent->SetEnabled(true);
    TAutomationMailbox(MailboxPath()).WriteSendStarted();
}

// Stops the mailbox timer so that no tick overlaps the connection, connects to node, then waits in
// one-second slices while a login job runs. Returns false when no location got connected or the
// program is shutting down; the caller then restores Unattended and the timer.
bool TTagUserForm::ConnectForMailbox(QTreeWidgetItem* node)
{
    tmrSend->SetEnabled(false);
    if (host_)
        host_->RunState().Unattended = true;
    SelectedLocationNode = node;
    if (Neighbours.ExplorerReplies)
        Neighbours.ExplorerReplies->ConnectLocation({}, false);
    if (!ConnectedLocationNode)
        return false;
    auto loggingIn
        = [] { return Neighbours.Explorer && Neighbours.Explorer->ReaderJobRunning(ReaderJob::Login); };
    // The loop rechecks because WaitUntil can return on its timeout while the login is still
    // running.
    while (loggingIn() && !ShuttingDown())
        vcl::WaitUntil([&] { return !loggingIn() || ShuttingDown(); }, 1000);
    return !ShuttingDown();
}

// An empty name or one longer than 30 characters is answered as not found without a table lookup.
// The first answer is written before connecting, so the other program can see progress during the
// wait.
void TTagUserForm::MailboxSingleLocation(const QString& location)
{
    const TAutomationMailbox mailbox(MailboxPath());
    const QDateTime taken = vcl::Now();
    const bool known = !location.isEmpty() && location.size() <= kLocationWidth && Neighbours.Explorer
        && Neighbours.Explorer->FindLocationRecord(location);
    if (!known) {
        mailbox.AnswerRequest("Could not find specified location in database.", taken, taken, true);
        return;
    }
    if (DM)
        DM->LogActivity("Automation mailbox: card send requested for " + location);
    mailbox.AnswerRequest("Located location, starting to make connection...", taken, std::nullopt, false);
    QTreeWidgetItem* node = Neighbours.Explorer->FindLocationNode(location);
    if (!node) {
        mailbox.WriteProgress("Could not find specified location node in tree view", vcl::Now(), true);
        return;
    }
    if (ConnectForMailbox(node)) {
        StartMailboxCardSend();
        return;
    }
    if (host_)
        host_->RunState().Unattended = false;
    // During shutdown the timer is not restarted and no outcome is written.
    if (ShuttingDown())
        return;
    tmrSend->SetEnabled(true);
    mailbox.WriteProgress("Could not connect to specified location", vcl::Now(), true);
}

// Sends to each location of LOCATIONS.DBF in index order, one at a time, waiting for each send to
// end before the next. A missing tree node or a failed connection is logged, marks the run as
// failed, and the loop moves on. At the end, the location connected before the run is reconnected.
void TTagUserForm::MailboxAllLocations()
{
    const TAutomationMailbox mailbox(MailboxPath());
    const QString before = ConnectedName();
    if (DM)
        DM->LogActivity("Automation mailbox: card send to all locations");
    QStringList locations;
    {
        ads::TAdsTable table(DM->TalvexConnection, "LOCATIONS.DBF");
        table.SetIndexName("Locations");
        table.Open();
        for (table.First(); !table.Eof(); table.Next())
            locations << table.FieldByName("LOCATION").AsString().trimmed();
    }
    bool errors = false;
    for (const QString& location : locations) {
        if (ShuttingDown())
            return;
        mailbox.AnswerRequest("Start send to all locations...", vcl::Now(), std::nullopt, false);
        QTreeWidgetItem* node
            = Neighbours.Explorer ? Neighbours.Explorer->FindLocationNode(location) : nullptr;
        if (!node) {
            tmrSend->SetEnabled(true);
            DM->LogActivity("Could not find: " + location + " node for auto card send.");
            errors = true;
            continue;
        }
        if (!ConnectForMailbox(node)) {
            if (host_)
                host_->RunState().Unattended = false;
            if (ShuttingDown())
                return;
            tmrSend->SetEnabled(true);
            DM->LogActivity("Could not connect to: " + location + " for auto card send.");
            errors = true;
            continue;
        }
        StartMailboxCardSend();
        // The next location waits until the card send has stopped and Unattended has been cleared.
        auto sending = [this] { return CardSendRunning() || (host_ && host_->RunState().Unattended); };
        while (sending() && !ShuttingDown())
            vcl::WaitUntil([&] { return !sending() || ShuttingDown(); }, 1000);
    }
    // A shutdown during the loop returns without writing an outcome or reconnecting.
    if (ShuttingDown())
        return;
    if (errors) {
        if (host_)
            host_->AddWarning(LoadLangString(kConnectionErrorsWarning), false);
        mailbox.WriteProgress("Connection error", vcl::Now(), true);
    } else {
        mailbox.WriteProgress("Completed send to all locations...", vcl::Now(), false);
    }
    // The earlier connection is restored only if its location still has a tree node.
    if (!before.isEmpty() && Neighbours.Explorer)
        if (QTreeWidgetItem* node = Neighbours.Explorer->FindLocationNode(before)) {
            SelectedLocationNode = node;
            if (Neighbours.ExplorerReplies)
                Neighbours.ExplorerReplies->ConnectLocation({}, false);
        }
}

// A refused file is logged. A missing one is created empty, and a failure to create it throws. A
// usable one loads its daily send setting into the preferences dialog, keeping the dialog's time
// when the file gives none.
void TTagUserForm::ReadAutomationFile(const QString& programFolder)
{
    const TAutomationMailbox mailbox(TAutomationMailbox::PathFor(programFolder));
    QString reason;
    const TAutomationMailbox::FileState state = mailbox.Check(&reason);
    if (state == TAutomationMailbox::FileState::Refused) {
        LogMailboxRefusal(reason); // named once: the mailbox's checks do not name it again
        return;
    }
    if (state == TAutomationMailbox::FileState::Missing) {
        QString error;
        if (!mailbox.CreateIfMissing(&error))
            throw std::runtime_error(QString("autoCmds.ini: %1").arg(error).toStdString());
        return; // an empty file holds no automation settings
    }
    PreferencesDialogServices* dialog = Neighbours.PreferencesDialog;
    const std::optional<TAutomationMailbox::DailySend> daily = mailbox.ReadDailySend();
    if (!dialog || !daily)
        return;
    dialog->SetAutoSend(daily->Enabled, daily->SendTime.value_or(dialog->AutoSendTime()));
}

// Returns the mailbox's result so the caller can report a failed write.
bool TTagUserForm::WriteDailySend(const QString& programFolder, bool enabled, const QTime& time)
{
    return TAutomationMailbox(TAutomationMailbox::PathFor(programFolder)).WriteDailySend(enabled, time);
}
