/*
 * A dialog for choosing how card holders are filtered: by in/out state and by department. Both
 * groups sit in the base dialog's Bevel1 panel. The in/out choice is read and set by its button
 * id, 0 to 3 in the order of the captions. The department field can only be edited while a single
 * department is chosen. The constructor and the Defaults button both end with all states and all
 * departments.
 */
#include "cards/FilterUsers.h"

#include "texts/LangStrings.h"

#include <QButtonGroup>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

constexpr int kCaption = 3806;
constexpr int kInOut = 2570;
constexpr int kAll = 916;
constexpr int kIn = 282;
constexpr int kOut = 283;
constexpr int kDepartment = 4092;
constexpr int kSingle = 2919;
constexpr int kOk = 1650;
constexpr int kCancel = 1651;
constexpr int kDefaults = 2941;

} // namespace

TfrmFilterUsers::TfrmFilterUsers(QWidget* parent)
    : TOKBottomDlg(parent)
{
    setObjectName("frmFilterUsers");
    setWindowTitle(LoadLangString(kCaption));
    OKBtn->setText(LoadLangString(kOk));
    CancelBtn->setText(LoadLangString(kCancel));

    rgInOut = new QGroupBox(LoadLangString(kInOut), Bevel1);
    rgInOut->setObjectName("rgInOut");
    InOutButtons = new QButtonGroup(rgInOut);
    auto* inOut = new QVBoxLayout(rgInOut);
    // The fourth choice joins the In and Out captions with " OR "; each caption's position in this
    // list becomes its button id.
    const QStringList items { LoadLangString(kAll), LoadLangString(kIn), LoadLangString(kOut),
        LoadLangString(kIn) + " OR " + LoadLangString(kOut) };
    for (int i = 0; i < items.size(); ++i) {
        auto* item = new QRadioButton(items[i], rgInOut);
        item->setObjectName(QString("rgInOutItem%1").arg(i));
        InOutButtons->addButton(item, i);
        inOut->addWidget(item);
    }

    grpDept = new QGroupBox(LoadLangString(kDepartment), Bevel1);
    grpDept->setObjectName("grpDept");
    rbAllDept = new QRadioButton(LoadLangString(kAll), grpDept);
    rbAllDept->setObjectName("rbAllDept");
    rbSingleDept = new QRadioButton(LoadLangString(kSingle), grpDept);
    rbSingleDept->setObjectName("rbSingleDept");
    edtDept = new QLineEdit(grpDept);
    edtDept->setObjectName("edtDept");
    auto* dept = new QVBoxLayout(grpDept);
    dept->addWidget(rbAllDept);
    dept->addWidget(rbSingleDept);
    dept->addWidget(edtDept);

    btnDefaults = new QPushButton(LoadLangString(kDefaults), Bevel1);
    btnDefaults->setObjectName("btnDefaults");
    // Without this, the button could become the dialog's default on focus, and Enter would reset
    // the choices instead of confirming.
    btnDefaults->setAutoDefault(false);
    auto* body = new QVBoxLayout(Bevel1);
    auto* groups = new QHBoxLayout;
    groups->addWidget(rgInOut);
    groups->addWidget(grpDept);
    body->addLayout(groups);
    body->addWidget(btnDefaults, 0, Qt::AlignLeft);

    connect(rbAllDept, &QRadioButton::clicked, this, [this] { rbAllDeptClick(); });
    connect(rbSingleDept, &QRadioButton::clicked, this, [this] { rbSingleDeptClick(); });
    connect(btnDefaults, &QPushButton::clicked, this, [this] { btnDefaultsClick(); });
    SetInOutIndex(0);
    rbAllDeptClick();
}

int TfrmFilterUsers::InOutIndex() const
{
    // QButtonGroup gives -1 when no button is checked.
    return InOutButtons->checkedId();
}

void TfrmFilterUsers::SetInOutIndex(int index)
{
    // An id with no button, such as 4 or -1, changes nothing and keeps the current choice.
    if (QAbstractButton* item = InOutButtons->button(index))
        item->setChecked(true);
}

void TfrmFilterUsers::rbAllDeptClick()
{
    rbAllDept->setChecked(true);
    rbSingleDept->setChecked(false);
    edtDept->setEnabled(false);
    // The disabled field takes the button colour as its background, so it looks inactive.
    QPalette palette = edtDept->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    edtDept->setPalette(palette);
}

void TfrmFilterUsers::rbSingleDeptClick()
{
    rbSingleDept->setChecked(true);
    rbAllDept->setChecked(false);
    edtDept->setEnabled(true);
    // Gives the field a default palette again and so removes the greyed background.
    edtDept->setPalette(QPalette());
}

void TfrmFilterUsers::btnDefaultsClick()
{
    SetInOutIndex(0);
    rbAllDeptClick();
}
