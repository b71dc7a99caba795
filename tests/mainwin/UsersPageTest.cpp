// The main window's Users page offscreen, on a real database, with the real card-holder engine and a
// recording cloud: card holders in two locations, "Main" listed and "Other" not.
#include "mainwin/MainForm.h"

#include "cards/UsersPage.h"

#include "cards/AddUsrBlk.h"
#include "cards/TagUserForm.h"
#include "data/DataModuleFixture.h"
#include "services/SiteTreeNodes.h"
#include "services/UserSortModes.h"
#include "texts/LangStrings.h"
#include "widgets/DataSetGrid.h"
#include "widgets/DataSetGridModel.h"
#include "widgets/JobDialog.h"

#include "platform/ads/Table.h"
#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Timer.h"
#include "support/ActivityLog.h"
#include "support/LocationHolders.h"
#include "support/RecordingNeighbours.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// Expected texts are built from the same string ids the code uses, so they hold whatever the
// loaded language table contains.
QString T(int id) { return LoadLangString(id); }

// Runs on a real database through the data-module fixture; the card-holder engine is real and the
// cloud is the recording one in NeighbourScope.
class UsersPage : public DataModuleFixture {
protected:
    void SetUp() override
    {
        DataModuleFixture::SetUp();
        // DM is global; it points at this fixture's module until TearDown clears it.
        DM = dm.get();
        form = std::make_unique<TQVMainForm>();
        // The page works on the form's own grid, navigator and page control.
        page = std::make_unique<TUsersPage>(*form, *form, *form->RzDBUsersGrid, *form->RzUsersDBNavigator1,
            *form->RzPageControl1);
        form->UsersPage = page.get();
        job = std::make_unique<TfrmTagUpdateWait>(form.get());
        frmTagUpdateWait = job.get();
        engine = std::make_unique<TTagUserForm>(form.get());
        // The engine receives card changes and serves as the card-holder neighbour, so page
        // commands reach the real engine.
        dm->CardChanges = engine.get();
        Neighbours.CardHolders = engine.get();
        // Two access groups in Main; Guests is the one the Modify test picks.
        for (const char* group : { "Staff", "Guests" }) {
            ads::TAdsTable groups(dm->TalvexConnection, "USRGROUPS.DBF");
            groups.Open();
            groups.Append();
            groups.FieldByName("GROUP_ID").SetString(group);
            groups.FieldByName("LOCATION").SetString("Main");
            groups.Post();
        }
        form->UserPriv = PrivFull;
        form->MobileAccessOn = true;
        dm->AplCrdUsr.Open();
        // Main gets cards 5, 7, 9, 100 and 120. Card 9 starts in the group named by string 128,
        // which the Void test treats as already void.
        for (int card : { 5, 7, 9, 100, 120 })
            AddHolder(card, "Main", card == 9 ? T(128) : "Staff");
        // Other reuses cards 5 and 7, so the tests can show that changes to Main's holders leave
        // Other's rows with the same numbers alone.
        for (int card : { 5, 7, 300 })
            AddHolder(card, "Other", "Staff");
        // The table is refreshed to see the inserted rows, put in card order, and Main is chosen
        // as the listed location.
        dm->AplCrdUsr.Refresh();
        dm->AplCrdUsr.SetIndexName("User");
        engine->SelectUserListLocation("Main", "0");
        form->show();
        grid = form->RzDBUsersGrid;
    }

    void TearDown() override
    {
        // Globals are cleared first, then objects are freed roughly in reverse order of creation,
        // so no global still points at a freed object.
        ConnectedLocationNode = SelectedLocationNode = nullptr;
        Neighbours.CardHolders = nullptr;
        engine.reset();
        frmTagUpdateWait = nullptr;
        job.reset();
        form->UsersPage = nullptr;
        page.reset();
        form.reset();
        DM = nullptr;
    }

