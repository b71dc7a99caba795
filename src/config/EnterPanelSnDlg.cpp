/*
 * Builds the serial-number dialog in code: one digit-only edit above a right-aligned OK and Cancel
 * pair. OK is the default button, so Enter accepts. OK accepts and Cancel rejects, and the caller
 * reads the typed text from edtPreviousSN afterwards.
 */
#include "config/EnterPanelSnDlg.h"

#include "texts/LangStrings.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

TenterPanelSnDlg* enterPanelSnDlg = nullptr;

namespace {
constexpr int OkText = 1650;
constexpr int CancelText = 1651;
}

TenterPanelSnDlg::TenterPanelSnDlg(QWidget* parent)
    : QDialog(parent)
{
    setObjectName("enterPanelSnDlg");
    setWindowTitle("Enter Previous Panel Serial Number");
    auto* column = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    edtPreviousSN = new QLineEdit(this);
    edtPreviousSN->setObjectName("edtPreviousSN");
    edtPreviousSN->setMaxLength(SerialLength);
    // The pattern also allows empty text, so accepting can leave no number at all. setMaxLength
    // keeps the text to SerialLength digits.
    edtPreviousSN->setValidator(new QRegularExpressionValidator(QRegularExpression("\\d*"), edtPreviousSN));
    form->addRow(new QLabel("Previous panel serial number:", this), edtPreviousSN);
    column->addLayout(form);

    auto* buttons = new QHBoxLayout;
    OKBtn = new QPushButton(LoadLangString(OkText), this);
    OKBtn->setObjectName("OKBtn");
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(LoadLangString(CancelText), this);
    CancelBtn->setObjectName("CancelBtn");
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    column->addLayout(buttons);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}
