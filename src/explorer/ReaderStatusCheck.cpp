// Which readers answer: the status check that asks, one at a time, every reader of the connected location
// the PC has not heard from since the last check; the device-status reports the panels send; the one
// operation that marks a reader answering or not. And the 12-second housekeeping of tmr1Min: the check's
// schedule, the card-holder count, the database's liveness and the lockdown defaults.
#include "explorer/ExplForm.h"

#include "comm/MessageTypes.h"
#include "comm/TransactionTypes.h"
#include "comm/TQVProtocolForm.h"
#include "data/DataModule.h"
#include "data/DefaultRows.h"
#include "data/LocationFilter.h"
#include "services/CardHolderServices.h"
#include "services/CloudServices.h"
#include "services/MainFormState.h"
#include "services/NeighbourServices.h"
#include "services/NodeTables.h"
#include "services/SiteTreeNodes.h"
#include "services/TransactionServices.h"
#include "texts/LangStrings.h"

#include "platform/ads/AdsError.h"
#include "platform/ads/Table.h"
#include "platform/vcl/Clock.h"
#include "platform/vcl/Timer.h"

#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <algorithm>

namespace {
constexpr int OfflineWarningText = 175; // "One or more readers were offline!"
constexpr int CheckReplyMs = 4000;
constexpr int LastStatusRepeat = 4;
constexpr int TicksPerMinute = 5;
constexpr int UserCountEveryTicks = 5;
// Device-status report: entry count at [2], panel serial text at [4..13], entries of two bytes from [14].
constexpr int StatusEntriesAt = 14;
constexpr int PanelSerialAt = 4;
constexpr int PanelSerialWidth = 10;
constexpr char EveryPanelSerial[] = "0000000";

int LowByte(const QTreeWidgetItem* node)
{
    return NodeDataValue(node) & 0xFF;
}

bool IsOdd(int image)
{
    return image % 2 != 0;
}

} // namespace

// ---- tmr1Min ----

void TQVExplForm::tmr1MinTimer()
{
    if (!DM)
        return;
    const int interval = shell_.ReaderCheckInterval();
    if (shell_.IsCommIdle() && interval != 0 && ConnectedLocationNode && !StatusCheckRunning) {
        if (++CheckTickCount >= interval * TicksPerMinute) {
            btnCheckRdrsClick();
            CheckTickCount = 0;
        }
    }
    if (++UserCountTicks >= UserCountEveryTicks) {
        UserCountTicks = 0;
        if (Neighbours.CardHolders)
            Neighbours.CardHolders->RefreshUserCount();
    }
    if (DM->TalvexConnection.IsAlive()) {
        state_.DatabaseRetryCount = 0;
        // A lease another workstation took over (this one had stopped renewing it) is not driven further.
        if (ConnectedLocationNode && !Lease().Renew(ConnectedLocationNode->text(0))) {
            DisconnectLocation(false);
            return;
        }
        if (!state_.LockdownDefaultsSent)
            SendLockdownDefaults();
        return;
    }
    shell_.DatabaseConnectionFailed(QString());
}

// ---- The status check ----

void TQVExplForm::SendStatusRequest()
{
    const ReaderPollEntry& entry = ReaderPollList[ReaderPollIndex];
    if (engine_)
        engine_->TxRequestStatusSN(static_cast<comm::PortHandle>(entry.port), static_cast<std::uint8_t>(entry.node),
            entry.serialNumber.toStdString());
}

int TQVExplForm::NextSilentEntry(int from) const
{
    for (int i = from; i < ReaderPollCount; ++i) {
        const ReaderPollEntry& entry = ReaderPollList[i];
        if (entry.port != 0 && entry.node != 0 && !NodeHeardFrom.Get(entry.port, entry.node))
            return i;
    }
    return ReaderPollCount;
}

