// TfrmTransDb: the stored transaction reports and the live events the message pump hands over. Each
// is judged against what its reader delivered last, stored in one database transaction with the
// reader's event memory, and only then acknowledged by the pump; the cloud copy, the feed, the video
// line, the beep and the views follow the commit.
#include "eventlog/TransDb.h"

#include "eventlog/TransactionFeed.h"
#include "eventlog/TransactionForm.h"

#include "data/DataModule.h"
#include "services/CloudServices.h"
#include "services/ExplorerReplyServices.h"
#include "services/MainFormState.h"
#include "services/MainShell.h"
#include "services/NeighbourServices.h"
#include "services/VideoEventLinks.h"
#include "texts/LangStrings.h"

#include "comm/MessageTypes.h"
#include "platform/ads/AdsError.h"
#include "platform/ads/Connection.h"

#include <QDateTime>
#include <QLocale>
#include <array>

using eventlog::RecordVerdict;

namespace {

constexpr int TextTransations = 396;
constexpr int TextReaderFindFailure = 4203;
// This is the size of panelReaders and the bound on a multi-reader record's reader number. Records
// numbered at or above it are skipped.
constexpr int MultiReaderSlots = 20;
// An RDR_TYPE equal to this value selects the two-door handling, and any higher type selects the
// numbered reader slots. Anything lower stores every record under the sending reader.
constexpr int LpxPanel = 3;

QString Hex(const std::uint8_t* bytes, std::size_t count)
{
    // This gives lowercase hex, two characters per byte. It is the form in which report bodies and
    // event records are kept in the memory table and compared with it.
    return QByteArray(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(count)).toHex();
}

bool Refused(RecordVerdict verdict)
{
    // Only these two verdicts mean the record was not stored. Adjusted counts as stored.
    return verdict == RecordVerdict::RefusedType || verdict == RecordVerdict::RefusedDate;
}

// The reader's row in the event memory, found or appended (in the running transaction).
void SeekMemory(ads::TAdsTable& memory, const QString& location, const QString& group, int node, bool append)
{
    // FindKey uses the SEENKEY index that OpenStoreTables sets. If the key is not found and append
    // is false, the cursor is left wherever FindKey put it, so callers must check the row's fields
    // themselves.
    if (memory.FindKey({ location, group, node }) || !append)
        return;
    memory.Append();
    memory.FieldByName("LOCATION").SetString(location);
    memory.FieldByName("CONN_GROUP").SetString(group);
    memory.FieldByName("NODE_ID").SetInteger(node);
    // LAST_SEQ starts at -1 until the first live event writes its sequence.
    memory.FieldByName("LAST_SEQ").SetInteger(-1);
    memory.Post();
}

// The live table while a report is stored: its bound views and its automatic calculated fields are
// off, and both come back on every way out.
struct BulkStore {
    ads::TAdsTable& table;
    // The constructor and destructor pair keeps the live table's controls and calculated fields
    // switched back on even when an exception leaves the scope. The destructor always turns both
    // on, whatever their state was before.
    explicit BulkStore(ads::TAdsTable& t)
        : table(t)
    {
        table.DisableControls();
        table.SetAutoCalcFields(false);
    }
    ~BulkStore()
    {
        table.EnableControls();
        table.SetAutoCalcFields(true);
    }
    BulkStore(const BulkStore&) = delete;
    BulkStore& operator=(const BulkStore&) = delete;
};

} // namespace

TProgramClockFields& TfrmTransDb::Clock()
{
    // The neighbour's program clock is preferred. Without one, ownClock_ must be set.
    return Neighbours.ProgramClock ? *Neighbours.ProgramClock : *ownClock_;
}

QString TfrmTransDb::GroupOfPort(int port)
{
    // Port 0 never matches any slot, and an unmatched port gives an empty group name.
    for (const ConnectionSlot& slot : State().ConnectionSlots)
        if (slot.PortHandle == port && port != 0)
            return slot.GroupName;
    return {};
}