    void AddHolder(int card, const QString& location, const QString& group)
    {
        int rows = 0;
        // The ASSERT ends only this helper on failure, not the calling test.
        ASSERT_TRUE(dm->ExecSql("test", "INSERT INTO [CARDUS2.DBF] (USERNUM, LOCATION, USRGRP_ID) VALUES (?, ?, ?);",
            { card, location, group }, rows));
    }

    // "card:group" of a location's rows in card order, read apart from the page's table.
    QStringList Holders(const QString& location) { return LocationHolders(*dm, location); }

    // The grid's row of a card of the listed location.
    int RowOf(int card)
    {
        // Linear search on the card column; -1 when the card is not listed.
        for (int row = 0; row < grid->model()->rowCount(); ++row)
            if (grid->model()->index(row, 0).data().toInt() == card)
                return row;
        return -1;
    }

    // Ctrl-clicks the cards' rows.
    void Select(const QList<int>& cards)
    {
        // A Ctrl mouse-down starts a multi-selection, and the rows are then added to it.
        page->RzDBUsersGridMouseDown(Qt::ControlModifier);
        for (int card : cards)
            grid->AddRowToSelection(RowOf(card));
    }

    // Fails the test at once if the card is not in the grid.
    void GoTo(int card) { ASSERT_TRUE(grid->GoToRow(RowOf(card))); }

    QString StatusPane() { return form->findChild<QLabel*>("RzUsersStatusPane1")->text(); }

    NeighbourScope scope;
    vcl::MessageBoxRecorder boxes;
    std::unique_ptr<TQVMainForm> form;
    std::unique_ptr<TUsersPage> page;
    std::unique_ptr<TfrmTagUpdateWait> job;
    std::unique_ptr<TTagUserForm> engine;
    TDataSetGrid* grid = nullptr;
};

TEST_F(UsersPage, TheGridListsTheLocationsHoldersAndTheCaptionCountsThem)
{
    // Only Main's five holders are listed, in card order, so the last row holds 120.
    ASSERT_EQ(grid->model()->columnCount(), 17);
    EXPECT_EQ(grid->model()->rowCount(), 5);
    EXPECT_EQ(grid->model()->index(4, 0).data().toString(), "120");
    page->RzUsersDBNavigator1Click(TNavigator::nbLast);
    EXPECT_EQ(grid->currentIndex().row(), 4);
    // The caption ends with the count 5, the same as the grid's rows.
    EXPECT_EQ(form->RzLabelListViewCap->text(), " " + T(162) + "Main/" + T(822) + ", 5 " + T(308));

    // Ctrl-clicks build a selection; a plain click or leaving the grid ends it.
    Select({ 5, 7, 100 });
    EXPECT_EQ(page->SelectedUserRecords().size(), 3);
    page->RzDBUsersGridMouseDown(Qt::NoModifier);
    // A plain click drops the whole selection.
    EXPECT_TRUE(page->SelectedUserRecords().isEmpty());
    Select({ 5, 7 });
    page->RzDBUsersGridExit();
    EXPECT_TRUE(grid->SelectedRecords().isEmpty());
}

// A location named with letters beyond A-Z lists its holders as any other does.
TEST_F(UsersPage, ALocationWithAccentedLettersListsItsHolders)
{
    const QString depot = QString::fromUtf8("Entrepôt d'Orsay");
    for (int card : { 31, 32, 33 })
        AddHolder(card, card == 33 ? QString::fromUtf8("ENTREPÔT D'ORSAY") : depot, "Staff");
    AddHolder(34, "Entrepot d'Orsay", "Staff");
    dm->AplCrdUsr.Refresh();
    engine->SelectUserListLocation(depot, "0");
    EXPECT_EQ(grid->model()->rowCount(), 3);
    EXPECT_EQ(RowOf(34), -1);
    EXPECT_EQ(engine->ListCaption(), " " + T(162) + depot + "/" + T(822) + ", 3 " + T(308));
}

