/*
 * Builds the add-operator dialog and carries out its OK button. The constructor lays out the
 * fields and ends by calling FormCreate, which connects the data module's dictionary and fills the
 * visible group list and the hidden list of existing users. Button1Click checks rights and entries
 * in a fixed order and refuses a name already in the hidden list. It then creates the user and its
 * group membership in one dictionary transaction. The dictionary is disconnected, the action
 * logged and the dialog accepted only after a commit; every refusal leaves the dialog open with
 * its entries kept.
 */
#include "operators/OperatorAdd.h"

#include "data/DataModule.h"
#include "widgets/DialogLayout.h"
#include "texts/LangStrings.h"
#include "operators/OperatorAccess.h"
#include "platform/ads/Dictionary.h"
#include "platform/vcl/AppExceptions.h"
#include "platform/vcl/MessageBoxes.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmOperatorAdd::TfrmOperatorAdd(QWidget* parent)
    : QDialog(parent)
    , UserNameEdit(new QLineEdit(this))
    , PasswordEdit(new QLineEdit(this))
    , VerifyEdit(new QLineEdit(this))
    , UserDescription(new QPlainTextEdit(this))
    , AvailableGroupsList(new QListWidget(this))
    , ListBox1(new QListWidget(this))
    , Button1(new QPushButton("OK", this))
    , Button2(new QPushButton("Cancel", this))
    , PasswordLabel(new QLabel(LoadLangString(1967), this))
    , VerifyLabel(new QLabel(LoadLangString(4246), this))
    , DescriptionLabel(new QLabel(LoadLangString(3032), this))
    , GroupLabel(new QLabel(LoadLangString(4253), this))
{
    setObjectName("frmOperatorAdd");
    setWindowTitle(LoadLangString(4250));
    // Pairs each widget with the object name it is given, so one loop names all eight.
    const std::pair<QWidget*, const char*> names[]
        = { { UserNameEdit, "UserNameEdit" }, { PasswordEdit, "PasswordEdit" }, { VerifyEdit, "VerifyEdit" },
              { UserDescription, "UserDescription" }, { AvailableGroupsList, "AvailableGroupsList" },
              { ListBox1, "ListBox1" }, { Button1, "Button1" }, { Button2, "Button2" } };
    for (const auto& [widget, name] : names)
        widget->setObjectName(name);
    PasswordEdit->setEchoMode(QLineEdit::Password);
    VerifyEdit->setEchoMode(QLineEdit::Password);
    // A click toggles a group, so no group at all may be chosen.
    AvailableGroupsList->setSelectionMode(QAbstractItemView::MultiSelection);
    // Holds the existing users only for the duplicate-name check in Button1Click; it is never
    // shown.
    ListBox1->hide();

    auto* form = new QFormLayout;
    form->addRow(LoadLangString(421), UserNameEdit);
    form->addRow(PasswordLabel, PasswordEdit);
    form->addRow(VerifyLabel, VerifyEdit);
    form->addRow(DescriptionLabel, UserDescription);
    form->addRow(GroupLabel, AvailableGroupsList);
    LayOutDialog(this, form, { Button1, Button2 });

    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this,
        [this] { vcl::Application::Run(this, [this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    // Runs last, once every widget exists, because it fills the lists created above.
    FormCreate();
}

void TfrmOperatorAdd::FormCreate()
{
    // The dictionary must be connected before its groups and users can be read below.
    ConnectOperatorDictionary(*DM);
    AvailableGroupsList->addItems(OfferedOperatorGroups(*DM));
    ListBox1->addItems(DM->AdsDictionary1.Dictionary().Users());
    // Preselects the first offered group, so a new operator gets a membership unless the
    // technician clicks it off.
    if (AvailableGroupsList->count() > 0)
        AvailableGroupsList->item(0)->setSelected(true);
}

void TfrmOperatorAdd::Button1Click()
{
    // Rights are checked before any entry, so a refused operator learns nothing from the other
    // messages.
    if (!HasFullAdminRights(*DM)) {
        ShowAccessRefused(*DM, 4130, this);
        return;
    }
    if (UserNameEdit->text().trimmed().isEmpty()) {
        vcl::ShowMessage(LoadLangString(4251), this);
        return;
    }
    // Two empty fields pass this comparison and are caught by the empty-password check that
    // follows.
    if (VerifyEdit->text() != PasswordEdit->text()) {
        vcl::ShowMessage(LoadLangString(4248), this);
        return;
    }
    // An operator without a password could never log in; the dictionary would refuse it anyway.
    if (PasswordEdit->text().isEmpty()) {
        vcl::ShowMessage(LoadLangString(TextEmptyPassword), this);
        PasswordEdit->setFocus();
        return;
    }
    // Writes the trimmed name back, so the created, logged and shown name is the one the field
    // displays.
    UserNameEdit->setText(UserNameEdit->text().trimmed());
    const QString name = UserNameEdit->text();
    for (int i = 0; i < ListBox1->count(); ++i) {
        // Compares case-insensitively after trimming. For example, "admin" against a listed "ADMIN
        // " gives "ADMIN" on both sides and is refused.
        if (name.toUpper() == ListBox1->item(i)->text().trimmed().toUpper()) {
            vcl::MessageDlg(LoadLangString(4473) + " '" + name + "' " + LoadLangString(4474),
                vcl::MsgKind::Error, vcl::mbOK, this);
            UserNameEdit->setFocus();
            return;
        }
    }

    try {
        // The user and the membership are one change: a failed membership leaves no user behind.
        ads::TAdsTransaction transaction(DM->AdsDictionary1);
        ads::TAdsDictionary& dictionary = DM->AdsDictionary1.Dictionary();
        dictionary.CreateUser(name, PasswordEdit->text(), UserDescription->toPlainText());
        // Rows are scanned from the top and the loop stops at the first selected one, so with rows
        // 2 and 4 selected only row 2's group is used, whatever the click order.
        for (int i = 0; i < AvailableGroupsList->count(); ++i) {
            if (AvailableGroupsList->item(i)->isSelected()) {
                dictionary.AddUserToGroup(name, AvailableGroupsList->item(i)->text());
                break;
            }
        }
        transaction.Commit();
    } catch (const std::exception&) {
        vcl::ShowMessage(LoadLangString(4266), this);
        UserNameEdit->setFocus();
        return;
    }

    // Reached only after a commit; a refused or failed attempt keeps the connection for the next
    // try.
    DM->AdsDictionary1.Disconnect();
    DM->LogActivity(LoadLangString(4133) + ": " + name + LoadLangString(4252));
    vcl::ShowMessage(name + LoadLangString(4252), this);
    accept();
}
