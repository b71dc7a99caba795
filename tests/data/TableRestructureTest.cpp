// Tables created by statement: names from user data can neither collide with nor escape the schema.
#include "data/TableRestructure.h"

#include "DataModuleFixture.h"

#include "platform/ads/AdsError.h"
#include "platform/ads/Schema.h"

namespace {

using TableRestructureTest = DataModuleFixture;

TEST_F(TableRestructureTest, UserNamedTablesGetSafeNamesAndTheirColumns)
{
    ads::TAdsConnection& db = dm->TalvexConnection;
    const QString archive = restructure::CreateArchiveTable(db, "O'Brien's \"2026\"");
    const QString answers = restructure::CreateSendUsersTable(db, ads::TAdsUserTable::AnswerTable, "CARDUS2");
    const QString sent = restructure::CreateSendUsersTable(db, ads::TAdsUserTable::SendArchive, "CARDUS2");

    EXPECT_EQ(archive, ads::UserTableName(ads::TAdsUserTable::TransactionArchive, "O'Brien's \"2026\""));
    EXPECT_NE(answers, sent);
    EXPECT_NE(sent, "CARDUS2");
    EXPECT_TRUE(ads::ReadStructure(db, archive).Field("SECOND"));
    EXPECT_TRUE(ads::ReadStructure(db, sent).Field("COM_HANDEL"));
    // The card holders' table was not touched.
    EXPECT_FALSE(ads::TableExists(db, "CARDUS2"));

    EXPECT_THROW(restructure::CreateSendUsersTable(db, ads::TAdsUserTable::SendArchive, "cardus2 "),
        ads::EAdsDatabaseError);

    ads::EnsureTable(db, "DWLDANSWER.DBF");
    restructure::AddComHandelColumn(db, "DWLDANSWER.DBF");
    EXPECT_EQ(ads::ReadStructure(db, "DWLDANSWER").Field("COM_HANDEL")->width, 3);
}

} // namespace
