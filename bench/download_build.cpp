// The download list build and the answer-table upkeep on a database of 10^5 card holders, 65,535 of
// them in the sent location (access group with three readers):
//   Build/Local       the engine's own build; "local_vs_bare" is its time over one bare
//                     INSERT ... SELECT of the same rows into a table of the same columns without
//                     indexes, in the same iteration; "local_vs_indexed" over the same INSERT ... SELECT
//                     into a table of the download list's own layout, its three indexes included
//   Build/Server      the procedure BuildDownload through the procedure host; "server_vs_bare" and
//                     "server_vs_indexed" likewise
//   Upkeep/<rows>     one card holder's upkeep with a send archive of <rows> rows; flat in <rows>
#include "cards/RecordingHost.h"
#include "cards/TagUserForm.h"
#include "data/DataModule.h"
#include "data/DownloadLists.h"
#include "services/SiteTreeNodes.h"

#include "platform/ads/Dictionary.h"
#include "platform/ads/ProcedureLibraryHost.h"
#include "platform/ads/Query.h"
#include "platform/ads/Schema.h"
#include "support/BenchmarkMain.h"
#include "support/OpenDataModule.h"
#include "support/SqliteExec.h"
#include "support/Stopwatch.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTreeWidgetItem>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int kHolders = 100000;
constexpr int kLocationHolders = 65535;

struct Database {
    QTemporaryDir folder;
    TDM dm;
    RecordingHost host;
    std::unique_ptr<TTagUserForm> engine;
    QTreeWidgetItem node;

    Database()
    {
        OpenDataModule(dm, folder.path());
        dm.AdsConnectProc.Connect();
        dm.InstallProcedureHost({ TALVEX_PROCS_DIR });
        DM = &dm;
        engine = std::make_unique<TTagUserForm>(&host);
        dm.CardChanges = engine.get();
        for (const char* table :
            { "LOCATIONS.DBF", "READERS.DBF", "USRGRPRDR.DBF", "CARDUS2.DBF", "DOWNLOAD.DBF" })
            ads::EnsureTable(dm.TalvexConnection, table);
        node.setText(0, "Main");
        ConnectedLocationNode = &node;
        Exec("INSERT INTO LOCATIONS (LOCATION, SENDCOK) VALUES ('Main', '')");
        const char* readers[][3] = { { "Door", "1", "2" }, { "Gate", "2", "3" }, { "Dock", "5", "4" } };
        for (const auto& r : readers) {
            Exec(QString("INSERT INTO READERS (LOCATION, READER_ID, NODE_ID, GROUP_ID, COM_HANDEL, COMM_OK) "
                         "VALUES ('Main', '%1', %2, 'Link A', 3, 1)")
                     .arg(r[0], r[1])
                     .toUtf8());
            Exec(QString("INSERT INTO USRGRPRDR (LOCATION, GROUP_ID, READER_ID, NODE_ID, TIME_ZONE) "
                         "VALUES ('Main', 'Staff', '%1', %2, %3)")
                     .arg(r[0], r[1], r[2])
                     .toUtf8());
        }
        Exec(QString("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                     "INSERT INTO CARDUS2 (USERNUM, LOCATION, USRGRP_ID) "
                     "SELECT i, CASE WHEN i <= %2 THEN 'Main' ELSE 'Other' END, 'Staff' FROM n")
                 .arg(kHolders)
                 .arg(kLocationHolders)
                 .toUtf8());
        Exec("CREATE TABLE BARE AS SELECT * FROM DOWNLOAD WHERE 0");
        const auto list = dm.TalvexConnection.Dictionary().TableDefinition("DOWNLOAD.DBF");
        ads::CreateTable(dm.TalvexConnection, "BARE_INDEXED", list->fields, list->indexes);
    }

    void Exec(const QByteArray& sql) { bench::ExecSqlite(dm.TalvexConnection, sql.constData()); }

    // Apart, so that a profile tells the two floors apart.
    [[gnu::noinline]] double UnindexedSeconds() { return BareSeconds("BARE"); }
    [[gnu::noinline]] double IndexedSeconds() { return BareSeconds("BARE_INDEXED"); }

