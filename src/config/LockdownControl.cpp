#include "config/LockdownControl.h"

#include "texts/LangStrings.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

constexpr int CaptionText = 4752; // "Start a Lockdown"
constexpr int FirstLevelHint = 4779;
constexpr int LevelText = 4782; // "Level"
constexpr int OverrideBoxText = 4783; // "Override Card Range"
constexpr int StartText = 1672;
constexpr int EndText = 1673;
constexpr int CardDigits = 5;

QLineEdit* CardEdit(const char* name, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setMaxLength(CardDigits);
    edit->setValidator(new QIntValidator(0, 0xFFFF, edit));
    return edit;
}

// An edit's card number; an empty edit is card 0.
quint16 CardOf(const QLineEdit* edit)
{
    return static_cast<quint16>(edit->text().trimmed().toUInt());
}

} // namespace

TfrmLockdownControl::TfrmLockdownControl(QWidget* parent)
    : QDialog(parent)
{
    setObjectName("frmLockdownControl");
    setWindowTitle(LoadLangString(CaptionText));
    auto* column = new QVBoxLayout(this);

    auto* levels = new QButtonGroup(this);
    auto* levelRow = new QHBoxLayout;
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

int TfrmLockdownControl::Level() const
{
    return btnLevel3->isChecked() ? 3 : btnLevel2->isChecked() ? 2 : 1;
}

void TfrmLockdownControl::SetLevel(int level)
{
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
    return exec() == QDialog::Accepted;
}

void TfrmLockdownControl::done(int result)
{
    // Only OK takes the range; Cancel and the close box leave the members as they were.
    if (result == QDialog::Accepted) {
        OverrideStart = CardOf(edtOverrideStart);
        OverrideEnd = CardOf(edtOverrideEnd);
    }
    QDialog::done(result);
}
