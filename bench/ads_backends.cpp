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
#include "platform/ads/Table.h"
#include "support/BenchmarkMain.h"
#include "support/PgServer.h"
#include "support/TransactionTables.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <libpq-fe.h>
#include <optional>

using namespace ads;
using namespace bench;

namespace {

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
        CreateTransactionTables(connection, [&](const QString& table, int rows) {
            if (server.isEmpty())
                InsertTransactions(connection, table, rows);
            else
                Copy(table, rows);
        });
    }

    // The server's bulk load: the rows are the same, only quicker to set up.
    void Copy(const QString& table, int rows)
    {
        PGconn* conn = PQconnectdb(server.toUtf8().constData());
        PQclear(PQexec(conn, QString("COPY %1(%2) FROM STDIN").arg(table, kTransactionColumns).toUtf8().constData()));
        QByteArray chunk;
        for (int i = 0; i < rows; ++i) {
            chunk += TransactionRowValues(i).join('\t').toUtf8() + '\n';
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

qint64 BareLibpqWalk(PGconn* conn)
{
    PQsendQuery(conn, kBareWalkSql);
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

// Both walks in turn in every iteration, so the ratio is measured under the same load.
void Walk(benchmark::State& state, bool remote)
{
    Database& database = Shared(remote);
    PGconn* conn = remote ? PQconnectdb(database.server.toUtf8().constData()) : nullptr;
    TAdsTable trans(database.connection, "QVTRANS.DBF");
    trans.SetIndexName("TransDate");
    trans.Open();
    const auto bare = [&] { return remote ? BareLibpqWalk(conn) : BareSqliteWalk(database.connection); };
    if (!WalkInTurn(state, bare, trans))
        state.SkipWithError("the walks read different numbers of rows");
    PQfinish(conn);
}

void FindKey(benchmark::State& state, bool remote)
{
    const qint64 found = SeekRandomKeys(state, Shared(remote).connection);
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
    return bench::RunBenchmarks<QCoreApplication>(argc, argv, [] {
        Shared(false);
        Shared(true);
    });
}
