#include "AdsFixture.h"

#include "platform/ads/ViewBlock.h"

using namespace ads;

// Blocks read for display must show exactly the rows a walk of the cursor shows, in its order,
// however they are reached, and must leave the cursor where it was.
class ViewBlockTest : public AdsFixture {
protected:
    void SetUp() override
    {
        AdsFixture::SetUp();
        if (IsSkipped())
            return;
        TAdsTable fill(connection, "READERS");
        fill.Open();
        // Many rows share a location, so a key is shared by runs of rows longer than a block.
        connection.BeginTransaction();
        for (int i = 0; i < 600; ++i)
            AddReader(fill, i % 7, QString("R%1").arg((i * 37) % 600, 3, 10, QChar('0')), i % 5 == 0 ? "East" : "West");
        connection.Commit();
    }

    // Record numbers of the view as the cursor walks it.
    static QList<qint64> WalkRecNos(TAdsTable& table)
    {
        QList<qint64> recNos;
        for (table.First(); !table.Eof(); table.Next())
            recNos << table.RecNo();
        return recNos;
    }

    // Reads blocks at the given positions one after another and checks each against the walk.
    static void CheckReads(TAdsTable& table, const QList<qint64>& walk, const std::vector<std::pair<qint64, int>>& reads)
    {
        const int field = table.FieldByName("READER_ID").Index();
        TAdsViewBlock block;
        for (const auto& [first, count] : reads) {
            table.ReadViewBlock(block, first, count, { field }, walk.size());
            const int expected = static_cast<int>(std::clamp<qint64>(walk.size() - first, 0, count));
            ASSERT_EQ(block.Rows(), expected) << "block at " << first;
            ASSERT_EQ(block.First(), first);
            for (int row = 0; row < block.Rows(); ++row)
                ASSERT_EQ(block.RecNo(row), walk[first + row]) << "row " << first + row;
        }
    }
};

TEST_P(ViewBlockTest, BlocksShowTheWalkedRowsUnderEveryOrderFilterAndRangeWithoutMovingTheCursor)
{
    TAdsTable table(connection, "READERS");
    table.Open();
    // Forward and backward scrolls in steps, overlapping re-reads, small and large gaps both ways,
    // jumps to the end and the start, a block past the end.
    std::vector<std::pair<qint64, int>> reads;
    for (qint64 first = 0; first < 600; first += 40)
        reads.push_back({ first, 50 });
    for (qint64 first = 560; first >= 0; first -= 33)
        reads.push_back({ first, 50 });
    for (auto read : std::vector<std::pair<qint64, int>> {
             { 10, 30 }, { 25, 30 }, { 300, 20 }, { 290, 20 }, { 200, 20 }, { 550, 96 }, { 0, 10 }, { 590, 30 }, { 700, 10 } })
        reads.push_back(read);

    const struct {
        const char* index;
        const char* filter;
        bool range;
    } views[] = {
        { "", "", false },
        { "RDRLR", "", false },
        { "NODESS", "", false },
        { "RDRLR", "NODE_ID<>3", false },
        { "NODESS", "", true },
    };
    for (const auto& view : views) {
        SCOPED_TRACE(std::string(view.index) + " / " + view.filter + (view.range ? " / range" : ""));
        table.SetIndexName(view.index);
        table.SetFilter(view.filter);
        table.SetFiltered(*view.filter != 0);
        if (view.range)
            table.SetRange({ 2 }, { 4 });
        const QList<qint64> walk = WalkRecNos(table);
        ASSERT_EQ(table.RecordCount(), walk.size());
        table.First();
        table.MoveBy(5);
        const qint64 current = table.RecNo();
        CheckReads(table, walk, reads);
        EXPECT_EQ(table.RecNo(), current);
        // Positions map back: every row's view position is its place in the walk.
        for (int i = 0; i < walk.size(); i += 17)
            ASSERT_EQ(table.ViewPosition(walk[i]), i);
        EXPECT_EQ(table.ViewPosition(walk.back()), walk.size() - 1);
        if (view.range)
            table.CancelRange();
    }
}

TEST_P(ViewBlockTest, ABlockReadBeforeAChangeIsNotUsedAsAnAnchorAfterIt)
{
    TAdsTable table(connection, "READERS");
    table.Open();
    table.SetIndexName("RDRLR");
    const int field = table.FieldByName("READER_ID").Index();
    TAdsViewBlock block;
    table.ReadViewBlock(block, 100, 20, { field }, table.RecordCount());
    const qint64 shownAt100 = block.RecNo(0);

    // Deleting the first rows shifts every position: the next block must not seek from the old one.
    table.First();
    for (int i = 0; i < 10; ++i)
        table.Delete();
    const QList<qint64> walk = WalkRecNos(table);
    table.ReadViewBlock(block, 110, 20, { field }, walk.size());
    ASSERT_EQ(block.Rows(), 20);
    EXPECT_EQ(block.RecNo(0), walk[110]);
    EXPECT_EQ(walk[90], shownAt100);
    EXPECT_EQ(table.ViewPosition(shownAt100), 90);

    // A row outside the view has no position.
    table.SetFilter("LOCATION='East'");
    table.SetFiltered(true);
    table.First();
    table.SetFiltered(false);
    table.SetFilter("LOCATION='West'");
    table.SetFiltered(true);
    const qint64 eastRow = [&] {
        TAdsTable other(connection, "READERS");
        other.Open();
        other.Locate("LOCATION", { "East" });
        return other.RecNo();
    }();
    EXPECT_EQ(table.ViewPosition(eastRow), -1);
    EXPECT_EQ(table.ViewPosition(999999), -1);
}

TEST_P(ViewBlockTest, ListenersHearTheCursorsChangesAndCloseAndMayLeaveWhileBeingCalled)
{
    TAdsTable table(connection, "READERS");
    table.Open();
    int heard = 0;
    int second = 0;
    int first = 0;
    first = table.AddDataChangeListener([&](TAdsDataSet&) {
        ++heard;
        table.RemoveDataChangeListener(second);
    });
    second = table.AddDataChangeListener([&](TAdsDataSet&) { ADD_FAILURE() << "called after its removal"; });
    const quint64 generation = table.ViewGeneration();
    table.Next();
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(table.ViewGeneration(), generation) << "a move is no change of view";
    table.DisableControls();
    table.Next();
    EXPECT_EQ(heard, 1);
    table.EnableControls();
    EXPECT_EQ(heard, 2);
    table.SetIndexName("NODESS");
    EXPECT_GT(table.ViewGeneration(), generation);
    table.Close();
    EXPECT_GE(heard, 4);
    table.RemoveDataChangeListener(first);
}

ADS_ON_BOTH_BACKENDS(ViewBlockTest);
