// The wizard's window: start with and without "Go", picking the gateway, Accept and Cancel, and the
// result file they leave.
#include "linksetup/WizardFixture.h"
#include "platform/vcl/Timer.h"
#include "support/AccessibleControls.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace linksetup_test;

namespace {

// A converter built with 0xAA whose gateway list holds a banner entry and then a closed one, with
// a banner for each; its found line reads "<address>: QV-LPX Gateway".
FakeDevice Gateway1(const std::string& address)
{
    FakeDevice device = Converter(address, 0xAA);
    device.gateways = { Gateway::Banner, Gateway::Closed };
    device.banners = { "QV-LPX ", "" };
    return device;
}

void ShowActive(QWidget& window)
{
    window.show();
    window.activateWindow();
    // Waits at most 200 event-loop passes for the window to become active, so focus checks see a
    // real active window; it does not fail if activation never comes.
    for (int i = 0; i < 200 && QApplication::activeWindow() != &window; ++i)
        QApplication::processEvents();
}

// The user presses Space on a line, as when ticking its box.
void PressSpaceOn(TRzCheckList& list, int line)
{
    // The list acts on its current row, so the row is set first; only the key press is sent, with
    // no release.
    list.setCurrentRow(line);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
    QApplication::sendEvent(&list, &press);
}

} // namespace

// Only the exact argument "Go" enables the start timer. At 249 ms no device has been queried, and
// the timer that fires at 250 ms queries once and turns itself off. Lowercase "go" leaves the
// timer off and shows the hint, and nothing is queried even 5000 ms later. The result file is
// already empty before the window is shown.
TEST(WizardStart, GoStartsTheSearchAQuarterSecondAfterTheShowAndAnythingElseShowsTheHint)
{
    {
        WizardRun run({ Gateway1("127.0.0.2") }, { "Go" });
        EXPECT_EQ(run.ResultFile(), QByteArray());
        run.form->show();
        EXPECT_TRUE(run.form->tmpStartFind->Enabled());
        run.clock.Advance(249);
        EXPECT_EQ(run.kit.Device(0).queries, 0);
        ASSERT_TRUE(run.clock.AdvanceToNextTimer(250));
        EXPECT_EQ(run.kit.Device(0).queries, 1);
        EXPECT_FALSE(run.form->tmpStartFind->Enabled());
        EXPECT_EQ(run.Lines(), QStringList({ "//Devices Found", "127.0.0.2: QV-LPX Gateway" }));
    }
    {
        WizardRun run({ Gateway1("127.0.0.2") }, { "go" });
        run.form->show();
        EXPECT_FALSE(run.form->tmpStartFind->Enabled());
        EXPECT_EQ(run.Lines(), QStringList({ "//Click 'Start' to find gateway" }));
        run.clock.Advance(5000);
        EXPECT_EQ(run.kit.Device(0).queries, 0);
    }
}

TEST(WizardChoice, TheOnlyGatewayIsCheckedAndAcceptWritesTheList)
{
    FakeDevice converter = Converter("127.0.0.3");
    converter.record = ToBytes(linksetup::ReferenceSetupRecord());
    WizardRun run({ Gateway1("127.0.0.2"), converter });
    ShowActive(*run.form);
    run.Search();

    EXPECT_EQ(run.form->RzCheckList1->ItemState(1), TRzCheckList::Checked);
    EXPECT_TRUE(run.form->btnAccept->isEnabled());
    EXPECT_TRUE(run.form->btnAccept->hasFocus());
    EXPECT_TRUE(run.boxes.Shown().empty());
    EXPECT_EQ(run.ResultFile(), QByteArray()); // the search empties the file; Accept writes it

    run.form->btnAccept->click();
    EXPECT_EQ(run.ResultFile(),
        QByteArray("@1 0 --- --- //Devices Found\r\n"
                   "@1 1 --- --- 127.0.0.2: QV-LPX Gateway\r\n"
                   "@0 0 --- --- 127.0.0.3: Could not connect gateway\r\n"));
    EXPECT_FALSE(run.form->isVisible());
}