// Every shown title fits its column: the designed widths ("Card #", "In/Out") and a longer title set later, as
// another language brings, widen the column; a width the operator chose is kept.
TEST_F(UsersPage, EveryColumnIsAsWideAsItsTitle)
{
    QHeaderView* header = grid->horizontalHeader();
    auto titlesFit = [&](const char* when) {
        SCOPED_TRACE(when);
        for (int column = 0; column < header->count(); ++column) {
            // Hidden columns and the last visual column are not checked.
            if (header->isSectionHidden(column) || column == header->logicalIndex(header->count() - 1))
                continue;
            const QString title = grid->model()->headerData(column, Qt::Horizontal).toString();
            EXPECT_GE(header->sectionSize(column), header->sectionSizeHint(column)) << title.toStdString();
        }
    };
    titlesFit("designed");
    auto* model = static_cast<TDataSetGridModel*>(grid->model());
    for (int column = 0; column < header->count(); ++column) {
        const QString title = model->headerData(column, Qt::Horizontal).toString();
        // Doubling every title makes each one longer than the width set at design time.
        model->SetCaption(column, title + " " + title);
    }
    titlesFit("longer titles");

    // A width set by hand must survive a later, much longer title.
    header->resizeSection(0, 60);
    model->SetCaption(0, "A title far wider than sixty pixels in any font");
    EXPECT_EQ(header->sectionSize(0), 60);
}

TEST_F(UsersPage, VoidOfSeveralChangesOnlyRowsNotVoidAndSummarisesOnlyThisRunsChanges)
{
    Select({ 5, 9, 100 });
    boxes.Answer(vcl::mrOk);
    page->btnVoidClick();
    // Of the selected 5, 9 and 100, only 5 and 100 change and reach the cloud; 9 was already void.
    // Other keeps its own 5 and 7.
    EXPECT_EQ(Holders("Main"), (QStringList { "5:Void Users", "7:Staff", "9:Void Users", "100:Void Users", "120:Staff" }));
    EXPECT_EQ(Holders("Other"), (QStringList { "5:Staff", "7:Staff", "300:Staff" }));
    EXPECT_EQ(scope.cloud.calls, (QStringList { "CloudUpdateUserAccessGroup 5 Void Users Main",
                                     "CloudUpdateUserAccessGroup 100 Void Users Main" }));
    // A selection gives one summary line for the location, not one line per holder.
    EXPECT_EQ(LoggedActions(dm->TalvexConnection), QStringList { T(4438) + "Main" });
    EXPECT_EQ(form->ReminderText, T(185));
    EXPECT_TRUE(engine->UsersChanged);

    // All void already: nothing to tell but that, though changes are still unsent.
    form->ReminderText.clear();
    scope.cloud.calls.clear();
    Select({ 5, 9 });
    boxes.Answer(vcl::mrOk);
    page->btnVoidClick();
    // The last box tells that nothing changed; no log line, reminder or cloud call is added.
    EXPECT_EQ(boxes.Texts().last(), T(4551));
    EXPECT_EQ(LoggedActions(dm->TalvexConnection).size(), 1);
    EXPECT_TRUE(form->ReminderText.isEmpty());
    EXPECT_TRUE(scope.cloud.calls.isEmpty());

    // The current holder alone, void or not: asked, posted and logged.
    page->RzDBUsersGridExit();
    GoTo(7);
    boxes.Answer(vcl::mrYes);
    page->btnVoidClick();
    EXPECT_EQ(Holders("Main")[1], "7:Void Users");
    EXPECT_EQ(LoggedActions(dm->TalvexConnection).last(), T(4217) + "7" + T(4147) + "Main");
    EXPECT_EQ(scope.cloud.calls, QStringList { "CloudUpdateUserAccessGroup 7 Void Users Main" });
    // A No answer must add no log line.
    boxes.Answer(vcl::mrNo);
    page->btnVoidClick();
    EXPECT_EQ(LoggedActions(dm->TalvexConnection).size(), 2) << "No leaves the holder alone";
}

