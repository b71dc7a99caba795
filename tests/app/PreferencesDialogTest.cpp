// The preferences dialog on the real main window: every control's value through OK, the window's close
// and a fresh read and show; Apply, Cancel, the close box and the Defaults buttons; who may open it, and
// from where.
#include "preferences/ColourEdit.h"
#include "preferences/TransColorsForm.h"
#include "mainwin/MainForm.h"
#include "services/NeighbourServices.h"
#include "services/SiteTreeNodes.h"
#include "texts/LangStrings.h"
#include "platform/vcl/Clock.h"
#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Registry.h"
#include "support/RecordingNeighbours.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTabWidget>
#include <QTimeEdit>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidgetItem>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Opens the settings store directly, in native format and user scope under the program's
// organisation and application names. The tests use it to clear every stored value before a test
// and to read exactly what the window wrote, without going through the window's own reading code.
QSettings Raw()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, "Halvorine", "Talvex");
}

// Each test gets a fresh fixture: cleared settings, a recording clock, neighbour services and
// message boxes, and a main window with its preferences dialog started by StartWindow. The member
// `operate` stands in for the operator while the dialog is up.
struct PreferencesDialogTest : ::testing::Test {
    vcl::TestClock clock;
    NeighbourScope neighbours;
    vcl::MessageBoxRecorder boxes;
    std::unique_ptr<TQVMainForm> form;
    std::unique_ptr<TTransColorsForm> dialog;
    // What the operator does while the dialog is up; the dialog's result is returned.
    std::function<void()> operate;
    // Counts the runs of ExecDialog, that is, how often the dialog was really shown. Refusal tests
    // expect it to stay 0.
    int shows = 0;

    // Clearing and syncing the raw store first means the window reads only defaults, and writes
    // left by an earlier test cannot leak in.
    PreferencesDialogTest()
    {
        QSettings raw = Raw();
        raw.clear();
        raw.sync();
        StartWindow();
    }
    // The dialog is reset before the form. It was made with the form as its Qt parent and holds a
    // reference to it, and a Qt parent deletes its children. Freeing the form first would delete
    // the dialog out from under its unique_ptr.
    ~PreferencesDialogTest() override
    {
        dialog.reset();
        form.reset();
    }

    // A new main window read from the settings as its first show does, with a new dialog.
    void StartWindow()
    {
        // Drop the old dialog before the assignment below destroys the old form. Otherwise the old
        // form would delete the dialog as its child and leave `dialog` dangling.
        dialog.reset();
        form = std::make_unique<TQVMainForm>();
        form->SetTextDefaults();
        // Full privilege lets Preferences1Click open the dialog. The group name "Guards" appears
        // in the refusal text that the privilege test builds.
        form->AdminPriv = PrivFull;
        form->OperatorGroup = "Guards";
        dialog = std::make_unique<TTransColorsForm>(*form, form.get());
        // Point the neighbour services at this window and dialog, so code that reaches them
        // through Neighbours acts on the objects under test.
        Neighbours.RunState = form.get();
        Neighbours.Shell = form.get();
        Neighbours.PreferencesDialog = dialog.get();
        // Stands in for the modal run of the dialog. It counts the show and presets Rejected, so
        // an operate that presses nothing counts as a cancel. It then runs the operator's actions
        // and returns whatever result the pressed button left.
        dialog->ExecDialog = [this](QDialog& shown) {
            ++shows;
            shown.setResult(QDialog::Rejected);
            if (operate)
                operate();
            return shown.result();
        };
        // Reading the settings before handing the colours to the dialog makes its swatches start
        // from the stored alert, valid and info colours.
        form->ReadRegistryPreferences();
        form->ApplyDoorStateStyles();
        dialog->SetTransactionColours(form->TransAlertClr, form->TransValidClr, form->TransInfoClr);
    }

