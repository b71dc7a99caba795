// The time-zone editor offscreen on a real database: the slot grid with its Ctrl ranges and day buttons,
// the delay and date checks, zones that cannot be edited, saving a zone, and the rights and the close
// question.
#include "cards/RecordingHost.h"
#include "cards/TimeZoneForm.h"
#include "data/DataModuleFixture.h"
#include "data/DefaultRows.h"
#include "services/SiteTreeNodes.h"
#include "support/RecordingNeighbours.h"
#include "texts/LangStrings.h"
#include "widgets/JobDialog.h"

#include "platform/vcl/Clock.h"
#include "platform/vcl/MessageBoxes.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeWidgetItem>

namespace {

// Sends the press and the release straight to the widget with sendEvent, so the slot's handlers
// run at once and see the modifiers, such as Ctrl, as a real click would give them.
void Click(QWidget* widget, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    const QPointF at(2, 2);
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, modifiers);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, modifiers);
    QApplication::sendEvent(widget, &release);
}

class TimeZoneFormTest : public DataModuleFixture {
protected:
    void SetUp() override
    {
        DataModuleFixture::SetUp();
        // The form reaches the data module, the location node and its own instance through these
        // globals, so they are set before the form is made and cleared in TearDown.
        DM = dm.get();
        host.state.ExpPriv = PrivFull;
        CreateDefaultTimeZones(dm->TalvexConnection, "Main");
        location.setText(0, "Main");
        ConnectedLocationNode = &location;
        form = std::make_unique<TTimeZoneForm>(&host);
        TimeZoneForm = form.get();
        form->Location = "Main";
        form->PreselectZone = true;
        // Makes the form open on zone 2, which the first test asserts before it changes anything.
        form->PreselectIndex = 2;
    }
    void TearDown() override
    {
        // The form goes first so that it is destroyed while the globals it uses still point at
        // live objects.
        form.reset();
        ConnectedLocationNode = nullptr;
        DM = nullptr;
    }

    QString Lit(int day) const
    {
        // One character per slot of the day, '1' for on, in slot order; a cleared day gives 48
        // zeros.
        QString out;
        for (TSlotPanel* slot : form->Slots[day])
            out += slot->On() ? '1' : '0';
        return out;
    }

    NeighbourScope neighbours;
    vcl::TestClock clock;
    vcl::MessageBoxRecorder boxes;
    RecordingHost host;
    QTreeWidgetItem location;
    std::unique_ptr<TTimeZoneForm> form;
};

TEST_F(TimeZoneFormTest, SlotsToggleAndACtrlRangePickedBackwardsTurnsOnBothEndsAndTheSlotsBetween)
{
    form->show();
    ASSERT_EQ(form->CurrentZoneNumber(), 2);
    form->btnClearDayClick(1);
    EXPECT_EQ(Lit(1), QString(48, '0'));

    Click(form->Slots[1][29], Qt::ControlModifier); // slot 30, then back to slot 26
    Click(form->Slots[1][25], Qt::ControlModifier);
    EXPECT_EQ(Lit(1), QString(25, '0') + "11111" + QString(18, '0'));
    EXPECT_EQ(form->DayMasks[1][0], 0u);
    // Indices 25 to 29 are slots 26 to 30, which all fall in the day's second mask word, so the
    // first word stays zero.
    EXPECT_EQ(form->DayMasks[1][1], SlotBit(26) | SlotBit(27) | SlotBit(28) | SlotBit(29) | SlotBit(30));
    // The second Ctrl click closes the range it began.
    EXPECT_FALSE(form->RangeStarted);

    // Without Ctrl a click turns a slot off and on again; with Ctrl an on slot stays on.
    Click(form->Slots[1][27]);
    EXPECT_FALSE(form->Slots[1][27]->On());
    Click(form->Slots[1][27]);
    EXPECT_TRUE(form->Slots[1][27]->On());
    // A Ctrl click on a slot that is already on leaves it on and starts a new range.
    Click(form->Slots[1][26], Qt::ControlModifier);
    EXPECT_TRUE(form->Slots[1][26]->On());
    EXPECT_TRUE(form->RangeStarted);

    form->btnSetDayClick(7);
    EXPECT_EQ(form->DayMasks[7][0], AllHalfHoursOn);
    EXPECT_EQ(Lit(7), QString(48, '1'));
    EXPECT_EQ(form->Slots[0][0]->toolTip(), "00:00 - 00:30");
    EXPECT_EQ(form->Slots[0][47]->toolTip(), "23:30 - 24:00");
}

