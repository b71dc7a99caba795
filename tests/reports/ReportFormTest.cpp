// The printed reports on a real database: the rows each report prints equal the test's own SQL, the
// titles and proposed file names follow the scope, the language and the program clock, rights and
// hidden columns drop the card column, row styles follow the category, and the program's shared table
// components keep their filter, index and row.
#include "ReportFormFixture.h"

#include "reports/ReportNames.h"
#include "support/PdfText.h"

#include <QLocale>
#include <QRegularExpression>

namespace {

// One row of the naming table: the scope caption given to the form, the language index scaled by
// LanguageBlockSize, the expected printed title and the expected file name without its extension.
struct NameCase {
    const char* caption;
    int language;
    const char* title;
    const char* stem;
};

} // namespace

// The naming helpers alone, without a database.
TEST(ReportNamesTest, ScopesAndSafeFileNames)
{
    // The all-transactions caption gives the scope All; otherwise the trailing /Transactions is
    // cut and the rest is kept, slashes included.
    EXPECT_EQ(eventlog::TransactionReportScope("Transactions (All)"), "All");
    EXPECT_EQ(eventlog::TransactionReportScope("Main/Transactions"), "Main");
    EXPECT_EQ(eventlog::TransactionReportScope("Main/Door/Transactions"), "Main/Door");
    // Cut before the last "/Transactions", not at a location whose name holds the word.
    EXPECT_EQ(eventlog::TransactionReportScope("Transactions Hall/Transactions"), "Transactions Hall");
    EXPECT_EQ(eventlog::UserReportScope("Main/Sales/Users"), "Main/Sales");
    // A caption without a slash comes back unchanged.
    EXPECT_EQ(eventlog::UserReportScope("Main"), "Main");
    // Each slash becomes one underscore, so a scope never turns into folder levels in the proposed
    // path.
    EXPECT_EQ(eventlog::SafeFileName("Report_Main/Door/Gate_03-13-2026"), "Report_Main_Door_Gate_03-13-2026");
    // Each .. and each slash or backslash becomes one underscore, so the six characters before the
    // x leave four underscores.
    EXPECT_EQ(eventlog::SafeFileName("../..\\x"), "____x");
    // Apostrophes and spaces stay; each of < > : | ? * tab and double quote turns into a single
    // underscore.
    EXPECT_EQ(eventlog::SafeFileName("O'Brien's <1>: a|b?*\t\""), "O'Brien's _1__ a_b____");
    // Month, day and four-digit year, with two digits each for month and day, joined by dashes.
    EXPECT_EQ(eventlog::ReportFileDate(QDate(2026, 3, 13)), "03-13-2026");
}

TEST_F(ReportFormFixture, TransactionTitlesAndFileNamesFollowScopeLanguageAndClock)
{
    // The O'Brien's/.. case traces both helpers: the scope keeps O'Brien's/.., the title prints it
    // as it is, and the file name turns / and .. into one underscore each before the _ and the
    // date, giving three underscores in a row.
    const NameCase cases[] = {
        { "Transactions (All)", 0, "Transaction Report: All", "Transaction Report_All_03-13-2026" },
        { "Main/Transactions", 0, "Transaction Report: Main", "Transaction Report_Main_03-13-2026" },
        { "Main/Door/Transactions", 0, "Transaction Report: Main/Door", "Transaction Report_Main_Door_03-13-2026" },
        { "Main/Door/Gate/Transactions", 0, "Transaction Report: Main/Door/Gate", "Transaction Report_Main_Door_Gate_03-13-2026" },
        { "O'Brien's/../Transactions", 0, "Transaction Report: O'Brien's/..", "Transaction Report_O'Brien's___03-13-2026" },
        { "Main/Transacties", 1, "Transactierapport: Main", "Transactierapport_Main_03-13-2026" },
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.caption);
        // Set before Form() so the design loads its texts from that language block; index 1 gives
        // the translated title, and its caption ends in the translated word, which the scope still
        // cuts.
        LanguageOffset = c.language * LanguageBlockSize;
        // A new form for each case; the fixture's filters hold only what this design sets.
        auto form = Form();
        TTransactionReportInput input;
        input.View = ViewOf(dm->ApllTrans);
        input.ScopeCaption = c.caption;
        form->DesignTransactionReport(input);
        form->Prepare(form->frxTransReport1);
        // The page header's title is the first prepared text that holds a colon.
        EXPECT_EQ(PreparedText(form->frxTransReport1.Prepared(), ":"), c.title);
        EXPECT_EQ(pdf.FileName, QString(c.stem) + ".pdf");
        EXPECT_EQ(html.FileName, QString(c.stem) + ".htm");
        EXPECT_EQ(text.FileName, QString(c.stem) + ".txt");
        // The spreadsheet filter keeps its default name; only the PDF, HTML and text filters are
        // renamed.
        EXPECT_EQ(xlsx.FileName, "TALVEX Rpt.xlsx");
    }
}