TEST_F(UsersPage, ModifyOfOneHolderWritesTheDetailedLineThenTheSummary)
{
    GoTo(100);
    QString offered;
    // Records the title and the group the dialog offers, then picks Guests and accepts.
    engine->ExecRangeDialog = [&](TfrmAddUsrBlk& dialog) {
        offered = dialog.windowTitle() + "|" + dialog.cmbBxAccessGrps->currentText();
        dialog.cmbBxAccessGrps->setCurrentText("Guests");
        dialog.accept();
        return dialog.result();
    };
    boxes.Answer(vcl::mrOk);
    page->SelectedUsers3Click();
    // The dialog offers holder 100's present group, Staff.
    EXPECT_EQ(offered, T(4442) + "|Staff");
    EXPECT_EQ(Holders("Main")[3], "100:Guests");
    EXPECT_EQ(LoggedActions(dm->TalvexConnection),
        (QStringList {
            T(4443) + "Main' " + T(365) + " " + T(388) + ": 100 " + T(366) + " Guests", T(4443) + "Main" }));
    EXPECT_EQ(scope.cloud.calls, QStringList { "CloudUpdateUserAccessGroup 100 Guests Main" });
}

// Each delete path removes exactly the chosen holders of the listed location, locally and in the
// cloud, whatever location the site tree has selected.
TEST_F(UsersPage, EveryDeletePathRemovesExactlyTheDeletedCardsFromTheCloud)
{
    auto* other = new QTreeWidgetItem(form->QVTreeView, QStringList { "Other" });
    // The tree selects Other, yet every delete acts on Main, the listed location.
    SelectedLocationNode = other;
    struct Case {
        const char* path;
        QList<int> selected; // empty: the current holder
        int current;
        int answer;
        QStringList cloud;
        bool logged;
    } const cases[] = {
        { "toolbar", {}, 7, vcl::mrOk, { "CloudDeleteUserRange Main 7 7" }, false },
        { "menu", { 5, 120 }, 0, vcl::mrOk, { "CloudDeleteUserRange Main 5 5", "CloudDeleteUserRange Main 120 120" }, true },
        { "key", {}, 100, vcl::mrYes, { "CloudDeleteUserRange Main 100 100" }, true },
    };
    // Counts the log lines expected so far; the toolbar case expects none.
    int logLines = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        scope.cloud.calls.clear();
        page->RzDBUsersGridExit();
        const QStringList before = Holders("Main");
        if (c.selected.isEmpty())
            GoTo(c.current);
        else
            Select(c.selected);
        boxes.Answer(c.answer);
        const QString path = c.path;
        if (path == "toolbar")
            page->btnUsersDeleteClick();
        else if (path == "menu")
            page->SeletedUsers2Click();
        else
            page->RzDBUsersGridKeyDown(Qt::Key_Delete, Qt::NoModifier);
        QStringList expected = before;
        // Removes each deleted card's "card:" rows from the snapshot taken before the delete.
        for (int card : c.selected.isEmpty() ? QList<int> { c.current } : c.selected)
            expected.removeIf([card](const QString& row) { return row.startsWith(QString::number(card) + ":"); });
        EXPECT_EQ(Holders("Main"), expected);
        EXPECT_EQ(scope.cloud.calls, c.cloud);
        logLines += c.logged;
        EXPECT_EQ(LoggedActions(dm->TalvexConnection).size(), logLines);
    }
    EXPECT_EQ(Holders("Other").size(), 3);
    // Worked through: 7, then 5 and 120, then 100 are gone, which leaves only card 9 in Main.
    EXPECT_EQ(grid->model()->rowCount(), 1);
    EXPECT_EQ(LoggedActions(dm->TalvexConnection).last(), T(4437) + "Main");
    EXPECT_TRUE(engine->UsersPackPending());

    // A question answered No deletes nothing anywhere.
    scope.cloud.calls.clear();
    // Cancel on the menu question leaves card 9 and makes no cloud call.
    boxes.Answer(vcl::mrCancel);
    page->SeletedUsers2Click();
    EXPECT_EQ(Holders("Main"), QStringList { "9:" + T(128) });
    EXPECT_TRUE(scope.cloud.calls.isEmpty());

    // The pack reloads the whole location and says so.
    page->PackUserDatabaseClick();
    EXPECT_FALSE(engine->UsersPackPending());
    EXPECT_EQ(StatusPane(), T(373) + ": Main - " + T(4));
    EXPECT_EQ(grid->model()->rowCount(), 1);
}

