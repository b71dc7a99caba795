/*
 * Sets an operator's password through the data module's dictionary connection. FormCreate
 * reconnects that dictionary, lists its users and picks the logged-in operator; it runs at
 * construction and on every showing that is not spontaneous. A change of the chosen name shows or
 * hides the current-password entry. OK runs btnOkClick under vcl::Application::Run and then
 * accepts the dialog. SetPassword refuses on the first check that fails, and only its success
 * disconnects the dictionary.
 */
#include "operators/NewPasswordDlg.h"

#include "data/DataModule.h"
#include "widgets/DialogLayout.h"
#include "texts/LangStrings.h"
#include "operators/OperatorAccess.h"
#include "platform/ads/Dictionary.h"
#include "platform/vcl/AppExceptions.h"
#include "platform/vcl/MessageBoxes.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

TNewPasswordDlg::TNewPasswordDlg(QWidget* parent)
    : QDialog(parent)
    , UserNameCombo(new QComboBox(this))
    , CurrentPasswordEdit(new QLineEdit(this))
    , PasswordEdit(new QLineEdit(this))
    , VerifyEdit(new QLineEdit(this))
    , btnOk(new QPushButton(LoadLangString(1650), this))
    , btnCancel(new QPushButton(LoadLangString(1651), this))
    , OperatorLabel(new QLabel(LoadLangString(4133), this))
    , CurrentPasswordLabel(new QLabel(LoadLangString(TextCurrentPassword), this))
    , PasswordLabel(new QLabel(LoadLangString(1967), this))
    , VerifyLabel(new QLabel(LoadLangString(4246), this))
{
    setObjectName("NewPasswordDlg");
    setWindowTitle(LoadLangString(3800));
    const std::pair<QWidget*, const char*> names[] = { { UserNameCombo, "UserNameCombo" },
        { CurrentPasswordEdit, "CurrentPasswordEdit" }, { PasswordEdit, "PasswordEdit" },
        { VerifyEdit, "VerifyEdit" }, { btnOk, "btnOk" }, { btnCancel, "btnCancel" } };
    for (const auto& [widget, name] : names)
        widget->setObjectName(name);
    // All three entries are masked.
    for (QLineEdit* edit : { CurrentPasswordEdit, PasswordEdit, VerifyEdit })
        edit->setEchoMode(QLineEdit::Password);

    auto* form = new QFormLayout;
    form->addRow(OperatorLabel, UserNameCombo);
    form->addRow(CurrentPasswordLabel, CurrentPasswordEdit);
    form->addRow(PasswordLabel, PasswordEdit);
    form->addRow(VerifyLabel, VerifyEdit);
    LayOutDialog(this, form, { btnOk, btnCancel });

    btnOk->setDefault(true);
    connect(btnOk, &QPushButton::clicked, this, [this] {
        vcl::Application::Run(this, [this] { btnOkClick(); });
        // Runs after btnOkClick whatever it did, so the dialog closes even when the password was
        // refused.
        accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Keeps the current-password entry in step with the chosen name.
    connect(UserNameCombo, &QComboBox::currentTextChanged, this, &TNewPasswordDlg::ShowCurrentPasswordEntry);
    FormCreate();
}

void TNewPasswordDlg::showEvent(QShowEvent* event)
{
    // Showings from the window system, such as a restore after minimising, do not refill the list
    // or clear the entries.
    if (!event->spontaneous())
        FormCreate();
    QDialog::showEvent(event);
}

void TNewPasswordDlg::FormCreate()
{
    // Reconnected each time, so the list comes from the database of the present connection.
    ConnectOperatorDictionary(*DM);
    UserNameCombo->clear();
    UserNameCombo->addItems(DM->AdsDictionary1.Dictionary().Users());
    const QString own = DM->TalvexConnection.Username();
    // If no user matches, the combo stays empty and SetPassword refuses with text 4247. If two
    // names match apart from case, the later one is chosen.
    UserNameCombo->setCurrentIndex(-1);
    for (int i = 0; i < UserNameCombo->count(); ++i)
        if (UserNameCombo->itemText(i).toUpper() == own.toUpper())
            UserNameCombo->setCurrentIndex(i);
    // Operators without full rights can keep only their own name.
    UserNameCombo->setEnabled(HasFullAdminRights(*DM));
    for (QLineEdit* edit : { CurrentPasswordEdit, PasswordEdit, VerifyEdit })
        edit->clear();
    ShowCurrentPasswordEntry();
}

bool TNewPasswordDlg::ChangesOwnPassword() const
{
    // The comparison ignores case, just as the match in FormCreate does.
    return UserNameCombo->currentText().compare(DM->TalvexConnection.Username(), Qt::CaseInsensitive) == 0;
}

void TNewPasswordDlg::ShowCurrentPasswordEntry()
{
    const bool own = ChangesOwnPassword();
    CurrentPasswordLabel->setVisible(own);
    CurrentPasswordEdit->setVisible(own);
}

void TNewPasswordDlg::btnOkClick()
{
    // The dictionary stays connected after a refusal.
    if (SetPassword())
        DM->AdsDictionary1.Disconnect();
    // The entries are cleared either way, so no password stays on screen.
    for (QLineEdit* edit : { CurrentPasswordEdit, PasswordEdit, VerifyEdit })
        edit->clear();
}

bool TNewPasswordDlg::SetPassword()
{
    const QString user = UserNameCombo->currentText();
    if (user.isEmpty()) {
        vcl::ShowMessage(LoadLangString(4247), this);
        return false;
    }
    // Matching is checked before emptiness, so two empty entries get the empty-password message.
    if (VerifyEdit->text() != PasswordEdit->text()) {
        vcl::ShowMessage(LoadLangString(4248), this);
        return false;
    }
    if (PasswordEdit->text().isEmpty()) {
        vcl::ShowMessage(LoadLangString(TextEmptyPassword), this);
        return false;
    }
    ads::TAdsDictionary& dictionary = DM->AdsDictionary1.Dictionary();
    const bool own = ChangesOwnPassword();
    // Checked again here, because the disabled combo is not the only guard.
    if (!own && !HasFullAdminRights(*DM)) {
        ShowAccessRefused(*DM, TextNoPasswordAccess, this);
        return false;
    }
    // Only a change of one's own password asks for the current one.
    if (own && !dictionary.CheckPassword(user, CurrentPasswordEdit->text())) {
        vcl::ShowMessage(LoadLangString(TextWrongCurrentPassword), this);
        return false;
    }
    dictionary.SetUserPassword(user, PasswordEdit->text());
    // The program logs in again with it when the database connection has to be made anew.
    if (own)
        DM->TalvexConnection.SetPassword(PasswordEdit->text());
    vcl::ShowMessage(user + LoadLangString(4249), this);
    // The password itself is never written anywhere.
    DM->LogActivity("Password changed for operator " + user + ".");
    return true;
}
