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

#include "cards/UsersPage.h"
#include "services/NeighbourServices.h"
#include "texts/LangStrings.h"
#include "widgets/DataSetGrid.h"
#include "widgets/DataSetGridModel.h"
#include "widgets/JobDialog.h"

#include "platform/ads/Connection.h"
#include "platform/ads/Dictionary.h"
#include "platform/ads/SqliteTextRule.h"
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
#include <functional>
#include <memory>
#include <stdexcept>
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
    std::unique_ptr<TUsersPage> users;
    std::unique_ptr<TfrmTagUpdateWait> job;
    std::unique_ptr<TTagUserForm> engine;
    sqlite3* bare = nullptr;
    int screen = 0;

    Page()
    {
        dm->AplCrdUsr.Open();
        Fill();
        form = std::make_unique<TQVMainForm>();
        users = std::make_unique<TUsersPage>(*form, *form, *form->RzDBUsersGrid, *form->RzUsersDBNavigator1,
            *form->RzPageControl1);
        form->UsersPage = users.get();
        job = std::make_unique<TfrmTagUpdateWait>(form.get());
        frmTagUpdateWait = job.get();
        engine = std::make_unique<TTagUserForm>(form.get());
        Neighbours.CardHolders = engine.get();
        form->UserPriv = PrivFull;
        // The Users page shown in a window of a usual size, so the grid has a screen of rows.
        form->resize(1280, 960);
        form->RzPageControl1->setCurrentWidget(form->RzPageControl1->findChild<QWidget*>("TabSheetUsers"));
        form->SelectedLocation = "Users";
        form->show();
        QApplication::processEvents();
        engine->SelectUserListLocation("Main", "0");
        form->RzDBUsersGrid->grab();
        QTableView& grid = *form->RzDBUsersGrid;
        screen = grid.rowAt(grid.viewport()->height() - 1) + 1;
        if (screen <= 0)
            screen = grid.viewport()->height() / grid.verticalHeader()->defaultSectionSize();
        if (screen <= 0)
            throw std::runtime_error("The Users grid shows no rows");
        sqlite3_open_v2(dm->TalvexConnection.DatabaseFile().toUtf8().constData(), &bare, SQLITE_OPEN_READONLY, nullptr);
        // The bare queries compare texts by the rule the file's indexes are ordered by.
        ads::RegisterCaseBlindRule(bare);
    }

    ~Page()
    {
        sqlite3_close(bare);
        Neighbours.CardHolders = nullptr;
        engine.reset();
        frmTagUpdateWait = nullptr;
        job.reset();
        form->UsersPage = nullptr;
        users.reset();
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

    // The page as every benchmark starts from it, whichever ran before: Main by name, no filter, the
    // first screen painted.
    void Reset()
    {
        engine->FilterByInOut = engine->FilterByDept = false;
        engine->SelectUserListLocation("Main", "0");
        engine->ApplyUserListFilter();
        form->SortUsersBy(1);
        users->RzDBUsersGridKeyDown(Qt::Key_Home, Qt::NoModifier);
        form->RzDBUsersGrid->grab();
    }
};

// Made on first use and ended before the application object: its windows may not outlive it.
std::unique_ptr<Page> shared;

Page& Shared()
{
    if (!shared)
        shared = std::make_unique<Page>();
    shared->Reset();
    return *shared;
}

// The conditions as the filter compiler writes the page's filters, by hand.
const QString kMain = "LOCATION = 'Main' COLLATE TALVEX_CASEBLIND";

// One step of the page against its bare queries: the seconds of each.
struct Round {
    double page = 0;
    double bare = 0;
};

// Runs round once to warm the caches alike for every benchmark, then once per iteration.
void RunRounds(benchmark::State& state, const std::function<Round(Page&)>& round)
{
    Page& p = Shared();
    round(p);
    Round total;
    for (auto _ : state) {
        const Round one = round(p);
        total.page += one.page;
        total.bare += one.bare;
    }
    bench::ReportAgainstBare(state, "page_ms", "page_vs_bare", total.page, total.bare);
}

void BM_Open(benchmark::State& state)
{
    RunRounds(state, [](Page& p) {
        p.engine->SelectUserListLocation("Other", "0");
        p.form->RzDBUsersGrid->grab();
        const double page = SecondsOf([&] { p.engine->SelectUserListLocation("Main", "0"); }) + p.Paint();
        return Round { page, p.BareScreenAndCount(kMain, "LASTNAME, FIRSTNAME, MI") };
    });
}

void BM_SortChange(benchmark::State& state)
{
    RunRounds(state, [](Page& p) {
        p.form->SortUsersBy(1);
        p.form->RzDBUsersGrid->grab();
        const double page = SecondsOf([&] { p.form->SortUsersBy(0); }) + p.Paint();
        return Round { page, p.BareScreenAndCount(kMain, "USERNUM") };
    });
}

void Filtered(benchmark::State& state, bool inOut)
{
    RunRounds(state, [inOut](Page& p) {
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
        const double page = SecondsOf([&] { p.engine->ApplyUserListFilter(); }) + p.Paint();
        return Round { page,
            p.BareScreenAndCount(kMain
                    + (inOut ? " AND USER_6 = 'IN' COLLATE BINARY"
                             : " AND DEPT = 'Dept3' COLLATE TALVEX_CASEBLIND"),
                "LASTNAME, FIRSTNAME, MI") };
    });
}

void BM_WhosIn(benchmark::State& state) { Filtered(state, true); }
void BM_Department(benchmark::State& state) { Filtered(state, false); }

void BM_JumpToLast(benchmark::State& state)
{
    RunRounds(state, [](Page& p) {
        p.users->RzDBUsersGridKeyDown(Qt::Key_Home, Qt::NoModifier);
        p.form->RzDBUsersGrid->grab();
        const double page = SecondsOf([&] {
            p.users->RzDBUsersGridKeyDown(Qt::Key_End, Qt::NoModifier);
            p.form->RzDBUsersGrid->grab();
        });
        return Round { page,
            p.Bare(QString("SELECT %1 FROM %2 WHERE __deleted = 0 AND %3 ORDER BY LASTNAME DESC, FIRSTNAME DESC, MI DESC "
                           "LIMIT %4")
                       .arg(kColumns, p.dm->AplCrdUsr.SqlTableName(), kMain)
                       .arg(p.screen)) };
    });
}

void BM_Scroll(benchmark::State& state)
{
    Page& p = Shared();
    QAbstractItemModel& model = *p.form->RzDBUsersGrid->model();
    for (auto _ : state) {
        p.users->RzDBUsersGridKeyDown(Qt::Key_Home, Qt::NoModifier);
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

// Each benchmark starts from the reset page, after one round left out of its figures.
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