TEST_F(ReportFormFixture, TransactionRowsEqualTheViewAndKeepTheSharedTableAsItWas)
{
    // The program's own transaction table, left as a grid might leave it: another index, a filter
    // on a lower-case location and the cursor on the last row.
    ads::TAdsTable& shared = dm->ApllTrans;
    shared.SetIndexName("TRUSRNUM");
    // UPPER on both sides makes the match ignore case; Padr pads the parameter to the field's 30
    // characters.
    shared.SetFilter("UPPER(LOCATION)=UPPER(Padr(?,30,' '))", { "o'brien's" });
    shared.SetFiltered(true);
    shared.Open();
    shared.Last();
    // Saved to prove the report leaves the cursor where it found it.
    const qint64 record = shared.RecNo();

    auto form = Form();
    TTransactionReportInput input;
    input.View = ViewOf(shared);
    input.ScopeCaption = "O'Brien's/Transactions";
    // Keys are TRANS_TYPE values: type 1 rows print bold and not italic, and type 0, which has no
    // entry, stays plain.
    input.RowFonts[1] = { true, false }; // violations bold only
    form->DesignTransactionReport(input);
    form->Prepare(form->frxTransReport1);
    const report::PreparedReport& prepared = form->frxTransReport1.Prepared();

    QList<QStringList> expected;
    // The expected rows come from SQL on the same tables: time as two-digit hour and minute, card,
    // first name then last name, text, and reader then location. Only O'Brien's rows are taken,
    // ordered by card, and the date is reformatted in the default locale's short format to match
    // the printed cell.
    for (const QStringList& row : SqliteRows(dm->TalvexConnection,
             "SELECT printf('%02d:%02d', HOUR, MINUTE), TRANSDATE, USER_ID, FIRSTNAME || ' ' || LASTNAME, STR_TRANS,"
             " READER_ID || '/ ' || LOCATION FROM QVTRANS WHERE UPPER(LOCATION) = 'O''BRIEN''S' ORDER BY USER_ID"))
        expected << QStringList { row[0], QLocale().toString(QDate::fromString(row[1], Qt::ISODate), QLocale::ShortFormat),
            row[2], row[3], row[4], row[5] };
    EXPECT_EQ(BandRows(prepared, "MasterData1"), expected);
    // The first page header: the title with the scope, then the six column headings.
    EXPECT_EQ(BandRows(prepared, "PageHeader1").value(0),
        QStringList({ "Transaction Report: O'Brien's", "Time", "Date", "Card #", "Name - Access Group", "Transaction Type",
            "Reader/Location" }));

    // The violation row prints bold only, the valid-use row plain.
    QList<std::pair<bool, bool>> styles;
    // Both O'Brien's rows, card 101 of type 0 and then 102 of type 1, are expected on the first
    // page.
    for (const report::PreparedBand& band : prepared.pages[0].bands)
        if (band.name == "MasterData1") {
            // A text's style is an index into the report's style table; the first cell stands for
            // the whole row.
            const report::Font& font = prepared.styles.at(band.texts[0].style).font;
            styles << std::make_pair(font.bold, font.italic);
        }
    EXPECT_EQ(styles, (QList<std::pair<bool, bool>> { { false, false }, { true, false } }));

    // After preparing, the index, filter flag, filter parameter and record number must all be as
    // set above.
    EXPECT_EQ(shared.IndexName(), "TRUSRNUM");
    EXPECT_TRUE(shared.Filtered());
    EXPECT_EQ(shared.FilterParams(), QVariantList { "o'brien's" });
    EXPECT_EQ(shared.RecNo(), record);
}

