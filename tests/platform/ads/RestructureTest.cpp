/*
 * Checks RestructureTable on OLDREADERS, which SetUp fills with three rows and indexes on NODE_ID
 * as RDRNODE. The second argument adds fields and the third changes fields' types. The tests cover
 * new fields starting empty, data and indexes kept through type changes, the conversion of each
 * kind of value, and a restructure that fails leaving nothing behind. They also cover statements
 * on this connection following a type change made by another connection. ServerLayoutChangeTest
 * reuses this fixture on the Remote backend only, for changes committed while this connection
 * holds a transaction.
 */
#include "AdsFixture.h"

#include "platform/ads/AdsError.h"
#include "platform/ads/Query.h"
#include "platform/ads/Restructure.h"
#include "platform/ads/Schema.h"
#include "support/QtPrinters.h"

#include <functional>

using namespace ads;

class RestructureTest : public AdsFixture {
protected:
    void SetUp() override
    {
        AdsFixture::SetUp();
        if (IsSkipped())
            return;
        CreateTable(connection, "OLDREADERS.DBF", "NODE_ID,Numeric,3,0;READER_ID,Char,20;RDR_TYPE,Numeric,2,0;SW_REV,Numeric,6,2");
        CreateIndex(connection, "OLDREADERS", { "RDRNODE", "NODE_ID" });
        TAdsTable table(connection, "OLDREADERS");
        table.Open();
        // Node n gets READER_ID Rn, RDR_TYPE n + 10 and SW_REV n + 0.25, so the later tests expect
        // 11,12,13 and 1.25,2.25,3.25.
        for (int node = 1; node <= 3; ++node) {
            table.Append();
            table.FieldByName("NODE_ID").SetInteger(node);
            table.FieldByName("READER_ID").SetString(QString("R%1").arg(node));
            table.FieldByName("RDR_TYPE").SetInteger(node + 10);
            table.FieldByName("SW_REV").SetFloat(node + 0.25);
            table.Post();
        }
    }

    // A row of the NOTES table the change tests make, and its BODY read back by a statement.
    void AddNote(int id, const QString& body)
    {
        // Opens a fresh table each call, so each row is written through the layout the connection
        // sees at that moment.
        TAdsTable notes(connection, "NOTES");
        notes.Open();
        notes.Append();
        notes.FieldByName("NOTE_ID").SetInteger(id);
        notes.FieldByName("BODY").SetString(body);
        notes.Post();
    }

    QString BodyOf(int id)
    {
        TAdsQuery select(connection, "SELECT BODY FROM NOTES WHERE NOTE_ID = ?");
        select.SetParams({ id });
        select.Open();
        return select.FieldByName("BODY").AsString();
    }
};

TEST_P(RestructureTest, AddedFieldsStartEmptyAndRowsAreKept)
{
    // The name is given in mixed case with its extension; the added Logical, Char, Date and
    // Numeric fields read back as false, empty, null and 0 on the three old rows.
    RestructureTable(connection, "OldReaders.dbf", "INCLOUD,Logical;GROUP_ID,Char,30;DL_STRT,Date;TIMESTAMP1,Numeric,10,0");
    TAdsTable table(connection, "OLDREADERS");
    table.SetIndexName("RDRNODE");
    table.Open();
    EXPECT_EQ(table.RecordCount(), 3);
    for (table.First(); !table.Eof(); table.Next()) {
        EXPECT_FALSE(table.FieldByName("INCLOUD").AsBool());
        EXPECT_EQ(table.FieldByName("GROUP_ID").AsString(), "");
        EXPECT_TRUE(table.FieldByName("DL_STRT").IsNull());
        EXPECT_EQ(table.FieldByName("TIMESTAMP1").AsInteger(), 0);
    }
    // A filter on the new field selects the untouched rows.
    table.SetFilter("INCLOUD <> True");
    table.SetFiltered(true);
    EXPECT_EQ(table.RecordCount(), 3);
}

TEST_P(RestructureTest, ATypeChangeKeepsTheDataAndTheIndexes)
{
    // Numeric 2,0 has size 2 before the change, and the Integer it becomes has size 4.
    EXPECT_EQ(ReadStructure(connection, "OLDREADERS").Field("RDR_TYPE")->Size(), 2);
    RestructureTable(connection, "OLDREADERS", {}, "RDR_TYPE,RDR_TYPE,Integer;SW_REV,Char,10");
    // NODE_ID is the RDRNODE key, yet after its change the index still walks nodes 1 to 3, and
    // FindKey on 2 lands on R2.
    RestructureTable(connection, "OLDREADERS", {}, "NODE_ID,Integer");
    const TAdsTableStructure structure = ReadStructure(connection, "OLDREADERS");
    EXPECT_EQ(structure.Field("RDR_TYPE")->type, TAdsFieldType::Integer);
    EXPECT_EQ(structure.Field("RDR_TYPE")->Size(), 4);
    EXPECT_EQ(FormatFieldList(structure.fields), "NODE_ID,Integer;READER_ID,Char,20;RDR_TYPE,Integer;SW_REV,Char,10");

    TAdsTable table(connection, "OLDREADERS");
    table.SetIndexName("RDRNODE");
    table.Open();
    EXPECT_EQ(Walk(table, "RDR_TYPE").join(','), "11,12,13");
    // SW_REV went from Numeric 6,2 to Char,10, so 1.25 reads back as the text "1.25".
    EXPECT_EQ(Walk(table, "SW_REV").join(','), "1.25,2.25,3.25");
    ASSERT_TRUE(table.FindKey({ 2 }));
    EXPECT_EQ(table.FieldByName("READER_ID").AsString(), "R2");
}

