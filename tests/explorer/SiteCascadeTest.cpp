// Renaming, deleting and merging site items on a real database: every cascade changes the item's rows
// and nothing else, keeps the site whole, and changes nothing at all when one of its late statements
// fails.
#include "SiteCascadeFixture.h"

#include "services/SiteItemNames.h"
#include "widgets/JobDialog.h"

#include "support/ActivityLog.h"
#include "support/ChosenLanguage.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QSignalBlocker>
#include <tuple>
#include <QPlainTextEdit>

namespace {

using Dumped = QMap<QString, QStringList>;

class SiteCascadeTest : public SiteCascadeFixture {
protected:
    // Every changed row mentions one of the tokens (compared case-blind).
    static void ExpectOnlyRowsOf(const QStringList& changed, const QStringList& tokens, const std::string& label)
    {
        for (const QString& row : changed) {
            bool mentioned = false;
            for (const QString& token : tokens)
                mentioned = mentioned || row.contains(token, Qt::CaseInsensitive);
            EXPECT_TRUE(mentioned) << label << ": " << row.toStdString();
        }
    }
    // Unlike Dump, rows keep the query's own order, and the first column is not dropped.
    QStringList Rows(const QString& sql)
    {
        QStringList rows;
        for (const QStringList& row : Query(sql))
            rows << row.join('|');
        return rows;
    }
};

struct CascadeCase {
    const char* label;
    std::function<bool(TQVExplForm&)> run;
    // Matched case-blind against each "table: ±row" line that Changed produces.
    QStringList tokens; // every changed row names one of these
    // The exact cloud calls expected, in the order they are made.
    QStringList cloud;
};

TEST_F(SiteCascadeTest, EachRenameAndDeleteChangesOnlyItsItemsRowsAndKeepsTheSiteWhole)
{
    // The seeded site must already be whole; otherwise later integrity failures could not be
    // blamed on a cascade.
    ASSERT_EQ(IntegrityFaults(), QStringList());
    const CascadeCase cases[] = {
        { "rename location", [](TQVExplForm& e) { return e.RenameLocation(Site, "Harbour"); }, { Site, "Harbour", "$" },
            { "CloudRenameLocation O'Brien Harbour" } },
        { "rename connection group", [](TQVExplForm& e) { return e.RenameConnectionGroup("Line", "Trunk", Site, 12); },
            { "Line", "Trunk" }, { "CloudRenameReaderGroup O'Brien Line Trunk" } },
        { "rename reader group", [](TQVExplForm& e) { return e.RenameReaderGroup("Lobby", "Hall", Site, 2); },
            { "Lobby", "Hall" }, {} },
        { "rename access group", [](TQVExplForm& e) { return e.RenameAccessGroup("Staff", "Crew", Site); },
            { "Staff", "Crew" }, { "CloudRenameAccessGroup O'Brien Staff Crew" } },
        { "delete location", [](TQVExplForm& e) { return e.DeleteLocation(Site); }, { Site, "$", "p1.jpg", "p2.jpg" },
            { "CloudDeleteLocation O'Brien", "CloudDeletePendingUserPhotos userPhotos/O'Brien/1,userPhotos/O'Brien/2,"
                                              "userPhotos/O'Brien/3" } },
        { "delete connection group", [](TQVExplForm& e) { return e.DeleteConnectionGroup("Line", Site); },
            { "Line", "Door A", "Door B", "Door C", "LOCATIONS" },
            { "CloudDeleteReader Door A O'Brien", "CloudDeleteReader Door B O'Brien", "CloudDeleteReader Door C O'Brien" } },
        { "delete reader group", [](TQVExplForm& e) { return e.DeleteReaderGroup("Lobby", Site); }, { "Lobby", "O'Brien|" },
            {} },
        { "delete access group", [](TQVExplForm& e) { return e.DeleteAccessGroup("Staff", Site); },
            { "Staff", "Void Users", "LOCATIONS" }, { "CloudDeleteAccessGroup Staff O'Brien" } },
        { "delete reader", [](TQVExplForm& e) { return e.DeleteExplorerItem("Door B", 10, 2, 12, "Line", Site, true); },
            { "Door B", "LOCATIONS" }, { "CloudDeleteReader Door B O'Brien" } },
        { "reader out of reader group",
            [](TQVExplForm& e) { return e.DeleteExplorerItem("Door B", 10, 2, 2, "Lobby", Site, true); }, { "Door B" }, {} },
        { "reader out of access group",
            [](TQVExplForm& e) { return e.DeleteExplorerItem("Door B", 10, 2, 3, "Staff", Site, true); },
            { "Door B", "LOCATIONS" }, {} },
    };
    for (const CascadeCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case on the fixture as built: the rows of the case before are put back.
        const Dumped before = Dump();
        dm->TalvexConnection.BeginTransaction();
        cloud.calls.clear();
        ASSERT_TRUE(c.run(*explorer));
        const QStringList changed = Changed(before, Dump());
        // A case that changes nothing would pass the token check trivially, so some change is
        // required.
        EXPECT_FALSE(changed.isEmpty());
        ExpectOnlyRowsOf(changed, c.tokens, c.label);
        EXPECT_EQ(IntegrityFaults(), QStringList());
        EXPECT_EQ(cloud.calls, c.cloud);
        // The bulk-operation flag has to be cleared again after a successful cascade.
        EXPECT_FALSE(form->BulkOperationBusy);
        // A successful cascade raises no message boxes.
        EXPECT_EQ(boxes.Texts(), QStringList());
        dm->TalvexConnection.Rollback();
        dm->TalvexConnection.NoteWrite();
        boxes.Clear();
        // The rollback does not restore files, so the photos a location delete removed are written
        // again.
        for (const char* photo : { "p1.jpg", "p2.jpg" })
            Touch(folder.path() + "/User_photos/" + photo);
        // The tree is rebuilt because the rollback restored rows that the operation had already
        // taken out of the tree.
        form->BuildExplorerTree();
    }
}

// The activity line of a reader taken out of a reader or access group quotes each name once: the texts
// around the names carry their own quote marks.
TEST_F(SiteCascadeTest, TheLineOfAReaderLeavingAGroupQuotesEachNameOnceInEachLanguage)
{
    for (const CheckedLanguage& language : CheckedLanguages) {
        SCOPED_TRACE(language.name);
        ChosenLanguage chosen(language.number);
        // Each tuple gives the group kind, the group name and the language string that sits
        // between the reader and the group in the activity line.
        for (const auto& [kind, group, text] : { std::tuple { 2, "Lobby", 4142 }, std::tuple { 3, "Staff", 4144 } }) {
            dm->TalvexConnection.BeginTransaction();
            ASSERT_TRUE(explorer->DeleteExplorerItem("Door B", 10, 2, kind, group, Site, true));
            const QStringList actions = LoggedActions(dm->TalvexConnection);
            ASSERT_FALSE(actions.isEmpty());
            const QString line = actions.last();
            // The expected line is text 3403, then 'Door B', then the kind's text, the group, text
            // 4143, the location and a closing quote. The language texts supply the other quote
            // marks.
            EXPECT_EQ(line, LoadLangString(3403) + " 'Door B'" + LoadLangString(text) + group + LoadLangString(4143) + Site + "'");
            // A name quoted twice would show up as a quote, a space and another quote next to each
            // other.
            EXPECT_FALSE(line.contains("' '")) << line.toStdString();
            EXPECT_FALSE(line.contains("  ")) << line.toStdString();
            dm->TalvexConnection.Rollback();
            dm->TalvexConnection.NoteWrite();
            form->BuildExplorerTree();
        }
    }
}

// The steps build on one another: each one works on "Harbour", the name the first rename produced.
TEST_F(SiteCascadeTest, RenamesCarryTheNameEverywhereAndDeletesFollowTheirRules)
{
    ASSERT_TRUE(explorer->RenameLocation(Site, "Harbour"));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM QVTRANS WHERE LOCATION = 'Harbour'"), 1);
    // The send-archive table now carries the new name, and the answer table under the old name no
    // longer exists.
    EXPECT_EQ(Count(QString("SELECT COUNT(*) FROM sqlite_master WHERE name = '%1'")
                        .arg(ads::UserTableName(ads::TAdsUserTable::SendArchive, "Harbour"))),
        1);
    EXPECT_EQ(Count(QString("SELECT COUNT(*) FROM sqlite_master WHERE name = '%1'")
                        .arg(ads::UserTableName(ads::TAdsUserTable::AnswerTable, Site))),
        0);
    EXPECT_NE(Location("Harbour"), nullptr);

    ASSERT_TRUE(explorer->RenameReaderGroup("Lobby", "Hall", "Harbour", 2));
    EXPECT_EQ(Rows("SELECT DEF_LD_GRP FROM LOCATIONS WHERE LOCATION = 'Harbour'"), QStringList { "Hall" });

    // An access group's card holders go to the location's own Void Users; the other location keeps its Staff.
    ASSERT_TRUE(explorer->DeleteAccessGroup("Staff", "Harbour"));
    EXPECT_EQ(Rows("SELECT USERNUM, USRGRP_ID FROM CARDUS2 WHERE LOCATION = 'Harbour' ORDER BY USERNUM"),
        (QStringList { "1|Void Users", "2|Master Users", "3|Void Users", "4|Void Users" }));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM CARDUS2 WHERE LOCATION = 'North' AND USRGRP_ID = 'Staff'"), 2);

    // The lockdown default names nothing once its reader group is gone.
    ASSERT_TRUE(explorer->DeleteReaderGroup("Hall", "Harbour"));
    EXPECT_EQ(Rows("SELECT DEF_LD_GRP FROM LOCATIONS WHERE LOCATION = 'Harbour'"), QStringList { "" });

    // A location's delete: its photos inside the photo folder, its send tables; transactions and the
    // file outside the photo folder stay.
    ASSERT_TRUE(explorer->DeleteLocation("HARBOUR"));
    EXPECT_EQ(QDir(folder.path() + "/User_photos").entryList(QDir::Files), QStringList { "n1.jpg" });
    EXPECT_TRUE(QFile::exists(folder.path() + "/outside.jpg"));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM QVTRANS WHERE LOCATION = 'Harbour'"), 1);
    // The two '$' tables left are North's own send tables.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name LIKE '%$%'"), 2);
    EXPECT_EQ(IntegrityFaults(), QStringList());
}

TEST_F(SiteCascadeTest, ALateStatementThatFailsLeavesEverythingAsItWas)
{
    struct Case {
        const char* label;
        const char* trigger; // the statement the trigger fails
        std::function<bool(TQVExplForm&)> run;
    };
    const Case cases[] = {
        { "rename location", "UPDATE ON VIDEOCOM", [](TQVExplForm& e) { return e.RenameLocation(Site, "Harbour"); } },
        { "rename connection group", "UPDATE ON READERS",
            [](TQVExplForm& e) { return e.RenameConnectionGroup("Line", "Trunk", Site, 12); } },
        { "rename reader group", "UPDATE ON LOCATIONS",
            [](TQVExplForm& e) { return e.RenameReaderGroup("Lobby", "Hall", Site, 2); } },
        { "rename access group", "UPDATE ON CARDUS2",
            [](TQVExplForm& e) { return e.RenameAccessGroup("Staff", "Crew", Site); } },
        { "delete location", "DELETE ON VIDEOCOM", [](TQVExplForm& e) { return e.DeleteLocation(Site); } },
        { "delete connection group", "DELETE ON GROUPS",
            [](TQVExplForm& e) { return e.DeleteConnectionGroup("Line", Site); } },
        { "delete reader group", "UPDATE ON LOCATIONS", [](TQVExplForm& e) { return e.DeleteReaderGroup("Lobby", Site); } },
        { "delete access group", "UPDATE ON CARDUS2", [](TQVExplForm& e) { return e.DeleteAccessGroup("Staff", Site); } },
        { "delete reader", "DELETE ON VIDEOCOM",
            [](TQVExplForm& e) { return e.DeleteExplorerItem("Door B", 10, 2, 12, "Line", Site, true); } },
        { "merge", "INSERT ON CARDUS2", [](TQVExplForm& e) { return e.MergeLocations("North", Site); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The trigger aborts the first statement of that kind on that table, which the cascade
        // reaches only after its earlier statements have run. Everything done before it must then
        // be undone.
        dm->TalvexConnection.Execute(
            QString("CREATE TRIGGER fail_late BEFORE %1 BEGIN SELECT RAISE(ABORT, 'disk full'); END").arg(c.trigger));
        const Dumped before = Dump();
        const QStringList tree = TreeTexts();
        cloud.calls.clear();
        EXPECT_FALSE(c.run(*explorer));
        // The trigger is dropped before the next iteration, which creates one with the same name
        // again.
        dm->TalvexConnection.Execute("DROP TRIGGER fail_late");
        // The photo files are in the dump as well, so a failed location delete must not have
        // removed them either.
        EXPECT_EQ(Changed(before, Dump()), QStringList());
        // No cloud call may have been made for a change that was undone.
        EXPECT_EQ(cloud.calls, QStringList());
        EXPECT_EQ(TreeTexts(), tree);
        EXPECT_FALSE(form->BulkOperationBusy);
        // The failure must not leave a transaction open on the connection.
        EXPECT_FALSE(dm->TalvexConnection.InTransaction());
        ASSERT_FALSE(boxes.Texts().isEmpty());
        // The last message box shows the database's own error text.
        EXPECT_TRUE(boxes.Texts().last().contains("disk full")) << boxes.Texts().last().toStdString();
        boxes.Clear();
    }
}

TEST_F(SiteCascadeTest, FinalNamesAreCheckedOnceWhateverTypedThem)
{
    struct Case {
        const char* name;
        int kind;
        int refusal;
    };
    // Each case pairs a name and a kind with the expected refusal text number, where 0 means
    // accepted. The same 20-character name is refused (257) for kind 2, while a 19-character name
    // passes for kind 20. For kind 1, 27 characters pass and 28 are refused (3825). An all-space
    // name is refused like an empty one (4352), but padded "  Gate  " is accepted. A quote, a
    // double quote, a slash, a backslash, a tab and a non-ASCII letter each give 274.
    for (const Case c : { Case { "Gate 2", 20, 0 }, Case { "  Gate  ", 2, 0 }, Case { "", 3, 4352 }, Case { "   ", 1, 4352 },
             Case { "O'Hare", 12, 274 }, Case { "Say \"hi\"", 3, 274 }, Case { "a/b", 1, 274 }, Case { "a\\b", 2, 274 },
             Case { "tab\there", 20, 274 }, Case { "caf\u00e9", 3, 274 }, Case { "[x]_^`", 2, 0 },
             Case { "1234567890123456789", 20, 0 }, Case { "12345678901234567890", 2, 257 },
             Case { "123456789012345678901234567", 1, 0 }, Case { "1234567890123456789012345678", 1, 3825 } })
        EXPECT_EQ(SiteItemNameRefusal(QString::fromUtf8(c.name), c.kind), c.refusal) << c.name;
}

TEST_F(SiteCascadeTest, NamesAreUniqueCaseBlindButACaseChangeAloneIsARename)
{
    struct Case {
        SiteRenameRequest request;
        bool renamed;
        QString message;
    };
    // The cases run in order on one database, so North is already NORTH and Staff already STAFF
    // when the later rows are checked. "Link" is accepted because only North has a group of that
    // name, which shows that uniqueness is checked within the request's location.
    const Case cases[] = {
        { { 1, "North", "O'BRIEN", "North" }, false, "Only characters" },
        { { 1, "North", "NORTH", "North" }, true, "" },
        { { 2, "Lobby", "line", Site }, false, "Duplicate group name, please enter a unique name." },
        { { 12, "Spare", "LOBBY", Site }, false, "Duplicate group name, please enter a unique name." },
        { { 3, "Staff", "master users", Site }, false, "Duplicate access group name, please re-enter!" },
        { { 3, "Staff", "STAFF", Site }, true, "" },
        { { 2, "IN Readers", "Entry", Site }, false, "" },
        { { 12, "Spare", "Link", Site }, true, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request.NewName.toStdString());
        EXPECT_EQ(explorer->RenameSiteItem(c.request), c.renamed);
        if (c.message.isEmpty())
            EXPECT_EQ(boxes.Texts(), QStringList());
        else
            EXPECT_TRUE(!boxes.Texts().isEmpty() && boxes.Texts().first().startsWith(c.message)) << boxes.Texts().join("/").toStdString();
        boxes.Clear();
    }
    EXPECT_EQ(Rows("SELECT LOCATION FROM LOCATIONS ORDER BY LOCATION"), (QStringList { "NORTH", Site }));
    // O'Brien's cards 1 and 3 now name STAFF; the binary collation keeps them apart from North's
    // two Staff holders.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM CARDUS2 WHERE USRGRP_ID = 'STAFF' COLLATE BINARY"), 2);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM CARDUS2 WHERE USRGRP_ID = 'Staff' COLLATE BINARY"), 2); // North's own
    EXPECT_EQ(IntegrityFaults(), QStringList());
}

TEST_F(SiteCascadeTest, OperatorsWithoutFullExplorerRightsChangeNothing)
{
    // Every call below must be refused at this privilege level before any row changes or any cloud
    // call is made.
    form->ExpPriv = PrivViewOnly;
    const Dumped before = Dump();
    EXPECT_FALSE(explorer->RenameLocation(Site, "Harbour"));
    EXPECT_FALSE(explorer->RenameAccessGroup("Staff", "Crew", Site));
    EXPECT_FALSE(explorer->DeleteLocation(Site));
    EXPECT_FALSE(explorer->DeleteReaderGroup("Lobby", Site));
    EXPECT_FALSE(explorer->DeleteExplorerItem("Door B", 10, 2, 12, "Line", Site, true));
    EXPECT_FALSE(explorer->MergeLocations("North", Site));
    EXPECT_FALSE(explorer->RenameSiteItem({ 2, "Lobby", "Hall", Site }));
    EXPECT_EQ(Changed(before, Dump()), QStringList());
    EXPECT_EQ(cloud.calls, QStringList());
    EXPECT_TRUE(boxes.Texts().contains("Operators of the 'Guards' group do not have access to delete items."))
        << boxes.Texts().join("/").toStdString();
}

TEST_F(SiteCascadeTest, ALocationAnotherWorkstationHoldsIsNeitherRenamedDeletedNorMerged)
{
    // Each of the five calls below is refused with one box. Merging in either direction touches
    // North, and "north" in lower case finds it too.
    HoldNorthElsewhere(true);
    const Dumped before = Dump();
    EXPECT_FALSE(explorer->RenameLocation("North", "South"));
    EXPECT_FALSE(explorer->RenameSiteItem({ 1, "North", "South", "North" }));
    EXPECT_FALSE(explorer->DeleteLocation("North"));
    EXPECT_FALSE(explorer->MergeLocations("North", Site));
    EXPECT_FALSE(explorer->MergeLocations(Site, "north"));
    EXPECT_EQ(Changed(before, Dump()), QStringList());
    EXPECT_EQ(boxes.Texts().size(), 5u);
    EXPECT_EQ(boxes.Texts().first(), "'North is currently connected by someone. Can't rename!");
}

TEST_F(SiteCascadeTest, TheDeleteCommandRefusesWhatMayNotGoAndDeletesTheRest)
{
    struct Case {
        const char* label;
        std::function<QTreeWidgetItem*()> node;
        QStringList answers; // "Y" or "N" for each question, in order
        QStringList boxes;
        bool gone;
    };
    // The cases run in order on the same tree: only the last one deletes anything. The "page node"
    // case expects the refusal text with an empty name.
    const Case cases[] = {
        { "a fixed reader group", [this] { return Node("IN Readers", ReaderGroupNodeKind); }, { "Y" },
            { "Are you sure you want to delete 'IN Readers'?", "Can't delete IN Readers!" }, false },
        { "a fixed access group", [this] { return Node("Master Users", AccessGroupNodeKind); }, { "Y" },
            { "Are you sure you want to delete 'Master Users'?", "Can't delete Master Users!" }, false },
        { "the connected location", [this] { return Location(Site); }, { "Y" },
            { "Are you sure you want to delete 'O'Brien'?", "Can't delete a connected location!" }, false },
        { "a page node", [this] { return explorer->FindUsersNode(Site); }, { "Y" },
            { "Are you sure you want to delete 'Users'?", "Can't delete !" }, false },
        { "answered No", [this] { return Node("Lobby", ReaderGroupNodeKind); }, { "N" },
            { "Are you sure you want to delete 'Lobby'?" }, false },
        { "a reader group", [this] { return Node("Lobby", ReaderGroupNodeKind); }, { "Y" },
            { "Are you sure you want to delete 'Lobby'?" }, true },
    };
    // Marks O'Brien's node as the connected location, so the third case is refused; it is reset at
    // the end of the test.
    ConnectedLocationNode = Location(Site);
    // The form is shown and activated so that the tree can take focus and hold a selection before
    // the command runs.
    form->show();
    form->activateWindow();
    QApplication::processEvents();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QTreeWidgetItem* node = c.node();
        ASSERT_NE(node, nullptr);
        const QString name = node->text(0);
        const int kind = ExplorerNodeKind(node);
        for (const QString& answer : c.answers)
            boxes.Answer(answer == "Y" ? vcl::mrYes : vcl::mrNo);
        form->QVTreeView->setFocus();
        QApplication::processEvents();
        {
            // Selected as a click selects, without the selection handlers that would move it.
            const QSignalBlocker quiet(form->QVTreeView->selectionModel());
            form->QVTreeView->clearSelection();
            node->setSelected(true);
        }
        ASSERT_EQ(form->QVTreeView->selectedItems(), QList<QTreeWidgetItem*> { node });
        explorer->Delete1Click();
        EXPECT_EQ(boxes.Texts(), c.boxes);
        // The node is deleted with its item: looked up again by name and kind.
        const bool stillThere = explorer->FindLocationChildNode(name, kind, Site) != nullptr
            || (kind == UsersNodeKind && explorer->FindUsersNode(Site) != nullptr) || Location(name) != nullptr;
        EXPECT_EQ(!stillThere, c.gone);
        boxes.Clear();
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM GROUPS WHERE GROUP_ID = 'Lobby'"), 0);
    // The refusal leaves both IN Readers rows in GROUPS.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM GROUPS WHERE GROUP_ID = 'IN Readers'"), 2);
    // The single real delete queued one pack.
    EXPECT_EQ(explorer->PackPending, 1);
    ConnectedLocationNode = nullptr;
}

class MergeTest : public SiteCascadeTest {
protected:
    MergeTest()
    {
        // The merge writes its status lines into this dialog through the global frmTagUpdateWait,
        // which the destructor clears before unique_ptr destroys the dialog.
        dialog = std::make_unique<TfrmTagUpdateWait>(form.get(), form.get());
        frmTagUpdateWait = dialog.get();
    }
    ~MergeTest() override { frmTagUpdateWait = nullptr; }
    QStringList StatusLines()
    {
        // The tests only ask whether a line is present, so the reversed order does not change
        // their results.
        QStringList lines = dialog->DetailLines();
        std::reverse(lines.begin(), lines.end());
        return lines;
    }
    std::unique_ptr<TfrmTagUpdateWait> dialog;
};

TEST_F(MergeTest, CopiesUniqueGroupsAndCardsInOneStatementEachAndReportsDuplicates)
{
    // Duplicates in the target: the access group "staff" (case-blind) and card number 1.
    dm->TalvexConnection.Execute("UPDATE USRGROUPS SET GROUP_ID = 'STAFF' WHERE LOCATION = 'North' AND GROUP_ID = 'Staff'");
    // This gives the target the group "STAFF" for the case-blind duplicate, and its card holders
    // are moved to it so they still name an existing group.
    dm->TalvexConnection.Execute("UPDATE CARDUS2 SET USRGRP_ID = 'STAFF' WHERE LOCATION = 'North'");
    boxes.Answer(vcl::mrNo); // transactions stay
    boxes.Answer(vcl::mrNo); // the source stays
    // The source is named in lower case and still matched. Of its groups, Staff clashes and Link
    // already exists in North, so only Line and Spare are copied; of its cards, 1 clashes, so 2, 3
    // and 4 make the "3 users" line.
    ASSERT_TRUE(explorer->MergeLocations("North", "o'brien"));
    const QStringList lines = StatusLines();
    for (const char* line : { "ERROR: Duplicate access group 'Staff' not copied!", "Connection group 'Line' copied to 'North'.",
             "Connection group 'Spare' copied to 'North'.", "ERROR: Duplicate card number '1' not copied!",
             "3 users copied to 'North'.", "Merge completed.", "Job complete" })
        EXPECT_TRUE(lines.contains(line)) << line << "\n" << lines.join("\n").toStdString();
    // Copied connection groups come in with GRP_NODE, COM_HANDEL and CONNECTED all 0, while
    // North's own IN Readers keeps 224.
    EXPECT_EQ(Rows("SELECT GROUP_ID, GRP_NODE, COM_HANDEL, CONNECTED FROM GROUPS WHERE LOCATION = 'North' ORDER BY GROUP_ID"),
        (QStringList { "IN Readers|224|0|0", "Line|0|0|0", "Link|0|0|0", "Spare|0|0|0" }));
    // Copied card holders: no in/out state, no photo file name; the target's own card 1 is untouched.
    EXPECT_EQ(Rows("SELECT USERNUM, USRGRP_ID, USER_6, PHOTFNAME FROM CARDUS2 WHERE LOCATION = 'North' ORDER BY USERNUM"),
        (QStringList { "1|STAFF|IN|n1.jpg", "2|Master Users||", "3|Staff||", "4|Void Users||", "7|STAFF|IN|" }));
    // Answering No to the first question leaves O'Brien's transaction where it was.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM QVTRANS WHERE LOCATION = 'North'"), 1);
    // Answering No to the second question keeps the source location; the doubled apostrophe is SQL
    // quoting.
    EXPECT_EQ(Count(QString("SELECT COUNT(*) FROM LOCATIONS WHERE LOCATION = '%1'").arg("O''Brien")), 1);
    EXPECT_FALSE(form->BulkOperationBusy);
    // The copied card holders name groups the target now lacks only where the source's was a duplicate
    // in other letter case; everything else holds.
    EXPECT_EQ(IntegrityFaults(), QStringList());
}

TEST_F(MergeTest, MovesTransactionsAndDeletesTheSourceOnYes)
{
    // Answering Yes to both questions moves the transactions and then deletes the source.
    boxes.Answer(vcl::mrYes);
    boxes.Answer(vcl::mrYes);
    ASSERT_TRUE(explorer->MergeLocations("North", Site));
    // North's own transaction plus the one moved from O'Brien.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM QVTRANS WHERE LOCATION = 'North'"), 2);
    EXPECT_EQ(Rows("SELECT LOCATION FROM LOCATIONS"), QStringList { "North" });
    EXPECT_EQ(IntegrityFaults(), QStringList());
}

TEST_F(MergeTest, RefusesItselfAMissingTargetAndAnAbortBeforeTheCopy)
{
    const Dumped before = Dump();
    // "O'BRIEN" is the source itself in other letter case, "Nowhere" is no location, and "Users"
    // is the name of a page node; all three are refused.
    EXPECT_FALSE(explorer->MergeLocations("O'BRIEN", Site));
    EXPECT_FALSE(explorer->MergeLocations("Nowhere", Site));
    EXPECT_FALSE(explorer->MergeLocations("Users", Site));
    // The hook sets the abort flag when the merge reaches its phase hook; that merge must return
    // false, copy nothing and write "Job aborted.".
    explorer->OnMergePhase = [this] { explorer->BulkJobAbort = true; };
    EXPECT_FALSE(explorer->MergeLocations("North", Site));
    // The hook is cleared so later calls run without the abort.
    explorer->OnMergePhase = nullptr;
    EXPECT_EQ(Changed(before, Dump()), QStringList());
    EXPECT_TRUE(StatusLines().contains("Job aborted."));
    EXPECT_FALSE(form->BulkOperationBusy);
}

} // namespace
