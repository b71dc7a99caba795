/*
 * Tests the cursor over the READERS table on each backend that ADS_ON_BOTH_BACKENDS instantiates
 * this parameterized fixture for. Each test opens a TAdsTable on the fixture's connection, which
 * creates the table from its definition if it is missing. Rows are then written through
 * Append/Edit/Post or the fixture's AddReader, and read back by walking, searching or refreshing.
 * The tests cover how values are stored and read, index order and searches, ranges, event order,
 * calculated fields, deleted rows, locking between connections, and whole-table operations such as
 * rename, drop, pack and statistics.
 */
#include "AdsFixture.h"

#include "platform/ads/AdsError.h"
#include "platform/ads/IndexStatistics.h"
#include "platform/ads/Schema.h"
#include "platform/ads/Statement.h"

using namespace ads;

using TableTest = AdsFixture;

TEST_P(TableTest, AMissingTableIsCreatedOnFirstOpenWithExactlyItsDefinedFields)
{
    // Table names are matched without regard to case or the .DBF suffix: "readers.dbf",
    // "Readers.DBF" and "READERS" all name the same table here.
    EXPECT_FALSE(TableExists(connection, "readers.dbf"));
    TAdsTable readers(connection, "Readers.DBF");
    readers.Open();
    EXPECT_TRUE(TableExists(connection, "READERS"));
    QStringList names;
    for (int i = 0; i < readers.FieldCount(); ++i)
        names << readers.Fields(i).FieldName();
    // The fields come back in their defined order, and the table has no extra ones.
    EXPECT_EQ(names.join(','), "NODE_ID,READER_ID,LOCATION,RDR_TYPE,PC_LOGIN,SW_REV,INSTALLED,NOTES");
    EXPECT_EQ(readers.FieldByName("READER_ID").Size(), 20);
    // Field lookup by name ignores case, so "node_id" finds NODE_ID.
    EXPECT_EQ(readers.FieldByName("node_id").Size(), 3);
    EXPECT_EQ(readers.FieldByName("RDR_TYPE").DataType(), TAdsFieldType::Integer);
    // A freshly created table is empty, so the cursor is at both Bof and Eof at once.
    EXPECT_TRUE(readers.Eof());
    EXPECT_TRUE(readers.Bof());
    EXPECT_EQ(readers.RecordCount(), 0);
    QStringList indexes = readers.IndexNames();
    // IndexNames gives no promised order, so the list is sorted before it is compared.
    indexes.sort();
    EXPECT_EQ(indexes.join(','), "NODESS,RDRLR,RDRTRNDLOC");
}

TEST_P(TableTest, ATableWithoutDefinitionIsNotFound)
{
    TAdsTable missing(connection, "NOSUCH.DBF");
    try {
        missing.Open();
        FAIL() << "opened a table that does not exist";
    } catch (const EAdsDatabaseError& e) {
        // A table with no definition is not created on open; the open throws instead, and the
        // cursor stays inactive.
        EXPECT_EQ(e.Kind(), AdsErrorKind::TableNotFound);
    }
    EXPECT_FALSE(missing.Active());
}

