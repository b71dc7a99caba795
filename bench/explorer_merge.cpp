// Merging a location of 10^5 card holders into one that has half of their card numbers already:
//   Merge/CardHolders   MergeLocations (both questions answered No); "merge_vs_bare" is its time over one
//                       bare INSERT ... SELECT of the 5 * 10^4 rows it copies, in the same iteration;
//                       "stall_ms" the longest time the event loop went without running (a 1-ms timer's
//                       longest gap while the merge ran)
#include "explorer/ExplForm.h"

#include "platform/ads/Query.h"
#include "platform/ads/Schema.h"
#include "platform/vcl/MessageBoxes.h"
#include "support/BenchmarkMain.h"
#include "support/ExplorerSite.h"
#include "support/Stopwatch.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <benchmark/benchmark.h>

namespace {

// The source's 100,000 card numbers are 0 to 99,999; the target receives the 50,000 even ones, so
// a merge has 50,000 odd numbers left to copy.
constexpr int kHolders = 100000;

// Site hands Fill to ExplorerSite as the routine that fills its database, and adds Exec for raw
// SQL on the same connection the explorer uses.
struct Site : bench::ExplorerSite {
    Site()
        : ExplorerSite(Fill)
    {
    }
    void Exec(const QString& sql) { dm->TalvexConnection.Execute(sql); }

    static void Fill(ads::TAdsConnection& db)
    {
        // Each table must exist before the inserts below write to it.
        for (const char* table : { "LOCATIONS.DBF", "GROUPS.DBF", "USRGROUPS.DBF", "CARDUS2.DBF", "QVTRANS.DBF" })
            ads::EnsureTable(db, table);
        for (const char* location : { "Source", "Target" }) {
            db.Execute(QString("INSERT INTO LOCATIONS (LOCATION) VALUES ('%1')").arg(location));
            db.Execute(
                QString("INSERT INTO USRGROUPS (GROUP_ID, LOCATION, TIME_ZONE) VALUES ('Staff', '%1', 1)").arg(location));
        }
        // The source holds cards 0 .. 10^5 - 1; the target the even ones of them.
        db.Execute(QString("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < %1) "
                           "INSERT INTO CARDUS2 (USERNUM, LOCATION, USRGRP_ID, LASTNAME, FIRSTNAME, USER_6) "
                           "SELECT i, 'Source', 'Staff', 'Holder', 'N' || i, 'IN' FROM n")
                       .arg(kHolders));
        db.Execute("INSERT INTO CARDUS2 (USERNUM, LOCATION, USRGRP_ID, LASTNAME, FIRSTNAME) SELECT USERNUM, 'Target', "
                   "USRGRP_ID, LASTNAME, FIRSTNAME FROM CARDUS2 WHERE LOCATION = 'Source' AND USERNUM % 2 = 0");
    }
};

void BM_Merge(benchmark::State& state)
{
    Site site;
    // The recorder supplies queued answers to message boxes; each iteration queues two No answers,
    // one for each question MergeLocations asks.
    vcl::MessageBoxRecorder boxes;
    double mergeTime = 0, bareTime = 0;
    qint64 longestGap = 0;
    for (auto _ : state) {
        boxes.Answer(vcl::mrNo);
        boxes.Answer(vcl::mrNo);
        QElapsedTimer sinceTick;
        qint64 gap = 0;
        QTimer ticker;
        ticker.setInterval(1);
        // The timer only fires when the event loop runs, so each restart returns the time since
        // the last tick. If the merge blocks for 40 ms, the next tick records a gap of 40.
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            gap = std::max(gap, sinceTick.restart());
        });
        ticker.start();
        sinceTick.start();
        bool merged = false;
        mergeTime += bench::SecondsOf([&] { merged = site.explorer->MergeLocations("Target", "Source"); });
        // Lets a tick that came due during the merge fire. The elapsed reading below then covers
        // whatever stretch is still open since the last tick.
        QApplication::processEvents();
        gap = std::max(gap, sinceTick.elapsed());
        ticker.stop();
        // Keeps the worst gap across all three iterations.
        longestGap = std::max(longestGap, gap);
        if (!merged)
            state.SkipWithError("merge refused");

        state.PauseTiming();
        // Deletes the odd rows the merge copied, so the next iteration merges the same 50,000 rows
        // again.
        site.Exec("DELETE FROM CARDUS2 WHERE LOCATION = 'Target' AND USERNUM % 2 = 1");
        state.ResumeTiming();

        bareTime += bench::SecondsOf([&] {
            // Copies the same 50,000 odd rows into a separate 'Bare' location, giving the baseline
            // for merge_vs_bare.
            site.Exec("INSERT INTO CARDUS2 (USERNUM, USRGRP_ID, LASTNAME, FIRSTNAME, USER_6, LOCATION, U_PHOTO) "
                      "SELECT USERNUM, USRGRP_ID, LASTNAME, FIRSTNAME, '', 'Bare', U_PHOTO FROM CARDUS2 "
                      "WHERE LOCATION = 'Source' AND USERNUM % 2 = 1");
        });

        state.PauseTiming();
        // Removes the baseline rows, so every iteration starts from the tables Fill built.
        site.Exec("DELETE FROM CARDUS2 WHERE LOCATION = 'Bare'");
        state.ResumeTiming();
    }
    state.counters["merge_vs_bare"] = mergeTime / bareTime;
    state.counters["stall_ms"] = static_cast<double>(longestGap);
}

} // namespace

BENCHMARK(BM_Merge)->Name("Merge/CardHolders")->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    return bench::RunBenchmarks<QApplication>(argc, argv);
}
