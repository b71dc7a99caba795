// The copy of an old transaction table into the database against the bare engine:
//   Copy/Dbf         1,000,000 transaction rows read from a DBF file and appended through the data layer
//                    in one transaction
//   Copy/DbfVsBare   that copy and a bare sqlite3 insert of the same values (already in memory, one
//                    prepared statement, one transaction) in turn; "dbf_vs_bare" is the time ratio
//   Convert/TransVsBare  1,000,000 transaction rows of a work database converted into a new database's
//                    transaction table (event texts added) in one transaction, and a bare sqlite3 insert of
//                    the converted rows (in memory, one prepared statement, one transaction) in turn;
//                    "convert_vs_bare" is the time ratio
#include "migration/DbfImport.h"
#include "migration/ServliftConversions.h"
#include "platform/ads/Connection.h"
#include "platform/dbf/DbfTable.h"
#include "support/BenchmarkMain.h"
#include "support/DbfWriter.h"
#include "support/Stopwatch.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

constexpr int kRows = 1000000;

const QList<DbfColumn> kColumns = { { "NODE_ID", 'N', 3 }, { "READER_ID", 'C', 20 }, { "LOCATION", 'C', 30 },
    { "HOUR", 'N', 2 }, { "MINUTE", 'N', 2 }, { "SECOND", 'N', 2 }, { "TRANSDATE", 'D', 8 },
    { "TRANS_TYPE", 'N', 2 }, { "USER_ID", 'N', 6 }, { "LASTNAME", 'C', 20 }, { "FIRSTNAME", 'C', 20 },
    { "TRANS_CAT", 'N', 1 }, { "STR_TRANS", 'C', 40 }, { "USRGRP_ID", 'C', 20 } };

QVariantList Row(int i)
{
    return { i % 200, QString("Reader %1").arg(i % 50), "Main Site", i % 24, i % 60, (i * 7) % 60,
        QDate(2015, 1, 1).addDays(i % 3000), i % 90, i % 100000, "Lastname", "First", i % 3,
        "Valid card access", "Staff" };
}

struct Fixture {
    QTemporaryDir folder;
    QString dbf;
    QList<QVariantList> rows;
    Fixture()
    {
        DbfWriter writer(kColumns);
        for (int i = 0; i < kRows; ++i) {
            rows << Row(i);
            writer.Row(rows.back());
        }
        dbf = writer.Save(folder.path(), "QVTRANS");
    }
};

Fixture& Shared()
{
    static Fixture fixture;
    return fixture;
}

double CopyDbf(const QString& folder)
{
    const auto start = bench::Clock::now();
    ads::TAdsConnection connection;
    connection.SetConnectPath(folder);
    connection.Connect();
    dbf::TDbfTable table(Shared().dbf);
    ImportDbfTable(table, connection, "QVTRANS.DBF");
    return bench::SecondsSince(start);
}

