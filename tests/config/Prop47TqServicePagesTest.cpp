// The Transactions, Utilities, Service and Halls pages of the Dorvelle panel dialog against a simulated
// Dorvelle node: what each page sends, byte for byte, what the panel then holds, what the page shows
// after the panel's reports, and which controls an operator below full rights may not use.
#include "config/Prop47TqPagesFixture.h"

#include "config/Prop47TqServiceKeys.h"
#include "texts/LangStrings.h"

#include <QLabel>
#include <QGroupBox>
#include <QListWidget>
#include <QTest>

using namespace tqpagestest;

namespace {

// Helpers for the service pages: typing the service code, checking both service tabs, and listing
// the ticked rows of a check list.
class Prop47TqServicePagesTest : public TqPagesLine {
protected:
    // Types the service access code into the dialog.
    void TypeKeys(TProp47TqForm& form, const std::array<char, 3>& keys)
    {
        QWidget* target = form.CloseButton;
        for (char key : keys) {
            // Key values 1 to 26 are sent as Ctrl with the matching letter, e.g. 3 as Ctrl+C; any
            // other value is clicked as a plain character.
            if (key > 0 && key < 27)
                QTest::keyClick(target, Qt::Key(Qt::Key_A + key - 1), Qt::ControlModifier);
            else
                QTest::keyClick(target, key);
        }
    }

    bool ServicePagesVisible(TProp47TqForm& form) const
    {
        // True only when both the Service and the Halls tab are visible.
        return form.PageControl1->isTabVisible(form.PageControl1->indexOf(form.ServiceSheet))
            && form.PageControl1->isTabVisible(form.PageControl1->indexOf(form.SheetHalls));
    }

    // Returns the row numbers, as strings, of the items in the given check state, e.g. "0" and
    // "9".
    QStringList Items(const QListWidget* list, Qt::CheckState state) const
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->checkState() == state)
                out << QString::number(i);
        return out;
    }
};

TEST_F(Prop47TqServicePagesTest, TransactionsShowStatisticsClearAfterTheQuestionAndSendTheExcludedTypes)
{
    TProp47TqForm& form = MakeOn(&TProp47TqForm::TransSheet);
    EXPECT_EQ(form.TotalTransPanel->text(), "812");
    EXPECT_EQ(form.PercentUsedPanel->text(), "7%");
    EXPECT_FALSE(form.grpBxTransExcludeTypes->isHidden());
    // 75 log types, numbered 0 to 74.
    EXPECT_EQ(form.chkLstBxTransLogTypes->count(), 75);
    EXPECT_EQ(form.chkLstBxTransLogTypes->item(74)->text(), LoadLangString(160) + " 74: " + LoadLangString(1074));
    // Turning to the page asked the panel once for its excluded log types.
    EXPECT_EQ(SentToTq(MessageType::RequestTransactionLog).size(), 1u);
    EXPECT_EQ(form.TransRepliesDue, 0);
    EXPECT_FALSE(form.BusyCursorShown());

    // No at the question clears nothing; Yes clears and the statistics follow.
    boxes.Answer(vcl::mrNo);
    form.ClearTransBtn->click();
    Run(300);
    EXPECT_EQ(eventStats.Clears(Tq), 0);
    boxes.Answer(vcl::mrYes);
    form.ClearTransBtn->click();
    Run(300);
    EXPECT_EQ(eventStats.Clears(Tq), 1);
    EXPECT_EQ(form.TotalTransPanel->text(), "0");

    form.btnEditLogTypes->click();
    EXPECT_TRUE(form.chkLstBxTransLogTypes->isEnabled());
    EXPECT_EQ(form.btnEditLogTypes->text(), LoadLangString(1651));
    form.chkLstBxTransLogTypes->item(0)->setCheckState(Qt::Checked);
    form.chkLstBxTransLogTypes->item(9)->setCheckState(Qt::Checked);
    // Empties what the line has seen so far, so the counts below hold only the Send and its
    // follow-up request.
    line.bus.Clear();
    form.btnSendLogTypes->click();
    Run(300);
    const std::vector<Bytes> sent = SentToTq(MessageType::SetTransactionLog);
    ASSERT_EQ(sent.size(), 1u);
    // One bit per ticked type, item i at bit i mod 8 of byte i div 8: item 0 gives 1 in the first
    // byte and item 9 gives 2 in the second; twelve bytes from offset 6 cover all 75 types.
    EXPECT_EQ(Bytes(sent[0].begin() + 6, sent[0].begin() + 18), (Bytes { 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }));
    // The Send is followed by exactly one request for the log types.
    EXPECT_EQ(SentToTq(MessageType::RequestTransactionLog).size(), 1u);
    const auto memory = configMemory.Memory(Tq).transLog;
    EXPECT_EQ(Bytes(memory.begin(), memory.end()), (Bytes { 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }));
    EXPECT_FALSE(form.chkLstBxTransLogTypes->isEnabled());
    EXPECT_TRUE(form.SettingsChanged);
    EXPECT_EQ(LoggedActions(db()).last(), LoadLangString(4193) + "46TQ+ Gate in location Main");

    // The list shows what the panel reports, not what was ticked.
    form.UncheckAll1->trigger();
    EXPECT_TRUE(Items(form.chkLstBxTransLogTypes, Qt::Checked).isEmpty());
    form.btnRefreshLogTypes->click();
    Run(300);
    EXPECT_EQ(Items(form.chkLstBxTransLogTypes, Qt::Checked), (QStringList { "0", "9" }));

    form.ViewAllTransBtn->click();
    form.TransAsOccurBtn->click();
    // Both calls carry the port handle and node 3; only the last argument differs between the two
    // buttons.
    EXPECT_EQ(neighbours.transactions.calls.mid(neighbours.transactions.calls.size() - 2),
        (QStringList { QString("ShowPanelTransactions %1 3 1 1").arg(line.handle),
            QString("ShowPanelTransactions %1 3 1 0").arg(line.handle) }));
}

