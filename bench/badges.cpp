// Badges.
//   PreviewRebuild   the designer's preview rebuilt for one holder with a photo and a bar code; ms
//   Range            the badges of cards 1..65535 in a location of 1,000 holders, laid out and written
//                    to a PDF file; badges per second
//   RangeLookup      finding those holders (the range's query and a key lookup per holder) against one
//                    bare indexed sqlite3 query of the same rows ("ratio_to_bare")
#include "data/DefaultRows.h"
#include "reports/BadgeService.h"
#include "reports/LabelsDlg.h"
#include "platform/ads/Schema.h"
#include "platform/ads/SqliteBackend.h"
#include "platform/ads/SqliteTextRule.h"
#include "platform/ads/Table.h"
#include "platform/ads/TableNames.h"
#include "platform/report/Preview.h"
#include "platform/report/Printing.h"
#include "services/MainFormState.h"
#include "support/BareRatio.h"
#include "support/BenchmarkMain.h"
#include "support/ProgramDatabase.h"
#include "support/Stopwatch.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>
#include <sqlite3.h>

namespace {

using bench::SecondsOf;
constexpr int kHolders = 1000;

struct Site {
    bench::ProgramDatabase program;
    TMainFormState state;
    std::unique_ptr<TlabelsDlg> labels;
    std::unique_ptr<TBadgeService> service;
    sqlite3* bare = nullptr;

    Site()
    {
        ads::TAdsConnection& db = program.dm->TalvexConnection;
        ads::EnsureTable(db, "CARDUS2.DBF");
        db.BeginTransaction();
        // Every 60th card of 1..60000 in "Main", and as many in another location.
        for (int i = 0; i < 2 * kHolders; ++i)
            db.Execute("INSERT INTO CARDUS2 (USERNUM, LASTNAME, FIRSTNAME, LOCATION, TITLE, DEPT, EMPLASCI, BADGE_TPL) "
                       "VALUES (?, ?, ?, ?, 'Guard', 'Stores', ?, 'default template')",
                { (i % kHolders) * 60 + 1, QString("Last%1").arg(i), QString("First%1").arg(i), i < kHolders ? "Main" : "Side",
                    QString("E%1").arg(i) });
        db.Commit();
        db.NoteWrite();
        program.dm->AdsBadge.Open();
        AppendDefaultBadgeTemplate(program.dm->AdsBadge);
        program.dm->AdsBadge.Close();
        program.dm->AplCrdUsr.Open();
        state.UserPriv = PrivFull;
        labels = std::make_unique<TlabelsDlg>();
        QImage photo(300, 400, QImage::Format_RGB32);
        photo.fill(Qt::darkCyan);
        labels->UserPhoto = [photo](const QString&, const QByteArray&) { return photo; };
        service = std::make_unique<TBadgeService>(*labels, state);
        sqlite3_open_v2(QDir(program.folder.path()).filePath(ads::kDatabaseFileName).toUtf8().constData(), &bare,
            SQLITE_OPEN_READONLY, nullptr);
        // The bare queries compare texts by the rule the file's indexes are ordered by.
        ads::RegisterCaseBlindRule(bare);
    }
    ~Site() { sqlite3_close(bare); }

    double BareSeconds() const
    {
        return SecondsOf([this] {
            sqlite3_stmt* stmt = nullptr;
            sqlite3_prepare_v2(bare,
                "SELECT * FROM CARDUS2 WHERE USERNUM BETWEEN 1 AND 65535 AND UPPER(LOCATION) = 'MAIN' ORDER BY USERNUM",
                -1, &stmt, nullptr);
            long long sum = 0;
            while (sqlite3_step(stmt) == SQLITE_ROW)
                for (int c = 0; c < sqlite3_column_count(stmt); ++c)
                    sum += sqlite3_column_bytes(stmt, c);
            sqlite3_finalize(stmt);
            benchmark::DoNotOptimize(sum);
        });
    }
};

// Made on first use and freed after the last benchmark, while the application object still stands:
// its dialog may not outlive it.
std::unique_ptr<Site> shared;

Site& Shared()
{
    if (!shared)
        shared = std::make_unique<Site>();
    return *shared;
}

void BM_PreviewRebuild(benchmark::State& state)
{
    Site& site = Shared();
    site.program.dm->AplCrdUsr.First();
    site.labels->LoadTemplateList();
    for (auto _ : state)
        site.labels->btnPreviewClick();
}
BENCHMARK(BM_PreviewRebuild)->Unit(benchmark::kMillisecond);

void BM_Range(benchmark::State& state)
{
    Site& site = Shared();
    QTemporaryDir folder;
    for (auto _ : state) {
        report::PrintDialogRecorder printDialog;
        printDialog.AnswerToFile(QDir(folder.path()).filePath("range.pdf"));
        const double seconds = SecondsOf([&] { site.service->PrintBadgeRange(1, 65535, "Main"); });
        state.counters["badges_per_s"] = kHolders / seconds;
        state.counters["ms"] = seconds * 1000;
    }
}
BENCHMARK(BM_Range)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_RangeLookup(benchmark::State& state)
{
    Site& site = Shared();
    for (auto _ : state) {
        int found = 0;
        const double ours = SecondsOf(
            [&] { found = VisitRangeHolders(site.program.dm->AplCrdUsr, 1, 65535, "Main", [] { }); });
        bench::ReportAgainstBare(state, "ms", "ratio_to_bare", ours, site.BareSeconds());
        state.counters["holders"] = found;
    }
}
BENCHMARK(BM_RangeLookup)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return bench::RunBenchmarks<QApplication>(argc, argv, {}, [] { shared.reset(); });
}
