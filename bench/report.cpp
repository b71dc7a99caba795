// The transaction report over 10^4 and 10^5 transactions.
//   Prepare/<rows>  reading the rows and laying out the pages, against a bare sqlite3 query of the same
//                   rows and columns in the same order ("ratio_to_bare"); pages per second; the resident
//                   memory the prepared pages hold ("rss_growth_kb")
//   Export/<format> the 10^5-row report written as PDF, HTML, text and XLSX; pages per second
#include "reports/ReportForm.h"

#include "platform/ads/Schema.h"
#include "platform/ads/SqliteBackend.h"
#include "platform/ads/SqliteTextRule.h"
#include "platform/ads/TableNames.h"
#include "platform/report/Exports.h"
#include "support/BareRatio.h"
#include "support/BenchmarkMain.h"
#include "support/ProgramDatabase.h"
#include "support/ResidentMemory.h"
#include "support/Stopwatch.h"
#include "support/TransactionTables.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>
#include <sqlite3.h>

namespace {

using bench::SecondsOf;

// Makes sure QVTRANS exists, inserts the given number of transactions, then notes the write on the
// connection.
void Fill(ads::TAdsConnection& connection, int rows)
{
    ads::EnsureTable(connection, "QVTRANS.DBF");
    bench::InsertTransactions(connection, "QVTRANS", rows);
    connection.NoteWrite();
}

// The program's database filled with a set number of rows, plus a raw read-only sqlite3 handle on
// the same file for the bare comparison.
struct Database {
    bench::ProgramDatabase program;
    sqlite3* bare = nullptr;
    explicit Database(int rows)
    {
        Fill(program.dm->TalvexConnection, rows);
        // Opened after Fill, so the file already holds the rows.
        sqlite3_open_v2(QDir(program.folder.path()).filePath(ads::kDatabaseFileName).toUtf8().constData(), &bare,
            SQLITE_OPEN_READONLY, nullptr);
        // The bare queries compare texts by the rule the file's indexes are ordered by.
        ads::RegisterCaseBlindRule(bare);
    }
    ~Database() { sqlite3_close(bare); }

    // The same rows and columns in the report's order, read by sqlite3 alone.
    double BareSeconds() const
    {
        // Steps every row and adds each column's byte length and integer value into one sum, so
        // every value is really read. The trailing rowid orders rows with equal date and time the
        // way the table stores them.
        return SecondsOf([this] {
            sqlite3_stmt* stmt = nullptr;
            sqlite3_prepare_v2(bare,
                "SELECT HOUR, MINUTE, TRANSDATE, USER_ID, FIRSTNAME, LASTNAME, STR_TRANS, READER_ID, LOCATION, "
                "TRANS_TYPE FROM QVTRANS ORDER BY TRANSDATE, HOUR, MINUTE, rowid",
                -1, &stmt, nullptr);
            long long sum = 0;
            while (sqlite3_step(stmt) == SQLITE_ROW)
                for (int c = 0; c < sqlite3_column_count(stmt); ++c)
                    sum += sqlite3_column_bytes(stmt, c) + sqlite3_column_int64(stmt, c);
            sqlite3_finalize(stmt);
            benchmark::DoNotOptimize(sum);
        });
    }
};

// One database per row count, kept until the program exits; the 100000-row one serves both
// Prepare/100000 and every Export.
Database& Shared(int rows)
{
    static std::map<int, std::unique_ptr<Database>> databases;
    auto& database = databases[rows];
    if (!database)
        database = std::make_unique<Database>(rows);
    return *database;
}

// The pages are taken out of the report before the form is destroyed at return, so they outlive
// it.
report::PreparedReport PrepareReport(Database& database)
{
    TDM& dm = *database.program.dm;
    TfrmReport form(dm.TalvexConnection, {});
    TTransactionReportInput input;
    input.View = { "QVTRANS.DBF", "TRANSDATE", {}, {}, false };
    input.ScopeCaption = "Transactions (All)";
    form.DesignTransactionReport(input);
    form.Prepare(form.frxTransReport1);
    return form.frxTransReport1.TakePrepared();
}

void BM_Prepare(benchmark::State& state)
{
    Database& database = Shared(int(state.range(0)));
    for (auto _ : state) {
        // Resident memory is read before preparing and again while prepared still holds the pages,
        // so the difference is what those pages keep.
        const long before = bench::ResidentKb();
        report::PreparedReport prepared;
        const double ours = SecondsOf([&] { prepared = PrepareReport(database); });
        state.counters["rss_growth_kb"] = double(bench::ResidentKb() - before);
        // The bare query runs after preparing and is timed on its own stopwatch.
        const double bare = database.BareSeconds();
        bench::ReportAgainstBare(state, "ms", "ratio_to_bare", ours, bare);
        state.counters["pages"] = double(prepared.pages.size());
        state.counters["pages_per_s"] = prepared.pages.size() / ours;
    }
}
BENCHMARK(BM_Prepare)->Arg(10000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_Export(benchmark::State& state)
{
    // Prepared once and shared by all four formats, so each iteration times only the export.
    static const report::PreparedReport prepared = PrepareReport(Shared(100000));
    QTemporaryDir folder;
    const report::PdfExport pdf("r.pdf");
    const report::HtmlExport html("r.htm");
    const report::TextExport text("r.txt");
    const report::XlsxExport xlsx("r.xlsx");
    const report::ExportFilter* filters[] = { &pdf, &html, &text, &xlsx };
    // DenseRange(0, 3) picks 0 for PDF, 1 for HTML, 2 for text and 3 for XLSX.
    const report::ExportFilter& filter = *filters[state.range(0)];
    for (auto _ : state) {
        // Each export is written into the temporary folder under the filter's file name.
        const double seconds = SecondsOf([&] { filter.Export(prepared, folder.filePath(filter.FileName), nullptr); });
        state.counters["ms"] = seconds * 1000;
        state.counters["pages_per_s"] = prepared.pages.size() / seconds;
    }
}
BENCHMARK(BM_Export)->ArgName("pdf_html_text_xlsx")->DenseRange(0, 3)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return bench::RunBenchmarks<QApplication>(argc, argv);
}