void TfrmTransDb::OpenStoreTables()
{
    // Tables are opened only if closed, so each intake call can run this step.
    for (ads::TAdsTable* table : { &DM->ApllTrans, &DM->ApllUsers, &DM->AdsTrnReaders })
        if (!table->Active())
            table->Open();
    if (!memory_.Active()) {
        memory_.Open();
        // The SEENKEY index is set right after opening, because SeekMemory's FindKey depends on
        // it.
        memory_.SetIndexName("SEENKEY");
    }
    if (!rows_.Active())
        rows_.Open();
}

bool TfrmTransDb::CommitRun()
{
    ads::TAdsConnection& connection = DM->TalvexConnection;
    // The hook can end the run before the commit, in which case it is rolled back, or after it, in
    // which case the commit stands. EndAfterAck lets this call succeed but makes the next intake
    // call fail.
    if (CommitHook && CommitHook(CommitSeam::BeforeCommit) == SeamAction::EndHere) {
        connection.Rollback();
        ended_ = true;
        return false;
    }
    connection.Commit();
    const SeamAction after = CommitHook ? CommitHook(CommitSeam::AfterCommit) : SeamAction::Continue;
    if (after == SeamAction::EndHere) {
        ended_ = true;
        return false;
    }
    endAfterAck_ = after == SeamAction::EndAfterAck;
    return true;
}

void TfrmTransDb::AbandonRun()
{
    ads::TAdsConnection& connection = DM->TalvexConnection;
    // The in/out changes and pending beep queued during the run are dropped along with the
    // rolled-back rows.
    if (connection.InTransaction())
        connection.Rollback();
    inOutChanges_.clear();
    beepPending_ = false;
}

void TfrmTransDb::StoreRefused(const QString& what, int node, const char* reason)
{
    shell_.AddNetMessage(
        QString("%1 of node %2 not stored: %3").arg(what).arg(node).arg(QString::fromLocal8Bit(reason)));
    shell_.DatabaseConnectionFailed(QString::fromLocal8Bit(reason));
}

void TfrmTransDb::NoteStored(std::vector<StoredRow>& rows)
{
    // The record number of the row just stored, its USER_ID and the count of in/out changes queued
    // so far are kept. This lets AfterCommit send each change before the row it came with.
    rows.push_back({ DM->ApllTrans.RecNo(), int(DM->ApllTrans.FieldByName("USER_ID").AsInteger()),
        inOutChanges_.size() });
}

