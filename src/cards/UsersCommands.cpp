// The Users page's commands on card holders: add, void, modify, forgive and delete (selected rows or a
// range), pack and the card sends. Each acts on the user list's location, changes card holders only for
// operators with the list's editing rights, and mirrors its changes to the cloud when cloud access is on.
#include "cards/UsersPage.h"

#include "data/DataModule.h"
#include "services/CardHolderHostServices.h"
#include "services/CardHolderServices.h"
#include "services/MainShell.h"
#include "services/CloudServices.h"
#include "services/ForgiveServices.h"
#include "services/NeighbourServices.h"
#include "services/SiteTreeNodes.h"
#include "services/TransactionServices.h"
#include "texts/LangStrings.h"
#include "widgets/DataSetGrid.h"
#include "widgets/Navigator.h"

#include "platform/ads/Table.h"
#include "platform/vcl/MessageBoxes.h"

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QTreeWidgetItem>

namespace {

// Text ids passed to LoadLangString for the questions, warnings and log lines of these commands.
constexpr int kVoidUsers = 128, kReminder = 185, kNoChanges = 4551;
constexpr int kVoidSelectedQuestion = 4436, kVoidedIn = 4438, kVoidCurrentQuestion = 4051, kVoidedUser = 4217, kIn = 4147;
constexpr int kModifyQuestion = 4441, kModifyCaption = 4442, kModifiedIn = 4443, kFor = 365, kCardNo = 388, kTo = 366;
constexpr int kMustConnect = 4690, kForgiveQuestion = 4644, kForgiven = 4646, kForgiveRangeCaption = 4645;
constexpr int kDeleteSelectedQuestion = 4435, kDeletedIn = 4437, kNoRecords = 4550, kDeleteUser = 2560;
constexpr int kLocation = 373, kShowAll = 4, kSendChanges = 824;

// May be null, so every command checks it before use.
CardHolderServices* Cards() { return Neighbours.CardHolders; }

// Null when the data module is absent or the card-holder table is closed, so commands quietly do
// nothing then.
ads::TAdsTable* CardHolderTable() { return DM && DM->AplCrdUsr.Active() ? &DM->AplCrdUsr : nullptr; }

QString Text(int id) { return LoadLangString(id); }

// True only for OK; Cancel or closing the box counts as no.
bool AskOkCancel(int id) { return vcl::MessageDlg(Text(id), vcl::MsgKind::Confirmation, vcl::mbOKCancel) == vcl::mrOk; }

QString ListedLocation()
{
    CardHolderServices* cards = Cards();
    return cards ? cards->ListedLocationName() : QString();
}

// The current card holder's access group becomes group; cloud mirror with the row's location.
void SetCurrentGroup(ads::TAdsTable& users, const QString& group, bool cloud)
{
    // Edits and posts the current row at once. The cloud mirror uses the row's card number and its
    // own trimmed location, not the listed location.
    users.Edit();
    users.FieldByName("USRGRP_ID").SetString(group);
    users.Post();
    if (cloud && Neighbours.Cloud)
        Neighbours.Cloud->CloudUpdateUserAccessGroup(int(users.FieldByName("USERNUM").AsInteger()), group,
            users.FieldByName("LOCATION").AsString().trimmed(), false);
}

// Gives each listed row the group where it differs; the number of rows changed.
int SetGroupOfRows(ads::TAdsTable& users, const QList<qint64>& records, const QString& group, bool cloud)
{
    // Rows that cannot be reached are skipped, and rows already in the group are skipped by
    // comparing the trimmed values. For example, three selected rows, one already in the group and
    // one missing, give 1.
    int changed = 0;
    for (qint64 recNo : records) {
        if (!users.GotoRecord(recNo))
            continue;
        if (users.FieldByName("USRGRP_ID").AsString().trimmed() == group.trimmed())
            continue;
        SetCurrentGroup(users, group, cloud);
        ++changed;
    }
    return changed;
}

} // namespace

void TUsersPage::LogUsers(const QString& line)
{
    // With no data module, nothing is logged.
    if (DM)
        DM->LogActivity(line);
}

