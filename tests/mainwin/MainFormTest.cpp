/*
 * Tests the main window's behaviour against recording neighbour services, a test clock and a
 * message box recorder, without a running panel network. The texts tests write the language
 * setting beside the program and then build a fresh form, so each form takes the language chosen
 * at that moment. The fixture tests cover several areas: the warning and reminder queue and the
 * messages pane, the reconnect offer, the busy check, the deferred job dialog, status glyphs,
 * splash routing and exception reporting. They also cover preferences, which are written by one
 * form and read back by another, and the shell interface the explorer uses. Globals that outlive a
 * form, such as the location nodes and the job dialog pointer, are reset before each test ends.
 */
#include "mainwin/MainForm.h"

#include "widgets/JobDialog.h"
#include "services/SiteTreeNodes.h"
#include "services/SplashServices.h"
#include "texts/LangStrings.h"
#include "widgets/Launcher.h"
#include "widgets/Navigator.h"
#include "widgets/ProgramLanguage.h"
#include "platform/vcl/AppExceptions.h"
#include "platform/vcl/AppPaths.h"
#include "platform/vcl/Clock.h"
#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/MessageBoxTexts.h"
#include "platform/vcl/Registry.h"
#include "platform/vcl/Timer.h"
#include "support/QtPrinters.h"
#include "support/RecordingNeighbours.h"
#include "support/StringFile.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QSettings>
#include <QStatusBar>
#include <QTabWidget>
#include <QPlainTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// Truncates the file so no earlier value survives, and writes a Language section with one Value
// key. ASSERT_TRUE returns from this void helper on failure, so nothing is written to a file that
// failed to open.
void WriteLanguageFile(const QByteArray& value)
{
    QFile file(vcl::WritableFileBesideProgram("qv_language.ini"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("[Language]\r\nValue=" + value + "\r\n");
}

// The text a control shows: a menu's title, an item's or button's caption, a label, a tab.
QString CaptionOf(const TQVMainForm& form, const QString& name)
{
    // Lookups run in a fixed order and the first hit wins, so a name shared by a menu and an
    // action reads as the menu title. The last branch treats any other widget as a tab of
    // RzPageControl2; a widget outside that control gives index -1, and tabText returns an empty
    // string for it.
    if (QMenu* menu = form.Menu(name))
        return menu->title();
    if (QAction* action = form.Item(name))
        return action->text();
    if (auto* button = form.findChild<QAbstractButton*>(name))
        return button->text();
    if (auto* label = form.findChild<QLabel*>(name))
        return label->text();
    if (auto* box = form.findChild<QGroupBox*>(name))
        return box->title();
    if (QWidget* page = form.findChild<QWidget*>(name))
        return form.RzPageControl2->tabText(form.RzPageControl2->indexOf(page));
    // The marker names the control, so a missing name fails the comparison with a readable message
    // instead of dereferencing null.
    return "<no control " + name + ">";
}

// Checks widgets before actions, because tool buttons carry their own tooltips while menu items
// only have actions.
QString HintOf(const TQVMainForm& form, const QString& name)
{
    if (QWidget* widget = form.findChild<QWidget*>(name))
        return widget->toolTip();
    if (QAction* action = form.Item(name))
        return action->toolTip();
    return "<no control " + name + ">";
}

// Members are constructed in declaration order, so the clock, the neighbour services and the box
// recorder exist before the form is built and are destroyed after it.
struct MainFormTest : ::testing::Test {
    vcl::TestClock clock;
    NeighbourScope neighbours;
    vcl::MessageBoxRecorder boxes;
    TQVMainForm form;

    QStringList PaneLines() const
    {
        // QString::split on an empty text yields one empty string, so an empty pane is mapped to
        // an empty list to compare against {}.
        const QString text = form.RawDataMemo->toPlainText();
        return text.isEmpty() ? QStringList() : text.split('\n');
    }
    QStringList Waiting() const
    {
        QStringList list;
        // Only the first WarningCount entries of WarningList are live; later slots may hold stale
        // text.
        for (int i = 0; i < form.WarningCount; ++i)
            list << form.WarningList[i];
        return list;
    }
};

} // namespace

// The three file values map to a string offset and a string file: 0 gives 0 and English, 2 gives
// 10000 and French, 3 gives 15000 and German. Every caption and hint is rebuilt from the string
// ids the form is expected to use.
TEST(MainFormTexts, EveryCaptionAndHintComesFromTheStringFileOfTheLanguage)
{
    struct Language {
        QByteArray fileValue;
        int offset;
        QString file;
    };
    for (const Language& language :
        { Language { "0", 0, "en" }, Language { "2", 10000, "fr" }, Language { "3", 15000, "de" } }) {
        // Tags each failure with the language code, because every expectation below runs once per
        // language.
        SCOPED_TRACE(language.file.toStdString());
        WriteLanguageFile(language.fileValue);
        TQVMainForm form;
        // LanguageOffset is global and is set while the form is being built from the file just
        // written.
        EXPECT_EQ(LanguageOffset, language.offset);
        const QHash<int, QString> s = StringFile(language.file);
        ASSERT_FALSE(s.isEmpty());
        // An absent id yields a marker naming it, so a missing string fails with its number rather
        // than as an empty caption.
        auto t = [&](int id) { return s.value(id, "<missing " + QString::number(id) + ">"); };

        // Some captions are composed from several strings. For example, SystemBackup1 is string
        // 802 followed by "...", and ViewColInOutTime1 is string 2570, a blank and string 1752.
        const std::vector<std::pair<QString, QString>> captions = {
            { "File1", t(800) },
            { "SystemBackup1", t(802) + "..." },
            { "Exit1", t(804) },
            { "Preferences1", t(4014) + "..." },
            { "SendUsersChanges1", t(824) },
            { "btnSendChanges", t(824) },
            { "btnSendFull", t(825) },
            { "Toolbars1", t(830) },
            { "About1", t(835) },
            { "Operator1", t(4133) },
            { "NewOperator1", t(4134) + "..." },
            { "View1", t(900) },
            { "Details1", t(904) },
            { "Reader2", t(907) },
            { "Group2", t(908) },
            { "NewConnection2", t(4492) },
            { "forgiveAPB", t(915) },
            { "Range9", t(917) },
            { "BadgeRange11", t(917) },
            { "explorerSend", t(1702) },
            { "TSTrans", t(950) },
            { "TransactionsViewMenu", t(950) },
            { "Filter2", t(952) + "..." },
            { "ArcNewAppend1", t(332) + "/" + t(4432) + "..." },
            { "ArcDelete2", t(933) + "..." },
            { "PackUserDatabase1", t(967) },
            { "Edit3", t(969) },
            { "ByInOut2", t(4081) + t(2570) },
            { "ByFirstName1", t(4948) },
            { "ViewColInOutTime1", t(2570) + " " + t(1752) },
            { "ViewColShowAll", t(387) },
            { "SeletedUsers3", t(4478) },
            { "BadgeSelectedUsers5", t(4478) },
            { "ImportData1", t(4607) },
            { "NetworkMessagesMenu", t(4618) },
            { "TSDebug", t(4561) },
            { "btnClearDebug", t(1884) },
            { "UserTransactions2", t(918) + " " + t(950) },
            { "ShowAllVideoClipsStartingfromSelectedTransaction1", t(4738) },
            { "btnLockdown", t(4768) },
            { "btnDoorStatus", t(4765) },
            { "btnSendHolidays", t(1802) },
            { "RzStatusPane1", "" },
            { "RzStatusPane3", t(1510) },
            { "RzLabelTreeViewCap", " " + t(1615) },
            { "RzLabelListViewCap", " " + t(162) },
            { "lblEventReaderLocation", t(2443) },
            { "grpBxDetails", t(4098) },
            { "FindRdrs1", t(972) },
            { "SearchRdrs2", t(4944) },
        };
        // Each pair's control name is streamed with its failure, so one wrong caption does not
        // hide the rest.
        for (const auto& [name, expected] : captions)
            EXPECT_EQ(CaptionOf(form, name), expected) << name.toStdString();
        // Explorer > New > Reader(s): the two ways of finding readers read differently.
        EXPECT_NE(CaptionOf(form, "FindRdrs1"), CaptionOf(form, "SearchRdrs1"));
        // The message boxes and Qt's own dialogs speak the language too.
        EXPECT_EQ(vcl::BuildMessageBox("text", vcl::MsgKind::Confirmation, vcl::mbYesNo)->windowTitle(), t(4978));
        EXPECT_EQ(vcl::BuildMessageBox("text", vcl::MsgKind::Warning, vcl::mbOK)->windowTitle(), t(4270));
        // Qt's own Cancel text is translated only for a non-English language; with offset 0 it
        // stays untranslated.
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), language.offset ? t(1651) : "Cancel");

        // Hints are read as tooltips through HintOf, so a widget and an action of the same name
        // resolve to the widget.
        const std::vector<std::pair<QString, QString>> hints = {
            { "btnSendFull", t(825) },
            { "ToolButton6", t(905) },
            { "btnWhosIn", t(2551) },
            { "ImportData1", t(4608) },
            { "btnPlayManyClips", t(4738) },
            { "btnLockdown", t(4752) },
            { "btnDoorStatus", t(4766) },
            { "btnSendHolidays", t(3101) },
            { "btnReminder", t(4269) },
            { "btnWarning", t(4270) },
            { "SmallIconButton", t(1614) },
            { "btnEraseTrans", t(2451).section('|', 0, 0).trimmed() },
            { "btnFilter", t(2452).section('|', 0, 0).trimmed() },
            { "btnUsersDelete", t(933) + " " + t(4478) },
        };
        for (const auto& [name, expected] : hints)
            EXPECT_EQ(HintOf(form, name), expected) << name.toStdString();
        EXPECT_EQ(form.findChild<QWidget*>("btnFilter")->statusTip(), t(2452).section('|', 1).trimmed());

        // Navigator buttons take their hints per button kind, and each navigator uses a different
        // string.
        EXPECT_EQ(form.RzUsersDBNavigator1->Hint(TNavigator::nbRefresh), t(1804));
        EXPECT_EQ(form.RzDBHolidayNav->Hint(TNavigator::nbCancel), t(3076));
        EXPECT_EQ(form.DBNavigator1->Hint(TNavigator::nbLast), t(2458));
        EXPECT_TRUE(form.RzVersionInfoStatus1->text().startsWith(t(12)));
        EXPECT_EQ(form.cBoxTransSel->itemText(0), t(4201));
        // The same field gets a different label depending on the table: in AdsTransView the
        // USERNAME label joins strings 421 and 390 with " - ", while in ApllTrans it is string 421
        // alone.
        EXPECT_EQ(form.FieldDisplayLabel("AdsTransView", "USERNAME"), t(421) + " - " + t(390));
        EXPECT_EQ(form.FieldDisplayLabel("ApllTrans", "USERNAME"), t(421));
        EXPECT_EQ(form.FieldDisplayLabel("AplCrdUsr", "USER_6"), t(2570));
    }
    // Restores English for the tests that follow, because the offset and the applied program
    // language are global and outlive the forms built here.
    LanguageOffset = 0;
    ApplyProgramLanguage(0);
}

