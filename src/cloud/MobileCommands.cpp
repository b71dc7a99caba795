// The mobile-command poll: every tick reads the rows of the account's mobile devices and carries out
// the first command it may (a connect request besides), answers the device in its row, then sends the
// heartbeat every 22nd tick and refreshes the devices' lockdown state. Each request's reply goes on with
// the tick on the interface thread, and a tick answers a bounded number of devices with at most one
// location connect. Rows are outside input: the device rows the poll cannot use are refused with one
// line for the list and the next device is looked at.
#include "cloud/CloudDB.h"
#include "cloud/MobileEntries.h"
#include "cloud/MobilePoll.h"
#include "cloud/WebDataModule.h"

#include "data/DataModule.h"
#include "services/CardHolderServices.h"
#include "services/ExplorerReplyServices.h"
#include "services/ExplorerServices.h"
#include "services/MainFormState.h"
#include "services/MainShell.h"
#include "services/NeighbourServices.h"
#include "services/SiteTreeNodes.h"

#include "platform/ads/Query.h"
#include "platform/vcl/Timer.h"

#include <QLabel>
#include <QThreadPool>
#include <QTimer>
#include <QTreeWidgetItem>

using cloud::CloudEntry;
using cloud::ResourcePath;

namespace {

const QStringList kDeviceFields { "MobID", "MobName", "LocConnect", "LDCmd", "DoorState", "DoorExe", "SendCards",
    "UserChange", "PhotoChange", "LocationChange" };
const QString kDeviceListPath = ResourcePath("mobileDevices", {}, true, cloud::Query({ { "range", "all" } }));
const QString kCustomersPath = ResourcePath("customers", {}, true);

cloud::Fields HeartbeatFields(const QDateTime& now)
{
    return { { "TalvexServer", "Online" }, { "QVServerTick", cloud::DosDateTimeText(now) },
        { "ServerDateTime", cloud::CloudDateTime(now) } };
}

} // namespace

QThreadPool& TfrmCloudDB::PhotoTasks()
{
    if (!photoTasks_)
        photoTasks_ = std::make_unique<QThreadPool>();
    return *photoTasks_;
}

namespace cloud {

bool PollRequest::await_suspend(std::coroutine_handle<> step)
{
    if (!*connected_)
        return false;
    if (!wdm_) {
        reply_ = { false, 0, {}, {}, QStringLiteral("no web data module") };
        return false;
    }
    sent_ = true;
    QElapsedTimer* pace = pace_;
    wdm_->Start(request_, receiver_, [this, step, pace](const CloudReply& reply) {
        reply_ = reply;
        pace->restart();
        step.resume();
    });
    return true;
}

CloudReply PollRequest::await_resume()
{
    if (!*connected_ && !(sent_ && finishesCommand_))
        throw CloudWentOffline();
    if (mustAnswer_ && !reply_.Answered)
        throw CloudUnreachable();
    return std::move(reply_);
}

void PollPause::await_suspend(std::coroutine_handle<> step)
{
    QElapsedTimer* pace = pace_;
    QTimer::singleShot(0, receiver_, [step, pace] {
        pace->restart();
        step.resume();
    });
}

} // namespace cloud

cloud::PollRequest TfrmCloudDB::Ask(
    const QByteArray& method, const QString& path, const cloud::Fields& fields, bool mustAnswer, qsizetype maxReplyBytes)
{
    return { wdm_.get(), this, { method, path, fields, {}, maxReplyBytes }, mustAnswer, &pollPace_, &CloudConnected };
}

cloud::PollRequest TfrmCloudDB::AnswerDevice(int id, const cloud::Fields& fields)
{
    cloud::PollRequest answer = Ask("PUT", ResourcePath("mobileDevices", { QString::number(id) }, false), fields, true);
    answer.FinishesCommand();
    return answer;
}

cloud::PollPause TfrmCloudDB::Pace() { return { this, &pollPace_, &CloudConnected }; }

void TfrmCloudDB::Audit(const QString& text, const QString& id)
{
    Line(text);
    if (DM)
        try {
            DM->LogActivity(text + " [MobID " + id + "]");
        } catch (const std::exception&) {
            Line("The activity log could not be written.");
        }
}

void TfrmCloudDB::LineOnce(const QByteArray& key, const QString& text)
{
    if (linesGiven_.contains(key))
        return;
    if (linesGiven_.size() >= kMaxLinesRemembered)
        linesGiven_.clear();
    linesGiven_.insert(key);
    Line(text);
}

void TfrmCloudDB::ReportRefusals(const QString& kind, const cloud::Refusals& refused, const QString& listFailure)
{
    QString line;
    if (!listFailure.isEmpty())
        line = "Mobile " + kind + " list refused: " + listFailure + '.';
    else if (refused.Count == 1)
        line = "Mobile " + kind + " entry refused: " + refused.First + '.';
    else if (refused.Count > 1)
        line = "Mobile " + kind + " entries refused: " + QString::number(refused.Count) + ", the first: " + refused.First
            + '.';
    // The same line again (the same list, tick after tick) is not repeated.
    QString& last = lastRefusal_[kind];
    if (line != last && !line.isEmpty())
        Line(line);
    last = line;
}