TEST_P(TableTest, ValuesAreStoredAsTheirFieldsHoldThem)
{
    TAdsTable readers(connection, "READERS");
    readers.Open();
    readers.Append();
    // READER_ID is 20 characters wide. This 36-character text is cut to its first 20, "  Front
    // door with a ", and the trailing blank is then dropped on reading, so leading blanks survive
    // and trailing ones do not.
    readers.FieldByName("READER_ID").SetString("  Front door with a name too long   ");
    readers.FieldByName("LOCATION").SetString("Main   ");
    readers.FieldByName("NODE_ID").SetString("12");
    // SW_REV keeps two decimals, so 3.125 reads back as 3.13.
    readers.FieldByName("SW_REV").SetFloat(3.125);
    readers.FieldByName("PC_LOGIN").SetBool(true);
    readers.FieldByName("INSTALLED").SetDate(QDate(2024, 3, 1));
    // The blob holds a NUL and a 0xff byte, so the bytes must survive as they are and not pass
    // through text.
    readers.FieldByName("NOTES").SetBlob(QByteArray("\x00\x01\xff", 3));
    readers.Post();

    // Refresh rereads the row from storage, so the checks below see stored values, not the values
    // held in the edit buffer.
    readers.Refresh();
    EXPECT_EQ(readers.FieldByName("READER_ID").AsString(), "  Front door with a");
    EXPECT_EQ(readers.FieldByName("LOCATION").AsString(), "Main");
    EXPECT_EQ(readers.FieldByName("NODE_ID").AsInteger(), 12);
    EXPECT_DOUBLE_EQ(readers.FieldByName("SW_REV").AsFloat(), 3.13);
    EXPECT_TRUE(readers.FieldByName("PC_LOGIN").AsBool());
    EXPECT_EQ(readers.FieldByName("INSTALLED").AsDate(), QDate(2024, 3, 1));
    EXPECT_EQ(readers.FieldByName("NOTES").AsBlob(), QByteArray("\x00\x01\xff", 3));
    EXPECT_EQ(readers.FieldByName("RDR_TYPE").AsInteger(), 0); // never written: 0, not null
    EXPECT_TRUE(readers.FieldByName("INSTALLED").AsDate().isValid());

    readers.Edit();
    EXPECT_THROW(readers.FieldByName("NODE_ID").SetInteger(1000), EAdsDatabaseError); // Numeric 3,0
    // A text that is not a number cannot go into the Integer field RDR_TYPE.
    EXPECT_THROW(readers.FieldByName("RDR_TYPE").SetString("four"), EAdsDatabaseError);
    // Cancel leaves edit mode, so the next set is refused as the existing comment says, rather
    // than being kept in a pending edit.
    readers.Cancel();
    EXPECT_THROW(readers.FieldByName("NODE_ID").SetInteger(5), EAdsDatabaseError); // not in edit mode
}

// Each post writes only the fields it changed; the row it leaves current is the row as stored, with
// the fields it did not write at their empty values, whichever set of fields the posts before wrote.
TEST_P(TableTest, APostedRowIsCurrentAsStoredWhateverFieldsEachPostWrote)
{
    TAdsTable readers(connection, "READERS");
    readers.Open();
    readers.SetIndexName("NODESS");
    struct Case {
        QString node; // set as text: stored as a number
        QString reader;
        QString location;
    };
    // The cases write different subsets of fields. The last writes none, so its NODE_ID reads as
    // "".toInt() = 0, and under NODESS that row sorts first.
    const Case cases[] = { { "7", "Door", "" }, { "8", "", "Main  " }, { "9", "Gate", "" }, { "", "", "" } };
    QList<qint64> recNos;
    for (const Case& c : cases) {
        readers.Append();
        // Empty strings mean the field is not written at all, which tests that an unwritten field
        // reads at its empty value after Post.
        if (!c.node.isEmpty())
            readers.FieldByName("NODE_ID").SetString(c.node);
        if (!c.reader.isEmpty())
            readers.FieldByName("READER_ID").SetString(c.reader);
        if (!c.location.isEmpty())
            readers.FieldByName("LOCATION").SetString(c.location);
        readers.Post();
        SCOPED_TRACE(c.node.toStdString());
        // NODE_ID was set as text but must come back as a qlonglong QVariant, which shows it is
        // stored as a number.
        EXPECT_EQ(readers.FieldByName("NODE_ID").Value(), QVariant(qlonglong(c.node.toInt())));
        EXPECT_EQ(readers.FieldByName("READER_ID").AsString(), c.reader);
        EXPECT_EQ(readers.FieldByName("LOCATION").AsString(), c.location.trimmed());
        EXPECT_EQ(readers.FieldByName("RDR_TYPE").AsInteger(), 0);
        // Each post must leave a different, new record current; this guards against Post leaving
        // the cursor on an earlier row.
        EXPECT_FALSE(recNos.contains(readers.RecNo()));
        recNos << readers.RecNo();
    }
    // The walk goes on from the posted row in index order.
    readers.Next();
    // The last post left node 0 current, the first row under NODESS, so Next reaches node 7, which
    // holds "Door".
    EXPECT_EQ(readers.FieldByName("READER_ID").AsString(), "Door");
    // In NODESS order the rows are node 0 (""), 7 ("Door"), 8 (""), 9 ("Gate").
    EXPECT_EQ(Walk(readers, "READER_ID").join(','), ",Door,,Gate");

    // Edits of different fields in turn change only those fields.
    ASSERT_TRUE(readers.GotoRecord(recNos[0]));
    readers.Edit();
    readers.FieldByName("LOCATION").SetString("East");
    readers.Post();
    ASSERT_TRUE(readers.GotoRecord(recNos[1]));
    readers.Edit();
    readers.FieldByName("READER_ID").SetString("Dock");
    readers.Post();
    readers.Refresh();
    // The locations in node order are 0 empty, 7 "East" from the edit, 8 "Main" with its trailing
    // blanks dropped, and 9 empty. The edit of node 8's READER_ID left its LOCATION untouched.
    EXPECT_EQ(Walk(readers, "LOCATION").join(','), ",East,Main,");
    EXPECT_EQ(Walk(readers, "READER_ID").join(','), ",Door,Dock,Gate");
}

