// The card-holder change triggers of AplCrdUsr. They keep each location's answer table current by
// reporting every change of a card holder to the card-holder engine: a card number that a location's
// readers must forget is reported with the access group "Void Users" (string 128), a card they must
// learn with its access group.
#include "data/CardChangeServices.h"
#include "data/DataModule.h"

#include "texts/LangStrings.h"

namespace {

constexpr int kVoidUsersText = 128;

// Card numbers go to the engine as 16-bit values, the card-number width of the panels.
void Report(CardChangeServices& engine, qint64 card, const QString& location, const QString& group)
{
    const auto card16 = static_cast<quint16>(card);
    engine.UpdateAnswerBlockForUsers(card16, card16, location, group);
}

void ForgetEdit(CardChangeServices& engine)
{
    engine.EditOldCardNumber = 0;
    engine.EditOldGroup.clear();
    engine.EditOldLocation.clear();
}

} // namespace

void TDM::AplCrdUsrBeforeInsert(ads::TAdsDataSet&)
{
    if (!CardChanges || CardChanges->BulkOperationActive)
        return;
    ForgetEdit(*CardChanges);
    CardChanges->EditOldInOut.clear();
    pendingCardPost_ = PendingCardPost::Insert;
}

void TDM::AplCrdUsrAfterInsert(ads::TAdsDataSet& table)
{
    if (!CardChanges || CardChanges->BulkOperationActive)
        return;
    // A new card holder starts in the location shown, without access until a group is chosen.
    table.FieldByName("LOCATION").SetString(CardChanges->UserListLocation.trimmed());
    table.FieldByName("USRGRP_ID").SetString(LoadLangString(kVoidUsersText));
    // The row has no record number until it is stored; the after-post trigger sets NewRecordNumber.
}

void TDM::AplCrdUsrBeforeEdit(ads::TAdsDataSet& table)
{
    if (!CardChanges || CardChanges->BulkOperationActive)
        return;
    CardChanges->EditOldCardNumber = int(table.FieldByName("USERNUM").AsInteger());
    CardChanges->EditOldGroup = table.FieldByName("USRGRP_ID").AsString();
    CardChanges->EditOldLocation = table.FieldByName("LOCATION").AsString();
    CardChanges->EditOldInOut = table.FieldByName("USER_6").AsString();
    pendingCardPost_ = PendingCardPost::Edit;
}

void TDM::AplCrdUsrAfterPost(ads::TAdsDataSet& table)
{
    if (!CardChanges || CardChanges->RangeAddActive || CardChanges->BulkOperationActive)
        return;
    CardChangeServices& engine = *CardChanges;
    const qint64 card = table.FieldByName("USERNUM").AsInteger();
    const QString group = table.FieldByName("USRGRP_ID").AsString();
    const QString location = table.FieldByName("LOCATION").AsString();
    const QString inOut = table.FieldByName("USER_6").AsString();

    if (pendingCardPost_ == PendingCardPost::Edit) {
        const bool cardChanged = card != engine.EditOldCardNumber;
        const bool groupChanged = group != engine.EditOldGroup;
        const bool locationChanged = location.compare(engine.EditOldLocation, Qt::CaseInsensitive) != 0;
        if (cardChanged || groupChanged || locationChanged) {
            // The old card leaves every reader of the old location, those of the old access group
            // among them; the card as it is now joins the readers of its group. An in/out change in
            // the same post changes nothing of this.
            Report(engine, engine.EditOldCardNumber, engine.EditOldLocation, LoadLangString(kVoidUsersText));
            Report(engine, card, location, group);
        } else if (inOut != engine.EditOldInOut) {
            // Only the in/out state changed (the in/out bookkeeping): the readers hold nothing of it.
            engine.EditOldInOut.clear();
        }
    } else {
        // A new card holder: every card with a group is reported.
        if (card != engine.EditOldCardNumber || group != engine.EditOldGroup)
            Report(engine, card, location, group);
        if (pendingCardPost_ == PendingCardPost::Insert)
            engine.NewRecordNumber = table.RecNo();
    }
    ForgetEdit(engine);
    pendingCardPost_ = PendingCardPost::None;
}

void TDM::AplCrdUsrBeforeDelete(ads::TAdsDataSet& table)
{
    // Also during bulk operations: a deleted card must leave the readers.
    if (!CardChanges)
        return;
    CardChanges->DeleteActive = true;
    Report(*CardChanges, table.FieldByName("USERNUM").AsInteger(), table.FieldByName("LOCATION").AsString(),
        LoadLangString(kVoidUsersText));
}

void TDM::AplCrdUsrAfterDelete(ads::TAdsDataSet&)
{
    if (!CardChanges)
        return;
    CardChanges->UserCount = AplCrdUsr.RecordCount();
    CardChanges->DeleteActive = false;
}
