// The Utilities tab of the panel properties dialog against simulated readers: the self test, the Panel
// Data group refreshed, edited and sent, the battery status, and on the Settings tab the panel's clock and
// the reader ID's key filter.
#include "config/PanelPropsFixture.h"

#include "texts/LangStrings.h"
#include "platform/vcl/Timer.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QTabWidget>
#include <QTest>

using namespace panelpropstest;

namespace {

// Fixture for the Utilities tab. Dialogs open on UtilSheet.
class PanelPropsUtilTest : public PanelPropsLine {
protected:
    TfrmPropQVACB& OpenUtilities(std::uint8_t node, int model)
    {
        return MakeOnTab(node, model, &TfrmPropQVACB::UtilSheet);
    }

    // The texts of the five self-test labels, in SelfTestLabels order.
    static QStringList SelfTest(const TfrmPropQVACB& form)
    {
        QStringList results;
        for (const QLabel* label : form.SelfTestLabels)
            results << label->text();
        return results;
    }
};

TEST_F(PanelPropsUtilTest, SelfTestShowsEachPartPassedOrFailed)
{
    const QString pass = LoadLangString(422), fail = LoadLangString(423);
    // Each case is the flags and bits bytes of the panel's self-test report, with the five
    // expected results in label order.
    struct Case {
        std::uint8_t flags, bits;
        QStringList shown; // Clock RAM, Serial Eprom, RAM, Flash Eprom, System Clock
    } cases[] = {
        { 0x03, 0x00, { pass, pass, pass, pass, pass } },
        { 0x00, 0x11, { fail, pass, fail, pass, pass } },
        { 0xC3, 0x00, { fail, pass, pass, fail, pass } },
        { 0x00, 0x0E, { pass, fail, pass, fail, fail } },
    };
    for (const Case& c : cases) {
        sim::ReaderSettings::Panel panel;
        panel.selfTestFlags = c.flags;
        panel.selfTestBits = c.bits;
        // The panel is set before the dialog opens, so the dialog reads this case's values.
        settings.SetPanel(Lpxe, panel);
        TfrmPropQVACB& form = OpenUtilities(Lpxe, 4);
        // Set after opening, so one self-test request goes unanswered: every label shows the
        // waiting text and the response timer runs at 5000 ms.
        settings.Withhold(Lpxe, MessageType::RequestSelfTest, 1);
        form.RefreshSelfTestBtn->click();
        EXPECT_EQ(SelfTest(form), QStringList(5, LoadLangString(2982)));
        EXPECT_EQ(form.tmrRespond->Interval(), 5000);
        // Firing the timer sends the request again. This time it is answered, the timer goes back
        // to RespondInterval and nothing is left pending.
        form.tmrRespond->Fire(); // the request asked again
        Run(300);
        EXPECT_EQ(SelfTest(form), c.shown) << int(c.flags) << " " << int(c.bits);
        EXPECT_EQ(form.tmrRespond->Interval(), TfrmPropQVACB::RespondInterval);
        EXPECT_FALSE(form.Waiting[int(PendingReply::SelfTest)]);
    }
}

TEST_F(PanelPropsUtilTest, PanelDataIsReadEditedAndSent)
{
    sim::ReaderSettings::Panel panel;
    panel.panelId = "Dock";
    panel.gateway = true;
    settings.SetPanel(Lpxe, panel);
    TfrmPropQVACB& form = OpenUtilities(Lpxe, 4);
    EXPECT_EQ(form.CtrlIDEdit->text(), "Dock");
    // The gateway flag in the panel data shows the gateway label.
    EXPECT_FALSE(form.rzLblGW->isHidden());
    // The group title is built from the model name, the loaded word and the version.
    EXPECT_EQ(form.gBoxUtilPanel->title(), "QV-LPXE Controller - " + LoadLangString(3402) + " 3.11");
    EXPECT_FALSE(form.cBoxBatteryMonitoring->isHidden());
    EXPECT_TRUE(form.cBoxWirelessRdrs->isHidden()); // model 4
    EXPECT_FALSE(form.cBoxBatteryMonitoring->isChecked());
    EXPECT_EQ(form.lblBatteryStatus->text(), LoadLangString(2978));
    EXPECT_EQ(form.UtilRepliesDue, 0);

    form.btnUtilEdit->click();
    EXPECT_FALSE(form.CtrlIDEdit->isReadOnly());
    // The panel ID follows the name rule: a sign it cannot hold is refused before anything is sent.
    form.CtrlIDEdit->setText("Dock#2");
    line.bus.Clear();
    form.btnUtilSend->click();
    // The refusal comes before any SetCtrlId is sent.
    EXPECT_EQ(boxes.Texts().last(), LoadLangString(274));
    EXPECT_TRUE(line.Sent(MessageType::SetCtrlId).empty());

    form.CtrlIDEdit->setText("Dock 2");
    form.cBoxBatteryMonitoring->setChecked(true);
    form.btnUtilSend->click();
    Run(1500); // four messages, each after the line's answer: less than the retest's two seconds
    const std::vector<Bytes> ids = line.Sent(MessageType::SetCtrlId, Lpxe);
    ASSERT_EQ(ids.size(), 1u);
    // Byte 2 is 0. Bytes 6 to 12 are the ID's characters followed by a 0 byte.
    EXPECT_EQ(ids[0][2], 0);
    EXPECT_EQ(Bytes(ids[0].begin() + 6, ids[0].begin() + 13), (Bytes { 'D', 'o', 'c', 'k', ' ', '2', 0 }));
    EXPECT_EQ(settings.PanelMemory(Lpxe).panelId, "Dock 2");
    // The battery monitoring switch reaches configMemory along with the ID.
    EXPECT_TRUE(configMemory.Memory(Lpxe).battery);
    EXPECT_EQ(form.CtrlIDEdit->text(), "Dock 2");
    EXPECT_TRUE(form.CtrlIDEdit->isReadOnly());
    // Measured two seconds after the switch: pending until the retest.
    EXPECT_EQ(form.lblBatteryStatus->text(), LoadLangString(2979));
    // Firing batTestTimer runs the retest. The label then shows the measured state and the timer
    // stops.
    form.batTestTimer->Fire();
    Run(300);
    EXPECT_EQ(form.lblBatteryStatus->text(), LoadLangString(2980));
    EXPECT_FALSE(form.batTestTimer->Enabled());
    EXPECT_TRUE(form.SettingsChanged);
    EXPECT_EQ(LoggedActions(db()).last(), LoadLangString(2972) + "Loading Bay" + LoadLangString(4147) + "Main");
}

TEST_F(PanelPropsUtilTest, BatteryAndClockReportsAsTheyAreShown)
{
    TfrmPropQVACB& form = Make(Lpxe, 4);
    struct Battery {
        std::uint8_t on, measure;
        int text;
    } batteries[] = { { 1, 31, 2980 }, { 1, 32, 2981 }, { 0, 200, 2978 } };
    for (const Battery& b : batteries) {
        Bytes report(10, 0);
        // Byte 1 is the node, byte 3 the message type, byte 4 the on flag and byte 5 the measure.
        report[1] = Lpxe, report[3] = MessageType::BatteryStatusReport, report[4] = b.on, report[5] = b.measure;
        form.ShowBatteryStatusReport(report.data());
        EXPECT_EQ(form.lblBatteryStatus->text(), LoadLangString(b.text)) << int(b.measure);
    }

    // The clock fields are BCD: 0x59 shows as 59 and 0x23 as 23. The year byte 0x89 gives 2089 and
    // 0x90 gives 1990. An hour of 24 or a minute of 60 shows "00:00" while the date is still
    // shown.
    struct Clock {
        std::uint8_t minute, hour, day, month, year;
        QDate date;
        QString time;
    } clocks[] = {
        { 0x59, 0x23, 0x31, 0x12, 0x89, QDate(2089, 12, 31), "23:59" },
        { 0x05, 0x07, 0x01, 0x01, 0x90, QDate(1990, 1, 1), "07:05" },
        { 0x00, 0x24, 0x15, 0x06, 0x26, QDate(2026, 6, 15), "00:00" }, // no such hour
        { 0x60, 0x10, 0x15, 0x06, 0x26, QDate(2026, 6, 15), "00:00" }, // no such minute
    };
    for (const Clock& c : clocks) {
        Bytes report(14, 0);
        report[1] = Lpxe, report[3] = MessageType::TimeDateReport;
        report[5] = c.minute, report[6] = c.hour, report[8] = c.day, report[9] = c.month, report[10] = c.year;
        form.ShowTimeDateReport(report.data());
        EXPECT_EQ(form.pnlDate->text(), QLocale().toString(c.date, QLocale::ShortFormat));
        EXPECT_EQ(form.pnlTime->text(), c.time);
    }
    // A date that does not exist shows the PC's.
    Bytes bad(14, 0);
    // February 31, a day the calendar does not have.
    bad[1] = Lpxe, bad[3] = MessageType::TimeDateReport, bad[8] = 0x31, bad[9] = 0x02, bad[10] = 0x26;
    form.ShowTimeDateReport(bad.data());
    EXPECT_EQ(form.pnlDate->text(), QLocale().toString(QDate::currentDate(), QLocale::ShortFormat));
}

TEST_F(PanelPropsUtilTest, ReaderIdTakesOnlyWhatANameMayHold)
{
    TfrmPropQVACB& form = Make(Lpx, 3);
    form.IDEdit->setEnabled(true);
    form.IDEdit->clear();
    boxes.Clear();
    // '#' and '\' are each refused with a message, so there are two boxes, and the other
    // characters are kept.
    QTest::keyClicks(form.IDEdit, "A_[z 9#\\");
    EXPECT_EQ(form.IDEdit->text(), "A_[z 9");
    EXPECT_EQ(boxes.Texts(), QStringList(2, LoadLangString(274)));
    EXPECT_EQ(form.IDEdit->maxLength(), 19);
}

TEST_F(PanelPropsUtilTest, RestrictedOperatorMayOnlyRefresh)
{
    main.ExpPriv = 1;
    TfrmPropQVACB& form = OpenUtilities(Lpxe, 4);
    EXPECT_FALSE(form.btnUtilEdit->isEnabled());
    EXPECT_FALSE(form.btnUtilSend->isEnabled());
    EXPECT_TRUE(form.btnUtilRefresh->isEnabled());
    EXPECT_TRUE(form.RefreshSelfTestBtn->isEnabled());
    line.bus.Clear();
    boxes.Clear();
    // Calling the handler directly still sends no SetCtrlId and shows one refusal message.
    form.btnUtilSendClick();
    Run(100);
    EXPECT_TRUE(line.Sent(MessageType::SetCtrlId).empty());
    EXPECT_EQ(boxes.Texts(), QStringList { LoadLangString(2965) });
}

} // namespace
