#pragma once
// The preview of prepared pages: a widget that can sit in another window, and a dialog around it. It
// shows the pages in view only (drawn from a PDF rendering held in memory), steps through them, zooms,
// finds text, prints after the print dialog and exports through the export filters it is given.
#include "platform/report/Exports.h"
#include "platform/report/PreparedReport.h"

#include <QBuffer>
#include <QDialog>
#include <QWidget>
#include <memory>
#include <vector>

class QLineEdit;
class QPdfDocument;
class QPdfSearchModel;
class QPdfView;
class QToolBar;

namespace report {

// The filters the preview exports through (any may be null: its command is then hidden).
struct ExportFilters {
    PdfExport* pdf = nullptr;
    HtmlExport* html = nullptr;
    TextExport* text = nullptr;
    XlsxExport* xlsx = nullptr;
};

// The captions of the preview's commands (the caller gives them in the operator's language).
struct PreviewTexts {
    QString print = QStringLiteral("Print");
    QString exportPdf = QStringLiteral("PDF");
    QString exportHtml = QStringLiteral("HTML");
    QString exportText = QStringLiteral("Text");
    QString exportXlsx = QStringLiteral("Excel");
    QString first = QStringLiteral("|<");
    QString prior = QStringLiteral("<");
    QString next = QStringLiteral(">");
    QString last = QStringLiteral(">|");
    QString zoomIn = QStringLiteral("+");
    QString zoomOut = QStringLiteral("-");
    QString find = QStringLiteral("Find");
    QString close = QStringLiteral("Close");
    QString exportFailed = QStringLiteral("The file could not be written: ");
};

class ReportPreview : public QWidget {
    Q_OBJECT
public:
    explicit ReportPreview(QWidget* parent = nullptr, PreviewTexts texts = {});
    ~ReportPreview() override;

    // Shows these pages (the earlier ones are dropped).
    void SetReport(PreparedReport report, ExportFilters filters = {});
    const PreparedReport& Report() const { return report_; }

    int PageCount() const;
    int CurrentPage() const; // 0-based
    void FirstPage();
    void PriorPage();
    void NextPage();
    void LastPage();
    void GoToPage(int page);
    void ZoomIn();
    void ZoomOut();
    double Zoom() const;
    // Finds text: the number of hits, the view on the page of the first one.
    int Find(const QString& text);
    // The print dialog, then the pages on the chosen printer.
    void Print();
    // Asks for a file (proposing the filter's name) and writes the pages through the filter.
    void Export(const ExportFilter& filter);

    QPdfView* View() const { return view_; }
    QToolBar* ToolBar() const { return toolBar_; }

signals:
    void CloseRequested();

private:
    PreviewTexts texts_;
    PreparedReport report_;
    ExportFilters filters_;
    QByteArray pdf_;
    QBuffer buffer_;
    QToolBar* toolBar_;
    QLineEdit* findEdit_;
    QPdfView* view_;
    QPdfDocument* document_;
    QPdfSearchModel* search_;
    std::vector<QAction*> exportActions_;
};

class PreviewDialog : public QDialog {
    Q_OBJECT
public:
    explicit PreviewDialog(QWidget* parent = nullptr, PreviewTexts texts = {});
    ReportPreview* Preview() const { return preview_; }

private:
    ReportPreview* preview_;
};

// Shows the pages in the preview dialog, modal. With a PreviewRecorder installed the dialog is opened
// without a modal loop and handed to the recorder, and the call returns at once.
void ShowPreview(PreparedReport report, ExportFilters filters, const QString& caption, QWidget* parent = nullptr,
    PreviewTexts texts = {});

class PreviewRecorder {
public:
    PreviewRecorder();
    ~PreviewRecorder();
    PreviewRecorder(const PreviewRecorder&) = delete;
    PreviewRecorder& operator=(const PreviewRecorder&) = delete;

    const std::vector<std::unique_ptr<PreviewDialog>>& Shown() const { return shown_; }
    PreviewDialog* Last() const { return shown_.empty() ? nullptr : shown_.back().get(); }

private:
    friend void ShowPreview(PreparedReport, ExportFilters, const QString&, QWidget*, PreviewTexts);
    std::vector<std::unique_ptr<PreviewDialog>> shown_;
};

} // namespace report
