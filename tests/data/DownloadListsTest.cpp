// The download list build and the answer-table upkeep on a real database.
#include "data/DownloadLists.h"

#include "DataModuleFixture.h"
#include "DownloadSites.h"

#include "platform/ads/AdsError.h"
#include "platform/ads/Schema.h"

namespace {

using namespace downloadsites;

// Fill writes the sample sites, readers, access and holders that every test here starts from. Rows
// print as node/card/zone/…/handle, with the reader's port handle last.
class DownloadListsTest : public DataModuleFixture {
protected:
    void SetUp() override
    {
        DataModuleFixture::SetUp();
        Fill(db());
    }

    ads::TAdsConnection& db() { return dm->TalvexConnection; }

    // The upkeep tests need both of a location's tables, the answer table and the send archive, to
    // exist first.
    void Prepare(const QString& location)
    {
        download::PrepareLocationTable(db(), ads::TAdsUserTable::AnswerTable, location);
        download::PrepareLocationTable(db(), ads::TAdsUserTable::SendArchive, location);
    }
    QStringList Answers(const QString& location)
    {
        return TableRows(db(), download::AnswerTableName(location));
    }
    QStringList Archive(const QString& location)
    {
        return TableRows(db(), download::ArchiveTableName(location));
    }

    // The ASSERT only leaves this helper. A failed update is reported, but the calling test
    // carries on.
    void SetHandle(const QString& reader, int handle)
    {
        int rows = 0;
        ASSERT_TRUE(dm->ExecSql(
            "test", "UPDATE [READERS.DBF] SET COM_HANDEL = ? WHERE READER_ID = ?", { handle, reader }, rows));
    }
};

// The trailing space in "Main " still selects Main. Six holders make six parts and one progress
// call each, though some holders add no rows.
TEST_F(DownloadListsTest, TheBuildWritesTheRowsOfTheJoinAndCountsEveryHolder)
{
    ASSERT_TRUE(download::EmptyDownloadList(db()));
    QList<std::pair<int, int>> progress;
    download::BuildHooks hooks;
    hooks.Progress = [&](int done, int total) { progress << std::pair { done, total }; };
    hooks.BatchSize = 2;
    const download::BuildResult result = download::AppendDownloadRows(db(), "Main ", hooks);

    const QStringList expected { "1/100/2/Link A/3", "1/104/2/Link A/3", "2/100/0/Link A/3",
        "2/104/0/Link A/3", "5/101/4/Link B/4", "5/102/5/Link B/4" };
    // JoinedRows gives the rows the join should produce, and the DOWNLOAD table must hold exactly
    // those.
    EXPECT_EQ(JoinedRows(db(), "Main"), expected);
    EXPECT_EQ(TableRows(db(), "DOWNLOAD"), expected);
    EXPECT_TRUE(result.Complete);
    EXPECT_FALSE(result.NothingToSend);
    EXPECT_EQ(result.TotalParts, 6);
    EXPECT_EQ(result.PartsComplete, 6);
    ASSERT_EQ(progress.size(), 6);
    EXPECT_EQ(progress.last(), (std::pair { 6, 6 }));
}

// Rows are written in groups of several at each batch's end: none may be lost or written twice,
// whatever the batch and however many rows it holds.
TEST_F(DownloadListsTest, EveryBatchSizeWritesTheRowsOfTheJoinOnce)
{
    // 150 more Staff holders at two readers each add 300 rows to the 6 already there, and raise
    // the holders from 6 to 156.
    for (int card = 1000; card < 1150; ++card)
        AddHolder(db(), "Main", card, "Staff");
    const QStringList expected = JoinedRows(db(), "Main");
    ASSERT_EQ(expected.size(), 306);
    for (const int batch : { 1, 37, 500 }) {
        SCOPED_TRACE(batch);
        ASSERT_TRUE(download::EmptyDownloadList(db()));
        QList<int> committed;
        download::BuildHooks hooks;
        hooks.BatchSize = batch;
        hooks.Committing = [&](int done) { committed << done; };
        const download::BuildResult result = download::AppendDownloadRows(db(), "Main", hooks);
        EXPECT_TRUE(result.Complete);
        EXPECT_EQ(TableRows(db(), "DOWNLOAD"), expected);
        ASSERT_FALSE(committed.isEmpty());
        // One commit after each full batch, plus one at the end even when the last batch was full.
        // Batch 37 commits at 37, 74, 111, 148 and 156, batch 500 only at 156, and batch 1 makes
        // 157 commits.
        EXPECT_EQ(committed.size(), 156 / batch + 1);
        EXPECT_EQ(committed.first(), std::min(batch, 156));
        EXPECT_EQ(committed.last(), 156);
    }
}

TEST_F(DownloadListsTest, AnAbortStopsBeforeTheNextHolderAndKeepsTheRowsWritten)
{
    ASSERT_TRUE(download::EmptyDownloadList(db()));
    int asked = 0;
    download::BuildHooks hooks;
    // Aborted is false the first time it is asked and true after that. The first holder is
    // finished, the build stops before the second, and the rows already written stay.
    hooks.Aborted = [&] { return ++asked > 1; };
    const download::BuildResult result = download::AppendDownloadRows(db(), "Main", hooks);

    EXPECT_FALSE(result.Complete);
    EXPECT_EQ(result.PartsComplete, 1);
    // Holders come in access-group order: Guests first.
    EXPECT_EQ(TableRows(db(), "DOWNLOAD"), QStringList({ "5/102/5/Link B/4" }));
}

// The build writes the rows without the list's indexes and makes them again at its end: the list has
// the same indexes however the build ends, and is read in the order of its node-and-card index.
TEST_F(DownloadListsTest, TheListKeepsItsIndexesHoweverTheBuildEnds)
{
    // Names are upper-cased and the list is sorted, so the comparison does not depend on letter
    // case or on the order the indexes are listed.
    const auto indexes = [&] {
        QStringList out;
        for (const ads::TAdsIndexInfo& index : ads::ReadStructure(db(), download::kDownloadTable).indexes)
            out << index.name.toUpper() + ":" + index.keyFields.join(';');
        out.sort();
        return out;
    };
    ASSERT_TRUE(download::EmptyDownloadList(db()));
    const QStringList defined = indexes();
    ASSERT_EQ(defined, QStringList({ "DOWNLOAD:NODE_ID;USERNUM", "DWNLDNODE:NODE_ID", "USERNUM:USERNUM" }));

    struct Ending {
        const char* what;
        std::function<bool()> aborted;
        std::function<void(int, int)> progress;
        QStringList firstRows; // by node and card
    };
    // firstRows are the first three rows in node-and-card order, or fewer if there are fewer. The
    // failing ending throws from Progress when the third holder is reported.
    const Ending endings[] = {
        { "complete", {}, {}, { "1/100", "1/104", "2/100" } },
        { "aborted after the first holder", [asked = 0]() mutable { return ++asked > 1; }, {}, { "5/102" } },
        { "failed at the third holder", {},
            [](int done, int) {
                if (done == 3)
                    throw std::runtime_error("failed");
            },
            { "1/100", "2/100", "5/102" } },
    };
    for (const Ending& ending : endings) {
        SCOPED_TRACE(ending.what);
        ASSERT_TRUE(download::EmptyDownloadList(db()));
        download::BuildHooks hooks;
        hooks.Aborted = ending.aborted;
        hooks.Progress = ending.progress;
        hooks.BatchSize = 2;
        // The exception from the Progress hook leaves AppendDownloadRows. It is caught here so the
        // indexes and rows can still be checked afterwards.
        try {
            download::AppendDownloadRows(db(), "Main", hooks);
        } catch (const std::runtime_error&) {
        }
        EXPECT_EQ(indexes(), defined);
        ads::TAdsTable list(db(), download::kDownloadTable);
        // Reading through kDownloadIndex gives node-then-card order, whatever order the build
        // wrote the rows in.
        list.SetIndexName(download::kDownloadIndex);
        list.Open();
        QStringList rows;
        for (list.First(); !list.Eof() && rows.size() < 3; list.Next())
            rows << QString("%1/%2")
                        .arg(list.FieldByName("NODE_ID").AsInteger())
                        .arg(list.FieldByName("USERNUM").AsInteger());
        EXPECT_EQ(rows, ending.firstRows);
    }
}

TEST_F(DownloadListsTest, ALocationWithoutCardHoldersHasNothingToSend)
{
    AddLocation(db(), "Empty");
    ASSERT_TRUE(download::EmptyDownloadList(db()));
    // With no holders the build is complete but has no parts, and it reports nothing to send.
    const download::BuildResult result = download::AppendDownloadRows(db(), "Empty", {});
    EXPECT_TRUE(result.Complete);
    EXPECT_TRUE(result.NothingToSend);
    EXPECT_EQ(result.TotalParts, 0);
}

TEST_F(DownloadListsTest, TheListCannotBeEmptiedWhileAnotherConnectionHasItOpen)
{
    ASSERT_TRUE(download::EmptyDownloadList(db()));
    download::AppendDownloadRows(db(), "Main", {});

    ads::TAdsConnection other;
    other.SetConnectPath(folder.path());
    other.Connect();
    {
        ads::TAdsTable held(other, download::kDownloadTable);
        held.Open();
        // While the other connection has the list open, emptying fails and all six rows stay. Once
        // held goes out of scope at the closing brace, emptying succeeds.
        EXPECT_FALSE(download::EmptyDownloadList(db()));
        EXPECT_EQ(TableRows(db(), "DOWNLOAD").size(), 6);
    }
    EXPECT_TRUE(download::EmptyDownloadList(db()));
    EXPECT_TRUE(TableRows(db(), "DOWNLOAD").isEmpty());
}

TEST_F(DownloadListsTest, LocationTablesAreMadeWithTheirKeyAndOldOnesAreBroughtUpToDate)
{
    EXPECT_EQ(download::PrepareLocationTable(db(), ads::TAdsUserTable::AnswerTable, "Main"),
        download::TableState::Created);
    // The leading space and the lower case name the same table as "Main", so it is reported Ready
    // rather than made again.
    EXPECT_EQ(download::PrepareLocationTable(db(), ads::TAdsUserTable::AnswerTable, " main"),
        download::TableState::Ready);
    const ads::TAdsTableStructure answer = ads::ReadStructure(db(), download::AnswerTableName("Main"));
    ASSERT_TRUE(answer.Index(download::kAnswerIndex));
    EXPECT_EQ(
        answer.Index(download::kAnswerIndex)->keyFields, QStringList({ "NODE_ID", "USERNUM", "CONN_GROUP" }));

    // A send archive of an older version: no port handle, no reader identity, no key.
    const QString old = download::ArchiveTableName("Annex");
    ads::CreateTable(
        db(), old, "NODE_ID,Numeric,3,0;LOCATION,Char,30;USERNUM,Numeric,10,0;TIME_ZONE,Numeric,2,0");
    // Upgraded means the old archive gets the port-handle and CONN_GROUP fields and the archive
    // index added in place.
    EXPECT_EQ(download::PrepareLocationTable(db(), ads::TAdsUserTable::SendArchive, "Annex"),
        download::TableState::Upgraded);
    const ads::TAdsTableStructure archive = ads::ReadStructure(db(), old);
    EXPECT_TRUE(archive.Field("COM_HANDEL"));
    EXPECT_TRUE(archive.Field("CONN_GROUP"));
    EXPECT_TRUE(archive.Index(download::kArchiveIndex));
}

// Each step is one upkeep of Main for a card as a member of a group; the tables then hold the rows given.
TEST_F(DownloadListsTest, TheUpkeepFollowsTheRulesOfBothTables)
{
    // The steps share the tables, so each step's expected rows include those left by earlier
    // steps.
    Prepare("Main");
    struct Step {
        const char* what;
        int first, last;
        const char* group;
        QStringList archive, answers;
    };
    // Rows whose zone is 0 go to the answers but not to the archive. The group is matched with its
    // letter case, so "STAFF" reaches node 5 and not Staff's readers. A reversed range makes no
    // rows.
    const Step steps[] = {
        { "a card gains Door (zone 2) and Gate (zone 0): the archive only holds Door", 100, 100, "Staff",
            { "1/100/2/Link A/3" }, { "1/100/2/Link A/3", "2/100/0/Link A/3" } },
        { "the same card again changes nothing", 100, 100, "Staff", { "1/100/2/Link A/3" },
            { "1/100/2/Link A/3", "2/100/0/Link A/3" } },
        { "a group in other capitals opens other readers", 100, 100, "STAFF",
            { "1/100/2/Link A/3", "5/100/4/Link B/4" },
            { "1/100/2/Link A/3", "2/100/0/Link A/3", "5/100/4/Link B/4" } },
        { "a group without readers changes nothing", 100, 100, "Visitors",
            { "1/100/2/Link A/3", "5/100/4/Link B/4" },
            { "1/100/2/Link A/3", "2/100/0/Link A/3", "5/100/4/Link B/4" } },
        { "a reversed range does nothing", 9, 8, "Guests", { "1/100/2/Link A/3", "5/100/4/Link B/4" },
            { "1/100/2/Link A/3", "2/100/0/Link A/3", "5/100/4/Link B/4" } },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        download::UpdateAnswerRows(db(), "Main", step.group, quint16(step.first), quint16(step.last));
        EXPECT_EQ(Archive("Main"), step.archive);
        EXPECT_EQ(Answers("Main"), step.answers);
    }
}

TEST_F(DownloadListsTest, ARevokedCardLeavesTheArchiveAndIsClearedInTheAnswers)
{
    Prepare("Main");
    AddAccess(db(), "Main", "Closed", "Door", 1, 0);
    // Moving card 7 from Staff to Closed, whose Door access has zone 0, removes its archive row.
    // In the answers the Door row is kept with its zone set to 0.
    download::UpdateAnswerRows(db(), "Main", "Staff", 7, 7);
    download::UpdateAnswerRows(db(), "Main", "Closed", 7, 7);
    EXPECT_TRUE(Archive("Main").isEmpty());
    EXPECT_EQ(Answers("Main"), QStringList({ "1/7/0/Link A/3", "2/7/0/Link A/3" }));
}

TEST_F(DownloadListsTest, RowsFollowTheirReaderAcrossReconnectsAndOfflineEdits)
{
    Prepare("Main");
    // Handle 0 marks the reader offline. The answer row is still written, and the later upkeep on
    // handle 9 rewrites the same row instead of adding a second one. Gate's row keeps handle 3.
    SetHandle("Door", 0); // offline
    download::UpdateAnswerRows(db(), "Main", "Staff", 300, 300);
    SetHandle("Door", 9); // reconnected on another handle
    download::UpdateAnswerRows(db(), "Main", "Staff", 300, 300);
    EXPECT_EQ(Archive("Main"), QStringList({ "1/300/2/Link A/9" }));
    EXPECT_EQ(Answers("Main"), QStringList({ "1/300/2/Link A/9", "2/300/0/Link A/3" }));
}

TEST_F(DownloadListsTest, ARangeUpToTheLastCardEndsThere)
{
    Prepare("Main");
    // The range stops at 65535, the largest quint16, and yields exactly two rows.
    download::UpdateAnswerRows(db(), "Main", "Guests", 65534, 65535);
    EXPECT_EQ(Answers("Main"), QStringList({ "5/65534/5/Link B/4", "5/65535/5/Link B/4" }));
}

} // namespace
