// Adding a full bus of found readers at the end of a discovery job: 223 NEWRDRS rows, OK in the
// found-readers dialog, and each reader's READERS, RDRCFG and two USRGRPRDR rows written, the site tree
// built again.
//   ReaderAdding/Ok       btnTableViewClick through OK: readers per second, and "rows_per_second" for the
//                         892 rows it writes
//   ReaderAdding/Appends  the same 892 rows appended straight through the table API, the floor of the above
// "ok_vs_appends" in the Ok run is the time ratio of the adding to the plain appends, measured in the same
// iteration.
#include "comm/QtEngineHost.h"
#include "comm/TQVProtocolForm.h"
#include "data/DataModule.h"
#include "explorer/ExplForm.h"
#include "explorer/ReadersForm.h"
#include "mainwin/MainForm.h"
#include "services/NeighbourServices.h"
#include "services/SiteTreeNodes.h"
#include "texts/LangStrings.h"

#include "platform/ads/Connection.h"
#include "platform/ads/Dictionary.h"
#include "platform/ads/Statement.h"
#include "platform/ads/Table.h"
#include "support/BenchmarkMain.h"
#include "support/OpenDataModule.h"
#include "support/Stopwatch.h"

#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// Each Reset puts this many found readers into NEWRDRS, numbered as nodes 1 to 223, and BM_Ok
// checks that READERS holds exactly this many after OK.
constexpr int Readers = 223;
// One READERS, one RDRCFG and two USRGRPRDR rows for each reader, as Appends writes them: 223 × 4
// = 892 rows behind both "rows_per_second" counters.
constexpr int RowsPerReader = 4;
constexpr char Location[] = "Main";

// One database folder, data module, engine, main form and explorer, shared by both benchmarks
// through Shared. It is freed by main's finish step while the application object still stands.
struct Site {
    QTemporaryDir folder;
    std::unique_ptr<TDM> dm;
    comm::QtEngineHost host;
    std::unique_ptr<comm::TQVProtocolForm> engine;
    std::unique_ptr<TQVMainForm> form;
    std::unique_ptr<TQVExplForm> explorer;

    Site()
    {
        // The global DM points at this module for as long as the site lives; the destructor clears
        // it only after the forms and the engine are gone.
        dm = OpenDataModule(folder.path());
        DM = dm.get();
        engine = std::make_unique<comm::TQVProtocolForm>(host);
        form = std::make_unique<TQVMainForm>();
        form->ExpPriv = form->UserPriv = form->TransPriv = form->MiscPriv = PrivFull;
        explorer = std::make_unique<TQVExplForm>(*form, engine.get());
        // The explorer becomes both the neighbour and the receiver of replies; the destructor
        // resets Neighbours to a default object so neither pointer outlives the explorer.
        Neighbours.Explorer = explorer.get();
        Neighbours.ExplorerReplies = explorer.get();
        for (const char* table : { "LOCATIONS.DBF", "GROUPS.DBF" })
            ads::TAdsTable(dm->TalvexConnection, table).Open();
        Run(dm->TalvexConnection, "INSERT INTO LOCATIONS (LOCATION) VALUES (?)", { Location });
        // The 'Line' group is connected and has COM_HANDEL 1, the same group and handle that Reset
        // writes into every NEWRDRS row and that DiscoveryGroup names below.
        Run(dm->TalvexConnection,
            "INSERT INTO GROUPS (GROUP_ID, LOCATION, GRP_NODE, CONNECTED, COM_HANDEL) "
            "VALUES ('Line', ?, 0, 1, 1)",
            { Location });
        // The indexes are set first, then the tree is built, and only then is the location node
        // looked up, since FindLocationNode searches the built tree.
        explorer->SetExplorerTableIndexes();
        form->BuildExplorerTree();
        ConnectedLocationNode = explorer->FindLocationNode(Location);
        explorer->LocationFilter = Location;
        explorer->DiscoveryPort = 1;
        explorer->DiscoveryGroup = "Line";
        // Replaces the modal run of the found-readers dialog. It shows the dialog, clicks the
        // button named BitBtn1 and returns the dialog's result, so btnTableViewClick runs through
        // to the end without waiting for input.
        explorer->ExecReadersDialog = [](TfrmReaders& dialog) {
            dialog.show();
            dialog.findChild<QPushButton*>("BitBtn1")->click();
            return dialog.result();
        };
    }
    // Teardown runs in reverse of construction. The explorer goes before the form it was built on,
    // the global node pointers are cleared, and the engine goes before the member destructors free
    // host, dm and the folder.
    ~Site()
    {
        explorer.reset();
        form.reset();
        Neighbours = TNeighbourServices();
        ConnectedLocationNode = SelectedLocationNode = SelectedTreeNode = ListColumnsNode = nullptr;
        engine.reset();
        DM = nullptr;
    }

    // Binds every value as text at 1-based positions. For example, { Location } binds "Main" to
    // the single ? of the statement.
    static void Run(ads::TAdsConnection& db, const char* sql, const QVariantList& values)
    {
        ads::Statement statement(db, sql);
        for (int i = 0; i < values.size(); ++i)
            statement.BindText(i + 1, values[i].toString());
        statement.Execute();
    }

