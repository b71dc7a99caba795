// The transaction report: the rows of the transaction table or archive as the Transactions page
// filters and orders them, each row in the font style of its category.
#include "reports/ReportForm.h"

#include "data/TransactionTexts.h"
#include "reports/ReportDesign.h"
#include "reports/ReportNames.h"
#include "comm/TransactionRecords.h"
#include "texts/LangStrings.h"

#include <algorithm>

namespace {

// One column's heading memo in the page header and value memo in the row band, sharing left, width
// and alignment.
struct TransColumn {
    const char* heading;
    const char* value;
    double left, width;
    report::HAlign align;
};

// Left and width in millimetres, as designed.
const TransColumn kTime { "memoTime", "memoTrnTime", 0.7, 13, report::HAlign::Centre };
const TransColumn kDate { "memoDate", "memoTrnDate", 14.8, 17, report::HAlign::Centre };
// Skipped for view-only rights; the other columns keep their positions, so this space stays blank.
const TransColumn kCard { "memoCardNum", "memoTrnCard", 33.7, 12, report::HAlign::Centre };
const TransColumn kName { "memoNameAccGrp", "memoTrnNameAccGrp", 47.6, 52, report::HAlign::Left };
const TransColumn kType { "memoTransType", "memoTrnType", 101.4, 54, report::HAlign::Left };
const TransColumn kReader { "memoRdrLoc", "memoTrnRdrLoc", 156.0, 49, report::HAlign::Left };

// Built anew for each column that asks for it, so one printed row calls this three times (time,
// name and reader).
TransactionRowTexts RowTexts(ads::TAdsDataSet& rows)
{
    return TransactionTexts(TransactionRowOf(rows), false);
}

} // namespace

void TfrmReport::DesignTransactionReport(const TTransactionReportInput& input)
{
    using namespace report;
    using namespace eventlog;
    // A copy is kept because the begin-doc and before-print handlers read its scope caption and
    // row fonts later.
    transInput_ = input;
    OpenOn(frxDBTransDataset1, input.View);
    Report& rep = frxTransReport1;
    rep.Page.leftMm = rep.Page.rightMm = 5;
    rep.Page.topMm = rep.Page.bottomMm = 10;
    const double width = PrintableWidth(rep.Page);

    Band& header = rep.PageHeader(Mm(17));
    header.AddText(LiteralText("memoTitle", MmRect(0, 0, width, 8), {}, ReportStyle(14, true, HAlign::Centre)));
    header.AddRule({ "Line1", MmLine(0, 17, width, 17) });

    Band& data = rep.AddMasterData("MasterData1", Mm(6));
    data.DataSet = &frxDBTransDataset1;
    data.BandFont.pointSize = 8;
    ads::TAdsTable& rows = frxDBTransDataset1;
    const auto addColumn = [&](const TransColumn& column, TextObject value) {
        // Values use the row band's font, so frxTransReport1BeforePrint can restyle a whole row by
        // changing that one font.
        value.useBandFont = true;
        AddListColumn(header, data, column.heading, column.value, column.left, column.width, 12, column.align, std::move(value));
    };
    addColumn(kTime, ComputedText({}, {}, [&rows] { return RowTexts(rows).Time; }));
    addColumn(kDate, FieldText({}, {}, "TRANSDATE"));
    if (input.CardColumn)
        addColumn(kCard, FieldText({}, {}, "USER_ID"));
    TextObject name = ComputedText({}, {}, [&rows] { return RowTexts(rows).UserName.trimmed(); });
    name.style.clip = false;
    addColumn(kName, std::move(name));
    addColumn(kType, FieldText({}, {}, "STR_TRANS"));
    TextObject reader = ComputedText({}, {}, [&rows] { return RowTexts(rows).ReaderAndLocation.trimmed(); });
    reader.style.wordWrap = false;
    addColumn(kReader, std::move(reader));
    // A light grey rule on the row's bottom edge, since 6 mm is the band's height.
    data.AddRule({ "RowRule", MmLine(0, 6, width, 6), QColor(192, 192, 192) });

    AddDateTimePageFooter(rep, 5);
    // Titles and headings are set when printing begins, so the scope is read from the stored input
    // at that point.
    rep.OnBeginDoc = [this] { frxTransReport1BeginDoc(); };
    rep.OnBeforePrint = [this](Band& band) { frxTransReport1BeforePrint(band); };
}

void TfrmReport::frxTransReport1BeginDoc()
{
    report::Report& rep = frxTransReport1;
    // When the caption has no scope, string 916 is used; the same scope goes into both the title
    // and the export name.
    const QString scope = eventlog::TransactionReportScope(transInput_.ScopeCaption);
    SetText(rep, "memoTitle", LoadLangString(2790) + ": " + scope);
    SetText(rep, "memoTime", LoadLangString(1752));
    SetText(rep, "memoDate", LoadLangString(552));
    SetText(rep, "memoCardNum", LoadLangString(388));
    SetText(rep, "memoNameAccGrp", LoadLangString(149) + " - " + LoadLangString(390));
    SetText(rep, "memoTransType", LoadLangString(2791));
    SetText(rep, "memoRdrLoc", LoadLangString(2792));
    // The scope comes from a caption that can hold stored names, so the whole name is made safe.
    SetExportNames(eventlog::SafeFileName(LoadLangString(2790) + "_" + scope + "_" + eventlog::ReportFileDate(Today())));
}

void TfrmReport::frxTransReport1BeforePrint(report::Band& band)
{
    // Only master data rows with a current record are restyled; the header and footer bands keep
    // their fonts.
    if (band.Name() != "MasterData1" || !frxDBTransDataset1.Active() || frxDBTransDataset1.Eof())
        return;
    const int category = eventlog::CategoryOfType(int(frxDBTransDataset1.FieldByName("TRANS_TYPE").AsInteger()));
    // Clamped to 0–2 to index the three fonts; e.g. category 5 uses font 2 and -1 uses font 0.
    const TRowFont font = transInput_.RowFonts[std::clamp(category, 0, 2)];
    band.BandFont.bold = font.Bold;
    band.BandFont.italic = font.Italic;
}
