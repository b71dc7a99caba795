/*
 * Runs a modal dialog that picks a lockdown level of 1 to 3 and an override card range of two
 * 16-bit card numbers. The caller sets OverrideStart and OverrideEnd and calls Execute, which
 * loads them into the edits and runs the dialog. On OK, done checks both edits with ReadCardText
 * and keeps the dialog open until they pass; only then does it write the range back. Level and
 * SetLevel read and set the radio buttons, and two small handlers fill the end edit from the start
 * edit and select the end edit's text on a click.
 */
#include "config/LockdownControl.h"

#include "config/CardNumberText.h"

#include "texts/LangStrings.h"

#include "platform/vcl/MessageBoxes.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

constexpr int CaptionText = 4752; // "Start a Lockdown"
constexpr int FirstLevelHint = 4779;
constexpr int LevelText = 4782; // "Level"
constexpr int OverrideBoxText = 4783; // "Override Card Range"
constexpr int StartText = 1672;
constexpr int EndText = 1673;
// Five digits fit 65535 but also allow up to 99999, so the range check on OK is still needed.
constexpr int CardDigits = 5;

QLineEdit* CardEdit(const char* name, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setMaxLength(CardDigits);
    // Digits only; the close check refuses numbers above 65535 instead of cutting them to 16 bits.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression("\\d*"), edit));
    return edit;
}

// One edit's check on OK: an empty edit becomes "0"; a refusal shows its text and focuses the edit.
bool CheckCardEdit(QLineEdit* edit, const char* numberText, const char* integerText, QWidget* parent, quint16& card)
{
    // A blank or whitespace-only edit becomes "0", so an empty field reads as card 0 rather than
    // being refused.
    if (edit->text().trimmed().isEmpty())
        edit->setText("0");
    const CardText read = ReadCardText(edit->text());
    if (read.State == CardTextState::Valid) {
        card = read.Number;
        return true;
    }
    // OutOfRange shows numberText, and any other failed state shows integerText. On failure, card
    // is left as it was.
    vcl::ShowMessage(read.State == CardTextState::OutOfRange ? numberText : integerText, parent);
    edit->setFocus();
    return false;
}

} // namespace