void TQVExplForm::btnCheckRdrsClick()
{
    TmrCheckActiveEvent->SetEnabled(false);
    ReaderPollList.clear();
    {
        ads::TAdsTable readers(DM->TalvexConnection, "readers.dbf");
        readers.SetIndexName("rdrlr");
        readers.SetFilter(kLocationFilter, { ConnectedLocationName() });
        readers.SetFiltered(true);
        readers.Open();
        // Every reader with an open link is asked, however many the location has.
        for (readers.First(); !readers.Eof(); readers.Next()) {
            const int port = static_cast<int>(readers.FieldByName("COM_HANDEL").AsInteger());
            if (port == 0)
                continue;
            ReaderPollEntry entry;
            entry.node = static_cast<int>(readers.FieldByName("NODE_ID").AsInteger());
            entry.port = port;
            entry.readerName = readers.FieldByName("READER_ID").AsString();
            entry.serialNumber = readers.FieldByName("SERIAL_NUM").AsString().trimmed();
            entry.model = static_cast<int>(readers.FieldByName("RDR_TYPE").AsInteger());
            entry.panelSerial = readers.FieldByName("PANEL_SN").AsString().trimmed();
            entry.answering = readers.FieldByName("COMM_OK").AsBool();
            ReaderPollList.append(entry);
        }
    }
    ReaderPollCount = static_cast<int>(ReaderPollList.size());
    const int first = NextSilentEntry(0);
    if (first >= ReaderPollCount) {
        ClearNodeHeardFrom();
        return;
    }
    PollRetryCount = 0;
    ReaderPollIndex = first;
    TmrCheckActiveEvent->SetInterval(CheckReplyMs);
    TmrCheckActiveEvent->SetEnabled(true);
    SendStatusRequest();
    StatusCheckRunning = true;
}

void TQVExplForm::TmrCheckActiveEventTimer()
{
    if (!shell_.IsCommIdle())
        return;
    if (ReaderPollIndex >= ReaderPollCount || PollRetryCount >= LastStatusRepeat
        || ReaderPollList[ReaderPollIndex].node == 0) {
        PollNextReaderStatus(nullptr, 0);
        return;
    }
    ++PollRetryCount;
    TmrCheckActiveEvent->SetInterval(PollRetryCount * CheckReplyMs + CheckReplyMs);
    TmrCheckActiveEvent->SetEnabled(true);
    CheckTickCount = 0;
    SendStatusRequest();
}

void TQVExplForm::PollNextReaderStatus(const std::uint8_t* m, int)
{
    TmrCheckActiveEvent->SetEnabled(false);
    CheckTickCount = 0;
    if (ReaderPollIndex >= ReaderPollCount) {
        StatusCheckRunning = false;
        return;
    }
    const ReaderPollEntry entry = ReaderPollList[ReaderPollIndex];
    if (m && m[1] != entry.node) {
        TmrCheckActiveEvent->SetEnabled(true);
        return;
    }
    const QString location = ConnectedLocationName();
    if (m) {
        if (!entry.answering && FindReaderRecord(entry.readerName, location))
            SetReaderOnline(entry.readerName, entry.node, true);
    } else if (entry.answering && FindReaderRecord(entry.readerName, location)) {
        SetReaderOnline(entry.readerName, entry.node, false);
    }
    if (!shell_.IsCommIdle()) {
        // Abandoned: the next interval starts a new check.
        ClearNodeHeardFrom();
        StatusCheckRunning = false;
        return;
    }
    PollRetryCount = 0;
    TmrCheckActiveEvent->SetInterval(CheckReplyMs);
    TmrCheckActiveEvent->SetEnabled(false);
    ReaderPollIndex = NextSilentEntry(ReaderPollIndex + 1);
    if (ReaderPollIndex >= ReaderPollCount) {
        StatusCheckRunning = false;
        FillListView(SelectedTreeNode);
        ClearNodeHeardFrom();
        return;
    }
    SendStatusRequest();
    TmrCheckActiveEvent->SetEnabled(true);
}

// ---- Marking a reader ----

