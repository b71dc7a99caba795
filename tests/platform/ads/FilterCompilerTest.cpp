/*
 * Tests the filter compiler, which turns filter expressions built from UPPER, Padr, STR, DTOS,
 * TRIM, .AND. and .NOT. into SQL that carries every literal as a parameter. SetUp adds six readers
 * and gives node 17 alone a login flag and an install date. Nodes sets a filter, reads NODE_ID in
 * NODESS order and then turns filtering off, so each case starts unfiltered. Other tests cover
 * case-blind comparison, quoting, RecordCount under a filter, bad filters that keep the old one, a
 * nesting limit and use of the location index.
 */
#include "AdsFixture.h"

#include "platform/ads/AdsError.h"
#include "platform/ads/FilterCompiler.h"
#include "platform/ads/Statement.h"

using namespace ads;

class FilterCompilerTest : public AdsFixture {
protected:
    void SetUp() override
    {
        AdsFixture::SetUp();
        if (IsSkipped())
            return;
        readers.Open();
        AddReader(readers, 1, "Door", "Main Site");
        AddReader(readers, 2, "Lift", "MAIN SITE");
        AddReader(readers, 3, "Gate", "O'Brien's");
        AddReader(readers, 4, "Back", "O'Brien");
        AddReader(readers, 5, "1234-A", "North");
        AddReader(readers, 17, "Side", "North");
        // Edits the row just added, node 17, the only row with PC_LOGIN set and an install date.
        readers.Edit();
        readers.FieldByName("PC_LOGIN").SetBool(true);
        readers.FieldByName("INSTALLED").SetDate(QDate(2024, 3, 1));
        readers.Post();
        readers.SetIndexName("NODESS");
    }

    // Returns the matching node numbers joined by commas, or an empty string when no row passes.
    QString Nodes(const QString& filter, const QVariantList& params = {})
    {
        readers.SetFilter(filter, params);
        readers.SetFiltered(true);
        readers.First();
        const QString nodes = Walk(readers, "NODE_ID").join(',');
        readers.SetFiltered(false);
        return nodes;
    }

    TAdsTable readers { connection, "READERS" };
};

