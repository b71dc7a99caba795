// The card-holder change triggers of the data module: edits posted to CARDUS2 through AplCrdUsr and
// the answer-table updates they ask of the card-holder engine.
#include "DataModuleFixture.h"

#include "data/CardChangeServices.h"

namespace {

// The card-holder engine, recording each update as "first-last location/group".
struct RecordingCardChanges : CardChangeServices {
    // Each report from UpdateAnswerBlockForUsers, in the order made. The tests compare whole
    // lists, so both the number of calls and their order count.
    QStringList calls;
    int UpdateAnswerBlockForUsers(
        quint16 firstCard, quint16 lastCard, const QString& location, const QString& accessGroup) override
    {
        // The arg(location, accessGroup) call fills %3 and %4 at once. Cards 300 to 300 at "Main
        // Site" for "Staff" give "300-300 Main Site/Staff".
        calls << QString("%1-%2 %3/%4").arg(firstCard).arg(lastCard).arg(location, accessGroup);
        return 1;
    }
};

class CardHolderTriggersTest : public DataModuleFixture {
protected:
    void SetUp() override
    {
        DataModuleFixture::SetUp();
        // The triggers report through dm->CardChanges, so from here on every card-holder post in
        // these tests lands in engine.calls.
        dm->CardChanges = &engine;
        // The trailing spaces are deliberate. The tests expect the new holder's LOCATION and the
        // reported location to read "Main Site", so the padding must not reach them.
        engine.UserListLocation = "Main Site  ";
        holders().Open();
    }

    // Adds a card holder through the triggers and forgets what that reported.
    void AddHolder(int card, const QString& group, const QString& inOut = "IN")
    {
        // Post fires the insert trigger and reports the add. The clear at the end means a test
        // sees only what its own following steps report.
        holders().Append();
        holders().FieldByName("LASTNAME").SetString("Lee");
        holders().FieldByName("USERNUM").SetInteger(card);
        holders().FieldByName("USRGRP_ID").SetString(group);
        holders().FieldByName("USER_6").SetString(inOut);
        holders().Post();
        engine.calls.clear();
    }

    // All changes go into one Edit/Post, so the triggers see them as a single edit. This is how
    // the combined cases test two changed fields at once.
    void EditHolder(const QList<std::pair<const char*, QVariant>>& changes)
    {
        holders().Edit();
        for (const auto& [field, value] : changes)
            holders().FieldByName(field).SetValue(value);
        holders().Post();
    }