void TfrmTransDb::AfterCommit(const std::vector<StoredRow>& rows)
{
    CloudServices* cloud = Neighbours.Cloud;
    if (shell_.MobileAccessEnabled() && cloud) {
        // Each event as it was stored: the card holder's in/out state first, then the transaction. The
        // mirror marks the row INCLOUD once the cloud took it.
        std::size_t inOutSent = 0;
        // inOutSent only moves forward, so each change is sent exactly once across all rows, and
        // any left over after the last row are sent at the end.
        const auto sendInOut = [&](std::size_t upTo) {
            for (; inOutSent < upTo && inOutSent < inOutChanges_.size(); ++inOutSent) {
                const InOutChange& change = inOutChanges_[inOutSent];
                cloud->CloudUpdateUserInOut(
                    change.card, change.location, change.inOut, change.date, change.time);
            }
        };
        // The row stored last is still the current one of the store's table: it is not read again.
        ads::TAdsDataSet& stored = DM->ApllTrans;
        for (const StoredRow& row : rows) {
            sendInOut(row.inOutUpTo);
            // A row that cannot be located in rows_ is not sent to the cloud.
            if (stored.RecNo() == row.recNo)
                cloud->CloudAddTransaction(stored);
            else if (rows_.GotoRecord(row.recNo))
                cloud->CloudAddTransaction(rows_);
        }
        sendInOut(inOutChanges_.size());
    }
    // The queue is cleared even when there is no cloud or mobile access is off, so the next run
    // starts empty.
    inOutChanges_.clear();

    TMainFormState& state = State();
    if (state.TransWriteOn && Feed && Feed->Connected()) {
        for (const StoredRow& row : rows) {
            if (!rows_.GotoRecord(row.recNo))
                continue;
            TransactionFeedRow feed;
            feed.Location = rows_.FieldByName("LOCATION").AsString();
            feed.ReaderId = rows_.FieldByName("READER_ID").AsString();
            // The date and the HOUR, MINUTE and SECOND fields are joined into one value; for
            // example, 14, 5 and 9 give 14:05:09.
            feed.DateTime = QDateTime(rows_.FieldByName("TRANSDATE").AsDate(),
                QTime(int(rows_.FieldByName("HOUR").AsInteger()),
                    int(rows_.FieldByName("MINUTE").AsInteger()),
                    int(rows_.FieldByName("SECOND").AsInteger())));
            feed.TransType = int(rows_.FieldByName("TRANS_TYPE").AsInteger());
            feed.StrTrans = rows_.FieldByName("STR_TRANS").AsString();
            feed.TransCat = int(rows_.FieldByName("TRANS_CAT").AsInteger());
            feed.UserId = int(rows_.FieldByName("USER_ID").AsInteger());
            feed.LastName = rows_.FieldByName("LASTNAME").AsString();
            feed.FirstName = rows_.FieldByName("FIRSTNAME").AsString();
            feed.UsrGrpId = rows_.FieldByName("USRGRP_ID").AsString();
            try {
                Feed->Append(feed);
            } catch (const std::exception& error) {
                // A failing feed must not stop the intake: it is taken as down and said so.
                Feed->MarkDown();
                shell_.AddNetMessage(
                    QString("Transaction feed stopped: %1").arg(QString::fromLocal8Bit(error.what())));
                // After the first failing append, the rest of this batch is not sent.
                break;
            }
        }
    }
    // There is at most one beep per committed run, however many events asked for one.
    if (beepPending_ && Beep)
        Beep();
    beepPending_ = false;
}

void TfrmTransDb::LogRefusals(const std::vector<Refusal>& refusals)
{
    for (const Refusal& refusal : refusals)
        LogUnknownTransaction(
            refusal.readerName, refusal.bytes.data(), static_cast<int>(refusal.bytes.size()));
}

void TfrmTransDb::ShowStatus(const QString& text)
{
    shell_.AddNetMessage(text);
}

