// The Users page on 100,000 card holders in the listed location and as many in another, through the
// main window, the card-holder engine and the windowed grid, each step against a bare sqlite3 query of
// the same screen and count:
//   Open/*        the list shown for the location: filter, the engine's caption count, the grid's count
//                 and first screen painted
//   SortChange/*  by card number from by name: the new index's first screen and count
//   WhosIn/*      the in/out filter; Department/* the department filter
//   JumpToLast/*  the End key: the cursor on the last row and the last screen painted (bare: the screen)
//   page_vs_bare  the page's time over the bare queries' (1 means as fast as the bare engine)
//   Scroll        every row of the view read screen by screen; rss_growth_kb is the memory it added
#include "cards/TagUserForm.h"
#include "data/DataModule.h"
#include "mainwin/MainForm.h"
#include "services/NeighbourServices.h"
#include "texts/LangStrings.h"
#include "widgets/DataSetGrid.h"
#include "widgets/DataSetGridModel.h"
#include "widgets/JobDialog.h"

#include "platform/ads/Connection.h"
#include "platform/ads/Dictionary.h"
#include "platform/ads/Statement.h"
#include "platform/ads/Table.h"
#include "platform/vcl/MessageBoxes.h"
#include "support/BareRatio.h"
#include "support/BenchmarkMain.h"
#include "support/ProgramDatabase.h"
#include "support/ResidentMemory.h"
#include "support/Stopwatch.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <benchmark/benchmark.h>
#include <memory>
#include <optional>
#include <sqlite3.h>

namespace {

constexpr int kHolders = 100000;
const char* const kColumns = "USERNUM, FIRSTNAME, LASTNAME, MI, USER_6, USER_5, USER_4, USRGRP_ID, DEPT, TITLE, TEL_EXT, "
                             "EMPLASCI, PARKING_ID, VEHICLE_1, VEHICLE_2, USER_1, USER_2, USER_7";

using bench::ResidentKb;
using bench::SecondsOf;

struct Page : bench::ProgramDatabase {
    std::unique_ptr<TQVMainForm> form;
    std::unique_ptr<TfrmTagUpdateWait> job;
    std::unique_ptr<TTagUserForm> engine;
    sqlite3* bare = nullptr;
    int screen = 0;

    Page()
    {
        dm->AplCrdUsr.Open();
        Fill();
        form = std::make_unique<TQVMainForm>();
        job = std::make_unique<TfrmTagUpdateWait>(form.get());
        frmTagUpdateWait = job.get();
        engine = std::make_unique<TTagUserForm>(form.get());
        Neighbours.CardHolders = engine.get();
        form->UserPriv = PrivFull;
        form->SelectedLocation = "Users";
        form->show();
        engine->SelectUserListLocation("Main", "0");
        form->RzDBUsersGrid->grab();
        QTableView& grid = *form->RzDBUsersGrid;
        screen = grid.rowAt(grid.viewport()->height() - 1) + 1;
        if (screen <= 0)
            screen = grid.viewport()->height() / grid.verticalHeader()->defaultSectionSize();
        sqlite3_open_v2(dm->TalvexConnection.DatabaseFile().toUtf8().constData(), &bare, SQLITE_OPEN_READONLY, nullptr);
    }

    ~Page()
    {
        sqlite3_close(bare);
        Neighbours.CardHolders = nullptr;
        engine.reset();
        frmTagUpdateWait = nullptr;
        job.reset();
        form.reset();
    }

    void Fill()
    {
        ads::TAdsTransaction transaction(dm->TalvexConnection);
        ads::Statement insert(dm->TalvexConnection,
            "INSERT INTO " + dm->AplCrdUsr.SqlTableName()
                + " (USERNUM, FIRSTNAME, LASTNAME, MI, LOCATION, USRGRP_ID, USER_6, USER_5, USER_4, DEPT)"
                  " VALUES (?, ?, ?, 'Q', ?, 'Staff', ?, '01/02/26', '08:00:00', ?)");
        for (const char* location : { "Main", "Other" }) {
            for (int i = 0; i < kHolders; ++i) {
                insert.BindInt(1, i % 65535 + 1);
                insert.BindText(2, QString("First%1").arg(i % 997));
                insert.BindText(3, QString("Last%1").arg((i * 7919) % kHolders, 6, 10, QChar('0')));
                insert.BindText(4, location);
                insert.BindText(5, i % 2 ? "IN" : "OUT");
                insert.BindText(6, QString("Dept%1").arg(i % 10));
                insert.Execute(false);
            }
        }
        transaction.Commit();
        dm->TalvexConnection.NoteWrite();
    }

