/*
 * Edits a holiday: a date, a description capped at MaxDescription characters, and a yearly check
 * box. The caller sets the date with SetDate and reads it back with Date after the dialog is
 * accepted. A date is valid when it parses as M/d/yyyy or MM/dd/yyyy and its year is 1900 or
 * later. The date is checked when the focus leaves its edit, except when the focus moves to OK or
 * Cancel or to a popup, and it is always checked on OK.
 */
#include "cards/HolEntryDlg.h"

#include "texts/LangStrings.h"

#include "platform/vcl/MessageBoxes.h"

#include <QCheckBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kHolidays = 440, kDate = 552, kYearly = 3753, kDescription = 3032, kInvalidDate = 489;

QDate ParseDate(const QString& text)
{
    const QString trimmed = text.trimmed();
    // The formats are tried in turn and the first valid result wins. Text matching neither gives a
    // null QDate, which the check refuses.
    for (const char* format : { "M/d/yyyy", "MM/dd/yyyy" }) {
        const QDate date = QDate::fromString(trimmed, format);
        if (date.isValid())
            return date;
    }
    return {};
}

} // namespace

TfrmHolEntryDlg::TfrmHolEntryDlg(QWidget* parent)
    : QDialog(parent)
{
    setObjectName("frmHolEntryDlg");
    setWindowTitle(LoadLangString(kHolidays));
    lblDate = new QLabel(LoadLangString(kDate), this);
    lblDate->setObjectName("lblDate");
    OvcDateEdit1 = new QLineEdit(this);
    OvcDateEdit1->setObjectName("OvcDateEdit1");
    OvcDateEdit1->installEventFilter(this);
    // A "-" typed into the date becomes "/".
    connect(OvcDateEdit1, &QLineEdit::textEdited, this, [this](const QString& text) {
        // textEdited fires only for the user's edits, not for setText, so this replacement does
        // not run again. The cursor position is kept.
        if (text.contains('-')) {
            const int at = OvcDateEdit1->cursorPosition();
            OvcDateEdit1->setText(QString(text).replace('-', '/'));
            OvcDateEdit1->setCursorPosition(at);
        }
    });
    lblDescription = new QLabel(LoadLangString(kDescription), this);
    lblDescription->setObjectName("lblDescription");
    edtBxDescription = new QLineEdit(this);
    edtBxDescription->setObjectName("edtBxDescription");
    edtBxDescription->setMaxLength(MaxDescription);
    ChkBxYearly = new QCheckBox(LoadLangString(kYearly), this);
    ChkBxYearly->setObjectName("ChkBxYearly");
    OKBtn = new QPushButton("OK", this);
    OKBtn->setObjectName("OKBtn");
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton("Cancel", this);
    CancelBtn->setObjectName("CancelBtn");
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    auto* fields = new QFormLayout;
    fields->addRow(lblDate, OvcDateEdit1);
    fields->addRow(lblDescription, edtBxDescription);
    // The empty label puts the check box in the field column.
    fields->addRow(QString(), ChkBxYearly);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto* column = new QVBoxLayout(this);
    column->addLayout(fields);
    column->addLayout(buttons);
}

void TfrmHolEntryDlg::SetDate(const QDate& date)
{
    // Written zero-padded, which the second format of ParseDate reads back.
    OvcDateEdit1->setText(date.toString("MM/dd/yyyy"));
}

QDate TfrmHolEntryDlg::Date() const
{
    return ParseDate(OvcDateEdit1->text());
}

bool TfrmHolEntryDlg::OvcDateEdit1PreParseDate()
{
    const QDate date = Date();
    // A null date or a year before 1900 shows the warning and puts the focus back on the edit.
    if (date.isValid() && date.year() >= 1900)
        return true;
    vcl::MessageDlg(LoadLangString(kInvalidDate), vcl::MsgKind::Warning, vcl::mbOK, this);
    OvcDateEdit1->setFocus();
    return false;
}

void TfrmHolEntryDlg::OKBtnClick()
{
    // The dialog is accepted only with a valid date, whatever the focus checks did before.
    if (OvcDateEdit1PreParseDate())
        accept();
}

bool TfrmHolEntryDlg::eventFilter(QObject* watched, QEvent* event)
{
    // A focus loss while the dialog is hidden, such as when it closes, is not checked.
    if (watched == OvcDateEdit1 && event->type() == QEvent::FocusOut && isVisible()) {
        auto* focus = static_cast<QFocusEvent*>(event);
        // Leaving for Cancel is no entry to check; OK checks by itself.
        if (focus->reason() != Qt::PopupFocusReason && !CancelBtn->underMouse() && !OKBtn->underMouse())
            OvcDateEdit1PreParseDate();
    }
    // The event still goes on to the base filter after the check.
    return QDialog::eventFilter(watched, event);
}