    // A missing control is reported with EXPECT, not ASSERT, because gtest's fatal assertions
    // cannot be used in a function that returns a value. The caller then gets a null pointer.
    template <typename T> T* Control(const char* name) const
    {
        T* control = dialog->findChild<T*>(name);
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    // Writes a value by control type. Colour swatches take an int and line edits take text. Check
    // boxes and radio buttons take a bool for their checked state, so setting true on an interval
    // button selects that interval. Any other control type fails the test and names the control.
    void Set(const char* name, const QVariant& value)
    {
        QObject* control = dialog->findChild<QObject*>(name);
        ASSERT_NE(control, nullptr) << name;
        if (auto* colour = qobject_cast<TColourEdit*>(control))
            colour->SetValue(value.toInt());
        else if (auto* button = qobject_cast<QAbstractButton*>(control))
            button->setChecked(value.toBool());
        else if (auto* edit = qobject_cast<QLineEdit*>(control))
            edit->setText(value.toString());
        else
            FAIL() << name;
    }
    // The reverse of Set. For a missing control, qobject_cast of null gives null, so the function
    // falls through to the text "<no control>". The comparison then fails and shows that text
    // instead of crashing.
    QVariant Get(const char* name) const
    {
        QObject* control = dialog->findChild<QObject*>(name);
        if (auto* colour = qobject_cast<TColourEdit*>(control))
            return colour->Value();
        if (auto* button = qobject_cast<QAbstractButton*>(control))
            return button->isChecked();
        if (auto* edit = qobject_cast<QLineEdit*>(control))
            return edit->text();
        return "<no control>";
    }
};

struct ControlValue {
    const char* control;
    QVariant value;
    const char* key; // section/name in the settings
    // The text that the raw settings hold after OK and the write. Colours are stored in decimal,
    // so 0x123456 becomes 1·16⁵+2·16⁴+3·16³+4·16²+5·16+6 = 1193046. Switches are stored as "1" or
    // "0", and btnEvery10Minutes is stored as the minute count "10".
    const char* stored;
};

// Every control of the pages whose value reaches the settings, with a value unlike its default.
const std::vector<ControlValue>& EveryControl()
{
    // Built once and shared. Each test walks the rows both to set controls and to check the stored
    // and shown values. The dealer keys have no section, so they sit at the top level of the
    // store.
    static const std::vector<ControlValue> rows = {
        { "AlertMemo", 0x123456, "Preferences/TransAlertClr", "1193046" },
        { "ValidMemo", 0x00FF00, "Preferences/TransValidClr", "65280" },
        { "InfoMemo", 0x808080, "Preferences/TransInfoClr", "8421504" },
        { "chkBxInvBold", true, "Preferences/transInvBold", "1" },
        { "chkBxInvItalic", true, "Preferences/transInvItalic", "1" },
        { "chkBxUseBold", true, "Preferences/transUseBold", "1" },
        { "chkBxUseItalic", true, "Preferences/transUseItalic", "1" },
        { "chkBxSysBold", true, "Preferences/transSysBold", "1" },
        { "chkBxSysItalic", true, "Preferences/transSysItalic", "1" },
        { "EdtUString1", "Badge colour", "Preferences/User field 1", "Badge colour" },
        { "EdtUString2", "Shift", "Preferences/User field 2", "Shift" },
        { "EdtUString3", "Locker", "Preferences/User field 3", "Locker" },
        { "EdtDeptString", "Division", "Preferences/Dept field", "Division" },
        { "EdtTitleString", "Rank", "Preferences/Title field", "Rank" },
        { "EdtTelExtString", "Extension", "Preferences/TelExt field", "Extension" },
        { "EdtEmpNumString", "Staff no.", "Preferences/Emp Num field", "Staff no." },
        { "EdtParkString", "Bay", "Preferences/Park field", "Bay" },
        { "EdtVeh1String", "Car", "Preferences/Veh field 1", "Car" },
        { "EdtVeh2String", "Bike", "Preferences/Veh field 2", "Bike" },
        { "btnEvery10Minutes", true, "Com/Check Interval", "10" },
        { "CheckBoxAskBackup", true, "Preferences/dontAskBackup", "1" },
        { "chkBxShowDebug", true, "Visibility/DebugVisible", "1" },
        { "chkBxLogoutOnSend", false, "Preferences/cfgLogoutOnSend", "0" },
        { "checkBoxAskFlash", true, "Preferences/dontFlashTaskBar", "1" },
        { "checkBoxAskRouting", true, "Preferences/turnOnConRout", "1" },
        { "rzChkBxSkipTimeStamp", true, "Preferences/skipTimeStampCheck", "1" },
        { "checkBoxShading", true, "Preferences/turnOffShading", "1" },
        { "chkBxShowTransView", false, "Visibility/TransViewOn", "0" },
        { "RzChkBxTurnOnPIN", true, "Preferences/PINisOn", "1" },
        { "cBoxShowWarningsReminders", false, "Visibility/showWarningsReminders", "0" },
        { "edtDealerName", "North Alarm Ltd", "DealerName", "North Alarm Ltd" },
        { "edtDlrAddress", "1 Quay St", "DealerAddress", "1 Quay St" },
        { "edtDlrPhone", "555-0100", "DealerPhone", "555-0100" },
        { "edtDlrFAX", "555-0101", "DealerFAX", "555-0101" },
        { "edtDlrEmail", "sales@north.example", "DealerEMail", "sales@north.example" },
        { "edtDlrWeb", "Harbour job", "DealerWeb", "Harbour job" },
        { "rzChkBxTurnOnEmail", true, "Preferences/turnOnEmailNotify", "1" },
        { "cBoxDoorStateOn", true, "Preferences/DSFunctionOn", "1" },
        { "cBoxEnableMobileAccess", true, "Preferences/mobileAccessOn", "1" },
        { "edtMobileeMail", "owner@example.com", "Preferences/MobileeMail", "owner@example.com" },
    };
    return rows;
}

} // namespace