void TfrmTransDb::StoreReportRecords(const eventlog::TransactionReportView& report, int port,
    const QString& location, std::vector<StoredRow>& rows, std::vector<Refusal>& refusals)
{
    ads::TAdsTable& readers = DM->AdsTrnReaders;
    const int node = report.node;
    struct Target {
        QString name;
        int node = 0;
    };
    int panelKind = 0;
    // If the reader is not found, panelKind stays 0 and every record is stored under the reporting
    // node with an empty reader name.
    Target single { {}, node };
    Target doors[2];
    std::array<Target, MultiReaderSlots> panelReaders {};
    qint64 panelRow = 0;

    if (!FindTransReader(port, node, location)) {
        // Kept under its node: a panel forgets what it has been acknowledged.
        ShowStatus("Error: Could not find reader from node in transaction report");
        shell_.AddWarning(LoadLangString(TextReaderFindFailure), false);
    } else {
        panelKind = int(readers.FieldByName("RDR_TYPE").AsInteger());
        // The sender's row is remembered so that each record's store starts from it. The panel
        // scan uses a separate table, so it does not move this cursor.
        panelRow = readers.RecNo();
        single.name = readers.FieldByName("READER_ID").AsString().trimmed();
        // Every door and slot points to the sender until a matching reader row replaces it.
        doors[0] = doors[1] = single;
        panelReaders.fill(single);
        if (panelKind >= LpxPanel) {
            // The panel's other readers: rows of this location on the same link, by the serial number's
            // prefix up to its first "-" (the two doors of a QV-LPX) or by the panel's serial number (a
            // multi-reader panel). A reader without that number is a panel of its own, so nothing of
            // another reader is ever taken for it; a record whose reader has no row stays with the sender.
            const QString serial = readers.FieldByName("SERIAL_NUM").AsString().trimmed();
            const QString panelSerial = readers.FieldByName("PANEL_SN").AsString().trimmed();
            const bool lpx = panelKind == LpxPanel;
            const QString key = lpx ? serial : panelSerial;
            const auto samePanel = [&](ads::TAdsTable& row) {
                if (lpx) {
                    const QString other = row.FieldByName("SERIAL_NUM").AsString().trimmed();
                    // With a dash, the match is on the prefix through the first dash, so a serial
                    // of "A1-0" matches "A1-1". Without a dash, only an equal serial matches,
                    // ignoring case.
                    return serial.contains('-')
                        ? other.startsWith(serial.left(serial.indexOf('-') + 1), Qt::CaseInsensitive)
                        : other.compare(serial, Qt::CaseInsensitive) == 0;
                }
                return row.FieldByName("PANEL_SN").AsString().trimmed().compare(panelSerial, Qt::CaseInsensitive)
                    == 0;
            };
            bool haveFirst = false, haveSecond = false;
            ads::TAdsTable panel(DM->TalvexConnection, "READERS.DBF");
            panel.Open();
            panel.SetIndexName("RDRDBLOC");
            panel.SetRange({ location }, { location });
            // An empty key skips the scan entirely, leaving all targets on the sender.
            for (panel.First(); !key.isEmpty() && !panel.Eof(); panel.Next()) {
                if (panel.FieldByName("COM_HANDEL").AsInteger() != port || !samePanel(panel))
                    continue;
                const Target target { panel.FieldByName("READER_ID").AsString().trimmed(),
                    int(panel.FieldByName("NODE_ID").AsInteger()) };
                const int number = int(panel.FieldByName("RDR_NUM").AsInteger());
                if (lpx) {
                    // The first row numbered 0 becomes door 0 and the first row with any other
                    // number becomes door 1. Later rows for an already-filled door are ignored.
                    if (number == 0 && !haveFirst) {
                        doors[0] = target;
                        haveFirst = true;
                    } else if (number != 0 && !haveSecond) {
                        doors[1] = target;
                        haveSecond = true;
                    }
                } else if (number >= 0 && number < MultiReaderSlots) {
                    // A later row with the same number replaces an earlier one, and numbers
                    // outside the slots are ignored.
                    panelReaders[static_cast<std::size_t>(number)] = target;
                }
            }
            // One reader row serves as both doors.
            if (haveFirst && !haveSecond)
                doors[1] = doors[0];
            else if (haveSecond && !haveFirst)
                doors[0] = doors[1];
        }
    }

    for (int i = 0; i < report.count; ++i) {
        const std::uint8_t* bytes = report.records + i * eventlog::RecordSize;
        if (eventlog::IsEmptyRecord(bytes))
            continue;
        Target target = single;
        if (panelKind == LpxPanel) {
            // If either of the top two bits of the first byte is set, the record goes to door 1;
            // for example, 0x40 goes to door 1 and 0x3F to door 0.
            target = doors[(bytes[0] & 0xC0) ? 1 : 0];
        } else if (panelKind > LpxPanel) {
            const int number = eventlog::DecodeTransactionRecord(bytes).readerNumber;
            // Such a record is dropped without being logged.
            if (number >= MultiReaderSlots)
                continue;
            target = panelReaders[static_cast<std::size_t>(number)];
        }
        // The readers cursor is put back on the sender's row before each store.
        if (panelRow > 0)
            readers.GotoRecord(panelRow);
        const RecordVerdict verdict = StoreTransaction(bytes, target.name, panelKind, false, target.node);
        if (Refused(verdict)) {
            refusals.push_back({ target.name, { bytes, bytes + eventlog::RecordSize } });
            continue;
        }
        NoteStored(rows);
        // Stored with a replaced month, hour or minute: the record as sent goes to the log.
        if (verdict == RecordVerdict::Adjusted)
            refusals.push_back({ target.name, { bytes, bytes + eventlog::RecordSize } });
    }
}

