// The contents list in report style over a large site: 2,000 locations, and one connection group of 223
// readers.
//   ContentsList/Root          FillListView of the root: one row per location with its LOCATIONS lookup
//   ContentsList/RootLookups   the same 2,000 FindLocationRecord lookups alone
//   ContentsList/Group         FillListView of the connection group: one row per reader with its lookup
//   ContentsList/GroupLookups  the same 223 FindReaderByNode lookups alone
// Each reports rows per second; "fill_vs_lookups" in the Root and Group runs is the time ratio of the fill
// to its lookups alone, measured in the same iteration.
#include "explorer/ExplForm.h"
#include "mainwin/MainForm.h"
#include "services/NeighbourServices.h"
#include "services/SiteTreeNodes.h"

#include "platform/ads/Connection.h"
#include "platform/ads/Statement.h"
#include "platform/ads/Table.h"
#include "support/BenchmarkMain.h"
#include "support/ExplorerSite.h"
#include "support/Stopwatch.h"

#include <QApplication>
#include <QTreeWidget>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// Fill gives each of the 2,000 locations one LOCATIONS row and one GROUPS row named Line, so the
// root list has 2,000 rows. All 223 readers go into location 0's Line group, which is the one node
// the Group runs fill.
constexpr int Locations = 2000;
constexpr int GroupReaders = 223;

// The base class is built with Fill as its database filler. The constructor then builds the
// explorer tree, switches the view to the list, and keeps location 0's connection-group node for
// the Group runs.
struct Site : bench::ExplorerSite {
    QTreeWidgetItem* group = nullptr;

    Site()
        : ExplorerSite(Fill)
    {
        // The global reply hook points at this explorer for as long as the Site lives; the
        // destructor sets it back to null.
        Neighbours.ExplorerReplies = explorer.get();
        form->BuildExplorerTree();
        form->ListButtonClick();
        // Readers walked by GroupLookups are this node's children, so its childCount is the 223
        // rows the group fill lists.
        group = explorer->FindLocationChildNode("Line", ConnectionGroupNodeKind, LocationName(0));
    }
    ~Site()
    {
        Neighbours.ExplorerReplies = nullptr;
        // Clearing these globals keeps them from pointing at tree items that are freed with the
        // form.
        ConnectedLocationNode = SelectedLocationNode = SelectedTreeNode = ListColumnsNode = nullptr;
    }

    // The number is padded to four digits, so 7 gives "Location 0007" and every name from 0 to
    // 1999 has the same width.
    static QString LocationName(int l) { return QString("Location %1").arg(l, 4, 10, QChar('0')); }

    static void Fill(ads::TAdsConnection& db)
    {
        // Opening each table once makes the program create it before the inserts name it.
        for (const char* table : { "LOCATIONS.DBF", "GROUPS.DBF", "READERS.DBF" })
            ads::TAdsTable(db, table).Open();
        // One transaction covers all 4,223 inserts, committed at the end.
        ads::TAdsTransaction transaction(db);
        ads::Statement location(db, "INSERT INTO LOCATIONS (LOCATION, CONNECTED, AUTO_LOGIN) VALUES (?, 0, 1)");
        ads::Statement group(db, "INSERT INTO GROUPS (GROUP_ID, LOCATION, GRP_NODE, CONNECTED) VALUES ('Line', ?, 0, 0)");
        ads::Statement reader(db,
            "INSERT INTO READERS (READER_ID, NODE_ID, LOCATION, GROUP_ID, RDR_IMG, COMM_OK, PC_LOGIN, SERIAL_NUM) "
            "VALUES (?, ?, ?, 'Line', 10, 1, ?, ?)");
        for (int l = 0; l < Locations; ++l) {
            location.BindText(1, LocationName(l));
            location.Execute();
            group.BindText(1, LocationName(l));
            group.Execute();
        }
        for (int r = 1; r <= GroupReaders; ++r) {
            reader.BindText(1, QString("Reader %1").arg(r, 3, 10, QChar('0')));
            reader.BindInt(2, r);
            reader.BindText(3, LocationName(0));
            // PC_LOGIN is 1 for every third reader: for r = 3 the row is "Reader 003", node 3,
            // PC_LOGIN 1, serial "S-3".
            reader.BindInt(4, r % 3 == 0);
            reader.BindText(5, QString("S-%1").arg(r));
            reader.Execute();
        }
        transaction.Commit();
    }
};

// Shared makes the site on first use, and main's teardown callback resets it.
std::unique_ptr<Site> site;

Site& Shared()
{
    if (!site)
        site = std::make_unique<Site>();
    return *site;
}

void FillRoot()
{
    Site& s = Shared();
    // Both globals are reset before every fill, so each timed fill starts from the same selection
    // whatever the earlier run left.
    SelectedLocationNode = nullptr;
    ListColumnsNode = nullptr;
    s.explorer->FillListView(s.form->QVTreeView->topLevelItem(0));
}

void RootLookups()
{
    Site& s = Shared();
    int found = 0;
    for (int l = 0; l < Locations; ++l)
        found += s.explorer->FindLocationRecord(Site::LocationName(l));
    benchmark::DoNotOptimize(found);
}

void FillGroup()
{
    Site& s = Shared();
    // The group fill runs with its parent location, location 0, as the selected location.
    SelectedLocationNode = s.group->parent();
    ListColumnsNode = nullptr;
    s.explorer->FillListView(s.group);
}

void GroupLookups()
{
    Site& s = Shared();
    int found = 0;
    for (int i = 0; i < s.group->childCount(); ++i) {
        QTreeWidgetItem* reader = s.group->child(i);
        // Only the low byte of the item's data value is passed as the node number.
        found += s.explorer->FindReaderByNode(reader->text(0), Site::LocationName(0), NodeDataValue(reader) & 0xFF);
    }
    benchmark::DoNotOptimize(found);
}

// Shared runs first so that building the site is outside every iteration. Lookups are timed on
// their own stopwatch while the framework's timing is paused, so the reported time is the fill
// alone. The ratio compares the fill with those lookups taken in the same iteration.
void Run(benchmark::State& state, void (*fill)(), void (*lookups)(), int rows)
{
    Shared();
    double fillTime = 0, lookupTime = 0;
    for (auto _ : state) {
        if (lookups) {
            state.PauseTiming();
            lookupTime += bench::SecondsOf(lookups);
            state.ResumeTiming();
        }
        fillTime += bench::SecondsOf(fill);
    }
    // Items are rows times iterations: Root at 5 iterations reports 10,000 rows.
    state.SetItemsProcessed(state.iterations() * rows);
    // The bare-lookup runs pass no lookups, so they report no ratio.
    if (lookups)
        state.counters["fill_vs_lookups"] = fillTime / lookupTime;
}

void BM_Root(benchmark::State& state)
{
    Run(state, FillRoot, RootLookups, Locations);
}
void BM_RootLookups(benchmark::State& state)
{
    Run(state, RootLookups, nullptr, Locations);
}
void BM_Group(benchmark::State& state)
{
    Run(state, FillGroup, GroupLookups, GroupReaders);
}
void BM_GroupLookups(benchmark::State& state)
{
    Run(state, GroupLookups, nullptr, GroupReaders);
}

} // namespace

BENCHMARK(BM_Root)->Name("ContentsList/Root")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RootLookups)->Name("ContentsList/RootLookups")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Group)->Name("ContentsList/Group")->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_GroupLookups)->Name("ContentsList/GroupLookups")->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char** argv)
{
    return bench::RunBenchmarks<QApplication>(argc, argv, {}, [] { site.reset(); });
}