TEST_F(PreferencesDialogTest, EveryControlComesBackAfterOkTheCloseAndAFreshReadAndShow)
{
    // Sets every row and the account password in one show, then presses OK.
    operate = [this] {
        for (const ControlValue& row : EveryControl())
            Set(row.control, row.value);
        Control<QLineEdit>("edtMobileAccessPassword")->setText("pa55-word");
        dialog->OKButton->click();
    };
    form->Preferences1Click();
    ASSERT_EQ(shows, 1);
    ASSERT_EQ(dialog->result(), QDialog::Accepted);
    // The window's write stands in for its close. Only after it do the raw values below reflect
    // OK.
    ASSERT_TRUE(form->WriteRegistryPreferences());

    QSettings raw = Raw();
    for (const ControlValue& row : EveryControl()) {
        SCOPED_TRACE(row.control);
        EXPECT_EQ(raw.value(row.key).toString(), row.stored);
    }
    // The account password is kept, but never as clear text.
    EXPECT_FALSE(raw.value("Preferences/mobileAccessPassword").toString().isEmpty());
    // Searching the whole settings file, not only the password key, shows that the typed password
    // appears nowhere as clear text.
    QFile file(raw.fileName());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("pa55-word"));
    // The earlier name of the log-out switch is no longer written.
    EXPECT_FALSE(raw.contains("Preferences/cfgLogoutOnCardSend"));

    // A new window reads the settings afresh. With `operate` empty, the dialog is shown and left
    // untouched, so Get sees only what was read back.
    StartWindow();
    operate = {};
    form->Preferences1Click();
    for (const ControlValue& row : EveryControl()) {
        SCOPED_TRACE(row.control);
        EXPECT_EQ(Get(row.control), row.value);
    }
    // The password shows again as typed, so what was stored can be turned back into it.
    EXPECT_EQ(Get("edtMobileAccessPassword"), "pa55-word");
}

TEST_F(PreferencesDialogTest, TheColourEditsAreTheLiveTransactionColours)
{
    operate = [this] {
        Set("AlertMemo", 0x0000AA);
        // The grids draw with the picked colour before OK.
        EXPECT_EQ(form->TransactionStyle().AlertColour, 0x0000AA);
        dialog->CancelButton->click();
    };
    form->Preferences1Click();
    // After Cancel, the style's alert colour is back to 255, the value read from the cleared
    // store.
    EXPECT_EQ(form->TransactionStyle().AlertColour, 255);

    operate = [this] {
        Set("AlertMemo", 0x0000AA);
        dialog->OKButton->click();
    };
    form->Preferences1Click();
    ASSERT_TRUE(form->WriteRegistryPreferences());
    // 0x0000AA is stored as its decimal value, 10·16+10 = 170.
    EXPECT_EQ(Raw().value("Preferences/TransAlertClr").toString(), "170");
}

// A screen reader names each colour swatch by its own caption, not all by the group's title.
TEST_F(PreferencesDialogTest, EachColourSwatchIsNamedByItsOwnCaption)
{
    operate = [this] {
        // Each caption comes from the language strings by number, and the test only checks that it
        // matches the swatch's accessible name. Cancel keeps anything from being stored.
        const std::pair<const char*, QString> swatches[] = { { "AlertMemo", LoadLangString(2220) },
            { "ValidMemo", LoadLangString(2221) }, { "InfoMemo", LoadLangString(2222) },
            { "colEdtDoorState", LoadLangString(4776) } };
        for (const auto& [name, caption] : swatches) {
            SCOPED_TRACE(name);
            auto* swatch = dialog->findChild<QWidget*>(name);
            ASSERT_NE(swatch, nullptr);
            EXPECT_EQ(swatch->accessibleName(), caption);
        }
        dialog->CancelButton->click();
    };
    form->Preferences1Click();
}

