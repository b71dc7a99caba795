// Setting passwords: the administrator sets anyone's; an operator sets only his own and gives the
// current one first; the new password is never logged nor shown.
#include "OperatorFixture.h"

#include "texts/LangStrings.h"
#include "operators/NewPasswordDlg.h"
#include "platform/ads/AdsError.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Tests of the password dialog on top of OperatorFixture. SetUp adds operators Ann and Bob with
// known passwords and captures every general status text. Each test fills the dialog's edits,
// presses OK, and then checks the message boxes and the activity log, and whether a fresh
// connection logs in with the old or the new password. The tests cover the administrator path, an
// operator's own change with his current password, a forged choice of another user, and refused
// entries.
class NewPasswordDlgTest : public OperatorFixture {
protected:
    void SetUp() override
    {
        OperatorFixture::SetUp();
        dm->AdsDictionary1.Dictionary().CreateUser("Ann", "ann-old");
        dm->AdsDictionary1.Dictionary().CreateUser("Bob", "bob-old");
        // Status texts are kept so the first test can check that the new password appears in none
        // of them.
        dm->ShowGeneralStatus = [this](const QString& text) { statusTexts << text; };
    }

    // Tests a password by opening a separate connection to the test folder. An EAdsDatabaseError
    // from Connect counts as a failed login; any other exception reaches the test.
    bool CanLogIn(const QString& user, const QString& password)
    {
        ads::TAdsConnection login;
        login.SetConnectPath(folder.path());
        login.SetUsername(user);
        login.SetPassword(password);
        try {
            login.Connect();
            return true;
        } catch (const ads::EAdsDatabaseError&) {
            return false;
        }
    }

    // Fills all three edits. The current-password edit is filled even when hidden; the
    // administrator cases pass an empty string for it.
    void Enter(
        TNewPasswordDlg& dialog, const QString& current, const QString& password, const QString& verify)
    {
        dialog.CurrentPasswordEdit->setText(current);
        dialog.PasswordEdit->setText(password);
        dialog.VerifyEdit->setText(verify);
    }

    QStringList statusTexts;
};

TEST_F(NewPasswordDlgTest, TheAdministratorSetsAnotherOperatorsPasswordWithoutShowingIt)
{
    TNewPasswordDlg dialog;
    EXPECT_TRUE(dialog.UserNameCombo->isEnabled());
    dialog.UserNameCombo->setCurrentText("Bob");
    EXPECT_TRUE(dialog.CurrentPasswordEdit->isHidden());
    Enter(dialog, {}, "bob-new", "bob-new");
    dialog.btnOk->click();

    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(boxes.Texts(), QStringList({ "Bob" + LoadLangString(4249) }));
    EXPECT_TRUE(CanLogIn("Bob", "bob-new"));
    EXPECT_FALSE(CanLogIn("Bob", "bob-old"));
    const QStringList logged = LoggedActions(dm->TalvexConnection);
    EXPECT_EQ(logged, QStringList({ "Password changed for operator Bob." }));
    // Every logged action, status text and box text is searched for the new password.
    for (const QString& text : logged + statusTexts + boxes.Texts())
        EXPECT_FALSE(text.contains("bob-new")) << text.toStdString();
}

TEST_F(NewPasswordDlgTest, AnOperatorChangesOnlyHisOwnPasswordAndGivesTheCurrentOne)
{
    // After this login, the lowered rights and the Guards group make the dialog act for a
    // non-administrator.
    LogInOperator("Carl"); // password "operator password"
    state.AdminPriv = PrivViewOnly;
    state.OperatorGroup = "Guards";
    TNewPasswordDlg dialog;
    EXPECT_EQ(dialog.UserNameCombo->currentText(), "Carl");
    EXPECT_FALSE(dialog.UserNameCombo->isEnabled());
    EXPECT_FALSE(dialog.CurrentPasswordEdit->isHidden());

    Enter(dialog, "wrong", "carl-new", "carl-new");
    // A wrong current password shows a single message and leaves Carl's old password working.
    dialog.btnOkClick();
    EXPECT_EQ(boxes.Texts(), QStringList({ LoadLangString(4962) }));
    EXPECT_TRUE(CanLogIn("Carl", "operator password"));

    boxes.Clear();
    Enter(dialog, "operator password", "carl-new", "carl-new");
    dialog.btnOkClick();
    EXPECT_EQ(boxes.Texts(), QStringList({ "Carl" + LoadLangString(4249) }));
    EXPECT_TRUE(CanLogIn("Carl", "carl-new"));
    // The program's own connection logs in again with the new password.
    dm->TalvexConnection.Disconnect();
    EXPECT_NO_THROW(dm->TalvexConnection.Connect());

    // Even with another name put into the disabled list, another operator's password stays as it was.
    boxes.Clear();
    dialog.FormCreate();
    dialog.UserNameCombo->setCurrentText("Bob");
    Enter(dialog, "carl-new", "hijack", "hijack");
    dialog.btnOkClick();
    // The refusal joins two language strings around the Guards group set above, and Bob's old
    // password still works.
    EXPECT_EQ(boxes.Texts(), QStringList({ LoadLangString(4117) + "Guards" + LoadLangString(4963) }));
    EXPECT_TRUE(CanLogIn("Bob", "bob-old"));
}

TEST_F(NewPasswordDlgTest, RefusedEntriesChangeNothing)
{
    struct Case {
        const char* user;
        const char* password;
        const char* verify;
        int message;
    };
    // Each row gives a user, a password, its repeat and the language string expected as the only
    // box: no user chosen, a repeat that differs, and an empty password.
    const Case cases[] = {
        { "", "x", "x", 4247 },
        { "Bob", "x", "y", 4248 },
        { "Bob", "", "", 4986 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        boxes.Clear();
        TNewPasswordDlg dialog;
        // findText returns -1 when no item matches, which leaves the combo with no current item in
        // the first row.
        dialog.UserNameCombo->setCurrentIndex(dialog.UserNameCombo->findText(c.user));
        Enter(dialog, {}, c.password, c.verify);
        dialog.btnOk->click();
        EXPECT_EQ(boxes.Texts(), QStringList({ LoadLangString(c.message) }));
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    EXPECT_TRUE(CanLogIn("Bob", "bob-old"));
    EXPECT_TRUE(LoggedActions(dm->TalvexConnection).isEmpty());
}

} // namespace
