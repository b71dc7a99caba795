// The data module's calculated fields, its statements with bound values and its activity log, on a
// real database in a temporary folder.
#include "DataModuleFixture.h"

#include "texts/LangStrings.h"

#include "platform/ads/Schema.h"
#include "platform/ads/TableNames.h"
#include "platform/vcl/Clock.h"

namespace {

using DataModuleTest = DataModuleFixture;

// A single table row plus the texts it should produce. Each view builds the user name differently,
// so there are three expectations for it.
struct TransactionCase {
    int type;
    const char* firstName;
    const char* lastName;
    const char* group;
    const char* userName; // ApllTrans and the archive
    const char* userAndGroup; // USR_AGRP
    const char* liveUserName; // AdsTransView
    const char* readerAndLocation;
};

// Rows are matched by position, so the order here is the order of appending and reading. Types 31,
// 36, 37, 16 show names; 32 and 33 show none; type 2 shows only the last name plus a space and no
// USR_AGRP. Types 16 and 29 add the remote text between reader and location.
const TransactionCase kTransactions[] = {
    { 31, "Ann", "Lee", "Staff", "Ann Lee", "Ann Lee - Staff", "Ann Lee - Staff", "Front Door/ Main Site" },
    { 36, "Ann", "Lee", "Staff", "Ann Lee", "Ann Lee - Staff", "Ann Lee - Staff", "Front Door/ Main Site" },
    { 37, "", "Lee", "Staff", " Lee", " Lee - Staff", " Lee - Staff", "Front Door/ Main Site" },
    { 32, "Ann", "Lee", "Staff", "", "", "", "Front Door/ Main Site" },
    { 33, "Ann", "Lee", "Staff", "", "", "", "Front Door/ Main Site" },
    // No names stored: no user name in any view, whatever the group.
    { 1, "", "", "Staff", "", "  - Staff", "", "Front Door/ Main Site" },
    { 1, "", "", "", "", "  - ", "", "Front Door/ Main Site" },
    { 2, "Joe", "Visitor", "Staff", "Visitor ", "", "Visitor ", "Front Door/ Main Site" },
    // Events that a remote reader reported.
    { 16, "Ann", "Lee", "Staff", "Ann Lee", "Ann Lee - Staff", "Ann Lee - Staff",
        "Front Door->Remote / Main Site" },
    { 29, "", "", "", "", "  - ", "", "Front Door->Remote / Main Site" },
    { 15, "", "", "", "", "  - ", "", "Front Door/ Main Site" },
    { 30, "", "", "", "", "  - ", "", "Front Door/ Main Site" },
};

// The row index becomes both NODE_ID and the hour, so row 11 reads back as "11:05". Reader and
// location are the same on every row.
void AppendTransaction(ads::TAdsTable& table, const TransactionCase& row, int index)
{
    table.Append();
    table.FieldByName("NODE_ID").SetInteger(index);
    table.FieldByName("TRANS_TYPE").SetInteger(row.type);
    table.FieldByName("FIRSTNAME").SetString(row.firstName);
    table.FieldByName("LASTNAME").SetString(row.lastName);
    table.FieldByName("USRGRP_ID").SetString(row.group);
    table.FieldByName("READER_ID").SetString("Front Door");
    table.FieldByName("LOCATION").SetString("Main Site");
    table.FieldByName("HOUR").SetInteger(index % 24);
    table.FieldByName("MINUTE").SetInteger(5);
    table.Post();
}

// Pairs each row, in the table's own order, with kTransactions at the same position. The table
// must therefore return rows in the order they were appended. The final count catches missing or
// extra rows. For the live view the test checks liveUserName and skips USR_AGRP.
void ExpectTransactionTexts(ads::TAdsTable& table, bool liveView)
{
    table.Open();
    int index = 0;
    for (table.First(); !table.Eof(); table.Next(), ++index) {
        const TransactionCase& row = kTransactions[index];
        SCOPED_TRACE(
            QString("%1 row %2 type %3").arg(table.TableName()).arg(index).arg(row.type).toStdString());
        // The hour wraps every 24 rows, and the minute is always the 5 set by AppendTransaction.
        EXPECT_EQ(table.FieldByName("TIME").AsString(), QString::asprintf("%02d:05", index % 24));
        EXPECT_EQ(table.FieldByName("RDR_LOC_STR").AsString(), row.readerAndLocation);
        EXPECT_EQ(table.FieldByName("USERNAME").AsString(), liveView ? row.liveUserName : row.userName);
        if (!liveView) {
            EXPECT_EQ(table.FieldByName("USR_AGRP").AsString(), row.userAndGroup);
        }
    }
    EXPECT_EQ(index, int(std::size(kTransactions)));
}

TEST_F(DataModuleTest, TransactionViewsShowHolderReaderAndTimeTexts)
{
    // The remote reader's text in readerAndLocation comes from language string 284. This check
    // stops a changed text from failing the view expectations for another reason.
    ASSERT_EQ(LoadLangString(284), "Remote / ");
    dm->ApllTrans.Open();
    for (int i = 0; i < int(std::size(kTransactions)); ++i)
        AppendTransaction(dm->ApllTrans, kTransactions[i], i);
    // An archive has the transaction table's layout without INCLOUD.
    ads::CreateTable(dm->TalvexConnection,
        ads::UserTableName(ads::TAdsUserTable::TransactionArchive, kDefaultTransactionArchive),
        "NODE_ID,Numeric,3,0;READER_ID,Char,20;LOCATION,Char,30;HOUR,Numeric,2,0;MINUTE,Numeric,2,0;"
        "SECOND,Numeric,2,0;TRANSDATE,Date;TRANS_TYPE,Numeric,2,0;USER_ID,Numeric,6,0;LASTNAME,Char,20;"
        "FIRSTNAME,Char,20;TRANS_CAT,Numeric,1,0;STR_TRANS,Char,40;USRGRP_ID,Char,20");
    dm->AdsTblTransArc.Open();
    for (int i = 0; i < int(std::size(kTransactions)); ++i)
        AppendTransaction(dm->AdsTblTransArc, kTransactions[i], i);
    dm->AdsTblTransArc.Close();

    ExpectTransactionTexts(dm->ApllTrans, false);
    ExpectTransactionTexts(dm->AdsTblTransArc, false);
    // The live view must show the same twelve rows as ApllTrans, in the same order, but with the
    // live user names.
    ExpectTransactionTexts(dm->AdsTransView, true);
}

// Reader types 1 to 14 map to model names, while types 0, 5 and 12 show none. SW_REV is shown as
// hundreds "." two digits: 312 gives "3.12", 1005 gives "10.05", 99 gives "0.99" and 0 gives
// "0.00". LOGIN_YN holds the character 0xD6 when PC_LOGIN is set and is empty otherwise.
TEST_F(DataModuleTest, ReadersShowModelLoginAndVersion)
{
    struct ReaderCase {
        int type;
        bool loggedIn;
        int firmware;
        const char* model;
        const char* version;
    };
    const ReaderCase cases[] = {
        { 1, true, 312, "46TQ+", "3.12" },
        { 2, false, 0, "LM350", "0.00" },
        { 3, false, 1005, "QV-LPX", "10.05" },
        { 4, false, 99, "QV-LPXE", "0.99" },
        { 5, false, 100, "", "1.00" },
        { 6, false, 100, "Tovel8", "1.00" },
        { 7, false, 100, "Tovel9", "1.00" },
        { 8, false, 100, "LM-VG", "1.00" },
        { 9, false, 100, "LM-QTS", "1.00" },
        { 10, false, 100, "PT-IOX", "1.00" },
        { 11, false, 100, "QV-TWL", "1.00" },
        { 12, false, 100, "", "1.00" },
        { 13, false, 100, "TovelX", "1.00" },
        { 14, true, 100, "TovelX-R", "1.00" },
        { 0, false, 100, "", "1.00" },
    };
    ads::TAdsTable& readers = dm->ApllReaders;
    readers.Open();
    for (const ReaderCase& c : cases) {
        readers.Append();
        readers.FieldByName("RDR_TYPE").SetInteger(c.type);
        readers.FieldByName("PC_LOGIN").SetBool(c.loggedIn);
        readers.FieldByName("SW_REV").SetInteger(c.firmware);
        readers.Post();
    }
    int index = 0;
    for (readers.First(); !readers.Eof(); readers.Next(), ++index) {
        const ReaderCase& c = cases[index];
        SCOPED_TRACE(c.type);
        EXPECT_EQ(readers.FieldByName("TYPE_STR").AsString(), c.model);
        EXPECT_EQ(readers.FieldByName("RDR_VER").AsString(), c.version);
        EXPECT_EQ(readers.FieldByName("LOGIN_YN").AsString(), c.loggedIn ? QString(QChar(0xD6)) : QString());
    }
    EXPECT_EQ(index, int(std::size(cases)));
}

TEST_F(DataModuleTest, CardHoldersShowTheirLastInOutTime)
{
    ads::TAdsTable& holders = dm->AplCrdUsr;
    holders.Open();
    holders.Append();
    holders.FieldByName("USER_5").SetString("03/04/26");
    holders.FieldByName("USER_4").SetString("17:45");
    holders.Post();
    // LAST_IO is the USER_5 date and the USER_4 time, joined by two spaces.
    EXPECT_EQ(holders.FieldByName("LAST_IO").AsString(), "03/04/26  17:45");
}

// Three locations whose names differ only around a quote.
class ExecSqlTest : public DataModuleFixture {
protected:
    void SetUp() override
    {
        DataModuleFixture::SetUp();
        dm->ApllLocations.Open();
        for (const char* name : { "O'Brien's", "OBriens", "O'Brien's Annex" }) {
            dm->ApllLocations.Append();
            dm->ApllLocations.FieldByName("LOCATION").SetString(name);
            dm->ApllLocations.Post();
        }
    }