    // A bare query: its rows stepped and every column read once.
    double Bare(const QString& sql)
    {
        return SecondsOf([&] {
            sqlite3_stmt* stmt = nullptr;
            sqlite3_prepare_v2(bare, sql.toUtf8().constData(), -1, &stmt, nullptr);
            while (sqlite3_step(stmt) == SQLITE_ROW)
                for (int c = 0; c < sqlite3_column_count(stmt); ++c)
                    benchmark::DoNotOptimize(sqlite3_column_text(stmt, c));
            sqlite3_finalize(stmt);
        });
    }
    // The same screen and count the page shows, by hand.
    double BareScreenAndCount(const QString& where, const QString& order)
    {
        const QString table = dm->AplCrdUsr.SqlTableName();
        return Bare(QString("SELECT %1 FROM %2 WHERE __deleted = 0 AND %3 ORDER BY %4 LIMIT %5")
                        .arg(kColumns, table, where, order)
                        .arg(screen))
            + Bare(QString("SELECT count(*) FROM %1 WHERE __deleted = 0 AND %2").arg(table, where));
    }
    double Paint()
    {
        return SecondsOf([&] { form->RzDBUsersGrid->grab(); });
    }
};

// Made on first use and ended before the application object: its windows may not outlive it.
std::unique_ptr<Page> shared;

Page& Shared()
{
    if (!shared)
        shared = std::make_unique<Page>();
    return *shared;
}

// The conditions as the filter compiler writes the page's filters, by hand.
const QString kMain = "LOCATION = 'Main' COLLATE NOCASE";

void Report(benchmark::State& state, double page, double bare)
{
    bench::ReportAgainstBare(state, "page_ms", "page_vs_bare", page, bare);
}

void BM_Open(benchmark::State& state)
{
    Page& p = Shared();
    double page = 0, bare = 0;
    for (auto _ : state) {
        p.engine->SelectUserListLocation("Other", "0");
        p.form->RzDBUsersGrid->grab();
        page += SecondsOf([&] { p.engine->SelectUserListLocation("Main", "0"); }) + p.Paint();
        bare += p.BareScreenAndCount(kMain, "LASTNAME, FIRSTNAME, MI");
    }
    Report(state, page, bare);
}

void BM_SortChange(benchmark::State& state)
{
    Page& p = Shared();
    double page = 0, bare = 0;
    for (auto _ : state) {
        p.form->SortUsersBy(1);
        p.form->RzDBUsersGrid->grab();
        page += SecondsOf([&] { p.form->SortUsersBy(0); }) + p.Paint();
        bare += p.BareScreenAndCount(kMain, "USERNUM");
    }
    p.form->SortUsersBy(1);
    Report(state, page, bare);
}

void Filtered(benchmark::State& state, bool inOut)
{
    Page& p = Shared();
    double page = 0, bare = 0;
    for (auto _ : state) {
        p.engine->FilterByInOut = p.engine->FilterByDept = false;
        p.engine->ApplyUserListFilter();
        p.form->RzDBUsersGrid->grab();
        if (inOut) {
            p.engine->FilterByInOut = true;
            p.engine->InOutFilter = LoadLangString(282);
        } else {
            p.engine->FilterByDept = true;
            p.engine->DeptFilter = "Dept3";
        }
        page += SecondsOf([&] { p.engine->ApplyUserListFilter(); }) + p.Paint();
        bare += p.BareScreenAndCount(kMain + (inOut ? " AND USER_6 = 'IN' COLLATE BINARY" : " AND DEPT = 'Dept3' COLLATE NOCASE"), "LASTNAME, FIRSTNAME, MI");
    }
    p.engine->FilterByInOut = p.engine->FilterByDept = false;
    p.engine->ApplyUserListFilter();
    Report(state, page, bare);
}

void BM_WhosIn(benchmark::State& state) { Filtered(state, true); }
void BM_Department(benchmark::State& state) { Filtered(state, false); }

void BM_JumpToLast(benchmark::State& state)
{
    Page& p = Shared();
    double page = 0, bare = 0;
    const QString table = p.dm->AplCrdUsr.SqlTableName();
    for (auto _ : state) {
        p.form->RzDBUsersGridKeyDown(Qt::Key_Home, Qt::NoModifier);
        p.form->RzDBUsersGrid->grab();
        page += SecondsOf([&] {
            p.form->RzDBUsersGridKeyDown(Qt::Key_End, Qt::NoModifier);
            p.form->RzDBUsersGrid->grab();
        });
        bare += p.Bare(QString("SELECT %1 FROM %2 WHERE __deleted = 0 AND %3 ORDER BY LASTNAME DESC, FIRSTNAME DESC, MI DESC LIMIT %4")
                           .arg(kColumns, table, kMain)
                           .arg(p.screen));
    }
    Report(state, page, bare);
}

void BM_Scroll(benchmark::State& state)
{
    Page& p = Shared();
    QAbstractItemModel& model = *p.form->RzDBUsersGrid->model();
    for (auto _ : state) {
        p.form->RzDBUsersGridKeyDown(Qt::Key_Home, Qt::NoModifier);
        const long before = ResidentKb();
        const int rows = model.rowCount();
        const double seconds = SecondsOf([&] {
            for (int first = 0; first < rows; first += p.screen) {
                for (int row = first; row < std::min(rows, first + p.screen); ++row)
                    for (int c = 0; c < model.columnCount(); ++c)
                        benchmark::DoNotOptimize(model.data(model.index(row, c)));
            }
        });
        state.counters["rows"] = rows;
        state.counters["scroll_ms"] = seconds * 1000;
        state.counters["rss_growth_kb"] = double(ResidentKb() - before);
    }
}

BENCHMARK(BM_Open)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SortChange)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WhosIn)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Department)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JumpToLast)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Scroll)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    std::optional<vcl::MessageBoxRecorder> boxes;
    return bench::RunBenchmarks<QApplication>(argc, argv, [&] { boxes.emplace(); }, [&] {
        shared.reset();
        boxes.reset();
    });
}