// A bare sqlite3 load of rows into the table T that createSql makes in a new file in folder, in one
// transaction: 'N' columns as integers, 'D' ones as yyyy-MM-dd, the rest as text, no value as NULL.
double BareLoad(const QString& folder, const char* createSql, const QByteArray& kinds, const QList<QVariantList>& rows)
{
    const auto start = bench::Clock::now();
    sqlite3* db = nullptr;
    sqlite3_open((folder + "/bare.sqlite").toUtf8().constData(), &db);
    sqlite3_exec(db, createSql, nullptr, nullptr, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    const QByteArray sql = "INSERT INTO T VALUES (" + QByteArray("?,").repeated(kinds.size() - 1) + "?)";
    sqlite3_prepare_v2(db, sql.constData(), -1, &insert, nullptr);
    for (const QVariantList& row : rows) {
        for (int i = 0; i < row.size(); ++i) {
            if (!row[i].isValid()) {
                sqlite3_bind_null(insert, i + 1);
            } else if (kinds[i] == 'N') {
                sqlite3_bind_int64(insert, i + 1, row[i].toLongLong());
            } else {
                const QByteArray text = kinds[i] == 'D' ? row[i].toDate().toString("yyyy-MM-dd").toUtf8()
                                                        : row[i].toString().toUtf8();
                sqlite3_bind_text(insert, i + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            }
        }
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return bench::SecondsSince(start);
}

double BareInsert(const QString& folder)
{
    QByteArray kinds;
    for (const DbfColumn& column : kColumns)
        kinds += column.type;
    return BareLoad(folder,
        "CREATE TABLE T(NODE_ID INTEGER, READER_ID TEXT, LOCATION TEXT, HOUR INTEGER, MINUTE INTEGER, "
        "SECOND INTEGER, TRANSDATE TEXT, TRANS_TYPE INTEGER, USER_ID INTEGER, LASTNAME TEXT, FIRSTNAME TEXT, "
        "TRANS_CAT INTEGER, STR_TRANS TEXT, USRGRP_ID TEXT)",
        kinds, Shared().rows);
}

// The transaction table in a work database, loaded once.
struct WorkDatabase {
    QTemporaryDir folder;
    ads::TAdsConnection connection;
    QList<QVariantList> converted; // the rows of the new table, in its 13 columns
    WorkDatabase()
    {
        connection.SetConnectPath(folder.path());
        connection.Connect();
        dbf::TDbfTable table(Shared().dbf);
        ImportDbfTable(table, connection, "QVTRANS.DBF");
        for (const QVariantList& row : Shared().rows)
            converted << QVariantList { row[0], row[1], row[2], row[3], row[4], row[6], row[7],
                row[8].toInt() == 0 ? QVariant() : row[8], row[9], row[10], row[11],
                QString("Event text %1").arg(row[7].toInt()), QString() };
    }
};

WorkDatabase& Work()
{
    static WorkDatabase work;
    return work;
}

double ConvertTrans(const QString& folder)
{
    const auto start = bench::Clock::now();
    ads::TAdsConnection destination;
    destination.SetConnectPath(folder);
    destination.Connect();
    ads::TAdsTransaction transaction(destination);
    TServliftConversions conversions(Work().connection, destination);
    conversions.MigrateTrans();
    transaction.Commit();
    return bench::SecondsSince(start);
}

double BareTransInsert(const QString& folder)
{
    return BareLoad(folder,
        "CREATE TABLE T(NODE_ID INTEGER, READER_ID TEXT, LOCATION TEXT, HOUR INTEGER, MINUTE INTEGER, "
        "TRANSDATE TEXT, TRANS_TYPE INTEGER, USER_ID INTEGER, LASTNAME TEXT, FIRSTNAME TEXT, TRANS_CAT "
        "INTEGER, "
        "STR_TRANS TEXT, USRGRP_ID TEXT)",
        "NCCNNDNNCCNCC", Work().converted);
}

void Convert_TransVsBare(benchmark::State& state)
{
    Work();
    double convertTime = 0, bareTime = 0;
    for (auto _ : state) {
        QTemporaryDir a, b;
        convertTime += ConvertTrans(a.path());
        bareTime += BareTransInsert(b.path());
        state.SetIterationTime(convertTime + bareTime);
    }
    state.counters["convert_vs_bare"] = convertTime / bareTime;
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(Convert_TransVsBare)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void Copy_Dbf(benchmark::State& state)
{
    Shared();
    for (auto _ : state) {
        QTemporaryDir folder;
        state.SetIterationTime(CopyDbf(folder.path()));
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(Copy_Dbf)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

void Copy_DbfVsBare(benchmark::State& state)
{
    Shared();
    double dbfTime = 0, bareTime = 0;
    for (auto _ : state) {
        QTemporaryDir a, b;
        dbfTime += CopyDbf(a.path());
        bareTime += BareInsert(b.path());
        state.SetIterationTime(dbfTime + bareTime);
    }
    state.counters["dbf_vs_bare"] = dbfTime / bareTime;
}
BENCHMARK(Copy_DbfVsBare)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return bench::RunBenchmarks<QCoreApplication>(argc, argv);
}