TEST_P(TableTest, IndexStatisticsAreGatheredForOneTableOrAll)
{
    TAdsTable readers(connection, "READERS");
    readers.Open();
    for (int node = 1; node <= 20; ++node)
        AddReader(readers, node, QString("R%1").arg(node), node % 2 ? "East" : "West");
    // Closing the table before gathering statistics keeps the table from being open on this cursor
    // while that runs.
    readers.Close();

    UpdateIndexStatistics(connection, "readers.dbf");
    if (!Remote()) {
        // sqlite_stat1 is SQLite's statistics table, so this direct check only applies to the
        // local backend.
        Statement stat(connection, "SELECT count(*) FROM sqlite_stat1 WHERE tbl = 'READERS'");
        ASSERT_TRUE(stat.Step());
        // READERS has three indexes (NODESS, RDRLR, RDRTRNDLOC).
        EXPECT_EQ(stat.Int(0), 3); // one row for each of its indexes
    }
    // Without a table name, statistics are gathered for every table.
    EXPECT_NO_THROW(UpdateIndexStatistics(connection));
    try {
        UpdateIndexStatistics(connection, "NOSUCH.DBF");
        FAIL() << "gathered statistics of a table that does not exist";
    } catch (const EAdsDatabaseError& e) {
        EXPECT_EQ(e.Kind(), AdsErrorKind::TableNotFound);
    }
}

// The server's text cannot hold a NUL character, so neither backend stores one: the write is refused
// and nothing of it is kept, in a field or in a statement's parameter alike.
TEST_P(TableTest, ATextWithANulCharacterIsRefusedAndNothingIsStored)
{
    // The NUL sits in the middle of the text, so a write that silently cut the text at the NUL
    // would show up as "Front" being stored.
    const QString withNul = QString("Front") + QChar(0) + "door";
    TAdsTable readers(connection, "READERS");
    readers.Open();
    AddReader(readers, 1, "Lobby", "Main");
    for (const char* field : { "READER_ID", "NOTES" }) {
        SCOPED_TRACE(field);
        readers.Edit();
        readers.FieldByName(field).SetString(withNul);
        try {
            readers.Post();
            FAIL() << "a text with a NUL character was stored";
        } catch (const EAdsDatabaseError& e) {
            EXPECT_EQ(e.Kind(), AdsErrorKind::BadValue);
        }
        // Cancel after the refused Post drops the pending edit, so the next field starts from the
        // stored row.
        readers.Cancel();
    }
    // A bound statement parameter is refused just as a field write is.
    EXPECT_THROW(connection.Execute("UPDATE READERS SET LOCATION = ?", { withNul }), EAdsDatabaseError);
    readers.Refresh();
    EXPECT_EQ(readers.FieldByName("READER_ID").AsString(), "Lobby");
    EXPECT_EQ(readers.FieldByName("LOCATION").AsString(), "Main");
    EXPECT_TRUE(readers.FieldByName("NOTES").AsString().isEmpty());
}

