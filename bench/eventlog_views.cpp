// The Transactions page over 10^6 transactions in two locations: each step the operator takes, as a
// ratio to a bare sqlite3 query for the same rows on the same file (medians of the iterations, both
// caches warmed first).
//   Open        InitTransactionView and the first screen (30 rows) with the caption's count
//   PageSteps   100 steps of one screen forward, each screen read
//   End         to the last row, its screen read
//   MidScroll   the scroll bar dragged to the middle, that screen read
//   Filter      a location scope with its count and first screen
//   WatchTick   one tick of the 3-second watch (a count that ignores the filter)
//   FullScroll  every screen from top to bottom; "rss_growth_kb" shows memory stays flat
//   ArchiveAll  every row moved into an archive, against a bare INSERT SELECT and DELETE in one
//               transaction
#include "eventlog/TransArchives.h"
#include "eventlog/TransDb.h"
#include "eventlog/TransactionsPage.h"

#include "data/DataModule.h"
#include "mainwin/MainForm.h"
#include "services/NeighbourServices.h"
#include "widgets/DataSetGrid.h"
#include "widgets/DataSetGridModel.h"

#include "platform/ads/Schema.h"
#include "platform/ads/SqliteBackend.h"
#include "platform/ads/SqliteTextRule.h"
#include "platform/ads/Statement.h"
#include "platform/ads/TableNames.h"
#include "platform/vcl/Timer.h"
#include "support/BareRatio.h"
#include "support/BenchmarkMain.h"
#include "support/ProgramDatabase.h"
#include "support/ResidentMemory.h"
#include "support/Stopwatch.h"

#include <QApplication>
#include <QDir>
#include <benchmark/benchmark.h>
#include <functional>
#include <memory>
#include <sqlite3.h>

namespace {

constexpr int Rows = 1000000;
constexpr int Screen = 30;

using bench::SecondsOf;

void Fill(ads::TAdsConnection& connection)
{
    ads::EnsureTable(connection, "QVTRANS.DBF");
    ads::TAdsTransaction transaction(connection);
    ads::Statement insert(connection,
        "INSERT INTO \"QVTRANS\" (\"NODE_ID\", \"READER_ID\", \"LOCATION\", \"HOUR\", \"MINUTE\", \"TRANSDATE\", "
        "\"TRANS_TYPE\", \"USER_ID\", \"LASTNAME\", \"FIRSTNAME\", \"TRANS_CAT\", \"STR_TRANS\", \"USRGRP_ID\") "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'Lastname', 'Firstname', ?, 'Access granted', ?)");
    for (int i = 0; i < Rows; ++i) {
        insert.BindInt(1, i % 200 + 1);
        insert.BindText(2, QString("Reader %1").arg(i % 200));
        insert.BindText(3, i % 2 ? "Main" : "North");
        insert.BindInt(4, (i / 60) % 24);
        insert.BindInt(5, i % 60);
        insert.BindText(6, QDate(2020, 1, 1).addDays(i / 1440).toString("yyyy-MM-dd"));
        insert.BindInt(7, i % 40);
        insert.BindInt(8, i % 65000);
        insert.BindInt(9, i % 3);
        insert.BindText(10, i % 3 ? "Staff" : "Guests");
        insert.Execute(false);
    }
    transaction.Commit();
    connection.NoteWrite();
}

// The program's parts on a database of 10^6 transactions.
struct Page : bench::ProgramDatabase {
    std::unique_ptr<TQVMainForm> form;
    std::unique_ptr<TTransactionsPage> page;
    std::unique_ptr<TfrmTransDb> store;

    Page()
    {
        Fill(dm->TalvexConnection);
        form = std::make_unique<TQVMainForm>();
        form->TransPriv = PrivFull;
        form->SelectedLocation = "Transactions";
        page = std::make_unique<TTransactionsPage>(*form, *form->cBoxTransSel, *form->DBNavigator1,
            *form->RzPageControlTrans, *form->transUserImage, *form->RzLauncher1);
        form->TransactionsPage = page.get();
        store = std::make_unique<TfrmTransDb>(*form);
        store->Page = page.get();
        Neighbours.Transactions = store.get();
        grid = form->findChild<TDataSetGrid*>("DBGrid1");
    }
    ~Page()
    {
        page->DetachTransactionGrids();
        store.reset();
        form->TransactionsPage = nullptr;
        page.reset();
        form.reset();
        Neighbours.Transactions = nullptr;
    }