IntakeResult TfrmTransDb::ProcessTransactionReport(int port, const std::uint8_t* message)
{
    // Once a hook has ended the run, or asked to end after the acknowledgement, every further call
    // fails and keeps ended_ set.
    if (ended_ || endAfterAck_) {
        ended_ = true;
        return IntakeResult::Failed;
    }
    const std::optional<eventlog::TransactionReportView> report
        = eventlog::ReadTransactionReport(message, comm::MaxReceivedMessageLength);
    if (!report)
        return IntakeResult::Refused;
    // The ring and its index are cleared at the start of each parsed report.
    MissingCardRing.fill(0);
    MissingCardNext = 0;

    const QString location = ConnectedLocation();
    const QString group = GroupOfPort(port);
    const QString body = Hex(report->body, report->bodyLength);
    ads::TAdsConnection& connection = DM->TalvexConnection;
    std::vector<StoredRow> rows;
    std::vector<Refusal> refusals;
    TMainFormState& state = State();
    try {
        OpenStoreTables();
        connection.BeginTransaction();
        try {
            SeekMemory(memory_, location, group, report->node, false);
            // SeekMemory without append may leave the cursor on another row or at the end, so the
            // key fields are compared again here.
            const bool known = memory_.Active() && !memory_.Eof()
                && memory_.FieldByName("NODE_ID").AsInteger() == report->node
                && memory_.FieldByName("LOCATION").AsString().compare(location, Qt::CaseInsensitive) == 0
                && memory_.FieldByName("CONN_GROUP").AsString().compare(group, Qt::CaseInsensitive) == 0;
            // If a known reader's last stored body equals this one, the report is rolled back and
            // returned as Repeated, and nothing is stored twice.
            if (known && memory_.FieldByName("LAST_RPT").AsString() == body) {
                // Sent again because its Ack was missed: it is stored already.
                connection.Rollback();
                ShowStatus("Error: Bad transaction report crc");
                return IntakeResult::Repeated;
            }
            // bulk lives inside the inner try, so its destructor turns the controls back on before
            // AbandonRun runs.
            const BulkStore bulk(DM->ApllTrans);
            StoreReportRecords(*report, port, location, rows, refusals);
            // The memory row is found or appended only after the records are stored, so the body
            // and the rows commit in the same transaction.
            SeekMemory(memory_, location, group, report->node, true);
            memory_.Edit();
            memory_.FieldByName("LAST_RPT").SetString(body);
            memory_.Post();
            if (!CommitRun())
                return IntakeResult::Failed;
        } catch (...) {
            AbandonRun();
            throw;
        }
    } catch (const ads::EAdsDatabaseError& error) {
        StoreRefused("Transaction report", report->node, error.what());
        return IntakeResult::Failed;
    }
    // Counts, status, the cloud and feed steps, and the logging all run only after a successful
    // commit.
    KnownRecordCount += static_cast<int>(rows.size());
    WriteTransactionCaption();
    state.DownloadedTransCount += static_cast<int>(rows.size());
    const QString status
        = QString("Downloaded %1 %2").arg(state.DownloadedTransCount).arg(LoadLangString(TextTransations));
    if (DM->ShowGeneralStatus)
        DM->ShowGeneralStatus(status);
    AfterCommit(rows);
    LogRefusals(refusals);
    // A report where nothing was stored but something was refused counts as Refused. A report with
    // only empty records counts as Stored.
    return rows.empty() && !refusals.empty() ? IntakeResult::Refused : IntakeResult::Stored;
}

