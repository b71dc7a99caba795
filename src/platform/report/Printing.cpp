/*
 * Puts the print dialog behind AskPrinter and draws prepared pages on a printer. While a
 * PrintDialogRecorder exists, AskPrinter shows nothing and takes the recorder's queued answers in
 * order. A non-empty answer becomes PDF output to that path. PrintPages gives each page its own
 * paper layout and scales report units to the printer's resolution.
 */
#include "platform/report/Printing.h"

#include "platform/report/PagePainter.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

namespace report {

namespace {
PrintDialogRecorder* recorder = nullptr;

QPageLayout LayoutOf(const PreparedPage& page)
{
    return QPageLayout(QPageSize(page.paperMm, QPageSize::Millimeter),
        page.landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
}
} // namespace

PrintDialogRecorder::PrintDialogRecorder()
{
    recorder = this;
}

PrintDialogRecorder::~PrintDialogRecorder()
{
    if (recorder == this)
        recorder = nullptr;
}

bool AskPrinter(QPrinter& printer, QWidget* parent)
{
    if (recorder) {
        // Every call is counted, including those that find no answer left.
        ++recorder->asked_;
        // An empty queue cancels, just as an empty path does.
        if (recorder->answers_.empty())
            return false;
        const QString path = recorder->answers_.front();
        recorder->answers_.pop_front();
        if (path.isEmpty())
            return false;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        return true;
    }
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

bool PrintPages(const PreparedReport& report, QPrinter& printer)
{
    // Nothing is started for an empty report, and that counts as success.
    if (report.pages.empty())
        return true;
    // Full-page mode puts the painter's origin at the paper's corner rather than at the printable
    // area's.
    printer.setFullPage(true);
    printer.setPageLayout(LayoutOf(report.pages.front()));
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    // Device units per report unit: a 600-dpi printer gives 6.25.
    const double scale = printer.resolution() / 96.0;
    for (size_t i = 0; i < report.pages.size(); ++i) {
        if (i > 0) {
            printer.setPageLayout(LayoutOf(report.pages[i]));
            printer.newPage();
        }
        PaintPage(painter, report, report.pages[i], scale);
    }
    return painter.end();
}

} // namespace report