TfrmLockdownControl::TfrmLockdownControl(QWidget* parent)
    : QDialog(parent)
{
    setObjectName("frmLockdownControl");
    setWindowTitle(LoadLangString(CaptionText));
    auto* column = new QVBoxLayout(this);

    // The group keeps the three buttons exclusive. Their ids equal their levels, but Level reads
    // the buttons' checked states, not the ids.
    auto* levels = new QButtonGroup(this);
    auto* levelRow = new QHBoxLayout;
    // Slot level - 1 receives each new button, so btnLevel1 to btnLevel3 are set once the loop
    // ends.
    QRadioButton** buttons[] = { &btnLevel1, &btnLevel2, &btnLevel3 };
    for (int level = 1; level <= 3; ++level) {
        auto* button = new QRadioButton(LoadLangString(LevelText) + " " + QString::number(level), this);
        button->setObjectName(QString("btnLevel%1").arg(level));
        button->setToolTip(LoadLangString(FirstLevelHint + level - 1));
        levels->addButton(button, level);
        levelRow->addWidget(button);
        *buttons[level - 1] = button;
    }
    btnLevel1->setChecked(true);
    column->addLayout(levelRow);

    auto* overrideBox = new QGroupBox(LoadLangString(OverrideBoxText), this);
    auto* grid = new QGridLayout(overrideBox);
    edtOverrideStart = CardEdit("edtOverrideStart", overrideBox);
    edtOverrideEnd = CardEdit("edtOverrideEnd", overrideBox);
    grid->addWidget(new QLabel(LoadLangString(StartText), overrideBox), 0, 0);
    grid->addWidget(edtOverrideStart, 0, 1);
    grid->addWidget(new QLabel(LoadLangString(EndText), overrideBox), 1, 0);
    grid->addWidget(edtOverrideEnd, 1, 1);
    column->addWidget(overrideBox);
    // editingFinished fires on Enter or when focus leaves. The copy happens only into an empty end
    // edit, so an end number the operator typed is kept.
    connect(edtOverrideStart, &QLineEdit::editingFinished, this, &TfrmLockdownControl::edtOverrideStartExit);
    // The dialog filters the end edit's events; see eventFilter.
    edtOverrideEnd->installEventFilter(this);

    auto* buttonRow = new QHBoxLayout;
    btnOK = new QPushButton("OK", this);
    btnOK->setObjectName("btnOK");
    btnOK->setDefault(true);
    btnCancel = new QPushButton("Cancel", this);
    btnCancel->setObjectName("btnCancel");
    buttonRow->addStretch();
    buttonRow->addWidget(btnOK);
    buttonRow->addWidget(btnCancel);
    column->addLayout(buttonRow);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmLockdownControl::edtOverrideStartExit()
{
    if (edtOverrideEnd->text().isEmpty())
        edtOverrideEnd->setText(edtOverrideStart->text());
}

bool TfrmLockdownControl::eventFilter(QObject* watched, QEvent* event)
{
    // A click in the end edit selects its text, ready to be typed over.
    if (watched == edtOverrideEnd && event->type() == QEvent::MouseButtonRelease)
        edtOverrideEnd->selectAll();
    return QDialog::eventFilter(watched, event);
}

int TfrmLockdownControl::Level() const
{
    // Level 3 is checked first, then level 2, and anything else reads as 1.
    return btnLevel3->isChecked() ? 3 : btnLevel2->isChecked() ? 2 : 1;
}

void TfrmLockdownControl::SetLevel(int level)
{
    // Values other than 1 to 3 are ignored and the current choice stays.
    if (level == 1)
        btnLevel1->setChecked(true);
    else if (level == 2)
        btnLevel2->setChecked(true);
    else if (level == 3)
        btnLevel3->setChecked(true);
}

bool TfrmLockdownControl::Execute()
{
    edtOverrideStart->setText(QString::number(OverrideStart));
    edtOverrideEnd->setText(QString::number(OverrideEnd));
    // Reset so that an OK from an earlier run does not carry over if this run ends some other way.
    OkPressed = false;
    return exec() == QDialog::Accepted;
}

bool TfrmLockdownControl::CheckOverrideRange(quint16& start, quint16& end)
{
    // Both edits are checked, so one attempt can show two messages; the focus stays on the first refused.
    const bool startValid
        = CheckCardEdit(edtOverrideStart, "Invalid Start Card Number", "Invalid Start Card Integer", this, start);
    // A failed end check moves the focus to the end edit, so the start edit is refocused
    // afterwards. For example, start 70000 and end 80000 give two messages, and the focus ends on
    // the start edit.
    QWidget* firstRefused = startValid ? nullptr : edtOverrideStart;
    const bool endValid = CheckCardEdit(edtOverrideEnd, "Invalid End Card Number", "Invalid End Card Integer", this, end);
    if (firstRefused)
        firstRefused->setFocus();
    if (!startValid || !endValid)
        return false;
    // For example, start 500 and end 100 are refused; equal values pass as a one-card range.
    if (start > end) {
        vcl::ShowMessage("Start Card must be less than End Card.", this);
        edtOverrideStart->setFocus();
        return false;
    }
    return true;
}

void TfrmLockdownControl::done(int result)
{
    // Only OK takes the range, once it passed its checks; Cancel and the close box leave the members as
    // they were.
    OkPressed = result == QDialog::Accepted;
    if (OkPressed) {
        quint16 start = 0;
        quint16 end = 0;
        // Returning without calling QDialog::done keeps the dialog open for a correction, with the
        // members unchanged.
        if (!CheckOverrideRange(start, end))
            return;
        OverrideStart = start;
        OverrideEnd = end;
    }
    QDialog::done(result);
}
