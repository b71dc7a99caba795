// The navigational table against the bare engine, over a transaction-shaped table:
//   Walk/Bare       a sqlite3_step loop over 1,000,000 rows in index order, selecting and reading the two
//                   values a row that the table walk reads
//   Walk/Table      the same walk through TAdsTable (First/Next/FieldByName); its "rss_growth_kb"
//                   counter shows memory stays flat
//   Walk/TableVsBare both walks in turn in each iteration; "table_vs_bare" is the speed ratio
//   FindKey/<rows>  seeks on a named index of a table of 10^4, 10^5 and 10^6 rows
// Compare Walk/Table with Walk/Bare of the same run: the goal is at least half the bare speed.
#include "platform/ads/Connection.h"
#include "platform/ads/Dictionary.h"
#include "platform/ads/Schema.h"
#include "platform/ads/Table.h"

#include <QCoreApplication>
#include <chrono>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>
#include "platform/ads/SqliteBackend.h"

#include <sqlite3.h>

using namespace ads;

namespace {

const char* const kTransactionFields
    = "NODE_ID,Numeric,3,0;READER_ID,Char,20;LOCATION,Char,30;HOUR,Numeric,2,0;MINUTE,Numeric,2,0;SECOND,Numeric,2,0;"
      "TRANSDATE,Date;TRANS_TYPE,Numeric,2,0;USER_ID,Numeric,6,0;LASTNAME,Char,20;FIRSTNAME,Char,20;"
      "TRANS_CAT,Numeric,1,0;STR_TRANS,Char,40;USRGRP_ID,Char,20;INCLOUD,Logical";

long ResidentKb()
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return 0;
}

struct Database {
    QTemporaryDir folder;
    TAdsConnection connection;

    Database()
    {
        connection.SetConnectPath(folder.path());
        connection.Connect();
        Fill("QVTRANS", 1000000);
        Fill("TRANS100K", 100000);
        Fill("TRANS10K", 10000);
    }

    void Fill(const QString& table, int rows)
    {
        CreateTable(connection, table, ParseFieldList(kTransactionFields),
            { { "TRANSDATE", "TRANSDATE;HOUR;MINUTE" }, { "TRUSRNUM", "USER_ID" }, { "TRLOC", "LOCATION" } });
        TAdsTransaction transaction(connection);
        Statement insert(connection,
            "INSERT INTO " + table
                + "(NODE_ID, READER_ID, LOCATION, HOUR, MINUTE, SECOND, TRANSDATE, TRANS_TYPE, USER_ID, LASTNAME,"
                  " FIRSTNAME, TRANS_CAT, STR_TRANS, USRGRP_ID, INCLOUD) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0)");
        for (int i = 0; i < rows; ++i) {
            insert.BindInt(1, i % 200 + 1);
            insert.BindText(2, QString("Reader %1").arg(i % 200));
            insert.BindText(3, QString("Location %1").arg(i % 7));
            insert.BindInt(4, (i / 60) % 24);
            insert.BindInt(5, i % 60);
            insert.BindInt(6, i % 60);
            insert.BindText(7, QDate(2020, 1, 1).addDays(i / 1440).toString("yyyy-MM-dd"));
            insert.BindInt(8, i % 40);
            insert.BindInt(9, i); // card numbers, unique
            insert.BindText(10, "Lastname");
            insert.BindText(11, "Firstname");
            insert.BindInt(12, i % 4);
            insert.BindText(13, "Access granted");
            insert.BindText(14, "Master Users");
            insert.Execute();
        }
        transaction.Commit();
    }
};

Database& Shared()
{
    static Database database;
    return database;
}

// The bare walk: the rows in the index's order, selecting and reading the two values the table
// walk reads.
qint64 BareWalk()
{
    sqlite3* db = ads::SqliteHandle(Shared().connection);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db,
        "SELECT USER_ID, LOCATION FROM QVTRANS WHERE __deleted = 0 ORDER BY TRANSDATE, HOUR, MINUTE, __recno", -1,
        &stmt, nullptr);
    qint64 sum = 0;
    qint64 rows = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        sum += sqlite3_column_int64(stmt, 0);
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
        sum += QString::fromUtf8(text, sqlite3_column_bytes(stmt, 1)).size();
        ++rows;
    }
    sqlite3_finalize(stmt);
    benchmark::DoNotOptimize(sum);
    return rows;
}

qint64 TableWalk(TAdsTable& trans, long* peakKb = nullptr)
{
    qint64 sum = 0;
    qint64 rows = 0;
    TAdsField& user = trans.FieldByName("USER_ID");
    TAdsField& location = trans.FieldByName("LOCATION");
    for (trans.First(); !trans.Eof(); trans.Next()) {
        sum += user.AsInteger();
        sum += location.AsString().size();
        if (peakKb && ++rows % 100000 == 0)
            *peakKb = std::max(*peakKb, ResidentKb());
        else if (!peakKb)
            ++rows;
    }
    benchmark::DoNotOptimize(sum);
    return rows;
}

void WalkBare(benchmark::State& state)
{
    for (auto _ : state)
        state.SetItemsProcessed(state.items_processed() + BareWalk());
}

// Both walks in turn in every iteration, so the ratio is measured under the same load.
void WalkRatio(benchmark::State& state)
{
    TAdsTable trans(Shared().connection, "QVTRANS.DBF");
    trans.SetIndexName("TransDate");
    trans.Open();
    double bareSeconds = 0, tableSeconds = 0;
    qint64 bareRows = 0, tableRows = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        bareRows += BareWalk();
        auto middle = std::chrono::steady_clock::now();
        tableRows += TableWalk(trans);
        auto end = std::chrono::steady_clock::now();
        bareSeconds += std::chrono::duration<double>(middle - start).count();
        tableSeconds += std::chrono::duration<double>(end - middle).count();
    }
    state.counters["bare_rows_per_s"] = bareRows / bareSeconds;
    state.counters["table_rows_per_s"] = tableRows / tableSeconds;
    state.counters["table_vs_bare"] = (tableRows / tableSeconds) / (bareRows / bareSeconds);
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
    const int rows = static_cast<int>(state.range(0));
    const QString table = rows == 1000000 ? "QVTRANS" : (rows == 100000 ? "TRANS100K" : "TRANS10K");
    TAdsTable trans(Shared().connection, table);
    trans.SetIndexName("TRUSRNUM");
    trans.Open();
    QRandomGenerator random(42);
    qint64 found = 0;
    for (auto _ : state)
        found += trans.FindKey({ random.bounded(rows) }) ? 1 : 0;
    if (found != static_cast<qint64>(state.iterations()))
        state.SkipWithError("a key was not found");
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(WalkBare)->Name("Walk/Bare")->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(WalkTable)->Name("Walk/Table")->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(WalkRatio)->Name("Walk/TableVsBare")->Unit(benchmark::kMillisecond)->MinTime(4);
BENCHMARK(FindKey)->Name("FindKey")->Arg(10000)->Arg(100000)->Arg(1000000);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Shared();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