TEST_P(FilterCompilerTest, FiltersSelectTheRowsTheirExpressionsDescribe)
{
    // Padr pads a literal to the field's width so that it equals the blank-padded field, a
    // trailing * in a literal matches as a prefix (so '1234-*' finds 1234-A), and doubled quotes
    // stand for one quote inside a literal.
    const struct {
        const char* filter;
        const char* nodes;
    } cases[] = {
        { "UPPER(LOCATION)=UPPER(Padr('main site',30,' '))", "1,2" },
        { "(UPPER(LOCATION)=UPPER(Padr('North',30,' ')))AND(UPPER(READER_ID)=UPPER(Padr('side',20,' ')))", "17" },
        { "LOCATION = 'Main Site'", "1" }, // without UPPER the comparison keeps case
        { "LOCATION == 'Main Site   '", "1" }, // trailing blanks do not count
        { "UPPER(LOCATION) = 'main site'", "" }, // UPPER() never equals small letters
        { "UPPER(LOCATION) <> 'MAIN SITE' AND NODE_ID < 5", "3,4" },
        { "NODE_ID >= 2 .AND. NODE_ID <= 4", "2,3,4" },
        { "NODE_ID = 1 OR NODE_ID = 17", "1,17" },
        { "(STR(NODE_ID, 3)=' 17')", "17" },
        { "STR(NODE_ID,3)+UPPER(LOCATION) = ' 17NORTH'", "17" },
        { "(STR(NODE_ID)=' 17')", "17" }, // without a width, the field's own (3)
        { "(STR(NODE_ID)='        17')", "" },
        { "STR(17) = '        17'", "1,2,3,4,5,17" }, // a number that is no field: 10
        { "PC_LOGIN", "17" },
        { ".NOT. PC_LOGIN .AND. NODE_ID > 4", "5" },
        { "PC_LOGIN <> True", "1,2,3,4,5" },
        { "PC_LOGIN = .T.", "17" },
        { "DTOS(INSTALLED) >= '20240301'", "17" },
        { "DTOS(INSTALLED) < '20240301'", "1,2,3,4,5" },
        { "UPPER(READER_ID)=UPPER('1234-*')", "5" },
        { "TRIM(READER_ID) + '/' + TRIM(LOCATION) = 'Gate/O''Brien''s'", "3" },
        { "EMPTY(INSTALLED) AND NODE_ID < 3", "1,2" },
        { "NODE_ID + 1 = 3", "2" },
        { "LEFT(READER_ID, 2) = 'Li'", "2" },
        { "1 = 0", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Nodes(c.filter), c.nodes) << c.filter;
}

// Case-blind, a text joined from numbers and letters compares with its letters folded, on either side,
// and without the blanks it ends in; one of numbers alone compares as it is.
TEST_P(FilterCompilerTest, ACaseBlindFilterFoldsTheLettersAndTrimsTheEndOfJoinedTexts)
{
    readers.SetFilterCaseInsensitive(true);
    // With case folding on, 'a' and 'B' compare as A and B, so the > case finds nothing. In the
    // last case node 17 gives "1717", which is above " 5 5" because '1' follows a blank; node 5
    // equals it, and nodes 1 to 4 give " 1 1" to " 4 4", all below.
    const struct {
        const char* filter;
        const char* nodes;
    } cases[] = {
        { "STR(NODE_ID,3)+LOCATION = ' 17north'", "17" },
        { "STR(NODE_ID,3)+'x' = ' 17X'", "17" },
        { "STR(NODE_ID,3)+'x  ' = ' 17X'", "17" },
        { "STR(NODE_ID,3)+'x  '+STR(NODE_ID,2) = ' 17X  17'", "17" },
        { "STR(NODE_ID,3)+'a' > STR(NODE_ID,3)+'B'", "" },
        { "STR(NODE_ID,3)+STR(NODE_ID,2) = ' 1717'", "17" },
        { "STR(NODE_ID,2)+STR(NODE_ID,2) >= ' 5 5'", "5,17" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Nodes(c.filter), c.nodes) << c.filter;
}

TEST_P(FilterCompilerTest, ANameWithQuotesMatchesExactlyItsRow)
{
    const QString filter = "UPPER(LOCATION)=UPPER(Padr(?,30,' '))";
    // The quoted parameter is matched whole, so O'Brien's finds only node 3 and O'Brien only node
    // 4.
    EXPECT_EQ(Nodes(filter, { "O'Brien's" }), "3");
    EXPECT_EQ(Nodes(filter, { "O'Brien" }), "4");
    // A value that looks like SQL is only a value.
    EXPECT_EQ(Nodes(filter, { "x') OR 1=1 --" }), "");
    // Filters kept as text quote their values with FilterLiteral.
    EXPECT_EQ(Nodes("UPPER(LOCATION)=UPPER(" + FilterLiteral("O'Brien's") + ")"), "3");
    // The one named parameter :loc fills both places it appears; "north" matches the LOCATION of
    // nodes 5 and 17 and no READER_ID.
    EXPECT_EQ(Nodes("UPPER(LOCATION)=UPPER(:loc) OR UPPER(READER_ID) = UPPER(:loc)", { "north" }), "5,17");
}

TEST_P(FilterCompilerTest, TheFilterNeverCarriesTextIntoTheSql)
{
    // Gives the compiler each field's definition, or null for a name the table lacks.
    const auto lookup = [this](const QString& name) -> const TAdsFieldDef* {
        const TAdsField* field = readers.FindField(name);
        return field ? &field->Definition() : nullptr;
    };
    // CompileFilter takes the text, the parameters, the field lookup and the case-blind flag; both
    // literals come back as the two parameters and never inside the SQL text.
    const TAdsCompiledFilter compiled
        = CompileFilter("UPPER(LOCATION)=UPPER(Padr('Evil\" OR 1=1',30,' ')) AND READER_ID = 'x'", {}, lookup, false);
    EXPECT_FALSE(compiled.sql.contains("Evil"));
    EXPECT_FALSE(compiled.sql.contains("'x'"));
    EXPECT_EQ(compiled.params.size(), 2);
}

TEST_P(FilterCompilerTest, RecordCountRespectsTheFilterUnlessAskedNotTo)
{
    readers.SetFilter("UPPER(LOCATION) = 'NORTH'");
    readers.SetFiltered(true);
    EXPECT_EQ(readers.RecordCount(), 2);
    // When counting ignores the filter, all six rows count; the flag and the case-blind setting
    // apply to the next count.
    readers.SetRespectFilterWhenCounting(false);
    EXPECT_EQ(readers.RecordCount(), 6);
    readers.SetRespectFilterWhenCounting(true);
    readers.SetFilterCaseInsensitive(true);
    readers.SetFilter("LOCATION = 'north'");
    EXPECT_EQ(readers.RecordCount(), 2);
}

TEST_P(FilterCompilerTest, BadFiltersRaiseAndLeaveTheOldFilter)
{
    readers.SetFilter("NODE_ID = 1");
    readers.SetFiltered(true);
    // Each string fails to compile: an unknown field or function, a missing operand or
    // parenthesis, an unclosed quote, a ? with no parameter, and a numeric field standing alone as
    // the condition.
    for (const char* bad : { "NOSUCH = 1", "NODE_ID = ", "UPPER(LOCATION = 'x'", "LOCATION = 'open", "NODE_ID = ?",
             "FOO(LOCATION) = 'x'", "LOCATION = 5 AND", "NODE_ID" })
        EXPECT_THROW(readers.SetFilter(bad), EAdsDatabaseError) << bad;
    // The failed calls leave the filter text and its effect, one row, as they were.
    EXPECT_EQ(readers.Filter(), "NODE_ID = 1");
    EXPECT_EQ(readers.RecordCount(), 1);
}

TEST_P(FilterCompilerTest, NestingIsLimitedSoADeepFilterRaisesInsteadOfExhaustingTheStack)
{
    const auto nested = [](const QString& open, const QString& inner, const QString& close, int depth) {
        return open.repeated(depth) + inner + close.repeated(depth);
    };
    // Fifty brackets and forty nested UPPER calls still compile, while each 5000-deep form below
    // (brackets, NOT, unary minus, UPPER and TRIM) is refused.
    EXPECT_EQ(Nodes(nested("(", "NODE_ID = 17", ")", 50)), "17");
    EXPECT_EQ(Nodes(nested("UPPER(", "LOCATION", ")", 40) + " = 'NORTH' AND NOT NOT PC_LOGIN"), "17");

    readers.SetFilter("NODE_ID = 1");
    for (const QString& deep : { nested("(", "NODE_ID = 1", ")", 5000), nested("NOT ", "PC_LOGIN", "", 5000),
             nested(".NOT.(", "PC_LOGIN", ")", 5000), "NODE_ID = " + nested("-", "1", "", 5000),
             nested("UPPER(", "LOCATION", ")", 5000) + " = 'NORTH'", nested("TRIM(LOCATION, ", "1", ")", 5000) }) {
        EXPECT_THROW(readers.SetFilter(deep), EAdsDatabaseError) << deep.left(20).toStdString();
    }
    EXPECT_EQ(readers.Filter(), "NODE_ID = 1");
}

TEST_P(FilterCompilerTest, ACaseBlindLocationFilterUsesTheLocationIndex)
{
    const auto lookup = [this](const QString& name) -> const TAdsFieldDef* {
        const TAdsField* field = readers.FindField(name);
        return field ? &field->Definition() : nullptr;
    };
    const TAdsCompiledFilter compiled = CompileFilter("UPPER(LOCATION)=UPPER(Padr(?,30,' '))", { "North" }, lookup, false);
    if (Remote()) {
        // The server's planner scans a table this small whole unless told otherwise.
        connection.Execute("SET enable_seqscan = off");
        // Selects the row numbers of rows not marked deleted under the compiled condition, with
        // the parameters bound from position 1, and asks the server for its plan.
        Statement plan(connection, "EXPLAIN SELECT __recno FROM READERS WHERE __deleted = 0 AND " + compiled.sql);
        for (int i = 0; i < compiled.params.size(); ++i)
            plan.Bind(i + 1, compiled.params[i]);
        QStringList steps;
        while (plan.Step())
            steps << plan.Text(0);
        const QString text = steps.join('\n');
        // The plan must scan the RDRLR index with a condition on location rather than reading the
        // whole table.
        EXPECT_TRUE(text.contains("Index Scan using \"ix$rdrlr$")) << text.toStdString();
        EXPECT_TRUE(text.contains("Index Cond: ((location)")) << text.toStdString();
        return;
    }
    Statement plan(connection, "EXPLAIN QUERY PLAN SELECT __recno FROM READERS WHERE __deleted = 0 AND " + compiled.sql);
    for (int i = 0; i < compiled.params.size(); ++i)
        plan.Bind(i + 1, compiled.params[i]);
    QStringList steps;
    // Column 3 of each EXPLAIN QUERY PLAN row holds its detail text, which must name an index and
    // the LOCATION=? lookup.
    while (plan.Step())
        steps << plan.Text(3);
    const QString text = steps.join('\n');
    EXPECT_TRUE(text.contains("USING INDEX")) << text.toStdString();
    EXPECT_TRUE(text.contains("LOCATION=?")) << text.toStdString();
}

ADS_ON_BOTH_BACKENDS(FilterCompilerTest);
