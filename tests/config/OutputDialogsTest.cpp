// The two output configuration dialogs offscreen: what each shows for the members it is given, what the
// operator's clicks and entries make of the members, the refusals of bad entries, and OK and Cancel.
#include "config/Output2.h"
#include "config/Outputs.h"

#include "platform/vcl/MessageBoxes.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>
#include <memory>

namespace {

inline void PrintTo(const QStringList& list, std::ostream* os)
{
    *os << list.join(", ").toStdString();
}

// The parameter controls the operator sees; "box off" while the parameter box is disabled.
QStringList Shown(TOutputDialog& dialog)
{
    // Entries come out with "box off" first and then in the fixed order of the name array below,
    // not in the dialog's layout order, so each expected list in the cases must follow that order.
    QStringList out;
    if (!dialog.grpParameters->isEnabled())
        out << "box off";
    // Only these names are ever reported, so controls such as CardEndEdit or edtElapseTime never
    // appear in a shown list. A control is looked up by its object name, so a renamed control
    // drops out of the list without any error.
    for (const char* name : { "edtTime", "btnTimed", "CardStartEdit", "bxZoneNumber", "chckLstBxErrors",
             "chkBxMainRelayActivate", "btnValidCard", "btnUserDefinedInput", "btnElapsedTime", "btnInputRestore" }) {
        auto* control = dialog.findChild<QWidget*>(name);
        // A name that one of the two dialogs lacks gives null and is skipped. isVisibleTo judges
        // visibility relative to the dialog, so it works while the dialog itself is never shown,
        // and a control inside a hidden parent counts as not shown.
        if (control && control->isVisibleTo(&dialog))
            out << name;
    }
    return out;
}

// Presses a button found by object name. Because ASSERT_NE returns only from this helper, a
// missing button records a failure that names the button, and the case then goes on.
void Click(TOutputDialog& dialog, const char* name)
{
    auto* button = dialog.findChild<QAbstractButton*>(name);
    ASSERT_NE(button, nullptr) << name;
    button->click();
}

// Types into a field and leaves it as tabbing out does.
bool Enter(QLineEdit* field, const QString& text, const std::function<bool()>& leave)
{
    // setText alone does not run the dialog's leave rule. The leave callback calls the dialog's
    // exit handler directly, and that handler's result is passed back: true if the entry was
    // accepted, false if it was refused.
    field->setText(text);
    return leave();
}

// One row of the table-driven test: which dialog to build, the members it starts from, what the
// operator does, and what must follow.
struct Case {
    const char* name;
    bool extended; // TfrmOutput2
    OutputMembers in;
    // May be empty, in which case only the shown-controls check and OK run.
    std::function<void(TOutputDialog&)> operate;
    QStringList shown; // after operate
    // The texts of every message box raised during the case, in order; any extra box fails the
    // case.
    QStringList messages;
    OutputMembers out; // the members after OK
};

// Any member the setter leaves alone keeps its default, so an expected result built this way also
// requires every other member to be at its default after OK.
OutputMembers With(std::function<void(OutputMembers&)> set)
{
    OutputMembers m;
    set(m);
    return m;
}

class OutputDialogs : public ::testing::Test {
protected:
    // Both dialogs are driven through the TOutputDialog base; the extended flag picks TfrmOutput2.
    std::unique_ptr<TOutputDialog> Make(bool extended)
    {
        if (extended)
            return std::make_unique<TfrmOutput2>();
        return std::make_unique<TfrmOutput>();
    }
    // Message boxes are recorded here instead of being shown. The recorder lives for the whole
    // test, so each case clears it first.
    vcl::MessageBoxRecorder boxes;
};

TEST_F(OutputDialogs, ShowClicksEntriesAndOk)
{
    // The first row expects the legacy type code 9 to come back as 7 with the same zone. The
    // second expects the extended code 14 to come back as 13, with ActivateUntil going from 1 to
    // 3.
    const Case cases[] = {
        { "legacy code 9 is Time Zone", false, With([](auto& m) { m.OutputTypeCode = 9; m.ZoneNumber = 1; }), {},
            { "bxZoneNumber" }, {}, With([](auto& m) { m.OutputTypeCode = 7; m.ZoneNumber = 1; }) },
        { "extended code 14 is Alarm Shunt", true, With([](auto& m) { m.OutputTypeCode = 14; m.ActivateUntil = 1; }),
            [](TOutputDialog& d) {
                // This cast is valid only because the row is marked extended.
                EXPECT_EQ(static_cast<TfrmOutput2&>(d).btnInputRestore->text(), "Main Relay Off");
            },
            { "btnElapsedTime", "btnInputRestore" }, {},
            With([](auto& m) { m.OutputTypeCode = 13; m.ActivateUntil = 3; }) },
        { "lockdown label", true, With([](auto& m) { m.OutputTypeCode = 12; m.LockdownLabel = 1; m.ActivateUntil = 3; }),
            [](TOutputDialog& d) { EXPECT_EQ(d.TypeButton(12)->text(), "Lockdown"); },
            { "btnElapsedTime", "btnInputRestore" }, {},
            With([](auto& m) { m.OutputTypeCode = 12; m.LockdownLabel = 1; m.ActivateUntil = 3; }) },
        { "expiration times", false, With([](auto& m) { m.OutputTypeCode = 2; m.ExpireSeconds = 5; }),
            [](TOutputDialog& d) {
                // Five seconds shows as "00:05", that is, two-digit minutes and seconds.
                EXPECT_EQ(d.edtTime->text(), "00:05");
                // 59 minutes and 59 seconds are stored as 59*60+59 = 3599 seconds.
                EXPECT_TRUE(Enter(d.edtTime, "59:59", [&] { return d.edtTimeExit(); }));
                EXPECT_EQ(d.Members.ExpireSeconds, 3599);
                // "00:00" is accepted. The two entries after it are refused, with "Invalid time,
                // please re-enter" and with the message quoting '00:01:75'.
                EXPECT_TRUE(Enter(d.edtTime, "00:00", [&] { return d.edtTimeExit(); }));
                EXPECT_FALSE(Enter(d.edtTime, "75:00", [&] { return d.edtTimeExit(); }));
                EXPECT_FALSE(Enter(d.edtTime, "01:75", [&] { return d.edtTimeExit(); }));
                // Still 0 from the accepted "00:00", which shows that refused entries do not write
                // the members.
                EXPECT_EQ(d.Members.ExpireSeconds, 0);
                // 1 minute 30 seconds becomes 90 seconds, the expected value after OK.
                EXPECT_TRUE(Enter(d.edtTime, "01:30", [&] { return d.edtTimeExit(); }));
            },
            { "edtTime" }, { "Invalid time, please re-enter", "'00:01:75' is not a valid time" },
            With([](auto& m) { m.OutputTypeCode = 2; m.ExpireSeconds = 90; }) },
        { "card range limits", false,
            With([](auto& m) { m.OutputTypeCode = 4; m.CardStart = 10; m.CardEnd = 20; m.CardMode = 1; }),
            [](TOutputDialog& d) {
                // The card number is shown zero-padded to five digits.
                EXPECT_EQ(d.CardStartEdit->text(), "00010");
                // CardMode 1 starts with the timed button checked.
                EXPECT_TRUE(d.btnTimed->isChecked());
                // 0, 65536 and "12a" are each refused with their own message, and CardStart stays
                // at 10 throughout.
                EXPECT_FALSE(Enter(d.CardStartEdit, "0", [&] { return d.CardStartEditExit(); }));
                EXPECT_FALSE(Enter(d.CardStartEdit, "65536", [&] { return d.CardStartEditExit(); }));
                EXPECT_FALSE(Enter(d.CardEndEdit, "12a", [&] { return d.CardEndEditExit(); }));
                EXPECT_EQ(d.Members.CardStart, 10);
                // 65535 is the highest card number accepted.
                EXPECT_TRUE(Enter(d.CardEndEdit, "65535", [&] { return d.CardEndEditExit(); }));
                // The expected members leave CardMode at its default, so this toggle has to take
                // away the timed mode that CardMode 1 set.
                Click(d, "btnToggle");
            },
            { "edtTime", "btnTimed", "CardStartEdit" },
            { "Card must be > 0!", "Card must be < or = 65535!", "'12a' is not a valid integer value" },
            With([](auto& m) { m.OutputTypeCode = 4; m.CardStart = 10; m.CardEnd = 65535; }) },
        { "start above end copies the typed start", true,
            With([](auto& m) { m.OutputTypeCode = 4; m.CardStart = 1; m.CardEnd = 100; }),
            [](TOutputDialog& d) {
                // A start of 500, above the end of 100, is accepted, and the typed start is copied
                // into the end field, so both become 500.
                EXPECT_TRUE(Enter(d.CardStartEdit, "500", [&] { return d.CardStartEditExit(); }));
                EXPECT_EQ(d.CardEndEdit->text(), "500");
                // The timed button sets CardMode 1, and the relay check box sets MainRelayActivate
                // 1.
                Click(d, "btnTimed");
                Click(d, "chkBxMainRelayActivate");
            },
            { "edtTime", "btnTimed", "CardStartEdit", "chkBxMainRelayActivate" }, {},
            With([](auto& m) {
                m.OutputTypeCode = 4; m.CardStart = 500; m.CardEnd = 500; m.CardMode = 1; m.MainRelayActivate = 1;
            }) },
        { "unchecking an error clears its bit", false, With([](auto& m) { m.OutputTypeCode = 5; m.ErrorMask = 0x0006; }),
            [](TOutputDialog& d) {
                // List item i stands for mask bit i+1. The start value 0x0006 has bits 1 and 2
                // set. Unchecking item 0 clears bit 1 and checking item 12 sets bit 13, which
                // gives 0x2004.
                d.chckLstBxErrors->item(0)->setCheckState(Qt::Unchecked);
                d.chckLstBxErrors->item(12)->setCheckState(Qt::Checked);
            },
            { "chckLstBxErrors" }, {}, With([](auto& m) { m.OutputTypeCode = 5; m.ErrorMask = 0x2004; }) },
        { "extended error list too", true, With([](auto& m) { m.OutputTypeCode = 5; m.ErrorMask = 0x8002; m.ActivateUntil = 2; }),
            [](TOutputDialog& d) { d.chckLstBxErrors->item(0)->setCheckState(Qt::Unchecked); },
            { "chckLstBxErrors" }, {}, With([](auto& m) { m.OutputTypeCode = 5; m.ErrorMask = 0x8000; }) },
        { "zone list", false, With([](auto& m) { m.OutputTypeCode = 7; m.ZoneNumber = 5; }),
            [](TOutputDialog& d) {
                // The zone combo shows the member as plain text, and setting its text to "2"
                // writes ZoneNumber 2.
                EXPECT_EQ(d.bxZoneNumber->currentText(), "5");
                d.bxZoneNumber->setCurrentText("2");
            },
            { "bxZoneNumber" }, {}, With([](auto& m) { m.OutputTypeCode = 7; m.ZoneNumber = 2; }) },
        { "door bell to door monitor selects valid card", true,
            With([](auto& m) { m.OutputTypeCode = 12; m.ActivateUntil = 3; }), [](TOutputDialog& d) { Click(d, "btnDoorMonAlrm"); },
            { "edtTime", "btnValidCard", "btnUserDefinedInput", "btnElapsedTime" }, {},
            With([](auto& m) { m.OutputTypeCode = 2; }) },
        { "door monitor with user input to alarm shunt selects input restore", true,
            With([](auto& m) { m.OutputTypeCode = 2; m.ActivateUntil = 1; }), [](TOutputDialog& d) { Click(d, "btnAlarmShunt"); },
            { "btnElapsedTime", "btnInputRestore" }, {}, With([](auto& m) { m.OutputTypeCode = 13; m.ActivateUntil = 3; }) },
        { "input follow keeps the choice and names the other input", true,
            With([](auto& m) { m.OutputTypeCode = 0; m.ActivateUntil = 1; }),
            [](TOutputDialog& d) {
                // With type 0 and ActivateUntil 1, the parameter box is disabled and none of the
                // listed controls is visible.
                EXPECT_EQ(Shown(d), QStringList { "box off" });
                // Input 1 follow ends as type code 8, and the user-defined input button is
                // relabelled to name input 2.
                Click(d, "btnInput1Follow");
                EXPECT_EQ(static_cast<TfrmOutput2&>(d).btnUserDefinedInput->text(), "User Defined Input 2");
                // Choosing elapsed time gives ActivateUntil 2, and "02:00" in its field becomes
                // 120 seconds.
                Click(d, "btnElapsedTime");
                EXPECT_TRUE(Enter(static_cast<TfrmOutput2&>(d).edtElapseTime, "02:00",
                    [&] { return static_cast<TfrmOutput2&>(d).edtElapseTimeExit(); }));
            },
            { "btnValidCard", "btnUserDefinedInput", "btnElapsedTime", "btnInputRestore" }, {},
            With([](auto& m) { m.OutputTypeCode = 8; m.ActivateUntil = 2; m.ElapseSeconds = 120; }) },
        { "card range forces valid card", true, With([](auto& m) { m.OutputTypeCode = 13; m.ActivateUntil = 2; m.CardStart = 1; m.CardEnd = 1; }),
            [](TOutputDialog& d) { Click(d, "btnCardRange"); },
            { "btnTimed", "CardStartEdit", "chkBxMainRelayActivate" }, {},
            With([](auto& m) { m.OutputTypeCode = 4; m.CardStart = 1; m.CardEnd = 1; }) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.Clear();
        auto dialog = Make(c.extended);
        // The copy leaves c.in untouched; EditOutputFunction writes the outcome back into values.
        OutputMembers values = c.in;
        // The callback takes the place of running the dialog modally. It operates the controls,
        // checks what is shown, presses OK, and returns result(), so ok is true only if OK was
        // accepted.
        const bool ok = EditOutputFunction(*dialog, values, [&](QDialog&) {
            if (c.operate)
                c.operate(*dialog);
            EXPECT_EQ(Shown(*dialog), c.shown);
            // Clicking OK runs the dialog's own checks. A refusal leaves the result unaccepted,
            // and EXPECT_TRUE(ok) then fails.
            dialog->OKBtn->click();
            return dialog->result();
        });
        EXPECT_TRUE(ok);
        EXPECT_EQ(boxes.Texts(), c.messages);
        // A few key fields are streamed so a failed comparison shows where the members differ.
        EXPECT_TRUE(values == c.out) << "type " << int(values.OutputTypeCode) << " until " << int(values.ActivateUntil)
                                     << " start " << values.CardStart << " end " << values.CardEnd << " mask "
                                     << values.ErrorMask << " expire " << values.ExpireSeconds;
    }
}

TEST_F(OutputDialogs, EndBelowStartIsRefusedOnOkInBothDialogs)
{
    for (bool extended : { false, true }) {
        SCOPED_TRACE(extended ? "extended" : "legacy");
        boxes.Clear();
        auto dialog = Make(extended);
        OutputMembers values;
        values.OutputTypeCode = 4;
        values.CardStart = 100;
        values.CardEnd = 200;
        // Kept so the test can check that Cancel leaves the caller's values untouched.
        const OutputMembers before = values;
        const bool ok = EditOutputFunction(*dialog, values, [&](QDialog&) {
            // The dialog is shown and made active so that the focus check below has a real window.
            dialog->show();
            QApplication::setActiveWindow(dialog.get());
            // An end of 50, below the start of 100, is accepted when leaving the field; it is
            // refused only once OK is reached.
            EXPECT_TRUE(Enter(dialog->CardEndEdit, "50", [&] { return dialog->CardEndEditExit(); }));
            // Enter inside the end field reaches OK without leaving it by the mouse.
            dialog->CardEndEdit->setFocus();
            dialog->accept();
            // The refusal raises one message box, leaves the dialog open, and puts the focus back
            // in the end field.
            EXPECT_EQ(boxes.Texts(), QStringList { "End card must be >= start card!" });
            EXPECT_TRUE(dialog->isVisible());
            EXPECT_EQ(QApplication::focusWidget(), dialog->CardEndEdit);
            // Rejecting is what makes result() report Cancel, so ok must be false.
            dialog->reject();
            return dialog->result();
        });
        EXPECT_FALSE(ok);
        EXPECT_TRUE(values == before); // Cancel leaves the caller's values
    }
}

TEST_F(OutputDialogs, LeavingAFieldByFocusRunsItsRule)
{
    TfrmOutput2 dialog;
    dialog.Members.OutputTypeCode = 4;
    dialog.Members.CardStart = 5;
    dialog.Members.CardEnd = 6;
    // Called directly because this test does not go through EditOutputFunction; it fills the
    // controls from Members.
    dialog.FormShow();
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    dialog.CardStartEdit->setFocus();
    dialog.CardStartEdit->setText("0");
    // Moving the focus away with a tab reason must run the start field's rule by itself.
    dialog.CardEndEdit->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(boxes.Texts(), QStringList { "Card must be > 0!" });
    // The refused 0 is not stored, so CardStart keeps its earlier value of 5.
    EXPECT_EQ(dialog.Members.CardStart, 5);
    EXPECT_EQ(dialog.lblExpire->text(), "Expiration Time: ");
}

} // namespace
