// Range add, delete, void and modify of card holders, their dialog's checks and the photos of deleted
// card holders.
#include "cards/CardsFixture.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

class RangeOperationsTest : public CardsFixture { };

// Holders are "card:value" strings. This returns the value for the first matching card, or
// "(none)" if there is none; section from field 1 keeps a value that itself contains colons.
QString Location(int card, const QStringList& holders)
{
    for (const QString& h : holders)
        if (h.section(':', 0, 0).toInt() == card)
            return h.section(':', 1);
    return "(none)";
}

// Writes four bytes so a photo file exists. The ASSERT only returns from this helper on failure.
void Touch(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("jpeg");
}

TEST_F(RangeOperationsTest, AddAppendsMissingCardsAndRegroupsHeldOnes)
{
    for (int card = 10; card <= 20; ++card)
        AddHolder(card, "O'BRIEN'S", "Staff"); // the location stored in another case
    // Card 15 is held at Main as well, which the add must leave alone.
    AddHolder(15, "Main", "Staff");
    AnswerRange("1", "100", "Guests");

    engine->AddUserRange(kObrien);

    EXPECT_EQ(shownDialog.value(0), "Add Block");
    const QStringList groups = Holders(kObrien);
    ASSERT_EQ(groups.size(), 100);
    EXPECT_EQ(groups.filter(":Guests").size(), 100);
    const QStringList templates = Holders(kObrien, "BADGE_TPL");
    // 89 is 100 minus the 11 already held cards 10 to 20, which are regrouped but get no template.
    EXPECT_EQ(templates.filter(":default template").size(), 89);
    EXPECT_EQ(Location(15, templates), ""); // held before: regrouped only
    // The same card number held at Main keeps its group.
    EXPECT_EQ(Holders("Main"), QStringList { "15:Staff" });
    EXPECT_EQ(neighbours.explorer.calls, QStringList { "MarkFullSendNeeded " + kObrien });
    EXPECT_TRUE(engine->UsersChanged);
    EXPECT_EQ(host.reminders, QStringList { LoadLangString(185) });
    ads::TAdsTable log(dm->TalvexConnection, "ACTV_LOG");
    log.Open();
    log.Last();
    // The last activity log row records the range that was added.
    EXPECT_EQ(log.FieldByName("ACTION").AsString(), "Adding user block from card 1 to 100 in");
    EXPECT_TRUE(job->MemoStatus->toPlainText().contains("Block user add is complete!"));
    EXPECT_TRUE(job->btnOK->isVisibleTo(job.get()));
    // 101 is the 100 cards in kObrien plus card 15 at Main.
    EXPECT_EQ(engine->UserCount, 101);
    ExpectFlagsCleared();
}

TEST_F(RangeOperationsTest, AddRestoresTheListsIndexAndFilter)
{
    // The list is shown filtered on Main with the Name index; after the add both must be back.
    engine->SelectUserListLocation("Main", "0");
    dm->AplCrdUsr.SetIndexName("Name");
    AnswerRange("1", "3");

    engine->AddUserRange(kObrien);

    EXPECT_EQ(dm->AplCrdUsr.IndexName(), "Name");
    EXPECT_EQ(dm->AplCrdUsr.FilterParams(), QVariantList { "Main" });
    EXPECT_TRUE(dm->AplCrdUsr.Filtered());
}

TEST_F(RangeOperationsTest, AbortedAddKeepsWhatItAdded)
{
    // Aborts when progress reaches 30, so the 30 rows already added are kept and a full send is
    // still marked.
    host.onProgress = [this](int done, int) {
        if (done == 30)
            engine->AbortAddUserBlock();
    };
    AnswerRange("1", "100", "Staff");

    engine->AddUserRange(kObrien);

    EXPECT_EQ(Holders(kObrien).size(), 30);
    EXPECT_EQ(neighbours.explorer.calls, QStringList { "MarkFullSendNeeded " + kObrien });
    EXPECT_TRUE(job->MemoStatus->toPlainText().contains("Block user add was aborted!"));
    ExpectFlagsCleared();
}

