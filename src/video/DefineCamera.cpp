/*
 * Builds and checks the camera dialog for one camera of the camera table. The constructor lays out
 * the fields, with required ones marked "*", and wires OK to OKClick and Cancel straight to
 * reject. AddReader stores each entry's reader and location as item data, so SelectReader,
 * SelectedReader and SelectedLocation match and read those roles and never split the shown
 * "reader/location" text. ShowLogin hides the login rows, and OKClick reads that hiding to decide
 * whether a login is required. Every failed check goes through Refuse, which leaves the dialog
 * open.
 */
#include "video/DefineCamera.h"

#include "texts/LangStrings.h"
#include "widgets/Named.h"
#include "platform/vcl/MessageBoxes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The two item-data roles of each reader entry. Reads and matches use these, never the entry's
// text.
constexpr int ReaderRole = Qt::UserRole;
constexpr int LocationRole = Qt::UserRole + 1;
constexpr int PasswordLength = 50; // the clear text; its enciphered form fills the wider column
}

// For example, " 8000 " gives 8000, while "0", "65536" and "80a" all give 0. Port 0 is outside the
// range, so 0 can mean "not a port".
int CameraPort(const QString& text)
{
    bool ok = false;
    const int port = text.trimmed().toInt(&ok);
    return ok && port >= 1 && port <= 65535 ? port : 0;
}

// The widgets are created without a parent and belong to the dialog once the layouts take them in.
// They are public so the caller can fill them before exec and read them after.
TfrmDefineCamera::TfrmDefineCamera(QWidget* parent)
    : QDialog(parent)
{
    setObjectName("frmDefineCamera");
    setWindowTitle(LoadLangString(4429));
    setModal(true);

    RzEditCameraDescr = Named(new QLineEdit, "RzEditCameraDescr");
    RzEditCameraDescr->setMaxLength(50);
    RzCBoxRdrLoc = Named(new QComboBox, "RzCBoxRdrLoc");
    RzCBoxRdrLoc->setToolTip(LoadLangString(3286));
    RzEditIPAddr = Named(new QLineEdit, "RzEditIPAddr");
    RzEditIPAddr->setMaxLength(30);
    rzEdtPort = Named(new QLineEdit, "rzEdtPort");
    rzEdtPort->setMaxLength(10);
    RzEdtSrvUser = Named(new QLineEdit, "RzEdtSrvUser");
    RzEdtSrvUser->setMaxLength(50);
    RzEdtSrvUser->setToolTip(LoadLangString(4742));
    RzEdtSrvPass = Named(new QLineEdit, "RzEdtSrvPass");
    RzEdtSrvPass->setMaxLength(PasswordLength);
    RzEdtSrvPass->setEchoMode(QLineEdit::Password);
    RzEdtSrvPass->setToolTip(LoadLangString(4743));
    RzCBoxCameraNum = Named(new QComboBox, "RzCBoxCameraNum");
    // Entries run from 1 to 16, so an entry's index is the camera number less one.
    for (int n = 1; n <= 16; ++n)
        RzCBoxCameraNum->addItem(QString::number(n));
    RzCBoxCameraNum->setCurrentIndex(0);
    cBoxTCPCam = Named(new QCheckBox("TCP/IP Camera"), "cBoxTCPCam");
    RzLabel6 = Named(new QLabel("*" + LoadLangString(4745)), "RzLabel6");

    // These labels are kept as members, not passed as plain text, so ShowLogin can hide each label
    // together with its edit.
    lblPort = new QLabel(LoadLangString(4171).trimmed() + "*");
    lblSrvUser = new QLabel(LoadLangString(3284) + "*");
    lblSrvPass = new QLabel(LoadLangString(3285) + "*");
    auto* form = new QFormLayout;
    form->addRow(LoadLangString(4421) + "*", RzEditCameraDescr);
    form->addRow(LoadLangString(2792), RzCBoxRdrLoc);
    form->addRow(LoadLangString(4427) + "*", RzEditIPAddr);
    form->addRow(lblPort, rzEdtPort);
    form->addRow(lblSrvUser, RzEdtSrvUser);
    form->addRow(lblSrvPass, RzEdtSrvPass);
    form->addRow(LoadLangString(4428), RzCBoxCameraNum);
    form->addRow(QString(), cBoxTCPCam);

    OKButton = Named(new QPushButton("OK"), "OKButton");
    OKButton->setDefault(true);
    CancelButton = Named(new QPushButton(LoadLangString(1651)), "CancelButton");
    // Only OK runs the checks. Cancel closes with reject whatever the fields hold.
    connect(OKButton, &QPushButton::clicked, this, &TfrmDefineCamera::OKClick);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = Named(new QWidget, "RzDialogButtons1");
    auto* row = new QHBoxLayout(buttons);
    row->addWidget(RzLabel6);
    row->addStretch();
    row->addWidget(OKButton);
    row->addWidget(CancelButton);

    auto* column = new QVBoxLayout(this);
    column->addLayout(form);
    column->addWidget(buttons);
}

