// The navigational table on both backends in one run, each against its bare engine over the same
// transaction-shaped rows (the Remote one on a PostgreSQL server of the run's own):
//   Walk/<backend>     per iteration a bare walk of 1,000,000 rows in index order reading the two
//                      values a row that the table walk reads (Local: a sqlite3_step loop; Remote: a
//                      libpq single-row-mode fetch loop), then the same walk through TAdsTable
//                      (First/Next/FieldByName); "table_vs_bare" is the speed ratio (goal: >= 0.5)
//   FindKey/<backend>/<rows>  seeks on a named index of a table of 10^4, 10^5 and 10^6 rows
//   Post/<backend>/<batch>    rows appended through TAdsTable (Append/FieldByName/Post), each on its
//                      own (batch 1) or 100 to a transaction (batch 100)
#include "platform/ads/Connection.h"
#include "platform/ads/Schema.h"
#include "platform/ads/SqliteBackend.h"
#include "platform/ads/Statement.h"
#include "platform/ads/Table.h"
#include "support/PgServer.h"

#include <QCoreApplication>
#include <QDate>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <libpq-fe.h>
#include <optional>
#include <sqlite3.h>

using namespace ads;

namespace {

const char* const kTransactionFields
    = "NODE_ID,Numeric,3,0;READER_ID,Char,20;LOCATION,Char,30;HOUR,Numeric,2,0;MINUTE,Numeric,2,0;SECOND,Numeric,2,0;"
      "TRANSDATE,Date;TRANS_TYPE,Numeric,2,0;USER_ID,Numeric,6,0;LASTNAME,Char,20;FIRSTNAME,Char,20;"
      "TRANS_CAT,Numeric,1,0;STR_TRANS,Char,40;USRGRP_ID,Char,20;INCLOUD,Logical";
const char* const kColumns = "NODE_ID, READER_ID, LOCATION, HOUR, MINUTE, SECOND, TRANSDATE, TRANS_TYPE, USER_ID, "
                             "LASTNAME, FIRSTNAME, TRANS_CAT, STR_TRANS, USRGRP_ID, INCLOUD";
const char* const kBareWalk
    = "SELECT USER_ID, LOCATION FROM QVTRANS WHERE __deleted = 0 ORDER BY TRANSDATE, HOUR, MINUTE, __recno";

// The values of row i, in kColumns order.
QStringList RowValues(int i)
{
    return { QString::number(i % 200 + 1), QString("Reader %1").arg(i % 200), QString("Location %1").arg(i % 7),
        QString::number((i / 60) % 24), QString::number(i % 60), QString::number(i % 60),
        QDate(2020, 1, 1).addDays(i / 1440).toString("yyyy-MM-dd"), QString::number(i % 40), QString::number(i),
        "Lastname", "Firstname", QString::number(i % 4), "Access granted", "Master Users", "0" };
}

struct Database {
    QTemporaryDir folder;
    QString server; // the connection string of a Remote database
    TAdsConnection connection;

    explicit Database(bool remote)
    {
        if (remote) {
            PgServer& pg = PgServer::Instance();
            if (!pg.Available()) {
                std::fprintf(stderr, "no database server: %s\n", qPrintable(pg.Reason()));
                std::exit(1);
            }
            server = pg.NewDatabase();
            connection.SetServerType(TAdsServerType::Remote);
            connection.SetServerConnection(server);
        } else {
            connection.SetConnectPath(folder.path());
        }
        connection.Connect();
        Fill("QVTRANS", 1000000);
        Fill("TRANS100K", 100000);
        Fill("TRANS10K", 10000);
    }

    void Fill(const QString& table, int rows)
    {
        CreateTable(connection, table, ParseFieldList(kTransactionFields),
            { { "TRANSDATE", "TRANSDATE;HOUR;MINUTE" }, { "TRUSRNUM", "USER_ID" }, { "TRLOC", "LOCATION" } });
        if (!server.isEmpty())
            return Copy(table, rows);
        TAdsTransaction transaction(connection);
        Statement insert(connection,
            QString("INSERT INTO %1(%2) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)").arg(table, kColumns));
        for (int i = 0; i < rows; ++i) {
            const QStringList values = RowValues(i);
            for (int v = 0; v < values.size(); ++v)
                insert.BindText(v + 1, values[v]);
            insert.Execute();
        }
        transaction.Commit();
    }