TEST_F(RangeOperationsTest, AddFailingPartWayLeavesTheTableAsItWas)
{
    AddHolder(5, kObrien, "Staff");
    // The trigger refuses card 50, so the whole add is rolled back. Card 5 keeps Staff, no full
    // send is marked and the error reaches the job memo.
    dm->TalvexConnection.Execute("CREATE TRIGGER refuse_card BEFORE INSERT ON CARDUS2 WHEN NEW.USERNUM = 50 "
                                 "BEGIN SELECT RAISE(ABORT, 'card 50 refused'); END;");
    AnswerRange("1", "100", "Guests");

    engine->AddUserRange(kObrien);

    EXPECT_EQ(Holders(kObrien), QStringList { "5:Staff" });
    EXPECT_TRUE(neighbours.explorer.calls.isEmpty());
    EXPECT_FALSE(engine->UsersChanged);
    EXPECT_TRUE(host.reminders.isEmpty());
    EXPECT_TRUE(job->MemoStatus->toPlainText().contains("card 50 refused"));
    EXPECT_TRUE(job->btnOK->isVisibleTo(job.get()));
    ExpectFlagsCleared();
}

TEST_F(RangeOperationsTest, AddHandsEachCardHolderToTheMirrorToMarkOnceTaken)
{
    host.cloudOn = true;
    // Card 2 is already held, so it is only regrouped through CloudUpdateUserAccessGroup. Cards 1
    // and 3 are new and go through CloudAddUser; card 9 at Main is untouched.
    AddHolder(2, kObrien, "Staff");
    AddHolder(9, "Main", "Staff");
    AnswerRange("1", "3", "Guests");

    engine->AddUserRange(kObrien);

    EXPECT_EQ(neighbours.cloud.calls,
        (QStringList { "CloudUpdateUserAccessGroup 2 Guests " + kObrien + " (marked when taken)", "CloudAddUser 1",
            "CloudAddUser 3" }));
    EXPECT_EQ(Holders(kObrien, "INCLOUD"), (QStringList { "1:False", "2:False", "3:False" }));
    EXPECT_EQ(Holders("Main", "INCLOUD"), QStringList { "9:False" });
}