// addItem appends, so the new entry's index is count() - 1 and its roles are set on that entry.
void TfrmDefineCamera::AddReader(const QString& reader, const QString& location)
{
    RzCBoxRdrLoc->addItem(reader + "/" + location);
    const int index = RzCBoxRdrLoc->count() - 1;
    RzCBoxRdrLoc->setItemData(index, reader, ReaderRole);
    RzCBoxRdrLoc->setItemData(index, location, LocationRole);
}

void TfrmDefineCamera::SelectReader(const QString& reader, const QString& location)
{
    // Clearing first means a reader that is not listed leaves no entry selected rather than the
    // previous one. SelectedReader then returns empty, and OKClick refuses that.
    RzCBoxRdrLoc->setCurrentIndex(-1);
    for (int i = 0; i < RzCBoxRdrLoc->count(); ++i) {
        if (RzCBoxRdrLoc->itemData(i, ReaderRole).toString() == reader
            && RzCBoxRdrLoc->itemData(i, LocationRole).toString() == location) {
            RzCBoxRdrLoc->setCurrentIndex(i);
            return;
        }
    }
}

// With no current entry, currentData is an invalid QVariant, and toString makes it an empty text.
QString TfrmDefineCamera::SelectedReader() const
{
    return RzCBoxRdrLoc->currentData(ReaderRole).toString();
}

QString TfrmDefineCamera::SelectedLocation() const
{
    return RzCBoxRdrLoc->currentData(LocationRole).toString();
}

// The form rows stay in place; only their label and edit are hidden or shown.
void TfrmDefineCamera::ShowLogin(bool shown)
{
    for (QWidget* w : { static_cast<QWidget*>(lblSrvUser), static_cast<QWidget*>(RzEdtSrvUser),
             static_cast<QWidget*>(lblSrvPass), static_cast<QWidget*>(RzEdtSrvPass) })
        w->setVisible(shown);
}

// Shows a modal error over the dialog and moves focus to the field at fault. It always returns
// false.
bool TfrmDefineCamera::Refuse(const QString& text, QWidget* field)
{
    vcl::MessageDlg(text, vcl::MsgKind::Error, vcl::mbOK, this);
    field->setFocus();
    return false;
}

namespace {
constexpr int TextReaderRequired = 4351;
} // namespace

// Runs the checks in field order and stops at the first failure: description, reader, address,
// empty port, port range, then user and password when shown. isHidden reports an explicit hide
// even before the dialog is shown, which isVisible would not. A port of "0" passes the empty check
// but fails CameraPort with a different message. The password is not trimmed, so a password of
// spaces passes where a user of spaces fails.
void TfrmDefineCamera::OKClick()
{
    // The login is asked only where it is shown (the "HIK Vision" kind).
    const bool login = !RzEdtSrvUser->isHidden();
    if (RzEditCameraDescr->text().trimmed().isEmpty())
        return (void)Refuse(LoadLangString(3289), RzEditCameraDescr);
    // A camera is shown on its reader's location only: without a reader it would never be listed.
    if (SelectedReader().isEmpty())
        return (void)Refuse(LoadLangString(TextReaderRequired), RzCBoxRdrLoc);
    if (RzEditIPAddr->text().trimmed().isEmpty())
        return (void)Refuse(LoadLangString(3290), RzEditIPAddr);
    if (rzEdtPort->text().trimmed().isEmpty())
        return (void)Refuse(LoadLangString(3291), rzEdtPort);
    if (CameraPort(rzEdtPort->text()) == 0)
        return (void)Refuse(LoadLangString(3288), rzEdtPort);
    if (login && RzEdtSrvUser->text().trimmed().isEmpty())
        return (void)Refuse(LoadLangString(3292), RzEdtSrvUser);
    if (login && RzEdtSrvPass->text().isEmpty())
        return (void)Refuse(LoadLangString(3293), RzEdtSrvPass);
    accept();
}
