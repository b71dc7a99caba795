/*
 * Tests CopyRows, which appends the rows a table currently shows to another table, field by field.
 * SetUp fills READERS with 250 readers whose location alternates between Odd and Even, and creates
 * ARCHIVE with a two-character READER_ID and an EXTRA field that the source lacks. The tests check
 * what is copied, the progress reports and the cursor afterwards, and that a stopped or impossible
 * copy adds nothing.
 */
#include "AdsFixture.h"

#include "platform/ads/AdsError.h"
#include "platform/ads/CopyRows.h"
#include "platform/ads/Schema.h"

using namespace ads;

class CopyRowsTest : public AdsFixture {
protected:
    void SetUp() override
    {
        AdsFixture::SetUp();
        if (IsSkipped())
            return;
        readers.Open();
        for (int node = 1; node <= 250; ++node)
            AddReader(readers, node, QString("R%1").arg(node), node % 2 ? "Odd" : "Even");
        CreateTable(connection, "ARCHIVE.DBF", "NODE_ID,Numeric,3,0;READER_ID,Char,2;EXTRA,Logical");
    }

    TAdsTable readers { connection, "READERS" };
};

TEST_P(CopyRowsTest, TheRowsInViewAreAppendedFieldByField)
{
    readers.SetIndexName("NODESS");
    readers.SetFilter("UPPER(LOCATION) = 'EVEN'");
    readers.SetFiltered(true);
    // The cursor is moved to node 100 to show that the copy still takes every row in view (the 125
    // even nodes out of 250) and puts the cursor back afterwards.
    ASSERT_TRUE(readers.FindKey({ 100 }));
    QList<int> reported;
    const qint64 copied = CopyRows(readers, "archive.dbf", [&](int percent) {
        reported << percent;
        return true;
    });
    EXPECT_EQ(copied, 125);
    EXPECT_EQ(reported.back(), 100);
    EXPECT_EQ(readers.FieldByName("NODE_ID").AsInteger(), 100); // the source keeps its row

    TAdsTable archive(connection, "ARCHIVE");
    archive.Open();
    EXPECT_EQ(archive.RecordCount(), 125);
    archive.First();
    EXPECT_EQ(archive.FieldByName("NODE_ID").AsInteger(), 2);
    EXPECT_EQ(archive.FieldByName("READER_ID").AsString(), "R2"); // cut to the target's width
    archive.Last();
    EXPECT_EQ(archive.FieldByName("READER_ID").AsString(), "R2"); // "R250" cut to two characters
    EXPECT_FALSE(archive.FieldByName("EXTRA").AsBool());
}

TEST_P(CopyRowsTest, AStoppedOrImpossibleCopyAddsNothing)
{
    // A progress callback that returns false once it reaches 50 stops the copy with an error.
    EXPECT_THROW(CopyRows(readers, "ARCHIVE", [](int percent) { return percent < 50; }), EAdsDatabaseError);
    EXPECT_THROW(CopyRows(readers, "READERS"), EAdsDatabaseError);
    EXPECT_THROW(CopyRows(readers, "NOSUCH"), EAdsDatabaseError);
    TAdsTable archive(connection, "ARCHIVE");
    archive.Open();
    EXPECT_EQ(archive.RecordCount(), 0);
}

ADS_ON_BOTH_BACKENDS(CopyRowsTest);
