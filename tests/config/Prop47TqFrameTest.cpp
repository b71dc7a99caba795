// The frame of the Dorvelle 46TQ+ panel dialog against a simulated 46TQ+: the re-request timer, panels
// that stay silent, refuse or answer as another node, the operator's rights, the firmware gates, the checks
// before the first message, the reply counters and the dialogs it opens.
#include "Prop47TqFixture.h"

#include "texts/LangStrings.h"
#include "widgets/SiteImages.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QTest>

namespace tqtest {
namespace {

namespace MT = comm::MessageType;
using Bytes = sim::Bytes;

class Prop47TqFrameTest : public Prop47TqLine { };

// Each way of reaching a refresh, whether a button or a page switch, must send exactly its own
// list of request types and nothing else, and the busy cursor must be up exactly while such
// requests are out.
TEST_F(Prop47TqFrameTest, EveryWayToARefreshSendsItsRequests)
{
    // One row: a trace label, the action on the dialog, and the request types node 7 must receive,
    // in order; an empty list means no request and no busy cursor.
    struct Way {
        const char* what;
        std::function<void(TProp47TqForm&)> run;
        std::vector<int> sent;
    };
    const std::vector<int> status { MT::RequestReaderStatus };
    // The Settings refresh asks for configuration, clock and reader ID in that order; the
    // Configuration refresh below reuses the configuration request and adds inputs and groups.
    const std::vector<int> settings { MT::RequestConfiguration, MT::RequestTimeDate, MT::RequestReaderId };
    const std::vector<int> config { MT::RequestConfiguration, MT::RequestInputConfig, MT::RequestGroupReport };
    const Way ways[] = {
        { "door Refresh", [](TProp47TqForm& f) { f.RefreshDoorBtn->click(); }, status },
        { "door schedule Refresh", [](TProp47TqForm& f) { f.btnRefreshDZD->click(); }, status },
        { "Door Controls page", [](TProp47TqForm& f) { f.PageControl1->setCurrentWidget(f.DoorSheet); }, status },
        { "settings Refresh", [](TProp47TqForm& f) { f.RefreshBtn->click(); }, settings },
        { "Settings page", [](TProp47TqForm& f) { f.PageControl1->setCurrentWidget(f.SettingsSheet); }, settings },
        { "configuration Refresh", [](TProp47TqForm& f) { f.ConfigRefreshBtn->click(); }, config },
        { "Configuration page", [](TProp47TqForm& f) { f.PageControl1->setCurrentWidget(f.ConfigSheet); }, config },
        { "Cards page", [](TProp47TqForm& f) { f.PageControl1->setCurrentWidget(f.CardsSheet); }, {} },
    };
    TProp47TqForm& form = Open();
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        // Signals are blocked so the return to the Utilities page sends no refresh of its own,
        // leaving the action in way.run as the only page change the form sees.
        form.PageControl1->blockSignals(true);
        form.PageControl1->setCurrentWidget(form.UtilSheet);
        form.PageControl1->blockSignals(false);
        // Starting just past a re-request tick gives the action a whole interval before the next
        // tick, so no resend of an older request falls between the mark and the check.
        RunToRespondTick();
        const std::size_t mark = Mark();
        way.run(form);
        // The busy cursor goes up with the click itself, before any reply arrives; the Cards page
        // sends nothing and must leave it down.
        EXPECT_EQ(form.BusyCursorShown(), !way.sent.empty());
        Answered(form);
        // TypesSince counts broadcasts too, so equality also proves the action sent nothing
        // outside its list.
        EXPECT_EQ(TypesSince(mark), way.sent);
        EXPECT_FALSE(form.BusyCursorShown());
    }
}

TEST_F(Prop47TqFrameTest, UnansweredRequestsAreSentAgainOneEach1500MsFirstPendingFirstAndNoneAfterClose)
{
    // A silent panel still records what it receives, so Received counts every send while no report
    // ever clears a pending flag.
    panels.SetSilent(Tq, true);
    // settle is false because Answered would otherwise wait up to 3000 ms for reports that never
    // come.
    TProp47TqForm& form = Open(Tq, false);
    // 1450 ms stays under the 1500 ms re-request interval, so only the three requests of the
    // opening have gone out.
    Run(1450);
    // The Settings Refresh of the opening.
    EXPECT_EQ(TypesSince(0), (std::vector<int> { MT::RequestConfiguration, MT::RequestTimeDate, MT::RequestReaderId }));
    EXPECT_TRUE(form.BusyCursorShown());

    // Nothing is shown of a silent panel; the first pending request of the table goes again, once a tick.
    std::size_t mark = Mark();
    // Two ticks fall within 3000 ms, so exactly two resends appear, both of the reader ID,
    // although it was sent last of the three.
    Run(3000);
    EXPECT_EQ(TypesSince(mark), (std::vector<int> { MT::RequestReaderId, MT::RequestReaderId }));
    EXPECT_EQ(form.IDEdit->text(), "Gate");
    // "1.00" is the form's own starting text, not the 2.23 that node 7 would report.
    EXPECT_EQ(form.SoftwareVersionPanel->text(), "1.00");
    EXPECT_TRUE(form.pnlTime->text().isEmpty());

    // Answered in turn: the reader ID, then the configuration, then the clock.
    panels.SetSilent(Tq, false);
    // Once the panel answers, each tick resends one request and its reply clears that flag, so the
    // flags clear one per tick.
    mark = Mark();
    Run(1500);
    EXPECT_FALSE(form.ReaderIdPending);
    Run(1500);
    EXPECT_FALSE(form.ConfigPending);
    EXPECT_TRUE(form.TimeDatePending);
    // Only two requests in 3000 ms confirms one resend per tick rather than all pending at once.
    EXPECT_EQ(TypesSince(mark), (std::vector<int> { MT::RequestReaderId, MT::RequestConfiguration }));
    EXPECT_TRUE(form.BusyCursorShown()); // one report still due

    // Closing drops what is still out.
    panels.SetSilent(Tq, true);
    form.CloseButton->click();
    EXPECT_FALSE(form.isVisible());
    mark = Mark();
    // 6000 ms spans four ticks; an empty list shows that closing stopped the resends.
    Run(6000);
    EXPECT_TRUE(TypesSince(mark).empty());
    EXPECT_FALSE(form.BusyCursorShown());
}

TEST_F(Prop47TqFrameTest, RefusingPanelOrReportsOfAnotherNodeLeaveMemoryAndShownValuesAsTheyWere)
{
    TProp47TqForm& form = Open();
    // A refusing panel stores nothing it is sent, so its settings must still equal StartMemory
    // after the send.
    panels.SetRefusing(Tq, true);
    form.SettingsEditBtn->click();
    form.LatchTimeEdit->setText("9");
    form.IDEdit->setText("Back Gate");
    // With renameSucceeds false, TqExplorer skips TxSetRdrId, so the panel keeps the name "Gate".
    explorer.renameSucceeds = false;
    form.SettingsSendBtn->click();
    Run(500);
    EXPECT_EQ(configMemory.Memory(Tq).settings, StartMemory().settings);
    // The clock stays at hour 9, not the 10:45 of the fixture's time-date form, so the refused
    // time set changed nothing.
    EXPECT_EQ(panels.ClockOf(Tq).hour, 9);
    // The controls show what the panel reported, not what was typed; the refused rename keeps the name.
    EXPECT_EQ(form.LatchTimeEdit->text(), "5");
    EXPECT_EQ(form.IDEdit->text(), "Gate");
    EXPECT_EQ(form.ReaderName, "Gate");

    // A refused node change keeps the node.
    form.ConfigEditBtn->click();
    form.NodeIDEdit->setText("9");
    form.NodeIDEdit->setModified(true);
    // changeSucceeds false makes the explorer report failure; the dialog must then keep NodeId and
    // put 7 back in the edit.
    explorer.changeSucceeds = false;
    form.ConfigSendBtn->click();
    // The call carries the port, the requested node and the panel's serial number.
    EXPECT_EQ(explorer.calls.last(), QString("ChangeReaderNodeId %1 9 TQ00000007").arg(line.handle));
    EXPECT_EQ(form.NodeId, Tq);
    EXPECT_EQ(form.NodeIDEdit->text(), "7");

    // Reports that name another node are not this panel's.
    panels.SetRefusing(Tq, false);
    // SetAnswerAs makes node 7 reply under node 8's address, so every reply names a node the
    // dialog does not serve.
    panels.SetAnswerAs(Tq, OtherTq);
    configMemory.AddReader(Tq, 1, 300, false);
    form.RefreshBtnClick();
    Run(500);
    EXPECT_EQ(form.LatchTimeEdit->text(), "5");
    // "2.23" is still the value from the opening report of node 7, not node 8's 2.30.
    EXPECT_EQ(form.SoftwareVersionPanel->text(), "2.23");
    // All three flags stay set because no report named node 7.
    EXPECT_TRUE(form.ConfigPending && form.ReaderIdPending && form.TimeDatePending);
}

TEST_F(Prop47TqFrameTest, NodeChangeMovesTheDialogToTheNewNode)
{
    TProp47TqForm& form = Open();
    form.ConfigEditBtn->click();
    form.NodeIDEdit->setText("8");
    // setText does not raise QLineEdit's modified flag (only user edits do), so it is raised by
    // hand for the send to see a node change.
    form.NodeIDEdit->setModified(true);
    form.ConfigSendBtn->click();
    EXPECT_EQ(explorer.calls.last(), QString("ChangeReaderNodeId %1 8 TQ00000007").arg(line.handle));
    // After a successful change, NodeId moves to 8 at once.
    EXPECT_EQ(form.NodeId, OtherTq);
    // Node 8 now answers the dialog.
    form.RefreshBtnClick();
    Run(500);
    // "Yard" and "2.30" come from node 8's own memory, so the refresh went to the new node.
    EXPECT_EQ(form.IDEdit->text(), "Yard");
    EXPECT_EQ(form.SoftwareVersionPanel->text(), "2.30");
}

TEST_F(Prop47TqFrameTest, OperatorRightsHoldForControlsAndHandlers)
{
    struct Case {
        int priv;
        bool settings; // edit and send settings, configuration, door schedule, icon
        bool doors; // the four door commands
    };
    // Three levels: PrivFull allows everything, 1 allows only the door commands, 2 allows neither;
    // the refresh buttons stay enabled at every level.
    for (const Case c : { Case { PrivFull, true, true }, Case { 1, false, true }, Case { 2, false, false } }) {
        SCOPED_TRACE(c.priv);
        main.ExpPriv = c.priv;
        TProp47TqForm& form = Open();
        // BitBtn1 is the icon button, as the icon test at the end shows.
        for (QWidget* control : std::initializer_list<QWidget*> { form.SettingsEditBtn, form.BitBtn1, form.ConfigEditBtn,
                 form.btnEditDZD })
            EXPECT_EQ(control->isEnabled(), c.settings) << control->objectName().toStdString();
        for (QWidget* control : std::initializer_list<QWidget*> { form.OpenDoorBtn, form.UnlockDoorBtn, form.LockDoorBtn,
                 form.NormalDoorBtn })
            EXPECT_EQ(control->isEnabled(), c.doors) << control->objectName().toStdString();
        EXPECT_TRUE(form.RefreshBtn->isEnabled() && form.RefreshDoorBtn->isEnabled());

        // The handlers check too.
        const std::size_t mark = Mark();
        // Calling the click handlers directly gets past the disabled buttons, so this part tests
        // each handler's own rights check.
        boxes.Clear();
        form.UnlockDoorBtnClick();
        form.SettingsSendBtnClick();
        form.ConfigSendBtnClick();
        form.btnSendDZDClick();
        Run(1200);
        // With door rights only, Unlock sends SetDoorMode then a status request; full rights add
        // the settings send (TimeSynch, SetConfiguration, re-request), the configuration send
        // (another pair) and the door-schedule send (SetDoorMode, status).
        std::vector<int> expected;
        if (c.doors)
            expected = { MT::SetDoorMode, MT::RequestReaderStatus };
        if (c.settings)
            expected = { MT::SetDoorMode, MT::RequestReaderStatus, MT::TimeSynch, MT::SetConfiguration,
                MT::RequestConfiguration, MT::SetConfiguration, MT::RequestConfiguration, MT::SetDoorMode,
                MT::RequestReaderStatus };
        EXPECT_EQ(TypesSince(mark), expected);
        // Message 2965 appears once per refused handler: three for the settings-class handlers and
        // one for the door command.
        EXPECT_EQ(boxes.Texts().count(LoadLangString(2965)), (c.settings ? 0 : 3) + (c.doors ? 0 : 1));
        // The holiday dialog opens for everyone, its Send only with full rights.
        cardHolders.send = true;
        form.SettingsChanged = false;
        form.btnPropHol->click();
        EXPECT_EQ(cardHolders.shown.back().SendAllowed, c.settings);
        EXPECT_EQ(form.SettingsChanged, c.settings);
        // Resetting lets the next case's Open build a dialog that reads the new ExpPriv.
        dialog.reset();
    }
}

TEST_F(Prop47TqFrameTest, FirmwareGatesCompareTheVersionAsANumber)
{
    struct Case {
        std::uint16_t firmware;
        const char* shown;
        bool delayGroup; // from 2.20
        bool doorSchedule; // from 2.23
    };
    // 1000 shows as "10.00", which as text would sort below "2.20"; it passes both gates only if
    // the version is compared as a number.
    for (const Case c : { Case { 219, "2.19", false, false }, Case { 220, "2.20", true, false },
             Case { 222, "2.22", true, false }, Case { 223, "2.23", true, true }, Case { 1000, "10.00", true, true } }) {
        SCOPED_TRACE(c.shown);
        // Adding node 7 again replaces its firmware with the case's version.
        panels.AddReader(Tq, { "Gate", "TQ00000007", c.firmware, 0x19 }, StartMemory());
        dialog = std::make_unique<TProp47TqForm>(Links());
        // The exclude-types box, as the Transactions page makes it: hidden until a report allows it.
        auto* excludeTypes = new QGroupBox(dialog->TransSheet);
        // The box starts hidden, so only the dialog's firmware check can make it visible.
        excludeTypes->setVisible(false);
        dialog->grpBxTransExcludeTypes = excludeTypes;
        // The prepared dialog is handed to Open so it is used in place of a fresh one without the
        // box.
        TProp47TqForm& form = Open(Tq, true, std::move(dialog));
        EXPECT_EQ(!excludeTypes->isHidden(), c.doorSchedule);
        EXPECT_EQ(form.SoftwareVersionPanel->text(), c.shown);
        for (QWidget* control : std::initializer_list<QWidget*> { form.chkBxDoorZonDis, form.btnEditDZD, form.btnSendDZD,
                 form.btnRefreshDZD })
            EXPECT_EQ(!control->isHidden(), c.doorSchedule) << control->objectName().toStdString();
        form.btnTimeZones->click();
        // The delay group follows the 2.20 gate, which is lower than the 2.23 door-schedule gate,
        // so cases 220 and 222 tell the two gates apart.
        EXPECT_EQ(sitePane.editors.back().DelayGroupShown, c.delayGroup);
        dialog.reset();
    }
}

TEST_F(Prop47TqFrameTest, EveryFieldIsCheckedBeforeTheFirstMessage)
{
    struct Case {
        const char* what;
        bool settingsPage;
        std::function<void(TProp47TqForm&)> change;
        QString message;
        QLineEdit* TProp47TqForm::*focus;
    };
    // String 4895 takes the lower and upper bound as its two arguments, for example 0 and 30 for
    // the latch.
    const QString range = LoadLangString(4895);
    const Case cases[] = {
        { "latch 31", true, [](TProp47TqForm& f) { f.LatchTimeEdit->setText("31"); }, range.arg(0).arg(30),
            &TProp47TqForm::LatchTimeEdit },
        { "latch not a number", true, [](TProp47TqForm& f) { f.LatchTimeEdit->setText("5s"); }, range.arg(0).arg(30),
            &TProp47TqForm::LatchTimeEdit },
        { "pasted device ID", true, [](TProp47TqForm& f) { f.IDEdit->setText("Gate*2"); }, LoadLangString(274),
            &TProp47TqForm::IDEdit },
        { "hour 24", false, [](TProp47TqForm& f) { f.DialyRAPBHourEdit->setText("24"); }, range.arg(0).arg(23),
            &TProp47TqForm::DialyRAPBHourEdit },
        { "end card 65504", false, [](TProp47TqForm& f) { f.LimUseEndEdit->setText("65504"); },
            range.arg(0).arg(65503), &TProp47TqForm::LimUseEndEdit },
        { "start above end", false, [](TProp47TqForm& f) { f.LimUseStartEdit->setText("200"); }, LoadLangString(4190),
            &TProp47TqForm::LimUseStartEdit },
        { "4001 cards", false,
            [](TProp47TqForm& f) {
                // Cards 1 to 4001 are 4001 cards, one more than a send allows; the start-above-end
                // case gets 200 against the 199 end card of StartMemory.
                f.LimUseStartEdit->setText("1");
                f.LimUseEndEdit->setText("4001");
            },
            LoadLangString(4188), &TProp47TqForm::LimUseStartEdit },
        { "node 0", false,
            [](TProp47TqForm& f) {
                // Nodes 0 and 224 lie just outside the accepted node range, and both give message
                // 2964.
                f.NodeIDEdit->setText("0");
                f.NodeIDEdit->setModified(true);
            },
            LoadLangString(2964), &TProp47TqForm::NodeIDEdit },
        { "node 224", false,
            [](TProp47TqForm& f) {
                f.NodeIDEdit->setText("224");
                f.NodeIDEdit->setModified(true);
            },
            LoadLangString(2964), &TProp47TqForm::NodeIDEdit },
    };
    TProp47TqForm& form = Open();
    // Making the form the active window lets focus changes take effect although it is offscreen.
    QApplication::setActiveWindow(&form);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from freshly reported values, so an edit from the previous case does
        // not carry over.
        form.RefreshBtnClick();
        form.ConfigRefreshBtnClick();
        Answered(form);
        boxes.Clear();
        (c.settingsPage ? form.SettingsEditBtn : form.ConfigEditBtn)->click();
        c.change(form);
        const std::size_t mark = Mark();
        (c.settingsPage ? form.SettingsSendBtn : form.ConfigSendBtn)->click();
        Run(300);
        // Only refresh requests may appear; any Set or TimeSynch would mean a message went out
        // before the field was checked.
        for (int type : TypesSince(mark))
            EXPECT_TRUE(type == MT::RequestConfiguration || type == MT::RequestTimeDate || type == MT::RequestReaderId
                || type == MT::RequestInputConfig || type == MT::RequestGroupReport)
                << "sent " << type;
        EXPECT_EQ(boxes.Texts(), QStringList { c.message });
        // The edit button still reads 1651, so edit mode is still on after the failed check; the
        // next click leaves it.
        EXPECT_EQ((c.settingsPage ? form.SettingsEditBtn : form.ConfigEditBtn)->text(), LoadLangString(1651));
        (c.settingsPage ? form.SettingsEditBtn : form.ConfigEditBtn)->click();
    }
    // 4000 cards are the most a Send takes.
    form.NodeIDEdit->setText("7");
    // Node 7 is put back with the modified flag clear so the node check does not block this send.
    form.NodeIDEdit->setModified(false);
    form.ConfigEditBtn->click();
    form.LimUseStartEdit->setText("1");
    form.LimUseEndEdit->setText("4000");
    form.ConfigSendBtn->click();
    Answered(form);
    // 4000 is 0x0FA0; settings[7], which held 199 in StartMemory, now holds the low byte 0xA0.
    EXPECT_EQ(configMemory.Memory(Tq).settings[7], 4000 & 0xFF);
}