TEST_F(ReportFormFixture, ViewOnlyRightsDropTheCardColumn)
{
    auto form = Form();
    TTransactionReportInput input;
    input.View = ViewOf(dm->ApllTrans);
    // As under view-only rights, the card column is designed out.
    input.CardColumn = false;
    form->DesignTransactionReport(input);
    form->Prepare(form->frxTransReport1);
    const report::PreparedReport& prepared = form->frxTransReport1.Prepared();
    EXPECT_FALSE(BandRows(prepared, "PageHeader1").value(0).contains("Card #"));
    for (const QStringList& row : BandRows(prepared, "MasterData1")) {
        // Six columns less the card column.
        EXPECT_EQ(row.size(), 5);
        // contains compares whole cells, so this looks for a cell holding only 101, the first
        // holder's card.
        EXPECT_FALSE(row.contains("101"));
    }
}

TEST_F(ReportFormFixture, UserReportsPrintTheFilteredViewWithTheFieldLabels)
{
    ads::TAdsTable& shared = dm->AplCrdUsr;
    shared.SetIndexName("NAME");
    // Filtered by department only, so Lee in O'Brien's and Kay in Main both match, while the title
    // still names O'Brien's.
    shared.SetFilter("UPPER(DEPT)=UPPER(Padr(?,30,' '))", { "sales" });
    shared.SetFiltered(true);
    shared.Open();
    TUserReportInput input;
    input.View = ViewOf(shared);
    // The last segment is cut, so the scope printed and used in the file name is O'Brien's/Sales.
    input.ListedTitle = "O'Brien's/Sales/Users";
    // Each label carries its field number, so the headings show which field each column belongs
    // to.
    input.FieldLabel = [](int field) { return QString("Label %1").arg(field); };

    auto form = Form();
    form->DesignUserReport(input);
    form->Prepare(form->frxUsersReport);
    const report::PreparedReport& list = form->frxUsersReport.Prepared();
    QList<QStringList> expected;
    // USERNUM, last name comma first name, access group, DEPT, two empty columns for fields the
    // fixture leaves unset, and USER_6, ordered by name so Kay comes before Lee.
    for (const QStringList& row : SqliteRows(dm->TalvexConnection,
             "SELECT USERNUM, LASTNAME || ', ' || FIRSTNAME, USRGRP_ID, DEPT, '', '', USER_6 FROM CARDUS2"
             " WHERE UPPER(DEPT) = 'SALES' ORDER BY LASTNAME, FIRSTNAME"))
        expected << row;
    EXPECT_EQ(BandRows(list, "MasterData1"), expected);
    // The headings show fields 3, 6 and 5 in that order, between Access Grp and IN/OUT.
    EXPECT_EQ(BandRows(list, "PageHeader1").value(0),
        QStringList({ "User Report: O'Brien's/Sales", "Card #", "Name", "Access Grp", "Label 3", "Label 6", "Label 5", "IN/OUT" }));
    EXPECT_EQ(pdf.FileName, "User Report_O'Brien's_Sales_03-13-2026.pdf");

    // The detail report: a block per holder, labels with colons, no card where the grid hides it.
    input.CardColumn = false;
    // CardColumn was cleared above, so the detail report drops the card for both holders; the new
    // form renames the filters again.
    auto detail = Form();
    detail->DesignUserDetailReport(input);
    detail->Prepare(detail->frxUserDetailReport);
    const QList<QStringList> blocks = BandRows(detail->frxUserDetailReport.Prepared(), "MasterData1");
    ASSERT_EQ(blocks.size(), 2);
    // Labels and values alternate, each label ending in a colon; Kay's block starts with the name
    // because the card pair is gone, and field 7 is empty.
    EXPECT_EQ(blocks[0].mid(0, 6), QStringList({ "Name:", "Kay, Cy", "Access Grp:", "Staff", "Label 7:", "" }));
    EXPECT_FALSE(blocks[0].contains("Card #:"));
    EXPECT_FALSE(blocks[0].contains("103"));
    // The second block, Lee's, holds field 4's label too.
    EXPECT_TRUE(blocks[1].contains("Label 4:"));
    EXPECT_EQ(PreparedText(detail->frxUserDetailReport.Prepared(), "Report:"), "User Detail Report: O'Brien's/Sales");
    // The text filter now carries the detail report's name.
    EXPECT_EQ(text.FileName, "User Detail Report_O'Brien's_Sales_03-13-2026.txt");
    // The shared table's index and filter outlive both designs.
    EXPECT_EQ(shared.IndexName(), "NAME");
    EXPECT_TRUE(shared.Filtered());
}