// Each value, whether out of range, negative or not a number, must leave the offset at 0.
TEST(MainFormTexts, LanguageOutsideTheSevenFallsBackToEnglish)
{
    for (const QByteArray value : { "9", "-1", "abc" }) {
        WriteLanguageFile(value);
        TQVMainForm form;
        EXPECT_EQ(LanguageOffset, 0) << value.toStdString();
    }
}

TEST_F(MainFormTest, StartsWithNoRightsAndItsTimersDisabledAtTheirIntervals)
{
    // Every privilege field starts at PrivNone, so nothing is allowed before a login grants
    // rights.
    for (int right : { form.TransPriv, form.UserPriv, form.ExpPriv, form.AdminPriv, form.MiscPriv })
        EXPECT_EQ(right, PrivNone);
    // Each timer is paired with its expected interval in milliseconds. All of them are created
    // disabled and are started only by the code that needs them.
    const std::vector<std::pair<vcl::TTimer*, int>> timers = { { form.Timer1, 40 }, { form.tmrUpdateRdrState, 500 },
        { form.tmrReconnect, 1000 }, { form.tmrDisconnect, 50 }, { form.tmrConnectLast, 1000 }, { form.tmrDebug, 250 },
        { form.tmrJobShow, 200 }, { form.videoSequenceTmr, 500 }, { form.tmrHIKDVRPlay, 1000 } };
    for (const auto& [timer, interval] : timers) {
        EXPECT_FALSE(timer->Enabled()) << timer->objectName().toStdString();
        EXPECT_EQ(timer->Interval(), interval) << timer->objectName().toStdString();
    }
    // Both slot tables hold 100 entries, and the last reconnect slot must already be marked free.
    EXPECT_EQ(form.ConnectionSlots.size(), 100u);
    EXPECT_EQ(form.ReconnectSlots.size(), 100u);
    EXPECT_TRUE(form.ReconnectSlots[99].Free);
    EXPECT_FALSE(ToolButtonVisible(form.btnWarning));
    EXPECT_FALSE(ToolButtonVisible(form.btnReminder));
    // The global QVMainForm points at the form most recently built, which here is the fixture's.
    EXPECT_EQ(QVMainForm, &form);
}