TEST_F(Prop47TqFrameTest, DeviceIdKeysAndTimedAntipassbackExit)
{
    TProp47TqForm& form = Open();
    form.SettingsEditBtn->click();
    form.IDEdit->clear();
    // keyClicks goes through the key handler, unlike setText; letters, digits and a space are all
    // accepted without a message.
    QTest::keyClicks(form.IDEdit, "A1 z");
    EXPECT_TRUE(boxes.Texts().isEmpty());
    // The hyphen is refused: the text stays as it was and message 274 is shown.
    QTest::keyClicks(form.IDEdit, "-");
    EXPECT_EQ(form.IDEdit->text(), "A1 z");
    EXPECT_EQ(boxes.Texts(), QStringList { LoadLangString(274) });

    boxes.Clear();
    form.TapbTimeEdit->setText("31");
    // 31 is over the limit of 30, so the exit check returns false, empties the edit and shows the
    // range with unit 1758.
    EXPECT_FALSE(form.TapbTimeEditExit());
    EXPECT_TRUE(form.TapbTimeEdit->text().isEmpty());
    EXPECT_EQ(boxes.Texts(), QStringList { "0 - 30 " + LoadLangString(1758) });
    form.TapbTimeEdit->setText("30");
    EXPECT_TRUE(form.TapbTimeEditExit());
}

