// The navigational table against the bare engine, over a transaction-shaped table:
//   Walk/Bare       a sqlite3_step loop over 1,000,000 rows in index order, selecting and reading the two
//                   values a row that the table walk reads
//   Walk/Table      the same walk through TAdsTable (First/Next/FieldByName); its "rss_growth_kb"
//                   counter shows memory stays flat
//   Walk/TableVsBare both walks in turn in each iteration; "table_vs_bare" is the speed ratio
//   FindKey/<rows>  seeks on a named index of a table of 10^4, 10^5 and 10^6 rows
// Compare Walk/Table with Walk/Bare of the same run: the goal is at least half the bare speed.
#include "platform/ads/Connection.h"
#include "platform/ads/Table.h"
#include "support/BenchmarkMain.h"
#include "support/ResidentMemory.h"
#include "support/TransactionTables.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace ads;
using namespace bench;

namespace {

struct Database {
    QTemporaryDir folder;
    TAdsConnection connection;

    Database()
    {
        connection.SetConnectPath(folder.path());
        connection.Connect();
        CreateTransactionTables(
            connection, [&](const QString& table, int rows) { InsertTransactions(connection, table, rows); });
    }
};

Database& Shared()
{
    static Database database;
    return database;
}

qint64 BareWalk()
{
    return BareSqliteWalk(Shared().connection);
}

void WalkBare(benchmark::State& state)
{
    for (auto _ : state)
        state.SetItemsProcessed(state.items_processed() + BareWalk());
}

void WalkRatio(benchmark::State& state)
{
    TAdsTable trans(Shared().connection, "QVTRANS.DBF");
    trans.SetIndexName("TransDate");
    trans.Open();
    WalkInTurn(state, BareWalk, trans);
}

void WalkTable(benchmark::State& state)
{
    TAdsTable trans(Shared().connection, "QVTRANS.DBF");
    trans.SetIndexName("TransDate");
    trans.Open();
    const long before = ResidentKb();
    long peak = before;
    for (auto _ : state)
        state.SetItemsProcessed(state.items_processed() + TableWalk(trans, &peak));
    state.counters["rss_growth_kb"] = static_cast<double>(peak - before);
}

void FindKey(benchmark::State& state)
{
    SeekRandomKeys(state, Shared().connection);
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(WalkBare)->Name("Walk/Bare")->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(WalkTable)->Name("Walk/Table")->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(WalkRatio)->Name("Walk/TableVsBare")->Unit(benchmark::kMillisecond)->MinTime(4);
BENCHMARK(FindKey)->Name("FindKey")->Arg(10000)->Arg(100000)->Arg(1000000);

int main(int argc, char** argv)
{
    return bench::RunBenchmarks<QCoreApplication>(argc, argv, [] { Shared(); });
}
