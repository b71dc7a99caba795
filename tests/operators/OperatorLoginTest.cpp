// The first operator, the command line's login and the login dialogs.
#include "operators/OperatorLogin.h"

#include "data/DataModuleFixture.h"
#include "texts/LangStrings.h"

#include <QLabel>
#include <QLineEdit>
#include <QTextStream>

namespace {

// Tests of login preparation: ParseCommandLineLogin over argument lists and a text stream,
// PrepareDictionary run twice on an empty folder, and the first-password mode of the login dialog.
// Each case checks only the outputs shown: the Given, User, Password and Error fields, or the
// dialog's result and error label.
TEST(CommandLineLoginTest, OperatorAndPasswordOnlyTogetherAndThePasswordOnlyFromInput)
{
    struct Case {
        QStringList arguments;
        bool given;
        QString user, password;
        bool refused;
    };
    // With a user followed by "-", the password is the stream's first line, and extra arguments
    // are ignored. A lone user gives nothing. A password written on the command line is refused
    // with an error.
    const Case cases[] = {
        { {}, false, {}, {}, false },
        { { "ADMIN" }, false, {}, {}, false }, // one argument: the prompt shows
        { { "ADMIN", "-" }, true, "ADMIN", "from input", false },
        { { "GUARD1", "-", "extra" }, true, "GUARD1", "from input", false },
        { { "ADMIN", "secret" }, false, {}, {}, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        QString text = "from input\nnext line\n";
        QTextStream input(&text);
        const TCommandLineLogin login = ParseCommandLineLogin(c.arguments, input);
        EXPECT_EQ(login.Given, c.given);
        EXPECT_EQ(login.User, c.user);
        EXPECT_EQ(login.Password, c.password);
        EXPECT_EQ(login.Error.isEmpty(), !c.refused);
    }
}

TEST(PrepareDictionaryTest, NewDatabaseGetsAdminInAdministratorsWithoutAPassword)
{
    TempFolder fresh;
    TDM dm;
    dm.AdsDictionary1.SetConnectPath(fresh.path());
    PrepareDictionary(dm);
    ads::TAdsDictionary& dictionary = dm.AdsDictionary1.Dictionary();
    EXPECT_EQ(dictionary.VersionMajor() * 10 + dictionary.VersionMinor(), 62);
    EXPECT_EQ(dictionary.UserGroups("ADMIN"), QStringList { "Administrators" });
    for (const QString& group : DefaultOperatorGroupNames())
        EXPECT_TRUE(dictionary.Groups().contains(group)) << group.toStdString();
    // ADMIN starts without a password, so the first login must ask for one.
    EXPECT_TRUE(NeedsFirstPassword(dm.AdsDictionary1, "ADMIN"));
    EXPECT_FALSE(dictionary.DefinedTables().isEmpty());

    // Once set, the password stays and a later start changes nothing.
    dictionary.SetUserPassword("ADMIN", "chosen");
    // The second run must neither add users nor clear the password chosen above.
    PrepareDictionary(dm);
    EXPECT_FALSE(NeedsFirstPassword(dm.AdsDictionary1, "ADMIN"));
    EXPECT_EQ(dm.AdsDictionary1.Dictionary().Users(), QStringList { "ADMIN" });
}

TEST(LoginDialogTest, FirstPasswordMustBeGivenTwiceAlike)
{
    TLoginDlg dialog(TLoginDlg::Mode::FirstPassword, "ADMIN");
    EXPECT_TRUE(dialog.UserNameEdit->isReadOnly());
    // With both edits empty the dialog stays rejected and shows the empty-password message.
    // Differing entries show another message. Only matching entries accept it and expose the
    // password.
    dialog.btnOkClick();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(dialog.ErrorLabel->text(), LoadLangString(4986));

    dialog.PasswordEdit->setText("one");
    dialog.VerifyEdit->setText("two");
    dialog.btnOkClick();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(dialog.ErrorLabel->text(), LoadLangString(4248));

    dialog.VerifyEdit->setText("one");
    dialog.btnOkClick();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Password(), "one");
}

} // namespace
