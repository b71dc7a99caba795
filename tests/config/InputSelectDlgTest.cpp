// The input function dialog offscreen: what it shows for the input it is given, what the operator's
// choices make of the input on OK, and that Cancel changes nothing.
#include "config/InputSelectDlg.h"

#include "texts/LangStrings.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Runs the dialog through operate, then OK or Cancel as the case says.
bool EditWith(InputFunctionEdit& edit, const std::function<void(TInputSelectDlg&)>& operate, bool ok = true)
{
    // The runner stands in for exec and returns the dialog's result. After OK, the choices are
    // copied back into edit. After Cancel, edit keeps its values and Changed is cleared.
    return EditInputFunction(edit, nullptr, [&](QDialog& shown) {
        // Valid because EditInputFunction shows a TInputSelectDlg.
        auto& dialog = static_cast<TInputSelectDlg&>(shown);
        // Shown, so that visibility checks on the group boxes hold.
        dialog.show();
        operate(dialog);
        (ok ? dialog.OKBtn : dialog.CancelBtn)->click();
        return dialog.result();
    });
}

TEST(InputSelectDlg, ChoicesAreTakenBackOnOk)
{
    // The order of InputSetting is traced from the first case: user defined gives 7, the remote
    // open and bell boxes give true, true, and the typed text follows. The trailing pair is the
    // expected NormallyClosed and NormallyClosedChanged.
    struct Case {
        const char* what;
        InputFunctionEdit in;
        std::function<void(TInputSelectDlg&)> operate;
        comm::InputSetting out;
        bool normallyClosed, normallyClosedChanged;
    } cases[] = {
        { "user defined with both options and a message", {},
            [](TInputSelectDlg& d) {
                d.UserDefinedButton->click();
                QTest::keyClicks(d.MessageEdit, "Gate open");
                d.RemoteOpenBox->click();
                d.BellBox->click();
            },
            { 7, true, true, "Gate open" }, false, false },
        { "another function keeps the message and takes the boxes as they stand",
            { { 7, true, false, "Old text" } },
            [](TInputSelectDlg& d) {
                d.TamperButton->click();
                d.MessageEdit->setText("ignored");
            },
            { 1, true, false, "Old text" }, false, false },
        { "normally closed cleared on a gateway panel",
            { { 3, false, false, "" }, true, true, false },
            [](TInputSelectDlg& d) { d.cBoxNormallyClosed->click(); }, { 3, false, false, "" }, false, true },
        { "unchanged", { { 5, false, false, "" }, true, true }, [](TInputSelectDlg&) {}, { 5, false, false, "" }, true,
            false },
    };
    // Not const, because EditWith edits c.in in place.
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(EditWith(c.in, c.operate));
        EXPECT_EQ(c.in.Input, c.out);
        EXPECT_EQ(c.in.NormallyClosed, c.normallyClosed);
        EXPECT_EQ(c.in.NormallyClosedChanged, c.normallyClosedChanged);
    }
}

TEST(InputSelectDlg, CancelChangesNothing)
{
    InputFunctionEdit edit { { 2, true, true, "Keep" }, true, true };
    const InputFunctionEdit before = edit;
    // Cancel makes EditWith return false.
    EXPECT_FALSE(EditWith(
        edit,
        [](TInputSelectDlg& d) {
            d.UserDefinedButton->click();
            d.MessageEdit->setText("Changed");
            d.cBoxNormallyClosed->click();
        },
        false));
    EXPECT_EQ(edit.Input, before.Input);
    EXPECT_EQ(edit.NormallyClosed, before.NormallyClosed);
    // Even though the box was clicked, Cancel leaves NormallyClosedChanged false.
    EXPECT_FALSE(edit.NormallyClosedChanged);
}

TEST(InputSelectDlg, ShowsTheInputAndThePanelsOptions)
{
    InputFunctionEdit edit { { 7, false, false, "Text" } };
    edit.ShowBell = false;
    // Lockdown changes the door bell choice's text (4768 here, 2405 in the plain case below).
    edit.Lockdown = true;
    EditWith(edit, [](TInputSelectDlg& d) {
        EXPECT_EQ(d.windowTitle(), LoadLangString(3808));
        EXPECT_TRUE(d.UserDefinedButton->isChecked());
        EXPECT_TRUE(d.UserDefinedGroupBox->isVisible());
        EXPECT_TRUE(d.MessageEdit->isEnabled());
        EXPECT_EQ(d.MessageEdit->text(), "Text");
        EXPECT_FALSE(d.BellBox->isVisible()); // hidden by the caller, also for User Defined
        EXPECT_FALSE(d.cBoxNormallyClosed->isVisible());
        EXPECT_EQ(d.DoorBellButton->text(), LoadLangString(4768));
        // Leaving User Defined hides its group box and disables remote open.
        d.DoorMonitorButton->click();
        EXPECT_FALSE(d.UserDefinedGroupBox->isVisible());
        EXPECT_FALSE(d.RemoteOpenBox->isEnabled());
    });
    // The second argument picks a different text for the same input type.
    EXPECT_EQ(InputTypeText(4, true), LoadLangString(1248));
    EXPECT_EQ(InputTypeText(4, false), LoadLangString(1244));
    EXPECT_EQ(InputTypeText(7, true), LoadLangString(1247));

    // A default edit opens with Disabled checked.
    InputFunctionEdit plain;
    EditWith(plain, [](TInputSelectDlg& d) {
        EXPECT_TRUE(d.DisabledButton->isChecked());
        EXPECT_EQ(d.DoorBellButton->text(), LoadLangString(2405));
        EXPECT_FALSE(d.UserDefinedGroupBox->isVisible());
    });
}

TEST(InputSelectDlg, TheMessageTakesAtMost26EightBitCharacters)
{
    InputFunctionEdit edit;
    EditWith(edit, [](TInputSelectDlg& d) {
        d.UserDefinedButton->click();
        // Each character typed as a key press with its text, as a keyboard with those keys sends it.
        for (QChar c : QString::fromUtf8("Tür \u20AC") + QString(30, 'x')) {
            // Key_unknown with text attached, so the line edit inserts the character itself.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(d.MessageEdit, &press);
        }
    });
    // "Tür €" plus 30 x's comes out as "T", 0xFC, "r ", and 22 x's. The ü is kept as one 8-bit
    // byte, the € is dropped, and 4 + 22 = 26 characters fill the limit.
    EXPECT_EQ(edit.Input.text, std::string("T\xFCr ") + std::string(22, 'x'));
}

} // namespace