    // The grid is found once: a search of the window's children is no part of a step.
    TDataSetGrid* grid = nullptr;
    TDataSetGridModel& Model() { return *grid->GridModel(); }
    // Reads one screen of the grid from row on, as painting it does.
    qint64 ReadScreen(int row)
    {
        TDataSetGridModel& model = Model();
        qint64 sum = 0;
        for (int r = row; r < std::min(row + Screen, model.rowCount()); ++r)
            for (int c = 0; c < model.columnCount(); ++c)
                sum += model.data(model.index(r, c)).toString().size();
        return sum;
    }
};

// Made once and freed after the last benchmark, while the application object still stands (its window
// may not outlive it), so that its database folder goes with it.
std::unique_ptr<Page> sharedPage;
sqlite3* bareDb = nullptr;

Page& Shared()
{
    if (!sharedPage)
        sharedPage = std::make_unique<Page>();
    return *sharedPage;
}

// A second connection to the same file, with the page cache and memory map the program's connections
// use, so that both read the rows from memory alike.
sqlite3* Bare()
{
    if (!bareDb) {
        sqlite3_open_v2(QDir(Shared().folder.path()).filePath(ads::kDatabaseFileName).toUtf8().constData(), &bareDb,
            SQLITE_OPEN_READONLY, nullptr);
        // The bare queries compare texts by the rule the file's indexes are ordered by.
        ads::RegisterCaseBlindRule(bareDb);
        sqlite3_exec(bareDb, "PRAGMA mmap_size=1073741824", nullptr, nullptr, nullptr);
        sqlite3_exec(bareDb, "PRAGMA cache_size=-32768", nullptr, nullptr, nullptr);
    }
    return bareDb;
}

void FreeShared()
{
    sqlite3_close(bareDb);
    bareDb = nullptr;
    sharedPage.reset();
}

// Runs a bare query and reads every column of its rows.
qint64 BareQuery(const char* sql, std::initializer_list<QString> params = {})
{
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(Bare(), sql, -1, &stmt, nullptr);
    int position = 1;
    for (const QString& param : params) {
        const QByteArray utf8 = param.toUtf8();
        sqlite3_bind_text(stmt, position++, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
    qint64 sum = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW)
        for (int c = 0; c < sqlite3_column_count(stmt); ++c)
            sum += sqlite3_column_bytes(stmt, c) + sqlite3_column_int64(stmt, c);
    sqlite3_finalize(stmt);
    benchmark::DoNotOptimize(sum);
    return sum;
}

constexpr const char* ScreenColumns = "\"HOUR\", \"MINUTE\", \"TRANSDATE\", \"USER_ID\", \"FIRSTNAME\", \"LASTNAME\", "
                                      "\"USRGRP_ID\", \"STR_TRANS\", \"READER_ID\", \"LOCATION\", \"TRANS_TYPE\", \"TRANS_CAT\"";

QByteArray ScreenSql(const char* where, const char* order, const char* tail)
{
    return QString("SELECT %1 FROM \"QVTRANS\" WHERE __deleted = 0 %2 ORDER BY %3 %4")
        .arg(ScreenColumns, where, order, tail)
        .toUtf8();
}

void Report(benchmark::State& state, double ours, double bare)
{
    bench::ReportAgainstBare(state, "ms", "ratio_to_bare", ours, bare);
}

// Each iteration: prepare untimed, then the page's step and the bare queries for the same rows, each
// timed on its own. One untimed round first reads the rows into both connections' caches; the
// figures are the iterations' medians.
void CompareWithBare(benchmark::State& state, const std::function<void()>& prepare, const std::function<void()>& ours,
    const std::function<void()>& bare)
{
    prepare();
    ours();
    bare();
    bench::PairedTimes times;
    for (auto _ : state) {
        prepare();
        const double oursSeconds = SecondsOf(ours);
        times.Add(oursSeconds, SecondsOf(bare));
    }
    times.Report(state, "ms", "ratio_to_bare");
}

constexpr const char* Up = "\"TRANSDATE\", \"HOUR\", \"MINUTE\", __recno";
constexpr const char* Down = "\"TRANSDATE\" DESC, \"HOUR\" DESC, \"MINUTE\" DESC, __recno DESC";

void BM_Open(benchmark::State& state)
{
    Page& page = Shared();
    CompareWithBare(
        state, [] { DM->ApllTrans.Close(); },
        [&] {
            page.store->InitTransactionView();
            benchmark::DoNotOptimize(page.ReadScreen(std::max(0, page.Model().rowCount() - Screen)));
        },
        [] {
            BareQuery("SELECT COUNT(*) FROM \"QVTRANS\" WHERE __deleted = 0");
            BareQuery(ScreenSql("", Down, "LIMIT 30").constData());
        });
}

void BM_PageSteps(benchmark::State& state)
{
    Page& page = Shared();
    page.store->InitTransactionView();
    CompareWithBare(
        state, [] { DM->ApllTrans.First(); },
        [&] {
            for (int step = 1; step <= 100; ++step) {
                DM->ApllTrans.MoveBy(Screen);
                benchmark::DoNotOptimize(page.ReadScreen(step * Screen));
            }
        },
        [] {
            for (int step = 1; step <= 100; ++step)
                BareQuery(
                    ScreenSql("", Up, QString("LIMIT 30 OFFSET %1").arg(step * Screen).toUtf8().constData()).constData());
        });
}

void BM_End(benchmark::State& state)
{
    Page& page = Shared();
    page.store->InitTransactionView();
    CompareWithBare(
        state, [] { DM->ApllTrans.First(); },
        [&] {
            DM->ApllTrans.Last();
            benchmark::DoNotOptimize(page.ReadScreen(page.Model().rowCount() - Screen));
        },
        [] { BareQuery(ScreenSql("", Down, "LIMIT 30").constData()); });
}

void BM_MidScroll(benchmark::State& state)
{
    Page& page = Shared();
    page.store->InitTransactionView();
    CompareWithBare(
        state, [&] { page.Model().Reload(); }, [&] { benchmark::DoNotOptimize(page.ReadScreen(Rows / 2)); },
        [] {
            BareQuery(ScreenSql("", Up, QString("LIMIT 30 OFFSET %1").arg(Rows / 2).toUtf8().constData()).constData());
        });
}

void BM_Filter(benchmark::State& state)
{
    Page& page = Shared();
    page.store->InitTransactionView();
    CompareWithBare(
        state, [&] { page.store->SetViewScope("0", "0", 0, 0); },
        [&] {
            page.store->SetViewScope("Main", "0", 0, 1);
            benchmark::DoNotOptimize(page.ReadScreen(std::max(0, page.Model().rowCount() - Screen)));
        },
        [] {
            BareQuery("SELECT COUNT(*) FROM \"QVTRANS\" WHERE __deleted = 0 AND \"LOCATION\" = ?", { "Main" });
            BareQuery(ScreenSql("AND \"LOCATION\" = ?", Down, "LIMIT 30").constData(), { "Main" });
        });
    page.store->SetViewScope("0", "0", 0, 0);
}

void BM_WatchTick(benchmark::State& state)
{
    Page& page = Shared();
    page.store->InitTransactionView();
    CompareWithBare(
        state, [] {}, [&] { page.store->tmrCheckLastTimer(); },
        [] { BareQuery("SELECT COUNT(*) FROM \"QVTRANS\" WHERE __deleted = 0"); });
}

void BM_FullScroll(benchmark::State& state)
{
    Page& page = Shared();
    page.store->InitTransactionView();
    for (auto _ : state) {
        const long before = bench::ResidentKb();
        long peak = before;
        const int rows = page.Model().rowCount();
        for (int row = 0; row < rows; row += Screen) {
            benchmark::DoNotOptimize(page.ReadScreen(row));
            if (row % (Screen * 1000) == 0)
                peak = std::max(peak, bench::ResidentKb());
        }
        state.counters["rss_growth_kb"] = static_cast<double>(std::max(peak, bench::ResidentKb()) - before);
    }
}

void BM_ArchiveAll(benchmark::State& state)
{
    double ours = 0, bare = 0;
    for (auto _ : state) {
        {
            Page page;
            eventlog::AddArchive(DM->TalvexConnection, "All", QDateTime::currentDateTime());
            ours += SecondsOf([] { eventlog::MoveToArchive(DM->TalvexConnection, "All", {}); });
        }
        {
            Page page;
            const QString archive = eventlog::ArchiveTable("Bare");
            eventlog::AddArchive(DM->TalvexConnection, "Bare", QDateTime::currentDateTime());
            sqlite3* db = ads::SqliteHandle(DM->TalvexConnection);
            const QByteArray copy = QString("INSERT INTO \"%1\" (\"NODE_ID\", \"READER_ID\", \"LOCATION\", \"HOUR\", "
                                            "\"MINUTE\", \"SECOND\", \"TRANSDATE\", \"TRANS_TYPE\", \"USER_ID\", "
                                            "\"LASTNAME\", \"FIRSTNAME\", \"TRANS_CAT\", \"STR_TRANS\", \"USRGRP_ID\") "
                                            "SELECT \"NODE_ID\", \"READER_ID\", \"LOCATION\", \"HOUR\", \"MINUTE\", "
                                            "\"SECOND\", \"TRANSDATE\", \"TRANS_TYPE\", \"USER_ID\", \"LASTNAME\", "
                                            "\"FIRSTNAME\", \"TRANS_CAT\", \"STR_TRANS\", \"USRGRP_ID\" FROM \"QVTRANS\"")
                                        .arg(archive)
                                        .toUtf8();
            bare += SecondsOf([&] {
                sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
                sqlite3_exec(db, copy.constData(), nullptr, nullptr, nullptr);
                sqlite3_exec(db, "DELETE FROM \"QVTRANS\"", nullptr, nullptr, nullptr);
                sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
            });
        }
    }
    Report(state, ours, bare);
}

BENCHMARK(BM_Open)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PageSteps)->Iterations(7)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_End)->Iterations(25)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MidScroll)->Iterations(11)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Filter)->Iterations(7)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WatchTick)->Iterations(11)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FullScroll)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ArchiveAll)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return bench::RunBenchmarks<QApplication>(argc, argv, {}, FreeShared);
}
