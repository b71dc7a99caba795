// Adding operators: the new operator logs in on a connection of his own and gets his group's rights;
// refused entries leave the dictionary unchanged.
#include "OperatorFixture.h"

#include "texts/LangStrings.h"
#include "operators/OperatorAdd.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>

namespace {

using OperatorAddTest = OperatorFixture;

// Tests of the add-operator form. The helpers fill the name and password edits and select one
// group, and each test then calls Button1Click directly. The checks cover the groups offered, a
// fresh login as the new operator with his group, description and rights row, a user with no
// group, refused entries, and refusal for an operator without full administration rights.
void Fill(TfrmOperatorAdd& form, const QString& name, const QString& password, const QString& verify)
{
    form.UserNameEdit->setText(name);
    form.PasswordEdit->setText(password);
    form.VerifyEdit->setText(verify);
}

// Selects the item whose text equals group and deselects every other one, so an empty group leaves
// nothing selected.
void SelectOnly(TfrmOperatorAdd& form, const QString& group)
{
    for (int i = 0; i < form.AvailableGroupsList->count(); ++i)
        form.AvailableGroupsList->item(i)->setSelected(form.AvailableGroupsList->item(i)->text() == group);
}

TEST_F(OperatorAddTest, TheNewOperatorLogsInAndHasHisGroupsRights)
{
    TfrmOperatorAdd form;
    QStringList offered;
    for (int i = 0; i < form.AvailableGroupsList->count(); ++i)
        offered << form.AvailableGroupsList->item(i)->text();
    // The fixture also creates DB:Admin, which the list must leave out.
    EXPECT_EQ(offered, QStringList({ "Administrators", "Guards", "Supervisors" })); // no "DB:" group

    // The name is padded with spaces on both sides, while the box and the log expect plain Walter,
    // so the form trims it before use.
    Fill(form, "  Walter ", "s3cret-pass", "s3cret-pass");
    form.UserDescription->setPlainText("Night shift");
    SelectOnly(form, "Supervisors");
    form.Button1Click();

    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(boxes.Texts(), QStringList({ "Walter" + LoadLangString(4252) }));
    EXPECT_EQ(LoggedActions(dm->TalvexConnection), QStringList({ "Operator: Walter added" }));

    // A fresh connection as the new operator, as a login makes it.
    ads::TAdsConnection login;
    login.SetConnectPath(folder.path());
    login.SetUsername("Walter");
    login.SetPassword("s3cret-pass");
    ASSERT_NO_THROW(login.Connect());
    const QStringList groups = login.Dictionary().UserGroups("Walter");
    ASSERT_EQ(groups, QStringList({ "Supervisors" }));
    EXPECT_EQ(login.Dictionary().UserDescription("Walter"), "Night shift");
    ads::TAdsTable rights(login, "OPGRPPRIV.DBF");
    rights.Open();
    ASSERT_TRUE(rights.Locate("OP_GRP", { groups[0] }));
    // These values match the fixture's Supervisors row, user 1 and admin 2, read through the new
    // operator's own connection.
    EXPECT_EQ(rights.FieldByName("USER_PRIV").AsInteger(), 1);
    EXPECT_EQ(rights.FieldByName("ADMIN_PRIV").AsInteger(), 2);
}

TEST_F(OperatorAddTest, WithNoGroupSelectedTheOperatorIsInNoGroup)
{
    TfrmOperatorAdd form;
    Fill(form, "Loner", "pw", "pw");
    SelectOnly(form, {});
    form.Button1Click();
    dm->AdsDictionary1.Connect(); // the dialog leaves it closed
    ASSERT_TRUE(dm->AdsDictionary1.Dictionary().UserExists("Loner"));
    EXPECT_TRUE(dm->AdsDictionary1.Dictionary().UserGroups("Loner").isEmpty());
}

TEST_F(OperatorAddTest, RefusedEntriesAddNobodyAndKeepTheDialogOpen)
{
    dm->AdsDictionary1.Dictionary().CreateUser("Walter", "old password");
    struct Case {
        const char* name;
        const char* password;
        const char* verify;
        QString message;
    };
    // The rows are an empty name, a repeat differing only in case, an empty password, and a name
    // that differs from the existing Walter only in case and spacing. Its message quotes the
    // trimmed name, so the clash is found despite the different case.
    const Case cases[] = {
        { "", "pw", "pw", LoadLangString(4251) },
        { "Ann", "pw", "pW", LoadLangString(4248) },
        { "Ann", "", "", LoadLangString(4986) },
        { " WALTER  ", "pw", "pw", LoadLangString(4473) + " 'WALTER' " + LoadLangString(4474) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.Clear();
        TfrmOperatorAdd form;
        Fill(form, c.name, c.password, c.verify);
        form.Button1Click();
        EXPECT_EQ(boxes.Texts(), QStringList({ c.message }));
        // 0 is the value of QDialog::Rejected, so the refusal left the dialog not accepted.
        EXPECT_EQ(form.result(), 0);
    }
    EXPECT_EQ(dm->AdsDictionary1.Dictionary().Users(), QStringList({ "Walter" }));
    EXPECT_TRUE(LoggedActions(dm->TalvexConnection).isEmpty());
}

TEST_F(OperatorAddTest, AnOperatorWithoutFullAdministrationRightsAddsNobody)
{
    state.AdminPriv = PrivPartial;
    state.OperatorGroup = "Supervisors";
    TfrmOperatorAdd form;
    Fill(form, "Ann", "pw", "pw");
    form.Button1Click();
    // The refusal joins two language strings around the Supervisors group, and the dictionary
    // still has no user.
    EXPECT_EQ(boxes.Texts(), QStringList({ LoadLangString(4117) + "Supervisors" + LoadLangString(4130) }));
    EXPECT_TRUE(dm->AdsDictionary1.Dictionary().Users().isEmpty());
}

} // namespace