TEST_F(Prop47TqServicePagesTest, UtilitiesShowTheSelfTestAndTheServiceItemsAndBackUpThisReader)
{
    sim::ReaderServiceMemory::Node node = service.Memory(Tq);
    node.selfTestBits = 0x21; // Serial Eprom and Sens/Hall failed
    node.selfTestMarks = 0x80; // Clock RAM failed
    service.AddReader(Tq, node);
    TProp47TqForm& form = MakeOn(&TProp47TqForm::UtilSheet);
    form.RefreshSelfTestBtn->click();
    // The busy cursor shows while the self-test report is awaited and is gone once it is in.
    EXPECT_TRUE(form.BusyCursorShown());
    Run(300);
    QStringList shown;
    for (const char* name : { "STLbl9", "STLblA", "STLblB", "STLblC", "STLblD", "STLblE" })
        shown << form.findChild<QLabel*>(name)->text();
    const QString pass = LoadLangString(422), fail = LoadLangString(423);
    EXPECT_EQ(shown, (QStringList { fail, fail, pass, pass, pass, fail }));
    EXPECT_FALSE(form.BusyCursorShown());
    // The panel counts service hours in fours.
    EXPECT_EQ(form.ServiceHoursEdit->text(), "100");
    EXPECT_EQ(form.SerialNumberEdit->text(), "TQ46000003");

    // Both buttons hand the reader name and node 3 to the explorer rather than sending anything on
    // the line.
    form.BackupSettingsBtn->click();
    form.RestoreSettingsBtn->click();
    EXPECT_EQ(explorer.calls.mid(explorer.calls.size() - 2),
        (QStringList { "BackupSingleReader Gate 3", "RestoreSingleReader Gate 3" }));
}

