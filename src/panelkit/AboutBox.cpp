/*
 * Shows a fixed product name, version and support contact above a single OK button that accepts
 * the dialog.
 */
#include "panelkit/AboutBox.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TAboutBox::TAboutBox(QWidget* parent)
    : QDialog(parent)
{
    setObjectName("AboutBox");
    setWindowTitle("About QV-LPXE/QV-KELD Utility");
    auto* layout = new QVBoxLayout(this);
    auto* product = new QLabel("QV-LPXE/QV-KELD Utility", this);
    auto* version = new QLabel("Version 1.00", this);
    version->setObjectName("Version");
    auto* contact = new QLabel("Halvorine Access Systems\nTechnical support: support@halvorine.example", this);
    contact->setObjectName("Comments");
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton("OK", QDialogButtonBox::AcceptRole);
    ok->setObjectName("OKButton");
    // An AcceptRole button makes the box emit accepted, which closes the dialog with accept.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(product);
    layout->addWidget(version);
    layout->addWidget(contact);
    layout->addWidget(buttons);
}