TEST_P(TableTest, WalksInIndexOrderBothWaysAndFindsKeys)
{
    TAdsTable readers(connection, "READERS.DBF");
    readers.Open();
    AddReader(readers, 3, "Gate", "North");
    AddReader(readers, 1, "Door", "main");
    AddReader(readers, 2, "Lift", "MAIN");
    AddReader(readers, 4, "Back", "North");

    readers.SetIndexName("rdrlr");
    // RDRLR orders by LOCATION, ignoring case, then by READER_ID. So "main"/Door and "MAIN"/Lift
    // come first, with Door before Lift, then North's Back and Gate.
    EXPECT_EQ(Walk(readers, "READER_ID").join(','), "Door,Lift,Back,Gate");
    QStringList backwards;
    // Last then Prior until Bof walks the same order in reverse.
    for (readers.Last(); !readers.Bof(); readers.Prior())
        backwards << readers.FieldByName("READER_ID").AsString();
    EXPECT_EQ(backwards.join(','), "Gate,Back,Lift,Door");

    // Text keys compare case-blind and without trailing blanks; numbers may come as text.
    ASSERT_TRUE(readers.FindKey({ "NORTH   ", "gate" }));
    // FindKey matches the trailing-blank, mixed-case key to "North"/"Gate", which is node 3.
    EXPECT_EQ(readers.FieldByName("NODE_ID").AsInteger(), 3);
    readers.Next();
    // Gate is the last row in RDRLR order, so one step on reaches Eof, and the current record
    // stays Gate's, as the next line records.
    EXPECT_TRUE(readers.Eof());
    const qint64 gate = readers.RecNo();
    EXPECT_FALSE(readers.FindKey({ "South" }));
    EXPECT_EQ(readers.RecNo(), gate); // a failed search does not move

    readers.SetIndexName("NODESS");
    // On the numeric NODESS index the key "2" given as text finds node 2.
    ASSERT_TRUE(readers.FindKey({ "2" }));
    EXPECT_EQ(readers.FieldByName("READER_ID").AsString(), "Lift");
    // There is no node 0, so FindNearest settles on the first key at or after it, which is node 1.
    ASSERT_TRUE(readers.FindNearest({ 0 }));
    EXPECT_EQ(readers.FieldByName("NODE_ID").AsInteger(), 1);

    // The expression index orders by its fields.
    readers.SetIndexName("RDRTRNDLOC");
    // Here 4 matches node 4, the row "Back" at "North", with the location matched regardless of
    // case.
    ASSERT_TRUE(readers.FindKey({ 4, "north" }));
    EXPECT_EQ(readers.FieldByName("READER_ID").AsString(), "Back");

    // MoveBy returns the number of rows actually moved; two back from node 4 in this index lands
    // on node 2.
    EXPECT_EQ(readers.MoveBy(-2), -2);
    EXPECT_EQ(readers.FieldByName("NODE_ID").AsInteger(), 2);
    EXPECT_THROW(readers.SetIndexName("NOPE"), EAdsDatabaseError);
    // A failed SetIndexName leaves the previous index in force.
    EXPECT_EQ(readers.IndexName(), "RDRTRNDLOC");
}

TEST_P(TableTest, WalksStayCorrectAcrossManyWindowsOfEqualKeys)
{
    TAdsTable readers(connection, "READERS");
    readers.Open();
    connection.BeginTransaction();
    // i % 2 + 1 gives only nodes 1 and 2, 1500 rows each. The walk must therefore page through
    // long runs of equal keys.
    for (int i = 0; i < 3000; ++i)
        AddReader(readers, i % 2 + 1, QString("R%1").arg(i, 4, 10, QChar('0')), "Same");
    connection.Commit();
    readers.SetIndexName("NODESS");
    int count = 0;
    int lastNode = 0;
    qint64 lastRecNo = 0;
    bool ordered = true;
    for (readers.First(); !readers.Eof(); readers.Next()) {
        const int node = static_cast<int>(readers.FieldByName("NODE_ID").AsInteger());
        // Within equal NODE_IDs, rows must come in rising record number, so no row is skipped or
        // repeated across pages.
        ordered = ordered && (node > lastNode || (node == lastNode && readers.RecNo() > lastRecNo));
        lastNode = node;
        lastRecNo = readers.RecNo();
        ++count;
    }
    EXPECT_EQ(count, 3000);
    EXPECT_TRUE(ordered);

    // A field first read in the middle of a walk is read from then on.
    int matching = 0;
    for (readers.First(); !readers.Eof(); readers.Next()) {
        const qint64 recNo = readers.RecNo();
        // Row i was appended as record i + 1 with READER_ID R followed by i in four digits. So
        // record 1501 must hold "R1500", and records 1501 to 3000 give the 1500 matches.
        if (recNo > 1500)
            matching += readers.FieldByName("READER_ID").AsString() == QString("R%1").arg(recNo - 1, 4, 10, QChar('0'));
    }
    EXPECT_EQ(matching, 1500);
    int back = 0;
    // Walking backwards must also cover all 3000 rows.
    for (readers.Last(); !readers.Bof(); readers.Prior())
        ++back;
    EXPECT_EQ(back, 3000);
}

