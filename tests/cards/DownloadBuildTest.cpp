// The card-holder engine's download list build and answer-table upkeep, on both paths: here in the
// program, and through the procedure library when it loads.
#include "CardsFixture.h"

#include "cards/BuildDownloadThread.h"
#include "data/DownloadLists.h"
#include "data/DownloadSites.h"
#include "services/SiteTreeNodes.h"

#include "platform/ads/ProcedureLibraryHost.h"
#include "platform/ads/Schema.h"

#include <QTreeWidgetItem>

namespace {

using namespace downloadsites;

enum class Path { Local, Server };

class DownloadBuildTest : public CardsFixture, public ::testing::WithParamInterface<Path> {
protected:
    void SetUp() override
    {
        CardsFixture::SetUp();
        Fill(db());
        if (GetParam() == Path::Server) {
            dm->InstallProcedureHost({ TALVEX_PROCS_DIR });
            ASSERT_TRUE(dm->HasServerProcedure("AbortDownload"));
            host.state.HasAbortDownloadProc = host.state.HasUpdateAnswerBlockProc = true;
        }
        connected.setText(0, "Main ");
        ConnectedLocationNode = &connected;
        engine->FullSendMode = true;
    }

    void TearDown() override
    {
        ConnectedLocationNode = nullptr;
        CardsFixture::TearDown();
    }

    ads::TAdsConnection& db() { return dm->TalvexConnection; }
    QStringList Answers() { return TableRows(db(), download::AnswerTableName("Main")); }
    QStringList Archive() { return TableRows(db(), download::ArchiveTableName("Main")); }
    QString SendState(const QString& location = "Main")
    {
        ads::TAdsTable locations(db(), "LOCATIONS.DBF");
        locations.Open();
        locations.Locate("LOCATION", { location });
        return locations.FieldByName("SENDCOK").AsString();
    }
    void SetSendState(const QString& state)
    {
        int rows = 0;
        ASSERT_TRUE(dm->ExecSql("test", "UPDATE [LOCATIONS.DBF] SET SENDCOK = ?", { state }, rows));
    }
    // Edits of card holders go through AplCrdUsr and its triggers.
    void AddUser(int card, const QString& group)
    {
        ads::TAdsTable& users = dm->AplCrdUsr;
        engine->UserListLocation = "Main";
        users.Append();
        users.FieldByName("USERNUM").SetInteger(card);
        users.FieldByName("USRGRP_ID").SetString(group);
        users.Post();
    }
    void EditUser(int card, const char* field, const QVariant& value)
    {
        ads::TAdsTable& users = dm->AplCrdUsr;
        ASSERT_TRUE(users.Locate("USERNUM", { card }));
        users.Edit();
        users.FieldByName(field).SetValue(value);
        users.Post();
    }
    void DeleteUser(int card)
    {
        ASSERT_TRUE(dm->AplCrdUsr.Locate("USERNUM", { card }));
        dm->AplCrdUsr.Delete();
    }
    void SetHandle(const QString& link, int handle)
    {
        int rows = 0;
        ASSERT_TRUE(dm->ExecSql(
            "test", "UPDATE [READERS.DBF] SET COM_HANDEL = ? WHERE GROUP_ID = ?", { handle, link }, rows));
    }