// Two valid gateways raise one box asking for a single choice and leave every line unchecked.
// Space on the disabled device line or on the group line changes nothing. Checking one gateway
// unchecks the other, and unchecking the last checked one disables Accept and moves focus to
// Cancel.
TEST(WizardChoice, WithTwoGatewaysTheUserChecksOneAndDisabledLinesStayUnchecked)
{
    WizardRun run({ Gateway1("127.0.0.2"), Converter("127.0.0.3", 0xAB), Gateway1("127.0.0.4") });
    ShowActive(*run.form);
    run.Search();
    EXPECT_EQ(run.boxes.Texts(), QStringList({ "More than 1 valid gateway was found.\nSelect a single gateway." }));
    TRzCheckList& list = *run.form->RzCheckList1;
    for (int line = 0; line < list.Count(); ++line)
        EXPECT_EQ(list.ItemState(line), TRzCheckList::Unchecked);
    EXPECT_FALSE(run.form->btnAccept->isEnabled());

    PressSpaceOn(list, 2); // the device without a gateway
    PressSpaceOn(list, 0); // the group line
    EXPECT_EQ(list.ItemState(2), TRzCheckList::Unchecked);
    EXPECT_EQ(list.ItemState(0), TRzCheckList::Unchecked);
    EXPECT_FALSE(run.form->btnAccept->isEnabled());

    PressSpaceOn(list, 1);
    EXPECT_EQ(list.ItemState(1), TRzCheckList::Checked);
    EXPECT_TRUE(run.form->btnAccept->isEnabled());
    EXPECT_TRUE(run.form->btnAccept->hasFocus());
    PressSpaceOn(list, 3);
    EXPECT_EQ(list.ItemState(3), TRzCheckList::Checked);
    EXPECT_EQ(list.ItemState(1), TRzCheckList::Unchecked);
    PressSpaceOn(list, 3);
    EXPECT_EQ(list.ItemState(3), TRzCheckList::Unchecked);
    EXPECT_FALSE(run.form->btnAccept->isEnabled());
    EXPECT_TRUE(run.form->btnCancel->hasFocus());
}

TEST(WizardAccessibility, TheDeviceListIsNamedAndEachLineReportsWhetherItIsEnabledAndChecked)
{
    WizardRun run({ Gateway1("127.0.0.2"), Converter("127.0.0.3", 0xAB), Gateway1("127.0.0.4") });
    ShowActive(*run.form);
    run.Search();
    TRzCheckList& list = *run.form->RzCheckList1;
    PressSpaceOn(list, 1);

    // Of the form's accessible controls, only the device list carries a name and none is left
    // unnamed.
    const AccessibleControls found = WalkAccessibleControls(run.form.get());
    EXPECT_EQ(found.names, QStringList { "TALVEX LAN Devices" });
    EXPECT_EQ(found.unnamed, QStringList {});

    QAccessibleInterface* view = QAccessible::queryAccessibleInterface(&list);
    ASSERT_EQ(view->childCount(), list.Count());
    for (int line = 0; line < list.Count(); ++line) {
        SCOPED_TRACE(line);
        QAccessibleInterface* item = view->child(line);
        ASSERT_TRUE(item);
        EXPECT_EQ(view->indexOfChild(item), line);
        EXPECT_EQ(item->parent(), view);
        EXPECT_EQ(item->text(QAccessible::Name), list.item(line)->text());
        const QAccessible::State state = item->state();
        EXPECT_EQ(bool(state.disabled), !list.ItemEnabled(line));
        EXPECT_EQ(bool(state.checkable), !list.IsGroup(line));
        EXPECT_EQ(bool(state.checked), line == 1);
    }
    EXPECT_TRUE(view->child(2)->state().disabled); // the device without a gateway
    EXPECT_EQ(view->childAt(list.viewport()->mapToGlobal(list.visualItemRect(list.item(3)).center()).x(),
                  list.viewport()->mapToGlobal(list.visualItemRect(list.item(3)).center()).y()),
        view->child(3));
}

// Cancel before any search closes the window and leaves the file that construction emptied.
TEST(WizardCancel, BeforeASearchLeavesAnEmptyFile)
{
    WizardRun run({ Gateway1("127.0.0.2") });
    ShowActive(*run.form);
    run.form->btnCancel->click();
    EXPECT_FALSE(run.form->isVisible());
    EXPECT_EQ(run.ResultFile(), QByteArray());
}

// A timer at 1000 ms on the test clock clicks Cancel while the search waits. The search then stops
// with the compatible converter listed and no setup sent. Timer1, the searching flag and the
// override cursor are all cleared, Start is enabled again, and the file is left empty.
TEST(WizardCancel, DuringASearchStopsAtTheNextWait)
{
    FakeDevice converter = Converter("127.0.0.2");
    converter.record = ToBytes(linksetup::ReferenceSetupRecord());
    WizardRun run({ converter });
    ShowActive(*run.form);
    vcl::TTimer cancel(nullptr, 1000, true);
    cancel.SetOnTimer([&] {
        // The timer turns itself off before clicking, so Cancel is clicked only once.
        cancel.SetEnabled(false);
        run.form->btnCancel->click();
    });
    run.Search();

    // Elapsed time stays at 1000, so the search went no further than the wait where Cancel reached
    // it.
    EXPECT_EQ(run.clock.Elapsed(), 1000);
    EXPECT_EQ(run.Lines(), QStringList({ "//Devices Found", "127.0.0.2: Compatable Device" }));
    EXPECT_TRUE(run.kit.Device(0).setupReceived.empty());
    EXPECT_FALSE(run.form->Timer1->Enabled());
    EXPECT_FALSE(run.form->Searching());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(run.form->btnSendConfig->isEnabled());
    EXPECT_FALSE(run.form->isVisible());
    EXPECT_EQ(run.ResultFile(), QByteArray());
}
