#include "cards/Forgive.h"

#include "texts/LangStrings.h"
#include "widgets/DialogLayout.h"

#include "platform/vcl/MessageBoxes.h"

#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

constexpr int kRange = 3200;
constexpr int kFirst = 3201;
constexpr int kLast = 3202;
constexpr int kOk = 1650;
constexpr int kCancel = 1651;

// A card number as typed: digits only; none for any other text.
std::optional<qint64> Number(const QLineEdit* edit)
{
    const QString text = edit->text().trimmed();
    if (text.isEmpty() || text.size() > 10)
        return std::nullopt;
    for (const QChar c : text)
        if (!c.isDigit())
            return std::nullopt;
    return text.toLongLong();
}

} // namespace

TfrmForgive::TfrmForgive(QWidget* parent)
    : QDialog(parent)
{
    setObjectName("frmForgive");
    setWindowTitle("Antipassabck Forgive");
    grpRange = new QGroupBox(LoadLangString(kRange), this);
    grpRange->setObjectName("grpRange");
    lblFirst = new QLabel(LoadLangString(kFirst) + ": ", grpRange);
    lblFirst->setObjectName("lblFirst");
    edtFirst = new QLineEdit("00001", grpRange);
    edtFirst->setObjectName("edtFirst");
    lblLast = new QLabel(LoadLangString(kLast) + ": ", grpRange);
    lblLast->setObjectName("lblLast");
    edtLast = new QLineEdit("00100", grpRange);
    edtLast->setObjectName("edtLast");
    auto* form = new QFormLayout(grpRange);
    form->addRow(lblFirst, edtFirst);
    form->addRow(lblLast, edtLast);
    btnOK = new QPushButton(LoadLangString(kOk), this);
    btnOK->setObjectName("btnOK");
    btnOK->setDefault(true);
    btnCancel = new QPushButton(LoadLangString(kCancel), this);
    btnCancel->setObjectName("btnCancel");
    auto* body = new QVBoxLayout;
    body->addWidget(grpRange);
    LayOutDialog(this, body, { btnOK, btnCancel });
    connect(btnOK, &QPushButton::clicked, this, &TfrmForgive::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    edtFirst->installEventFilter(this);
    edtLast->installEventFilter(this);
}

void TfrmForgive::SetSingleCard(bool single)
{
    single_ = single;
    edtLast->setVisible(!single);
    lblLast->setVisible(!single);
}

void TfrmForgive::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    edtFirst->setFocus();
    edtFirst->selectAll();
}

bool TfrmForgive::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut && (watched == edtFirst || watched == edtLast)) {
        // Checked once the focus has moved, so that the refusal can put it back.
        QMetaObject::invokeMethod(
            this, [this, watched] { watched == edtFirst ? edtFirstExit() : edtLastExit(); },
            Qt::QueuedConnection);
    }
    return QDialog::eventFilter(watched, event);
}

bool TfrmForgive::Refuse(QLineEdit* edit, const char* text)
{
    vcl::ShowMessage(text, this);
    edit->setFocus();
    return false;
}

bool TfrmForgive::edtFirstExit()
{
    const std::optional<qint64> first = Number(edtFirst);
    if (!first)
        return Refuse(edtFirst, "Invalid card number, please re-enter");
    if (*first > 65535)
        return Refuse(edtFirst, "First card value is too large, please re-enter!");
    if (!single_) {
        const std::optional<qint64> last = Number(edtLast);
        if (last && *last < *first)
            return Refuse(edtFirst, "First card value > last card, please re-enter!");
    }
    return true;
}

bool TfrmForgive::edtLastExit()
{
    if (single_)
        return true;
    const std::optional<qint64> last = Number(edtLast);
    if (!last)
        return Refuse(edtLast, "Invalid card number, please re-enter");
    if (*last > 65535)
        return Refuse(edtLast, "Last card value is too large, please re-enter!");
    const std::optional<qint64> first = Number(edtFirst);
    if (first && *last < *first)
        return Refuse(edtLast, "Last card value < first card, please re-enter!");
    return true;
}

void TfrmForgive::accept()
{
    if (edtFirstExit() && edtLastExit())
        QDialog::accept();
}
