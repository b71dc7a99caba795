// The mobile-command poll: every tick reads the rows of the account's mobile devices and carries out
// the first command it may (a connect request besides), answers the device in its row, then sends the
// heartbeat every 22nd tick and refreshes the devices' lockdown state. Rows are outside input: a
// device row the poll cannot use is refused with one line and the next device is looked at.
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
#include <QTreeWidgetItem>

using cloud::CloudEntry;
using cloud::ResourcePath;

namespace {

const QStringList kDeviceFields { "MobID", "MobName", "LocConnect", "LDCmd", "DoorState", "DoorExe", "SendCards",
    "UserChange", "PhotoChange", "LocationChange" };

} // namespace

QThreadPool& TfrmCloudDB::PhotoTasks()
{
    if (!photoTasks_)
        photoTasks_ = std::make_unique<QThreadPool>();
    return *photoTasks_;
}

cloud::CloudReply TfrmCloudDB::MustAnswer(const QByteArray& method, const QString& path, const cloud::Fields& fields)
{
    cloud::CloudReply reply = Send(method, path, fields);
    if (!reply.Answered)
        throw cloud::CloudUnreachable();
    return reply;
}

void TfrmCloudDB::AnswerDevice(int id, const cloud::Fields& fields)
{
    MustAnswer("PUT", ResourcePath("mobileDevices", { QString::number(id) }, false), fields);
}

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
    if (refusedSeen_.contains(key))
        return;
    refusedSeen_.insert(key);
    Line(text);
}

void TfrmCloudDB::RefuseOnce(const QByteArray& key, const QString& what, const QString& reason)
{
    LineOnce(key, "Mobile " + what + " refused: " + reason + '.');
}

void TfrmCloudDB::tmrCheckMobileCmdsTimer()
{
    // A tick while the last one is still out (its list not in yet, or still carried out) is skipped.
    if (pollBusy_ || !IsCloudConnected() || !wdm_)
        return;
    pollBusy_ = true;
    cloud::CloudRequest list { "GET", ResourcePath("mobileDevices", {}, true, cloud::Query({ { "range", "all" } })),
        {}, {}, cloud::kMaxListReplyBytes };
    // The list is waited for off this thread: a silent or slow service leaves the window answering.
    wdm_->Start(list, this, [this](const cloud::CloudReply& reply) { MobileListArrived(reply); });
}

void TfrmCloudDB::MobileListArrived(const cloud::CloudReply& list)
{
    bool answered = false;
    try {
        if (!list.Answered)
            throw cloud::CloudUnreachable();
        QString failure;
        std::optional<cloud::EntryList> devices;
        if (list.StatusCode == 200)
            devices = cloud::ReadEntryList(list.Body, kDeviceFields, failure);
        if (list.StatusCode == 200 && !devices) {
            RefuseOnce("device list " + failure.toUtf8(), "device list", failure);
        } else if (devices) {
            refusedSeen_.removeIf([](const QByteArray& key) { return key.startsWith("device list "); });
            for (const auto& [key, reason] : devices->Refused)
                RefuseOnce(key, "device entry", reason);
            for (const CloudEntry& device : devices->Entries) {
                const std::optional<int> id = cloud::DeviceIdText(device.Value("MobID"));
                if (!id) {
                    RefuseOnce(device.Value("MobID").toUtf8() + "\x01id", "device entry",
                        "MobID '" + device.Value("MobID") + "' is no device number");
                    continue;
                }
                if (HandleDevice(device, *id) == DeviceOutcome::EndOfPass)
                    break;
            }
        }
        if (HeartbeatTicks++ > 20) {
            SendHeartbeat();
            HeartbeatTicks = 0;
        }
        actRefreshLockdownStatusExecute();
        answered = true;
    } catch (const std::exception&) {
        Line("Cloud connectivity error, check internet connection.");
    }
    // After a request nothing answered the poll waits longer each time, up to kMaxPollBackoffMs.
    pollFailures_ = answered ? 0 : qMin(pollFailures_ + 1, 16);
    const int interval = answered ? kMobilePollMs : qMin(kMobilePollMs << qMin(pollFailures_, 10), kMaxPollBackoffMs);
    if (tmrCheckMobileCmds->Interval() != interval)
        tmrCheckMobileCmds->SetInterval(interval);
    pollBusy_ = false;
}