    // Refresh makes the table show rows changed by ExecSql. Names come back in the table's order,
    // and only for locations with TIME_SYNC set.
    QStringList Synchronised()
    {
        QStringList names;
        dm->ApllLocations.Refresh();
        for (dm->ApllLocations.First(); !dm->ApllLocations.Eof(); dm->ApllLocations.Next()) {
            if (dm->ApllLocations.FieldByName("TIME_SYNC").AsBool())
                names << dm->ApllLocations.FieldByName("LOCATION").AsString();
        }
        return names;
    }

    // The log is opened and closed on each call, so every call reads all rows written so far.
    QStringList ActivityLog()
    {
        QStringList actions;
        ads::TAdsTable& log = dm->adsTblActivity;
        log.Open();
        for (log.First(); !log.Eof(); log.Next())
            actions << log.FieldByName("ACTION").AsString();
        log.Close();
        return actions;
    }
};

TEST_F(ExecSqlTest, ANameWithAQuoteChangesExactlyItsRow)
{
    // Starting at -1 shows that ExecSql sets the row count itself, including to 0.
    int rows = -1;
    // The quote goes in as a bound value rather than statement text. UPPER on both sides makes the
    // match ignore case but nothing else, so "OBriens" and "O'Brien's Annex" stay unchanged.
    EXPECT_TRUE(dm->ExecSql("Synchronise location time",
        "UPDATE [LOCATIONS.DBF] SET TIME_SYNC = True WHERE (UPPER(LOCATION) = UPPER(?));", { "o'brien's" },
        rows));
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(Synchronised(), QStringList { "O'Brien's" });
}

TEST_F(ExecSqlTest, AStatementThatMatchesNoRowSucceedsWithNoRows)
{
    int rows = -1;
    // The lower-case table name still finds the table. Matching no row counts as success, and a
    // success writes nothing to the activity log.
    EXPECT_TRUE(dm->ExecSql("Synchronise location time",
        "UPDATE [locations.dbf] SET TIME_SYNC = True WHERE (UPPER(LOCATION) = UPPER(?));", { "O'Brien" },
        rows));
    EXPECT_EQ(rows, 0);
    EXPECT_TRUE(Synchronised().isEmpty());
    EXPECT_TRUE(ActivityLog().isEmpty());
}

TEST_F(ExecSqlTest, AFailedStatementLogsItsPurposeAndTheDatabasesErrorAndCountsNoRows)
{
    int rows = -1;
    // On failure ExecSql returns false, sets rows to 0, and logs one line: the purpose, ": ", then
    // the database's error, which names the missing table.
    EXPECT_FALSE(dm->ExecSql(
        "Delete archive Spring", "DELETE FROM [NOSUCHTABLE.DBF] WHERE USER_ID = ?;", { 7 }, rows));
    EXPECT_EQ(rows, 0);
    const QStringList log = ActivityLog();
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].startsWith("Delete archive Spring: ")) << log[0].toStdString();
    EXPECT_TRUE(log[0].contains("NOSUCHTABLE", Qt::CaseInsensitive)) << log[0].toStdString();
}

