// The preferences' Door Status page: the working copy of the door-state styles, its Defaults, the
// entries in another language, the firmware notice and the Door Status button after OK.
#include "PreferencesTestHost.h"

#include "preferences/ColourEdit.h"
#include "preferences/DoorStatusButtonRule.h"
#include "preferences/TransColorsForm.h"
#include "texts/LangStrings.h"
#include "platform/vcl/MessageBoxes.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Members are built in declaration order, so the recorder and the host exist before the dialog
// that uses them. The constructor's FormShow loads the working copy from host.prefs before each
// test.
struct DoorStatusPageTest : ::testing::Test {
    vcl::MessageBoxRecorder boxes;
    PreferencesTestHost host;
    TTransColorsForm dialog { host };

    DoorStatusPageTest() { dialog.FormShow(); }

    void Select(int entry) { dialog.cBoxDoorState->setCurrentIndex(entry); }
    // Reads the colour edit and the bold and italic boxes, which show the style of the entry
    // selected in cBoxDoorState.
    DoorStateStyle Shown() const
    {
        return { dialog.colEdtDoorState->Value(), dialog.cBoxDoorStateBold->isChecked(),
            dialog.cBoxDoorStateItalic->isChecked() };
    }
};

void ExpectStyle(const DoorStateStyle& actual, const DoorStateStyle& expected)
{
    EXPECT_EQ(actual.Color, expected.Color);
    EXPECT_EQ(actual.Bold, expected.Bold);
    EXPECT_EQ(actual.Italic, expected.Italic);
}

// Clicks through real press and release events at (4, 4) rather than QAbstractButton::click.
// processEvents lets queued slots run before the test checks the result.
void Click(QWidget* widget)
{
    const QPointF at(4, 4);
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, {}, {});
    QApplication::sendEvent(widget, &press);
    QApplication::sendEvent(widget, &release);
    QApplication::processEvents();
}

} // namespace

TEST_F(DoorStatusPageTest, APickIsKeptAcrossEntriesAndDroppedByCancel)
{
    // After FormShow the selection is index 0.
    ASSERT_EQ(dialog.cBoxDoorState->currentText(), "Door Open");
    Select(4); // Door Forced Open
    ExpectStyle(Shown(), { 255, true, true });
    dialog.colEdtDoorState->SetValue(0x00AA00);
    dialog.cBoxDoorStateItalic->click();
    Select(5); // Active (Normal)
    // Entry 5 shows its own style, with colour 0 and neither box ticked, so the edits made on
    // entry 4 stay with entry 4.
    ExpectStyle(Shown(), { 0, false, false });
    Select(4);
    // Back on entry 4, both edits are still there: colour 0x00AA00, bold kept, italic now off.
    ExpectStyle(Shown(), { 0x00AA00, true, false });

    dialog.reject();
    // Cancel leaves the stored style at 255, bold and italic. The next FormShow reloads the page
    // from prefs and selects index 0 again.
    ExpectStyle(host.prefs.DoorStateStyles[dsForcedOpen], { 255, true, true });
    dialog.FormShow();
    EXPECT_EQ(dialog.cBoxDoorState->currentIndex(), 0);
    Select(4);
    ExpectStyle(Shown(), { 255, true, true });

    // OK hands the working copy over; "Valid Card" is its own entry, kept apart from "Remote Open".
    dialog.colEdtDoorState->SetValue(0x0000AA);
    Select(1);
    dialog.colEdtDoorState->SetValue(0x111111);
    dialog.OKButtonClick();
    EXPECT_EQ(host.prefs.DoorStateStyles[dsForcedOpen].Color, 0x0000AA);
    EXPECT_EQ(host.prefs.DoorStateStyles[dsRemoteOpen].Color, 0x111111);
    // dsREX keeps 0x8000, so the edit on entry 1 reached dsRemoteOpen only.
    EXPECT_EQ(host.prefs.DoorStateStyles[dsREX].Color, 0x8000);
    EXPECT_TRUE(host.calls.contains("ApplyDoorStateStyles"));
}

