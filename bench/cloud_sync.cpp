// The synchronisation pass after a long time offline: 10^4 card holders and 10^5 transactions (200
// locations of 500, one pass's share each) uploaded to the fake cloud service over HTTPS on loopback.
// Rows per second of the pass, as a ratio to the same POSTs sent bare, one after another, on one client.
#include "cloud/CloudSync.h"
#include "data/DataModule.h"
#include "support/FakeCloud.h"

#include "platform/ads/Query.h"
#include "platform/ads/Table.h"
#include "platform/vcl/Registry.h"
#include "support/BareRatio.h"
#include "support/BenchmarkMain.h"
#include "support/OpenDataModule.h"
#include "support/Stopwatch.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int Locations = 200, TransactionsPerLocation = 500, Holders = 10000;

void Fill(ads::TAdsConnection& db)
{
    db.BeginTransaction();
    ads::TAdsTable locations(db, "LOCATIONS.DBF"), trans(db, "QVTRANS.DBF"), users(db, "CARDUS2.DBF");
    for (ads::TAdsTable* table : { &locations, &trans, &users })
        table->Open();
    for (int l = 0; l < Locations; ++l) {
        const QString name = QString("Site %1").arg(l);
        locations.Append();
        locations.FieldByName("LOCATION").SetString(name);
        locations.FieldByName("INCLOUD").SetBool(true);
        locations.Post();
        for (int n = 0; n < TransactionsPerLocation; ++n) {
            trans.Append();
            trans.FieldByName("LOCATION").SetString(name);
            trans.FieldByName("TRANSDATE").SetDate(QDate(2026, 1, 1).addDays(n / 50));
            trans.FieldByName("HOUR").SetInteger(n % 24);
            trans.FieldByName("USER_ID").SetInteger(n);
            trans.FieldByName("READER_ID").SetString("Door");
            trans.Post();
        }
    }
    for (int n = 0; n < Holders; ++n) {
        users.Append();
        users.FieldByName("LOCATION").SetString("Site 0");
        users.FieldByName("USERNUM").SetInteger(n + 1);
        users.FieldByName("LASTNAME").SetString("Holder");
        users.Post();
    }
    db.Commit();
}

void BM_SyncPassAfterOutage(benchmark::State& state)
{
    QTemporaryDir folder;
    FakeCloud service;
    std::unique_ptr<TDM> dm = OpenDataModule(folder.path());
    Fill(dm->TalvexConnection);
    vcl::Registry::WriteBool("Cloud", "FullResyncPending", false);
    cloud::SyncSetup setup;
    setup.Client.BaseAddress = QUrl(service.BaseAddress());
    setup.Client.CaFile = FakeCloud::CaFile();
    setup.ConnectPath = dm->AdsConnectProc.ConnectPath();
    const int rows = Locations * TransactionsPerLocation + Holders;
    double passSeconds = 0, bareSeconds = 0;
    for (auto _ : state) {
        cloud::TDtMdlCloud module;
        passSeconds = bench::SecondsOf([&] {
            module.Start(setup);
            module.Wait(3600 * 1000);
        });
        // The same number of POSTs, bare, on one client.
        cloud::TWDM client(setup.Client);
        bareSeconds = bench::SecondsOf([&] {
            for (int n = 0; n < rows; ++n)
                client.Execute({ "POST", "/transactions",
                    { { "Node_ID", "0" }, { "Reader_ID", "Door" }, { "Location", "Site 1" },
                        { "Date", "2026-01-01 00:00:00" }, { "User_ID", QString::number(n) } },
                    {} });
        });
    }
    state.counters["rows_per_s"] = rows / passSeconds;
    state.counters["bare_rows_per_s"] = rows / bareSeconds;
    bench::ReportAgainstBare(state, "pass_ms", "ratio_to_bare", passSeconds, bareSeconds);
}

BENCHMARK(BM_SyncPassAfterOutage)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return bench::RunBenchmarks<QCoreApplication>(argc, argv);
}