    QTreeWidgetItem connected;
};

TEST_P(DownloadBuildTest, AFullSendGetsTheRowsOfTheJoinAndKeepsTheWaitingChanges)
{
    AddUser(7, "Guests");
    const QStringList pending = Answers();
    ASSERT_FALSE(pending.isEmpty());

    ASSERT_TRUE(engine->BuildDownloadList());
    EXPECT_FALSE(engine->CardSendAbortFlag);
    EXPECT_EQ(TableRows(db(), "DOWNLOAD"), JoinedRows(db(), "Main"));
    EXPECT_EQ(Answers(), pending);
    // The list is ready for the sender, in node and card order.
    EXPECT_TRUE(dm->apllDownload.Active());
    EXPECT_EQ(dm->apllDownload.FieldByName("NODE_ID").AsInteger(), 1);
    EXPECT_EQ(dm->apllDownload.FieldByName("USERNUM").AsInteger(), 100);
    // Readers of Main, all answering: Door and Gate on port 3, Dock on port 4.
    EXPECT_EQ(engine->ConnectedReaderCount, 3);
    EXPECT_EQ(engine->ReaderConnected[3 * 225 + 2], 1);
    EXPECT_EQ(engine->ReaderConnected[4 * 225 + 5], 1);
    EXPECT_EQ(engine->ReaderConnected[7 * 225 + 1], 0); // Annex's reader
    EXPECT_TRUE(ads::TableExists(db(), download::ArchiveTableName("Main")));
}

TEST_P(DownloadBuildTest, ADownloadListHeldByAnotherWorkstationStopsTheSend)
{
    AddUser(7, "Guests");
    ads::TAdsConnection other;
    other.SetConnectPath(folder.path());
    other.Connect();
    ads::TAdsTable held(other, download::kDownloadTable);
    held.Open();

    EXPECT_FALSE(engine->BuildDownloadList());
    EXPECT_TRUE(engine->CardSendAbortFlag);
    if (GetParam() == Path::Local) {
        EXPECT_EQ(job->DetailLines().first(), LoadLangString(4218));
    }
    EXPECT_EQ(Answers().size(), 1);
}

TEST_P(DownloadBuildTest, ALocationWithoutCardHoldersHasNothingToSend)
{
    connected.setText(0, "Empty");
    AddLocation(db(), "Empty");
    engine->BuildDownloadList();
    EXPECT_TRUE(engine->CardSendAbortFlag);
}

TEST_P(DownloadBuildTest, ASingleReaderFullSendUsesTheLastArchive)
{
    engine->SingleReaderSend = true;
    EXPECT_FALSE(engine->BuildDownloadList());
    EXPECT_EQ(job->DetailLines().first(), LoadLangString(344));

    engine->CardSendAbortFlag = false;
    AddUser(7, "Guests"); // the upkeep makes the archive
    EXPECT_TRUE(engine->BuildDownloadList());
    EXPECT_EQ(job->DetailLines().first(), LoadLangString(343));
    EXPECT_EQ(dm->apllDownload.SqlTableName(), download::ArchiveTableName("Main"));
    EXPECT_EQ(dm->apllDownload.FieldByName("USERNUM").AsInteger(), 7);
}

TEST_P(DownloadBuildTest, EditsKeepTheAnswerTableAndArchiveCurrentAndMarkChangesWaiting)
{
    AddUser(7, "Staff");
    EXPECT_EQ(Archive(), QStringList({ "1/7/2/Link A/3" }));
    EXPECT_EQ(Answers(), QStringList({ "1/7/2/Link A/3", "2/7/0/Link A/3" }));
    EXPECT_EQ(SendState(), "T");
    EXPECT_FALSE(host.Item("btnSendFull")->isVisible());
    EXPECT_TRUE(host.Item("btnSendChanges")->isVisible());

    EditUser(7, "USRGRP_ID", "Guests"); // Staff's readers keep their rows: Guests opens only Dock
    EXPECT_EQ(Archive(), QStringList({ "1/7/2/Link A/3", "5/7/5/Link B/4" }));
    EditUser(7, "USERNUM", 8); // card 7 leaves, through Void Users (no readers here), card 8 joins
    EXPECT_TRUE(Answers().contains("5/8/5/Link B/4"));

    // Offline and reconnected on other handles: the rows still name the same readers.
    SetHandle("Link B", 0);
    DeleteUser(8);
    SetHandle("Link B", 11);
    AddUser(8, "Guests");
    EXPECT_EQ(Answers().filter("/8/"), QStringList({ "5/8/5/Link B/11" }));
}

TEST_P(DownloadBuildTest, NothingChangesWhileTheLocationNeedsAFullSend)
{
    SetSendState("F");
    AddUser(7, "Staff");
    EXPECT_FALSE(ads::TableExists(db(), download::AnswerTableName("Main")));
    EXPECT_EQ(SendState(), "F");
}

TEST_P(DownloadBuildTest, AChangeElsewhereMarksThatLocationButLeavesTheButtons)
{
    engine->UserListLocation = "Annex";
    ads::TAdsTable& users = dm->AplCrdUsr;
    users.Append();
    users.FieldByName("USERNUM").SetInteger(9);
    users.FieldByName("USRGRP_ID").SetString("Staff");
    users.Post();
    EXPECT_EQ(SendState("Annex"), "T");
    EXPECT_EQ(SendState("Main"), "");
    EXPECT_TRUE(host.Item("btnSendFull")->isVisible());
}

TEST_P(DownloadBuildTest, TablesOfAnOlderVersionAskForAFullSend)
{
    ads::CreateTable(db(), download::AnswerTableName("Main"),
        "NODE_ID,Numeric,3,0;LOCATION,Char,30;USERNUM,Numeric,10,0;TIME_ZONE,Numeric,2,0");
    AddUser(7, "Staff");
    EXPECT_EQ(SendState(), "F");
}

INSTANTIATE_TEST_SUITE_P(BothPaths, DownloadBuildTest, ::testing::Values(Path::Local, Path::Server),
    [](const auto& info) { return info.param == Path::Local ? "Local" : "Server"; });

// An abort from the user-interface thread during a server build stops the worker's build at once. The
// window polls the worker's progress row every 250 ms and the worker commits it once per batch, so the
// abort comes at the first progress shown before the end (the row's first sight included), over enough
// holders that the build outlasts a poll on any machine.
class ServerBuildAbortTest : public DownloadBuildTest { };

TEST_P(ServerBuildAbortTest, AbortDuringAServerBuildEndsTheWorkerQuickly)
{
    int rows = 0;
    ASSERT_TRUE(dm->ExecSql("test",
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 120000) "
        "INSERT INTO [CARDUS2.DBF] (USERNUM, LOCATION, USRGRP_ID) SELECT 1000 + i, 'Main', 'Staff' FROM n",
        {}, rows));
    QElapsedTimer clock;
    host.onProgress = [&](int done, int total) {
        if (total > 0 && done < total && !engine->CardSendAbortFlag) {
            engine->CardSendAbortFlag = true;
            clock.start();
        }
    };
    EXPECT_FALSE(engine->BuildDownloadList());
    ASSERT_TRUE(clock.isValid()) << "the build showed no progress before its end";
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_FALSE(engine->BuildDownloadRunning);
    ads::TAdsTable progress(db(), download::kProgressTable);
    progress.Open();
    EXPECT_LT(
        progress.FieldByName("PartsComplete").AsInteger(), progress.FieldByName("TotalParts").AsInteger());
}

INSTANTIATE_TEST_SUITE_P(
    Server, ServerBuildAbortTest, ::testing::Values(Path::Server), [](const auto&) { return "Server"; });

} // namespace
