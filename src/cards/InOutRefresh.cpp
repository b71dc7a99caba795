// Refresh IN/OUT: one reader of the connected location reports the IN/OUT state of 400 cards per
// request, and every card holder of the location whose USER_6 differs gets the reader's state. A
// one-step job on TmrInOutEvent (250 ms); tmrGeneral (5 s) times each request.
#include "cards/TagUserForm.h"

#include "comm/TQVProtocolForm.h"
#include "data/DataModule.h"
#include "data/LocationFilter.h"
#include "services/CardHolderHostServices.h"
#include "services/CloudServices.h"
#include "services/ExplorerReplyServices.h"
#include "services/ExplorerServices.h"
#include "services/NeighbourServices.h"
#include "services/SiteTreeNodes.h"
#include "texts/LangStrings.h"
#include "widgets/JobDialog.h"

#include "platform/ads/Connection.h"
#include "platform/ads/Query.h"
#include "platform/ads/Schema.h"
#include "platform/ads/SqlDialect.h"
#include "platform/ads/Statement.h"
#include "platform/ads/TableLocks.h"

#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Timer.h"

#include <QPlainTextEdit>
#include <QTreeWidgetItem>

namespace {

constexpr int kStartingRefresh = 314, kEndRow = 307, kStartingJob = 198, kJobAborted = 253,
              kJobComplete = 205;
constexpr int kRefreshQuestion1 = 391, kRefreshQuestion2 = 392, kRefreshCaption = 393;
constexpr int kNotConnectedTo = 123, kConnectNow = 333, kLocationNotFound = 334;
constexpr int kNeedsInOutReader = 319, kNoUsers = 318, kInReaders = 130, kOutReaders = 131;
constexpr int kRetry = 217, kErrorLimit = 367, kTimeoutRetry = 201;

constexpr int kReplyTimeout = 5000;
constexpr int kBlockCards = 400;
constexpr int kTopCardOfModel1 = 65503;
// Firmware 2.08 of a model-1 reader is the first to report IN/OUT; every model from 3 on does.
constexpr int kFirstInOutRevision = 208;
constexpr int kFirstExtendedModel = 3;

bool CardInRange(qint64 card)
{
    return card >= 1 && card <= 65535;
}

// USER_6 for a reader's state: 1 IN, 2 OUT, anything else empty.
QString InOutText(int state)
{
    return state == 1 ? QString("IN") : state == 2 ? QString("OUT") : QString();
}

// A card holder whose USER_6 changes: USER_4 and USER_5 are emptied with it.
struct InOutChange {
    int card;
    QString value;
    QString location;
};

// The statement that gives the cards of a list a new state, translated once for the table: its list has
// a place for every card of a block, the places a report leaves unused NULL, so its text never changes
// and the connection prepares it once.
const ads::TAdsStatement& InOutUpdate(const QString& table)
{
    static QString translatedFor;
    static ads::TAdsStatement statement;
    if (translatedFor != table) {
        QStringList marks;
        for (int i = 0; i < kBlockCards; ++i)
            marks << "?";
        statement = ads::TranslateStatement(
            QString("UPDATE [%1] SET USER_6 = ?, USER_4 = '', USER_5 = '' WHERE UPPER(LOCATION) = UPPER(?) AND "
                    "USER_6 <> ? AND USERNUM IN (%2)")
                .arg(table, marks.join(", ")));
        translatedFor = table;
    }
    return statement;
}

// Writes the changes of one report (at most a block's cards): one statement for each new state over the
// cards that take it.
void WriteInOutChanges(const QString& table, const std::vector<InOutChange>& changes)
{
    const ads::TAdsStatement& sql = InOutUpdate(table);
    std::vector<std::unique_ptr<ads::TableLockGuard>> locks;
    for (const QString& locked : sql.tables)
        locks.push_back(std::make_unique<ads::TableLockGuard>(DM->TalvexConnection.Locks(), locked, ads::TAdsLockMode::Shared));
    bool wrote = false;
    for (const QString& value : { QString("IN"), QString("OUT"), QString() }) {
        std::vector<const InOutChange*> taking;
        for (const InOutChange& change : changes)
            if (change.value == value)
                taking.push_back(&change);
        if (taking.empty())
            continue;
        ads::Statement update(DM->TalvexConnection, sql.sql);
        update.BindText(1, value);
        update.BindText(2, taking.back()->location);
        update.BindText(3, value);
        for (int i = 0; i < kBlockCards; ++i) {
            if (i < int(taking.size()))
                update.BindInt(4 + i, taking[i]->card);
            else
                update.Bind(4 + i, QVariant());
        }
        update.Execute(false);
        wrote = true;
    }
    if (wrote)
        DM->TalvexConnection.NoteWrite();
}

// The location's holders from a card on, in the card index's order: the location is compared as a value
// (case-blind), which the engine cannot answer from the location index, so it walks the card index.
QString InOutHoldersSql(const QString& table)
{
    const QString sql = QString("SELECT USERNUM, USER_6, LOCATION FROM [%1] WHERE UPPER(LOCATION) = UPPER(?) AND "
                                "USERNUM >= ?%2 ORDER BY USERNUM, %3")
                            .arg(table, ads::TAdsConnection::ShowDeleted() ? QString() : QString(" AND %1 = 0").arg(ads::kDeletedColumn),
                                ads::kRecNoColumn);
    return ads::TranslateStatement(sql).sql;
}

} // namespace

