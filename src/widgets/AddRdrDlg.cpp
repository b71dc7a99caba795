/*
 * Builds the name dialog with its zone row hidden and both field lengths capped. Key presses in
 * the name field are filtered: a typed character outside the name rule shows message 404 and the
 * key is swallowed. ShowModal runs ExecDialog when it is set, else exec(). Each show focuses the
 * name and selects it, so typing replaces the default text.
 */
#include "widgets/AddRdrDlg.h"

#include "services/SiteItemNames.h"
#include "widgets/DialogLayout.h"
#include "texts/LangStrings.h"

#include "platform/vcl/MessageBoxes.h"

#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// Null until assigned; the constructor does not set it.
TAddRdrDlg* AddRdrDlg = nullptr;

TAddRdrDlg::TAddRdrDlg(QWidget* parent)
    : QDialog(parent)
    , lblName(new QLabel(LoadLangString(149) + ": ", this))
    , RdrNameEdit(new QLineEdit("New Reader", this))
    , lblZone(new QLabel(LoadLangString(157) + ": ", this))
    , edtZone(new QLineEdit("01", this))
    , OKBtn(new QPushButton(LoadLangString(1650), this))
    , CancelBtn(new QPushButton(LoadLangString(1651), this))
{
    setObjectName("AddRdrDlg");
    setWindowTitle(LoadLangString(3802));
    setModal(true);
    lblName->setObjectName("lblName");
    RdrNameEdit->setObjectName("RdrNameEdit");
    lblZone->setObjectName("lblZone");
    edtZone->setObjectName("edtZone");
    OKBtn->setObjectName("OKBtn");
    CancelBtn->setObjectName("CancelBtn");
    RdrNameEdit->setMaxLength(NameLength);
    edtZone->setMaxLength(ZoneLength);
    // The zone row appears only if a caller makes both widgets visible.
    lblZone->setVisible(false);
    edtZone->setVisible(false);
    OKBtn->setDefault(true);
    // Lets eventFilter see the name field's key presses before the line edit handles them.
    RdrNameEdit->installEventFilter(this);

    auto* fields = new QFormLayout;
    fields->addRow(lblName, RdrNameEdit);
    fields->addRow(lblZone, edtZone);
    LayOutDialog(this, fields, { OKBtn, CancelBtn });
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

int TAddRdrDlg::ShowModal()
{
    return ExecDialog ? ExecDialog(*this) : exec();
}

bool TAddRdrDlg::IsNameCharacter(QChar c)
{
    // Backspace and Delete edit the text; every other character follows the rule renames follow.
    const char16_t code = c.unicode();
    return IsSiteItemNameCharacter(c) || code == 8 || code == 127;
}

bool TAddRdrDlg::IsValidItemName(const QString& name)
{
    for (QChar c : name)
        if (!IsSiteItemNameCharacter(c))
            return false;
    return true;
}

bool TAddRdrDlg::eventFilter(QObject* watched, QEvent* event)
{
    // Other objects' events and non-key events go to the base filter unchanged.
    if (watched != RdrNameEdit || event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // Keys without a character (arrows, Home) and shortcuts (copy, paste) are not typed characters.
    // Enter, Escape and Tab act on the dialog.
    if (key->text().isEmpty() || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Escape
        || key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
        return false;
    // A key's text can hold several characters, and one disallowed character rejects all of them.
    for (QChar c : key->text()) {
        if (!IsNameCharacter(c)) {
            vcl::ShowMessage(LoadLangString(404), this);
            // True consumes the event, so the line edit never inserts any of the key's text.
            return true;
        }
    }
    // False passes the event on, and the line edit inserts the allowed text.
    return false;
}

void TAddRdrDlg::showEvent(QShowEvent* event)
{
    // Focus and selection follow the base show, so they act on the visible dialog each time it
    // opens.
    QDialog::showEvent(event);
    RdrNameEdit->setFocus();
    RdrNameEdit->selectAll();
}