TEST_F(UsersPage, ForgiveIsRefusedWhileNoLocationIsConnected)
{
    // No location is connected in this fixture, so both forgive commands stop at the same message
    // and leave no bulk run marked busy.
    GoTo(5);
    page->forgiveApbSelectedUsers1Click();
    page->forgiveApbRange1Click();
    EXPECT_EQ(boxes.Texts(), (QStringList { T(4690), T(4690) }));
    EXPECT_TRUE(scope.cloud.calls.isEmpty());
    EXPECT_FALSE(form->BulkOperationBusy);
}

TEST_F(UsersPage, CommandsRefusedByTheRightsChangeNothingWhenCalledDirectly)
{
    form->UserPriv = PrivViewOnly;
    int dialogs = 0;
    // Each hook counts a call and returns success, so any dialog that opened would show up in the
    // count.
    engine->ShowUserDetailDialog = [&](const QString&) { return ++dialogs, true; };
    engine->ExecRangeDialog = [&](TfrmAddUsrBlk&) { return ++dialogs, int(QDialog::Accepted); };
    GoTo(7);
    Select({ 5, 7 });
    const QStringList before = Holders("Main");
    // Eight OK answers are queued so that any question would be answered, yet none may be shown.
    for (int i = 0; i < 8; ++i)
        boxes.Answer(vcl::mrOk);
    page->btnVoidClick();
    page->SelectedUsers3Click();
    page->btnUsersDeleteClick();
    page->SeletedUsers2Click();
    page->RzDBUsersGridKeyDown(Qt::Key_Delete, Qt::ControlModifier);
    page->RzDBUsersGridKeyDown(Qt::Key_Insert, Qt::ControlModifier);
    page->RzUsersDBNavigator1Click(TNavigator::nbDelete);
    page->RzUsersDBNavigator1Click(TNavigator::nbEdit);
    page->RzDBUsersGridDblClick();
    page->PackUserDatabaseClick();
    page->Range6Click();
    EXPECT_EQ(Holders("Main"), before);
    EXPECT_EQ(dialogs, 0);
    EXPECT_TRUE(boxes.Shown().empty());
    EXPECT_TRUE(LoggedActions(dm->TalvexConnection).isEmpty());
    EXPECT_TRUE(scope.cloud.calls.isEmpty());
}

TEST_F(UsersPage, AddAndEditThroughTheUserDialogLogOnlyWhatTheDialogSaved)
{
    // The hook adds card 77 in Main only when the table is inserting; any other state returns
    // false, which the edit path takes as a cancel.
    engine->ShowUserDetailDialog = [this](const QString&) {
        ads::TAdsTable& users = dm->AplCrdUsr;
        if (users.State() != ads::TAdsDataSetState::Insert)
            return false; // an edit cancelled
        users.FieldByName("USERNUM").SetInteger(77);
        users.FieldByName("LOCATION").SetString("Main");
        users.Post();
        engine->LastUserRecord = users.RecNo();
        engine->LastAddedCardNumber = 77;
        return true;
    };
    page->RzDBUsersGridKeyDown(Qt::Key_Insert, Qt::NoModifier);
    // Only the saved insert is logged; the new row becomes current and the caption count rises
    // from 5 to 6.
    EXPECT_EQ(LoggedActions(dm->TalvexConnection), QStringList { T(4260) + " '77'" + T(4549) + "'Main'" });
    EXPECT_EQ(grid->model()->index(grid->currentIndex().row(), 0).data().toString(), "77");
    EXPECT_TRUE(form->RzLabelListViewCap->text().endsWith(", 6 " + T(308)));

    GoTo(100);
    // The hook returns false for the edit, so nothing is logged and the current holder stays 100.
    page->RzDBUsersGridDblClick();
    EXPECT_EQ(LoggedActions(dm->TalvexConnection).size(), 1) << "a cancelled edit is no edit";
    EXPECT_EQ(dm->AplCrdUsr.FieldByName("USERNUM").AsInteger(), 100);
}