const TTagUserForm::InOutJobStep TTagUserForm::InOutJobSteps[2] = {
    { &TTagUserForm::InOutStepStart, &TTagUserForm::InOutStepDone, 0, 200, kStartingRefresh },
    { nullptr, nullptr, 0, 0, kEndRow },
};

void TTagUserForm::InOutStatus(const QString& text)
{
    ShowJobStatus(frmTagUpdateWait, text);
}

void TTagUserForm::RefreshInOut()
{
    const QString location = ConnectedLocationName().trimmed();
    if (ConnectedLocationNode && location == ListLocation.trimmed()) {
        if (vcl::MessageDlg(
                LoadLangString(kRefreshQuestion1) + location + LoadLangString(kRefreshQuestion2) + "?",
                vcl::MsgKind::Confirmation, vcl::mbYesNo)
            != vcl::mrYes)
            return;
        InOutStepRetries = 0;
        InOutAborted = false;
        InOutStepDone = false;
        InOutStep = 0;
        InOutTicks = 0;
        inOutSavedTable_.Saved = false;
        inOutProgress_ = inOutProgressTotal_ = 0;
        if (host_) {
            host_->SetJobProgress(0, 0);
            host_->ShowJobProgress();
        }
        if (TfrmTagUpdateWait* job = frmTagUpdateWait) {
            job->SetJob(LoadLangString(kRefreshCaption), this, [this] {
                if (!InOutRefreshRunning())
                    return false;
                AbortInOutRefresh();
                return true;
            });
            job->MemoStatus->clear();
            ShowJobStatus(job, LoadLangString(kStartingJob));
            job->ShowModal();
        }
        TmrInOutEvent->SetEnabled(true);
        return;
    }
    if (vcl::MessageDlg(
            LoadLangString(kNotConnectedTo) + ListLocation + ", " + LoadLangString(kConnectNow) + "?",
            vcl::MsgKind::Confirmation, vcl::mbYesNo)
        != vcl::mrYes) {
        if (DM->AplCrdUsr.Active())
            DM->AplCrdUsr.Refresh();
        return;
    }
    QTreeWidgetItem* node
        = Neighbours.Explorer ? Neighbours.Explorer->FindLocationNode(ListLocation) : nullptr;
    if (!node) {
        vcl::ShowMessage(LoadLangString(kLocationNotFound));
        return;
    }
    if (host_)
        host_->RunState().Unattended = false;
    SelectedLocationNode = node;
    if (Neighbours.ExplorerReplies)
        Neighbours.ExplorerReplies->ConnectLocation({}, true);
}

// ---- The driver ----

void TTagUserForm::TmrInOutEventTimer()
{
    if (InOutTicks != 0) {
        const InOutJobStep& row = InOutJobSteps[InOutStep];
        if (InOutAborted) {
            EndInOutJob(kJobAborted);
            return;
        }
        if (row.Done && this->*row.Done) {
            ++InOutStep;
            InOutTicks = 0;
        } else if (InOutTicks++ <= row.TimeoutTicks) {
            return;
        } else if (InOutStepRetries++ < row.RetryLimit) {
            this->*row.Done = false;
            InOutTicks = 1;
            (this->*row.Routine)();
            return;
        } else {
            InOutStep = 0;
            InOutStepRetries = 0;
            TmrInOutEvent->SetEnabled(false);
            tmrGeneral->SetEnabled(false);
            RestoreInOutTable();
            if (host_)
                host_->HideJobProgress();
            FinishJobDialog(frmTagUpdateWait);
            if (vcl::MessageDlg(LoadLangString(kTimeoutRetry), vcl::MsgKind::Warning, vcl::mbYesNo)
                == vcl::mrYes)
                RefreshInOut();
            return;
        }
    }
    const InOutJobStep& row = InOutJobSteps[InOutStep];
    InOutStatus(LoadLangString(row.StatusText));
    InOutStepRetries = 0;
    if (!row.Routine) {
        EndInOutJob(kJobComplete);
        return;
    }
    this->*row.Done = false;
    InOutTicks = 1;
    try {
        (this->*row.Routine)();
    } catch (const std::exception& error) {
        FormExceptionHandler1Exception(&error);
        InOutAborted = true;
    }
}

