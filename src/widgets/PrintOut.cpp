#include "widgets/PrintOut.h"

#include "platform/report/Printing.h"
#include "platform/vcl/MessageBoxes.h"
#include "texts/LangStrings.h"

#include <QFileInfo>
#include <QPrinter>
#include <QTextDocument>
#include <QWidget>

namespace {

constexpr int PrinterNotStartedText = 4350;

void SayNotStarted(const QPrinter& printer, QWidget* parent)
{
    const QString target = printer.outputFileName().isEmpty() ? printer.printerName() : printer.outputFileName();
    vcl::MessageDlg(LoadLangString(PrinterNotStartedText) + target, vcl::MsgKind::Error, vcl::mbOK, parent);
}

} // namespace

bool PrintTextDocument(const QTextDocument& document, const QString& title, QWidget* parent)
{
    QPrinter printer;
    printer.setDocName(title);
    if (!report::AskPrinter(printer, parent))
        return false;
    // The document prints itself and says nothing of a printer that did not start: the printer's state
    // and the file written tell.
    document.print(&printer);
    const bool toFile = !printer.outputFileName().isEmpty();
    if (printer.printerState() == QPrinter::Error || (toFile && !QFileInfo::exists(printer.outputFileName()))) {
        SayNotStarted(printer, parent);
        return false;
    }
    return true;
}