TEST_F(Prop47TqServicePagesTest, TheServiceCodeShowsTheServicePagesAndSendChangesTheServiceItems)
{
    sim::ReaderConfig memory;
    memory.fac = { 0xFF, 0xFF, 0x00, 0x2A, 0x12, 0x34 };
    // Reloads the node's configuration with these fac bytes before the dialog opens.
    configMemory.AddReader(Tq, 1, 230, false, memory);
    service.AddReader(Tq, service.Memory(Tq));
    TProp47TqForm& form = Make();
    // A wrong third key, then the code without its first key: nothing shown.
    TypeKeys(form, { prop47tq::ServiceKeys[0], prop47tq::ServiceKeys[1], 'x' });
    TypeKeys(form, { prop47tq::ServiceKeys[1], prop47tq::ServiceKeys[2], prop47tq::ServiceKeys[1] });
    EXPECT_FALSE(ServicePagesVisible(form));
    // The full code, in order, shows both service tabs.
    TypeKeys(form, prop47tq::ServiceKeys);
    EXPECT_TRUE(ServicePagesVisible(form));

    form.PageControl1->setCurrentWidget(form.ServiceSheet);
    Run(300);
    // The three edits show the fac bytes in pairs: 0xFFFF as NONE, 0x002A as 42 and 0x1234 as
    // 4660.
    EXPECT_EQ(form.FacEdits[0]->text(), "NONE");
    EXPECT_EQ(form.FacEdits[1]->text(), "42");
    EXPECT_EQ(form.FacEdits[2]->text(), "4660");

    form.ServiceEditBtn->click();
    EXPECT_FALSE(form.FacEdits[1]->isReadOnly());
    EXPECT_TRUE(form.ServiceSendBtn->isEnabled());
    // Every edit is checked before the first message: "none" is no code.
    line.bus.Clear();
    QTest::keyClicks(form.ServiceHoursEdit, "3"); // "1003"
    form.FacEdits[1]->clear();
    QTest::keyClicks(form.FacEdits[1], "none");
    form.ServiceSendBtn->click();
    Run(300);
    // The check stops on the fac edit and shows text 2966.
    EXPECT_EQ(boxes.Texts().last(), LoadLangString(2966));
    // None of the three set messages went out, even though the hours edit held a valid value.
    for (int type : { 200, 201, 52 })
        EXPECT_TRUE(SentToTq(std::uint8_t(type)).empty()) << type;

    form.FacEdits[1]->clear();
    QTest::keyClicks(form.FacEdits[1], "77");
    form.SerialNumberEdit->clear();
    QTest::keyClicks(form.SerialNumberEdit, "SN-NEW");
    // Starts the Send just after a re-request tick, so its exchange is awaited before the next
    // tick adds requests.
    RunToRespondTick();
    form.ServiceSendBtn->click();
    // Waits at most 1400 ms for the configuration and fac reports the Send asked for.
    RunWhile([&] { return form.ConfigPending || form.FacCodesPending; }, 1400);
    std::vector<int> types;
    // Bytes 0 and 3 are read as node and message type; the two periodic requests are left out, so
    // only the Send's exchange is listed.
    for (const sim::ReceivedMessage& m : line.bus.Received())
        if (m.bytes[0] == Tq && m.bytes[3] != MessageType::RequestReaderId && m.bytes[3] != MessageType::RequestTimeDate)
            types.push_back(m.bytes[3]);
    EXPECT_EQ(types, (std::vector<int> { 201, 200, 7, 52, 50 }));
    const Bytes hours = SentToTq(MessageType::SetServiceHours).at(0);
    EXPECT_EQ(Bytes(hours.begin() + 6, hours.begin() + 8), (Bytes { 0, 250 })); // 1003 / 4
    const Bytes serial = SentToTq(MessageType::SetSerialNumber).at(0);
    EXPECT_EQ(Bytes(serial.begin() + 6, serial.begin() + 12), (Bytes { 'S', 'N', '-', 'N', 'E', 'W' }));
    const Bytes fac = SentToTq(MessageType::SetFac).at(0);
    EXPECT_EQ(Bytes(fac.begin() + 6, fac.begin() + 12), (Bytes { 0xFF, 0xFF, 0x00, 77, 0x12, 0x34 }));
    EXPECT_EQ(service.Memory(Tq).serviceQuarters, 250);
    EXPECT_EQ(service.Memory(Tq).serial, "SN-NEW");
    // The report brings back 250 quarters, shown as 1000, not the 1003 typed.
    EXPECT_EQ(form.ServiceHoursEdit->text(), "1000");
    EXPECT_EQ(form.SerialNumberEdit->text(), "SN-NEW");
    EXPECT_EQ(form.FacEdits[1]->text(), "77");
    // The edits are read-only again after the Send.
    EXPECT_TRUE(form.FacEdits[1]->isReadOnly());
    EXPECT_TRUE(form.SettingsChanged);

    // A silent panel leaves the shown codes and is asked again once every 1500 ms: the codes once, as
    // the re-requests go to the first pending report, the configuration (two ticks, and their requests
    // out before the third).
    configMemory.SetSilent(Tq, true);
    // Aligns to a tick before the refresh, so the run below covers exactly two re-request ticks.
    RunToRespondTick();
    line.bus.Clear();
    form.btnServiceRefresh->click();
    Run(2 * TProp47TqForm::RespondInterval + 1400);
    EXPECT_EQ(SentToTq(MessageType::RequestFac).size(), 1u);
    // One request from the refresh and one from each of the two ticks.
    EXPECT_EQ(SentToTq(MessageType::RequestConfiguration).size(), 3u);
    // The silent panel leaves the last reported code in place.
    EXPECT_EQ(form.FacEdits[1]->text(), "77");
}