TEST_F(UsersPage, EverySortOrderSetsItsIndexStatusAndTicksInBothMenus)
{
    // The caption of user field 3 appears in the status text of the department order.
    form->UserFieldCaptions[3] = "Team";
    const struct {
        int mode;
        const char* index;
        QString status;
        const char* usersItem;
        const char* popupItem;
    } orders[] = {
        { 0, "User", T(329), "ByCard1", "ByCard2" },
        { 1, "Name", T(328), "ByName1", "ByName2" },
        { 2, "Firstname", "Sort by: First Name", "ByFirstName1", "ByFirstName2" },
        { 3, "ACCGRPID", T(371), "ByAccessGroup1", "ByAccessGroup2" },
        { 4, "CrdInOut", T(4080) + T(2570), "ByInOut1", "ByInOut2" },
        { 5, "CrdDept", T(4080) + "Team", "ByDepartment1", "ByDepartment2" },
        { 6, "CrdTITLE", T(4080) + T(2706), "ByTitle1", "ByTitle2" },
        { 7, "CrdTEL_EXT", T(4080) + T(2707), "ByTelephoneNumber1", "ByTelephoneNumber2" },
        { 8, "CrdEMPLAS", T(4080) + T(3682), "ByEmployeeNumber1", "ByEmployeeNumber2" },
        { 9, "CrdPRK_ID", T(4080) + T(2572), "ByParkingID1", "ByParkingID2" },
        { 10, "CrdVHC_1", T(4080) + T(2571) + " 1", "ByVehicle11", "ByVehicle12" },
        { 11, "CrdVHC_2", T(4080) + T(2571) + " 2", "ByVehicle21", "ByVehicle22" },
        { 12, "CrdUSER_1", T(4080) + T(918) + " 1", "ByUser11", "ByUser12" },
        { 13, "CrdUSER_2", T(4080) + T(918) + " 2", "ByUser21", "ByUser22" },
        { 14, "CrdUSER_7", T(4080) + T(918) + " 3", "ByUser31", "ByUser32" },
    };
    GoTo(100);
    for (const auto& o : orders) {
        SCOPED_TRACE(o.index);
        // For each order, the table's index (compared ignoring case), the status text and the
        // stored mode follow it. Exactly its own item is ticked in both menus, and the current row
        // stays on card 100.
        form->SortUsersBy(o.mode);
        EXPECT_EQ(dm->AplCrdUsr.IndexName().toUpper(), QString(o.index).toUpper());
        EXPECT_EQ(StatusPane(), o.status);
        EXPECT_EQ(form->UserSortBy, o.mode);
        for (const auto& other : orders) {
            EXPECT_EQ(form->Item(other.usersItem)->isChecked(), &other == &o) << other.usersItem;
            EXPECT_EQ(form->Item(other.popupItem)->isChecked(), &other == &o) << other.popupItem;
        }
        EXPECT_EQ(dm->AplCrdUsr.FieldByName("USERNUM").AsInteger(), 100) << "the current row stays";
    }
    // Fifteen items in each menu, one for each order in the table above.
    EXPECT_EQ(form->Menu("Sort1")->actions().size(), 15);
    EXPECT_EQ(form->Menu("Sort2")->actions().size(), 15);

    // Title clicks: the card column sorts by card once; MI and the in/out time have no order.
    const auto column = [this](const char* field) { return page->UsersGridModel->ColumnOf(field); };
    page->RzDBUsersGridTitleClick(column("USERNUM"));
    // A click on the card column title sets the card order.
    EXPECT_EQ(form->UserSortBy, kSortByCard);
    // 99 is an unused mode. The next three title clicks leave it unchanged, which shows that none
    // of them sorts.
    form->UserSortBy = 99;
    page->RzDBUsersGridTitleClick(column("USERNUM"));
    page->RzDBUsersGridTitleClick(column("MI"));
    page->RzDBUsersGridTitleClick(column("LAST_IO"));
    EXPECT_EQ(form->UserSortBy, 99);
    page->RzDBUsersGridTitleClick(column("LASTNAME"));
    // The last-name title sets the name order.
    EXPECT_EQ(form->UserSortBy, kSortByName);
}

