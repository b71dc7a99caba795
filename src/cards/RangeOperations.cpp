// Add, delete, void and modify a range of card holders of one location. Each ends by marking the
// location for a full card send instead of updating its answer table.
#include "cards/AddUsrBlk.h"
#include "cards/TagUserForm.h"
#include "data/DataModule.h"
#include "data/LocationFilter.h"
#include "services/CardHolderHostServices.h"
#include "services/CloudServices.h"
#include "services/ExplorerServices.h"
#include "services/NeighbourServices.h"
#include "texts/LangStrings.h"
#include "widgets/BusyCursor.h"
#include "widgets/JobDialog.h"

#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Wait.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <algorithm>
#include <memory>

namespace {

// Language string identifiers for LoadLangString.
constexpr int kVoidUsers = 128;
constexpr int kSendReminder = 185;
constexpr int kStartingJob = 198;
constexpr int kTo = 366;
constexpr int kAddingBlockJob = 377;
constexpr int kAddingUsers = 378;
constexpr int kAddAborted = 379;
constexpr int kAddComplete = 380;
constexpr int kRange = 917;
constexpr int kDelete = 933;
constexpr int kAddBlock = 963;
constexpr int kAreYouSure = 4115;
constexpr int kIn = 4147;
constexpr int kAddingBlockLog = 4220;
constexpr int kDeletingBlockLog = 4221;
constexpr int kStatementFailed = 4285;
constexpr int kModifyRange = 4442;
constexpr int kPackNow = 4458;
constexpr int kVoidRange = 4459;
constexpr int kVoidedRangeLog = 4460;
constexpr int kModifiedRangeLog = 4462;
constexpr int kDefaultTemplate = 4587;

// The message loop runs once every this many cards of a range add, so that Abort can be pressed.
constexpr int kAddYieldEvery = 21;

// The location as the statements compare it: trailing blanks removed.
QString StatementLocation(const QString& location)
{
    // Only trailing blanks go and leading ones stay: "North  " becomes "North". The statements
    // also upper-case both sides, so case does not matter.
    QString text = location;
    while (text.endsWith(' '))
        text.chop(1);
    return text;
}

QString RangeText(int textId, int first, int last, const QString& location)
{
    // Joins the text, the two numbers and the location with the "to" and "in" words; for example,
    // first 100 and last 110 give text, "100", to, "110", in, location.
    return LoadLangString(textId) + QString::number(first) + LoadLangString(kTo) + QString::number(last)
        + LoadLangString(kIn) + location;
}

// The card-holder table's index, filter and filtered flag, put back at the end of a range add.
struct SavedTableState {
    // Captures the table's index, filter text, parameters and filtered flag at construction.
    // Restore sets them back, the filter before the filtered flag.
    explicit SavedTableState(ads::TAdsTable& table)
        : table_(table)
        , index_(table.IndexName())
        , filter_(table.Filter())
        , params_(table.FilterParams())
        , filtered_(table.Filtered())
    {
    }
    void Restore()
    {
        table_.SetIndexName(index_);
        table_.SetFilter(filter_, params_);
        table_.SetFiltered(filtered_);
    }

private:
    ads::TAdsTable& table_;
    QString index_;
    QString filter_;
    QVariantList params_;
    bool filtered_;
};

// Cloud updates go out only when the host has cloud access on and a cloud neighbour exists.
bool CloudOn(CardHolderHostServices& host) { return host.CloudAccessOn() && Neighbours.Cloud; }

} // namespace

int TTagUserForm::RunRangeDialog(TfrmAddUsrBlk& dialog)
{
    // ExecRangeDialog, when set, answers the dialog instead of running it modally.
    return ExecRangeDialog ? ExecRangeDialog(dialog) : dialog.exec();
}

QStringList TTagUserForm::LocationGroups(const QString& location)
{
    QStringList groups;
    // Opens a table of its own on the group table, filtered to the location, so the shared
    // card-holder table is untouched; groups come in table order.
    ads::TAdsTable table(DM->TalvexConnection, "USRGROUPS.DBF");
    table.SetFilter(kLocationFilter, { location });
    table.SetFiltered(true);
    table.Open();
    for (table.First(); !table.Eof(); table.Next())
        groups << table.FieldByName("GROUP_ID").AsString();
    return groups;
}

