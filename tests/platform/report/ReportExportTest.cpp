// Exports of prepared pages: PDF (read back by pdftotext and pdfinfo), HTML, plain text and XLSX (the
// sheet read back from the archive). None reads a table: the data are gone before the export.
#include "ReportFixture.h"

#include "platform/report/Exports.h"
#include "support/QtPrinters.h"

#include <QFile>
#include <QRegularExpression>

using namespace report;

// Prepares the site report and then closes both cursors and the connection, so every export works
// from the prepared pages alone.
class ReportExportTest : public ReportFixture {
protected:
    void SetUp() override
    {
        ReportFixture::SetUp();
        auto rep = SiteReport();
        rep->Prepare(now);
        prepared = rep->TakePrepared();
        sitesCursor->Close();
        doorsCursor->Close();
        connection.Disconnect();
    }

    PreparedReport prepared;
};

TEST_F(ReportExportTest, PdfHoldsEveryPageAsTextWithVersionAndMetadata)
{
    PdfExport pdf("Sites.pdf");
    const QString path = folder.file("sites.pdf");
    ASSERT_TRUE(pdf.Export(prepared, path, nullptr));
    // -layout keeps horizontal positions, so a door's name and number stay on one line, separated
    // by blanks.
    const QString text = Run("pdftotext", { "-layout", path, "-" });
    EXPECT_TRUE(text.contains(QRegularExpression("Door 12 +12"))) << text.toStdString();
    EXPECT_TRUE(text.contains("O'Brien's & <Sons>"));
    EXPECT_TRUE(text.contains("Page 2 of 2"));
    EXPECT_FALSE(text.contains("Empty site"));
    const QString info = Run("pdfinfo", { path });
    EXPECT_TRUE(info.contains(QRegularExpression("PDF version: +1.6"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression("Pages: +2")));
    // The page size must come through in points as the report defines it.
    EXPECT_TRUE(info.contains(QRegularExpression("Page size: +283 x 312 pts"))) << info.toStdString();
    const QString xmp = Run("pdfinfo", { "-meta", path });
    EXPECT_TRUE(xmp.contains("TALVEX PDF export"));
    EXPECT_TRUE(xmp.contains("<pdf:Producer>TALVEX</pdf:Producer>"));
}

TEST_F(ReportExportTest, HtmlEscapesTextsAndKeepsBandsInPrintOrder)
{
    // Html builds the document in memory; the file Export writes must decode from UTF-8 to exactly
    // this text.
    const QString html = HtmlExport::Html(prepared);
    EXPECT_TRUE(html.contains("O'Brien's &amp; &lt;Sons&gt;"));
    EXPECT_FALSE(html.contains("<Sons>"));
    const QRegularExpression band("data-band=\"([^\"]+)\"");
    QStringList names;
    // Collects every data-band attribute in document order.
    for (auto it = band.globalMatch(html); it.hasNext();)
        names << it.next().captured(1);
    // Thirteen detail bands, and one page footer for each of the two pages.
    EXPECT_EQ(names.count("DetailData1"), 13);
    EXPECT_EQ(names.count("PageFooter1"), 2);
    EXPECT_EQ(names.first(), "PageHeader1");
    HtmlExport filter("Sites.htm");
    EXPECT_TRUE(filter.Export(prepared, folder.file("sites.htm"), nullptr));
    EXPECT_EQ(QString::fromUtf8(folder.read("sites.htm")), html);
    QString error;
    // A folder that does not exist makes Export fail and fill the error text.
    EXPECT_FALSE(filter.Export(prepared, folder.file("no/such/folder/sites.htm"), &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(ReportExportTest, TextDropsFramesEmptyLinesAndEmptyColumns)
{
    // Pages are separated by form feeds; empty pieces are skipped.
    const QStringList pages = TextExport::Text(prepared).split('\f', Qt::SkipEmptyParts);
    ASSERT_EQ(pages.size(), 2);
    const QStringList lines = pages[1].split('\n', Qt::SkipEmptyParts);
    QStringList simplified;
    for (const QString& line : lines) {
        EXPECT_FALSE(line.trimmed().isEmpty());
        simplified << line.simplified();
    }
    // simplified collapses the padding, so this comparison sees only the words, in line order.
    EXPECT_EQ(simplified, QStringList({ "Site list", "Door 9 9", "Door 10 10", "Door 11 11", "Door 12 12", "Page 2 of 2" }));
    const QStringList firstPage = pages[0].split('\n', Qt::SkipEmptyParts);
    ASSERT_GE(firstPage.size(), 4);
    // The doors keep their column, right of the sites' column; the numbers are right-aligned.
    EXPECT_TRUE(firstPage[1].startsWith("North"));
    EXPECT_GT(firstPage[2].indexOf("Gate"), 0);
    EXPECT_EQ(firstPage[2].indexOf("Gate"), firstPage[4].indexOf("Door 1"));
    // Raw lengths match even for "Door 9 9" and "Door 10 10", as they do when numbers are padded
    // to a common right edge.
    EXPECT_EQ(lines[1].size(), lines[2].size());
    // No column is blank in every line twice in a row.
    for (int c = 1; c < lines[1].size(); ++c) {
        const bool blankHere = std::all_of(lines.begin(), lines.end(), [c](const QString& l) { return l.size() <= c || l[c] == ' '; });
        const bool blankBefore = std::all_of(lines.begin(), lines.end(), [c](const QString& l) { return l.size() <= c - 1 || l[c - 1] == ' '; });
        EXPECT_FALSE(blankHere && blankBefore) << c;
    }
}

TEST_F(ReportExportTest, XlsxHasARowPerLineAndAColumnPerLeftEdge)
{
    XlsxExport xlsx("Sites.xlsx");
    const QString path = folder.file("sites.xlsx");
    ASSERT_TRUE(xlsx.Export(prepared, path, nullptr));
    // unzip -p prints the sheet XML to standard output.
    const QString sheet = Run("unzip", { "-p", path, "xl/worksheets/sheet1.xml" });
    // Matches inline-string cells only, capturing column letters, row number and text; the text
    // stays XML-escaped, hence &amp; below.
    const QRegularExpression cell("<c r=\"([A-Z]+)(\\d+)\"[^>]*><is><t[^>]*>([^<]*)</t></is></c>");
    QStringList rows;
    int lastRow = 0;
    for (auto it = cell.globalMatch(sheet); it.hasNext();) {
        const auto match = it.next();
        const int row = match.captured(2).toInt();
        // Cells arrive in row order, so a new row number starts a new entry; cells within a row
        // are joined as column=text.
        if (row != lastRow)
            rows << QString();
        lastRow = row;
        rows.last() += (rows.last().isEmpty() ? "" : " ") + match.captured(1) + "=" + match.captured(3);
    }
    // The header of the first page, two sites with their doors, the footer of the last page.
    ASSERT_EQ(rows.size(), 1 + 2 + 1 + 12 + 1) << sheet.toStdString();
    // Indices 0 to 16: the header, the sites at 1 and 3, Gate at 2, the doors at 4 to 15 and the
    // footer at 16.
    EXPECT_EQ(rows[0], "A=Site list");
    EXPECT_EQ(rows[1], "A=North");
    // A door's name lands in column B and its number in D, each distinct left edge getting its own
    // column.
    EXPECT_EQ(rows[2], "B=Gate D=1");
    EXPECT_EQ(rows[3], "A=O'Brien's &amp; &lt;Sons&gt;");
    EXPECT_EQ(rows[15], "B=Door 12 D=12");
    // The footer's text starts at its own left edge, which maps to column C.
    EXPECT_EQ(rows[16], "C=Page 2 of 2");
}
