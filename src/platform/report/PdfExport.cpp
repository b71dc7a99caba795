/*
 * Writes a prepared report as a PDF by drawing each page with PaintPage on a QPdfWriter. The
 * writer's resolution is 96 dpi, so one report unit is one device unit and the painter needs no
 * scaling. Each page gets its own paper size and orientation. The title, creator and an XMP packet
 * carrying title, subject, producer and creator are set before painting starts.
 */
#include "platform/report/Exports.h"

#include "platform/report/PagePainter.h"

#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace report {

namespace {

QByteArray Xmp(const PdfExport& filter, const QString& title)
{
    // Each value is escaped, so markup characters in titles or filter settings keep the XML well
    // formed.
    const auto esc = [](const QString& text) { return text.toHtmlEscaped(); };
    return QStringLiteral(
        "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
        "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
        "xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">\n"
        "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">%1</rdf:li></rdf:Alt></dc:title>\n"
        "<dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">%2</rdf:li></rdf:Alt></dc:description>\n"
        "<pdf:Producer>%3</pdf:Producer>\n<xmp:CreatorTool>%4</xmp:CreatorTool>\n"
        "</rdf:Description></rdf:RDF></x:xmpmeta>\n<?xpacket end=\"w\"?>")
        .arg(esc(title), esc(filter.Subject), esc(filter.Producer), esc(filter.Creator))
        .toUtf8();
}

// Zero margins put the painter's origin at the paper's corner, where PaintPage expects the page's
// top left.
QPageLayout LayoutOf(const PreparedPage& page)
{
    return QPageLayout(QPageSize(page.paperMm, QPageSize::Millimeter),
        page.landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
}

} // namespace

QString PdfExport::ChooserFilter() const
{
    return QStringLiteral("PDF file|*.pdf");
}

bool PdfExport::Export(const PreparedReport& report, const QString& path, QString* error) const
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    {
        // The writer lives in this inner scope, so it is destroyed before the file's error state
        // is read below.
        QPdfWriter writer(&file);
        writer.setPdfVersion(QPagedPaintDevice::PdfVersion_1_6);
        writer.setResolution(96);
        writer.setTitle(report.name);
        writer.setCreator(Creator);
        writer.setDocumentXmpMetadata(Xmp(*this, report.name));
        // The first page's layout must be set before painting begins; an empty report keeps the
        // writer's default layout.
        if (!report.pages.empty())
            writer.setPageLayout(LayoutOf(report.pages.front()));
        QPainter painter;
        if (!painter.begin(&writer)) {
            if (error)
                *error = QStringLiteral("The PDF file could not be started.");
            return false;
        }
        for (size_t i = 0; i < report.pages.size(); ++i) {
            if (i > 0) {
                // The layout is set before newPage so that the new page takes it.
                writer.setPageLayout(LayoutOf(report.pages[i]));
                writer.newPage();
            }
            PaintPage(painter, report, report.pages[i], 1.0);
        }
        painter.end();
    }
    // Write failures during painting show up on the file, not on the painter, so the file is
    // checked after the writer is gone.
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace report
