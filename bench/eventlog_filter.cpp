// The transaction filter over 10^6 QVTRANS rows in two locations:
//   Filter/HeaviestVsBare  the heaviest expression the filter dialog builds (two categories, a reader, a date
//                          range and a daily window past midnight) set on the live table and counted, and in
//                          the same iteration a bare sqlite3 COUNT(*) of the same conditions; "filter_vs_bare"
//                          is the filter's time over the bare query's (medians of the iterations, the
//                          cache warmed by one untimed round first)
#include "eventlog/TransactionFilterText.h"

#include "data/DataModule.h"

#include "platform/ads/Dictionary.h"
#include "platform/ads/SqliteBackend.h"
#include "platform/ads/Table.h"
#include "support/BareRatio.h"
#include "support/BenchmarkMain.h"
#include "support/ProgramDatabase.h"
#include "support/SqliteExec.h"
#include "support/Stopwatch.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <string>

#include <sqlite3.h>

namespace {

// Every tenth row has the reader name with apostrophes, which the filter text and the bare query
// must both quote.
constexpr int kRows = 1000000;
constexpr int kReaders = 10;

struct Database : bench::ProgramDatabase {

    Database()
    {
        // Opening the table makes the program create it before the raw inserts.
        ads::TAdsTable(dm->TalvexConnection, "QVTRANS.DBF").Open(); // created from the dictionary
        Fill();
    }

    void Exec(const char* sql) { bench::ExecSqlite(dm->TalvexConnection, sql); }

    void Fill()
    {
        Exec("BEGIN");
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(ads::SqliteHandle(dm->TalvexConnection),
            "INSERT INTO QVTRANS (READER_ID, LOCATION, HOUR, MINUTE, TRANSDATE, TRANS_TYPE, USER_ID, TRANS_CAT, "
            "LASTNAME, FIRSTNAME) VALUES (?, ?, ?, ?, ?, 0, ?, ?, 'Smith', 'Ann')",
            -1, &insert, nullptr);
        const QDate first(2025, 1, 1);
        // Dates advance one day per 1,500 rows over 730 days from 2025-01-01: i = 90,000 is day
        // 60, 2025-03-02.
        for (int i = 0; i < kRows; ++i) {
            const std::string reader = i % kReaders == 0 ? "O'Brien's Door" : "Door " + std::to_string(i % kReaders);
            sqlite3_bind_text(insert, 1, reader.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 2, i % 2 ? "North" : "South", -1, SQLITE_STATIC);
            // Hour is (i / 7) % 24 and minute is (i / 3) % 60. TRANS_CAT is (i / 11) % 3, so only
            // 1 and 2 pass the category test.
            sqlite3_bind_int(insert, 3, (i / 7) % 24);
            sqlite3_bind_int(insert, 4, (i / 3) % 60);
            const std::string date = first.addDays((i / 1500) % 730).toString("yyyy-MM-dd").toStdString();
            sqlite3_bind_text(insert, 5, date.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(insert, 6, i % 65535 + 1);
            sqlite3_bind_int(insert, 7, (i / 11) % 3);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        Exec("COMMIT");
    }
};

Database& Shared()
{
    static Database database;
    return database;
}

// The count returns -1 if the statement yields no row. The window past midnight is HOUR * 100 +
// MINUTE ≥ 2200 or ≤ 600: 23:15 gives 2315 and passes, 05:59 gives 559 and passes, 12:00 gives
// 1200 and fails.
qint64 BareCount(Database& db)
{
    const char* sql = "SELECT COUNT(*) FROM QVTRANS WHERE __deleted = 0 AND TRANS_CAT IN (1, 2) "
                      "AND READER_ID = 'O''Brien''s Door' AND TRANSDATE >= '2025-03-01' AND TRANSDATE <= '2025-09-30' "
                      "AND (HOUR * 100 + MINUTE >= 2200 OR HOUR * 100 + MINUTE <= 600)";
    sqlite3_stmt* count = nullptr;
    sqlite3_prepare_v2(ads::SqliteHandle(db.dm->TalvexConnection), sql, -1, &count, nullptr);
    qint64 rows = -1;
    if (sqlite3_step(count) == SQLITE_ROW)
        rows = sqlite3_column_int64(count, 0);
    sqlite3_finalize(count);
    return rows;
}

void HeaviestVsBare(benchmark::State& state)
{
    Database& db = Shared();
    eventlog::TransactionFilterChoices choices;
    choices.byCategory = true;
    choices.validUse = false;
    choices.singleReader = true;
    choices.readerName = "O'Brien's Door";
    choices.from = QDate(2025, 3, 1);
    choices.thru = QDate(2025, 9, 30);
    choices.timeRange = true;
    choices.fromTime = "22:00";
    choices.thruTime = "06:00";
    // The expression is built once, outside all timing.
    const QString expression = eventlog::BuildTransactionFilterText(choices).expression;

    ads::TAdsTable& trans = db.dm->ApllTrans;
    // The index is chosen before the table opens.
    trans.SetIndexName("TransDate");
    trans.Open();
    qint64 filtered = 0, bare = 0;
    const auto filter = [&] {
        trans.SetFilterCaseInsensitive(true);
        trans.SetFilter(expression);
        trans.SetFiltered(true);
        trans.Last();
        filtered = trans.RecordCount();
    };
    const auto count = [&] { bare = BareCount(db); };
    // One untimed round reads the rows both take into the connection's cache.
    filter();
    // Unfiltering after each round makes every timed round set the filter afresh.
    trans.SetFiltered(false);
    count();
    // Each iteration adds one filter time and one bare time as a pair; Report gives the filter's
    // time and the ratio from these pairs.
    bench::PairedTimes times;
    for (auto _ : state) {
        const double filterSeconds = bench::SecondsOf(filter);
        times.Add(filterSeconds, bench::SecondsOf(count));
        trans.SetFiltered(false);
    }
    // Both counts must agree and be positive, or the run is marked as failed.
    if (filtered != bare || bare <= 0)
        state.SkipWithError("the filter and the bare query count different rows");
    state.counters["rows"] = double(filtered);
    times.Report(state, "filter_ms", "filter_vs_bare");
}

} // namespace

// Eleven iterations give one middle value for the medians.
BENCHMARK(HeaviestVsBare)->Name("Filter/HeaviestVsBare")->Unit(benchmark::kMillisecond)->Iterations(11);

int main(int argc, char** argv)
{
    // The setup callback builds and fills the database before any benchmark starts, so the fill is
    // never timed.
    return bench::RunBenchmarks<QApplication>(argc, argv, [] { Shared(); });
}
