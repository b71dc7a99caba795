/*
 * Runs statements through TAdsQuery against the fixture's READERS table, into which SetUp puts
 * three rows, two of them with LOCATION values that differ only in case. Each test runs a
 * statement through the Exec helper or a TAdsQuery of its own. It then checks the rows affected,
 * the values read back, or the kind and message of the EAdsDatabaseError raised.
 * ADS_ON_BOTH_BACKENDS runs every test on each backend, and Remote() picks the server's wording
 * where the two engines word an error differently.
 */
#include "AdsFixture.h"

#include "platform/ads/AdsError.h"
#include "platform/ads/ProcedureHost.h"
#include "platform/ads/Query.h"
#include "platform/ads/Schema.h"
#include "platform/ads/SqlFunctions.h"
#include "platform/ads/TableNames.h"

#include <QFileInfo>

using namespace ads;

class QueryTest : public AdsFixture {
protected:
    void SetUp() override
    {
        AdsFixture::SetUp();
        // When the base SetUp skipped the test, no rows are added, so nothing here touches a
        // connection that was never made.
        if (IsSkipped())
            return;
        TAdsTable readers(connection, "READERS");
        readers.Open();
        // Rows 1 and 2 differ only in case, so the UPPER comparisons below match both, and the
        // apostrophe checks that quotes inside bound values reach the engine intact.
        AddReader(readers, 1, "Door", "O'Brien's");
        AddReader(readers, 2, "Lift", "o'brien's");
        AddReader(readers, 3, "Gate", "North");
    }

    // Returns RowsAffected after ExecSQL; params defaults to empty, so a statement with a
    // placeholder and no values must throw.
    int Exec(const QString& sql, const QVariantList& params = {})
    {
        TAdsQuery query(connection, sql);
        query.SetParams(params);
        query.ExecSQL();
        return query.RowsAffected();
    }
};

TEST_P(QueryTest, StatementsInTheProgramsDialectRunWithBoundValues)
{
    // Bracketed name with extension, the .T. literal and UPPER on both sides; the bound value
    // matches rows 1 and 2, giving 2.
    EXPECT_EQ(Exec("UPDATE [READERS.DBF] SET PC_LOGIN = .T. WHERE (UPPER(LOCATION) = UPPER(?));", { "O'BRIEN'S" }), 2);
    // After the previous update, rows 1 and 2 have PC_LOGIN true, so NODE_ID = 2 narrows the
    // update to one row.
    EXPECT_EQ(Exec("UPDATE [Readers.dbf] SET PC_LOGIN = False WHERE NODE_ID = 2 AND PC_LOGIN = True"), 1);
    // A WHERE that matches nothing reports 0 rows and raises no error.
    EXPECT_EQ(Exec("UPDATE [READERS.DBF] SET RDR_TYPE = 9 WHERE LOCATION = 'Nowhere'"), 0);

    // Named parameters; 'north' meets 'North' only through UPPER, so row 3 alone gets type 7.
    TAdsQuery named(connection, "UPDATE [READERS.DBF] SET RDR_TYPE = :type WHERE UPPER(LOCATION) = UPPER(:loc)");
    named.SetParam("type", 7);
    named.SetParam("loc", "north");
    named.ExecSQL();
    EXPECT_EQ(named.RowsAffected(), 1);

    TAdsQuery select(connection, "SELECT NODE_ID, READER_ID, PC_LOGIN, RDR_TYPE FROM \"readers.dbf\" ORDER BY NODE_ID");
    select.Open();
    EXPECT_EQ(Walk(select, "READER_ID").join(','), "Door,Lift,Gate");
    select.First();
    // Row 1 keeps the true set first; row 2 was set false by the second update.
    EXPECT_TRUE(select.FieldByName("PC_LOGIN").AsBool());
    select.Next();
    EXPECT_FALSE(select.FieldByName("PC_LOGIN").AsBool());
    select.Last();
    EXPECT_EQ(select.FieldByName("RDR_TYPE").AsInteger(), 7);
    EXPECT_EQ(select.RecordCount(), 3);
    EXPECT_THROW(select.Edit(), EAdsDatabaseError); // results are read-only

    // The UPPER comparison matches both O'Brien's rows, and NODE_ID = 1 leaves one.
    EXPECT_EQ(Exec("DELETE FROM [Readers.DBF] WHERE (UPPER(LOCATION) = ?) AND (NODE_ID = ?);", { "O'BRIEN'S", 1 }), 1);
}