// Every ending: the card-holder table as it was before the job, the timers off, the dialog finished.
void TTagUserForm::EndInOutJob(int statusText)
{
    InOutStep = 0;
    InOutStepRetries = 0;
    TmrInOutEvent->SetEnabled(false);
    tmrGeneral->SetEnabled(false);
    RestoreInOutTable();
    if (host_) {
        host_->RunState().BulkOperationBusy = false;
        host_->HideJobProgress();
    }
    if (statusText == kJobComplete && DM->AplCrdUsr.Active())
        DM->AplCrdUsr.Refresh();
    InOutStatus(LoadLangString(statusText));
    FinishJobDialog(frmTagUpdateWait);
}

void TTagUserForm::RestoreInOutTable()
{
    if (!inOutSavedTable_.Saved)
        return;
    inOutSavedTable_.Saved = false;
    ads::TAdsTable& users = DM->AplCrdUsr;
    try {
        users.SetFilter(inOutSavedTable_.FilterText, inOutSavedTable_.FilterParams);
        users.SetFiltered(inOutSavedTable_.Filtered);
        users.SetIndexName(inOutSavedTable_.IndexName);
        if (!users.GotoRecord(inOutSavedTable_.RecNo))
            users.First();
    } catch (const std::exception&) {
        // The table stays where it is; the controls must come back all the same.
    }
    while (users.ControlsDisabled())
        users.EnableControls();
}

// ---- Row 0 ----

void TTagUserForm::InOutStepStart()
{
    const QString location = ConnectedLocationName().trimmed();
    InOutNode = 0;
    InOutPort = 0;
    InOutExtendedPanel = false;

    // The last reader of the location, in table order, that can report and is a member of the IN or
    // OUT readers.
    ads::TAdsTable readers(DM->TalvexConnection, "READERS.DBF");
    readers.SetFilter(kLocationFilter, { location });
    readers.SetFiltered(true);
    readers.Open();
    ads::TAdsTable members(DM->TalvexConnection, "GRP_RDR.DBF");
    members.SetFilter(kLocationFilter, { location });
    members.SetFiltered(true);
    members.Open();
    const QString inGroup = LoadLangString(kInReaders), outGroup = LoadLangString(kOutReaders);
    bool someQualified = false;
    QString chosen;
    for (readers.First(); !readers.Eof(); readers.Next()) {
        const qint64 model = readers.FieldByName("RDR_TYPE").AsInteger();
        const bool capable = readers.FieldByName("SW_REV").AsInteger() >= kFirstInOutRevision
            || model >= kFirstExtendedModel;
        const qint64 port = readers.FieldByName("COM_HANDEL").AsInteger();
        if (!capable || !readers.FieldByName("COMM_OK").AsBool() || port == 0)
            continue;
        someQualified = true;
        const qint64 node = readers.FieldByName("NODE_ID").AsInteger();
        const QString name = readers.FieldByName("READER_ID").AsString().trimmed();
        for (members.First(); !members.Eof(); members.Next()) {
            const QString group = members.FieldByName("GROUP_ID").AsString().trimmed();
            if (members.FieldByName("NODE_ID").AsInteger() == node
                && members.FieldByName("READER_ID").AsString().trimmed() == name
                && (group == inGroup || group == outGroup)) {
                InOutNode = int(node);
                InOutPort = int(port);
                InOutExtendedPanel = model >= kFirstExtendedModel;
                chosen = name;
                break;
            }
        }
    }
    if (InOutNode == 0) {
        vcl::ShowMessage(
            someQualified ? QString("ERROR: No IN/OUT readers defined.") : LoadLangString(kNeedsInOutReader));
        InOutAborted = true;
        return;
    }
    // The data module's reader row is the one a silent reader's time-out marks off line.
    if (Neighbours.Explorer)
        Neighbours.Explorer->FindReaderRecord(chosen, location);

    ads::TAdsTable& users = DM->AplCrdUsr;
    if (!users.Active())
        users.Open();
    users.DisableControls();
    inOutSavedTable_
        = { true, users.IndexName(), users.Filter(), users.FilterParams(), users.Filtered(), users.RecNo() };
    inOutLocation_ = location;
    users.SetFilter(kLocationFilter, { location });
    users.SetFiltered(true);
    users.SetIndexName("User");
    users.First();
    // The bar counts the location's card holders, whatever the list showed.
    inOutProgress_ = 0;
    inOutProgressTotal_ = int(users.RecordCount());
    if (host_)
        host_->SetJobProgress(0, inOutProgressTotal_);
    if (users.IsEmpty()) {
        vcl::ShowMessage(LoadLangString(kNoUsers));
        InOutAborted = true;
    }
    users.First();
    InOutRetries = 0;
    HandleInOutReport(nullptr);
}