TEST_P(TableTest, RangesLimitTheViewToKeysBetweenTwoValues)
{
    TAdsTable readers(connection, "READERS");
    readers.Open();
    for (int node = 1; node <= 6; ++node)
        AddReader(readers, node, QString("R%1").arg(node), node % 2 ? "Odd" : "Even");
    readers.SetIndexName("NODESS");
    // The range bounds are inclusive: nodes 2, 3 and 4, and RecordCount counts only the rows in
    // range.
    readers.SetRange({ 2 }, { 4 });
    EXPECT_EQ(Walk(readers, "NODE_ID").join(','), "2,3,4");
    EXPECT_EQ(readers.RecordCount(), 3);
    readers.SetIndexName("RDRLR");
    // Range bounds on a text key compare without case, so "ODD" to "odd" covers the "Odd" rows 1,
    // 3 and 5, in READER_ID order.
    readers.SetRange({ "ODD" }, { "odd" });
    EXPECT_EQ(Walk(readers, "NODE_ID").join(','), "1,3,5");
    readers.CancelRange();
    // CancelRange restores the full count of 6.
    EXPECT_EQ(readers.RecordCount(), 6);
}

TEST_P(TableTest, EditingPostsCancelsAndKeepsThePosition)
{
    TAdsTable readers(connection, "READERS");
    readers.Open();
    AddReader(readers, 1, "A", "L");
    AddReader(readers, 2, "B", "L");
    AddReader(readers, 3, "C", "L");
    readers.SetIndexName("NODESS");

    readers.First();
    readers.Next();
    readers.Edit();
    readers.FieldByName("READER_ID").SetString("B2");
    EXPECT_EQ(readers.FieldByName("READER_ID").AsString(), "B2");
    readers.Cancel();
    // Cancel throws away the unposted "B2", and the stored "B" reads again.
    EXPECT_EQ(readers.FieldByName("READER_ID").AsString(), "B");

    readers.Edit();
    readers.FieldByName("READER_ID").SetString("B2");
    readers.Next(); // a move posts the pending edit
    EXPECT_EQ(readers.FieldByName("READER_ID").AsString(), "C");
    EXPECT_EQ(Walk(readers, "READER_ID").join(','), "A,B2,C");

    // A second cursor on the same connection sees the change at once.
    TAdsTable other(connection, "readers.dbf");
    other.Open();
    other.SetIndexName("NODESS");
    other.First();
    readers.First();
    readers.Edit();
    readers.FieldByName("READER_ID").SetString("A2");
    readers.Post();
    // The change shows on the other cursor without a Refresh, since both share one connection.
    EXPECT_EQ(other.FieldByName("READER_ID").AsString(), "A2");

    const qint64 recNo = readers.RecNo();
    readers.Last();
    ASSERT_TRUE(readers.GotoRecord(recNo));
    EXPECT_EQ(readers.FieldByName("READER_ID").AsString(), "A2");
    // GotoRecord returns false for a record number that does not exist.
    EXPECT_FALSE(readers.GotoRecord(9999));
}