void TQVExplForm::SetReaderOnline(const QString& reader, int node, bool online)
{
    if (!online)
        shell_.AddWarning(LoadLangString(OfflineWarningText), false);
    ads::TAdsTable& readers = DM->ApllReaders;
    if (!readers.Active() || readers.Eof() || readers.FieldByName("COMM_OK").AsBool() == online)
        return;
    try {
        readers.Edit();
        readers.FieldByName("COMM_OK").SetBool(online);
        if (!online) {
            readers.FieldByName("PC_LOGIN").SetBool(false);
            NodeLoggedIn.Set(static_cast<int>(readers.FieldByName("COM_HANDEL").AsInteger()), node, false);
        }
        readers.Post();
    } catch (const ads::EAdsDatabaseError&) {
        readers.Cancel();
        return;
    }
    const bool loggedIn = readers.FieldByName("PC_LOGIN").AsBool();
    if (shell_.MobileAccessEnabled() && Neighbours.Cloud)
        Neighbours.Cloud->CloudUpdateReaderConnection(reader, readers.FieldByName("LOCATION").AsString(), loggedIn,
            online, static_cast<int>(readers.FieldByName("RDR_IMG").AsInteger()));

    const auto mark = [&](QTreeWidgetItem* item) {
        const int image = ExplorerNodeKind(item);
        if (!online && !IsOdd(image)) {
            SetExplorerNodeKind(item, image + 1);
            SetNodeStateImage(item, NotAnsweringStateImage);
        } else if (online && IsOdd(image)) {
            SetExplorerNodeKind(item, image - 1);
            SetNodeStateImage(item, loggedIn ? LoggedInStateImage : NoStateImage);
        }
    };
    QTreeWidget* tree = shell_.SiteTree();
    QTreeWidgetItem* root = tree ? tree->topLevelItem(0) : nullptr;
    QTreeWidgetItem* locationNode = nullptr;
    for (int i = 0; root && i < root->childCount() && !locationNode; ++i)
        if (root->child(i)->text(0) == ConnectedLocationName())
            locationNode = root->child(i);
    if (locationNode) {
        tree->setUpdatesEnabled(false);
        for (int g = 0; g < locationNode->childCount(); ++g) {
            QTreeWidgetItem* group = locationNode->child(g);
            for (int r = 0; r < group->childCount(); ++r) {
                QTreeWidgetItem* child = group->child(r);
                if (child->text(0).trimmed() == reader.trimmed() && LowByte(child) == (node & 0xFF)) {
                    mark(child);
                    break;
                }
            }
        }
        tree->setUpdatesEnabled(true);
    }

    const int listed = ExplorerNodeKind(SelectedTreeNode);
    if (ListPageShown() && SelectedTreeNode
        && (listed == ReaderGroupNodeKind || listed == AccessGroupNodeKind || listed == ConnectionGroupNodeKind)) {
        if (QTreeWidgetItem* item = FindListItem(reader)) {
            mark(item);
            if (!online)
                SetNodeStateImage(item, NotAnsweringStateImage);
            if (shell_.DetailsView()) {
                // Logged In, Serial Number, Version and Type stand side by side; a connection group's list
                // has no group column before them.
                const int loggedInColumn = listed == ConnectionGroupNodeKind ? 2 : 3;
                item->setText(loggedInColumn, loggedIn ? LoadLangString(161) : QString(" "));
                item->setText(loggedInColumn + 1, readers.FieldByName("SERIAL_NUM").AsString().trimmed());
                item->setText(loggedInColumn + 2, readers.FieldByName("RDR_VER").AsString().trimmed());
                item->setText(loggedInColumn + 3, readers.FieldByName("TYPE_STR").AsString().trimmed());
            }
        }
    }
    if (Neighbours.Transactions)
        Neighbours.Transactions->StorePcEvent(
            reader, node, online ? eventlog::CommunicationsRestored : eventlog::CommunicationsLost);
}

// ---- Device-status reports ----

