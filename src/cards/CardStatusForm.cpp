#include "cards/CardStatusForm.h"

#include "texts/LangStrings.h"
#include "widgets/DialogLayout.h"
#include "widgets/PrintOut.h"

#include <QCloseEvent>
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
    btnClose = new QPushButton(LoadLangString(kClose), this);
    btnClose->setObjectName("btnClose");
    btnPrint = new QPushButton("Print", this);
    btnPrint->setObjectName("btnPrint");
    auto* body = new QVBoxLayout;
    auto* heading = new QHBoxLayout;
    for (QLabel* label : { pnlCardNum, pnlZone, pnlLimUse, pnlValue, PnlUserName })
        heading->addWidget(label);
    body->addLayout(heading);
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
