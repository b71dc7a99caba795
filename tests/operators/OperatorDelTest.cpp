// Removing operators: after the confirmation only, by an operator with full administration rights.
#include "OperatorFixture.h"

#include "texts/LangStrings.h"
#include "operators/OperatorDel.h"
#include "platform/ads/AdsError.h"

#include <QComboBox>
#include <QPushButton>

namespace {

using OperatorDelTest = OperatorFixture;

// Tests of the remove-operator form. A user is chosen in the combo, the recorded message boxes
// supply the confirmation answer, and Button1Click or a click on Button1 runs the removal. The
// tests cover cancelling and then confirming, an operator dropped before the click, and an
// operator without full administration rights.
TEST_F(OperatorDelTest, RemovesTheChosenOperatorAfterTheConfirmation)
{
    ads::TAdsDictionary& dictionary = dm->AdsDictionary1.Dictionary();
    dictionary.CreateUser("Ann", "pw");
    dictionary.CreateUser("Bob", "pw");
    dictionary.AddUserToGroup("Bob", "Guards");

    TfrmOperatorDel form;
    form.UserNameCombo->setCurrentText("Bob");
    // A cancelled confirmation must leave Bob in the dictionary. The confirm text is a language
    // string followed by the name and a question mark.
    boxes.Answer(vcl::mrCancel);
    form.Button1Click();
    ASSERT_EQ(boxes.Texts(), QStringList({ LoadLangString(4135) + "Bob?" }));
    EXPECT_TRUE(dm->AdsDictionary1.Dictionary().UserExists("Bob"));

    boxes.Clear();
    boxes.Answer(vcl::mrOk);
    form.Button1Click();
    EXPECT_EQ(boxes.Texts(), QStringList({ LoadLangString(4135) + "Bob?", "Bob" + LoadLangString(4257) }));
    EXPECT_FALSE(dm->AdsDictionary1.Dictionary().UserExists("Bob"));
    // Only Ann remains in the combo after the removal.
    EXPECT_EQ(form.UserNameCombo->count(), 1);
    EXPECT_EQ(LoggedActions(dm->TalvexConnection), QStringList({ "Operator: Bob removed" }));

    // A removed operator can no longer log in.
    ads::TAdsConnection login;
    login.SetConnectPath(folder.path());
    login.SetUsername("Bob");
    login.SetPassword("pw");
    EXPECT_THROW(login.Connect(), ads::EAdsDatabaseError);
}

TEST_F(OperatorDelTest, AnOperatorRemovedMeanwhileIsReportedAndNothingIsLogged)
{
    dm->AdsDictionary1.Dictionary().CreateUser("Ann", "pw");
    TfrmOperatorDel form;
    form.UserNameCombo->setCurrentText("Ann");
    dm->AdsDictionary1.Dictionary().DropUser("Ann"); // another workstation was quicker
    boxes.Answer(vcl::mrOk);
    form.Button1->click();
    // Two boxes are shown: the confirmation, then an error naming Ann. Nothing is logged because
    // the drop failed.
    ASSERT_EQ(boxes.Shown().size(), 2u);
    EXPECT_EQ(boxes.Shown()[1].kind, vcl::MsgKind::Error);
    EXPECT_TRUE(boxes.Shown()[1].text.contains("Ann"));
    EXPECT_TRUE(LoggedActions(dm->TalvexConnection).isEmpty());
}

TEST_F(OperatorDelTest, AnOperatorWithoutFullAdministrationRightsRemovesNobody)
{
    dm->AdsDictionary1.Dictionary().CreateUser("Ann", "pw");
    // PrivNone with the Guards group makes the form refuse even though an OK answer is queued, so
    // Ann stays.
    state.AdminPriv = PrivNone;
    state.OperatorGroup = "Guards";
    TfrmOperatorDel form;
    boxes.Answer(vcl::mrOk);
    form.Button1Click();
    EXPECT_EQ(boxes.Texts(), QStringList({ LoadLangString(4117) + "Guards" + LoadLangString(4131) }));
    EXPECT_TRUE(dm->AdsDictionary1.Dictionary().UserExists("Ann"));
}

} // namespace