TEST_F(DataModuleTest, ActivityLogRowsCarryOperatorDateTimeAndTheTextCutToTheField)
{
    // Logging in a dictionary user gives the log rows an operator name.
    LogInOperator("ADMIN");
    QStringList shown;
    dm->ShowGeneralStatus = [&shown](const QString& text) { shown << text; };
    // The test clock fixes the log times. The later Advance of 61 000 ms moves 17:45:09 to
    // 17:46:10.
    vcl::TestClock clock(QDateTime(QDate(2026, 3, 4), QTime(17, 45, 9)));
    // The 28-character prefix plus 110 filler characters makes 138, so the text is longer than the
    // 120 characters the ACTION field keeps.
    const QString longText = QString("Users: 12 record(s) deleted ") + QString(110, QChar('x'));
    ASSERT_GT(longText.size(), 120);

    dm->LogActivity("Connected Main Site");
    clock.Advance(61'000);
    dm->LogActivity(longText);

    // ShowGeneralStatus receives each text whole. Only the stored ACTION is cut.
    EXPECT_EQ(shown, (QStringList { "Connected Main Site", longText }));
    ads::TAdsTable& log = dm->adsTblActivity;
    log.Open();
    ASSERT_EQ(log.RecordCount(), 2);
    log.First();
    EXPECT_EQ(log.FieldByName("OPERATOR").AsString(), "ADMIN");
    EXPECT_EQ(log.FieldByName("DATE").AsDate(), QDate(2026, 3, 4));
    EXPECT_EQ(log.FieldByName("TIME").AsString(), "17:45:09");
    EXPECT_EQ(log.FieldByName("ACTION").AsString(), "Connected Main Site");
    log.Next();
    EXPECT_EQ(log.FieldByName("TIME").AsString(), "17:46:10");
    EXPECT_EQ(log.FieldByName("ACTION").AsString(), longText.left(120));
}

} // namespace