TEST_F(PreferencesDialogTest, CheckIntervalOutsideTheSixBecomesFiveOnShowAndCancelPutsItBack)
{
    // Stored before StartWindow so that the new window reads 7, which none of the dialog's
    // interval buttons offers.
    vcl::Registry::WriteString("Com", "Check Interval", "7");
    StartWindow();
    ASSERT_EQ(form->CheckInterval, 7);
    // Showing the dialog already selects the 5-minute button and changes the window's interval.
    // Cancel must then restore the 7, while OK keeps the 5.
    operate = [this] {
        EXPECT_TRUE(Get("btnEvery5Minutes").toBool());
        EXPECT_EQ(form->CheckInterval, 5);
        dialog->CancelButton->click();
    };
    form->Preferences1Click();
    EXPECT_EQ(form->CheckInterval, 7);

    operate = [this] { dialog->OKButton->click(); };
    form->Preferences1Click();
    EXPECT_EQ(form->CheckInterval, 5);
}

TEST_F(PreferencesDialogTest, ApplyThenCancelReturnsTheSnapshotAndKeepsTheRest)
{
    operate = [this] {
        Set("EdtUString1", "Badge");
        Set("checkBoxAskRouting", true);
        Set("chkBxShowTransView", false);
        Set("btnEvery1Hour", true);
        Set("InfoMemo", 0x00AA00);
        Set("edtDealerName", "North Alarm Ltd");
        // Apply passes the values to the window at once, as the caption check shows. Cancel then
        // returns only what the dialog's snapshot holds.
        dialog->ApplyButton->click();
        EXPECT_EQ(form->UserFieldCaptions[ufUser1], "Badge");
        dialog->CancelButton->click();
    };
    form->Preferences1Click();
    EXPECT_EQ(form->UserFieldCaptions[ufUser1], LoadLangString(918) + " 1");
    // 30 is the interval read from the cleared store. The applied one-hour choice was undone by
    // Cancel, and so were the user caption and the info colour, which goes back to 0.
    EXPECT_EQ(form->CheckInterval, 30);
    EXPECT_EQ(dialog->InfoMemo->Value(), 0);
    // Not in the snapshot: what Apply gave them stays.
    EXPECT_TRUE(form->ConnectionRouting);
    EXPECT_FALSE(form->ShowTransView);
    // The dealer name was written to the store at Apply, and Cancel leaves it there.
    EXPECT_EQ(vcl::Registry::ReadString("", "DealerName"), "North Alarm Ltd");
}

TEST_F(PreferencesDialogTest, TheCloseBoxAndEscapeAreCancel)
{
    for (const char* way : { "close box", "Escape" }) {
        SCOPED_TRACE(way);
        operate = [this, way] {
            Set("btnEvery1Hour", true);
            Set("AlertMemo", 0x00AAAA);
            // Shown first so that close() and the Escape key act on a visible dialog. sendEvent
            // delivers the key before the call returns.
            dialog->show();
            if (QString(way) == "close box")
                dialog->close();
            else {
                QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(dialog.get(), &escape);
            }
        };
        form->Preferences1Click();
        // Both ways end as Rejected and restore the interval and the alert colour, just as Cancel
        // does.
        EXPECT_EQ(dialog->result(), QDialog::Rejected);
        EXPECT_EQ(form->CheckInterval, 30);
        EXPECT_EQ(dialog->AlertMemo->Value(), 255);
    }
}