// A posted edit of an index key field reads back as written, also where the cursor read the key only to
// walk the index and never as a field of its own.
TEST_P(TableTest, AnEditedKeyFieldReadsBackAsPostedAfterEachPost)
{
    TAdsTable readers(connection, "READERS");
    readers.Open();
    AddReader(readers, 1, "A", "L");
    AddReader(readers, 2, "B", "L");
    AddReader(readers, 3, "C", "L");
    // Closing and reopening starts the cursor with no field already read, so NODE_ID and READER_ID
    // are first seen only as index keys for RDRLR.
    readers.Close();
    readers.Open();
    readers.SetIndexName("RDRLR");
    readers.First();
    readers.Next();
    ASSERT_EQ(readers.FieldByName("NODE_ID").AsInteger(), 2);
    for (const char* name : { "B1", "B2", "B3" }) {
        SCOPED_TRACE(name);
        readers.Edit();
        readers.FieldByName("READER_ID").SetString(name);
        readers.Post();
        EXPECT_EQ(readers.FieldByName("READER_ID").AsString(), name);
        EXPECT_EQ(readers.FieldByName("NODE_ID").AsInteger(), 2);
    }
}

TEST_P(TableTest, EventsRunAroundEachOperationAndAbortStopsIt)
{
    TAdsTable readers(connection, "READERS");
    QStringList events;
    // The outer lambda builds one handler per event name. The name is a string literal, so
    // capturing the pointer by value is enough, while events is captured by reference so every
    // handler adds to the same list.
    const auto note = [&](const char* name) { return [&events, name](TAdsDataSet&) { events << name; }; };
    readers.BeforeInsert = note("BeforeInsert");
    readers.AfterInsert = [&](TAdsDataSet& table) {
        events << "AfterInsert";
        // AfterInsert runs once the new row exists in the buffer, so fields set here go out with
        // the Post.
        table.FieldByName("LOCATION").SetString("Default"); // defaults for a new row
    };
    readers.BeforePost = note("BeforePost");
    readers.AfterPost = note("AfterPost");
    readers.BeforeEdit = note("BeforeEdit");
    readers.AfterEdit = note("AfterEdit");
    readers.BeforeDelete = note("BeforeDelete");
    readers.AfterDelete = note("AfterDelete");
    readers.AfterScroll = note("AfterScroll");
    readers.Open();
    // Open fires its own events, such as AfterScroll, which are cleared so only the sequence below
    // is compared.
    events.clear();

    readers.Append();
    readers.FieldByName("READER_ID").SetString("X");
    readers.Post();
    EXPECT_EQ(readers.FieldByName("LOCATION").AsString(), "Default");
    readers.Edit();
    readers.Post();
    readers.Delete();
    // Delete fires AfterScroll between BeforeDelete and AfterDelete, because the cursor moves to
    // another row. Append, Edit and Post fire no AfterScroll here.
    EXPECT_EQ(events.join(','),
        "BeforeInsert,AfterInsert,BeforePost,AfterPost,BeforeEdit,AfterEdit,BeforePost,AfterPost,BeforeDelete,AfterScroll,"
        "AfterDelete");

    // Abort throws EAdsAbort from inside BeforeInsert, which stops Append before any insert and
    // leaves the state at Browse.
    readers.BeforeInsert = [](TAdsDataSet&) { Abort(); };
    EXPECT_THROW(readers.Append(), EAdsAbort);
    EXPECT_EQ(readers.State(), TAdsDataSetState::Browse);
}