// A report as a panel sends it: [0] PC, [1] node, [2] flags or model, [3] type, then the bytes given.
Bytes Report(std::uint8_t type, std::initializer_list<std::pair<int, std::uint8_t>> at, std::size_t length = 40)
{
    // Bytes not listed stay 0, so every field a test does not set reads as zero.
    Bytes m(length, 0);
    m[0] = 0;
    // Node 7, so the dialog takes the report as its own panel's.
    m[1] = Tq;
    m[2] = 1;
    m[3] = type;
    for (const auto& [i, value] : at)
        m[i] = value;
    return m;
}

TEST_F(Prop47TqFrameTest, ReportsCountDownTheirPagesAndShowWhatTheyCarry)
{
    TProp47TqForm& form = Open();
    // The edits of the Utilities page and the limited-use box of the Cards page, as those pages make them.
    form.SerialNumberEdit = new QLineEdit(&form);
    form.ServiceHoursEdit = new QLineEdit(&form);
    form.LimUseBox = new QGroupBox(&form);
    // The configuration report counts for Settings first, then Configuration, then Utilities.
    form.SettingsRepliesDue = 2;
    form.ConfigRepliesDue = 2;
    form.UtilRepliesDue = 1;
    // The busy cursor is raised by hand, and the one report must lower it again.
    form.SetBusyCursor();
    const Bytes config = Report(MT::ConfigurationReport,
        { { 4, 'T' }, { 5, 'Q' }, { 14, 0x03 }, { 15, 0xE8 }, { 16, 0x00 }, { 17, 0x19 }, { 18, 4 << 3 }, { 19, 0xC5 },
            { 20, 7 << 5 }, { 27, 25 } });
    form.HandleReport(config.data());
    EXPECT_EQ(form.SettingsRepliesDue, 1);
    EXPECT_EQ(form.ConfigRepliesDue, 1);
    EXPECT_EQ(form.UtilRepliesDue, 0);
    EXPECT_FALSE(form.BusyCursorShown());
    EXPECT_EQ(form.SoftwareVersionPanel->text(), "10.00");
    EXPECT_EQ(form.PanelSerialNumber, "TQ");
    EXPECT_EQ(form.SerialNumberEdit->text(), "TQ");
    // The panel counts service hours in fours; nothing of the PC's clock is added.
    EXPECT_EQ(form.ServiceHoursEdit->text(), "100");
    EXPECT_EQ(form.LimUseBox->title(), LoadLangString(1674) + " - " + LoadLangString(917) + " 0" + LoadLangString(366) + "0");
    EXPECT_EQ(form.LatchTimeEdit->text(), "5");
    EXPECT_TRUE(form.RemoteOutButton->isChecked());
    EXPECT_EQ(form.RemoteReaderType, 2);
    // -1 means no item is selected, because the reported rate is not in the list.
    EXPECT_EQ(form.BaudComboBox->currentIndex(), -1);
    EXPECT_TRUE(form.DailyRAPBOffButton->isChecked());
    EXPECT_EQ(form.DialyRAPBHourEdit->text(), "00");
    // A rate the list lacks is sent back as the panel reported it.
    form.SettingsEditBtn->click();
    const std::size_t mark = Mark();
    form.SettingsSendBtn->click();
    Run(300);
    ASSERT_EQ(DataSince(mark, MT::SetConfiguration).size(), 1u);
    // The unlisted rate goes back unchanged in byte 2 of the SetConfiguration data.
    EXPECT_EQ(DataSince(mark, MT::SetConfiguration)[0][2], 7 << 5);

    // A date that does not exist shows today and leaves the time and the count.
    form.SettingsRepliesDue = 1;
    form.pnlTime->setText("11:11");
    form.HandleReport(Report(MT::TimeDateReport, { { 5, 0x15 }, { 6, 0x08 }, { 8, 0x31 }, { 9, 0x02 }, { 10, 0x26 } }).data());
    EXPECT_EQ(form.pnlDate->text(), QLocale().toString(vcl::Now().date(), QLocale::ShortFormat));
    EXPECT_EQ(form.pnlTime->text(), "11:11");
    EXPECT_EQ(form.SettingsRepliesDue, 1);
    // A valid date is shown as reported, the time becomes "00:00" and the counter drops to 0.
    form.HandleReport(Report(MT::TimeDateReport, { { 5, 0x60 }, { 6, 0x08 }, { 8, 0x28 }, { 9, 0x02 }, { 10, 0x95 } }).data());
    EXPECT_EQ(form.pnlDate->text(), QLocale().toString(QDate(1995, 2, 28), QLocale::ShortFormat));
    EXPECT_EQ(form.pnlTime->text(), "00:00");
    EXPECT_EQ(form.SettingsRepliesDue, 0);

    // Door states without a name; the schedule override bit.
    for (const auto& [state, text] : { std::pair { 6, 1215 }, { 7, 1200 }, { 21, 1214 }, { 22, 1215 } }) {
        form.HandleReport(Report(MT::ReaderStatusReport, { { 4, 2 }, { 5, std::uint8_t(0xE0 | state) } }).data());
        EXPECT_EQ(form.lblDoorState->text(), LoadLangString(1712) + " " + LoadLangString(text));
        EXPECT_TRUE(form.chkBxDoorZonDis->isChecked());
    }
    // A group report with both bits is In.
    form.HandleReport(Report(MT::GroupReport, { { 4, 3 } }).data());
    EXPECT_TRUE(form.PrimaryInButton->isChecked());
    // PrimaryReaderType 1 goes with the In button.
    EXPECT_EQ(form.PrimaryReaderType, 1);
}