bool TQVExplForm::HandlePanelStatusReply(int port, const std::uint8_t* m)
{
    const QString location = ConnectedLocationName();
    if (location.isEmpty())
        return false;
    // The serial text ends at its zero byte or at the field's end.
    QString panelSerial;
    for (int i = 0; i < PanelSerialWidth && m[PanelSerialAt + i] != 0; ++i)
        panelSerial += QChar(m[PanelSerialAt + i]);
    panelSerial = panelSerial.trimmed();
    const comm::LengthVerdict verdict = comm::MessageLengthRule([m](std::size_t k) { return m[k]; }, 16);
    const int length = verdict.kind == comm::LengthVerdict::Length ? static_cast<int>(verdict.length) : 0;
    // Entries end before the CRC.
    const int entries = std::min<int>(m[2], std::max(0, (length - 2 - StatusEntriesAt) / 2));

    struct Change {
        QString reader;
        int node;
        bool online;
    };
    QList<Change> changes;
    {
        ads::TAdsTable readers(DM->TalvexConnection, "readers.dbf");
        readers.SetIndexName("RDRTRNDLOC");
        readers.SetFilter(kLocationFilter, { location });
        readers.SetFiltered(true);
        readers.Open();
        for (int i = 0; i < entries; ++i) {
            const bool online = m[StatusEntriesAt + 2 * i] != 0;
            const int node = m[StatusEntriesAt + 2 * i + 1];
            if (!ValidBusNode(node))
                continue;
            for (readers.First(); !readers.Eof(); readers.Next()) {
                // Only a reader of this panel registered on the link the report came in on.
                if (readers.FieldByName("NODE_ID").AsInteger() != node
                    || readers.FieldByName("COM_HANDEL").AsInteger() != port
                    || readers.FieldByName("PANEL_SN").AsString().trimmed() != panelSerial)
                    continue;
                const bool answering = readers.FieldByName("COMM_OK").AsBool();
                if (online != answering)
                    changes.append({ readers.FieldByName("READER_ID").AsString(), node, online });
                break;
            }
        }
    }
    bool cameOnline = false;
    for (const Change& change : changes) {
        if (!FindReaderRecord(change.reader, location))
            continue;
        SetReaderOnline(change.reader, change.node, change.online);
        cameOnline = cameOnline || change.online;
    }
    return cameOnline;
}

// ---- Lockdown defaults ----

void TQVExplForm::SendLockdownDefaultsRecord(
    int level, quint16 overrideStart, quint16 overrideEnd, int groupNumber, qint32 signature)
{
    if (engine_)
        engine_->TxSetPanelConfig(comm::AllChannels, 0, EveryPanelSerial, static_cast<std::uint8_t>(level),
            overrideStart, overrideEnd, static_cast<std::uint8_t>(groupNumber), signature);
}

void TQVExplForm::SendLockdownDefaults()
{
    const QString location = ConnectedLocationName();
    ads::TAdsTable& locations = DM->ApllLocations;
    if (ConnectedLocationNode && FindLocationRecord(location) && locations.FieldByName("LD_ENBL").AsBool()) {
        const int level = static_cast<int>(locations.FieldByName("DEF_LD_MDE").AsInteger()) + 1;
        const auto overrideStart = static_cast<std::uint16_t>(locations.FieldByName("DEF_LD_ORS").AsInteger());
        const auto overrideEnd = static_cast<std::uint16_t>(locations.FieldByName("DEF_LD_ORE").AsInteger());
        const QString group = locations.FieldByName("DEF_LD_GRP").AsString().trimmed();
        if (!group.isEmpty()) {
            if (locations.FieldByName("SIGNATURE1").IsNull()) {
                try {
                    locations.Edit();
                    locations.FieldByName("SIGNATURE1").SetInteger(PackedFileDate(vcl::Now()));
                    locations.Post();
                } catch (const ads::EAdsDatabaseError&) {
                    locations.Cancel();
                }
            }
            const auto signature = static_cast<std::int32_t>(locations.FieldByName("SIGNATURE1").AsInteger());
            if (FindConnGroupRecord(group, location))
                SendLockdownDefaultsRecord(level, overrideStart, overrideEnd,
                    static_cast<int>(DM->ApllGroups.FieldByName("GRP_NODE").AsInteger()), signature);
        }
    }
    state_.LockdownDefaultsSent = true;
}