TEST_P(TableTest, CalculatedFieldsAreFilledForEachRowRead)
{
    TAdsTable readers(connection, "READERS");
    readers.AddCalculatedField("RDR_VER", TAdsFieldType::Char, 20);
    int calls = 0;
    readers.OnCalcFields = [&](TAdsDataSet& table) {
        ++calls;
        table.FieldByName("RDR_VER").SetString(QString::asprintf("%.2f", table.FieldByName("SW_REV").AsFloat()));
    };
    readers.Open();
    readers.Append();
    readers.FieldByName("SW_REV").SetFloat(3.12);
    readers.Post();
    readers.Append();
    readers.FieldByName("SW_REV").SetFloat(1.5);
    readers.Post();
    // Posting also ran the calculation, so the count is reset to measure the walk alone: one call
    // for each of the two rows.
    calls = 0;
    EXPECT_EQ(Walk(readers, "RDR_VER").join(','), "3.12,1.50");
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(readers.FieldByName("RDR_VER").Calculated());

    // Switched off, a row being appended or edited is not calculated; rows read still are.
    readers.SetAutoCalcFields(false);
    calls = 0;
    readers.Append();
    readers.FieldByName("SW_REV").SetFloat(2.25);
    // With automatic calculation off, the appended row is not calculated, so RDR_VER stays empty
    // until the row is read again.
    EXPECT_EQ(readers.FieldByName("RDR_VER").AsString(), "");
    readers.Post();
    readers.First();
    readers.Edit();
    readers.FieldByName("SW_REV").SetFloat(4);
    EXPECT_EQ(readers.FieldByName("RDR_VER").AsString(), "");
    readers.Post();
    EXPECT_EQ(calls, 0);
    // The first row, 3.12, was edited to 4, and the walk rereads every row, so each one is
    // calculated again, including the appended 2.25.
    EXPECT_EQ(Walk(readers, "RDR_VER").join(','), "4.00,1.50,2.25");
    readers.SetAutoCalcFields(true);
    readers.Append();
    readers.FieldByName("SW_REV").SetFloat(5);
    // With automatic calculation back on, a row being appended is calculated as soon as SW_REV
    // changes.
    EXPECT_EQ(readers.FieldByName("RDR_VER").AsString(), "5.00");
    readers.Cancel();
}

TEST_P(TableTest, DeletedRowsStayHiddenUntilShownAndPackRemovesThem)
{
    TAdsTable readers(connection, "READERS");
    readers.Open();
    for (int node = 1; node <= 4; ++node)
        AddReader(readers, node, QString("R%1").arg(node), "L");
    readers.SetIndexName("NODESS");
    ASSERT_TRUE(readers.FindKey({ 2 }));
    readers.Delete();
    // With show-deleted off, deleting node 2 leaves the row that follows it, node 3, current.
    EXPECT_EQ(readers.FieldByName("NODE_ID").AsInteger(), 3); // the next row is current
    EXPECT_EQ(Walk(readers, "NODE_ID").join(','), "1,3,4");
    EXPECT_EQ(readers.RecordCount(), 3);

    // SetShowDeleted is static on TAdsConnection, not set on this cursor, so it is switched back
    // off before the test goes on. First rereads the view under the new setting.
    TAdsConnection::SetShowDeleted(true);
    readers.First();
    EXPECT_EQ(readers.RecordCount(), 4);
    EXPECT_EQ(Walk(readers, "NODE_ID").join(','), "1,2,3,4");
    TAdsConnection::SetShowDeleted(false);

    // Pack removes the rows that are marked deleted, so even with show-deleted on only 3 rows
    // remain.
    readers.Pack();
    TAdsConnection::SetShowDeleted(true);
    readers.First();
    EXPECT_EQ(readers.RecordCount(), 3);
    TAdsConnection::SetShowDeleted(false);

    readers.EmptyTable();
    EXPECT_EQ(readers.RecordCount(), 0);
    EXPECT_TRUE(readers.Eof());
}

TEST_P(TableTest, ADeletingWalkWithShowDeletedVisitsEveryMatchingRowOnce)
{
    TAdsTable readers(connection, "READERS");
    readers.Open();
    for (int node = 1; node <= 100; ++node)
        AddReader(readers, node, QString("R%1").arg(node), node % 3 ? "Keep" : "Drop");
    readers.SetIndexName("NODESS");

    TAdsConnection::SetShowDeleted(true);
    QList<int> visited;
    for (readers.First(); !readers.Eof(); readers.Next()) {
        if (readers.FieldByName("LOCATION").AsString() != "Drop")
            continue;
        visited << static_cast<int>(readers.FieldByName("NODE_ID").AsInteger());
        // With show-deleted on, the deleted row stays current and is only marked. Next therefore
        // moves on normally, and the visited list must be exactly 3, 6, …, 99.
        readers.Delete();
        EXPECT_TRUE(readers.Deleted());
    }
    TAdsConnection::SetShowDeleted(false);
    ASSERT_EQ(visited.size(), 33);
    for (int i = 0; i < visited.size(); ++i)
        EXPECT_EQ(visited[i], (i + 1) * 3);

    // With show-deleted off, deleting moves on by itself.
    readers.First();
    int deleted = 0;
    // Delete moves to the next row each time, so the loop needs no Next, and it ends after the 67
    // remaining rows.
    while (!readers.Eof()) {
        readers.Delete();
        ++deleted;
    }
    EXPECT_EQ(deleted, 67);
    EXPECT_EQ(readers.RecordCount(), 0);
}