// ---- Add ----

void TUsersPage::SingleUser2Click() { RzUsersDBNavigator1Click(TNavigator::nbInsert); }

void TUsersPage::Range5Click()
{
    if (CardHolderServices* cards = Cards(); cards && MayChangeUsers())
        cards->AddUserRange(ListedLocation());
}

// ---- Void and modify ----

void TUsersPage::btnVoidClick()
{
    // The selected rows are voided after an OK/Cancel question. With no selection, the current row
    // is voided after a Yes/No question, and RecNo 0 means there is no current row to void.
    CardHolderServices* cards = Cards();
    ads::TAdsTable* users = CardHolderTable();
    if (!cards || !users || !MayChangeUsers())
        return;
    const QString voidGroup = Text(kVoidUsers);
    const QString location = ListedLocation();
    const QList<qint64> selected = SelectedUserRecords();
    if (!selected.isEmpty()) {
        if (!AskOkCancel(kVoidSelectedQuestion))
            return;
        // The summary tells of this run's changes only.
        if (SetGroupOfRows(*users, selected, voidGroup, host_.CloudAccessOn()) > 0) {
            cards->MarkUsersChanged();
            AddWarning(Text(kReminder), true);
            LogUsers(Text(kVoidedIn) + location);
        } else {
            vcl::ShowMessage(Text(kNoChanges));
        }
    } else {
        if (users->RecNo() == 0)
            return;
        if (vcl::MessageDlg(Text(kVoidCurrentQuestion), vcl::MsgKind::Confirmation, vcl::mbYesNo) != vcl::mrYes)
            return;
        // The card number is read before the group changes, for the log line.
        const QString card = QString::number(users->FieldByName("USERNUM").AsInteger());
        SetCurrentGroup(*users, voidGroup, host_.CloudAccessOn());
        cards->MarkUsersChanged();
        AddWarning(Text(kReminder), true);
        LogUsers(Text(kVoidedUser) + card + Text(kIn) + location);
    }
    RefreshUsersCaption();
}

void TUsersPage::SelectedUsers3Click()
{
    CardHolderServices* cards = Cards();
    ads::TAdsTable* users = CardHolderTable();
    if (!cards || !users || !MayChangeUsers() || users->RecNo() == 0)
        return;
    if (!AskOkCancel(kModifyQuestion))
        return;
    const QList<qint64> selected = SelectedUserRecords();
    // The current row is remembered before the group dialog and returned to when there is no
    // selection.
    const qint64 current = users->RecNo();
    const std::optional<QString> chosen = cards->ChooseListAccessGroup(Text(kModifyCaption));
    if (!chosen)
        return;
    const QString group = *chosen;
    const QString location = ListedLocation();
    int changed = 0;
    if (selected.isEmpty()) {
        users->GotoRecord(current);
        const QString card = QString::number(users->FieldByName("USERNUM").AsInteger());
        // The single-row path writes its own log line naming the card and the group, then also
        // passes through the common note below because changed is 1.
        SetCurrentGroup(*users, group, host_.CloudAccessOn());
        changed = 1;
        cards->MarkUsersChanged();
        AddWarning(Text(kReminder), true);
        LogUsers(Text(kModifiedIn) + location + "' " + Text(kFor) + " " + Text(kCardNo) + ": " + card + " " + Text(kTo) + " "
            + group);
    } else {
        changed = SetGroupOfRows(*users, selected, group, host_.CloudAccessOn());
    }
    if (changed > 0) {
        cards->MarkUsersChanged();
        AddWarning(Text(kReminder), true);
        LogUsers(Text(kModifiedIn) + location);
    } else {
        vcl::ShowMessage(Text(kNoChanges));
    }
    RefreshUsersCaption();
}

void TUsersPage::Range7Click()
{
    if (CardHolderServices* cards = Cards(); cards && MayChangeUsers())
        cards->VoidUserRange(ListedLocation());
}

void TUsersPage::Range8Click()
{
    if (CardHolderServices* cards = Cards(); cards && MayChangeUsers())
        cards->ModifyUserRange(ListedLocation());
}