// STR in a statement writes each number as the filter compiler writes a constant: whole numbers and
// fractions, signs, widths too narrow, the default width, decimals, and widths past any short buffer.
TEST_P(QueryTest, StrInAStatementWritesNumbersAsTheFilterCompilerDoes)
{
    // Each expected string comes from XbaseStr itself, so the test checks that STR in a statement
    // agrees with it; the single row NODE_ID = 1 makes the query yield one value.
    const struct {
        double value;
        int width, decimals;
    } cases[] = { { 0, 2, 0 }, { 7, 2, 0 }, { 23, 2, 0 }, { 100, 2, 0 }, { -7, 3, 0 }, { -7, 1, 0 }, { 65535, 6, 0 },
        { 5, 6, 2 }, { -5, 5, 2 }, { 5, 4, 2 }, { 2.5, 6, 1 }, { 2.25, 6, 1 }, { -0.0, 3, 0 }, { 42, 0, 0 },
        { 999999999999999, 20, 0 }, { 1e15, 20, 0 }, { 12, 70, 0 }, { 12, 70, 3 } };
    for (const auto& c : cases) {
        const QString expected = XbaseStr(c.value, c.width, c.decimals);
        SCOPED_TRACE(QString("STR(%1, %2, %3) = \"%4\"").arg(c.value).arg(c.width).arg(c.decimals).arg(expected).toStdString());
        TAdsQuery query(connection, "SELECT STR(?, ?, ?) AS S FROM [READERS.DBF] WHERE NODE_ID = 1");
        query.SetParams({ c.value, c.width, c.decimals });
        query.Open();
        EXPECT_EQ(query.FieldByName("S").AsString(), expected);
    }
}

TEST_P(QueryTest, AFailedStatementRaisesWithTheDatabasesMessage)
{
    // Each engine's own words.
    const struct {
        const char* sql;
        const char* message;
        const char* serverMessage;
    } cases[] = {
        { "UPDATE [NOSUCH.DBF] SET A = 1", "no such table: NOSUCH", "relation \"nosuch\" does not exist" },
        { "UPDATE [READERS.DBF] SET NOSUCH = 1", "no such column: NOSUCH", "column \"nosuch\" of relation \"readers\" does not exist" },
        { "SELEC * FROM READERS", "syntax error", "syntax error" },
    };
    for (const auto& c : cases) {
        try {
            Exec(c.sql);
            ADD_FAILURE() << c.sql;
        } catch (const EAdsDatabaseError& e) {
            EXPECT_EQ(e.Kind(), AdsErrorKind::Engine);
            EXPECT_TRUE(e.Message().contains(Remote() ? c.serverMessage : c.message)) << e.what();
            EXPECT_NE(e.EngineCode(), 0);
        }
    }
    // Two statements in one call are refused, and the table is still there afterwards, so the DROP
    // did not run.
    EXPECT_THROW(Exec("DELETE FROM READERS; DROP TABLE READERS"), EAdsDatabaseError);
    EXPECT_TRUE(TableExists(connection, "READERS"));
    // The placeholder has no bound value, because Exec's params default to empty.
    EXPECT_THROW(Exec("UPDATE [READERS.DBF] SET RDR_TYPE = ?"), EAdsDatabaseError); // no value given
}

TEST_P(QueryTest, CreateTableMakesATableOfTheClassicTypes)
{
    // The name holds an apostrophe and goes in double quotes; the created table's structure must
    // read back field for field.
    const QString name = UserTableName(TAdsUserTable::AnswerTable, "O'Brien's");
    Exec("Create Table \"" + name + "\" ( NODE_ID Numeric( 3 ,0 ), LOCATION Char( 30 ), USERNUM Numeric( 10 ,0 ), "
                                   "TRANSDATE Date, OK Logical, PHOTO Memo);");
    const TAdsTableStructure structure = ReadStructure(connection, name);
    ASSERT_EQ(structure.fields.size(), 6);
    EXPECT_EQ(FormatFieldList(structure.fields),
        "NODE_ID,Numeric,3,0;LOCATION,Char,30;USERNUM,Numeric,10,0;TRANSDATE,Date;OK,Logical;PHOTO,Memo");
    // A second CREATE under the same name raises.
    EXPECT_THROW(Exec("Create Table \"" + name + "\" ( NODE_ID Numeric( 3 ,0 ));"), EAdsDatabaseError); // exists
    Exec("CREATE TABLE [ARCHIVE1.DBF] (NODE_ID Numeric(3,0), READER_ID Char(20))");
    // The bracketed upper-case name is found by a lower-case lookup.
    EXPECT_TRUE(TableExists(connection, "archive1.dbf"));
}

