#include "cards/CardStatusForm.h"

#include "services/CardHolderServices.h"
#include "texts/LangStrings.h"
#include "widgets/DialogLayout.h"
#include "widgets/PrintOut.h"
#include "platform/vcl/OneWidthFont.h"

#include <QCloseEvent>
#include <algorithm>
#include <array>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

constexpr int kClose = 1896;

QLabel* Heading(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setFrameShape(QFrame::Panel);
    return label;
}

} // namespace


TCardStatusForm::TCardStatusForm(QWidget* parent)
    : QDialog(parent)
{
    setObjectName("CardStatusForm");
    pnlCardNum = Heading(this, "pnlCardNum");
    pnlZone = Heading(this, "pnlZone");
    pnlLimUse = Heading(this, "pnlLimUse");
    pnlValue = Heading(this, "pnlValue");
    PnlUserName = Heading(this, "PnlUserName");
    CardsRichEdit = new QTextEdit(this);
    CardsRichEdit->setObjectName("CardsRichEdit");
    CardsRichEdit->setReadOnly(true);
    CardsRichEdit->setLineWrapMode(QTextEdit::NoWrap);
    // The lines are laid out in fixed widths: only a font whose characters are of one width keeps their
    // fields under the headings.
    const QFont fixed = vcl::OneWidthFont();
    CardsRichEdit->setFont(fixed);
    for (QLabel* label : { pnlCardNum, pnlZone, pnlLimUse, pnlValue, PnlUserName })
        label->setFont(fixed);
    btnClose = new QPushButton(LoadLangString(kClose), this);
    btnClose->setObjectName("btnClose");
    btnPrint = new QPushButton("Print", this);
    btnPrint->setObjectName("btnPrint");
    auto* body = new QVBoxLayout;
    headingRow_ = new QHBoxLayout;
    headingRow_->setSpacing(0);
    // The first heading starts where the text does: after the edit's frame and its document's margin.
    const int textLeft = CardsRichEdit->frameWidth() + qRound(CardsRichEdit->document()->documentMargin());
    headingRow_->setContentsMargins(textLeft, 0, 0, 0);
    for (QLabel* label : { pnlCardNum, pnlZone, pnlLimUse, pnlValue, PnlUserName })
        headingRow_->addWidget(label);
    headingRow_->setStretch(4, 1);
    body->addLayout(headingRow_);
    body->addWidget(CardsRichEdit);
    LayOutDialog(this, body, { btnPrint, btnClose });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnPrint, &QPushButton::clicked, this, [this] { btnPrintClick(); });
    PrintText = [this](const QString& title, const QString& text) {
        QTextDocument document;
        document.setDefaultFont(CardsRichEdit->font());
        document.setPlainText(text);
        PrintTextDocument(document, title, this);
    };
}

void TCardStatusForm::AddLine(const QString& line)
{
    CardsRichEdit->append(line);
}

void TCardStatusForm::ShowListing(const QStringList& headers, const QStringList& lines)
{
    QLabel* headings[] = { pnlCardNum, pnlZone, pnlLimUse, pnlValue, PnlUserName };
    for (int i = 0; i < 5 && i < headers.size(); ++i)
        headings[i]->setText(headers[i]);
    const QFontMetrics metrics(CardsRichEdit->font());
    const std::array<int, 4> fieldChars = CardStatusFieldChars();
    // Where a column of characters starts, measured as a run of characters so that fractional advances add up.
    auto columnX = [&](int column) { return metrics.horizontalAdvance(QString(column, QLatin1Char('0'))); };
    const int pitch = std::max(1, metrics.horizontalAdvance(QLatin1Char('0')));
    int widen[4] = {};
    int start = 0;
    for (int i = 0; i < 4; ++i) {
        // The heading's text, its frame and one character of gap, in whole characters.
        const int needed = metrics.horizontalAdvance(headings[i]->text()) + 2 * headings[i]->frameWidth() + pitch;
        int chars = fieldChars[i];
        while (columnX(start + chars) - columnX(start) < needed)
            ++chars;
        widen[i] = chars - fieldChars[i];
        headings[i]->setFixedWidth(columnX(start + chars) - columnX(start));
        start += chars;
    }
    for (QString line : lines) {
        // From the last field back, so that the earlier fields' places stay as they are.
        for (int i = 3; i >= 0; --i) {
            int fieldStart = 0;
            for (int j = 0; j < i; ++j)
                fieldStart += fieldChars[j];
            // Numbers stand right in their fields, so room goes before them; the rule's text stands left.
            const bool textField = i == 2;
            const int at = textField ? fieldStart + fieldChars[i] : fieldStart;
            if (widen[i] > 0 && line.size() >= at)
                line.insert(at, QString(widen[i], QLatin1Char(' ')));
        }
        AddLine(line);
    }
}

void TCardStatusForm::btnPrintClick()
{
    QTextCursor cursor = CardsRichEdit->textCursor();
    if (cursor.hasSelection()) {
        PrintText(windowTitle(), cursor.selection().toPlainText());
        return;
    }
    cursor.select(QTextCursor::Document);
    CardsRichEdit->setTextCursor(cursor);
    PrintText(windowTitle(), cursor.selection().toPlainText());
    cursor.clearSelection();
    CardsRichEdit->setTextCursor(cursor);
}

void TCardStatusForm::closeEvent(QCloseEvent* event)
{
    CardsRichEdit->clear();
    QDialog::closeEvent(event);
}

void TCardStatusForm::done(int result)
{
    CardsRichEdit->clear();
    QDialog::done(result);
}