// ---- Forgive ----

void TUsersPage::forgiveApbSelectedUsers1Click()
{
    // Forgiving needs a connected location node, which is checked after the row check and before
    // the question.
    ads::TAdsTable* users = CardHolderTable();
    if (!users || users->RecNo() == 0)
        return;
    if (!ConnectedLocationNode) {
        vcl::ShowMessage(Text(kMustConnect));
        return;
    }
    // The selection as it was before the question took the focus.
    QList<qint64> records = SelectedUserRecords();
    if (!AskOkCancel(kForgiveQuestion))
        return;
    const QString location = ListedLocation();
    // With no selection, only the current row is forgiven.
    if (records.isEmpty())
        records << users->RecNo();
    // BulkOperationBusy stays set while each card is forgiven as a one-card range, locally and
    // then in the cloud.
    host_.RunState().BulkOperationBusy = true;
    for (qint64 recNo : records) {
        if (!users->GotoRecord(recNo))
            continue;
        const auto card = quint16(users->FieldByName("USERNUM").AsInteger());
        if (Neighbours.Forgive)
            Neighbours.Forgive->ForgiveApbLocation(location, card, card);
        if (host_.CloudAccessOn() && Neighbours.Cloud)
            Neighbours.Cloud->CloudForgiveUserRange(location, card, card);
    }
    host_.RunState().BulkOperationBusy = false;
    vcl::ShowMessage(Text(kForgiven));
}

void TUsersPage::forgiveApbRange1Click()
{
    CardHolderServices* cards = Cards();
    ads::TAdsTable* users = CardHolderTable();
    if (!ConnectedLocationNode) {
        vcl::ShowMessage(Text(kMustConnect));
        return;
    }
    if (!cards || !users)
        return;
    const QList<qint64> selected = SelectedUserRecords();
    // The suggested range starts at the first selected row's card, or the current row's when
    // nothing is selected, and ends 10 cards later; for example, card 120 suggests 120 to 130.
    if (!selected.isEmpty())
        users->GotoRecord(selected.first());
    const int start = int(users->FieldByName("USERNUM").AsInteger());
    const auto range = cards->ChooseCardRange(Text(kForgiveRangeCaption), start, start + 10);
    if (range) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const QString location = ListedLocation();
        // Display updates are held off while the range is forgiven, and the table is refreshed
        // before they resume.
        users->DisableControls();
        host_.RunState().BulkOperationBusy = true;
        if (Neighbours.Forgive)
            Neighbours.Forgive->ForgiveApbLocation(location, range->first, range->second);
        if (host_.CloudAccessOn() && Neighbours.Cloud)
            Neighbours.Cloud->CloudForgiveUserRange(location, range->first, range->second);
        users->Refresh();
        users->EnableControls();
        QApplication::restoreOverrideCursor();
        vcl::ShowMessage(Text(kForgiven));
    }
    // Cleared even when the range dialog is cancelled.
    host_.RunState().BulkOperationBusy = false;
}

// ---- Delete ----

void TUsersPage::btnUsersDeleteClick() { DeleteUsers(UserDeletePath::ToolBar); }

void TUsersPage::SeletedUsers2Click() { DeleteUsers(UserDeletePath::Menu); }

void TUsersPage::UsersGridDeleteKey() { DeleteUsers(UserDeletePath::Key); }