// The user report's headings print on one line in its PDF, in English, French and German: "Employee #" and
// "Tel Ext" (the window's labels) and the longer texts of other languages.
TEST_F(ReportFormFixture, UserReportHeadingsPrintOnOneLineInEachLanguage)
{
    const int saved = LanguageOffset;
    for (int language : { 0, 2, 3 }) {
        SCOPED_TRACE(language);
        LanguageOffset = language * LanguageBlockSize;
        dm->AplCrdUsr.Open();
        TUserReportInput input;
        input.View = ViewOf(dm->AplCrdUsr);
        input.ListedTitle = "Main/Users";
        // Fields 6 and 5 take their labels from the language strings, and any other field takes
        // one fixed string, so the headings are the translated texts.
        input.FieldLabel = [](int field) { return LoadLangString(field == 6 ? 3682 : field == 5 ? 2707 : 2703); };
        auto form = Form();
        form->DesignUserReport(input);
        form->Prepare(form->frxUsersReport);
        const QString file = folder.file(QString("users%1.pdf").arg(language));
        // Exported with the fixture's PDF filter to one file per language, then read back as text.
        ASSERT_TRUE(pdf.Export(form->frxUsersReport.Prepared(), file, nullptr));
        const QString text = PdfText(file);
        // Each heading's text from the current block must occur whole; a heading broken over two
        // lines would not.
        for (int id : { 388, 149, 2704, 3682, 2707, 2705 })
            EXPECT_TRUE(text.contains(LoadLangString(id))) << LoadLangString(id).toStdString() << "\n"
                                                           << text.toStdString();
    }
    LanguageOffset = saved;
}

TEST_F(ReportFormFixture, SystemReportPrintsBlocksWithDetailsOnlyAndFindsMembersInTheirLocation)
{
    auto form = Form();
    form->DesignExploreReport();
    form->Prepare(form->frxExploreReport);
    const report::PreparedReport& prepared = form->frxExploreReport.Prepared();
    // Main prints before O'Brien's, although the fixture inserted them the other way round.
    EXPECT_EQ(BandRows(prepared, "MasterData1"), (QList<QStringList> { { "Location: ", "Main" }, { "Location: ", "O'Brien's" } }));
    // Connection groups only where readers name them; the link kind per group.
    const QList<QStringList> connections = BandRows(prepared, "DetailData2");
    // Unused has no reader and is left out; Net, Dialup and Serial remain, ordered by location and
    // then by name.
    ASSERT_EQ(connections.size(), 3);
    EXPECT_EQ(connections[0].mid(0, 4), QStringList({ "Connection Group: ", "Net", "Connect Using:", "LAN-Internet (TCP/IP)" }));
    EXPECT_EQ(connections[1][3], "Modem");
    // CON_TYPE 0 prints COM and the port number.
    EXPECT_EQ(connections[2][3], "COM12");
    // After the link kind come the group's memo and then the reader column headings.
    EXPECT_EQ(connections[2].mid(4, 7),
        QStringList({ "Description: ", "Front desk", "Reader Name", "Serial Number", "Node ID", "Version ", "Type" }));
    // Readers print under their connection groups, with SW_REV as major.minor: 330 prints 3.30.
    EXPECT_EQ(BandRows(prepared, "SubdetailData2"),
        (QList<QStringList> { { "Door", "MN-1", "1", "3.30", "QV-LPX" }, { "Back", "OB-2", "2", "3.20", "LM350" },
            { "Door", "OB-1", "1", "3.10", "46TQ+" } }));
    // The reader group with members only; its member is Main's Door, not O'Brien's.
    const QList<QStringList> readerGroups = BandRows(prepared, "DetailData1");
    ASSERT_EQ(readerGroups.size(), 1);
    // The reader group's GRP_NODE prints as its group ID.
    EXPECT_EQ(readerGroups[0].mid(0, 4), QStringList({ "Reader Group: ", "Lobby", "Group ID: ", "1" }));
    // The member prints under its stored name, door, with serial MN-1 from Main's reader on node
    // 1, not O'Brien's OB-1.
    EXPECT_EQ(BandRows(prepared, "SubdetailData1"), (QList<QStringList> { { "door", "MN-1", "1", "3.30", "QV-LPX" } }));
    // Access groups of each location with their own readers.
    EXPECT_EQ(BandRows(prepared, "SubdetailData3"),
        (QList<QStringList> { { "Door", "7", "1" }, { "Back", "6", "2" }, { "Door", "5", "1" } }));
    // The second access group is O'Brien's Staff with its TIME_ZONE 3; its readers came above as
    // Back then Door, sorted by name.
    EXPECT_EQ(BandRows(prepared, "DetailData3").value(1).mid(0, 4),
        QStringList({ "Access Group: ", "Staff", "Default Time Zone: ", "3" }));
    // The system report's file name has no scope, only the date.
    EXPECT_EQ(pdf.FileName, "SystemReport_03-13-2026.pdf");
}

