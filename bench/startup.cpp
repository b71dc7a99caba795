// The database part of the program's start on a database with many transactions: preparing the
// dictionary, the operator's login with the version check, and the schema upgrade. A database whose
// layout is current must start as fast as an empty one; an old transaction table with a million rows
// gets its new columns without being copied.
#include "data/DataModule.h"
#include "services/MainFormState.h"
#include "operators/OperatorLogin.h"
#include "data/SchemaUpgrade.h"

#include "platform/ads/Connection.h"
#include "platform/ads/Dictionary.h"
#include "platform/ads/Schema.h"
#include "support/BenchmarkMain.h"
#include "support/OpenDataModule.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>

namespace {

constexpr const char* kPassword = "bench password";

void PointAt(TDM& dm, const QString& folder)
{
    PointDataModule(dm, folder);
}

void FillTransactions(ads::TAdsConnection& connection, int rows)
{
    ads::TAdsTransaction transaction(connection);
    connection.Execute(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
        "INSERT INTO \"QVTRANS\"(\"NODE_ID\", \"LOCATION\", \"HOUR\", \"MINUTE\", \"TRANSDATE\", "
        "\"TRANS_TYPE\", \"USER_ID\", \"LASTNAME\") "
        "SELECT i % 200, 'Main Site', i % 24, i % 60, '2026-01-01', 1, i % 60000, 'Holder' FROM n",
        { rows });
    transaction.Commit();
}

// The start-up work, as the main window's creation does it.
void StartOnce(const QString& folder)
{
    TDM dm;
    PointAt(dm, folder);
    PrepareDictionary(dm);
    dm.TalvexConnection.SetUsername(kFirstOperator);
    dm.TalvexConnection.SetPassword(kPassword);
    int retries = 1;
    if (!CheckDictionaryVersion(dm.TalvexConnection, retries))
        throw std::runtime_error("version refused");
    TMainFormState state;
    TSchemaUpgrade upgrade(
        dm, state, [](const QString&) {}, [](const QString&) {});
    upgrade.SetOperatorGroups(dm.AdsDictionary1.Dictionary().UserGroups(kFirstOperator));
    upgrade.Run();
}

// A started database with rows transactions, made once per size.
QString StartedDatabase(int rows)
{
    static std::map<int, std::unique_ptr<QTemporaryDir>> folders;
    auto& folder = folders[rows];
    if (!folder) {
        folder = std::make_unique<QTemporaryDir>();
        {
            TDM dm;
            PointAt(dm, folder->path());
            PrepareDictionary(dm);
            dm.AdsDictionary1.Dictionary().SetUserPassword(kFirstOperator, kPassword);
        }
        StartOnce(folder->path());
        TDM dm;
        PointAt(dm, folder->path());
        dm.AdsDictionary1.Connect();
        FillTransactions(dm.AdsDictionary1, rows);
    }
    return folder->path();
}

void BM_StartupPath(benchmark::State& state)
{
    const QString folder = StartedDatabase(int(state.range(0)));
    for (auto _ : state)
        StartOnce(folder);
}
BENCHMARK(BM_StartupPath)->Arg(0)->Arg(1000000)->ArgName("transactions")->Unit(benchmark::kMillisecond);

// One start on an installation whose transaction table lacks SECOND and INCLOUD.
void BM_UpgradeOfOldTransactionTable(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir folder;
        {
            TDM dm;
            PointAt(dm, folder.path());
            PrepareDictionary(dm);
            dm.AdsDictionary1.Dictionary().SetUserPassword(kFirstOperator, kPassword);
            ads::CreateTable(dm.AdsDictionary1, "QVTRANS.DBF",
                "NODE_ID,Numeric,3,0;READER_ID,Char,20;LOCATION,Char,30;HOUR,Numeric,2,0;MINUTE,Numeric,2,0;"
                "TRANSDATE,Date;TRANS_TYPE,Numeric,2,0;USER_ID,Numeric,6,0;LASTNAME,Char,20");
            FillTransactions(dm.AdsDictionary1, int(state.range(0)));
        }
        state.ResumeTiming();
        StartOnce(folder.path());
    }
}
BENCHMARK(BM_UpgradeOfOldTransactionTable)
    ->Arg(1000000)
    ->ArgName("transactions")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return bench::RunBenchmarks<QCoreApplication>(argc, argv, [] {
        QCoreApplication::setOrganizationName("Halvorine");
        QCoreApplication::setApplicationName("TalvexBench");
    });
}