TEST_F(PreferencesDialogTest, EachDefaultsButtonSetsItsPageOnlyUntilOkOrCancel)
{
    // Values unlike the defaults, stored before the window starts, so that each Defaults button
    // changes something the test can see.
    vcl::Registry::WriteString("Preferences", "transSysItalic", "1");
    vcl::Registry::WriteString("Preferences", "TransValidClr", "4210752");
    vcl::Registry::WriteString("Preferences", "Park field", "Bay");
    vcl::Registry::WriteString("Visibility", "DebugVisible", "1");
    StartWindow();

    operate = [this] {
        // DefButton resets the colours page, Button1 the field captions page and RzButton1 the
        // settings page. The interval changes in the window at once, while the switches wait for
        // OK.
        dialog->DefButton->click();
        EXPECT_EQ(Get("ValidMemo"), 0x8000);
        EXPECT_EQ(Get("chkBxSysItalic"), false);
        dialog->Button1->click();
        EXPECT_EQ(Get("EdtParkString"), LoadLangString(2572));
        dialog->RzButton1->click();
        EXPECT_EQ(Get("chkBxShowDebug"), false);
        EXPECT_EQ(Get("checkBoxAskRouting"), true);
        EXPECT_EQ(Get("chkBxShowTransView"), true);
        EXPECT_EQ(Get("btnEvery5Minutes"), true);
        EXPECT_EQ(form->CheckInterval, 5); // stored at once
        EXPECT_TRUE(form->ShowNetMessages); // the boxes wait for OK
        dialog->CancelButton->click();
    };
    // Cancel restores everything that the three Defaults buttons changed.
    form->Preferences1Click();
    EXPECT_EQ(dialog->ValidMemo->Value(), 4210752);
    EXPECT_EQ(form->UserFieldCaptions[ufPark], "Bay");
    EXPECT_EQ(form->CheckInterval, 30);
    EXPECT_TRUE(form->ShowNetMessages);
    EXPECT_FALSE(form->ConnectionRouting);

    operate = [this] {
        dialog->DefButton->click();
        dialog->Button1->click();
        dialog->RzButton1->click();
        dialog->OKButton->click();
    };
    // With OK, the defaults stay: valid colour 0x8000 (32768), system italics off, the park
    // caption from the language strings, debug messages hidden and routing on.
    form->Preferences1Click();
    EXPECT_EQ(dialog->ValidMemo->Value(), 0x8000);
    EXPECT_FALSE(form->TransSysItalic);
    EXPECT_EQ(form->UserFieldCaptions[ufPark], LoadLangString(2572));
    EXPECT_FALSE(form->ShowNetMessages);
    EXPECT_TRUE(form->ConnectionRouting);
}

TEST_F(PreferencesDialogTest, OperatorsBelowAdministrationLevelTwoOnlyMayOpenIt)
{
    // Levels 2 and 255 are both refused. Level 1 is let in at the end of the test.
    for (int level : { 2, 255 }) {
        SCOPED_TRACE(level);
        form->AdminPriv = level;
        // Cleared for each level so that exactly the two refusals from the menu and the colours
        // command are counted.
        boxes.Clear();
        form->Preferences1Click();
        form->Colors1Click();
        EXPECT_EQ(shows, 0);
        // The refusal message wraps the operator's group name between two language strings.
        const QString refusal = LoadLangString(4117) + "Guards" + LoadLangString(4265);
        EXPECT_EQ(boxes.Texts(), (QStringList { refusal, refusal }));
        // Asked directly, the dialog refuses too.
        EXPECT_FALSE(dialog->ShowPreferencesDialog());
        EXPECT_EQ(shows, 0);
    }
    form->AdminPriv = 1;
    form->Preferences1Click();
    EXPECT_EQ(shows, 1);
}

TEST_F(PreferencesDialogTest, EveryColoursCommandOpensTheDialogOnTheTransactionColoursPage)
{
    QString page;
    // Records which page is current at the moment of the show, before any button closes the
    // dialog.
    operate = [this, &page] { page = dialog->RzPageControl1->currentWidget()->objectName(); };
    for (const char* command : { "Colors1", "Colors2", "Colors3", "btnColors" }) {
        SCOPED_TRACE(command);
        // Each command starts from the settings page, so a match proves that the command itself
        // switched to the colours page.
        dialog->RzPageControl1->setCurrentWidget(dialog->SheetSettings);
        page.clear();
        // Item returns the named menu action, or null. With null, the command is looked for as a
        // tool button on the window.
        if (QAction* item = form->Item(command)) {
            EXPECT_TRUE(item->isEnabled());
            item->trigger();
        } else {
            auto* button = form->findChild<QToolButton*>(command);
            ASSERT_NE(button, nullptr);
            EXPECT_TRUE(button->isEnabled());
            button->click();
        }
        EXPECT_EQ(page, "TransColorsSheet");
    }
    EXPECT_EQ(shows, 4);
    // The pop-up of the bottom transaction view offers it.
    EXPECT_NE(form->Item("Colors3"), nullptr);
}

