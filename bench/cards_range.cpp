// The card-holder engine on a database of its own:
//   RangeAdd/AddVsBare  a 65,535-card range add into an empty location, and in the same iteration a bare
//                       one-transaction sqlite3 insert of the same rows; "add_vs_bare" is the add's time
//                       over the bare insert's
//   UserList/Filter     over 10^5 card holders in two locations: a location and access-group filter
//                       with the list caption's filtered count and the unfiltered recount; "list_vs_bare"
//                       is its time over two bare COUNT(*) statements of the same conditions
#include "cards/AddUsrBlk.h"
#include "cards/RecordingHost.h"
#include "cards/TagUserForm.h"
#include "data/DataModule.h"

#include "platform/ads/Dictionary.h"
#include "platform/ads/SqliteBackend.h"
#include "support/BenchmarkMain.h"
#include "support/ProgramDatabase.h"
#include "support/SqliteExec.h"
#include "support/Stopwatch.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <benchmark/benchmark.h>
#include <memory>
#include <sqlite3.h>

namespace {

// Last card number of the range add, which runs from 1 to this value; the add counts as complete
// only when the engine's UserCount equals it afterwards.
constexpr int kRangeCards = 65535;
// Number of rows FillList writes; the unfiltered recount in ListFilter must come back equal to
// this.
constexpr int kListHolders = 100000;

// Fixture shared by both benchmarks: a host with full privilege, the card-holder engine it owns,
// and one access group row.
struct Database : bench::ProgramDatabase {
    RecordingHost host;
    std::unique_ptr<TTagUserForm> engine;

    // The privilege is set on the host before the engine is built on it, and the data module keeps
    // a raw pointer to the engine, so the engine must live as long as this struct.
    Database()
    {
        host.state.UserPriv = PrivFull;
        engine = std::make_unique<TTagUserForm>(&host);
        dm->CardChanges = engine.get();
        dm->AplCrdUsr.Open();
        // The single group "Staff" at "Range Site" is the location RangeAdd adds its cards into.
        ads::TAdsTable groups(dm->TalvexConnection, "USRGROUPS.DBF");
        groups.Open();
        groups.Append();
        groups.FieldByName("GROUP_ID").SetString("Staff");
        groups.FieldByName("LOCATION").SetString("Range Site");
        groups.Post();
    }

