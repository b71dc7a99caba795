/*
 * Builds the delete-operator dialog. FormCreate connects the data module's dictionary and lists
 * its users in the combo box. Button1Click checks rights, asks for confirmation, drops the chosen
 * user, logs it and removes it from the list, leaving the dialog open for further deletions.
 * Button2Click is the only path here that disconnects the dictionary before closing.
 */
#include "operators/OperatorDel.h"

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
#include <QPushButton>
#include <QVBoxLayout>

TfrmOperatorDel::TfrmOperatorDel(QWidget* parent)
    : QDialog(parent)
    , UserNameCombo(new QComboBox(this))
    , Button1(new QPushButton(LoadLangString(4254), this))
    , Button2(new QPushButton(LoadLangString(1896), this))
{
    setObjectName("frmOperatorDel");
    setWindowTitle(LoadLangString(4255));
    UserNameCombo->setObjectName("UserNameCombo");
    Button1->setObjectName("Button1");
    Button2->setObjectName("Button2");

    auto* form = new QFormLayout;
    form->addRow(LoadLangString(421), UserNameCombo);
    LayOutDialog(this, form, { Button1, Button2 });

    connect(Button1, &QPushButton::clicked, this,
        [this] { vcl::Application::Run(this, [this] { Button1Click(); }); });
    // Close goes through Button2Click rather than straight to reject, so the dictionary is
    // disconnected first.
    connect(Button2, &QPushButton::clicked, this, &TfrmOperatorDel::Button2Click);
    FormCreate();
}

void TfrmOperatorDel::FormCreate()
{
    ConnectOperatorDictionary(*DM);
    UserNameCombo->addItems(DM->AdsDictionary1.Dictionary().Users());
}

void TfrmOperatorDel::Button1Click()
{
    if (!HasFullAdminRights(*DM)) {
        ShowAccessRefused(*DM, 4131, this);
        return;
    }
    const QString name = UserNameCombo->currentText();
    // An empty combo box, with no users left, gives an empty name and stops here.
    if (name.isEmpty()) {
        vcl::ShowMessage(LoadLangString(4247), this);
        return;
    }
    if (vcl::MessageDlg(LoadLangString(4135) + name + "?", vcl::MsgKind::Confirmation, vcl::mbOKCancel, this)
        != vcl::mrOk)
        return;
    DM->AdsDictionary1.Dictionary().DropUser(name);
    DM->LogActivity(LoadLangString(4133) + ": " + name + LoadLangString(4257));
    vcl::ShowMessage(name + LoadLangString(4257), this);
    // Removing the deleted name keeps it from being chosen again while the dialog stays open.
    UserNameCombo->removeItem(UserNameCombo->currentIndex());
}

void TfrmOperatorDel::Button2Click()
{
    DM->AdsDictionary1.Disconnect();
    reject();
}