TEST_F(UsersPage, TwinColumnItemsAndShowAll)
{
    QAction* popup = form->Item("ViewColUser3");
    // The popup item and its menu twin share one state, and unticking either hides the column.
    popup->trigger();
    EXPECT_FALSE(popup->isChecked());
    EXPECT_FALSE(form->Item("ViewColUser31")->isChecked());
    EXPECT_TRUE(grid->isColumnHidden(page->UsersGridModel->ColumnOf("USER_7")));
    form->Item("ViewColMI1")->trigger();
    EXPECT_FALSE(form->Item("ViewColMI")->isChecked());
    EXPECT_TRUE(grid->isColumnHidden(page->UsersGridModel->ColumnOf("MI")));

    // Show all ticks every column item except the show-all item and the two column menus, and
    // shows all 17 columns.
    form->Item("ViewColShowAll")->trigger();
    for (QAction* item : form->findChildren<QAction*>()) {
        if (item->objectName().startsWith("ViewCol") && !item->objectName().startsWith("ViewColShowAll")
            && item->objectName() != "ViewColumns1" && item->objectName() != "ViewColumns") {
            EXPECT_TRUE(item->isChecked()) << item->objectName().toStdString();
        }
    }
    for (int c = 0; c < 17; ++c)
        EXPECT_FALSE(grid->isColumnHidden(c)) << c;
}

} // namespace

// The tool bar's Send Users buttons ask what the Users menu's items ask; No sends nothing.
TEST_F(UsersPage, SendUsersFromTheToolBarRunsTheUsersMenuCommands)
{
    // A node on the stack serves as the connected location; TearDown clears the global before the
    // test ends.
    QTreeWidgetItem main;
    main.setText(0, "Main");
    ConnectedLocationNode = &main;
    const std::pair<const char*, const char*> ways[] = { { "SendUsersFull1", "btnSendFull" },
        { "SendUsersChanges1", "btnSendChanges" } };
    for (const auto& [item, buttonName] : ways) {
        SCOPED_TRACE(buttonName);
        // The button is made visible so that it can be found and clicked.
        form->SetToolBarItemShown(buttonName, true);
        auto* button = form->findChild<QToolButton*>(buttonName);
        ASSERT_TRUE(button);
        boxes.Clear();
        boxes.Answer(vcl::mrNo);
        form->Item(item)->trigger();
        const QStringList fromMenu = boxes.Texts();
        ASSERT_EQ(fromMenu.size(), 1);
        // The menu item asks one question naming Main; it is answered No.
        EXPECT_TRUE(fromMenu[0].startsWith(T(373) + ": Main - "));
        boxes.Clear();
        boxes.Answer(vcl::mrNo);
        button->click();
        // The button must ask exactly what the menu item asked.
        EXPECT_EQ(boxes.Texts(), fromMenu);
    }
    // Answering No to both questions leaves the engine's card-message timer stopped.
    EXPECT_FALSE(engine->TmrCardMsgEvent->Enabled());
}