    // The server's bulk load: the rows are the same, only quicker to set up.
    void Copy(const QString& table, int rows)
    {
        PGconn* conn = PQconnectdb(server.toUtf8().constData());
        PQclear(PQexec(conn, QString("COPY %1(%2) FROM STDIN").arg(table, kColumns).toUtf8().constData()));
        QByteArray chunk;
        for (int i = 0; i < rows; ++i) {
            chunk += RowValues(i).join('\t').toUtf8() + '\n';
            if (chunk.size() > 1 << 20 || i == rows - 1) {
                PQputCopyData(conn, chunk.constData(), static_cast<int>(chunk.size()));
                chunk.clear();
            }
        }
        PQputCopyEnd(conn, nullptr);
        PGresult* result = PQgetResult(conn);
        if (PQresultStatus(result) != PGRES_COMMAND_OK) {
            std::fprintf(stderr, "COPY failed: %s\n", PQerrorMessage(conn));
            std::exit(1);
        }
        PQclear(result);
        PQclear(PQexec(conn, QString("ANALYZE %1").arg(table).toUtf8().constData()));
        PQfinish(conn);
    }
};

Database& Shared(bool remote)
{
    static Database local(false);
    if (!remote)
        return local;
    static Database server(true);
    return server;
}

qint64 BareSqliteWalk(Database& database)
{
    sqlite3* db = ads::SqliteHandle(database.connection);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, kBareWalk, -1, &stmt, nullptr);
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

qint64 BareLibpqWalk(PGconn* conn)
{
    PQsendQuery(conn, kBareWalk);
    PQsetSingleRowMode(conn);
    qint64 sum = 0;
    qint64 rows = 0;
    while (PGresult* result = PQgetResult(conn)) {
        if (PQresultStatus(result) == PGRES_SINGLE_TUPLE) {
            sum += std::atoll(PQgetvalue(result, 0, 0));
            sum += QString::fromUtf8(PQgetvalue(result, 0, 1), PQgetlength(result, 0, 1)).size();
            ++rows;
        }
        PQclear(result);
    }
    benchmark::DoNotOptimize(sum);
    return rows;
}

qint64 TableWalk(TAdsTable& trans)
{
    qint64 sum = 0;
    qint64 rows = 0;
    TAdsField& user = trans.FieldByName("USER_ID");
    TAdsField& location = trans.FieldByName("LOCATION");
    for (trans.First(); !trans.Eof(); trans.Next()) {
        sum += user.AsInteger();
        sum += location.AsString().size();
        ++rows;
    }
    benchmark::DoNotOptimize(sum);
    return rows;
}

// Both walks in turn in every iteration, so the ratio is measured under the same load.
void Walk(benchmark::State& state, bool remote)
{
    Database& database = Shared(remote);
    PGconn* conn = remote ? PQconnectdb(database.server.toUtf8().constData()) : nullptr;
    TAdsTable trans(database.connection, "QVTRANS.DBF");
    trans.SetIndexName("TransDate");
    trans.Open();
    double bareSeconds = 0, tableSeconds = 0;
    qint64 bareRows = 0, tableRows = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        bareRows += remote ? BareLibpqWalk(conn) : BareSqliteWalk(database);
        const auto middle = std::chrono::steady_clock::now();
        tableRows += TableWalk(trans);
        const auto end = std::chrono::steady_clock::now();
        bareSeconds += std::chrono::duration<double>(middle - start).count();
        tableSeconds += std::chrono::duration<double>(end - middle).count();
    }
    if (bareRows != tableRows)
        state.SkipWithError("the walks read different numbers of rows");
    state.counters["bare_rows_per_s"] = bareRows / bareSeconds;
    state.counters["table_rows_per_s"] = tableRows / tableSeconds;
    state.counters["table_vs_bare"] = (tableRows / tableSeconds) / (bareRows / bareSeconds);
    PQfinish(conn);
}

void FindKey(benchmark::State& state, bool remote)
{
    const int rows = static_cast<int>(state.range(0));
    const QString table = rows == 1000000 ? "QVTRANS" : (rows == 100000 ? "TRANS100K" : "TRANS10K");
    TAdsTable trans(Shared(remote).connection, table);
    trans.SetIndexName("TRUSRNUM");
    trans.Open();
    QRandomGenerator random(42);
    qint64 found = 0;
    for (auto _ : state)
        found += trans.FindKey({ random.bounded(rows) }) ? 1 : 0;
    if (found != static_cast<qint64>(state.iterations()))
        state.SkipWithError("a key was not found");
    state.counters["seeks_per_s"] = benchmark::Counter(static_cast<double>(found), benchmark::Counter::kIsRate);
}

void Post(benchmark::State& state, bool remote)
{
    const int batch = static_cast<int>(state.range(0));
    TAdsConnection& connection = Shared(remote).connection;
    const QString table = QString("POSTED%1").arg(batch);
    if (!TableExists(connection, table))
        CreateTable(connection, table, ParseFieldList(kTransactionFields));
    TAdsTable posted(connection, table);
    posted.Open();
    std::optional<TAdsTransaction> transaction;
    int i = 0;
    for (auto _ : state) {
        if (batch > 1 && i % batch == 0) {
            if (transaction)
                transaction->Commit();
            transaction.emplace(connection);
        }
        posted.Append();
        posted.FieldByName("NODE_ID").SetInteger(i % 200 + 1);
        posted.FieldByName("READER_ID").SetString(QString("Reader %1").arg(i % 200));
        posted.FieldByName("LOCATION").SetString(QString("Location %1").arg(i % 7));
        posted.FieldByName("HOUR").SetInteger((i / 60) % 24);
        posted.FieldByName("MINUTE").SetInteger(i % 60);
        posted.FieldByName("USER_ID").SetInteger(i);
        posted.FieldByName("LASTNAME").SetString("Lastname");
        posted.FieldByName("STR_TRANS").SetString("Access granted");
        posted.Post();
        ++i;
    }
    if (transaction)
        transaction->Commit();
    state.counters["posts_per_s"] = benchmark::Counter(static_cast<double>(i), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK_CAPTURE(Walk, Local, false)->Name("Walk/Local")->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK_CAPTURE(Walk, Remote, true)->Name("Walk/Remote")->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK_CAPTURE(FindKey, Local, false)->Name("FindKey/Local")->Arg(10000)->Arg(100000)->Arg(1000000);
BENCHMARK_CAPTURE(FindKey, Remote, true)->Name("FindKey/Remote")->Arg(10000)->Arg(100000)->Arg(1000000);
BENCHMARK_CAPTURE(Post, Local, false)->Name("Post/Local")->Arg(1)->Arg(100);
BENCHMARK_CAPTURE(Post, Remote, true)->Name("Post/Remote")->Arg(1)->Arg(100);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Shared(false);
    Shared(true);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