TEST_P(QueryTest, StatementsFailWhileAnotherConnectionHoldsTheirTableExclusively)
{
    // The second connection opens READERS exclusively, so the update raises TableLocked; after
    // Close, the same update reaches all three rows.
    TAdsConnection second;
    Attach(second);
    second.Connect();
    TAdsTable exclusive(second, "READERS");
    exclusive.SetExclusive(true);
    exclusive.Open();
    try {
        Exec("UPDATE [READERS.DBF] SET RDR_TYPE = 1");
        FAIL() << "updated a table held exclusively elsewhere";
    } catch (const EAdsDatabaseError& e) {
        EXPECT_EQ(e.Kind(), AdsErrorKind::TableLocked);
    }
    exclusive.Close();
    EXPECT_EQ(Exec("UPDATE [READERS.DBF] SET RDR_TYPE = 1"), 3);
}

namespace {

// Claims only a procedure named Echo, in any case, and answers with two rows, each holding the
// first input and a counter, 1 then 2. This matches the TEXT and N output fields registered in the
// test.
class EchoHost : public TAdsProcedureHost {
public:
    bool HasProcedure(const QString& name) override { return name.compare("Echo", Qt::CaseInsensitive) == 0; }
    QList<QVariantList> Execute(TAdsConnection&, const QString&, const QVariantList& input) override
    {
        return { { input.value(0), 1 }, { input.value(0), 2 } };
    }
};

} // namespace

TEST_P(QueryTest, ProceduresRunThroughTheHostOrReportThatTheyAreMissing)
{
    // No host is set yet, so the call reports NotSupported instead of failing as an engine error.
    TAdsQuery missing(connection, "EXECUTE PROCEDURE AbortDownload();");
    try {
        missing.ExecSQL();
        FAIL();
    } catch (const EAdsDatabaseError& e) {
        EXPECT_EQ(e.Kind(), AdsErrorKind::NotSupported);
    }
    // The procedure is registered and the host attached before Echo is run.
    connection.Dictionary().RegisterProcedure({ "Echo", "libprocs.so", "Echo", "TEXT,Char,20", "TEXT,Char,20;N,Integer", "" });
    connection.SetProcedureHost(std::make_shared<EchoHost>());
    TAdsQuery echo(connection, "EXECUTE PROCEDURE Echo( ? )");
    echo.SetParams({ "hello" });
    echo.Open();
    EXPECT_EQ(Walk(echo, "N").join(','), "1,2");
    echo.First();
    EXPECT_EQ(echo.FieldByName("TEXT").AsString(), "hello");

    // sp_BackupDatabase is not claimed by EchoHost, yet it still runs and writes the backup file.
    const QString backup = folder.file("backup/TALVEX.bak");
    TAdsQuery online(connection, "EXECUTE PROCEDURE sp_BackupDatabase( ?, '' );");
    online.SetParams({ backup });
    online.ExecSQL();
    EXPECT_TRUE(QFileInfo::exists(backup));
}

TEST_P(QueryTest, AStatementStoppedFromItsProgressCallbackChangesNothing)
{
    Exec("CREATE TABLE [MANY.DBF] (N Integer)");
    Exec("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 50000) INSERT INTO [MANY.DBF](N) SELECT x FROM c");
    // The callback returns true on calls 1 and 2 and false on call 3, which stops the update. The
    // sum then still equals 50000 × 50001 / 2 = 1250025000, the total of the values before any
    // increment, so no row changed.
    int calls = 0;
    TAdsQuery update(connection, "UPDATE [MANY.DBF] SET N = N + 1");
    update.OnProgress = [&] { return ++calls < 3; };
    EXPECT_THROW(update.ExecSQL(), EAdsDatabaseError);
    EXPECT_EQ(calls, 3);
    TAdsQuery sum(connection, "SELECT sum(N) AS TOTAL FROM [MANY.DBF]");
    sum.Open();
    EXPECT_EQ(sum.FieldByName("TOTAL").AsInteger(), 50000LL * 50001 / 2);
}

ADS_ON_BOTH_BACKENDS(QueryTest);