TEST_F(ReportFormFixture, AccessGroupReportFindsAGroupWhoseNameIsLongerThanItsField)
{
    // GROUP_ID keeps 20 characters: the name given in full still selects the group and its readers.
    const QString name = "Night Shift Maintenance Crew";
    downloadsites::AddRow(dm->TalvexConnection, "USRGROUPS.DBF", { { "LOCATION", "Main" }, { "GROUP_ID", name }, { "TIME_ZONE", 2 } });
    downloadsites::AddAccess(dm->TalvexConnection, "Main", name, "Door", 1, 9);
    auto form = Form();
    // The name is given in full, longer than the stored field.
    form->DesignAccGrpReport("Main", name);
    form->Prepare(form->frxAccGrpReport);
    // Only the one access row, for Door, with time zone 9.
    EXPECT_EQ(BandRows(form->frxAccGrpReport.Prepared(), "SubdetailData3"), (QList<QStringList> { { "Door", "9", "1" } }));
}

TEST_F(ReportFormFixture, AccessGroupReportPrintsOneGroupAndTheActivityReportKeepsTheLastNames)
{
    auto form = Form();
    // Location and group are given in other cases than stored.
    form->DesignAccGrpReport("o'brien's", "STAFF");
    form->Prepare(form->frxAccGrpReport);
    const report::PreparedReport& prepared = form->frxAccGrpReport.Prepared();
    // Only the named location prints.
    EXPECT_EQ(BandRows(prepared, "MasterData1"), (QList<QStringList> { { "Location: ", "O'Brien's" } }));
    EXPECT_EQ(BandRows(prepared, "SubdetailData3"), (QList<QStringList> { { "Back", "6", "2" }, { "Door", "5", "1" } }));
    // The column headings that follow the group's own fields.
    EXPECT_EQ(BandRows(prepared, "DetailData3").value(0).mid(6), QStringList({ "Reader ID:", "Time Zone", "Node ID" }));
    // The group name as given, then the date and the _AG_Rpt suffix; no location.
    EXPECT_EQ(pdf.FileName, "STAFF_03-13-2026_AG_Rpt.pdf");

    auto activity = Form();
    // A new form, but the same filters.
    activity->DesignActivityReport(ViewOf(dm->adsTblActivity));
    activity->Prepare(activity->frxActivityReport);
    QList<QStringList> expected;
    for (const QStringList& row : SqliteRows(dm->TalvexConnection, "SELECT OPERATOR, DATE, TIME, ACTION FROM ACTV_LOG"))
        expected << QStringList { row[0], QLocale().toString(QDate::fromString(row[1], Qt::ISODate), QLocale::ShortFormat), row[2], row[3] };
    // The report must print the log's lines as the unordered SQL returns them.
    EXPECT_EQ(BandRows(activity->frxActivityReport.Prepared(), "MasterData1"), expected);
    // The activity design leaves the filters' names as the access group report set them.
    EXPECT_EQ(pdf.FileName, "STAFF_03-13-2026_AG_Rpt.pdf");
    EXPECT_EQ(text.FileName, "STAFF_03-13-2026_AG_Rpt.txt");
}

