/*
 * A preview widget that renders the prepared report to PDF bytes in memory and shows them in a
 * QPdfView. Its toolbar offers printing, exporting, paging, zooming and finding. SetReport is the
 * entry point: it stores the report and filters, shows only the export commands that have a
 * filter, renders and loads the document, and goes to the first page. The paging, search, print
 * and export commands all work from what SetReport stored. PreviewDialog wraps the widget, and
 * ShowPreview either runs that dialog modally or, while a PreviewRecorder exists, opens it and
 * hands it over.
 */
#include "platform/report/Preview.h"

#include "platform/report/Printing.h"
#include "platform/vcl/FileChooser.h"
#include "platform/vcl/MessageBoxes.h"

#include <QAction>
#include <QLineEdit>
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfSearchModel>
#include <QPdfView>
#include <QPrinter>
#include <QTemporaryFile>
#include <QToolBar>
#include <QVBoxLayout>

namespace report {

namespace {
// The most recently constructed PreviewRecorder, or null; ShowPreview reads it.
PreviewRecorder* recorder = nullptr;
// Each zoom step multiplies or divides the zoom factor by this.
constexpr double kZoomStep = 1.25;
} // namespace

ReportPreview::ReportPreview(QWidget* parent, PreviewTexts texts)
    : QWidget(parent)
    , texts_(std::move(texts))
    , toolBar_(new QToolBar(this))
    , findEdit_(new QLineEdit(this))
    , view_(new QPdfView(this))
    , document_(new QPdfDocument(this))
    , search_(new QPdfSearchModel(this))
{
    setObjectName("frxPreview");
    view_->setObjectName("PreviewView");
    view_->setPageMode(QPdfView::PageMode::SinglePage);
    view_->setZoomMode(QPdfView::ZoomMode::FitInView);
    view_->setDocument(document_);
    search_->setDocument(document_);

    // Each command becomes a named toolbar action whose trigger calls slot.
    const auto add = [this](const QString& text, const QString& name, auto slot) {
        QAction* action = toolBar_->addAction(text, this, slot);
        action->setObjectName(name);
        return action;
    };
    add(texts_.print, "actPrint", [this] { Print(); });
    // SetReport indexes exportActions_ in this order: PDF, HTML, text, spreadsheet.
    exportActions_ = {
        add(texts_.exportPdf, "actExportPdf", [this] { if (filters_.pdf) Export(*filters_.pdf); }),
        add(texts_.exportHtml, "actExportHtml", [this] { if (filters_.html) Export(*filters_.html); }),
        add(texts_.exportText, "actExportText", [this] { if (filters_.text) Export(*filters_.text); }),
        add(texts_.exportXlsx, "actExportXlsx", [this] { if (filters_.xlsx) Export(*filters_.xlsx); }),
    };
    toolBar_->addSeparator();
    add(texts_.first, "actFirst", [this] { FirstPage(); });
    add(texts_.prior, "actPrior", [this] { PriorPage(); });
    add(texts_.next, "actNext", [this] { NextPage(); });
    add(texts_.last, "actLast", [this] { LastPage(); });
    toolBar_->addSeparator();
    add(texts_.zoomOut, "actZoomOut", [this] { ZoomOut(); });
    add(texts_.zoomIn, "actZoomIn", [this] { ZoomIn(); });
    toolBar_->addSeparator();
    findEdit_->setObjectName("edFind");
    findEdit_->setPlaceholderText(texts_.find);
    toolBar_->addWidget(findEdit_);
    // Searching starts only when Enter is pressed, not on each keystroke.
    connect(findEdit_, &QLineEdit::returnPressed, this, [this] { Find(findEdit_->text()); });
    toolBar_->addSeparator();
    add(texts_.close, "actClose", [this] { emit CloseRequested(); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(toolBar_);
    layout->addWidget(view_, 1);
}

ReportPreview::~ReportPreview()
{
    // The view is detached before the document is closed, so it no longer shows the document while
    // it closes.
    view_->setDocument(nullptr);
    document_->close();
}

void ReportPreview::SetReport(PreparedReport report, ExportFilters filters)
{
    report_ = std::move(report);
    filters_ = filters;
    exportActions_[0]->setVisible(filters_.pdf != nullptr);
    exportActions_[1]->setVisible(filters_.html != nullptr);
    exportActions_[2]->setVisible(filters_.text != nullptr);
    exportActions_[3]->setVisible(filters_.xlsx != nullptr);
    // The view draws only the pages it shows, from a PDF rendering kept in memory.
    document_->close();
    // PdfExport writes to a path, so the PDF goes through a temporary file whose bytes are read
    // back into pdf_. The file goes away when it leaves scope. If the file cannot be opened or the
    // export fails, pdf_ stays empty.
    QTemporaryFile file;
    pdf_.clear();
    if (file.open()) {
        PdfExport renderer(QString {});
        if (renderer.Export(report_, file.fileName(), nullptr))
            pdf_ = file.readAll();
    }
    // setData is called on a closed buffer, which is then reopened for reading before the document
    // loads from it.
    buffer_.close();
    buffer_.setData(pdf_);
    buffer_.open(QIODevice::ReadOnly);
    document_->load(&buffer_);
    FirstPage();
}

int ReportPreview::PageCount() const
{
    return document_->pageCount();
}

int ReportPreview::CurrentPage() const
{
    return view_->pageNavigator()->currentPage();
}

void ReportPreview::GoToPage(int page)
{
    // Without pages there is nothing to jump to, and the clamp's upper bound, PageCount() - 1,
    // would be -1.
    if (PageCount() == 0)
        return;
    // Out-of-range requests land on the nearest page: NextPage on the last of 5 pages asks for 5
    // and stays on 4.
    page = std::clamp(page, 0, PageCount() - 1);
    // The current zoom is passed along, so a jump keeps the zoom.
    view_->pageNavigator()->jump(page, QPointF(), view_->pageNavigator()->currentZoom());
}

void ReportPreview::FirstPage()
{
    GoToPage(0);
}

void ReportPreview::PriorPage()
{
    GoToPage(CurrentPage() - 1);
}

void ReportPreview::NextPage()
{
    GoToPage(CurrentPage() + 1);
}

void ReportPreview::LastPage()
{
    GoToPage(PageCount() - 1);
}

void ReportPreview::ZoomIn()
{
    const double zoom = Zoom();
    // Switching to Custom stops fit-in-view from overriding the factor. Starting from 1.0, two
    // ZoomIn calls give 1.25 and then 1.5625.
    view_->setZoomMode(QPdfView::ZoomMode::Custom);
    view_->setZoomFactor(zoom * kZoomStep);
}

void ReportPreview::ZoomOut()
{
    const double zoom = Zoom();
    view_->setZoomMode(QPdfView::ZoomMode::Custom);
    view_->setZoomFactor(zoom / kZoomStep);
}

double ReportPreview::Zoom() const
{
    return view_->zoomFactor();
}

int ReportPreview::Find(const QString& text)
{
    search_->setSearchString(text);
    int hits = 0;
    int firstPage = -1;
    // The search model's results are counted page by page; firstPage keeps the earliest page with
    // a hit.
    for (int page = 0; page < PageCount(); ++page) {
        const int onPage = static_cast<int>(search_->resultsOnPage(page).size());
        if (onPage > 0 && firstPage < 0)
            firstPage = page;
        hits += onPage;
    }
    // With no hits the view stays where it was.
    if (firstPage >= 0)
        GoToPage(firstPage);
    return hits;
}

void ReportPreview::Print()
{
    QPrinter printer(QPrinter::HighResolution);
    // A cancelled dialog prints nothing.
    if (!AskPrinter(printer, this))
        return;
    PrintPages(report_, printer);
}

void ReportPreview::Export(const ExportFilter& filter)
{
    const QString path = vcl::SaveFileName(filter.ChooserFilter(), filter.FileName, this);
    // An empty path means the file chooser was cancelled.
    if (path.isEmpty())
        return;
    QString error;
    if (!filter.Export(report_, path, &error))
        vcl::MessageDlg(texts_.exportFailed + path + "\n" + error, vcl::MsgKind::Error, vcl::mbOK, this);
}

PreviewDialog::PreviewDialog(QWidget* parent, PreviewTexts texts)
    : QDialog(parent)
    , preview_(new ReportPreview(this, std::move(texts)))
{
    setObjectName("frxPreviewForm");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(preview_);
    resize(900, 700);
    connect(preview_, &ReportPreview::CloseRequested, this, &QDialog::accept);
}

PreviewRecorder::PreviewRecorder()
{
    // Only one recorder is tracked; a newer one replaces an older one.
    recorder = this;
}

PreviewRecorder::~PreviewRecorder()
{
    // The pointer is cleared only if no newer recorder has taken over.
    if (recorder == this)
        recorder = nullptr;
}

void ShowPreview(PreparedReport report, ExportFilters filters, const QString& caption, QWidget* parent, PreviewTexts texts)
{
    // The dialog is owned here; without a recorder it is destroyed when exec returns.
    auto dialog = std::make_unique<PreviewDialog>(parent, std::move(texts));
    dialog->setWindowTitle(caption);
    dialog->Preview()->SetReport(std::move(report), filters);
    if (recorder) {
        // open() returns at once, and the recorder takes ownership of the dialog, so it stays
        // alive after this call.
        dialog->open();
        recorder->shown_.push_back(std::move(dialog));
        return;
    }
    dialog->exec();
}

} // namespace report