    RecordingCardChanges engine;
    ads::TAdsTable& holders() { return dm->AplCrdUsr; }
};

// Before any value is set, Append fills LOCATION from UserListLocation and sets the group to "Void
// Users". The report uses the group the holder has at Post.
TEST_F(CardHolderTriggersTest, ANewCardHolderStartsInTheListedLocationWithoutAccessAndIsReportedWithItsGroup)
{
    holders().Append();
    EXPECT_EQ(holders().FieldByName("LOCATION").AsString(), "Main Site");
    EXPECT_EQ(holders().FieldByName("USRGRP_ID").AsString(), "Void Users");
    holders().FieldByName("USERNUM").SetInteger(300);
    holders().FieldByName("USRGRP_ID").SetString("Staff");
    holders().Post();

    EXPECT_EQ(engine.calls, QStringList { "300-300 Main Site/Staff" });
    // The triggers record the new record's number, and it must match the table's current record
    // after the post.
    EXPECT_EQ(engine.NewRecordNumber, holders().RecNo());
    EXPECT_GT(engine.NewRecordNumber, 0);
}

// No card number and no group are set here. The insert is still reported once, with card 0 and the
// default group.
TEST_F(CardHolderTriggersTest, ANewCardHolderWithCardZeroIsReportedOnceForItsGroup)
{
    holders().Append();
    holders().Post();
    EXPECT_EQ(engine.calls, QStringList { "0-0 Main Site/Void Users" });
}

// name labels the failure trace. changes is the field edits, applied in one post. calls is the
// exact reports expected, in order.
struct EditCase {
    const char* name;
    QList<std::pair<const char*, QVariant>> changes;
    QStringList calls;
};

TEST_F(CardHolderTriggersTest, EachEditReportsWhatTheReadersMustForgetAndLearn)
{
    // The pattern in these cases: a change of card, group or location reports the old card at the
    // old location under "Void Users", then the new card at the new location with the new group.
    // Name or in/out changes alone, or a location differing only in letter case, report nothing.
    const EditCase cases[] = {
        { "name only", { { "LASTNAME", "Leigh" }, { "FIRSTNAME", "Ann" } }, {} },
        // A new group is a revoke at every reader (the old group's among them) and an add at the new
        // group's readers.
        { "access group", { { "USRGRP_ID", "Guards" } },
            { "100-100 Main Site/Void Users", "100-100 Main Site/Guards" } },
        { "card number", { { "USERNUM", 200 } },
            { "100-100 Main Site/Void Users", "200-200 Main Site/Staff" } },
        { "in/out state only", { { "USER_6", "OUT" } }, {} },
        // The in/out state changing in the same post does not hide the card or group change.
        { "card number and in/out state", { { "USERNUM", 200 }, { "USER_6", "OUT" } },
            { "100-100 Main Site/Void Users", "200-200 Main Site/Staff" } },
        { "access group and in/out state", { { "USRGRP_ID", "Guards" }, { "USER_6", "OUT" } },
            { "100-100 Main Site/Void Users", "100-100 Main Site/Guards" } },
        // A move is a revoke in the old location and an add in the new one.
        { "location", { { "LOCATION", "North Gate" } },
            { "100-100 Main Site/Void Users", "100-100 North Gate/Staff" } },
        { "location and access group", { { "LOCATION", "North Gate" }, { "USRGRP_ID", "Guards" } },
            { "100-100 Main Site/Void Users", "100-100 North Gate/Guards" } },
        { "location and in/out state", { { "LOCATION", "North Gate" }, { "USER_6", "OUT" } },
            { "100-100 Main Site/Void Users", "100-100 North Gate/Staff" } },
        { "location written in other letter case", { { "LOCATION", "MAIN SITE" } }, {} },
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptying and refreshing gives each case a single fresh holder, card 100 in Staff. The
        // cases then cannot see one another's rows or reports.
        holders().EmptyTable();
        holders().Refresh();
        AddHolder(100, "Staff");
        EditHolder(c.changes);
        EXPECT_EQ(engine.calls, c.calls);
        // After a posted edit the saved old card, group and location are cleared. A later insert
        // therefore cannot be taken for an edit.
        EXPECT_EQ(engine.EditOldCardNumber, 0);
        EXPECT_TRUE(engine.EditOldGroup.isEmpty());
        EXPECT_TRUE(engine.EditOldLocation.isEmpty());
    }
}

// Card 0 is treated like any other card. Giving its holder card 5 revokes 0 first, then adds 5.
TEST_F(CardHolderTriggersTest, CardZeroIsRevokedWhenItsHolderGetsAnotherCard)
{
    AddHolder(0, "Staff");
    EditHolder({ { "USERNUM", 5 } });
    EXPECT_EQ(engine.calls, (QStringList { "0-0 Main Site/Void Users", "5-5 Main Site/Staff" }));
}

TEST_F(CardHolderTriggersTest, ACancelledEditIsForgottenByTheNextInsert)
{
    AddHolder(100, "Staff");
    holders().Edit();
    holders().FieldByName("USERNUM").SetInteger(200);
    holders().Cancel();
    // Cancel leaves the saved old card number set at 100. The insert below checks that these stale
    // values do not turn it into a revoke.
    EXPECT_EQ(engine.EditOldCardNumber, 100);

    holders().Append();
    holders().FieldByName("USERNUM").SetInteger(100);
    holders().FieldByName("LOCATION").SetString("North Gate");
    holders().FieldByName("USRGRP_ID").SetString("Staff");
    holders().Post();
    // Only the add is reported, with the insert's own location, even though the cancelled edit's
    // card was also 100.
    EXPECT_EQ(engine.calls, QStringList { "100-100 North Gate/Staff" });
}

TEST_F(CardHolderTriggersTest, DeletingRevokesTheCardEvenDuringABulkOperation)
{
    AddHolder(100, "Staff");
    AddHolder(101, "Staff");
    engine.BulkOperationActive = true;
    // First moves to card 100, the first holder added, which is the card the revoke below names.
    holders().First();
    holders().Delete();

    // BulkOperationActive does not silence a delete. The card is still revoked, and afterwards
    // DeleteActive is clear and UserCount counts the one remaining holder.
    EXPECT_EQ(engine.calls, QStringList { "100-100 Main Site/Void Users" });
    EXPECT_FALSE(engine.DeleteActive);
    EXPECT_EQ(engine.UserCount, 1);
}

TEST_F(CardHolderTriggersTest, BulkOperationsAndRangeAddsReportNoEdits)
{
    AddHolder(100, "Staff");
    engine.BulkOperationActive = true;
    EditHolder({ { "USERNUM", 200 } });
    holders().Append();
    // During a bulk operation Append does not fill the default location, unlike the insert in the
    // first test.
    EXPECT_TRUE(holders().FieldByName("LOCATION").AsString().isEmpty());
    holders().FieldByName("USERNUM").SetInteger(300);
    holders().Post();
    // Bulk mode ends before the range add, so the last insert checks RangeAddActive alone.
    engine.BulkOperationActive = false;

    engine.RangeAddActive = true;
    holders().Append();
    holders().FieldByName("USERNUM").SetInteger(301);
    holders().Post();

    EXPECT_TRUE(engine.calls.isEmpty());
}

} // namespace