// A location, its readers and their group members named with letters beyond A-Z are matched in any
// case, as every other name is: the user report prints the location's holders, the system report
// prints the location and each member with its reader's details.
TEST_F(ReportFormFixture, ReportsMatchNamesWithAccentedLettersInAnyCase)
{
    using downloadsites::AddRow;
    ads::TAdsConnection& db = dm->TalvexConnection;
    // ô, and later É, ü and ñ, lie beyond A-Z, so a match that upper-cases only ASCII letters
    // would miss them.
    const QString depot = QString::fromUtf8("Entrepôt d'Orsay");
    AddRow(db, "LOCATIONS.DBF", { { "LOCATION", depot } });
    AddRow(db, "GROUPS.DBF", { { "LOCATION", depot }, { "GROUP_ID", "Quai" }, { "CON_TYPE", 2 } });
    AddRow(db, "GROUPS.DBF", { { "LOCATION", depot }, { "GROUP_ID", "Docks" }, { "GRP_NODE", 1 } });
    AddReaderRow(db, depot, QString::fromUtf8("Loading Bay Süd"), 1, "Quai", "EO-1", 1, 341);
    AddReaderRow(db, depot, QString::fromUtf8("Bureau Élodie"), 2, "Quai", "EO-2", 1, 342);
    int node = 0;
    // The members and their location are stored in other cases than the reader and location rows.
    for (const char* member : { "LOADING BAY SÜD", "bureau élodie" })
        AddRow(db, "GRP_RDR.DBF", { { "LOCATION", QString::fromUtf8("ENTREPÔT D'ORSAY") }, { "GROUP_ID", "Docks" },
                                      { "READER_ID", QString::fromUtf8(member) }, { "NODE_ID", ++node } });
    // All three share a last name, so the name order falls back to the first name, which is the
    // card number as text.
    for (int card : { 201, 202, 203 })
        AddRow(db, "CARDUS2.DBF", { { "USERNUM", card }, { "LASTNAME", QString::fromUtf8("Núñez") },
            { "FIRSTNAME", QString::number(card) }, { "LOCATION", depot }, { "USRGRP_ID", "Staff" } });

    auto system = Form();
    system->DesignExploreReport();
    system->Prepare(system->frxExploreReport);
    const report::PreparedReport& sites = system->frxExploreReport.Prepared();
    EXPECT_TRUE(BandRows(sites, "MasterData1").contains(QStringList({ "Location: ", depot })));
    const QList<QStringList> members = BandRows(sites, "SubdetailData1");
    // Each member is found with its own reader's serial, node, version and type name.
    EXPECT_TRUE(members.contains(QStringList({ QString::fromUtf8("LOADING BAY SÜD"), "EO-1", "1", "3.41", "46TQ+" })));
    EXPECT_TRUE(members.contains(QStringList({ QString::fromUtf8("bureau élodie"), "EO-2", "2", "3.42", "46TQ+" })));

    ads::TAdsTable& shared = dm->AplCrdUsr;
    shared.SetIndexName("NAME");
    // The depot's name as given, with lower-case letters and ô, is compared against the UPPER of
    // the stored field.
    shared.SetFilter("UPPER(LOCATION)=UPPER(Padr(?,30,' '))", { depot });
    shared.SetFiltered(true);
    shared.Open();
    TUserReportInput input;
    input.View = ViewOf(shared);
    input.ListedTitle = depot + "/Users";
    auto users = Form();
    users->DesignUserReport(input);
    users->Prepare(users->frxUsersReport);
    const QList<QStringList> printed = BandRows(users->frxUsersReport.Prepared(), "MasterData1");
    ASSERT_EQ(printed.size(), 3);
    // The card column is kept by default; 201 sorts first.
    EXPECT_EQ(printed[0].mid(0, 2), QStringList({ "201", QString::fromUtf8("Núñez, 201") }));
}