    void Exec(const char* sql) { bench::ExecSqlite(dm->TalvexConnection, sql); }
};

// Function-local static, built once on first call and then reused, so AddVsBare and ListFilter
// work on one database and ListFilter's FillList wipes whatever AddVsBare left in CARDUS2.
Database& Shared()
{
    static Database database;
    return database;
}

// Baseline for the range add: one prepared statement stepped once per card inside a single
// transaction, writing to "Bare Site" alongside the rows the add just wrote.
void BareInsert(Database& db)
{
    sqlite3* handle = ads::SqliteHandle(db.dm->TalvexConnection);
    db.Exec("BEGIN");
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(handle,
        "INSERT INTO CARDUS2 (USERNUM, USRGRP_ID, LOCATION, BADGE_TPL) VALUES (?, 'Staff', 'Bare Site', 'default template')",
        -1, &insert, nullptr);
    for (int card = 1; card <= kRangeCards; ++card) {
        sqlite3_bind_int(insert, 1, card);
        sqlite3_step(insert);
        // Reset lets the same statement run again with the next card number bound.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    db.Exec("COMMIT");
}

void RangeAdd(Database& db)
{
    // Stands in for the user at the range dialog: fills 1 to kRangeCards and accepts, so
    // AddUserRange proceeds without waiting on input.
    db.engine->ExecRangeDialog = [](TfrmAddUsrBlk& dialog) {
        dialog.ProgStartEdit->setText("1");
        dialog.ProgEndEdit->setText(QString::number(kRangeCards));
        dialog.accept();
        return dialog.result();
    };
    db.engine->AddUserRange("Range Site");
}

void AddVsBare(benchmark::State& state)
{
    Database& db = Shared();
    double addSeconds = 0, bareSeconds = 0;
    for (auto _ : state) {
        // The wipe runs outside the library's timing; it removes both the add's rows and the
        // previous bare rows, so each add starts on an empty table.
        state.PauseTiming();
        db.Exec("DELETE FROM CARDUS2");
        state.ResumeTiming();
        addSeconds += bench::SecondsOf([&] { RangeAdd(db); });
        // Read before the bare insert runs, so only the add's own count is checked.
        const bool everyCard = db.engine->UserCount == kRangeCards;
        bareSeconds += bench::SecondsOf([&] { BareInsert(db); });
        if (!everyCard) {
            state.SkipWithError("the add did not add every card");
            break;
        }
    }
    // Sums over iterations turned into per-iteration milliseconds, e.g. 1.5 s over 3 iterations
    // gives 500; add_vs_bare is the ratio of the two sums.
    state.counters["add_ms"] = 1000 * addSeconds / double(state.iterations());
    state.counters["bare_ms"] = 1000 * bareSeconds / double(state.iterations());
    state.counters["add_vs_bare"] = addSeconds / bareSeconds;
}

void FillList(Database& db)
{
    db.Exec("DELETE FROM CARDUS2");
    sqlite3* handle = ads::SqliteHandle(db.dm->TalvexConnection);
    db.Exec("BEGIN");
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(handle, "INSERT INTO CARDUS2 (USERNUM, USRGRP_ID, LOCATION, LASTNAME) VALUES (?, ?, ?, ?)", -1,
        &insert, nullptr);
    for (int i = 0; i < kListHolders; ++i) {
        // Card numbers wrap, so i = 65535 gets number 1 again and numbers are not unique across
        // the 100000 rows.
        sqlite3_bind_int(insert, 1, i % 65535 + 1);
        // Two rows in three are Staff; with odd i being North, North and Staff holds for i = 1 or
        // 5 mod 6, which is 33333 rows.
        sqlite3_bind_text(insert, 2, i % 3 ? "Staff" : "Guests", -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 3, i % 2 ? "North" : "South", -1, SQLITE_STATIC);
        const std::string name = "Name" + std::to_string(i);
        // TRANSIENT because name is destroyed at the end of each pass, unlike the static literals
        // bound above.
        sqlite3_bind_text(insert, 4, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    db.Exec("COMMIT");
}

// Returns the filtered count plus the total, 33333 + 100000 = 133333 on FillList's data; a
// statement that yields no row adds nothing.
qint64 BareCounts(Database& db)
{
    qint64 total = 0;
    for (const char* sql : { "SELECT COUNT(*) FROM CARDUS2 WHERE __deleted = 0 AND UPPER(LOCATION) = 'NORTH' "
                             "AND UPPER(USRGRP_ID) = 'STAFF'",
             "SELECT COUNT(*) FROM CARDUS2 WHERE __deleted = 0" }) {
        sqlite3_stmt* count = nullptr;
        sqlite3_prepare_v2(ads::SqliteHandle(db.dm->TalvexConnection), sql, -1, &count, nullptr);
        if (sqlite3_step(count) == SQLITE_ROW)
            total += sqlite3_column_int64(count, 0);
        sqlite3_finalize(count);
    }
    return total;
}

void ListFilter(benchmark::State& state)
{
    Database& db = Shared();
    // Filling and setting the index happen once, before the loop, and are not timed.
    FillList(db);
    db.dm->AplCrdUsr.SetIndexName("Name");
    double listSeconds = 0, bareSeconds = 0;
    for (auto _ : state) {
        listSeconds += bench::SecondsOf([&] {
            db.engine->SelectUserListLocation("North", "Staff"); // filter and the caption's filtered count
            // Cleared to -1 so the check below passes only if RefreshUserCount wrote the count
            // afresh in this iteration.
            db.engine->UserCount = -1;
            db.engine->RefreshUserCount(); // the unfiltered count, and the filtered one again
        });
        // DoNotOptimize keeps the returned total in use so the counting cannot be dropped.
        bareSeconds += bench::SecondsOf([&] { benchmark::DoNotOptimize(BareCounts(db)); });
        if (db.engine->UserCount != kListHolders) {
            state.SkipWithError("wrong unfiltered count");
            break;
        }
    }
    state.counters["list_ms"] = 1000 * listSeconds / double(state.iterations());
    state.counters["list_vs_bare"] = listSeconds / bareSeconds;
}

} // namespace

// Fixed iteration counts: each range add writes 65535 rows, so only 3 runs.
BENCHMARK(AddVsBare)->Name("RangeAdd/AddVsBare")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ListFilter)->Name("UserList/Filter")->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char** argv)
{
    // The callback builds the shared database through Shared(), so its construction does not fall
    // inside a benchmark.
    return bench::RunBenchmarks<QApplication>(argc, argv, [] { Shared(); });
}