void TTagUserForm::StartRangeProgress(int total)
{
    // Progress starts at 0 of total; callers advance it afterwards.
    host_->SetJobProgress(0, total);
    host_->ShowJobProgress();
}

void TTagUserForm::MarkRangeDone(const QString& location)
{
    // The explorer neighbour may be absent; UsersChanged is set either way.
    if (Neighbours.Explorer)
        Neighbours.Explorer->MarkFullSendNeeded(location);
    UsersChanged = true;
}

void TTagUserForm::AddUserRange(const QString& location)
{
    // Asks for a range and a group, then in one transaction adds the missing cards of the location
    // and regroups existing ones. Cloud updates and the full-send mark follow only when no
    // statement fails.
    TMainFormState& state = host_->RunState();
    auto dialog = std::make_unique<TfrmAddUsrBlk>();
    dialog->setWindowTitle(LoadLangString(kAddBlock));
    const QStringList groups = LocationGroups(location);
    dialog->cmbBxAccessGrps->addItems(groups);
    int chosen = 0;
    // With group filtering on, the filtered group is preselected; the last trimmed match wins,
    // otherwise the first group, or no selection when the location has none.
    if (FilterByGroup)
        for (int i = 0; i < groups.size(); ++i)
            if (groups[i].trimmed() == GroupFilter.trimmed())
                chosen = i;
    dialog->cmbBxAccessGrps->setCurrentIndex(groups.isEmpty() ? -1 : chosen);
    // The loop checks this before each card; the job's abort callback calls AbortAddUserBlock.
    RangeAddAborted = false;

    // finish runs on every exit. It destroys the dialog, recounts all card holders ignoring the
    // filter, turns filter-respecting counts back on, and clears the busy flags.
    const auto finish = [&] {
        RangeAddBusy = false;
        dialog.reset();
        if (DM->AplCrdUsr.Active()) {
            DM->AplCrdUsr.SetRespectFilterWhenCounting(false);
            UserCount = DM->AplCrdUsr.RecordCount();
            DM->AplCrdUsr.SetRespectFilterWhenCounting(true);
        }
        CountSuspended = false;
        state.BulkOperationBusy = false;
    };
    if (RunRangeDialog(*dialog) != QDialog::Accepted) {
        finish();
        return;
    }

    RangeAddBusy = true;
    CountSuspended = true;
    // Entered numbers are clamped to the card number range. If last ends below first, total
    // becomes 0 and the loop adds nothing.
    const int first = std::max(*dialog->StartCard(), kFirstCardNumber);
    const int last = std::min(*dialog->EndCard(), kLastCardNumber);
    const int total = std::max(last - first + 1, 0);

    // Without the job dialog, progress shows through the host and is hidden at the end.
    TfrmTagUpdateWait* job = frmTagUpdateWait;
    if (job) {
        job->SetJob(LoadLangString(kAddingBlockJob), this, [this] {
            AbortAddUserBlock();
            return true;
        });
        job->MemoStatus->clear();
        ShowJobStatus(job, LoadLangString(kStartingJob));
        job->show();
        ShowJobStatus(job, LoadLangString(kAddingUsers));
    }
    StartRangeProgress(total);

    ads::TAdsTable& users = DM->AplCrdUsr;
    // Triggers and bound controls stay off for the whole loop, and the table's index and filter
    // are saved so they can be put back afterwards.
    TriggersSuspended = true;
    users.DisableControls();
    SavedTableState saved(users);
    // Kept on the form as the location filter and applied to the table below.
    LocationFilter = { kLocationFilter, { location } };
    const QString group = dialog->cmbBxAccessGrps->currentText();
    state.BulkOperationBusy = true;
    DM->LogActivity(RangeText(kAddingBlockLog, first, last, ListLocation));

    // Rows are written in one transaction: a failure part-way leaves the table as it was. An abort is
    // no failure: the cards added so far stay.
    QList<int> added, regrouped;
    QString failure;
    ads::TAdsConnection& connection = DM->TalvexConnection;
    try {
        users.SetActive(true);
        users.SetFilter(LocationFilter.Text, LocationFilter.Params);
        users.SetFiltered(true);
        // The User index lets FindKey look up a card number within the filtered location.
        users.SetIndexName("User");
        ads::TAdsTransaction transaction(connection);
        const QString badgeTemplate = LoadLangString(kDefaultTemplate);
        for (int card = first; card <= last && !RangeAddAborted; ++card) {
            // With kAddYieldEvery at 21, the message loop runs at cards first + 20, first + 41,
            // and so on.
            if ((card - first) % kAddYieldEvery == kAddYieldEvery - 1)
                vcl::ProcessMessages();
            // An existing card keeps its row and changes group only when its group differs; a
            // missing card is appended with the location and the default badge template.
            if (users.FindKey({ card })) {
                if (users.FieldByName("USRGRP_ID").AsString() != group) {
                    users.Edit();
                    users.FieldByName("USRGRP_ID").SetString(group);
                    users.Post();
                    regrouped << card;
                }
            } else {
                users.Append();
                users.FieldByName("USERNUM").SetInteger(card);
                users.FieldByName("USRGRP_ID").SetString(group);
                users.FieldByName("LOCATION").SetString(location);
                users.FieldByName("BADGE_TPL").SetString(badgeTemplate);
                users.Post();
                added << card;
            }
            // Progress counts every card visited, whether or not it changed.
            host_->SetJobProgress(card - first + 1, total);
        }
        transaction.Commit();
    } catch (const std::exception& error) {
        // Cancels a half-written Edit or Append. Clearing the lists keeps the failed cards out of
        // the cloud updates.
        if (users.State() != ads::TAdsDataSetState::Browse && users.Active())
            users.Cancel();
        failure = QString::fromUtf8(error.what());
        added.clear();
        regrouped.clear();
    }

    if (failure.isEmpty()) {
        // Each card holder counts as mirrored only once the cloud has taken it (the mirror marks it).
        if (CloudOn(*host_)) {
            for (int card : regrouped)
                Neighbours.Cloud->CloudUpdateUserAccessGroup(card, group, location, true);
            // FindKey positions the table on each added row because CloudAddUser is given the
            // table, not a card number.
            for (int card : added)
                if (users.FindKey({ card }))
                    Neighbours.Cloud->CloudAddUser(users);
        }
        // Only a completed or aborted run marks the location; a failure does not.
        MarkRangeDone(location);
    }
    // The saved index and filter go back before Refresh, so the list shows as it did before the
    // add.
    saved.Restore();
    if (users.Active())
        users.Refresh();
    users.EnableControls();

    if (job) {
        if (!failure.isEmpty())
            ShowJobStatus(job, failure);
        else
            ShowJobStatus(job, LoadLangString(RangeAddAborted ? kAddAborted : kAddComplete));
        job->setEnabled(true);
        FinishJobDialog(job);
    } else {
        host_->HideJobProgress();
    }
    TriggersSuspended = false;
    // A failure goes to the activity log; otherwise the operator is reminded to send cards.
    if (!failure.isEmpty()) {
        DM->LogActivity(failure);
    } else {
        host_->AddWarning(LoadLangString(kSendReminder), true);
    }
    RebuildListCaption();
    finish();
}