    // One INSERT ... SELECT of the download rows into an emptied table.
    double BareSeconds(const char* table)
    {
        Exec(QByteArray("DELETE FROM ") + table);
        const auto start = bench::Clock::now();
        Exec(QByteArray("BEGIN; INSERT INTO ") + table
            + " (NODE_ID, USERNUM, TIME_ZONE, COM_HANDEL, CONN_GROUP) "
              "SELECT g.NODE_ID, h.USERNUM, g.TIME_ZONE, r.COM_HANDEL, r.GROUP_ID FROM CARDUS2 h "
              "JOIN USRGRPRDR g ON g.GROUP_ID = h.USRGRP_ID COLLATE BINARY AND g.LOCATION = 'Main' "
              "JOIN READERS r ON r.LOCATION = g.LOCATION AND r.READER_ID = g.READER_ID "
              "WHERE h.LOCATION = 'Main' AND h.USERNUM <> 0; COMMIT");
        return bench::SecondsSince(start);
    }
};

// Made on first use and ended before the application object: its card-holder engine may not outlive it.
std::unique_ptr<Database> shared;

Database& Shared()
{
    if (!shared)
        shared = std::make_unique<Database>();
    return *shared;
}

template <typename Build> void RunBuild(benchmark::State& state, const char* path, Build build)
{
    Database& db = Shared();
    double built = 0, bare = 0, indexed = 0;
    for (auto _ : state) {
        const auto start = bench::Clock::now();
        build(db);
        const double seconds = bench::SecondsSince(start);
        state.SetIterationTime(seconds);
        built += seconds;
        bare += db.UnindexedSeconds();
        indexed += db.IndexedSeconds();
    }
    state.counters[std::string(path) + "_vs_bare"] = built / bare;
    state.counters[std::string(path) + "_vs_indexed"] = built / indexed;
}

void BuildLocal(benchmark::State& state)
{
    RunBuild(state, "local", [](Database& db) {
        db.engine->CardSendAbortFlag = false;
        if (!db.engine->BuildDownloadLocal() || db.engine->CardSendAbortFlag)
            throw std::runtime_error("the local build failed");
    });
}
BENCHMARK(BuildLocal)->Name("Build/Local")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BuildServer(benchmark::State& state)
{
    RunBuild(state, "server", [](Database& db) {
        db.dm.apllDownload.Close();
        ads::TAdsQuery procedure(db.dm.AdsConnectProc, "EXECUTE PROCEDURE BuildDownload(?)");
        procedure.SetParams({ "Main" });
        procedure.Open();
        if (procedure.FieldByName("result").AsString() != "T")
            throw std::runtime_error("the server build failed");
    });
}
BENCHMARK(BuildServer)->Name("Build/Server")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// One edit's upkeep with a send archive of state.range(0) rows (three per card holder).
void Upkeep(benchmark::State& state)
{
    Database& db = Shared();
    db.dm.apllDownload.Close();
    const QString archive = download::ArchiveTableName("Main");
    const QString answer = download::AnswerTableName("Main");
    download::PrepareLocationTable(db.dm.TalvexConnection, ads::TAdsUserTable::SendArchive, "Main");
    download::PrepareLocationTable(db.dm.TalvexConnection, ads::TAdsUserTable::AnswerTable, "Main");
    db.Exec(QString("DELETE FROM \"%1\"; DELETE FROM \"%2\"").arg(archive, answer).toUtf8());
    db.Exec(QString("INSERT INTO \"%1\" (NODE_ID, USERNUM, TIME_ZONE, COM_HANDEL, CONN_GROUP) "
                    "SELECT NODE_ID, USERNUM, TIME_ZONE, COM_HANDEL, CONN_GROUP FROM BARE LIMIT %2")
                .arg(archive)
                .arg(state.range(0))
                .toUtf8());
    int card = 1;
    for (auto _ : state) {
        if (!db.engine->UpdateAnswerBlockLocal(quint16(card), quint16(card), "Staff", "Main"))
            throw std::runtime_error("the upkeep failed");
        card = card % 60000 + 1;
    }
}
BENCHMARK(Upkeep)->Name("Upkeep")->Arg(300)->Arg(196605)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return bench::RunBenchmarks<QApplication>(
        argc, argv,
        [] {
            Shared().UnindexedSeconds(); /* fills BARE for the upkeep's archive */
        },
        [] {
            ConnectedLocationNode = nullptr;
            DM = nullptr;
            shared.reset();
        });
}
