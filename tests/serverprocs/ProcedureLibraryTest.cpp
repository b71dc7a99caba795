// libAdsTalvexProcs.so loaded by the procedure host of the data layer: the procedures run inside the
// caller's connection, each connection with a module of its own.
#include "data/DownloadLists.h"
#include "data/ServerProcedures.h"

#include "data/DataModuleFixture.h"
#include "data/DownloadSites.h"

#include "platform/ads/AdsError.h"
#include "platform/ads/ProcedureInterface.h"
#include "platform/ads/ProcedureLibraryHost.h"
#include "platform/ads/Query.h"
#include "platform/ads/Schema.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <atomic>
#include <dlfcn.h>
#include <thread>

namespace {

using namespace downloadsites;

// Tests the procedure library as the data layer's procedure host runs it, by calling its
// procedures through EXECUTE PROCEDURE on the fixture's connection or on extra connections opened
// on the same database folder. SetUp fills the database and then installs the host from the
// library directory, so every test starts with the same rows and the same procedures. Call turns
// the first result row into strings, and the tests compare those rows with the download, answer
// and progress tables. The later tests check that each connection keeps its own module: a build,
// its progress and an abort belong only to the connection that started them, and Shutdown on
// disconnect frees only that connection's module.
class ProcedureLibraryTest : public DataModuleFixture {
protected:
    void SetUp() override
    {
        DataModuleFixture::SetUp();
        Fill(db());
        dm->InstallProcedureHost({ TALVEX_PROCS_DIR });
    }

    ads::TAdsConnection& db() { return dm->TalvexConnection; }
    void PrepareMain()
    {
        // UpdateAnswerBlock needs both tables: the quote test prepares only the answer table and
        // gets "send archive ... does not exist".
        download::PrepareLocationTable(db(), ads::TAdsUserTable::AnswerTable, "Main");
        download::PrepareLocationTable(db(), ads::TAdsUserTable::SendArchive, "Main");
    }

    // A connection of its own on the test's database, with the program's procedure host.
    std::unique_ptr<ads::TAdsConnection> Connect()
    {
        auto connection = std::make_unique<ads::TAdsConnection>();
        connection->SetConnectPath(folder.path());
        connection->SetProcedureHost(dm->Procedures);
        connection->Connect();
        return connection;
    }

    // Returns the first row's fields as strings, or an empty list when the procedure gives no row.
    // Engine errors are thrown by Open and reach the caller as exceptions.
    static QVariantList Call(
        ads::TAdsConnection& connection, const QString& sql, const QVariantList& params = {})
    {
        ads::TAdsQuery query(connection, sql);
        query.SetParams(params);
        query.Open();
        QVariantList row;
        if (!query.Eof()) {
            for (int i = 0; i < query.FieldCount(); ++i)
                row << query.Fields(i).AsString();
        }
        return row;
    }

    QVariantList Build(ads::TAdsConnection& connection, const QString& location)
    {
        return Call(connection, "EXECUTE PROCEDURE BuildDownload(?)", { location });
    }
    QVariantList Update(ads::TAdsConnection& connection, const QVariantList& args)
    {
        return Call(connection, "EXECUTE PROCEDURE UpdateAnswerBlock(?, ?, ?, ?)", args);
    }