TEST_F(PreferencesDialogTest, AfterOkTheWindowAppliesTheLabelsAndPanes)
{
    operate = [this] {
        Set("EdtDeptString", "Division");
        Set("chkBxShowDebug", true);
        dialog->OKButton->click();
    };
    // Cleared so that only the calls made by this OK are checked.
    neighbours.cards.calls.clear();
    form->Preferences1Click();
    EXPECT_TRUE(neighbours.cards.calls.contains("ApplyUserFieldCaptions")) << neighbours.cards.calls.join("; ").toStdString();
    // Checking the debug switch and pressing OK makes the debug tab visible in the bottom page
    // control.
    EXPECT_TRUE(form->RzPageControl2->isTabVisible(form->RzPageControl2->indexOf(form->TSDebug)));
}

TEST_F(PreferencesDialogTest, DailySendIsStoredAtOkAndApplyAndANewTimeMakesTheDayUnsent)
{
    QTimeEdit* time = dialog->RzDateTimeEdit1;
    // Apply followed by Cancel must still have stored the daily send. Cancel alone must store
    // nothing.
    for (const char* button : { "ApplyButton", "OKButton", "CancelButton" }) {
        SCOPED_TRACE(button);
        neighbours.cards.calls.clear();
        operate = [this, button, time] {
            Set("cBoxAutoTS", true);
            EXPECT_TRUE(time->isEnabled());
            time->setTime(QTime(7, 30));
            Control<QPushButton>(button)->click();
            if (QString(button) == "ApplyButton")
                dialog->CancelButton->click();
        };
        form->Preferences1Click();
        const QStringList expected = QString(button) == "CancelButton" ? QStringList()
                                                                        : QStringList { "WriteDailySend 1 07:30" };
        EXPECT_EQ(neighbours.cards.calls.filter("WriteDailySend"), expected);
        // The automation timer reads the live box and time, also after Cancel.
        EXPECT_TRUE(dialog->AutoSendEnabled());
        EXPECT_EQ(dialog->AutoSendTime(), QTime(7, 30));
    }
    // Today's send has run; a new time lets it run again today.
    form->RecordDailySend(vcl::Now().date());
    ASSERT_NE(form->LastDailySendDay(), 8);
    time->setTime(QTime(8, 0));
    EXPECT_EQ(form->LastDailySendDay(), 8);
}

TEST_F(PreferencesDialogTest, OkNotApplyShowsTheDoorStatusButtonOfTheConnectedLocation)
{
    QTreeWidgetItem location(QStringList { "Main" });
    // The location item lives on the stack, so the global is pointed at it only for this test and
    // cleared at the end.
    ConnectedLocationNode = &location;
    auto* button = form->findChild<QToolButton*>("btnDoorStatus");
    ASSERT_NE(button, nullptr);
    QAction* spacer = nullptr;
    // The spacer is a widget on the toolbar, so its visibility is controlled by the toolbar action
    // that holds it. That action is found by matching each action's widget.
    for (QAction* action : form->MainToolBar->actions())
        if (form->MainToolBar->widgetForAction(action) == form->findChild<QWidget*>("RzSpacer20"))
            spacer = action;
    ASSERT_NE(spacer, nullptr);
    form->SetToolBarItemShown("btnDoorStatus", false);
    form->SetToolBarItemShown("RzSpacer20", false);

    // Apply turns the door-state function on in the window, but the button appears only after OK.
    operate = [this, button] {
        Set("cBoxDoorStateOn", true);
        dialog->ApplyButton->click();
        EXPECT_TRUE(form->DSFunctionOn);
        EXPECT_FALSE(ToolButtonVisible(button));
        dialog->OKButton->click();
    };
    form->Preferences1Click();
    EXPECT_TRUE(ToolButtonVisible(button));
    EXPECT_TRUE(spacer->isVisible());

    // Switched off, with lockdown not enabled for the location: both go.
    operate = [this] {
        Set("cBoxDoorStateOn", false);
        dialog->OKButton->click();
    };
    form->Preferences1Click();
    EXPECT_FALSE(ToolButtonVisible(button));
    EXPECT_FALSE(spacer->isVisible());
    // Cleared so that later tests do not see a pointer to the destroyed stack item.
    ConnectedLocationNode = nullptr;
}