TEST_F(TimeZoneFormTest, DelaysAbove29OrBelow0AreRefusedAndDatesMustBeDates)
{
    form->show();
    const struct {
        QString text;
        bool accepted;
    } cases[] = { { "29", true }, { "0", true }, { "30", false }, { "-1", false }, { "x", false } };
    for (const auto& c : cases) {
        boxes.Clear();
        // A valid value goes in first, so a refused entry can be seen falling back to 5.
        form->edtDelayOn->setText("5");
        // setText does not emit textEdited, so the next line emits it to run the check that typing
        // would run.
        form->edtDelayOn->setText(c.text);
        emit form->edtDelayOn->textEdited(c.text); // as typed or pasted
        EXPECT_EQ(boxes.Texts().size(), c.accepted ? 0 : 1) << c.text.toStdString();
        EXPECT_EQ(form->edtDelayOn->text(), c.accepted ? c.text : "5") << c.text.toStdString();
    }
    boxes.Clear();
    form->chkStartUnrestricted->setChecked(false);
    // An impossible date: Save refuses it with one message, puts in today's date from the test
    // clock, and saves nothing, so SavedNotSent stays false.
    form->edtBeginDate->setText("2/30/2024");
    form->btnSaveClick();
    EXPECT_EQ(boxes.Texts(), QStringList { LoadLangString(489) });
    EXPECT_EQ(form->edtBeginDate->text(), "01/05/2026") << "today on the test clock";
    EXPECT_FALSE(form->SavedNotSent);

    form->edtBeginDate->setText("3-14-2024");
    // Dashes typed into a date are turned into slashes, and the leading zeros are not added.
    emit form->edtBeginDate->textEdited(form->edtBeginDate->text());
    EXPECT_EQ(form->edtBeginDate->text(), "3/14/2024");
}

TEST_F(TimeZoneFormTest, SavingWritesTheRowAndTheCloseQuestionOffersToSend)
{
    form->show();
    form->btnSetDayClick(0);
    form->edtDelayOff->setText("12");
    form->grpApbConfig->SetItemIndex(ApbTimedSoft);
    form->chkEndUnrestricted->setChecked(false);
    form->edtEndDate->setText("12/31/1999");
    form->edtZoneName->setText("Night shift");
    form->btnSaveClick();
    ASSERT_TRUE(form->FindZoneRow(2));
    ads::TAdsTable& row = form->apllZoneData;
    // btnSetDayClick(0) turned on all Sunday slots, and the morning field holds them as 24 set
    // bits.
    EXPECT_EQ(row.FieldByName("SUN_AM").AsInteger(), 0xFFFFFF);
    EXPECT_EQ(row.FieldByName("ED_OFFSET").AsInteger(), 12);
    EXPECT_EQ(row.FieldByName("APB_MODE").AsInteger(), ApbTimedSoft);
    EXPECT_FALSE(row.FieldByName("END_UNR").AsBool());
    EXPECT_EQ(row.FieldByName("ENDDATE").AsDate(), QDate(1999, 12, 31));
    EXPECT_EQ(row.FieldByName("ZONE_NAME").AsString().trimmed(), "Night shift");
    EXPECT_TRUE(form->SavedNotSent);
    TimeZoneBlock block {};
    form->EncodeTimeZoneBlock(2, block);
    EXPECT_EQ(block[EndDateOffset], 0xCF);
    EXPECT_EQ(block[EndDateOffset + 1], 0xE3);
    // The off delay appears in the encoded block at both offset 7 and offset 63.
    EXPECT_EQ(block[7], 12);
    EXPECT_EQ(block[63], 12);

    // Closing with the saved zone unsent asks; No closes without sending.
    boxes.Clear();
    // The answer to the close question that follows.
    boxes.Answer(vcl::mrNo);
    form->close();
    EXPECT_EQ(boxes.Texts(), QStringList { LoadLangString(484) });
    EXPECT_FALSE(form->SendRunning());
    // Closing clears the flag in the shared run state.
    EXPECT_FALSE(host.state.TimeZoneFormOpen);
}

TEST_F(TimeZoneFormTest, TheMasterAndVoidZonesAreShownReadOnlyAndViewOnlyOperatorsSendNothing)
{
    // Zone 1 is shown, but it cannot be edited, saved or sent.
    form->PreselectIndex = 1;
    form->show();
    EXPECT_EQ(form->CurrentZoneNumber(), 1);
    EXPECT_FALSE(form->DayPanels[0]->isEnabled());
    EXPECT_FALSE(form->btnSave->isEnabled());
    EXPECT_FALSE(form->btnSend->isEnabled());
    form->bxZoneNumber->setCurrentIndex(0);
    form->Refresh();
    // Combo entry 0 gives zone 16 when the form is not in door-schedule mode.
    EXPECT_EQ(form->CurrentZoneNumber(), 16) << "entry 0 outside the door schedule is the void zone";
    EXPECT_FALSE(form->edtDelayOn->isEnabled());
    // Sending the void zone is refused with one message.
    form->btnSendClick();
    EXPECT_EQ(boxes.Texts(), QStringList { LoadLangString(483) });
    // An ordinary zone enables both send buttons again.
    form->bxZoneNumber->setCurrentIndex(5);
    form->Refresh();
    EXPECT_TRUE(form->btnSend->isEnabled());
    EXPECT_TRUE(form->btnSendAll->isEnabled());
    form->close();

    // With export privilege 2 a new form disables Save and both sends.
    host.state.ExpPriv = 2;
    auto viewer = std::make_unique<TTimeZoneForm>(&host);
    viewer->Location = "Main";
    viewer->show();
    EXPECT_FALSE(viewer->btnSave->isEnabled());
    EXPECT_FALSE(viewer->btnSend->isEnabled());
    EXPECT_FALSE(viewer->btnSendAll->isEnabled());
}

} // namespace
