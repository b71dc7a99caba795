/*
 * Writes a prepared report to an .xlsx worksheet through libxlsxwriter, one row per print line.
 * Page headers are kept only from the first page and page footers only from the last, so each
 * appears once. Sheet columns come from the distinct left edges, rounded to whole millimetres, of
 * the non-blank texts kept. Each text goes in its edge's column, with a cell format built once per
 * text style.
 */
#include "platform/report/Exports.h"

#include "platform/report/PrintLines.h"
#include "platform/report/Report.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <map>
#include <xlsxwriter.h>

namespace report {

namespace {

// Left edges within 1 mm share a column.
int ColumnKey(double left)
{
    // Example: a left edge of Mm(10.3) gives key 10, and one of Mm(10.6) gives 11.
    return static_cast<int>(std::lround(left / Mm(1)));
}

// Example: with three pages, the header bands of page 0 and the footer bands of page 2 are kept,
// along with the data bands of every page.
bool Kept(const PreparedReport& report, size_t pageIndex, const PreparedBand& band)
{
    if (band.kind == PreparedBand::Kind::PageHeader)
        return pageIndex == 0;
    if (band.kind == PreparedBand::Kind::PageFooter)
        return pageIndex + 1 == report.pages.size();
    return true;
}

} // namespace

QString XlsxExport::ChooserFilter() const
{
    return QStringLiteral("Excel workbook|*.xlsx");
}

bool XlsxExport::Export(const PreparedReport& report, const QString& path, QString* error) const
{
    // The columns: every distinct left edge of the texts that are written.
    std::map<int, double> edges;
    for (size_t p = 0; p < report.pages.size(); ++p) {
        for (const PreparedBand& band : report.pages[p].bands) {
            if (!Kept(report, p, band))
                continue;
            for (const PreparedText& text : band.texts) {
                if (!text.text.trimmed().isEmpty())
                    edges.emplace(ColumnKey(text.rect.left()), text.rect.left());
            }
        }
    }
    QHash<int, int> columnOf;
    // The map is ordered by key, so column numbers count up from 0 from left to right.
    for (const auto& [key, left] : edges)
        columnOf.insert(key, columnOf.size());

    QTemporaryDir scratch;
    const QByteArray target = QFile::encodeName(path);
    const QByteArray tmpdir = QFile::encodeName(scratch.path());
    lxw_workbook_options options {};
    // Constant-memory mode streams rows through the scratch folder and accepts them only in
    // ascending order. The loop below only ever increases the row number.
    options.constant_memory = LXW_TRUE;
    options.tmpdir = const_cast<char*>(tmpdir.constData());
    lxw_workbook* workbook = workbook_new_opt(target.constData(), &options);
    if (!workbook) {
        if (error)
            *error = QStringLiteral("The workbook could not be created.");
        return false;
    }
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, nullptr);
    // Column widths: the distance to the next edge, in characters of about 2 mm.
    int column = 0;
    for (auto it = edges.begin(); it != edges.end(); ++it, ++column) {
        const auto next = std::next(it);
        // Example: edges at Mm(10) and Mm(30) make the first column 10 characters wide, the last
        // column is 20, and none is narrower than 4.
        const double width = next == edges.end() ? Mm(40) : next->second - it->second;
        worksheet_set_column(sheet, column, column, std::max(4.0, width / Mm(2)), nullptr);
    }
    std::vector<lxw_format*> formats(report.styles.size(), nullptr);
    // Builds a style's format on first use and reuses it for every later cell of that style.
    const auto formatOf = [&](int style) {
        if (!formats[style]) {
            const TextStyle& s = report.styles[style];
            lxw_format* format = workbook_add_format(workbook);
            const QByteArray family = s.font.family.toUtf8();
            format_set_font_name(format, family.constData());
            format_set_font_size(format, s.font.pointSize);
            if (s.font.bold)
                format_set_bold(format);
            if (s.font.italic)
                format_set_italic(format);
            if (s.font.underline)
                format_set_underline(format, LXW_UNDERLINE_SINGLE);
            if (s.align == HAlign::Centre)
                format_set_align(format, LXW_ALIGN_CENTER);
            else if (s.align == HAlign::Right)
                format_set_align(format, LXW_ALIGN_RIGHT);
            formats[style] = format;
        }
        return formats[style];
    };
    lxw_row_t row = 0;
    for (size_t p = 0; p < report.pages.size(); ++p) {
        const auto keep = [&](const PreparedBand& band) { return Kept(report, p, band); };
        for (const PrintLine& line : LinesOfPage(report.pages[p], keep)) {
            for (const PreparedText* text : line.texts) {
                const QByteArray value = text->text.trimmed().toUtf8();
                worksheet_write_string(sheet, row, static_cast<lxw_col_t>(columnOf.value(ColumnKey(text->rect.left()))),
                    value.constData(), formatOf(text->style));
            }
            // Every print line takes a row, even one whose texts are blank.
            ++row;
        }
    }
    const lxw_error result = workbook_close(workbook);
    if (result != LXW_NO_ERROR) {
        if (error)
            *error = QString::fromUtf8(lxw_strerror(result));
        return false;
    }
    return true;
}

} // namespace report