// Every path deletes the same way and mirrors each deleted card holder of the listed location to the
// cloud; the paths differ in their questions and in what they note afterwards.
void TUsersPage::DeleteUsers(UserDeletePath path)
{
    // The selected rows are deleted after an OK/Cancel question. With no selection, the current
    // row is deleted after the key's Yes/No question or the OK/Cancel question of the other paths.
    CardHolderServices* cards = Cards();
    ads::TAdsTable* users = CardHolderTable();
    if (!cards || !users || !MayChangeUsers())
        return;
    QList<qint64> records = SelectedUserRecords();
    const bool several = !records.isEmpty();
    if (several) {
        if (!AskOkCancel(kDeleteSelectedQuestion))
            return;
    } else {
        if (users->RecNo() == 0)
            return;
        // Only the toolbar and menu paths refuse an empty table with a message; the key path goes
        // straight to its question.
        if (path != UserDeletePath::Key && users->RecordCount() == 0) {
            vcl::ShowMessage(Text(kNoRecords));
            return;
        }
        // The navigator's question, or the key's.
        const QString question = path == UserDeletePath::Key ? Text(kDeleteUser) + "?" : "Delete record?";
        if (vcl::MessageDlg(question, vcl::MsgKind::Confirmation, path == UserDeletePath::Key ? vcl::mbYesNo : vcl::mbOKCancel)
            != (path == UserDeletePath::Key ? vcl::mrYes : vcl::mrOk))
            return;
        // The single row is added to records so that both cases share the delete loop below.
        records << users->RecNo();
    }
    QList<quint16> cardsDeleted;
    for (qint64 recNo : records) {
        if (!users->GotoRecord(recNo))
            continue;
        // The card number is read before Delete, because the row is gone afterwards.
        const auto card = quint16(users->FieldByName("USERNUM").AsInteger());
        users->Delete();
        cardsDeleted << card;
    }
    RzDBUsersGrid->ClearSelectedRecords();
    // Only the key path marks a pack as pending.
    if (path == UserDeletePath::Key)
        cards->MarkUsersPackPending();
    // A single-row delete from the toolbar or menu adds no reminder and no log line.
    if (several || path == UserDeletePath::Key) {
        cards->MarkUsersChanged();
        AddWarning(Text(kReminder), true);
        LogUsers(Text(kDeletedIn) + ListedLocation());
    }
    // Cloud deletes happen after all local deletes, one single-card range per deleted card.
    if (host_.CloudAccessOn() && Neighbours.Cloud) {
        const QString location = ListedLocation();
        for (quint16 card : cardsDeleted)
            Neighbours.Cloud->CloudDeleteUserRange(location, card, card);
    }
    RefreshUsersCaption();
}

void TUsersPage::Range6Click()
{
    if (CardHolderServices* cards = Cards(); cards && MayChangeUsers())
        cards->DeleteUserRange(ListedLocation());
}

// ---- Pack and sends ----

void TUsersPage::PackUserDatabaseClick()
{
    CardHolderServices* cards = Cards();
    ads::TAdsTable* users = CardHolderTable();
    if (!cards || !users || !MayChangeUsers())
        return;
    // The current record number is remembered before packing and returned to after the table
    // reopens, when it was above 0.
    const qint64 current = users->RecNo();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    cards->PackUserDatabase();
    if (TransactionServices* store = Neighbours.Transactions)
        store->OpenUserTable();
    const QString location = ListedLocation();
    // The list is reselected with group "0", so any group filter is dropped, and then re-sorted
    // with the stored sort mode.
    cards->SelectUserListLocation(location, "0");
    cards->ApplyUserSortMode(host_.StoredUserSortBy());
    // The status pane is looked up by object name; if it is not found, the text is simply not set.
    if (auto* pane = shell_.DialogParent()->findChild<QLabel*>("RzUsersStatusPane1"))
        pane->setText(Text(kLocation) + ": " + location.trimmed() + " - " + Text(kShowAll));
    if (ads::TAdsTable* reopened = CardHolderTable(); reopened && current > 0)
        reopened->GotoRecord(current);
    QApplication::restoreOverrideCursor();
    RefreshUsersCaption();
}

void TUsersPage::SendUsersFull1Click()
{
    if (CardHolderServices* cards = Cards())
        cards->SendUsersToAllReaders();
}

void TUsersPage::SendUsersChanges1Click()
{
    CardHolderServices* cards = Cards();
    if (!cards)
        return;
    // The question is asked only when a location node is connected; with no node, the send starts
    // without asking.
    if (ConnectedLocationNode
        && vcl::MessageDlg(Text(kLocation) + ": " + ConnectedLocationNode->text(0).trimmed() + " - " + Text(kSendChanges) + "?",
               vcl::MsgKind::Confirmation, vcl::mbYesNo)
            != vcl::mrYes)
        return;
    cards->StartCardSend(true);
}