void TfrmCloudDB::SendHeartbeat()
{
    const QDateTime now = Now();
    MustAnswer("PUT", ResourcePath("customers", {}, true),
        { { "TalvexServer", "Online" }, { "QVServerTick", cloud::DosDateTimeText(now) },
            { "ServerDateTime", cloud::CloudDateTime(now) } });
}

TfrmCloudDB::DeviceOutcome TfrmCloudDB::ConnectRequest(const CloudEntry& device, int id)
{
    const QString wanted = device.Value("LocConnect").trimmed();
    QTreeWidgetItem* node = Neighbours.Explorer ? Neighbours.Explorer->FindLocationNode(wanted) : nullptr;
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
    AnswerDevice(id, { { "LocConnect", connected ? QString() : QStringLiteral("2") } });
    Audit((connected ? "Location '" + wanted + "' connected by mobile device '"
                     : "Location '" + wanted + "' could not be connected for mobile device '")
            + device.Value("MobName") + "'.",
        QString::number(id));
    return DeviceOutcome::NextDevice;
}

TfrmCloudDB::DeviceOutcome TfrmCloudDB::HandleDevice(const CloudEntry& device, int id)
{
    const QString name = device.Value("MobName"), idText = QString::number(id);
    const QString connect = device.Value("LocConnect");
    // "2" is the poll's own answer to a request it could not carry out, not a location name.
    if (!connect.isEmpty() && connect != "::Error" && connect != "2")
        ConnectRequest(device, id);

    const QString lockdown = device.Value("LDCmd");
    if (lockdown == "Start" || lockdown == "Stop") {
        if (!ConnectedLocationNode)
            return DeviceOutcome::NextDevice;
        const bool start = lockdown == "Start";
        AnswerDevice(id, { { "LDCmd", start ? QStringLiteral("Starting") : QStringLiteral("Stopping") } });
        if (start)
            actStartLockdownExecute();
        else
            actCancelLockdownExecute();
        Audit((start ? "Lockdown started by mobile device '" : "Lockdown cancelled by mobile device '") + name + "'.",
            idText);
        return DeviceOutcome::EndOfPass;
    }

    QString reader;
    if (const std::optional<int> command = cloud::ParseDoorText(device.Value("DoorState"), reader)) {
        // A door command not armed concerns this device alone.
        if (!ConnectedLocationNode || device.Value("DoorExe") != "1")
            return DeviceOutcome::NextDevice;
        const bool done = MobileSetDoorMode(*command, reader);
        AnswerDevice(id, { { "DoorState", done ? QStringLiteral("Done") : QStringLiteral("Error") }, { "DoorExe", "0" } });
        Audit(QLatin1String(cloud::kDoorCommands[*command].LineStart) + reader + "' by mobile device '" + name + "'.",
            idText);
        return DeviceOutcome::EndOfPass;
    }

    if (device.Value("SendCards") == "Send") {
        if (!ConnectedLocationNode || !shell_.IsCommIdle() || !Neighbours.CardHolders)
            return DeviceOutcome::NextDevice;
        Label2->setText("Got send cards full command");
        SendCardsDeviceId = id;
        Line("Mobile card send started from mobile device '" + name);
        AnswerDevice(id, { { "SendCards", "Sending" } });
        Neighbours.CardHolders->StartAutoCardSend();
        Audit("Card send started by mobile device '" + name + "'.", idText);
        return DeviceOutcome::EndOfPass;
    }

    const QString userChange = device.Value("UserChange");
    if (userChange == "Insert" || userChange == "Delete" || userChange == "Update") {
        UserBatch(device, id, userChange);
        return DeviceOutcome::EndOfPass;
    }
    if (device.Value("LocationChange") == "Update") {
        LocationBatch(device, id);
        return DeviceOutcome::EndOfPass;
    }
    return DeviceOutcome::NextDevice;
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
