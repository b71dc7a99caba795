// The Dorvelle panel dialog's card status list: the lines of a 5000-card range read from the panel, with
// the names of a location's 65,535 card holders, against the same 5000 key lookups on the card-holder
// table alone.
// Counters: list_ms, bare_ms, and list_vs_bare, the list's time over the lookups' time.
#include "config/Prop47TqForm.h"
#include "data/LocationFilter.h"

#include "platform/ads/Schema.h"
#include "platform/ads/Table.h"
#include "support/BareRatio.h"
#include "support/BenchmarkMain.h"
#include "support/ProgramDatabase.h"
#include "support/SqliteExec.h"
#include "support/Stopwatch.h"

#include <QApplication>
#include <QLineEdit>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdexcept>
#include <string>

namespace {

constexpr int Holders = 65535;
constexpr int Cards = 5000;
constexpr int FirstCard = 30001;
constexpr char Location[] = "Bench Site";

// The program creates its tables when a cursor first opens them, so the holder table is made here before
// rows go in straight through SQLite, with text trimmed as the program stores it (a padded location would
// match no location filter); the connection is told of the write so its cursors re-read.
void FillHolders(bench::ProgramDatabase& db)
{
    ads::TAdsConnection& connection = db.dm->TalvexConnection;
    ads::EnsureTable(connection, "CARDUS2.DBF");
    sqlite3* handle = ads::SqliteHandle(connection);
    bench::ExecSqlite(connection, "BEGIN");
    sqlite3_stmt* insert = nullptr;
    if (sqlite3_prepare_v2(handle, "INSERT INTO CARDUS2 (USERNUM, LOCATION, FIRSTNAME, LASTNAME) VALUES (?, ?, ?, ?)",
            -1, &insert, nullptr)
        != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(handle));
    for (int card = 1; card <= Holders; ++card) {
        const std::string first = "First" + std::to_string(card);
        const std::string last = "Last" + std::to_string(card);
        sqlite3_bind_int(insert, 1, card);
        sqlite3_bind_text(insert, 2, Location, -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 3, first.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 4, last.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(insert) != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(handle));
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    bench::ExecSqlite(connection, "COMMIT");
    connection.NoteWrite();
}

// The same key lookups alone: each card of the range found by its number on the location's holders.
int LookUpEach(bench::ProgramDatabase& db)
{
    ads::TAdsTable holders(db.dm->TalvexConnection, "Cardus2.dbf");
    holders.Open();
    holders.SetFilter(kLocationFilter, { QString(Location) });
    holders.SetFiltered(true);
    holders.SetIndexName("User");
    int found = 0;
    for (int card = FirstCard; card < FirstCard + Cards; ++card)
        if (holders.FindKey({ card }))
            ++found;
    holders.Close();
    return found;
}

void BM_CardStatusList(benchmark::State& state)
{
    bench::ProgramDatabase db;
    FillHolders(db);
    TProp47TqForm form(Prop47TqLinks {});
    form.LocationName = Location;
    form.DisplayCardStartEdit->setText(QString::number(FirstCard));
    form.DisplayCardEndEdit->setText(QString::number(FirstCard + Cards - 1));
    form.CardZoneFirst = FirstCard;
    form.CardZoneCount = Cards;
    for (int i = 0; i < Cards / 2; ++i)
        form.CardZones[std::size_t(i)] = std::uint8_t(i % 16 | (i + 3) % 16 << 4);
    form.LimitedUseFirst = FirstCard;
    form.LimitedUseCount = 4000;
    for (int i = 0; i < 4000; ++i) {
        form.LimitedUseValues[std::size_t(2 * i)] = std::uint8_t((i % 6) << 1);
        form.LimitedUseValues[std::size_t(2 * i + 1)] = std::uint8_t(i);
    }
    double listSeconds = 0, bareSeconds = 0;
    for (auto _ : state) {
        QStringList lines;
        listSeconds += bench::SecondsOf([&] { lines = form.CardStatusLines(); });
        int found = 0;
        bareSeconds += bench::SecondsOf([&] { found = LookUpEach(db); });
        if (lines.size() != Cards || !lines.last().contains("Last") || found != Cards) {
            state.SkipWithError("the list or the lookups missed cards");
            return;
        }
    }
    bench::ReportAgainstBare(state, "list_ms", "list_vs_bare", listSeconds / double(state.iterations()),
        bareSeconds / double(state.iterations()));
}

BENCHMARK(BM_CardStatusList)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    return bench::RunBenchmarks<QApplication>(argc, argv);
}
