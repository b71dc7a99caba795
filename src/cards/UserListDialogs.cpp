// The small dialogs of the user list that the card-holder engine shows for the main window: Find User,
// the Who's In filter and the forgive range.
#include "cards/FilterUsers.h"
#include "cards/FindUsr.h"
#include "cards/Forgive.h"
#include "cards/TagUserForm.h"
#include "texts/LangStrings.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace {

// Text ids for the In/Out texts and for the forgive dialog's titles and labels.
constexpr int kIn = 282;
constexpr int kOut = 283;
constexpr int kForgiveRange = 3200;
constexpr int kFirst = 3201;
constexpr int kUser = 918;
constexpr int kForgive = 915;
constexpr int kCard = 388;

} // namespace

void TTagUserForm::FindUser()
{
    TfrmFindUsr dialog(*this, *host_);
    ExecSmallDialog(dialog);
}

// The dialog's In/Out index maps as follows: 0 is no filter, 1 is In, 2 is Out and 3 is either.
// Cancelling leaves every filter as it was and returns false.
bool TTagUserForm::ChooseUserFilter()
{
    const QString in = LoadLangString(kIn);
    const QString out = LoadLangString(kOut);
    const QString either = in + " OR " + out;
    TfrmFilterUsers dialog;
    int index = 0;
    if (FilterByInOut)
        index = InOutFilter == in ? 1 : InOutFilter == out ? 2 : InOutFilter == either ? 3 : 0;
    dialog.SetInOutIndex(index);
    if (FilterByDept) {
        dialog.rbSingleDeptClick();
        dialog.edtDept->setText(DeptFilter);
    } else {
        dialog.rbAllDeptClick();
    }
    if (ExecSmallDialog(dialog) != QDialog::Accepted)
        return false;
    const QString chosen[] = { QString(), in, out, either };
    const int picked = dialog.InOutIndex();
    // An index outside 1..3 turns the In/Out filter off.
    FilterByInOut = picked > 0 && picked < 4;
    InOutFilter = FilterByInOut ? chosen[picked] : QString();
    const QString dept = dialog.edtDept->text().trimmed();
    // The department filter needs both the single-department choice and non-blank text; blank text
    // turns it off.
    FilterByDept = dialog.rbSingleDept->isChecked() && !dept.isEmpty();
    DeptFilter = FilterByDept ? dept : QString();
    ApplyUserListFilter();
    return true;
}

// On cancel it returns false and leaves first and last untouched. With singleCard set, last is
// always a copy of first.
bool TTagUserForm::AskForgiveRange(bool singleCard, QString& first, QString& last)
{
    TfrmForgive dialog;
    if (singleCard) {
        dialog.grpRange->setTitle(LoadLangString(kUser) + " " + StripAmpersands(LoadLangString(kForgive)));
        dialog.lblFirst->setText(LoadLangString(kCard) + ": ");
    } else {
        dialog.grpRange->setTitle(LoadLangString(kForgiveRange));
        dialog.lblFirst->setText(LoadLangString(kFirst) + ": ");
    }
    dialog.SetSingleCard(singleCard);
    if (ExecSmallDialog(dialog) != QDialog::Accepted)
        return false;
    first = dialog.edtFirst->text().trimmed();
    last = singleCard ? first : dialog.edtLast->text().trimmed();
    return true;
}