TEST_P(RestructureTest, ATypeChangeConvertsEachKindOfValue)
{
    struct Case {
        const char* from;
        QVariant value;
        const char* to;
        const char* expected;
    };
    // Examples: " 3.14159" to Numeric,6,2 gives 3.14; 1.75 and -1.75 to Integer give 1 and -1; "x"
    // gives 0. "2020-01-31x" to Date gives an empty value, and true is written "T" in Memo or Char
    // but reads "True" as Logical.
    const Case cases[] = {
        { "Memo", "Door notes", "Char,4", "Door" },
        { "Memo", " 42 ", "Integer", "42" },
        { "Memo", "yes", "Logical", "True" },
        { "Memo", "2021-03-04", "Date", "2021-03-04" },
        { "Memo", "Gate", "Blob", "Gate" },
        { "Char,20", "Lift notes", "Memo", "Lift notes" },
        { "Integer", 7, "Memo", "7" },
        { "Logical", true, "Memo", "T" },
        { "Char,10", "", "Numeric,6,2", "0" },
        { "Char,10", " 3.14159", "Numeric,6,2", "3.14" },
        { "Char,10", "x", "Integer", "0" },
        { "Numeric,6,2", 1.75, "Integer", "1" },
        { "Numeric,6,2", -1.75, "Integer", "-1" },
        { "Numeric,6,2", 2.5, "Char,6", "2.50" },
        { "Logical", true, "Char,5", "T" },
        { "Integer", 2, "Logical", "True" },
        { "Char,10", "no", "Logical", "False" },
        { "Char,12", "2020-01-31x", "Date", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
        CreateTable(connection, "CONVERTED", QString("VALUE1,%1").arg(c.from));
        {
            TAdsTable table(connection, "CONVERTED");
            table.Open();
            table.Append();
            table.FieldByName("VALUE1").SetValue(c.value);
            table.Post();
        }
        RestructureTable(connection, "CONVERTED", {}, QString("VALUE1,%1").arg(c.to));
        TAdsTable table(connection, "CONVERTED");
        table.Open();
        EXPECT_EQ(table.FieldByName("VALUE1").AsString(), c.expected);
        table.Close();
        DropTable(connection, "CONVERTED");
    }
}

TEST_P(RestructureTest, RestructureNeedsTheTableToItselfAndFailsWhole)
{
    TAdsConnection second;
    Attach(second);
    second.Connect();
    // The second connection holds the table open, not exclusively, and that alone makes the
    // restructure raise TableLocked.
    TAdsTable open(second, "OLDREADERS");
    open.Open();
    try {
        RestructureTable(connection, "OLDREADERS", "INCLOUD,Logical");
        FAIL() << "restructured a table open elsewhere";
    } catch (const EAdsDatabaseError& e) {
        EXPECT_EQ(e.Kind(), AdsErrorKind::TableLocked);
    }
    open.Close();

    // The second entry fails: nothing of the first stays.
    EXPECT_THROW(RestructureTable(connection, "OLDREADERS", "A1,Logical;READER_ID,Char,5"), EAdsDatabaseError);
    EXPECT_FALSE(ReadStructure(connection, "OLDREADERS").Field("A1"));
    // A type change of a field the table lacks, and a restructure of a table that does not exist,
    // both raise.
    EXPECT_THROW(RestructureTable(connection, "OLDREADERS", {}, "NOSUCH,Integer"), EAdsDatabaseError);
    EXPECT_THROW(RestructureTable(connection, "OLDREADERS", "X,Char"), EAdsDatabaseError); // Char needs a width
    EXPECT_THROW(RestructureTable(connection, "NOSUCH", "X,Logical"), EAdsDatabaseError);
}

// Another workstation changes a field's type, by a restructure or by making the table again, while
// this one holds statements prepared for the old type: they are prepared again, so a memo's text
// written into a field that became Char stays text, and statements on other tables go on working.
TEST_P(RestructureTest, AnotherConnectionsTypeChangeIsFollowedByThisOnesStatements)
{
    const auto addReader = [this](int node) {
        TAdsTable readers(connection, "OLDREADERS");
        readers.Open();
        readers.Append();
        readers.FieldByName("NODE_ID").SetInteger(node);
        readers.FieldByName("READER_ID").SetString(QString("R%1").arg(node));
        readers.Post();
    };
    // The lookups on OLDREADERS show that statements on a table the change did not touch go on
    // working.
    const auto readerOfNode = [this](int node) {
        TAdsQuery select(connection, "SELECT READER_ID FROM OLDREADERS WHERE NODE_ID = ?");
        select.SetParams({ node });
        select.Open();
        return select.FieldByName("READER_ID").AsString();
    };
    struct Case {
        const char* how;
        std::function<void(TAdsConnection&)> change;
        QStringList expected;
    };
    // The restructure keeps both notes, now Char. Making the table again empties it, so only the
    // note written after the change is left.
    const Case cases[] = {
        { "restructure", [](TAdsConnection& other) { RestructureTable(other, "NOTES", {}, "BODY,Char,20"); },
            { "Side door", "Lift hall" } },
        { "made again",
            [](TAdsConnection& other) {
                DropTable(other, "NOTES");
                CreateTable(other, "NOTES.DBF", "NOTE_ID,Integer;BODY,Char,20");
            },
            { "Lift hall" } },
    };
    TAdsConnection other;
    Attach(other);
    other.Connect();
    // SetUp added nodes 1 to 3, and each of the two cases adds two more, so OLDREADERS holds 7 at
    // the end.
    int node = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // NOTES starts with a Memo BODY in every case and is dropped through the other connection
        // at the end of the case.
        CreateTable(connection, "NOTES.DBF", "NOTE_ID,Integer;BODY,Memo");
        AddNote(1, "Side door");
        addReader(++node);
        EXPECT_EQ(readerOfNode(node), QString("R%1").arg(node));

        c.change(other);

        AddNote(2, "Lift hall");
        addReader(++node);
        EXPECT_EQ(readerOfNode(node), QString("R%1").arg(node));
        TAdsTable notes(other, "NOTES");
        notes.Open();
        QStringList bodies;
        for (notes.First(); !notes.Eof(); notes.Next())
            bodies << notes.FieldByName("BODY").AsString();
        EXPECT_EQ(bodies, c.expected);
        notes.Close();
        DropTable(other, "NOTES");
    }
    TAdsTable readers(other, "OLDREADERS");
    readers.Open();
    EXPECT_EQ(readers.RecordCount(), 7);
}

