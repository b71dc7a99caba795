// The site tree over a large site: 50, 100, 200 and 400 locations of 100 readers each, every reader in its
// location's connection group and in an access group. The time per location stays the same as the site grows.
//   SiteTree/Build        TQVMainForm::BuildExplorerTree with the explorer's reader-node builders
//   SiteTree/BareQuery    one sqlite3 pass over the same rows (locations, groups, readers, access groups and
//                         their members) in the tree's order, reading the values the build reads
//   SiteTree/BuildVsBare  both in turn each iteration; "build_vs_bare" is the time ratio
#include "data/DataModule.h"
#include "explorer/ExplForm.h"
#include "mainwin/MainForm.h"
#include "services/SiteTreeNodes.h"

#include "platform/ads/Connection.h"
#include "platform/ads/SqliteBackend.h"
#include "platform/ads/Statement.h"
#include "platform/ads/Table.h"
#include "support/BenchmarkMain.h"
#include "support/ExplorerSite.h"
#include "support/Stopwatch.h"

#include <QApplication>
#include <QTreeWidget>
#include <benchmark/benchmark.h>
#include <memory>
#include <sqlite3.h>

namespace {

constexpr int ReadersPerLocation = 100;

struct Site : bench::ExplorerSite {
    explicit Site(int locations)
        : ExplorerSite([locations](ads::TAdsConnection& db) { Fill(db, locations); })
        , Locations(locations)
    {
        form->DSFunctionOn = true;
    }

    const int Locations;

    static void Fill(ads::TAdsConnection& db, int locations)
    {
        // Opening a table creates it from the dictionary.
        for (const char* table : { "LOCATIONS.DBF", "GROUPS.DBF", "USRGROUPS.DBF", "READERS.DBF", "USRGRPRDR.DBF" })
            ads::TAdsTable(db, table).Open();
        ads::TAdsTransaction transaction(db);
        ads::Statement location(db, "INSERT INTO LOCATIONS (LOCATION, CONNECTED) VALUES (?, 0)");
        ads::Statement group(db, "INSERT INTO GROUPS (GROUP_ID, LOCATION, GRP_NODE, CONNECTED) VALUES (?, ?, ?, 0)");
        ads::Statement access(db, "INSERT INTO USRGROUPS (GROUP_ID, LOCATION) VALUES (?, ?)");
        ads::Statement reader(db,
            "INSERT INTO READERS (READER_ID, NODE_ID, LOCATION, GROUP_ID, RDR_IMG, COMM_OK, PC_LOGIN) VALUES (?, ?, ?, "
            "'Line', 10, ?, ?)");
        ads::Statement member(db, "INSERT INTO USRGRPRDR (READER_ID, NODE_ID, GROUP_ID, LOCATION) VALUES (?, ?, 'Staff', ?)");
        for (int l = 0; l < locations; ++l) {
            const QString name = QString("Location %1").arg(l, 3, 10, QChar('0'));
            location.BindText(1, name);
            location.Execute();
            for (const auto& [groupName, number] : { std::pair { "Line", 0 }, { "IN Readers", 224 }, { "OUT Readers", 225 } }) {
                group.BindText(1, groupName);
                group.BindText(2, name);
                group.BindInt(3, number);
                group.Execute();
            }
            access.BindText(1, "Staff");
            access.BindText(2, name);
            access.Execute();
            for (int r = 1; r <= ReadersPerLocation; ++r) {
                const QString readerName = QString("Reader %1").arg(r, 3, 10, QChar('0'));
                reader.BindText(1, readerName);
                reader.BindInt(2, r);
                reader.BindText(3, name);
                reader.BindInt(4, r % 7 != 0);
                reader.BindInt(5, r % 3 == 0);
                reader.Execute();
                member.BindText(1, readerName);
                member.BindInt(2, r);
                member.BindText(3, name);
                member.Execute();
            }
        }
        transaction.Commit();
    }
};

// Built on first use for its size and freed before the application object goes (or the next size comes).
std::unique_ptr<Site> site;

Site& Shared(int locations)
{
    if (!site || site->Locations != locations) {
        if (site)
            DM = nullptr;
        site.reset();
        site = std::make_unique<Site>(locations);
    }
    return *site;
}

void Build()
{
    site->form->BuildExplorerTree();
}

qint64 Rows(sqlite3* db, const char* sql, int columns)
{
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    qint64 sum = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW)
        for (int c = 0; c < columns; ++c)
            sum += sqlite3_column_type(stmt, c) == SQLITE_TEXT ? sqlite3_column_bytes(stmt, c) : sqlite3_column_int(stmt, c);
    sqlite3_finalize(stmt);
    return sum;
}