TEST_F(Prop47TqFrameTest, ZonesScheduleHolidaysAndIconOpenForThisPanel)
{
    TProp47TqForm& form = Open();
    // sendInEditor makes the site pane's editor send, which leads the dialog to ask for the door
    // state again and mark the settings changed.
    sitePane.sendInEditor = true;
    form.btnTimeZones->click();
    // The mark is taken after the zones editor, so only what the door-schedule editor causes is
    // counted.
    const std::size_t mark = Mark();
    form.btnDoorSchedule->click();
    Run(200);
    ASSERT_EQ(sitePane.editors.size(), 2u);
    const TimeZoneEditorRequest& zones = sitePane.editors[0];
    const TimeZoneEditorRequest& schedule = sitePane.editors[1];
    // Both captions append the quoted reader name to strings 427 and 4194.
    EXPECT_EQ(zones.Caption, LoadLangString(427) + "'Gate'");
    EXPECT_EQ(schedule.Caption, LoadLangString(4194) + "'Gate'");
    EXPECT_FALSE(zones.DoorSchedule);
    EXPECT_TRUE(schedule.DoorSchedule);
    for (const TimeZoneEditorRequest& r : sitePane.editors) {
        EXPECT_TRUE(r.ReaderMode);
        EXPECT_EQ(r.Port, line.handle);
        EXPECT_EQ(r.Node, Tq);
        EXPECT_EQ(r.ReaderModel, 1);
        EXPECT_EQ(r.Location, "Main");
    }
    // After the door schedule the door state is asked for again.
    EXPECT_EQ(TypesSince(mark), std::vector<int> { MT::RequestReaderStatus });
    EXPECT_TRUE(form.SettingsChanged);
    EXPECT_TRUE(form.StayOnTop());

    form.btnPropHol->click();
    EXPECT_EQ(cardHolders.shown.back().Caption, LoadLangString(440) + ": 'Gate'");
    EXPECT_EQ(cardHolders.shown.back().Node, Tq);

    // The icon shown since the opening, then the chosen one.
    EXPECT_EQ(form.Image1->pixmap().toImage(), SiteImage(24, 32).toImage());
    neighbours.config.chosenIcon = 3;
    form.BitBtn1->click();
    // The call passes the new index, the reader name, the old index, the location and the node.
    EXPECT_EQ(explorer.calls.last(), "SetReaderIcon 26 Gate 24 Main 7");
    EXPECT_EQ(form.IconImageIndex, 26);
    EXPECT_EQ(form.Image1->pixmap().toImage(), SiteImage(26, 32).toImage());
    // The same icon again changes nothing.
    form.BitBtn1->click();
    // The last call is still the earlier one, so choosing the current icon makes no explorer call.
    EXPECT_EQ(explorer.calls.last(), "SetReaderIcon 26 Gate 24 Main 7");
}

} // namespace
} // namespace tqtest
