/*
 * Builds a card-range dialog with a start edit (initially "00001"), an end edit (initially
 * "00100") and an access-group list. Each edit's number is checked against
 * kFirstCardNumber..kLastCardNumber: the start on each keystroke, the end when it loses focus. On
 * OK both are checked again, and the end must not be below the start. Edits a caller has hidden
 * are skipped by these checks and by the focus choice on show. A refusal shows an error box and
 * puts the focus back in the edit at fault.
 */
#include "cards/AddUsrBlk.h"

#include "texts/LangStrings.h"
#include "widgets/DialogLayout.h"
#include "widgets/Named.h"

#include "platform/vcl/MessageBoxes.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

constexpr int kStartCaption = 1672;
constexpr int kEndCaption = 1673;
constexpr int kAccessGroupCaption = 390;
constexpr int kOkCaption = 1650;
constexpr int kCancelCaption = 1651;
constexpr int kDeleteBlockCaption = 964;
constexpr int kStartTooLow = 432;
constexpr int kEndTooLow = 433;
constexpr int kCardTooHigh = 438;
constexpr int kEndBelowStart = 4472;

// Trims, then reads a whole number: "00100" gives 100, while "", "12a" or a value too large for
// int gives nothing.
std::optional<int> CardValue(const QLineEdit* edit)
{
    bool ok = false;
    const int value = edit->text().trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// The box is parented to the edit's window, and the focus then returns to that edit so the
// operator corrects that field.
void Refuse(QLineEdit* edit, const QString& text)
{
    vcl::MessageDlg(text, vcl::MsgKind::Error, vcl::mbOK, edit->window());
    edit->setFocus();
}

} // namespace

TfrmAddUsrBlk::TfrmAddUsrBlk(QWidget* parent)
    : QDialog(parent)
{
    setObjectName("frmAddUsrBlk");
    Label4 = Named(new QLabel(LoadLangString(kStartCaption) + ": ", this), "Label4");
    ProgStartEdit = Named(new QLineEdit("00001", this), "ProgStartEdit");
    Label5 = Named(new QLabel(LoadLangString(kEndCaption) + ": ", this), "Label5");
    ProgEndEdit = Named(new QLineEdit("00100", this), "ProgEndEdit");
    lblAccGrp = Named(new QLabel(LoadLangString(kAccessGroupCaption), this), "lblAccGrp");
    cmbBxAccessGrps = Named(new QComboBox(this), "cmbBxAccessGrps");
    BitBtn1 = Named(new QPushButton(LoadLangString(kOkCaption), this), "BitBtn1");
    BitBtn2 = Named(new QPushButton(LoadLangString(kCancelCaption), this), "BitBtn2");
    BitBtn1->setDefault(true);
    setWindowTitle(LoadLangString(kDeleteBlockCaption));

    auto* fields = new QFormLayout;
    fields->addRow(Label4, ProgStartEdit);
    fields->addRow(Label5, ProgEndEdit);
    fields->addRow(lblAccGrp, cmbBxAccessGrps);
    LayOutDialog(this, fields, { BitBtn1, BitBtn2 });

    // textEdited fires only for typing, not for setText, so the start is checked as it is typed.
    // The end is checked only on focus out, through the event filter.
    connect(ProgStartEdit, &QLineEdit::textEdited, this, [this] { ProgStartEditChange(); });
    ProgEndEdit->installEventFilter(this);
    connect(BitBtn1, &QPushButton::clicked, this, &TfrmAddUsrBlk::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &TfrmAddUsrBlk::reject);
}

std::optional<int> TfrmAddUsrBlk::StartCard() const { return CardValue(ProgStartEdit); }

std::optional<int> TfrmAddUsrBlk::EndCard() const { return CardValue(ProgEndEdit); }

bool TfrmAddUsrBlk::CheckCard(QLineEdit* edit, int tooLowText)
{
    const std::optional<int> value = CardValue(edit);
    if (!value)
        return true; // half-typed text; OK refuses it
    // For example "0" gives 0, which is below 1, so the too-low text is shown with " 0" appended.
    if (*value < kFirstCardNumber) {
        Refuse(edit, LoadLangString(tooLowText) + " 0");
        return false;
    }
    if (*value > kLastCardNumber) {
        Refuse(edit, LoadLangString(kCardTooHigh));
        return false;
    }
    return true;
}

void TfrmAddUsrBlk::ProgStartEditChange() { CheckCard(ProgStartEdit, kStartTooLow); }

void TfrmAddUsrBlk::ProgEndEditExit() { CheckCard(ProgEndEdit, kEndTooLow); }

void TfrmAddUsrBlk::accept()
{
    // Card numbers reach the statements as 16-bit values: anything outside 1..65535 would wrap.
    for (auto [edit, tooLow] : { std::pair { ProgStartEdit, kStartTooLow }, std::pair { ProgEndEdit, kEndTooLow } }) {
        // A caller may hide the card edits; hidden ones are neither parsed nor compared.
        if (edit->isHidden())
            continue;
        // Here, unlike CheckCard, text that is not a number is refused, using the same too-low
        // message.
        if (!CardValue(edit)) {
            Refuse(edit, LoadLangString(tooLow) + " 0");
            return;
        }
        if (!CheckCard(edit, tooLow))
            return;
    }
    // Both values exist by now because the loop refused non-numbers. An end equal to the start
    // passes; start 100 with end 50 is refused in the end edit.
    if (!ProgStartEdit->isHidden() && !ProgEndEdit->isHidden() && *EndCard() < *StartCard()) {
        Refuse(ProgEndEdit, LoadLangString(kEndBelowStart));
        return;
    }
    QDialog::accept();
}

void TfrmAddUsrBlk::FormShow()
{
    // With the range hidden, only the access group is left to choose.
    if (ProgStartEdit->isHidden()) {
        cmbBxAccessGrps->setFocus();
        return;
    }
    ProgStartEdit->setFocus();
    // Selecting the default "00001" lets the first keystroke replace it.
    ProgStartEdit->selectAll();
}

void TfrmAddUsrBlk::showEvent(QShowEvent* event)
{
    // The base class runs first, so the dialog is shown before the focus is set.
    QDialog::showEvent(event);
    FormShow();
}

bool TfrmAddUsrBlk::eventFilter(QObject* watched, QEvent* event)
{
    // Only focus-out of the end edit triggers a check, and the base result is returned so the
    // event is not consumed.
    if (watched == ProgEndEdit && event->type() == QEvent::FocusOut)
        ProgEndEditExit();
    return QDialog::eventFilter(watched, event);
}
