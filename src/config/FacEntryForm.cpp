/*
 * Builds the facility-code editor and keeps one code on view: the combo's number picks a code of
 * the shared list, and the line edit shows its value. edtFacValueExit checks the value and writes
 * it back to the list. Add, Delete and Close each run it first, so a bad value blocks all three.
 * Each showing rebuilds the numbers 1..Count from the list, and Delete also calls relist so the
 * owner's list box follows the change.
 */
#include "config/FacEntryForm.h"

#include "config/PanelPropsTexts.h"

#include "texts/LangStrings.h"

#include "platform/vcl/MessageBoxes.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

using namespace panelprops;

TfrmFac::TfrmFac(comm::FacilityCodeList& list, std::function<void()> relist, QWidget* parent)
    : QDialog(parent)
    , list_(list)
    , relist_(std::move(relist))
{
    setObjectName("frmFac");
    setWindowTitle(LoadLangString(kModifyFacCaption));
    auto* layout = new QGridLayout(this);
    auto* numberLabel = new QLabel(LoadLangString(kFacNumberLabel) + ":", this);
    numberLabel->setObjectName("Label1");
    layout->addWidget(numberLabel, 0, 0);
    edtCodeNumber = new QComboBox(this);
    edtCodeNumber->setObjectName("edtCodeNumber");
    edtCodeNumber->setEditable(true);
    layout->addWidget(edtCodeNumber, 0, 1);
    auto* valueLabel = new QLabel(LoadLangString(kValueLabel) + ":", this);
    valueLabel->setObjectName("Label2");
    layout->addWidget(valueLabel, 1, 0);
    edtFacValue = new QLineEdit(this);
    edtFacValue->setObjectName("edtFacValue");
    layout->addWidget(edtFacValue, 1, 1);
    auto* buttons = new QHBoxLayout;
    btnAdd = new QPushButton(LoadLangString(kFacAdd), this);
    btnAdd->setObjectName("btnAdd");
    btnDelete = new QPushButton(LoadLangString(kFacDelete), this);
    btnDelete->setObjectName("btnDelete");
    BitBtn4 = new QPushButton(LoadLangString(kClose), this);
    BitBtn4->setObjectName("BitBtn4");
    // Not auto-default, so Enter in the edits does not press one of these buttons.
    for (QPushButton* button : { btnAdd, btnDelete, BitBtn4 }) {
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    layout->addLayout(buttons, 2, 0, 1, 2);

    // The combo is editable, so typing a number fires this as well as picking one.
    connect(edtCodeNumber, &QComboBox::currentTextChanged, this, [this] { edtCodeNumberChange(); });
    connect(edtFacValue, &QLineEdit::editingFinished, this, [this] { edtFacValueExit(); });
    connect(btnAdd, &QPushButton::clicked, this, [this] { btnAddClick(); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { btnDeleteClick(); });
    connect(BitBtn4, &QPushButton::clicked, this, [this] { BitBtn4Click(); });
}

void TfrmFac::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

int TfrmFac::CodeNumber() const
{
    return edtCodeNumber->currentText().trimmed().toInt();
}

void TfrmFac::FormShow()
{
    // The typed text survives the rebuild. Signals are blocked so edtCodeNumberChange runs once,
    // after the rebuild, rather than at each clear and add.
    const QString current = edtCodeNumber->currentText();
    {
        const QSignalBlocker quiet(edtCodeNumber);
        edtCodeNumber->clear();
        for (int n = 1; n <= list_.Count; ++n)
            edtCodeNumber->addItem(QString::number(n));
        edtCodeNumber->setEditText(current);
    }
    edtCodeNumberChange();
}

void TfrmFac::edtCodeNumberChange()
{
    const int n = CodeNumber();
    // A number outside 1..Count shows "0" rather than a value; empty or non-numeric text gives 0
    // from toInt and lands here too.
    edtFacValue->setText(n >= 1 && n <= list_.Count ? QString::number(list_.Codes[n - 1]) : QStringLiteral("0"));
    edtFacValue->setFocus();
}

bool TfrmFac::edtFacValueExit()
{
    bool number = false;
    const qint64 value = edtFacValue->text().trimmed().toLongLong(&number);
    // A negative value would be stored as its low 16 bits: a code the operator never typed.
    if (!number || value < 0 || value > 0xFFFF) {
        // Example: "70000" gets the above-65535 text, while "-5", "abc" or an empty edit get the
        // invalid text.
        vcl::ShowMessage(LoadLangString(number && value > 0xFFFF ? kFacAbove65535 : kFacInvalid), this);
        edtFacValue->setFocus();
        return false;
    }
    const int n = CodeNumber();
    // A valid value with no code selected is accepted but stored nowhere.
    if (n >= 1 && n <= list_.Count)
        list_.Codes[n - 1] = static_cast<std::uint16_t>(value);
    return true;
}

void TfrmFac::btnAddClick()
{
    if (!edtFacValueExit())
        return;
    // The list's Add can refuse. The message is shown, and the combo and value stay as they were.
    if (!list_.Add()) {
        vcl::ShowMessage(LoadLangString(kTooManyFacCodes), this);
        return;
    }
    // The new code is numbered Count after the add. It is appended and selected without firing
    // edtCodeNumberChange, so its value shows "0".
    const QString number = QString::number(list_.Count);
    {
        const QSignalBlocker quiet(edtCodeNumber);
        edtCodeNumber->addItem(number);
        edtCodeNumber->setCurrentIndex(edtCodeNumber->count() - 1);
        edtCodeNumber->setEditText(number);
    }
    edtFacValue->setText("0");
    edtFacValue->setFocus();
}

void TfrmFac::btnDeleteClick()
{
    if (!edtFacValueExit())
        return;
    const int n = CodeNumber();
    // Empty or non-numeric number text gives 0 and deletes nothing.
    if (n == 0)
        return;
    list_.Remove(n);
    // After deleting code n, the number n-1 is put in view. Deleting code 1 keeps the text "1".
    if (n > 1) {
        const QSignalBlocker quiet(edtCodeNumber);
        edtCodeNumber->setEditText(QString::number(n - 1));
    }
    FormShow();
    if (relist_)
        relist_();
}

void TfrmFac::BitBtn4Click()
{
    // The dialog closes only when the value on view is valid.
    if (edtFacValueExit())
        accept();
}