// The rows the build reads, in its orders, without cursors or tree nodes.
qint64 BareQuery()
{
    sqlite3* db = ads::SqliteHandle(site->dm->TalvexConnection);
    return Rows(db, "SELECT LOCATION, CONNECTED, CONNECT_BY FROM LOCATIONS WHERE __deleted = 0 ORDER BY LOCATION", 3)
        + Rows(db, "SELECT GROUP_ID, LOCATION, GRP_NODE, CONNECTED FROM GROUPS WHERE __deleted = 0 ORDER BY LOCATION, GROUP_ID", 4)
        + Rows(db, "SELECT GROUP_ID, LOCATION FROM USRGROUPS WHERE __deleted = 0 ORDER BY LOCATION, GROUP_ID", 2)
        + Rows(db,
            "SELECT READER_ID, NODE_ID, RDR_IMG, COMM_OK, PC_LOGIN FROM READERS WHERE __deleted = 0 ORDER BY LOCATION, "
            "READER_ID",
            5)
        + Rows(db,
            "SELECT m.READER_ID, m.NODE_ID, r.RDR_IMG, r.COMM_OK, r.PC_LOGIN FROM USRGRPRDR m JOIN READERS r ON "
            "r.LOCATION = m.LOCATION AND r.NODE_ID = m.NODE_ID AND r.READER_ID = m.READER_ID WHERE m.__deleted = 0 "
            "ORDER BY m.LOCATION, m.GROUP_ID, m.READER_ID",
            5);
}

void BM_Build(benchmark::State& state)
{
    const int locations = static_cast<int>(state.range(0));
    Shared(locations);
    for (auto _ : state)
        Build();
    state.counters["nodes"] = locations * (2 * ReadersPerLocation + 11);
}

void BM_Bare(benchmark::State& state)
{
    Shared(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(BareQuery());
}

void BM_BuildVsBare(benchmark::State& state)
{
    const int locations = static_cast<int>(state.range(0));
    Shared(locations);
    double build = 0, bare = 0;
    for (auto _ : state) {
        build += bench::SecondsOf(Build);
        bare += bench::SecondsOf([] { benchmark::DoNotOptimize(BareQuery()); });
    }
    state.counters["build_ms"] = build * 1000 / state.iterations();
    state.counters["bare_ms"] = bare * 1000 / state.iterations();
    state.counters["build_vs_bare"] = bare > 0 ? build / bare : 0;
    state.counters["build_ms_per_location"] = build * 1000 / state.iterations() / locations;
}

// Each size's three in a row, so each site is filled once.
const bool registered = [] {
    for (const int locations : { 50, 100, 200, 400 }) {
        benchmark::RegisterBenchmark("SiteTree/Build", BM_Build)->Arg(locations)->Unit(benchmark::kMillisecond)->Iterations(5);
        benchmark::RegisterBenchmark("SiteTree/BareQuery", BM_Bare)->Arg(locations)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("SiteTree/BuildVsBare", BM_BuildVsBare)
            ->Arg(locations)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(5);
    }
    return true;
}();

} // namespace

int main(int argc, char** argv)
{
    return bench::RunBenchmarks<QApplication>(argc, argv, {}, [] {
        if (site)
            DM = nullptr;
        site.reset();
    });
}