    // Card holders 1..count of a group opening Door in Main.
    void AddManyHolders(int count)
    {
        // The recursive CTE counts i from 1 to count, so 60000 holders get USERNUM 1001..61000,
        // all in group Staff at Main.
        int rows = 0;
        ASSERT_TRUE(dm->ExecSql("test",
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
            "INSERT INTO [CARDUS2.DBF] (USERNUM, LOCATION, USRGRP_ID) SELECT 1000 + i, 'Main', 'Staff' FROM "
            "n",
            { count }, rows));
    }
};

TEST_F(ProcedureLibraryTest, TheLibraryExportsExactlyItsSevenNames)
{
    QProcess nm;
    // Lists only the dynamic symbols the library defines, so any extra exported name makes the
    // list longer and the test fails.
    nm.start("nm", { "-D", "--defined-only", QDir(TALVEX_PROCS_DIR).filePath(kProcedureLibraryFile) });
    ASSERT_TRUE(nm.waitForFinished(30000));
    QStringList names;
    // Each nm line reads "address type name", so section 2 is the name. Sorting makes the
    // comparison ignore nm's output order.
    for (const QString& line : QString::fromUtf8(nm.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts))
        names << line.section(' ', 2);
    names.sort();
    EXPECT_EQ(names,
        QStringList({ "AepAbortDownload", "AepBuildDownload", "AepGetProgress", "AepUpdateAnswerBlock",
            "GetInterfaceVersion", "Shutdown", "Startup" }));
}

TEST_F(ProcedureLibraryTest, BuildDownloadWritesTheRowsOfTheJoinAndItsProgressAndKeepsTheAnswerTable)
{
    PrepareMain();
    download::UpdateAnswerRows(db(), "Main", "Guests", 7, 7);
    // The answer table is read before the build so the test can show that BuildDownload leaves it
    // as it was.
    const QStringList pending = TableRows(db(), download::AnswerTableName("Main"));

    // A completed build gives "T" in the second field; the third field stays "F" because no other
    // connection holds the download table.
    EXPECT_EQ(Build(db(), "Main"), QVariantList({ "1", "T", "F" }));
    EXPECT_EQ(TableRows(db(), "DOWNLOAD"), JoinedRows(db(), "Main"));
    EXPECT_EQ(TableRows(db(), download::AnswerTableName("Main")), pending);

    ads::TAdsTable progress(db(), download::kProgressTable);
    progress.Open();
    ASSERT_EQ(progress.RecordCount(), 1);
    EXPECT_EQ(progress.FieldByName("Location").AsString(), "Main");
    // Six parts both done and in total, which is the number of rows the fixture's join gives for
    // Main.
    EXPECT_EQ(progress.FieldByName("PartsComplete").AsInteger(), 6);
    EXPECT_EQ(progress.FieldByName("TotalParts").AsInteger(), 6);
    EXPECT_FALSE(progress.FieldByName("inProgress").AsBool());
    EXPECT_EQ(Call(db(), "EXECUTE PROCEDURE GetProgress()"), QVariantList({ "6", "6" }));
}

TEST_F(ProcedureLibraryTest, ADownloadListHeldElsewhereGivesFAndChangesNothing)
{
    PrepareMain();
    download::UpdateAnswerRows(db(), "Main", "Guests", 7, 7);
    auto other = Connect();
    // While the other connection keeps DOWNLOAD open, this connection's build cannot take the
    // table.
    ads::TAdsTable held(*other, download::kDownloadTable);
    held.Open();

    // "T" in the third field marks the download table as held elsewhere; the second field says no
    // build happened.
    EXPECT_EQ(Build(db(), "Main"), QVariantList({ "1", "F", "T" }));
    EXPECT_EQ(TableRows(db(), download::AnswerTableName("Main")).size(), 1);
    ads::TAdsTable progress(db(), download::kProgressTable);
    progress.Open();
    // No progress row is written when the build cannot start.
    EXPECT_EQ(progress.RecordCount(), 0);
}

TEST_F(ProcedureLibraryTest, UpdateAnswerBlockRefusesCardsOutsideThePanelsRange)
{
    PrepareMain();
    // Card 0, a reversed range, -1, and any number above 65535 are each refused, and none of them
    // may write a row.
    for (const auto& [first, last] :
        { std::pair { 0, 5 }, { 5, 0 }, { 65537, 65537 }, { -1, 3 }, { 5, 65536 } }) {
        SCOPED_TRACE(QString("%1-%2").arg(first).arg(last).toStdString());
        EXPECT_EQ(Update(db(), { "Main", "Guests", first, last }), QVariantList({ "F" }));
    }
    EXPECT_TRUE(TableRows(db(), download::AnswerTableName("Main")).isEmpty());

    // 65535 is the highest card number accepted.
    EXPECT_EQ(Update(db(), { "Main", "Guests", 65535, 65535 }), QVariantList({ "T" }));
    EXPECT_EQ(TableRows(db(), download::AnswerTableName("Main")), QStringList({ "5/65535/5/Link B/4" }));
    // A location without an answer table gives "F" instead of an error, unlike a missing send
    // archive.
    EXPECT_EQ(Update(db(), { "Annex", "Staff", 1, 1 }), QVariantList({ "F" })); // no answer table
}

TEST_F(ProcedureLibraryTest, AnErrorArrivesWholeWithItsQuotes)
{
    // The apostrophes check that the engine's message reaches the caller with its quotes intact,
    // neither cut short nor doubled.
    AddLocation(db(), "O'Brien's");
    download::PrepareLocationTable(db(), ads::TAdsUserTable::AnswerTable, "O'Brien's");
    try {
        Update(db(), { "O'Brien's", "Staff", 1, 1 });
        FAIL() << "no error";
    } catch (const ads::EAdsDatabaseError& error) {
        EXPECT_EQ(error.Message(), "The send archive of O'Brien's does not exist");
        EXPECT_EQ(error.EngineCode(), 1);
    }
}

TEST_F(ProcedureLibraryTest, AProcedureLibraryThatCannotLoadIsNotInstalledWithTheReason)
{
    // The definition names a library that does not exist in the folder, so the host must record
    // why it could not load it instead of failing when it is built.
    ads::TAdsProcedureLibraryHost host({ { "BuildDownload", "libNoSuchProcs.so", "AepBuildDownload",
                                           "ConnectLoc,Char,255", "result,Char,1", "" } },
        { folder.path() });
    EXPECT_FALSE(host.HasProcedure("BuildDownload"));
    EXPECT_TRUE(host.UnavailableReason("BuildDownload").contains("libNoSuchProcs.so"));
    try {
        host.Execute(db(), "BuildDownload", { "Main" });
        FAIL() << "no error";
    } catch (const ads::EAdsDatabaseError& error) {
        EXPECT_TRUE(error.Message().contains("not installed"));
        EXPECT_TRUE(error.Message().contains("libNoSuchProcs.so"));
    }
}

TEST_F(ProcedureLibraryTest, AConnectionWithoutAModuleGetsAnErrorRow)
{
    // Loads the library directly, so the entry point is called without the host and without a
    // Startup for the connection id.
    void* library
        = dlopen(QDir(TALVEX_PROCS_DIR).filePath(kProcedureLibraryFile).toUtf8().constData(), RTLD_NOW);
    ASSERT_TRUE(library);
    const auto progress = reinterpret_cast<ads::ProcedureEntryFunction>(dlsym(library, "AepGetProgress"));
    ASSERT_TRUE(progress);
    // The entry reports its error into this temporary table, so the table must exist before the
    // call.
    db().Execute("CREATE TEMP TABLE __error(code INTEGER, message TEXT)");
    std::uint32_t rows = 0;
    // 4242 is a connection id with no module, so the entry returns 1 and writes "Session not
    // found." instead of a result.
    EXPECT_EQ(progress(4242, &db(), &rows), 1);
    ads::TAdsQuery error(db(), "SELECT code, message FROM temp.__error");
    error.Open();
    EXPECT_EQ(error.Fields(0).AsInteger(), 1);
    EXPECT_EQ(error.Fields(1).AsString(), "Session not found.");
    dlclose(library);
}

TEST_F(ProcedureLibraryTest, ShutdownFreesOnlyTheModuleOfItsConnection)
{
    auto a = Connect();
    auto b = Connect();
    Build(*a, "Main");
    Build(*b, "Annex");
    EXPECT_EQ(Call(*a, "EXECUTE PROCEDURE GetProgress()"), QVariantList({ "6", "6" }));
    // Disconnecting a ends a's module only; b keeps its own progress, 1 of 1 for Annex.
    a->Disconnect();
    EXPECT_EQ(Call(*b, "EXECUTE PROCEDURE GetProgress()"), QVariantList({ "1", "1" }));
    a->Connect();
    // After reconnecting, a gets a fresh module, so its progress is back to 0 of 0.
    EXPECT_EQ(Call(*a, "EXECUTE PROCEDURE GetProgress()"), QVariantList({ "0", "0" }));
}

// A large build on a worker's own connection; the test's thread watches its progress and stops it.
TEST_F(ProcedureLibraryTest, BuildsOnTwoThreadsStayApartAndAnAbortFromAnotherThreadStopsABuildAtOnce)
{
    // The fixture's 6 rows plus these 60000 holders give the 60006 parts expected at the end,
    // enough to stop the build partway.
    AddManyHolders(60000);
    std::atomic<bool> done { false };
    QVariantList workerResult, workerProgress;
    ads::TAdsConnection worker;
    worker.SetConnectPath(folder.path());
    worker.SetProcedureHost(dm->Procedures);
    // The worker connects inside its thread, so its module belongs to that thread's connection.
    // done is set only after the worker disconnects.
    std::thread thread([&] {
        worker.Connect();
        workerResult = Build(worker, "Main");
        workerProgress = Call(worker, "EXECUTE PROCEDURE GetProgress()");
        worker.Disconnect();
        done = true;
    });

    // Wait (bounded) until the build's progress shows.
    ads::TAdsTable progress(db(), download::kProgressTable);
    progress.Open();
    QElapsedTimer waited;
    waited.start();
    // Polls for at most 30 seconds. Refresh and First reread the row that the worker's connection
    // writes.
    while (waited.elapsed() < 30000 && !done) {
        progress.Refresh();
        progress.First();
        if (!progress.IsEmpty() && progress.FieldByName("PartsComplete").AsInteger() > 0)
            break;
    }
    // If the build had already ended, the abort below would test nothing.
    ASSERT_FALSE(done) << "the build ended before it could be stopped";

    // A second connection cannot build meanwhile, and its abort does not reach the first build.
    auto other = Connect();
    // The worker's running build holds the download table, so a second build reports it as held
    // elsewhere.
    EXPECT_EQ(Build(*other, "Annex"), QVariantList({ "1", "F", "T" }));
    // An abort on the other connection's module must leave the worker running, which the check of
    // done below confirms.
    EXPECT_TRUE(dm->Procedures->Signal(*other, "AbortDownload"));
    EXPECT_EQ(Call(*other, "EXECUTE PROCEDURE GetProgress()"), QVariantList({ "0", "0" }));
    EXPECT_FALSE(done);

    QElapsedTimer stopping;
    stopping.start();
    EXPECT_TRUE(dm->Procedures->Signal(worker, "AbortDownload"));
    while (!done && stopping.elapsed() < 10000)
        std::this_thread::yield();
    // The abort must end the build within a second, well under the 10-second wait.
    EXPECT_LT(stopping.elapsed(), 1000);
    // The thread wrote workerResult and workerProgress, so it is joined before they are read.
    thread.join();
    // An aborted build gives "F" in both flags.
    EXPECT_EQ(workerResult, QVariantList({ "1", "F", "F" }));
    ASSERT_EQ(workerProgress.size(), 2);
    EXPECT_LT(workerProgress[0].toInt(), workerProgress[1].toInt());
    EXPECT_EQ(workerProgress[1].toInt(), 60006);
    progress.Refresh();
    progress.First();
    EXPECT_FALSE(progress.FieldByName("inProgress").AsBool());
}

} // namespace
