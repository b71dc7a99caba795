// Tables created by statement: names from user data can neither collide with nor escape the schema.
#include "data/TableRestructure.h"

#include "DataModuleFixture.h"

#include "platform/ads/AdsError.h"
#include "platform/ads/Schema.h"
#include "platform/ads/Table.h"

namespace {

using TableRestructureTest = DataModuleFixture;

// The archive name contains quotes and an apostrophe, and the answer and send tables are based on
// an existing table name.
TEST_F(TableRestructureTest, UserNamedTablesGetSafeNamesAndTheirColumns)
{
    ads::TAdsConnection& db = dm->TalvexConnection;
    const QString archive = restructure::CreateArchiveTable(db, "O'Brien's \"2026\"");
    const QString answers = restructure::CreateSendUsersTable(db, ads::TAdsUserTable::AnswerTable, "CARDUS2");
    const QString sent = restructure::CreateSendUsersTable(db, ads::TAdsUserTable::SendArchive, "CARDUS2");

    // The archive table's name is the one UserTableName derives from the same user text.
    EXPECT_EQ(archive, ads::UserTableName(ads::TAdsUserTable::TransactionArchive, "O'Brien's \"2026\""));
    // The answer table and the send archive, made from the same base name, get different names,
    // and neither takes the base name itself.
    EXPECT_NE(answers, sent);
    EXPECT_NE(sent, "CARDUS2");
    EXPECT_TRUE(ads::ReadStructure(db, archive).Field("SECOND"));
    EXPECT_TRUE(ads::ReadStructure(db, sent).Field("COM_HANDEL"));
    // The card holders' table was not touched.
    EXPECT_FALSE(ads::TableExists(db, "CARDUS2"));

    // A lower-case form of the base name with a trailing space is expected to raise rather than
    // give a new table.
    EXPECT_THROW(restructure::CreateSendUsersTable(db, ads::TAdsUserTable::SendArchive, "cardus2 "),
        ads::EAdsDatabaseError);

    ads::EnsureTable(db, "DWLDANSWER.DBF");
    restructure::AddComHandelColumn(db, "DWLDANSWER.DBF");
    // ReadStructure finds the table here by its name without the extension. The column that was
    // added has width 3.
    EXPECT_EQ(ads::ReadStructure(db, "DWLDANSWER").Field("COM_HANDEL")->width, 3);
}

TEST_F(TableRestructureTest, NarrowerColumnsWidenToTheLayoutAndKeepTheirValues)
{
    ads::TAdsConnection& db = dm->TalvexConnection;
    ads::CreateTable(db, "T.DBF",
        "NAME,Char,10;BAUD,Numeric,1,0;MODEL,Numeric,2,0;WIDE,Char,40;FLAG,Logical;CODE,Char,5;"
        "RATE,Numeric,6,2;BIG,Numeric,12,0");
    ads::TAdsTable t(db, "T.DBF");
    t.Open();
    t.Append();
    t.FieldByName("NAME").SetString("Front");
    t.FieldByName("BAUD").SetInteger(9);
    t.FieldByName("MODEL").SetInteger(42);
    t.FieldByName("RATE").SetFloat(12.25);
    t.Post();
    t.Close();
    // The target layout also names ABSENT, which the table lacks. The check below shows it is not
    // added.
    const ads::TAdsTableDef layout { "T.DBF",
        ads::ParseFieldList("NAME,Char,30;BAUD,Numeric,6,0;MODEL,Integer;WIDE,Char,20;FLAG,Numeric,1,0;"
                            "CODE,Char,5;RATE,Numeric,6,1;BIG,Integer;ABSENT,Char,3"),
        {} };

    // Widened: NAME, BAUD, MODEL. Kept: WIDE (wider), FLAG (another kind), CODE (same), RATE (fewer
    // decimals would lose digits), BIG (too wide for an integer).
    EXPECT_EQ(restructure::FitColumnsToLayout(db, layout), 3);
    const ads::TAdsTableStructure s = ads::ReadStructure(db, "T.DBF");
    EXPECT_EQ(s.Field("NAME")->width, 30);
    EXPECT_EQ(s.Field("BAUD")->width, 6);
    EXPECT_EQ(s.Field("MODEL")->type, ads::TAdsFieldType::Integer);
    EXPECT_EQ(s.Field("WIDE")->width, 40);
    EXPECT_EQ(s.Field("FLAG")->type, ads::TAdsFieldType::Logical);
    EXPECT_EQ(s.Field("RATE")->decimals, 2);
    EXPECT_EQ(s.Field("BIG")->type, ads::TAdsFieldType::Numeric);
    EXPECT_FALSE(s.Field("ABSENT"));
    t.Open();
    EXPECT_EQ(t.FieldByName("NAME").AsString(), "Front");
    EXPECT_EQ(t.FieldByName("MODEL").AsInteger(), 42);
    t.Edit();
    // 9600 needs four digits, so it fits only because BAUD grew from width 1 to width 6.
    t.FieldByName("BAUD").SetInteger(9600);
    t.Post();
    // After widening, the table already matches the layout, so a second call changes nothing and
    // returns 0.
    EXPECT_EQ(restructure::FitColumnsToLayout(db, layout), 0);
}

} // namespace