    // The site without readers, and NEWRDRS as a discovery job leaves it after a full bus answered.
    void Reset()
    {
        ads::TAdsConnection& db = dm->TalvexConnection;
        // Each table is opened once before the statements below write to it.
        for (const char* table : { "READERS.DBF", "RDRCFG.DBF", "USRGRPRDR.DBF", "NEWRDRS.DBF" })
            ads::TAdsTable(db, table).Open();
        // All four deletes and the 223 inserts commit together, so every iteration starts from the
        // same empty site with a full NEWRDRS.
        ads::TAdsTransaction transaction(db);
        for (const char* sql :
            { "DELETE FROM READERS", "DELETE FROM RDRCFG", "DELETE FROM USRGRPRDR", "DELETE FROM NEWRDRS" })
            ads::Statement(db, sql).Execute();
        // Every found reader shares the same type, number, revision, comm state, group and handle;
        // only the four bound columns vary.
        ads::Statement found(db,
            "INSERT INTO NEWRDRS (NODE_ID, READER_ID, SERIAL_NUM, LOCATION, RDR_TYPE, RDR_NUM, SW_REV, "
            "COMM_OK, GROUP_ID, "
            "COM_HANDEL) VALUES (?, ?, ?, ?, 4, 0, 300, 1, 'Line', 1)");
        for (int node = 1; node <= Readers; ++node) {
            found.BindInt(1, node);
            // Names are zero-padded to three digits, so node 7 gives "Reader 007" and node 223
            // gives "Reader 223", and text order follows node order.
            found.BindText(2, QString("Reader %1").arg(node, 3, 10, QChar('0')));
            found.BindText(3, QString("SN%1").arg(node));
            found.BindText(4, Location);
            found.Execute();
        }
        transaction.Commit();
        // The data module's own cursors are refreshed after the commit, so they see the rewritten
        // tables.
        for (ads::TAdsTable* table : { &dm->ApllReaders, &dm->apllRdrCfg, &dm->apllUsrGrpRdr })
            table->Refresh();
    }

    // The plain floor for OK. It uses its own cursors, one Append/Post per row, and no
    // transaction. The rows stay until the next Reset, which is why BM_Ok resets again before
    // timing OK.
    void Appends()
    {
        ads::TAdsConnection& db = dm->TalvexConnection;
        ads::TAdsTable readers(db, "READERS.DBF"), configurations(db, "RDRCFG.DBF"),
            memberships(db, "USRGRPRDR.DBF");
        for (ads::TAdsTable* table : { &readers, &configurations, &memberships })
            table->Open();
        for (int node = 1; node <= Readers; ++node) {
            const QString name = QString("Plain %1").arg(node);
            readers.Append();
            readers.FieldByName("READER_ID").SetString(name);
            readers.FieldByName("NODE_ID").SetInteger(node);
            readers.FieldByName("LOCATION").SetString(Location);
            readers.FieldByName("SERIAL_NUM").SetString(QString("SN%1").arg(node));
            readers.Post();
            configurations.Append();
            configurations.FieldByName("READER_ID").SetString(name);
            configurations.FieldByName("NODE_ID").SetInteger(node);
            configurations.FieldByName("NEED_CFG").SetBool(true);
            configurations.Post();
            // Two membership rows per reader, with TIME_ZONE 0 and 1.
            for (int zone = 0; zone < 2; ++zone) {
                memberships.Append();
                memberships.FieldByName("READER_ID").SetString(name);
                memberships.FieldByName("NODE_ID").SetInteger(node);
                memberships.FieldByName("TIME_ZONE").SetInteger(zone);
                memberships.Post();
            }
        }
    }
};

std::unique_ptr<Site> site;

// The site is built on the first call only, so whichever benchmark runs second reuses the one the
// first built.
Site& Shared()
{
    if (!site)
        site = std::make_unique<Site>();
    return *site;
}

using bench::SecondsOf;

// Only btnTableViewClick falls inside the library's timing. Reset, the separately stopwatched
// Appends and the count check all run while timing is paused.
void BM_Ok(benchmark::State& state)
{
    Site& s = Shared();
    double okTime = 0, appendTime = 0;
    for (auto _ : state) {
        state.PauseTiming();
        s.Reset();
        appendTime += SecondsOf([&] { s.Appends(); });
        s.Reset();
        state.ResumeTiming();
        okTime += SecondsOf([&] { s.explorer->btnTableViewClick(); });
        state.PauseTiming();
        // A fresh cursor counts READERS after OK. If the count is anything but 223, the run is
        // marked as an error.
        ads::TAdsTable readers(s.dm->TalvexConnection, "READERS.DBF");
        readers.Open();
        if (readers.RecordCount() != Readers)
            state.SkipWithError("not every found reader was added");
        state.ResumeTiming();
    }
    // With 5 iterations, 1115 readers and 4460 rows are reported, each divided by the measured
    // time as a rate.
    state.SetItemsProcessed(state.iterations() * Readers);
    state.counters["rows_per_second"] = benchmark::Counter(
        double(state.iterations() * Readers * RowsPerReader), benchmark::Counter::kIsRate);
    // The ratio of the summed times over all iterations; for example, 2.0 s of OK against 0.5 s of
    // appends gives 4.0.
    state.counters["ok_vs_appends"] = okTime / appendTime;
}

void BM_Appends(benchmark::State& state)
{
    Site& s = Shared();
    for (auto _ : state) {
        state.PauseTiming();
        s.Reset();
        state.ResumeTiming();
        s.Appends();
    }
    state.SetItemsProcessed(state.iterations() * Readers);
    state.counters["rows_per_second"] = benchmark::Counter(
        double(state.iterations() * Readers * RowsPerReader), benchmark::Counter::kIsRate);
}

} // namespace

// Five fixed iterations on the wall clock, so time spent in the event loop and dialog counts along
// with computation.
BENCHMARK(BM_Ok)->Name("ReaderAdding/Ok")->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_Appends)->Name("ReaderAdding/Appends")->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

int main(int argc, char** argv)
{
    // The finish step frees the site before the QApplication is destroyed.
    return bench::RunBenchmarks<QApplication>(argc, argv, {}, [] { site.reset(); });
}