void TfrmCloudDB::tmrCheckMobileCmdsTimer()
{
    // A tick while the last one is still out (a reply not in yet, or still carried out) is skipped.
    if (pollBusy_ || !IsCloudConnected() || !wdm_)
        return;
    pollBusy_ = true;
    pollPace_.start();
    pollTick_ = std::make_unique<cloud::PollStep<void>>(RunPollTick());
    pollTick_->Begin();
}

cloud::PollStep<void> TfrmCloudDB::RunPollTick()
{
    bool answered = false;
    try {
        // The list is waited for off this thread: a silent or slow service leaves the window answering.
        auto listRequest = Ask("GET", kDeviceListPath, cloud::Fields(), true, cloud::kMaxListReplyBytes);
        cloud::CloudReply list = co_await listRequest;
        auto commands = CarryOutDeviceCommands(std::move(list));
        co_await commands;
        // The heartbeat keeps its period whether or not it is answered.
        if (HeartbeatTicks++ > 20) {
            HeartbeatTicks = 0;
            const QDateTime now = Now();
            auto heartbeat = Ask("PUT", kCustomersPath, HeartbeatFields(now), true);
            co_await heartbeat;
        }
        // The lockdown state goes to the devices; a state nothing took counts as a tick nothing answered.
        struct Refreshed {
            TfrmCloudDB* form;
            QString state;
            bool answered = true, pending = true, suspended = false;
            bool await_ready() const noexcept { return false; }
            bool await_suspend(std::coroutine_handle<> step)
            {
                form->FlagLockdown(state, [this, step](bool ok) {
                    answered = ok;
                    pending = false;
                    if (suspended) {
                        form->pollPace_.restart();
                        step.resume();
                    }
                });
                suspended = pending;
                return pending;
            }
            void await_resume() const
            {
                if (!answered)
                    throw cloud::CloudUnreachable();
            }
        };
        // A tick that ends disconnected tells the devices nothing more.
        if (CloudConnected) {
            Refreshed refreshed { this, LockdownStateText() };
            co_await refreshed;
        }
        answered = true;
    } catch (const cloud::CloudWentOffline&) {
        // Nothing to report: the poll stopped with the connection.
        answered = true;
    } catch (const std::exception&) {
        Line("Cloud connectivity error, check internet connection.");
    }
    // After a tick nothing answered the poll waits longer each time, up to kMaxPollBackoffMs.
    pollFailures_ = answered ? 0 : qMin(pollFailures_ + 1, 16);
    const int interval = answered ? kMobilePollMs : qMin(kMobilePollMs << qMin(pollFailures_, 10), kMaxPollBackoffMs);
    if (tmrCheckMobileCmds->Interval() != interval)
        tmrCheckMobileCmds->SetInterval(interval);
    pollBusy_ = false;
}

cloud::PollStep<void> TfrmCloudDB::CarryOutDeviceCommands(cloud::CloudReply list)
{
    // The status of the answers is not looked at: a list that is not "200 OK" has no devices.
    if (list.StatusCode != 200)
        co_return;
    QString failure;
    std::optional<cloud::EntryList> devices = cloud::ReadEntryList(list, kDeviceFields, failure);
    list.Body.clear();
    if (!devices) {
        ReportRefusals("device", cloud::Refusals(), failure);
        co_return;
    }
    cloud::Refusals refused;
    refused.Add(devices->FirstRefusal, devices->RefusedCount);
    QList<int> ids(devices->Entries.size(), -1);
    for (qsizetype n = 0; n < ids.size(); ++n) {
        const QString text = devices->Entries[n].Value("MobID");
        if (const std::optional<int> id = cloud::DeviceIdText(text))
            ids[n] = *id;
        else
            refused.Add("MobID '" + text + "' is no device number");
    }
    ReportRefusals("device", refused);
    TickBudget budget;
    for (qsizetype n = 0; n < ids.size(); ++n) {
        if (ids[n] < 0)
            continue;
        auto pause = Pace();
        co_await pause;
        auto handled = HandleDevice(devices->Entries[n], ids[n], budget);
        const DeviceOutcome outcome = co_await handled;
        if (outcome == DeviceOutcome::EndOfPass)
            break;
    }
}

cloud::PollStep<void> TfrmCloudDB::ConnectRequest(const CloudEntry& device, int id, QTreeWidgetItem* node)
{
    const QString wanted = device.Value("LocConnect").trimmed();
    if (node && Neighbours.ExplorerReplies) {
        SelectedLocationNode = node;
        TMainFormState& state = shell_.RunState();
        const bool unattended = state.Unattended;
        state.Unattended = true;
        Neighbours.ExplorerReplies->ConnectLocation(QString(), false);
        state.Unattended = unattended;
    }
    // Done only when the location asked for is the one connected now.
    const bool connected = ConnectedLocationNode && !wanted.isEmpty()
        && ConnectedLocationName().trimmed().compare(wanted, Qt::CaseInsensitive) == 0;
    auto answer = AnswerDevice(id, cloud::Field("LocConnect", connected ? QString() : QStringLiteral("2")));
    co_await answer;
    Audit((connected ? "Location '" + wanted + "' connected by mobile device '"
                     : "Location '" + wanted + "' could not be connected for mobile device '")
            + device.Value("MobName") + "'.",
        QString::number(id));
}