TEST_F(RangeOperationsTest, DeleteVoidModifyChangeExactlyTheLocationsRange)
{
    struct Case {
        const char* name;
        // A member pointer lets delete, void and modify share one test body.
        void (TTagUserForm::*operation)(const QString&);
        QString group; // the dialog's choice
        QString message;
        QStringList after; // O'Brien's rows afterwards
    };
    const Case cases[] = {
        { "delete", &TTagUserForm::DeleteUserRange, {}, "Users: 2 record(s) deleted", { "1:Staff", "9:Staff" } },
        { "void", &TTagUserForm::VoidUserRange, {}, "Users: 2 record(s) voided",
            { "1:Staff", "4:Void Users", "5:Void Users", "9:Staff" } },
        { "modify", &TTagUserForm::ModifyUserRange, "Guests", "Users: 2 record(s) modified",
            { "1:Staff", "4:Guests", "5:Guests", "9:Staff" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int rows = 0;
        // The table is emptied for each case, so every case starts from the same rows.
        dm->ExecSql("test", "DELETE FROM [CARDUS2.DBF];", {}, rows);
        for (int card : { 1, 4, 5, 9 })
            AddHolder(card, card == 5 ? "o'brien's" : kObrien, "Staff");
        AddHolder(4, "Main", "Staff");
        neighbours.explorer.calls.clear();
        host.netMessages.clear();
        boxes.Clear();
        // Two answers are queued, for the delete's confirmation and its pack prompt.
        boxes.Answer(vcl::mrYes); // delete: Are you sure?
        boxes.Answer(vcl::mrNo); // delete: pack now?
        AnswerRange("2", "8", c.group);

        (engine.get()->*c.operation)(kObrien);

        EXPECT_EQ(Holders(kObrien), c.after);
        EXPECT_EQ(Holders("Main"), QStringList { "4:Staff" });
        EXPECT_EQ(host.netMessages, QStringList { c.message });
        // The box shows the message without its first seven characters, "Users: ".
        EXPECT_EQ(boxes.Texts().last(), c.message.mid(7));
        EXPECT_EQ(neighbours.explorer.calls, QStringList { "MarkFullSendNeeded " + kObrien });
        ExpectFlagsCleared();
    }
}

TEST_F(RangeOperationsTest, DeleteRemovesOnlyTheDeletedHoldersPhotosInsideThePhotoFolder)
{
    const QDir database(folder.path());
    database.mkpath("User_photos");
    for (const char* name : { "User_photos/in-range.jpg", "User_photos/later.jpg", "User_photos/main.jpg", "outside.jpg" })
        Touch(database.filePath(name));
    AddHolder(5, kObrien, "Staff", "in-range.jpg");
    // Card 6 is in the range, but its photo path leads out of the photo folder, so that file must
    // survive.
    AddHolder(6, kObrien, "Staff", "../outside.jpg");
    // Card 50 lies outside the range 1 to 10, so later.jpg stays.
    AddHolder(50, kObrien, "Staff", "later.jpg");
    AddHolder(5, "Main", "Staff", "main.jpg");
    host.cloudOn = true;
    boxes.Answer(vcl::mrYes);
    boxes.Answer(vcl::mrNo);
    AnswerRange("1", "10");

    engine->DeleteUserRange(kObrien);

    EXPECT_FALSE(QFile::exists(database.filePath("User_photos/in-range.jpg")));
    for (const char* kept : { "User_photos/later.jpg", "User_photos/main.jpg", "outside.jpg" })
        EXPECT_TRUE(QFile::exists(database.filePath(kept))) << kept;
    // The cloud is asked to drop the pending photos of both deleted cards, 5 and 6.
    EXPECT_TRUE(neighbours.cloud.calls.contains(
        "CloudDeletePendingUserPhotos userPhotos/" + kObrien + "/5,userPhotos/" + kObrien + "/6"));
    EXPECT_TRUE(engine->PendingPhotoFiles.isEmpty());
}

TEST_F(RangeOperationsTest, NoOrCancelChangesNothing)
{
    AddHolder(3, kObrien, "Staff");
    // The delete dialog opens with start 3 and end 13, starting from the selected card 3.
    host.selectedCard = 3;
    // No to the delete confirmation changes nothing.
    boxes.Answer(vcl::mrNo);
    AnswerRange("1", "10");
    engine->DeleteUserRange(kObrien);
    EXPECT_EQ(shownDialog.mid(0, 3), (QStringList { "Delete Range", "3", "13" }));

    // Cancelling the range dialog stops both void and add.
    AnswerRange("1", "10", {}, false);
    engine->VoidUserRange(kObrien);
    engine->AddUserRange(kObrien);

    EXPECT_EQ(Holders(kObrien), QStringList { "3:Staff" });
    EXPECT_TRUE(neighbours.explorer.calls.isEmpty());
    EXPECT_FALSE(engine->UsersChanged);
    ExpectFlagsCleared();
}

TEST_F(RangeOperationsTest, FailingStatementShowsTheErrorAndMarksNoFullSend)
{
    const QDir database(folder.path());
    database.mkpath("User_photos");
    Touch(database.filePath("User_photos/kept.jpg"));
    AddHolder(3, kObrien, "Staff", "kept.jpg");
    // Both triggers refuse, so delete and void each fail on their statement.
    dm->TalvexConnection.Execute("CREATE TRIGGER refuse_delete BEFORE DELETE ON CARDUS2 "
                                 "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    dm->TalvexConnection.Execute("CREATE TRIGGER refuse_update BEFORE UPDATE ON CARDUS2 "
                                 "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    boxes.Answer(vcl::mrYes);
    AnswerRange("1", "10");
    engine->DeleteUserRange(kObrien);
    engine->VoidUserRange(kObrien);

    // Each of the two operations shows the error text once, and the photo of the refused delete
    // stays.
    EXPECT_EQ(boxes.Texts().filter(LoadLangString(4285)).size(), 2);
    EXPECT_TRUE(QFile::exists(database.filePath("User_photos/kept.jpg")));
    EXPECT_TRUE(neighbours.explorer.calls.isEmpty());
    EXPECT_FALSE(engine->UsersChanged);
    EXPECT_EQ(Holders(kObrien), QStringList { "3:Staff" });
    ExpectFlagsCleared();
}

TEST(RangeDialogTest, OkRefusesBadRangesHoweverChosen)
{
    struct Case {
        QString start, end;
        bool accepted;
        QString message;
    } const cases[] = {
        { "5", "5", true, {} },
        { "1", "65535", true, {} },
        { "500", "100", false, "End card must be > start card, please re-enter!" },
        { "0", "10", false, "Start card must be >  0" },
        { "1", "65536", false, "Card must be < or = 65535!" },
        { "1", "ten", false, "End card must be >  0" },
    };
    // 5 to 5 and 1 to 65535 are the edges that are accepted. Non-numeric text such as "ten" gets
    // the same check as a value that is not above zero.
    for (const Case& c : cases) {
        SCOPED_TRACE((c.start + ".." + c.end).toStdString());
        vcl::MessageBoxRecorder boxes;
        TfrmAddUsrBlk dialog;
        dialog.ProgStartEdit->setText(c.start);
        dialog.ProgEndEdit->setText(c.end);
        dialog.accept(); // Enter, the default button or a click all end here
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted);
        EXPECT_EQ(boxes.Texts(), c.message.isEmpty() ? QStringList() : QStringList { c.message });
    }
}

} // namespace