TEST_P(TableTest, ExclusiveOpenFailsWhileAnotherConnectionHasTheTableOpen)
{
    TAdsTable mine(connection, "READERS");
    mine.Open();

    TAdsConnection second;
    Attach(second);
    second.Connect();
    TAdsTable theirs(second, "readers.dbf");
    theirs.SetExclusive(true);
    try {
        theirs.Open();
        FAIL() << "exclusive open succeeded while the table was open elsewhere";
    } catch (const EAdsDatabaseError& e) {
        // The table is already open on the first connection, so an exclusive open on the second
        // fails as locked.
        EXPECT_EQ(e.Kind(), AdsErrorKind::TableLocked);
    }
    // Pack and drop on the second connection are refused while the first connection still has the
    // table open.
    EXPECT_THROW(PackTable(second, "READERS"), EAdsDatabaseError);
    EXPECT_THROW(DropTable(second, "READERS"), EAdsDatabaseError);

    mine.Close();
    theirs.Open();
    EXPECT_TRUE(theirs.Active());
    // Now the exclusive holder keeps everyone else out, even from a shared open.
    EXPECT_THROW(mine.Open(), EAdsDatabaseError);
    // Within one connection, opens never conflict.
    TAdsTable sameConnection(second, "READERS");
    sameConnection.Open();
    EXPECT_TRUE(sameConnection.Active());
}

TEST_P(TableTest, RenameDropAndExistsActOnTables)
{
    TAdsTable readers(connection, "READERS");
    readers.Open();
    AddReader(readers, 1, "A", "L");
    // A table that is still open cannot be renamed.
    EXPECT_THROW(RenameTable(connection, "READERS.DBF", "READERS1.DBF"), EAdsDatabaseError); // still open
    readers.Close();
    // The new name's case is not kept apart: "readers1.dbf" is later opened as "READERS1.DBF".
    RenameTable(connection, "READERS.DBF", "readers1.dbf");
    EXPECT_FALSE(TableExists(connection, "READERS"));

    TAdsTable renamed(connection, "READERS1.DBF");
    // The index can be set before Open, and it is found under the new name.
    renamed.SetIndexName("NODESS"); // indexes go with the table
    renamed.Open();
    EXPECT_EQ(renamed.RecordCount(), 1);
    renamed.Close();

    // The defined table comes back empty on its next open, beside the renamed one.
    readers.Open();
    EXPECT_EQ(readers.RecordCount(), 0);
    readers.Close();
    DropTable(connection, "READERS");
    RenameTable(connection, "READERS1", "READERS");
    readers.Open();
    EXPECT_EQ(readers.RecordCount(), 1);
    readers.Close();
    EXPECT_TRUE(DropTableIfExists(connection, "Readers.dbf"));
    // DropTableIfExists returns whether a table was dropped, so the second call returns false.
    EXPECT_FALSE(DropTableIfExists(connection, "Readers.dbf"));
}

TEST_P(TableTest, RowsWrittenByAnotherConnectionAppearAfterRefresh)
{
    TAdsTable readers(connection, "READERS");
    readers.Open();
    AddReader(readers, 1, "A", "L");

    TAdsConnection second;
    Attach(second);
    second.Connect();
    TAdsTable theirs(second, "READERS");
    theirs.Open();
    AddReader(theirs, 2, "B", "L");
    theirs.First();
    theirs.Edit();
    theirs.FieldByName("READER_ID").SetString("A2");
    theirs.Post();

    // Rows and edits posted on another connection show up only after Refresh on this cursor.
    readers.Refresh();
    EXPECT_EQ(readers.FieldByName("READER_ID").AsString(), "A2");
    EXPECT_EQ(readers.RecordCount(), 2);
}

// Instantiates each TEST_P above once for each backend.
ADS_ON_BOTH_BACKENDS(TableTest);