ADS_ON_BOTH_BACKENDS(RestructureTest);

// On the server, statements also follow a change another workstation committed while this one held
// a transaction open (the server tells a session of changes only between its transactions) or just
// before this one's next statement: a value goes in and comes back as the column's new type, with
// no error. The embedded database's transaction excludes such a change, so this runs on Remote only.
class ServerLayoutChangeTest : public RestructureTest { };

TEST_P(ServerLayoutChangeTest, StatementsFollowAChangeCommittedDuringOrJustBeforeThem)
{
    struct Case {
        const char* how;
        const char* from;
        const char* to;
        bool afterCommit; // the next statements run after this one's transaction ended
    };
    const Case cases[] = {
        { "Memo to Char during a transaction", "Memo", "Char,20", false },
        { "Char to Memo during a transaction", "Char,20", "Memo", false },
        { "Memo to Char just before the commit", "Memo", "Char,20", true },
        { "Char to Memo just before the commit", "Char,20", "Memo", true },
    };
    TAdsConnection other;
    Attach(other);
    other.Connect();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        CreateTable(connection, "NOTES.DBF", QString("NOTE_ID,Integer;BODY,%1").arg(c.from));
        AddNote(1, "Side door");
        EXPECT_EQ(BodyOf(1), "Side door");
        AddNote(2, "Front desk"); // the insert as prepared last, for the old type
        try {
            // OLDREADERS is opened inside the transaction before the other connection restructures
            // NOTES.
            TAdsTransaction transaction(connection);
            TAdsTable readers(connection, "OLDREADERS");
            readers.Open();
            EXPECT_EQ(readers.RecordCount(), 3);
            RestructureTable(other, "NOTES", {}, QString("BODY,%1").arg(c.to));
            // Without afterCommit, note 3 is written while the transaction is still open; with it,
            // only after Commit.
            if (!c.afterCommit) {
                AddNote(3, "Lift hall");
                EXPECT_EQ(BodyOf(3), "Lift hall");
            }
            transaction.Commit();
            if (c.afterCommit) {
                AddNote(3, "Lift hall");
                EXPECT_EQ(BodyOf(3), "Lift hall");
            }
        } catch (const EAdsDatabaseError& e) {
            ADD_FAILURE() << e.what();
        }
        TAdsTable notes(other, "NOTES");
        notes.Open();
        QStringList bodies;
        for (notes.First(); !notes.Eof(); notes.Next())
            bodies << notes.FieldByName("BODY").AsString();
        // All three bodies must come back whichever way the type changed and whenever note 3 was
        // written.
        EXPECT_EQ(bodies, (QStringList { "Side door", "Front desk", "Lift hall" }));
        notes.Close();
        DropTable(other, "NOTES");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Backends, ServerLayoutChangeTest, ::testing::Values(ads::TAdsServerType::Remote), AdsBackendName);
