// The range dialog as the Users page's commands use it: an access group of the list's location, or a
// card range.
#include "cards/AddUsrBlk.h"
#include "cards/TagUserForm.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

std::optional<QString> TTagUserForm::ChooseListAccessGroup(const QString& caption)
{
    TfrmAddUsrBlk dialog;
    // Hides the start and end card labels and edits, so only the access-group box shows.
    for (QWidget* part : std::initializer_list<QWidget*> { dialog.Label4, dialog.ProgStartEdit, dialog.Label5, dialog.ProgEndEdit })
        part->setVisible(false);
    dialog.lblAccGrp->setVisible(true);
    dialog.cmbBxAccessGrps->setVisible(true);
    dialog.cmbBxAccessGrps->setEnabled(true);
    dialog.cmbBxAccessGrps->clear();
    // Fills the box with the groups of the list's trimmed location. If there are none, currentText
    // is empty and an accepted dialog returns an empty string.
    dialog.cmbBxAccessGrps->addItems(LocationGroups(ListLocation.trimmed()));
    dialog.cmbBxAccessGrps->setCurrentIndex(0);
    // The card edits are hidden: any valid range lets OK through.
    dialog.ProgStartEdit->setText("1");
    dialog.ProgEndEdit->setText("1");
    dialog.setWindowTitle(caption);
    // A cancelled dialog returns nullopt, which tells callers to do nothing.
    if (RunRangeDialog(dialog) != QDialog::Accepted)
        return std::nullopt;
    return dialog.cmbBxAccessGrps->currentText();
}

// Both edits are pre-filled with first and last. The result is nullopt on cancel, or when either
// card cannot be read from its edit.
std::optional<std::pair<quint16, quint16>> TTagUserForm::ChooseCardRange(const QString& caption, int first, int last)
{
    TfrmAddUsrBlk dialog;
    dialog.lblAccGrp->setVisible(false);
    dialog.cmbBxAccessGrps->setVisible(false);
    dialog.cmbBxAccessGrps->setEnabled(false);
    dialog.ProgStartEdit->setText(QString::number(first));
    dialog.ProgEndEdit->setText(QString::number(last));
    dialog.setWindowTitle(caption);
    if (RunRangeDialog(dialog) != QDialog::Accepted)
        return std::nullopt;
    const std::optional<int> start = dialog.StartCard();
    const std::optional<int> end = dialog.EndCard();
    if (!start || !end)
        return std::nullopt;
    // Each card is narrowed to 16 bits by the cast.
    return std::pair { quint16(*start), quint16(*end) };
}