// The group controls are hidden. The range defaults to the first selected card, or
// kFirstCardNumber, through ten cards later, capped at kLastCardNumber; for example, start 5 gives
// 5 to 15.
void TTagUserForm::DeleteUserRange(const QString& location)
{
    TMainFormState& state = host_->RunState();
    auto dialog = std::make_unique<TfrmAddUsrBlk>();
    dialog->cmbBxAccessGrps->hide();
    dialog->lblAccGrp->hide();
    const int start = host_->FirstSelectedUserCard().value_or(kFirstCardNumber);
    dialog->ProgStartEdit->setText(QString::number(start));
    dialog->ProgEndEdit->setText(QString::number(std::min(start + 10, kLastCardNumber)));
    dialog->setWindowTitle(LoadLangString(kDelete) + " " + LoadLangString(kRange));

    // Unlike the add's version, finish here also clears TriggersSuspended, so every exit path
    // leaves triggers on.
    const auto finish = [&] {
        dialog.reset();
        if (DM->AplCrdUsr.Active()) {
            DM->AplCrdUsr.SetRespectFilterWhenCounting(false);
            UserCount = DM->AplCrdUsr.RecordCount();
            DM->AplCrdUsr.SetRespectFilterWhenCounting(true);
        }
        TriggersSuspended = false;
        CountSuspended = false;
        state.BulkOperationBusy = false;
    };
    // The delete needs both an accepted dialog and a yes to the confirmation.
    if (RunRangeDialog(*dialog) != QDialog::Accepted
        || !vcl::AskYesNo(LoadLangString(kDelete) + " " + LoadLangString(kRange) + ", " + LoadLangString(kAreYouSure))) {
        finish();
        return;
    }

    auto busy = std::make_unique<TBusyCursor>(Qt::BusyCursor);
    CountSuspended = true;
    // Card numbers are used as entered, without the clamp the add applies.
    const int first = *dialog->StartCard();
    const int last = *dialog->EndCard();
    StartRangeProgress(last - first + 1);
    TriggersSuspended = true;
    ads::TAdsTable& users = DM->AplCrdUsr;
    users.DisableControls();
    state.BulkOperationBusy = true;

    int deleted = 0;
    bool ok = false;
    try {
        // Photo files of the range are collected before the rows go. They are deleted only after
        // the statement succeeds, and dropped from the pending lists otherwise.
        CollectRangePhotoFiles(location, quint16(first), quint16(last));
        // Parameters follow placeholder order (last, first, location); deleted receives the
        // affected row count.
        ok = DM->ExecSql("Delete card holder range",
            "DELETE FROM [Cardus2.DBF] WHERE (USERNUM <= ?) AND (USERNUM >= ?) AND (UPPER(LOCATION) = UPPER(?));",
            { last, first, StatementLocation(location) }, deleted);
    } catch (const std::exception& error) {
        DM->LogActivity(QString::fromUtf8(error.what()));
    }
    if (!ok) {
        users.EnableControls();
        busy.reset();
        host_->HideJobProgress();
        PendingPhotoFiles.clear();
        PendingCloudPhotos.clear();
        vcl::MessageDlg(LoadLangString(kStatementFailed), vcl::MsgKind::Error);
        DM->LogActivity(LoadLangString(kStatementFailed));
        finish();
        return;
    }
    // The cloud hears of the range delete only after the local delete succeeds.
    if (CloudOn(*host_))
        Neighbours.Cloud->CloudDeleteUserRange(location, quint16(first), quint16(last));
    host_->SetJobProgress(last - first + 1, last - first + 1);

    host_->AddNetMessage("Users: " + QString::number(deleted) + " record(s) deleted");
    MarkRangeDone(location);
    host_->HideJobProgress();
    DM->LogActivity(RangeText(kDeletingBlockLog, first, last, ListLocation));

    DeletePendingPhotoFiles();
    busy.reset();
    // Packing is offered after the busy cursor ends, since it asks the operator first.
    if (vcl::AskYesNo(LoadLangString(kPackNow)))
        PackUserDatabase();

    if (users.Active())
        users.Refresh();
    users.EnableControls();
    RebuildListCaption();
    TriggersSuspended = false;
    host_->AddWarning(LoadLangString(kSendReminder), true);
    vcl::ShowMessage(QString::number(deleted) + " record(s) deleted");
    finish();
}