cloud::PollStep<TfrmCloudDB::DeviceOutcome> TfrmCloudDB::HandleDevice(const CloudEntry& device, int id, TickBudget& budget)
{
    const QString name = device.Value("MobName"), idText = QString::number(id);
    const QString connect = device.Value("LocConnect");
    // "2" is the poll's own answer to a request it could not carry out, not a location name.
    if (!connect.isEmpty() && connect != "::Error" && connect != "2") {
        // Devices past the tick's answers, or a second location connect, wait for the next tick.
        if (budget.answers >= kMaxDeviceAnswersPerTick)
            co_return DeviceOutcome::EndOfPass;
        QTreeWidgetItem* node = Neighbours.Explorer ? Neighbours.Explorer->FindLocationNode(connect.trimmed()) : nullptr;
        if (node && budget.connected)
            co_return DeviceOutcome::EndOfPass;
        budget.connected = budget.connected || node;
        ++budget.answers;
        auto connectStep = ConnectRequest(device, id, node);
        co_await connectStep;
    }

    const QString lockdown = device.Value("LDCmd");
    if (lockdown == "Start" || lockdown == "Stop") {
        if (!ConnectedLocationNode)
            co_return DeviceOutcome::NextDevice;
        const bool start = lockdown == "Start";
        auto answer
            = AnswerDevice(id, cloud::Field("LDCmd", start ? QStringLiteral("Starting") : QStringLiteral("Stopping")));
        co_await answer;
        if (start)
            actStartLockdownExecute();
        else
            actCancelLockdownExecute();
        Audit((start ? "Lockdown started by mobile device '" : "Lockdown cancelled by mobile device '") + name + "'.",
            idText);
        co_return DeviceOutcome::EndOfPass;
    }

    QString reader;
    if (const std::optional<int> command = cloud::ParseDoorText(device.Value("DoorState"), reader)) {
        // A door command not armed concerns this device alone.
        if (!ConnectedLocationNode || device.Value("DoorExe") != "1")
            co_return DeviceOutcome::NextDevice;
        const bool done = MobileSetDoorMode(*command, reader);
        auto answer = AnswerDevice(
            id, cloud::Field("DoorState", done ? QStringLiteral("Done") : QStringLiteral("Error")) + cloud::Field("DoorExe", "0"));
        co_await answer;
        Audit(QLatin1String(cloud::kDoorCommands[*command].LineStart) + reader + "' by mobile device '" + name + "'.",
            idText);
        co_return DeviceOutcome::EndOfPass;
    }

    if (device.Value("SendCards") == "Send") {
        if (!ConnectedLocationNode || !shell_.IsCommIdle() || !Neighbours.CardHolders)
            co_return DeviceOutcome::NextDevice;
        Label2->setText("Got send cards full command");
        SendCardsDeviceId = id;
        Line("Mobile card send started from mobile device '" + name);
        auto answer = AnswerDevice(id, cloud::Field("SendCards", "Sending"));
        co_await answer;
        Neighbours.CardHolders->StartAutoCardSend();
        Audit("Card send started by mobile device '" + name + "'.", idText);
        co_return DeviceOutcome::EndOfPass;
    }

    const QString userChange = device.Value("UserChange");
    if (userChange == "Insert" || userChange == "Delete" || userChange == "Update") {
        auto batch = UserBatch(device, id, userChange);
        co_await batch;
        co_return DeviceOutcome::EndOfPass;
    }
    if (device.Value("LocationChange") == "Update") {
        auto batch = LocationBatch(device, id);
        co_await batch;
        co_return DeviceOutcome::EndOfPass;
    }
    co_return DeviceOutcome::NextDevice;
}

bool TfrmCloudDB::MobileSetDoorMode(int command, const QString& reader)
{
    if (!ConnectedLocationNode || !DM || command < 0 || command > 4 || reader.isEmpty())
        return false;
    ads::TAdsQuery readers(DM->TalvexConnection,
        "SELECT COM_HANDEL, NODE_ID FROM [READERS.DBF] WHERE (UPPER(LOCATION) = UPPER(?)) AND "
        "(UPPER(READER_ID) = UPPER(?));");
    readers.SetParams({ ConnectedLocationName().trimmed(), reader });
    readers.Open();
    if (readers.Eof())
        return false;
    const int port = int(readers.FieldByName("COM_HANDEL").AsInteger());
    const int node = int(readers.FieldByName("NODE_ID").AsInteger());
    if (TxSetDoorMode)
        TxSetDoorMode(port, node, cloud::kDoorCommands[command].Mode);
    if (TxRequestStatus)
        TxRequestStatus(port, node);
    return true;
}
