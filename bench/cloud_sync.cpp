// The synchronisation pass over a large site (200 locations of 500 transactions, 10^5 in all, and 10^4
// card holders) against the fake cloud service over HTTPS on loopback, in two states:
// - after a long time offline: nothing is in the cloud yet, so every card holder and each location's
//   500 transactions (one pass's share) go up;
// - a few unsent rows: everything is in the cloud but 100 transactions.
// Each is timed against the same number of POSTs sent bare, one after another, on one client; the
// ratio is the pass's time to the bare POSTs' time.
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
#include <thread>

namespace {

constexpr int Locations = 200, TransactionsPerLocation = 500, Holders = 10000;
// In the few-unsent state, one transaction in this many is not in the cloud (100 of 10^5).
constexpr int UnsentEvery = 1000;
constexpr char UnsentReader[] = "Late door";

// offline: nothing in the cloud; otherwise every row but one transaction in UnsentEvery.
void Fill(ads::TAdsConnection& db, bool offline)
{
    db.BeginTransaction();
    ads::TAdsTable locations(db, "LOCATIONS.DBF"), trans(db, "QVTRANS.DBF"), users(db, "CARDUS2.DBF");
    for (ads::TAdsTable* table : { &locations, &trans, &users })
        table->Open();
    int stored = 0;
    for (int l = 0; l < Locations; ++l) {
        const QString name = QString("Site %1").arg(l);
        locations.Append();
        locations.FieldByName("LOCATION").SetString(name);
        locations.FieldByName("INCLOUD").SetBool(true);
        locations.Post();
        for (int n = 0; n < TransactionsPerLocation; ++n, ++stored) {
            const bool unsent = offline || stored % UnsentEvery == 0;
            trans.Append();
            trans.FieldByName("LOCATION").SetString(name);
            trans.FieldByName("TRANSDATE").SetDate(QDate(2026, 1, 1).addDays(n / 50));
            trans.FieldByName("HOUR").SetInteger(n % 24);
            trans.FieldByName("USER_ID").SetInteger(n);
            trans.FieldByName("READER_ID").SetString(unsent && !offline ? UnsentReader : "Door");
            trans.FieldByName("INCLOUD").SetBool(!unsent);
            trans.Post();
        }
    }
    for (int n = 0; n < Holders; ++n) {
        users.Append();
        users.FieldByName("LOCATION").SetString("Site 0");
        users.FieldByName("USERNUM").SetInteger(n + 1);
        users.FieldByName("LASTNAME").SetString("Holder");
        users.FieldByName("INCLOUD").SetBool(!offline);
        users.Post();
    }
    db.Commit();
}

struct Site {
    QTemporaryDir folder;
    FakeCloud service;
    std::unique_ptr<TDM> dm;
    cloud::SyncSetup setup;

    explicit Site(bool offline)
    {
        dm = OpenDataModule(folder.path());
        Fill(dm->TalvexConnection, offline);
        vcl::Registry::WriteBool("Cloud", "FullResyncPending", false);
        setup.Client.BaseAddress = QUrl(service.BaseAddress());
        setup.Client.CaFile = FakeCloud::CaFile();
        setup.Database = cloud::DatabaseReach::Of(dm->AdsConnectProc);
    }

    double Pass()
    {
        cloud::TDtMdlCloud module;
        return bench::SecondsOf([&] {
            module.Start(setup);
            module.Wait(3600 * 1000);
        });
    }

    // The same number of POSTs, bare, on one client, each with the fields of a transaction the pass sends,
    // from a thread of their own as the pass sends them.
    double BarePosts(int rows)
    {
        cloud::TWDM client(setup.Client);
        return bench::SecondsOf([&] {
            std::thread sender([&] {
                for (int n = 0; n < rows; ++n)
                    client.SendAndWait({ "POST", "/transactions",
                        { { "Node_ID", "0" }, { "Reader_ID", "Door" }, { "Location", "Site 1" },
                            { "Date", "2026-01-01 00:00:00" }, { "Trans_Type", "0" },
                            { "User_ID", QString::number(n) }, { "LastName", "" }, { "FirstName", "" },
                            { "Trans_Cat", "0" }, { "Str_Tran", "" }, { "UsrGrp_ID", "" } },
                        {} });
            });
            sender.join();
        });
    }
};

void BM_SyncPassAfterOutage(benchmark::State& state)
{
    Site site(true);
    const int rows = Locations * TransactionsPerLocation + Holders;
    double passSeconds = 0, bareSeconds = 0;
    for (auto _ : state) {
        passSeconds = site.Pass();
        bareSeconds = site.BarePosts(rows);
    }
    state.counters["rows_per_s"] = rows / passSeconds;
    state.counters["bare_rows_per_s"] = rows / bareSeconds;
    bench::ReportAgainstBare(state, "pass_ms", "ratio_to_bare", passSeconds, bareSeconds);
}

BENCHMARK(BM_SyncPassAfterOutage)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_SyncPassFewUnsentRows(benchmark::State& state)
{
    Site site(false);
    const int rows = Locations * TransactionsPerLocation / UnsentEvery;
    bench::PairedTimes times;
    for (auto _ : state) {
        state.PauseTiming();
        ads::TAdsQuery reset(site.dm->TalvexConnection,
            QString("UPDATE [QVTRANS.DBF] SET INCLOUD = False WHERE READER_ID = '%1';").arg(UnsentReader));
        reset.ExecSQL();
        site.service.ClearRequests();
        state.ResumeTiming();
        const double pass = site.Pass();
        if (site.service.Requests().size() != rows) {
            state.SkipWithError("the pass did not send exactly the unsent rows");
            break;
        }
        times.Add(pass, site.BarePosts(rows));
    }
    times.Report(state, "pass_ms", "ratio_to_bare");
}

BENCHMARK(BM_SyncPassFewUnsentRows)->Iterations(7)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return bench::RunBenchmarks<QCoreApplication>(argc, argv);
}