IntakeResult TfrmTransDb::ProcessRealTimeEvent(int port, const std::uint8_t* message)
{
    if (ended_ || endAfterAck_) {
        ended_ = true;
        return IntakeResult::Failed;
    }
    const std::optional<eventlog::RealTimeEventView> event
        = eventlog::ReadRealTimeEvent(message, comm::MaxReceivedMessageLength);
    if (!event)
        return IntakeResult::Refused;
    const QString location = ConnectedLocation();
    const QString group = GroupOfPort(port);
    const QString record = Hex(event->record, eventlog::RecordSize);
    const QString readerName = QString::fromLatin1(event->readerName.c_str());
    ads::TAdsConnection& connection = DM->TalvexConnection;
    ads::TAdsTable& trans = DM->ApllTrans;
    std::vector<StoredRow> rows;
    RecordVerdict verdict = RecordVerdict::Accepted;
    qint64 before = 0;
    try {
        OpenStoreTables();
        // The position from before the event is kept so the view can return to it unless
        // FollowNewest is set.
        before = trans.RecNo();
        connection.BeginTransaction();
        try {
            SeekMemory(memory_, location, group, event->node, true);
            // A repeat needs both the same sequence and the same record bytes as the last stored
            // event.
            if (memory_.FieldByName("LAST_SEQ").AsInteger() == event->sequence
                && memory_.FieldByName("LAST_EVENT").AsString() == record) {
                connection.Rollback();
                return IntakeResult::Repeated;
            }
            // The video line is reset for each event before the store.
            VideoEventLine = "TRANS: ";
            trans.DisableControls();
            const bool found = FindTransReader(port, event->node, location);
            // If the reader is not found, the record is stored with the two-door panel kind.
            const int panelKind
                = found ? int(DM->AdsTrnReaders.FieldByName("RDR_TYPE").AsInteger()) : LpxPanel;
            verdict = StoreTransaction(event->record, readerName, panelKind, true, event->node);
            if (!Refused(verdict))
                NoteStored(rows);
            // The memory is updated even for a refused record, so a resend of it is returned as
            // Repeated.
            memory_.Edit();
            memory_.FieldByName("LAST_SEQ").SetInteger(event->sequence);
            memory_.FieldByName("LAST_EVENT").SetString(record);
            memory_.Post();
            // There is no guard object here, so each early return has to turn the controls back on
            // itself.
            if (!CommitRun()) {
                trans.EnableControls();
                return IntakeResult::Failed;
            }
        } catch (...) {
            AbandonRun();
            trans.EnableControls();
            throw;
        }
    } catch (const ads::EAdsDatabaseError& error) {
        StoreRefused("Live event", event->node, error.what());
        return IntakeResult::Failed;
    }

    if (ExplorerReplyServices* explorer = Neighbours.ExplorerReplies)
        explorer->VerifyDoorStateAfterEvent(event->record[3] & 0x7F);
    if (FollowNewest)
        trans.Last();
    else if (before > 0)
        trans.GotoRecord(before);
    // A refused record was not stored.
    KnownRecordCount += static_cast<int>(rows.size());
    trans.EnableControls();
    WriteTransactionCaption();
    AfterCommit(rows);
    if (Refused(verdict) || verdict == RecordVerdict::Adjusted)
        LogUnknownTransaction(readerName, event->record, static_cast<int>(eventlog::RecordSize));
    // A record the store refused (an event type with no text) still sends its line, bare "TRANS: ".
    if (VideoEventLinks* video = Neighbours.VideoLinks)
        video->SendEventLine(location, readerName, (VideoEventLine + "\r\n").toLocal8Bit());
    // A refused event returns before the taskbar flash and the view refresh.
    if (Refused(verdict))
        return IntakeResult::Refused;

    if (FlashTaskBar)
        FlashTaskBar();
    if (RefreshTransView)
        RefreshTransView();
    return IntakeResult::Stored;
}

void TfrmTransDb::AddRealTimeEvent(const std::uint8_t* message)
{
    // These forwarders do nothing when there is no live window.
    if (LiveWindow)
        LiveWindow->AddRealTimeEvent(message);
}

void TfrmTransDb::AddTransactionReport(const std::uint8_t* message)
{
    if (LiveWindow)
        LiveWindow->AddTransactionReport(message);
}

void TfrmTransDb::CloseLiveTransactionWindow()
{
    if (LiveWindow)
        LiveWindow->close();
}
