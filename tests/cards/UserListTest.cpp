// The Users list of the card-holder engine: filters, title and caption by the rows they show, the
// view-only operator's list, field captions, the count while it is suspended, pack and answer table.
#include "cards/CardsFixture.h"

#include "platform/ads/Schema.h"
#include "platform/ads/TableNames.h"
#include "platform/vcl/Timer.h"

namespace {

class UserListTest : public CardsFixture {
protected:
    // Inserts one card holder straight into CARDUS2.DBF with a parameterised statement, so names
    // with apostrophes or ampersands need no quoting; the in/out value goes to USER_6, and a
    // failed insert stops the calling test.
    void AddPerson(int card, const QString& location, const QString& group, const QString& inOut, const QString& dept)
    {
        int rows = 0;
        ASSERT_TRUE(dm->ExecSql("test",
            "INSERT INTO [CARDUS2.DBF] (USERNUM, LOCATION, USRGRP_ID, USER_6, DEPT) VALUES (?, ?, ?, ?, ?);",
            { card, location, group, inOut, dept }, rows));
    }

    // Walks the engine's users table in "User" index order so that the list of card numbers comes
    // out in a fixed order for comparison. It leaves that index selected, so any check of the
    // table's index name must come before it.
    QList<qint64> ShownCards()
    {
        QList<qint64> cards;
        ads::TAdsTable& users = dm->AplCrdUsr;
        users.SetIndexName("User");
        for (users.First(); !users.Eof(); users.Next())
            cards << users.FieldByName("USERNUM").AsInteger();
        return cards;
    }
};

// Five people: cards 1, 3 and 4 at kObrien, card 2 at a differently cased name, card 5 at Main.
// Every case expects card 2 in the list whenever its group, in/out and department match, and never
// card 5, so the location must match regardless of letter case and of the trailing space in the
// selected name.
TEST_F(UserListTest, FiltersTitleAndCaptionFollowTheRowsShown)
{
    AddPerson(1, kObrien, "Staff", "IN", "Sales");
    AddPerson(2, "O'BRIEN'S", "Staff", "OUT", "Sales");
    AddPerson(3, kObrien, "Guests", "IN", "Sales");
    AddPerson(4, kObrien, "Staff", "IN", "R&D's");
    AddPerson(5, "Main", "Staff", "IN", "Sales");

    // Traced case: group Staff with IN keeps 1 and 4; it drops 2 (OUT), 3 (Guests) and 5 (another
    // location). The title shows IN and OUT as "Who's In" and "Who's Out", but "IN OR OUT"
    // verbatim.
    struct Case {
        QString group; // "0" for none
        QString inOut; // empty: no in/out condition
        QString dept;
        QList<qint64> cards;
        QString title;
    } const cases[] = {
        { "0", {}, {}, { 1, 2, 3, 4 }, "O'Brien's/Users" },
        { "Staff", {}, {}, { 1, 2, 4 }, "O'Brien's/Staff/Users" },
        { "Staff", "IN", {}, { 1, 4 }, "O'Brien's/Staff/Who's In/Users" },
        { "0", "OUT", {}, { 2 }, "O'Brien's/Who's Out/Users" },
        { "0", "IN OR OUT", "Sales", { 1, 2, 3 }, "O'Brien's/IN OR OUT/Sales/Users" },
        { "Staff", {}, "R&D's", { 4 }, "O'Brien's/Staff/R&D's/Users" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        // Each case sets every filter field, so no condition carries over from the case before.
        engine->FilterByInOut = !c.inOut.isEmpty();
        engine->InOutFilter = c.inOut;
        engine->FilterByDept = !c.dept.isEmpty();
        engine->DeptFilter = c.dept;
        engine->SelectUserListLocation("O'Brien's ", c.group);
        EXPECT_EQ(ShownCards(), c.cards);
        EXPECT_EQ(engine->ListTitle, c.title);
        // The caption counts the rows shown, e.g. " Contents of : O'Brien's/Staff/Users, 3  items"
        // for the second case.
        EXPECT_EQ(host.caption, QString(" Contents of : %1, %2  items").arg(c.title).arg(c.cards.size()));
        // The group column is expected to be hidden exactly when a group other than "0" is
        // selected.
        EXPECT_EQ(host.hiddenColumns.contains("USRGRP_ID"), c.group != "0");
    }
}

TEST_F(UserListTest, WithoutALocationTheExtraConditionsFilterAlone)
{
    AddPerson(1, kObrien, "Staff", "IN", "");
    AddPerson(2, "Main", "Staff", "OUT", "");
    AddPerson(3, "Main", "Guests", "IN", "");
    // With an empty location only the group applies, so both Staff rows show although they are at
    // different locations.
    engine->SelectUserListLocation("", "Staff");
    EXPECT_EQ(ShownCards(), (QList<qint64> { 1, 2 }));
    EXPECT_EQ(host.lastSend, "");
}

// Going from no group to Staff raises no reminder. After the flag is set again, going from Staff
// to Guests raises exactly one.
TEST_F(UserListTest, FilterReminderOnlyForTheFirstFilteredList)
{
    host.state.RemindUserViewFiltered = true;
    engine->SelectUserListLocation("Main", "0");
    engine->SelectUserListLocation("Main", "Staff");
    EXPECT_TRUE(host.reminders.isEmpty());

    host.state.RemindUserViewFiltered = true;
    engine->SelectUserListLocation("Main", "Staff");
    engine->SelectUserListLocation("Main", "Guests");
    EXPECT_EQ(host.reminders, QStringList { "Reminder, user view is filtered" });
}

TEST_F(UserListTest, LastCardSendPaneShowsTheLocationsStamp)
{
    // 2024-03-05 14:07:32 as a DOS date-time: date in the high word.
    const qint64 stamp = (qint64((2024 - 1980) << 9 | 3 << 5 | 5) << 16) | (14 << 11 | 7 << 5 | 16);
    EXPECT_EQ(FormatDosDateTime(stamp), "3/5/24 14:07:32");
    EXPECT_EQ(FormatDosDateTime(0), "");
    // The high word 0x21 is a valid date, but an hour of 25 makes the whole stamp format as empty.
    EXPECT_EQ(FormatDosDateTime(qint64(0x00210000) | (25 << 11)), ""); // hour 25

    // When the explorer cannot find the location, the last-send pane is left empty.
    neighbours.explorer.findLocation = [](const QString&) { return false; };
    engine->SelectUserListLocation("Main", "0");
    EXPECT_EQ(host.lastSend, "");
}

// The saved layout shows the card column, but a view-only operator must still lose it, and the
// later caption pass must not bring it back; sort mode 0 is expected to end as sort "1" on the
// Name index.
TEST_F(UserListTest, ViewOnlyOperatorHasNoCardColumnAndSortsByName)
{
    host.state.UserPriv = PrivViewOnly;
    host.sortBy = 0;
    host.SetUsersGridColumnVisible("USERNUM", true); // a saved layout showing it
    engine->InitUserPage();
    engine->ApplyUserFieldCaptions(); // "Card #" still checked in the View menu

    EXPECT_FALSE(host.UsersGridColumnVisible("USERNUM"));
    EXPECT_TRUE(host.UsersGridColumnVisible("LASTNAME"));
    EXPECT_FALSE(host.Item("ViewColCard")->isVisible());
    EXPECT_EQ(host.sorts, QStringList { "1" });
    for (const char* command : { "PackUserDatabase", "Add1", "Delete4", "btnVoid", "New1" })
        EXPECT_TRUE(host.disabled.contains(command)) << command;
    EXPECT_TRUE(engine->tmrSend->Enabled());
    EXPECT_EQ(dm->AplCrdUsr.IndexName(), "Name");

    // Once the privilege is full, the same caption pass shows the card column again.
    host.state.UserPriv = PrivFull;
    engine->ApplyUserFieldCaptions();
    EXPECT_TRUE(host.UsersGridColumnVisible("USERNUM"));
}

TEST_F(UserListTest, FieldCaptionsFromLabelsOrDefaults)
{
    // Only label 3 is set; every other caption falls back to its default, e.g. USER_7 becomes
    // "User 3".
    host.labels[3] = "Team"; // department
    engine->ApplyUserFieldCaptions();
    EXPECT_EQ(host.displayLabels["USER_7"], "User 3");
    EXPECT_EQ(host.Item("ByUser31")->text(), "By User 3");
    EXPECT_EQ(host.Item("ViewColUser31")->text(), "User 3");
    EXPECT_EQ(host.displayLabels["VEHICLE_2"], "Vehicle 2");
    EXPECT_EQ(host.displayLabels["DEPT"], "Team");
    EXPECT_EQ(host.Item("ByDepartment2")->text(), "By Team");
}

TEST_F(UserListTest, SortModeAppliedOnlyWhenTheIndexDiffers)
{
    // The table is already on Name, so mode 1 records no sort, and 15 and -1 record none either;
    // only 3 is applied.
    dm->AplCrdUsr.SetIndexName("Name");
    for (int mode : { 1, 3, 15, -1 })
        engine->ApplyUserSortMode(mode);
    EXPECT_EQ(host.sorts, QStringList { "3" });
}

TEST_F(UserListTest, NoRecountWhileCountingIsSuspended)
{
    engine->InitUserPage();
    engine->SelectUserListLocation("Main", "0");
    host.caption.clear();
    // While the detail dialog is up, a refresh must leave the count at 0 even though a row was
    // added; afterwards AddingUser is cleared and the caption is untouched until the next refresh
    // counts 1.
    engine->ShowUserDetailDialog = [this](const QString& location) {
        EXPECT_EQ(location, "Main");
        AddPerson(7, "Main", "Staff", "", "");
        engine->RefreshUserCount(); // the explorer's minute timer meanwhile
        EXPECT_EQ(engine->UserCount, 0);
        EXPECT_TRUE(engine->UserDialogShowing);
        return true;
    };
    engine->AddingUser = true;
    engine->OpenUserDetail();
    EXPECT_FALSE(engine->AddingUser);
    EXPECT_TRUE(host.caption.isEmpty());

    engine->RefreshUserCount();
    EXPECT_EQ(engine->UserCount, 1);
    EXPECT_EQ(host.caption, " Contents of : Main/Users, 1  items");
}

TEST_F(UserListTest, PackNeedsTheTableToItselfAndReopensShared)
{
    AddPerson(1, "Main", "Staff", "", "");
    EXPECT_TRUE(engine->PackUserDatabase());

    ads::TAdsConnection other;
    other.SetConnectPath(folder.path());
    other.Connect();
    // A second connection holding the table open makes the pack fail. The failure is logged with
    // language string 4214, and both tables must be open again, shared.
    ads::TAdsTable held(other, "CARDUS2.DBF");
    held.Open();
    EXPECT_FALSE(engine->PackUserDatabase());
    ads::TAdsTable log(dm->TalvexConnection, "ACTV_LOG");
    log.Open();
    log.Last();
    EXPECT_EQ(log.FieldByName("ACTION").AsString(), LoadLangString(4214));
    EXPECT_TRUE(dm->AplCrdUsr.Active());
    EXPECT_FALSE(dm->AplCrdUsr.Exclusive());
    EXPECT_TRUE(dm->ApllUsers.Active());
}

TEST_F(UserListTest, EmptyAnswerTableEmptiesTheLocationsAnswerTable)
{
    const QString name = ads::UserTableName(ads::TAdsUserTable::AnswerTable, kObrien);
    const auto definition = dm->TalvexConnection.Dictionary().TableDefinition("DWLDANSWER");
    ASSERT_TRUE(definition);
    // The location's answer table is built from the DWLDANSWER dictionary definition and given one
    // row. Emptying it must leave it open, shared and with zero records.
    ads::CreateTable(dm->TalvexConnection, name, definition->fields, definition->indexes);
    ads::TAdsTable& answer = dm->apllAnswer;
    answer.SetTableName(name);
    answer.Open();
    answer.Append();
    answer.FieldByName("USERNUM").SetInteger(4);
    answer.Post();

    engine->EmptyAnswerTable();

    EXPECT_TRUE(answer.Active());
    EXPECT_FALSE(answer.Exclusive());
    EXPECT_EQ(answer.RecordCount(), 0);
}

} // namespace
