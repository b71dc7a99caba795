/*
 * Designs the activity list report and supplies the steps that TfrmReport's reports share. Each
 * report reads through a cursor of its own, which OpenOn places read-only on a view copied with
 * ViewOf, so the program's table components keep their position. Prepare renders the pages at the
 * time Now gives, then closes all ten cursors. ShowPreview passes the prepared pages, the export
 * filters and the translated button texts to the preview.
 */
#include "reports/ReportForm.h"

#include "reports/ReportDesign.h"

#include "platform/ads/Connection.h"
#include "platform/vcl/Clock.h"
#include "texts/LangStrings.h"

TReportDataView ViewOf(ads::TAdsTable& table)
{
    return { table.TableName(), table.IndexName(), table.Filter(), table.FilterParams(), table.Filtered() };
}

void OpenOn(ads::TAdsTable& cursor, const TReportDataView& view)
{
    cursor.Close();
    cursor.SetTableName(view.TableName);
    cursor.SetIndexName(view.IndexName);
    cursor.SetFilter(view.Filter, view.FilterParams);
    // A filter applies only when its text is not empty, so a view marked filtered with no
    // expression opens unfiltered.
    cursor.SetFiltered(view.Filtered && !view.Filter.isEmpty());
    cursor.SetReadOnly(true);
    cursor.Open();
}

// Now defaults to the program clock and can be replaced before Prepare to set the printed date and
// time.
TfrmReport::TfrmReport(ads::TAdsConnection& connection, report::ExportFilters filters)
    : Now([] { return vcl::Now(); })
    , frxDBTransDataset1(connection)
    , frxDBUserDataset1(connection)
    , frxDBLocDataset(connection)
    , frxDBGroupsDataset(connection)
    , frxDBReaderDataset(connection)
    , frxDBGrpRdrDataset(connection)
    , frxDBMemberReader(connection)
    , frxDBAccGrpDataset(connection)
    , frxDBAccGrpRdrDataset(connection)
    , frxDBActivityDataset(connection)
    , filters_(filters)
{
}

TfrmReport::~TfrmReport() = default;

// A text object missing from the report is ignored.
void TfrmReport::SetText(report::Report& report, const QString& memo, const QString& text)
{
    if (report::TextObject* object = report.FindText(memo))
        object->text = text;
}

// Only the filters that are present get a name; for example, the stem "Log" gives "Log.pdf",
// "Log.htm" and "Log.txt".
void TfrmReport::SetExportNames(const QString& stem)
{
    if (filters_.pdf)
        filters_.pdf->FileName = stem + ".pdf";
    if (filters_.html)
        filters_.html->FileName = stem + ".htm";
    if (filters_.text)
        filters_.text->FileName = stem + ".txt";
}

QDate TfrmReport::Today() const
{
    return Now().date();
}

// The pages are prepared before the cursors close, because preparing reads the rows and the
// preview reads no table afterwards.
void TfrmReport::Prepare(report::Report& report)
{
    report.Prepare(Now());
    for (ads::TAdsTable* cursor : { &frxDBTransDataset1, &frxDBUserDataset1, &frxDBLocDataset, &frxDBGroupsDataset,
             &frxDBReaderDataset, &frxDBGrpRdrDataset, &frxDBMemberReader, &frxDBAccGrpDataset,
             &frxDBAccGrpRdrDataset, &frxDBActivityDataset })
        cursor->Close();
}

void TfrmReport::ShowPreview(report::Report& report, const QString& caption, QWidget* parent)
{
    report::PreviewTexts texts;
    texts.print = LoadLangString(905);
    texts.exportText = QStringLiteral("TXT");
    texts.exportXlsx = QStringLiteral("XLSX");
    texts.zoomIn = LoadLangString(294);
    texts.zoomOut = LoadLangString(295);
    texts.find = LoadLangString(972);
    texts.close = LoadLangString(2503);
    texts.exportFailed = LoadLangString(4968);
    report::ShowPreview(report.TakePrepared(), filters_, caption, parent, texts);
}

// Headings sit at 14 mm in the 20 mm page header over 5 mm data rows; for example, the Action
// column starts at 89 mm and ends at 195 mm. Date and time take 40 mm at either edge of the
// printable width.
void TfrmReport::DesignActivityReport(const TReportDataView& view)
{
    using namespace report;
    using namespace eventlog;
    OpenOn(frxDBActivityDataset, view);
    Report& rep = frxActivityReport;
    const double width = PrintableWidth(rep.Page);
    Band& header = rep.PageHeader(Mm(20));
    header.AddText(SpecialText("memoDate", MmRect(0, 0, 40, 5), Content::Date, ReportStyle(10, true)));
    header.AddText(SpecialText("memoTime", MmRect(width - 40, 0, 40, 5), Content::Time, ReportStyle(10, true, HAlign::Right)));
    header.AddText(LiteralText("memoTitle", MmRect(0, 5, width, 8), "System Activity Log", ReportStyle(14, true, HAlign::Centre)));
    const struct {
        const char* memo;
        const char* heading;
        const char* field;
        double left, width;
    } columns[] = { { "memoOperator", "Operator", "OPERATOR", 0, 42 }, { "memoDateCol", "Date", "DATE", 44, 21 },
        { "memoTimeCol", "Time", "TIME", 66, 21 }, { "memoAction", "Action", "ACTION", 89, 106 } };
    Band& data = rep.AddMasterData("MasterData1", Mm(5));
    data.DataSet = &frxDBActivityDataset;
    for (const auto& column : columns) {
        header.AddText(LiteralText(column.memo, MmRect(column.left, 14, column.width, 5), column.heading, ReportStyle(10, true)));
        data.AddText(FieldText(QString(column.memo) + "Value", MmRect(column.left, 0, column.width, 5), column.field, ReportStyle(8)));
    }
    Band& footer = rep.PageFooter(Mm(6));
    footer.AddText(SpecialText("memoPage", MmRect(width / 2 - 20, 0, 40, 5), Content::PageNumber, ReportStyle(8, false, HAlign::Centre)));
}
