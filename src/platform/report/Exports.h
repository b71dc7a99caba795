#pragma once
// The export filters: each writes prepared pages to a file and keeps the file name it proposes, which
// the reports set before they are shown and which stays until the next report sets another.
#include "platform/report/PreparedReport.h"

#include <QString>

namespace report {

class ExportFilter {
public:
    explicit ExportFilter(QString fileName)
        : FileName(std::move(fileName))
    {
    }
    virtual ~ExportFilter() = default;

    // The name proposed to the operator.
    QString FileName;
    // What the file chooser shows, as "description|patterns".
    virtual QString ChooserFilter() const = 0;
    // Writes the pages; false with a reason when the file could not be written.
    virtual bool Export(const PreparedReport& report, const QString& path, QString* error) const = 0;
};

// PDF 1.6, one PDF page per page, with the subject and producer in the document's metadata.
class PdfExport : public ExportFilter {
public:
    using ExportFilter::ExportFilter;
    QString Subject = QStringLiteral("TALVEX PDF export");
    QString Producer = QStringLiteral("TALVEX");
    QString Creator = QStringLiteral("TALVEX");
    QString ChooserFilter() const override;
    bool Export(const PreparedReport& report, const QString& path, QString* error) const override;
};

// One HTML document: each page a block of the page's size, each object where it prints.
class HtmlExport : public ExportFilter {
public:
    using ExportFilter::ExportFilter;
    QString ChooserFilter() const override;
    bool Export(const PreparedReport& report, const QString& path, QString* error) const override;
    static QString Html(const PreparedReport& report);
};

// Plain text: the texts of each line of print in their columns; no frames, empty lines and empty
// columns dropped; a form feed after each page.
class TextExport : public ExportFilter {
public:
    using ExportFilter::ExportFilter;
    QString ChooserFilter() const override;
    bool Export(const PreparedReport& report, const QString& path, QString* error) const override;
    static QString Text(const PreparedReport& report);
};

// One worksheet: a row per line of print, a column per distinct left edge; the page header of the first
// page and the footer of the last only. Written row by row in constant memory.
class XlsxExport : public ExportFilter {
public:
    using ExportFilter::ExportFilter;
    QString ChooserFilter() const override;
    bool Export(const PreparedReport& report, const QString& path, QString* error) const override;
};

} // namespace report
