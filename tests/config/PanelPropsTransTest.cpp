// The Transactions tab of the panel properties dialog: the event memory statistics and Clear All against
// simulated readers, the event types excluded from the memory sent byte for byte and read back, and the
// reader-transactions window opened on this panel.
#include "config/PanelPropsFixture.h"

#include "texts/LangStrings.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QTabWidget>

using namespace panelpropstest;

namespace {

// Fixture for the Transactions tab. Each dialog opens on TransSheet for the node and model given.
class PanelPropsTransTest : public PanelPropsLine {
protected:
    TfrmPropQVACB& OpenTransactions(std::uint8_t node, int model)
    {
        return MakeOnTab(node, model, &TfrmPropQVACB::TransSheet);
    }

    // Finds an event type's item by its text prefix: the loaded word, a space, the number and a
    // colon. The colon keeps type 3 from matching "31:". Returns nullptr when the type is not
    // listed.
    static QListWidgetItem* ItemOfType(const TfrmPropQVACB& form, int type)
    {
        for (int i = 0; i < form.chkLstBxTransLogTypes->count(); ++i)
            if (form.chkLstBxTransLogTypes->item(i)->text().startsWith(
                    LoadLangString(160) + " " + QString::number(type) + ":"))
                return form.chkLstBxTransLogTypes->item(i);
        return nullptr;
    }
};

TEST_F(PanelPropsTransTest, StatisticsShowAndClearAllAsksFirst)
{
    TfrmPropQVACB& form = OpenTransactions(Lpxe, 4);
    // Opening reads the statistics, 300 events with 12% used, and leaves nothing pending.
    EXPECT_EQ(form.TotalTransPanel->text(), "300");
    EXPECT_EQ(form.PercentUsedPanel->text(), "12%");
    EXPECT_EQ(form.TransRepliesDue, 0);
    EXPECT_FALSE(form.Waiting[int(PendingReply::TransStats)]);

    // No keeps the events.
    boxes.Answer(vcl::mrNo);
    form.ClearTransBtn->click();
    Run(300);
    // The question carries the event count and the reader name. After No, the reader has not been
    // cleared.
    EXPECT_EQ(boxes.Texts().last(), LoadLangString(2970).arg("300", "Loading Bay"));
    EXPECT_EQ(eventStats.Clears(Lpxe), 0);

    boxes.Answer(vcl::mrYes);
    form.ClearTransBtn->click();
    Run(300);
    EXPECT_EQ(eventStats.Clears(Lpxe), 1);
    // After Yes, the reader holds 300 - 300 = 0 events, and the fields show 0 and 0%.
    EXPECT_EQ(eventStats.Events(Lpxe), 300 - 300);
    EXPECT_EQ(form.TotalTransPanel->text(), "0");
    EXPECT_EQ(form.PercentUsedPanel->text(), "0%");
    EXPECT_EQ(LoggedActions(db()).last(), LoadLangString(2971) + "Loading Bay" + LoadLangString(4147) + "Main");
}

TEST_F(PanelPropsTransTest, ExcludedTypesAreSentAsTheirBitsAndReadBack)
{
    // The QV-LPX from firmware 2.22 on has the list: 57 types, none from 75 on.
    TfrmPropQVACB& form = OpenTransactions(Lpx, 3);
    ASSERT_FALSE(form.grpBxTransExcludeTypes->isHidden());
    EXPECT_EQ(form.chkLstBxTransLogTypes->count(), 57);
    EXPECT_EQ(configMemory.Requests(Lpx).size(), 1u); // its Refresh came with the statistics
    // The list stays read-only until Edit is clicked.
    EXPECT_FALSE(form.chkLstBxTransLogTypes->isEnabled());

    form.btnEditLogTypes->click();
    EXPECT_TRUE(form.chkLstBxTransLogTypes->isEnabled());
    ItemOfType(form, 0)->setCheckState(Qt::Checked);
    ItemOfType(form, 31)->setCheckState(Qt::Checked);
    line.bus.Clear();
    form.btnSendLogTypes->click();
    Run(300);
    const std::vector<Bytes> sets = line.Sent(MessageType::SetTransactionLog, Lpx);
    ASSERT_EQ(sets.size(), 1u);
    // One bit per type, lowest bit first within each byte. Type 0 is bit 0 of byte 0 (0x01) and
    // type 31 is bit 7 of byte 3 (0x80). The twelve bytes from byte 6 of the message cover 96
    // types.
    const Bytes expected { 0x01, 0x00, 0x00, 0x80, 0, 0, 0, 0, 0, 0, 0, 0 };
    EXPECT_EQ(Bytes(sets[0].begin() + 6, sets[0].begin() + 18), expected);
    const auto stored = configMemory.Memory(Lpx).transLog;
    EXPECT_EQ(Bytes(stored.begin(), stored.end()), expected);
    EXPECT_EQ(ItemOfType(form, 31)->checkState(), Qt::Checked); // read back
    EXPECT_EQ(LoggedActions(db()).last(), LoadLangString(2973) + "Front Door" + LoadLangString(4147) + "Main");
    EXPECT_TRUE(form.SettingsChanged);

    // Uncheck All, then Send: twelve zero bytes.
    form.btnEditLogTypes->click();
    // Uncheck All clears every item, so Send writes twelve zero bytes.
    form.UncheckAll1->trigger();
    form.btnSendLogTypes->click();
    Run(300);
    const auto cleared = configMemory.Memory(Lpx).transLog;
    EXPECT_EQ(Bytes(cleared.begin(), cleared.end()), Bytes(12, 0));
}

TEST_F(PanelPropsTransTest, ListFollowsTheModelAndTheReportChecksItsTypes)
{
    sim::ReaderConfig memory;
    // Byte 7, bit 7 is type 7 * 8 + 7 = 63.
    memory.transLog[7] = 0x80; // type 63
    memory.transLog[2] = 0xFF; // types 16 to 23: never listed
    configMemory.AddReader(Lpxe, 4, 314, true, memory);
    TfrmPropQVACB& form = OpenTransactions(Lpxe, 4);
    // 15 + 26 + 29 = 70 items. The QV-LPX's 57 are 15 + 26 + 16, for types 59 to 74.
    EXPECT_EQ(form.chkLstBxTransLogTypes->count(), 70); // 0-14, 31-56, 59-87
    EXPECT_EQ(ItemOfType(form, 63)->checkState(), Qt::Checked);
    EXPECT_EQ(ItemOfType(form, 62)->checkState(), Qt::Unchecked);
    // Type 20 is not listed even though its bit is set in memory.
    EXPECT_EQ(ItemOfType(form, 20), nullptr);

    // The first QV-LPX firmware has no list: it stays hidden and is not asked for.
    settings.Change(Lpx, { 3, 210, 0, 0, "LPX0000005", "Front Door" });
    TfrmPropQVACB& old = OpenTransactions(Lpx, 3);
    EXPECT_TRUE(old.grpBxTransExcludeTypes->isHidden());
    EXPECT_TRUE(line.Sent(MessageType::RequestTransactionLog, Lpx).empty());
}

TEST_F(PanelPropsTransTest, ViewAllAndAsOccurOpenTheWindowOnThisPanel)
{
    TfrmPropQVACB& form = OpenTransactions(Lpxe, 4);
    form.ViewAllTransBtn->click();
    form.TransAsOccurBtn->click();
    // The last two calls. The final 1 comes from View All and the final 0 from As Occur.
    EXPECT_EQ(neighbours.transactions.calls.mid(neighbours.transactions.calls.size() - 2),
        (QStringList { QString("ShowPanelTransactions %1 9 4 1").arg(line.handle),
            QString("ShowPanelTransactions %1 9 4 0").arg(line.handle) }));
}

TEST_F(PanelPropsTransTest, RestrictedOperatorCannotClearOrChangeTheList)
{
    main.ExpPriv = 1;
    TfrmPropQVACB& form = OpenTransactions(Lpxe, 4);
    for (QWidget* control : std::initializer_list<QWidget*> { form.ClearTransBtn, form.btnEditLogTypes,
             form.btnRefreshLogTypes })
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
    EXPECT_TRUE(form.ViewAllTransBtn->isEnabled());
    EXPECT_TRUE(form.TransStatsRefreshBtn->isEnabled());
    line.bus.Clear();
    boxes.Clear();
    // Calling the handlers directly still sends nothing and clears nothing. Each call shows the
    // refusal message.
    form.ClearTransBtnClick();
    form.btnSendLogTypesClick();
    Run(100);
    EXPECT_TRUE(line.Sent(MessageType::ClearTransBuffer).empty());
    EXPECT_TRUE(line.Sent(MessageType::SetTransactionLog).empty());
    EXPECT_EQ(boxes.Texts(), QStringList(2, LoadLangString(2965)));
    EXPECT_EQ(eventStats.Clears(Lpxe), 0);
}

} // namespace