// ---- Requests and reports ----

void TTagUserForm::RequestInOut()
{
    InOutTicks = 1;
    if (Engine)
        Engine->TxRequestInOut(static_cast<comm::PortHandle>(InOutPort), std::uint8_t(InOutNode), InOutCard);
    tmrGeneral->SetInterval(kReplyTimeout);
    tmrGeneral->SetEnabled(true);
}

void TTagUserForm::HandleInOutReport(const std::uint8_t* message)
{
    ads::TAdsTable& users = DM->AplCrdUsr;
    if (!message) {
        tmrGeneral->SetEnabled(false);
        while (!users.Eof() && !CardInRange(users.FieldByName("USERNUM").AsInteger()))
            users.Next();
        if (users.Eof()) {
            InOutAborted = true;
            return;
        }
        if (!InOutExtendedPanel && users.FieldByName("USERNUM").AsInteger() > kTopCardOfModel1) {
            InOutStepDone = true;
            return;
        }
        InOutCard = quint16(users.FieldByName("USERNUM").AsInteger());
        RequestInOut();
        return;
    }
    // Another reader's report, or one arriving after the end, leaves the awaited request's time-out alone.
    if (message[1] != InOutNode || InOutAborted || InOutStepDone || !inOutSavedTable_.Saved)
        return;
    tmrGeneral->SetEnabled(false);
    InOutStepRetries = 0;
    InOutRetries = 0;
    const int first = message[4] << 8 | message[5];
    if (first != InOutCard) {
        // The answer to an earlier request, resent meanwhile: the awaited one is still to come.
        tmrGeneral->SetEnabled(true);
        InOutTicks = 1;
        return;
    }
    const int blockStart = first - (first - 1) % 4;
    if (host_)
        host_->RunState().BulkOperationBusy = true;
    users.DisableControls();
    try {
        // One transaction a report: its changes reach the table together, and quickly.
        ads::TAdsTransaction transaction(DM->TalvexConnection);
        ApplyInOutBlock(message, blockStart);
        transaction.Commit();
    } catch (const std::exception& error) {
        FormExceptionHandler1Exception(&error);
        InOutAborted = true;
    }
    users.EnableControls();
    if (host_)
        host_->RunState().BulkOperationBusy = false;
}

// Applies the report to the location's holders from its first card on; sends the request for the first
// card past the block. The holders are read by one statement in card order, from the card index, and
// the changes written after, one statement for each new state, so a report holds the event loop for a
// moment only, however large the location.
void TTagUserForm::ApplyInOutBlock(const std::uint8_t* message, int blockStart)
{
    const int first = InOutCard;
    std::vector<InOutChange> changes;
    bool nextBlock = false;
    {
        ads::Statement holders(DM->TalvexConnection, InOutHoldersSql(DM->AplCrdUsr.TableName()));
        holders.BindText(1, inOutLocation_);
        holders.BindInt(2, first);
        bool atFirst = true;
        while (!InOutAborted && holders.Step()) {
            InOutTicks = 1;
            const qint64 card = holders.Int(0);
            if (!CardInRange(card))
                continue;
            // The holder asked for has gone meanwhile: the job cannot say where it stands.
            if (atFirst && card != first) {
                InOutAborted = true;
                return;
            }
            atFirst = false;
            // A 46TQ+ keeps no card above its top one: it is not even asked for them.
            if (!InOutExtendedPanel && card > kTopCardOfModel1)
                break;
            InOutCard = quint16(card);
            if (card >= blockStart + kBlockCards) {
                nextBlock = true;
                break;
            }
            if (inOutProgress_ < inOutProgressTotal_ && host_)
                host_->SetJobProgress(++inOutProgress_, inOutProgressTotal_);
            const int offset = int(card) - blockStart;
            const QString value = InOutText((message[6 + offset / 4] >> (6 - 2 * (offset % 4))) & 3);
            if (holders.Text(1).trimmed() != value)
                changes.push_back({ int(card), value, holders.Text(2).trimmed() });
        }
        if (atFirst) {
            InOutAborted = true;
            return;
        }
    }
    if (InOutAborted)
        return;
    WriteInOutChanges(DM->AplCrdUsr.TableName(), changes);
    for (const InOutChange& change : changes) {
        if (!change.value.isEmpty() && host_)
            host_->AddNetMessage("Card number " + QString::number(change.card) + " is " + change.value);
        if (host_ && host_->CloudAccessOn() && Neighbours.Cloud)
            Neighbours.Cloud->CloudUpdateUserInOut(change.card, change.location, change.value, {}, {});
    }
    if (nextBlock)
        RequestInOut();
    else
        InOutStepDone = true;
}