void TTagUserForm::VoidUserRange(const QString& location) { UpdateGroupRange(location, GroupRangeKind::Void); }

void TTagUserForm::ModifyUserRange(const QString& location) { UpdateGroupRange(location, GroupRangeKind::Modify); }

// Void and Modify share one statement that sets USRGRP_ID for the range. Void offers a single
// disabled item, the void text, so that text becomes the group written.
void TTagUserForm::UpdateGroupRange(const QString& location, GroupRangeKind kind)
{
    const bool voiding = kind == GroupRangeKind::Void;
    TMainFormState& state = host_->RunState();
    auto dialog = std::make_unique<TfrmAddUsrBlk>();
    if (voiding) {
        dialog->cmbBxAccessGrps->addItem(LoadLangString(kVoidUsers));
        dialog->cmbBxAccessGrps->setEnabled(false);
    } else {
        dialog->cmbBxAccessGrps->addItems(LocationGroups(location));
    }
    // The first item is selected when there is one; an empty list leaves the group text empty.
    dialog->cmbBxAccessGrps->setCurrentIndex(dialog->cmbBxAccessGrps->count() ? 0 : -1);

    // The first selected row, or the current row, starts the range.
    ads::TAdsTable& users = DM->AplCrdUsr;
    int start = kFirstCardNumber;
    if (const std::optional<int> selected = host_->FirstSelectedUserCard())
        start = *selected;
    else if (users.Active() && !users.IsEmpty())
        start = int(users.FieldByName("USERNUM").AsInteger());
    // The start is clamped into the card number range, and the end defaults to ten cards later.
    start = std::clamp(start, kFirstCardNumber, kLastCardNumber);
    dialog->ProgStartEdit->setText(QString::number(start));
    dialog->ProgEndEdit->setText(QString::number(std::min(start + 10, kLastCardNumber)));
    dialog->setWindowTitle(LoadLangString(voiding ? kVoidRange : kModifyRange));

    // Cancelling only clears BulkOperationBusy, since no controls have been disabled yet.
    if (RunRangeDialog(*dialog) != QDialog::Accepted) {
        state.BulkOperationBusy = false;
        return;
    }
    auto busy = std::make_unique<TBusyCursor>(Qt::BusyCursor);
    const int first = *dialog->StartCard();
    const int last = *dialog->EndCard();
    const QString group = dialog->cmbBxAccessGrps->currentText();
    users.DisableControls();
    state.BulkOperationBusy = true;

    int changed = 0;
    bool ok = false;
    try {
        // Parameters follow placeholder order (group, last, first, location); changed receives the
        // affected row count.
        ok = DM->ExecSql(voiding ? "Void card holder range" : "Modify card holder range",
            "UPDATE [CARDUS2.DBF] SET USRGRP_ID = ? WHERE (USERNUM <= ?) AND (USERNUM >= ?) "
            "AND (UPPER(LOCATION) = UPPER(?));",
            { group, last, first, StatementLocation(location) }, changed);
    } catch (const std::exception& error) {
        DM->LogActivity(QString::fromUtf8(error.what()));
    }
    if (!ok) {
        users.EnableControls();
        busy.reset();
        vcl::MessageDlg(LoadLangString(kStatementFailed), vcl::MsgKind::Error);
        DM->LogActivity(LoadLangString(kStatementFailed));
        state.BulkOperationBusy = false;
        return;
    }
    // The cloud gets the same range and group only after the local update succeeds.
    if (CloudOn(*host_))
        Neighbours.Cloud->CloudSetUserRangeAccessGroup(quint16(first), quint16(last), location, group);

    const QString done = voiding ? " record(s) voided" : " record(s) modified";
    host_->AddNetMessage("Users: " + QString::number(changed) + done);
    MarkRangeDone(location);
    host_->HideJobProgress();
    // The log names the raw location for a void and ListLocation for a modify.
    DM->LogActivity(RangeText(voiding ? kVoidedRangeLog : kModifiedRangeLog, first, last,
        voiding ? location : ListLocation));
    if (users.Active())
        users.Refresh();
    users.EnableControls();
    host_->AddWarning(LoadLangString(kSendReminder), true);
    busy.reset();
    vcl::ShowMessage(QString::number(changed) + done);
    state.BulkOperationBusy = false;
}
