// The store's Filter command and the visitor edit of a door-opened transaction.
#include "eventlog/SelectUser.h"
#include "eventlog/TransDb.h"
#include "eventlog/TransFilterForm.h"

#include "comm/TransactionTypes.h"
#include "data/DataModule.h"
#include "services/MainFormState.h"
#include "services/MainShell.h"
#include "texts/LangStrings.h"

#include "platform/ads/AdsError.h"
#include "platform/ads/Table.h"

#include <QApplication>
#include <QLineEdit>

namespace {

// Text numbers passed to LoadLangString.
constexpr int kVisitor = 4391;
constexpr int kTransactionEdited = 3004;

// "LAST, FIRST (card, group)" of a transaction row.
QString NamedHolder(const QString& last, const QString& first, qint64 card, const QString& group)
{
    // For example, ("DOE", "JO", 12, "G1") gives "DOE, JO (12, G1)".
    return QString("%1, %2 (%3, %4)").arg(last, first).arg(card).arg(group);
}

} // namespace

void TfrmTransDb::ShowTransactionFilter()
{
    // The form is created on first use and then reused, so the settings from one Filter command
    // carry over to the next.
    if (!filterForm_)
        filterForm_ = std::make_unique<TTransFilterForm>(*this, State());
    const int result = ExecDialog ? ExecDialog(*filterForm_) : filterForm_->exec();
    if (result != QDialog::Accepted)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ApplyTransactionFilter();
    UpdateTransactionCaption();
    QApplication::restoreOverrideCursor();
}

bool TfrmTransDb::EditVisitor(const QString& tableName, qint64 rowId)
{
    // Returns false, leaving the caller to refuse, when the operator lacks full rights, the row is
    // gone, or its type takes no visitor. Once the dialog has been shown it returns true, even
    // when the dialog is cancelled.
    if (State().UserPriv != PrivFull)
        return false;
    ads::TAdsTable row(DM->TalvexConnection, tableName);
    row.Open();
    if (!row.GotoRecord(rowId))
        return false;
    const int type = static_cast<int>(row.FieldByName("TRANS_TYPE").AsInteger());
    if (!eventlog::TypeTakesVisitor(type))
        return false;

    TfrmSelectUser dialog(shell_.DialogParent());
    dialog.ScopeToLocation = true;
    dialog.ScopeLocation = row.FieldByName("LOCATION").AsString().trimmed();
    dialog.EdFindValue->setText(LoadLangString(kVisitor));
    if ((ExecDialog ? ExecDialog(dialog) : dialog.exec()) != QDialog::Accepted)
        return true;

    const QString visitor = LoadLangString(kVisitor);
    // If the search text still holds the visitor word (trimmed, compared case-blind), the row
    // becomes a visitor: last name set to that word, card 0, first name and group left empty.
    const bool asVisitor = dialog.EdFindValue->text().trimmed().toUpper() == visitor.toUpper();
    const QString lastName = asVisitor ? visitor : dialog.UserLastName;
    const QString firstName = asVisitor ? QString() : dialog.UserFirstName;
    const int card = asVisitor ? 0 : dialog.UserCardNumber;
    const QString group = asVisitor ? QString() : dialog.UserAccessGroup;
    // The holder before the edit is captured first, so the log line can show both the old and the
    // new holder.
    const QString before = NamedHolder(row.FieldByName("LASTNAME").AsString().trimmed(),
        row.FieldByName("FIRSTNAME").AsString().trimmed(), row.FieldByName("USER_ID").AsInteger(),
        row.FieldByName("USRGRP_ID").AsString().trimmed());
    try {
        row.Edit();
        row.FieldByName("LASTNAME").SetString(lastName);
        row.FieldByName("FIRSTNAME").SetString(firstName);
        row.FieldByName("USER_ID").SetInteger(card);
        row.FieldByName("USRGRP_ID").SetString(group);
        row.Post();
    } catch (const ads::EAdsDatabaseError&) {
        // A failed Post leaves the row in edit mode; it is cancelled before the error is rethrown,
        // and nothing is logged.
        if (row.State() != ads::TAdsDataSetState::Browse)
            row.Cancel();
        throw;
    }
    // The activity log gets the edited-text prefix with the table name, the row number and "before
    // -> after".
    DM->LogActivity(QString("%1%2 #%3: %4 -> %5")
                        .arg(LoadLangString(kTransactionEdited), tableName)
                        .arg(rowId)
                        .arg(before, NamedHolder(lastName, firstName, card, group)));
    return true;
}