TEST_F(DoorStatusPageTest, DefaultsShowAtOnceAndOkStoresThemForEveryEntry)
{
    // Every entry gets a colour that is not a default, so that Defaults can be seen to act.
    for (DoorStateStyle& style : host.prefs.DoorStateStyles)
        style = { 0x123456, false, false };
    host.prefs.DSFunctionOn = true;
    dialog.FormShow();
    EXPECT_TRUE(dialog.cBoxDoorStateOn->isChecked());
    Select(12); // Lockdown Level 2
    ExpectStyle(Shown(), { 0x123456, false, false });
    dialog.RzButton2->click();
    // Defaults updates the shown entry at once, with no need to select it again.
    ExpectStyle(Shown(), { 255, true, true });
    dialog.cBoxDoorStateOn->setChecked(false);
    dialog.ApplyButtonClick();
    EXPECT_FALSE(host.prefs.DSFunctionOn);
    const auto defaults = TPreferences::DefaultDoorStateStyles();
    // Apply must have stored the default style for each of the DoorStateCount entries, not only
    // for the one on screen.
    for (int s = 0; s < DoorStateCount; ++s) {
        SCOPED_TRACE(s);
        ExpectStyle(host.prefs.DoorStateStyles[s], defaults[s]);
    }
}

TEST(DoorStatusPageLanguages, TheLastEntryEditsLockdownLevelThreeInSpanish)
{
    const int saved = LanguageOffset;
    // LanguageOffset is global. It is saved first and restored after the inner scope, and no
    // ASSERT stands in between, so the restore is always reached.
    LanguageOffset = 6 * LanguageBlockSize;
    {
        vcl::MessageBoxRecorder boxes;
        PreferencesTestHost host;
        TTransColorsForm dialog(host);
        dialog.FormShow();
        // Entry 13 takes its text from string 4764 of the current language block, and that text
        // differs from the English one.
        EXPECT_EQ(dialog.cBoxDoorState->itemText(13), LoadLangString(4764));
        EXPECT_NE(dialog.cBoxDoorState->itemText(13), "Lockdown Level 3");
        dialog.cBoxDoorState->setCurrentIndex(13);
        dialog.colEdtDoorState->SetValue(0x654321);
        dialog.OKButtonClick();
        EXPECT_EQ(host.prefs.DoorStateStyles[dsLockdownL3].Color, 0x654321);
        // Entry 13 edits dsLockdownL3 only; dsLockdownL2 keeps 255.
        EXPECT_EQ(host.prefs.DoorStateStyles[dsLockdownL2].Color, 255);
    }
    LanguageOffset = saved;
}

TEST_F(DoorStatusPageTest, TheFirmwareNoticeFollowsAMouseTickOnly)
{
    const QString notice = "This feature requires QV-LPXE v3.11 or QV-KELD(Zelt.16) v1.04 firmware of higher.";
    // The dialog is shown so that focus and key events reach the check box.
    dialog.show();
    QCheckBox* box = dialog.cBoxDoorStateOn;
    dialog.RzPageControl1->setCurrentWidget(dialog.tsStateSettings);
    box->setFocus();
    // A Space press and release ticks the box from the keyboard, and no notice follows.
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
    QKeyEvent spaceUp(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, " ");
    QApplication::sendEvent(box, &space);
    QApplication::sendEvent(box, &spaceUp);
    QApplication::processEvents();
    EXPECT_TRUE(box->isChecked());
    EXPECT_TRUE(boxes.Texts().isEmpty());

    Click(box); // unticked: no notice
    EXPECT_FALSE(box->isChecked());
    EXPECT_TRUE(boxes.Texts().isEmpty());
    Click(box);
    Click(box);
    Click(box);
    // The clicks tick, untick and tick the box again, so only the two ticks bring the notice.
    EXPECT_EQ(boxes.Texts(), (QStringList { notice, notice }));
}

TEST(DoorStatusButton, OkShowsTheButtonAndSpacerByConnectionFeatureAndLockdown)
{
    using Look = std::pair<bool, std::optional<bool>>;
    // For each set of inputs, Look holds the expected button visibility and the expected spacer.
    // The spacer is an optional, and with the feature off and lockdown on the case expects it to
    // have no value.
    const struct {
        bool connected, featureOn, lockdown;
        Look look;
    } cases[] = {
        { true, true, false, { true, true } },
        { true, true, true, { true, true } },
        { true, false, true, { false, std::nullopt } },
        { true, false, false, { false, false } },
        { false, true, false, { false, false } },
        { false, false, true, { false, false } },
        { false, false, false, { false, false } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.connected << c.featureOn << c.lockdown);
        // DoorStatusButtonRule is called directly, without the dialog, for each of the seven
        // cases.
        const DoorStatusButtonLook look = DoorStatusButtonRule(c.connected, c.featureOn, c.lockdown);
        EXPECT_EQ(Look(look.Button, look.Spacer), c.look);
    }
}