TEST_F(Prop47TqServicePagesTest, HallSensorsArePolledFromAClickAndMarkedOutsideTheGoodRange)
{
    std::array<std::uint16_t, 30> base {}, current {};
    base.fill(700);
    current.fill(700);
    // Channel 1's base of 592 and channel 16's current of 975 lie just outside the good range;
    // channel 2's 593 and 974 lie just inside it.
    base[0] = 592;
    current[15] = 975;
    base[1] = 593;
    current[1] = 974;
    service.SetHalls(Tq, base, current);
    TProp47TqForm& form = Make();
    // The three service keys go straight to the key handler rather than as key events.
    form.ServiceKeyPress(prop47tq::ServiceKeys[0]);
    form.ServiceKeyPress(prop47tq::ServiceKeys[1]);
    form.ServiceKeyPress(prop47tq::ServiceKeys[2]);
    form.PageControl1->setCurrentWidget(form.SheetHalls);
    // The click starts polling and hides the prompt label.
    QTest::mouseClick(form.lblClickToStart, Qt::LeftButton);
    EXPECT_TRUE(form.lblClickToStart->isHidden());
    // The poll's report comes back over a real link: wait for it rather than for a fixed time.
    StepUntil([&] { return form.HallLines[0]->text() != "---"; }, 3000);
    // Each line pairs channel n with n+15 and gives base, current and their difference in hex: 700
    // - 592 = 108 is 006C, and 975 - 700 = 275 is 0113; an asterisk marks a channel outside the
    // range.
    EXPECT_EQ(form.HallLines[0]->text(), "*01  0250  02BC  006C     *16  02BC  03CF  0113");
    // Channel 2, at 593 and 974, carries no asterisk.
    EXPECT_EQ(form.HallLines[1]->text(), " 02  0251  03CE  017D      17  02BC  02BC  0000");
    EXPECT_EQ(form.HallLines[14]->text(), " 15  02BC  02BC  0000      30  02BC  02BC  0000");
    // Clicking the box stops the polling.
    QTest::mouseClick(form.bxHalls, Qt::LeftButton);
    Run(200); // a poll already on its way when polling stopped reaches the panel
    const std::size_t polls = SentToTq(MessageType::RequestHallReport).size();
    Run(3000);
    // No further poll goes out in the next 3000 ms.
    EXPECT_EQ(SentToTq(MessageType::RequestHallReport).size(), polls);
}

TEST_F(Prop47TqServicePagesTest, BelowFullRightsTheChangingControlsAreOffAndTheirHandlersSendNothing)
{
    // Buttons that change the panel or its backup, expected off below full rights.
    const char* const changing[] = { "SendProgCardsBtn", "ProgLimUseBtn", "ClearTransBtn", "btnEditLogTypes",
        "btnRefreshLogTypes", "BackupSettingsBtn", "RestoreSettingsBtn", "ServiceEditBtn" };
    // Buttons that only read, expected on at either rights level.
    const char* const viewing[] = { "DisplayCardBtn", "ViewAllTransBtn", "TransAsOccurBtn", "TransStatsRefreshBtn",
        "RefreshSelfTestBtn", "btnServiceRefresh" };
    // Rights 0 is expected to enable the changing buttons, and rights 1 to disable them.
    for (int rights : { 0, 1 }) {
        SCOPED_TRACE(rights);
        main.ExpPriv = rights;
        TProp47TqForm& form = Make();
        for (const char* name : changing)
            EXPECT_EQ(form.findChild<QPushButton*>(name)->isEnabled(), rights == 0) << name;
        for (const char* name : viewing)
            EXPECT_TRUE(form.findChild<QPushButton*>(name)->isEnabled()) << name;
        if (rights == 0)
            continue;
        // The handlers check the rights too.
        line.bus.Clear();
        explorer.calls.clear();
        // Three Yes answers wait for any question the handlers ask, so a handler that sends
        // nothing was stopped by the rights check, not by a No.
        boxes.Answer(vcl::mrYes);
        boxes.Answer(vcl::mrYes);
        boxes.Answer(vcl::mrYes);
        // A filled range, so the limited-use handler has input to send.
        form.ProgLimUseStartEdit->setText("1");
        form.ProgLimUseEndEdit->setText("2");
        // The handlers are called directly, since disabled buttons cannot be clicked.
        form.SendProgCardsBtnClick();
        form.ProgLimUseBtnClick();
        form.ClearTransBtnClick();
        form.btnSendLogTypesClick();
        form.BackupSettingsBtnClick();
        form.RestoreSettingsBtnClick();
        form.ServiceEditBtnClick();
        // Marks the hours as changed, so the Send has something to send.
        form.ServiceHoursEdit->setModified(true);
        form.ServiceSendBtnClick();
        Run(300);
        // None of these message types reached the node.
        for (int type : { 16, 31, 49, 79, 200, 201, 52 })
            EXPECT_TRUE(SentToTq(std::uint8_t(type)).empty()) << type;
        // Neither backup nor restore reached the explorer.
        EXPECT_TRUE(explorer.calls.filter("SingleReader").isEmpty());
        EXPECT_TRUE(form.ServiceHoursEdit->isReadOnly());
        // Text 2965 appears once for each of the eight handler calls.
        EXPECT_EQ(boxes.Texts().count(LoadLangString(2965)), 8);
    }
}

} // namespace