TEST_F(MainFormTest, WarningsRemindersAndThePaneFollowTheirRules)
{
    struct Case {
        const char* what;
        bool showWarnings;
        // A step's first two characters are a prefix that mid(2) strips, so "W: A  " adds the
        // warning " A  ".
        QStringList steps;   // "W:text" warning, "R:text" reminder, "read" warning button, "readR" reminder button
        QStringList waiting;
        QStringList pane;    // newest first
        QStringList boxes;
        bool warningButton;
        bool reminderButton;
    };
    // Traced cases. "blanks around" shows that " A  " counts as the already waiting "A". "read as
    // a stack" adds A and B, drops the second B, and then shows B before A. A warning repeated
    // after all were read is queued and written again, while a reminder repeated after being read
    // is not written again but shows its button once more.
    const std::vector<Case> cases = {
        { "switched off", false, { "W:A", "R:B" }, {}, {}, {}, false, false },
        { "same warning twice", true, { "W:A", "W:A" }, { "A" }, { "A" }, {}, true, false },
        { "blanks around", true, { "W:A", "W: A  " }, { "A" }, { "A" }, {}, true, false },
        { "letter case differs", true, { "W:A", "W:a" }, { "A", "a" }, { "a", "A" }, {}, true, false },
        { "read as a stack", true, { "W:A", "W:B", "W:B", "read", "read" }, {}, { "B", "A" }, { "B", "A" }, false,
            false },
        { "button pressed with nothing waiting", true, { "W:A", "read", "read" }, {}, { "A" }, { "A" }, false, false },
        { "same again after all were read", true, { "W:A", "read", "W:A" }, { "A" }, { "A", "A" }, { "A" }, true,
            false },
        { "same reminder again", true, { "R:x", "R:x", "readR", "R:x" }, {}, { "x" }, { "x" }, false, true },
        { "new reminder", true, { "R:x", "R:y" }, {}, { "y", "x" }, {}, false, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own recorder and form, so queue contents, button states and recorded
        // boxes never carry over from the previous case.
        vcl::MessageBoxRecorder recorder;
        TQVMainForm f;
        // The pane records lines only while ShowNetMessages is on; the case's own switch decides
        // whether warnings and reminders are taken at all.
        f.ShowNetMessages = true;
        f.ShowWarningsReminders = c.showWarnings;
        for (const QString& step : c.steps) {
            if (step == "read")
                f.btnWarningClick();
            else if (step == "readR")
                f.btnReminderClick();
            else
                f.AddWarning(step.mid(2), step.startsWith("R:"));
        }
        QStringList waiting;
        for (int i = 0; i < f.WarningCount; ++i)
            waiting << f.WarningList[i];
        EXPECT_EQ(waiting, c.waiting);
        const QString pane = f.RawDataMemo->toPlainText();
        EXPECT_EQ(pane.isEmpty() ? QStringList() : pane.split('\n'), c.pane);
        EXPECT_EQ(recorder.Texts(), c.boxes);
        EXPECT_EQ(ToolButtonVisible(f.btnWarning), c.warningButton);
        EXPECT_EQ(ToolButtonVisible(f.btnReminder), c.reminderButton);
    }
}

// The queue holds MaxWaitingWarnings entries, while the pane is limited only by its own line cap.
// Index 98 holding "warning 99" shows that the 100th warning is the one left out of the queue, not
// the oldest.
TEST_F(MainFormTest, AHundredWarningsKeepNinetyNineAndThePaneKeepsAll)
{
    form.ShowNetMessages = true;
    for (int i = 1; i <= 100; ++i)
        form.AddWarning(QString("warning %1").arg(i), false);
    EXPECT_EQ(form.WarningCount, MaxWaitingWarnings);
    EXPECT_EQ(form.WarningList[98], "warning 99");
    EXPECT_EQ(PaneLines().size(), 100);
    EXPECT_EQ(PaneLines().first(), "warning 100");

    // With ShowNetMessages off, AddNetMessage writes nothing, so the newest line is still warning
    // 100.
    form.ShowNetMessages = false;
    form.AddNetMessage("not shown");
    EXPECT_EQ(PaneLines().first(), "warning 100");
}

// With MessagesPaneMaxLines + 3 messages, the three oldest ones ("1" to "3") are trimmed. The
// newest is on top and "4" is at the bottom.
TEST_F(MainFormTest, MessagesPaneKeepsTheNewestLinesOnly)
{
    form.ShowNetMessages = true;
    for (int i = 1; i <= TQVMainForm::MessagesPaneMaxLines + 3; ++i)
        form.AddNetMessage(QString::number(i));
    const QStringList lines = PaneLines();
    ASSERT_EQ(lines.size(), TQVMainForm::MessagesPaneMaxLines);
    EXPECT_EQ(lines.first(), QString::number(TQVMainForm::MessagesPaneMaxLines + 3));
    EXPECT_EQ(lines.last(), "4");
}

TEST_F(MainFormTest, LostConnectionWarningOffersToReconnectTheLastLocation)
{
    // Two distinct items with the same text let the checks tell the tree's location node from the
    // previously connected node by pointer.
    QTreeWidgetItem northGate(QStringList { "North Gate" });
    QTreeWidgetItem connected(QStringList { "North Gate" });
    struct Case {
        const char* what;
        int answer;
        bool inTree;
        bool wasConnected;
        QStringList explorerCalls;
        bool timersArmed;
    };
    // Answering yes disconnects the old connection only if one exists, and arms the reconnect only
    // if the location is still in the explorer's tree. Answering no leaves the connection
    // untouched and arms nothing.
    const std::vector<Case> cases = {
        { "yes, location in the tree, still connected", vcl::mrYes, true, true, { "DisconnectLocation 0" }, true },
        { "yes, location in the tree, nothing connected", vcl::mrYes, true, false, {}, true },
        { "yes, location gone from the tree", vcl::mrYes, false, false, {}, false },
        { "no", vcl::mrNo, true, true, {}, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NeighbourScope n;
        vcl::MessageBoxRecorder recorder;
        TQVMainForm f;
        if (c.inTree)
            n.explorer.locations["North Gate"] = &northGate;
        // ConnectedLocationNode and SelectedLocationNode are globals, set here before each case
        // and cleared after it, so no case sees another case's nodes.
        ConnectedLocationNode = c.wasConnected ? &connected : nullptr;
        SelectedLocationNode = nullptr;
        f.LastLocation = "North Gate";
        // String 4106 is the lost-connection warning. Reading it shows a box with string 4129
        // appended, which holds the reconnect question.
        f.AddWarning(LoadLangString(4106), false);
        recorder.Answer(c.answer);
        f.btnWarningClick();

        ASSERT_EQ(recorder.Shown().size(), 1u);
        EXPECT_EQ(recorder.Shown()[0].text, LoadLangString(4106) + LoadLangString(4129));
        EXPECT_EQ(n.explorer.calls, c.explorerCalls);
        EXPECT_EQ(f.Timer1->Enabled(), c.timersArmed);
        EXPECT_EQ(f.tmrConnectLast->Enabled(), c.timersArmed);
        EXPECT_EQ(f.ConnectLastPending, c.timersArmed);
        // A yes clears the connected node and any explorer location filter, and selects the tree
        // node when one was found.
        if (c.answer == vcl::mrYes) {
            EXPECT_EQ(ConnectedLocationNode, nullptr);
            EXPECT_EQ(SelectedLocationNode, c.inTree ? &northGate : nullptr);
            EXPECT_TRUE(n.explorer.locationFilter.isEmpty());
        } else {
            EXPECT_EQ(ConnectedLocationNode, &connected);
        }
        ConnectedLocationNode = nullptr;
        SelectedLocationNode = nullptr;
    }
}

// Each case builds fresh neighbour services and a fresh form, then switches on one condition.
// Password and holiday sends count as busy only together with their dialog or page. The panel
// holidays, TQ and LPX dialogs are busy just by being open. Unattended mode alone does not make
// the form busy.
TEST_F(MainFormTest, IsCommIdleFollowsEachOfItsConditions)
{
    struct Case {
        const char* what;
        std::function<void(NeighbourScope&, TQVMainForm&)> arrange;
        bool idle;
    };
    const std::vector<Case> cases = {
        { "nothing runs", [](auto&, auto&) {}, true },
        { "login job", [](auto& n, auto&) { n.explorer.running = { ReaderJob::Login }; }, false },
        { "search job", [](auto& n, auto&) { n.explorer.running = { ReaderJob::Search }; }, false },
        { "find job", [](auto& n, auto&) { n.explorer.running = { ReaderJob::Find }; }, false },
        { "configuration backup", [](auto& n, auto&) { n.explorer.running = { ReaderJob::ConfigBackup }; }, false },
        { "restore", [](auto& n, auto&) { n.explorer.running = { ReaderJob::Restore }; }, false },
        { "card send", [](auto& n, auto&) { n.cards.cardSend = true; }, false },
        { "in/out refresh", [](auto& n, auto&) { n.cards.inOut = true; }, false },
        { "only a time-zone send", [](auto& n, auto&) { n.cards.timeZoneSend = true; }, false },
        { "password send", [](auto& n, auto&) { n.OpenDialog(ReplyDialog::NetworkPassword); n.config.passwordSend = true; }, false },
        { "password dialog open, no send", [](auto& n, auto&) { n.OpenDialog(ReplyDialog::NetworkPassword); }, true },
        { "password timer without the dialog", [](auto& n, auto&) { n.config.passwordSend = true; }, true },
        { "holiday send", [](auto& n, auto& f) { f.HolidaysPageOn = true; n.cards.holidaySend = true; }, false },
        { "holidays page on, no send", [](auto&, auto& f) { f.HolidaysPageOn = true; }, true },
        { "panel holidays dialog", [](auto& n, auto&) { n.OpenDialog(ReplyDialog::PanelHolidays); }, false },
        { "bulk operation", [](auto&, auto& f) { f.BulkOperationBusy = true; }, false },
        { "job step", [](auto&, auto& f) { f.JobStepBusy = true; }, false },
        { "QT properties", [](auto& n, auto&) { n.OpenDialog(ReplyDialog::PanelTq); }, false },
        { "LPX properties", [](auto& n, auto&) { n.OpenDialog(ReplyDialog::PanelLpx); }, false },
        { "unattended", [](auto&, auto& f) { f.Unattended = true; }, true },
    };
    for (const Case& c : cases) {
        NeighbourScope n;
        TQVMainForm f;
        c.arrange(n, f);
        EXPECT_EQ(f.IsCommIdle(), c.idle) << c.what;
    }
    // With none of the other parts present nothing of theirs can run.
    Neighbours = TNeighbourServices();
    EXPECT_TRUE(form.IsCommIdle());
}

TEST_F(MainFormTest, JobDialogShowsOnTheNextTickAndNeverWhileUnattended)
{
    // The global frmTagUpdateWait must point at the dialog for StartJobDialog to show it, and it
    // is cleared before the dialog is destroyed at the end of the test.
    TfrmTagUpdateWait dialog(&form, &form);
    frmTagUpdateWait = &dialog;
    form.StartJobDialog();
    EXPECT_FALSE(dialog.isVisible()) << "not before the caller returns";
    // tmrJobShow runs at 200 ms, so advancing the test clock by exactly that interval fires it
    // once and shows the dialog.
    clock.Advance(200);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.isVisible() && form.IsCommIdle(), true) << "the job dialog alone keeps nothing busy";
    EXPECT_FALSE(form.tmrJobShow->Enabled());
    // While the job runs the window takes no commands and its connection pane blinks.
    EXPECT_FALSE(form.centralWidget()->isEnabled());
    EXPECT_FALSE(form.menuBar()->isEnabled());
    EXPECT_TRUE(dialog.isEnabled());
    // After another 500 ms the connection-state pane has toggled to a transparent style; closing
    // the dialog stops the blinking and clears the style.
    clock.Advance(500);
    EXPECT_TRUE(form.RzStatusPane3->styleSheet().contains("transparent"));
    dialog.close();
    EXPECT_TRUE(form.centralWidget()->isEnabled());
    EXPECT_FALSE(form.StatusPaneBlinking);
    EXPECT_TRUE(form.RzStatusPane3->styleSheet().isEmpty());

    // In unattended mode the dialog never appears and the show timer is not left running. The
    // dialog still collects status lines for ShowJobStatus.
    form.Unattended = true;
    form.StartJobDialog();
    clock.Advance(1000);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(form.tmrJobShow->Enabled());
    ShowJobStatus(&dialog, "working");
    EXPECT_EQ(dialog.DetailLines(), QStringList { "working" });
    frmTagUpdateWait = nullptr;
}

TEST_F(MainFormTest, StatusGlyphsShowConnectionAndLogin)
{
    QTreeWidgetItem location(QStringList { "Main" });
    struct Case {
        QTreeWidgetItem* connected;
        bool loggedIn;
        int connect;
        int login;
    };
    // Traced cases: connected and logged in gives glyphs 2 and 4; connected but not logged in
    // gives 2 and 5. With no connected node the login glyph is 5 even though LocationLoggedIn is
    // true.
    for (const Case& c : { Case { &location, true, 2, 4 }, Case { &location, false, 2, 5 }, Case { nullptr, true, 3, 5 } }) {
        ConnectedLocationNode = c.connected;
        form.LocationLoggedIn = c.loggedIn;
        form.RefreshStatusGlyphs();
        EXPECT_EQ(TQVMainForm::GlyphImage(form.RzGSConnect), c.connect);
        EXPECT_EQ(TQVMainForm::GlyphImage(form.RzGSLogIn), c.login);
    }
    ConnectedLocationNode = nullptr;
}

TEST_F(MainFormTest, SplashStatusGoesToTheSplashOrTheVisibleJobDialog)
{
    // Records the lines the splash is asked to show, and is plugged into the global neighbour
    // services.
    struct RecordingSplash : SplashServices {
        QStringList lines;
        void ShowStatus(const QString& text) override { lines << text; }
    } splash;
    Neighbours.Splash = &splash;
    form.ShowSplashStatus("Opening tables");
    // String 279 is appended to every splash status line.
    EXPECT_EQ(splash.lines, QStringList { "Opening tables" + LoadLangString(279) });

    TfrmTagUpdateWait dialog(&form, &form);
    frmTagUpdateWait = &dialog;
    // A dialog that exists but is hidden receives nothing; once it is shown, status goes to the
    // dialog instead of the splash, which keeps its single line.
    form.ShowSplashStatus("Hidden dialog");
    EXPECT_TRUE(dialog.DetailLines().isEmpty());
    dialog.ShowModal();
    form.ShowSplashStatus("Upgrading");
    EXPECT_EQ(dialog.DetailLines(), QStringList { "Upgrading" + LoadLangString(279) });
    EXPECT_EQ(splash.lines.size(), 1);
    dialog.close();
    frmTagUpdateWait = nullptr;
}

TEST_F(MainFormTest, TaskBarFlashesOnlyWhenMinimisedOrInactive)
{
    int flashes = 0;
    // Replaces the platform flash with a counter, so each flash the form decides on is counted.
    form.TaskBarAlert = [&](QWidget*) { ++flashes; };
    form.show();
    form.activateWindow();
    QGuiApplication::processEvents();
    // Activation is not guaranteed under a headless or offscreen platform, so the no-flash check
    // runs only when the application did become active.
    if (QGuiApplication::applicationState() == Qt::ApplicationActive) {
        form.FlashTaskBar();
        EXPECT_EQ(flashes, 0);
    }
    form.showMinimized();
    form.FlashTaskBar();
    EXPECT_EQ(flashes, 1);
}

TEST_F(MainFormTest, UncaughtExceptionsAreReportedNotDropped)
{
    form.ShowNetMessages = true;
    // One uncaught exception reaches the box, the activity log and the pane, each with the
    // exception's text.
    vcl::Application::HandleException(&form, std::runtime_error("Table CARDUS2 is locked"));
    EXPECT_EQ(boxes.Texts(), QStringList { "Table CARDUS2 is locked" });
    EXPECT_EQ(neighbours.activityLog.lines, QStringList { "Table CARDUS2 is locked" });
    EXPECT_EQ(PaneLines(), QStringList { "Table CARDUS2 is locked" });

    // In unattended mode the exception is still written to the activity log, but no box is shown.
    form.Unattended = true;
    form.ApplicationEvents1Exception(&form, std::runtime_error("again"));
    EXPECT_EQ(boxes.Texts().size(), 1) << "no box while the program acts by itself";
    EXPECT_EQ(neighbours.activityLog.lines.size(), 2);
}

TEST_F(MainFormTest, F1OpensTheManualFromTheProgramFolder)
{
    QStringList opened;
    // Routes launches to a recorder, and resets it before the checks so a failing expectation
    // cannot leave it set for later tests.
    TLauncher::Recorder() = [&](const QString& path) { opened << path; };
    // F2 must open nothing; only F1 launches, and it opens the manual file in ProgramFolder.
    QKeyEvent other(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
    form.FormKeyDown(&other);
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    form.FormKeyDown(&f1);
    TLauncher::Recorder() = nullptr;
    EXPECT_EQ(opened, QStringList { form.ProgramFolder + "TALVEX 5_2_MANUAL.pdf" });
    EXPECT_FALSE(form.Item("testRestAPI")->isVisible());
}

TEST_F(MainFormTest, PreferencesFollowTheControlsBothWays)
{
    // The stored user-view location and in/out filter come from the card services' view state, not
    // from the form.
    neighbours.cards.view.Location = "Main";
    neighbours.cards.view.FilterInOutOn = true;
    form.Item("Toolbars1")->setChecked(false);
    form.Item("ViewColMI")->setChecked(false);
    form.Item("ShowUserPicture1")->setChecked(false);
    form.SelectedLocation = "Users";
    form.RzPageControl2->setCurrentWidget(form.TSDebug);
    // Unchecked items are written as "0" and the in/out filter as "1". With TSDebug as the current
    // tab, lastMessagePane becomes "1".
    form.WriteRegistryPreferences();

    // Reads the native user-scope settings the registry wrapper writes to, so the stored text is
    // checked directly.
    QSettings raw(QSettings::NativeFormat, QSettings::UserScope, "Halvorine", "Talvex");
    EXPECT_EQ(raw.value("Visibility/ToolBar").toString(), "0");
    EXPECT_EQ(raw.value("Visibility/ViewColMI").toString(), "0");
    EXPECT_EQ(raw.value("Visibility/viewPictureOn").toString(), "0");
    EXPECT_EQ(raw.value("Visibility/lastListView").toString(), "Users");
    EXPECT_EQ(raw.value("Visibility/lastUserViewLocation").toString(), "Main");
    EXPECT_EQ(raw.value("Visibility/lastUserViewFilterInOutOn").toString(), "1");
    EXPECT_EQ(raw.value("Preferences/lastMessagePane").toString(), "1");

    // A second neighbour scope and a second form read what the first wrote. ViewColMI1 follows
    // ViewColMI, ViewColCard1 keeps its checked state, and the stored location reaches the card
    // view of the scope now in use.
    NeighbourScope other;
    // The last location is read from the Com section; it is written here directly, not by
    // WriteRegistryPreferences.
    vcl::Registry::WriteString("Com", "lastLocation", "North Gate");
    TQVMainForm next;
    next.ReadRegistryPreferences();
    EXPECT_FALSE(next.Item("Toolbars1")->isChecked());
    EXPECT_TRUE(next.MainToolBar->isHidden());
    EXPECT_FALSE(next.Item("ViewColMI")->isChecked());
    EXPECT_FALSE(next.Item("ViewColMI1")->isChecked());
    EXPECT_TRUE(next.Item("ViewColCard1")->isChecked());
    EXPECT_EQ(next.RzPageControl2->currentWidget(), next.TSDebug);
    EXPECT_EQ(next.LastLocation, "North Gate");
    EXPECT_EQ(other.cards.view.Location, "Main");
}

TEST_F(MainFormTest, TheExplorersShellReachesTheNamedControls)
{
    // The explorer sees the form only through MainShell, so every call below goes through that
    // interface.
    MainShell& shell = form;
    EXPECT_EQ(&shell.RunState(), static_cast<TMainFormState*>(&form));
    EXPECT_EQ(shell.SiteTree(), form.QVTreeView);

    const std::pair<StatusPane, QLabel*> panes[] = { { StatusPane::ConnectionKind, form.RzStatusPane1 },
        { StatusPane::ConnectionDetail, form.RzStatusPane2 },
        { StatusPane::ConnectionState, form.RzStatusPane3 } };
    for (const auto& [pane, label] : panes) {
        shell.SetStatusPaneText(pane, label->objectName());
        EXPECT_EQ(label->text(), label->objectName());
    }

    // A menu item by its action, a sub-menu by its menu; an unknown name changes nothing.
    shell.SetMenuItemEnabled("Backup1", false);
    shell.SetMenuItemEnabled("Forgive1", false);
    shell.SetMenuItemEnabled("NoSuchItem", false);
    EXPECT_FALSE(form.Item("Backup1")->isEnabled());
    EXPECT_FALSE(form.Menu("Forgive1")->menuAction()->isEnabled());
    EXPECT_TRUE(form.Item("Backup2")->isEnabled());

    // A tool button and the spacer beside the door and lockdown buttons, both through their tool-bar actions.
    QWidget* spacer = form.findChild<QWidget*>("RzSpacer20");
    QAction* spacerAction = nullptr;
    for (QAction* action : form.MainToolBar->actions())
        if (form.MainToolBar->widgetForAction(action) == spacer)
            spacerAction = action;
    ASSERT_TRUE(spacerAction);
    auto* lockdown = form.findChild<QToolButton*>("btnLockdown");
    for (const bool shown : { false, true }) {
        shell.SetToolBarItemShown("RzSpacer20", shown);
        shell.SetToolBarItemShown("btnLockdown", shown);
        EXPECT_EQ(spacerAction->isVisible(), shown);
        EXPECT_EQ(ToolButtonVisible(lockdown), shown);
    }

    shell.SetLockdownButtonText("Lockdown 2 ON", "Lockdown Level 2 is ON");
    shell.SetLockdownButtonHighlighted(true);
    EXPECT_EQ(lockdown->text(), "Lockdown 2 ON");
    EXPECT_EQ(lockdown->toolTip(), "Lockdown Level 2 is ON");
    // Highlighting copies the palette's Highlight colour into the lockdown button's Button role,
    // and turning it off restores the form's Button colour.
    EXPECT_EQ(lockdown->palette().color(QPalette::Button), lockdown->palette().color(QPalette::Highlight));
    shell.SetLockdownButtonHighlighted(false);
    EXPECT_EQ(lockdown->palette().color(QPalette::Button), form.palette().color(QPalette::Button));

    // Arguments are the value and then the maximum: 3 of 7.
    shell.SetJobProgress(3, 7);
    EXPECT_EQ(form.jobProgress->maximum(), 7);
    EXPECT_EQ(form.jobProgress->value(), 3);
    // The message pump is Timer1, so running it enables that timer and stopping it disables it.
    shell.SetMessagePumpRunning(true);
    EXPECT_TRUE(form.Timer1->Enabled());
    shell.SetMessagePumpRunning(false);
    EXPECT_FALSE(form.Timer1->Enabled());

    // Remembering the location sets LastLocation and also writes it to the Com section, where a
    // later form reads it.
    shell.RememberLastLocation("North Gate");
    EXPECT_EQ(form.LastLocation, "North Gate");
    EXPECT_EQ(vcl::Registry::ReadString("Com", "lastLocation"), "North Gate");
}
