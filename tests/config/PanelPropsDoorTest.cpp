// The Door Controls tab of the panel properties dialog against simulated readers: the door commands and
// the door schedule byte for byte with the reader's door following, which report the door state comes
// from by model, firmware and preference, and what each report shows.
#include "config/PanelPropsFixture.h"

#include "texts/LangStrings.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QTabWidget>

using namespace panelpropstest;

namespace {

// Uses the shared fixture unchanged.
class PanelPropsDoorTest : public PanelPropsLine { };

TEST_F(PanelPropsDoorTest, DoorButtonsSendTheirModeAndTheDoorFollows)
{
    // Lpx is a model 3 reader with Front Door in location Main.
    TfrmPropQVACB& form = Make(Lpx, 3);
    struct Case {
        QPushButton* button;
        std::uint8_t mode;
        std::uint8_t state; // the reader's DoorState after it
        // Language string of the button caption, expected in the logged action.
        int caption;
    } cases[] = {
        { form.OpenDoorBtn, 3, 13, 1720 },
        { form.UnlockDoorBtn, 1, 15, 1722 },
        { form.LockDoorBtn, 2, 17, 1724 },
        { form.NormalDoorBtn, 0, 14, 1726 },
    };
    for (const Case& c : cases) {
        // Cleared so Sent and TypesSent see only this click.
        line.bus.Clear();
        // Cleared so the wait below needs a new state text.
        form.lblDoorState->clear();
        c.button->click();
        // The Door State report that follows the command comes first, the Reader Status report last.
        StepUntil([&] { return form.lblDoorState->text().startsWith(LoadLangString(1712))
                        && !form.Waiting[int(PendingReply::DoorStatus)]; },
            1500);
        const std::vector<Bytes> modes = line.Sent(MessageType::SetDoorMode, Lpx);
        ASSERT_EQ(modes.size(), 1u);
        // The data of SetDoorMode is bytes 6-7: a zero, then the mode.
        EXPECT_EQ(Bytes(modes[0].begin() + 6, modes[0].begin() + 8), (Bytes { 0, c.mode }));
        // Exactly one SetDoorMode followed by one RequestReaderStatus, in that order.
        EXPECT_EQ(TypesSent(Lpx), (std::vector<int> { MessageType::SetDoorMode, MessageType::RequestReaderStatus }));
        EXPECT_EQ(doors.Get(Lpx).mode, c.mode);
        // The caption is 1193 plus the reader's door state, so state 13 shows caption 1206.
        EXPECT_EQ(form.lblDoorState->text(), LoadLangString(1712) + " " + LoadLangString(1193 + doors.Get(Lpx).state));
        EXPECT_FALSE(form.Waiting[int(PendingReply::DoorStatus)]);
        EXPECT_EQ(LoggedActions(db()).last(),
            LoadLangString(2963) + " '" + LoadLangString(c.caption) + "' in Front Door in location Main");
    }
}

TEST_F(PanelPropsDoorTest, ScheduleSendDisablesOrEnablesTheDoorZone)
{
    TfrmPropQVACB& form = Make(Lpx, 3);
    for (bool disabled : { true, false }) {
        line.bus.Clear();
        form.btnEditDZD->click();
        // While editing, the button shows caption 1651; after Send it goes back to 4419.
        EXPECT_EQ(form.btnEditDZD->text(), LoadLangString(1651));
        EXPECT_TRUE(form.chkBxDoorZonDis->isEnabled());
        form.chkBxDoorZonDis->setChecked(disabled);
        form.btnSendDZD->click();
        StepUntil([&] { return !line.Sent(MessageType::RequestReaderStatus, Lpx).empty()
                        && !form.Waiting[int(PendingReply::DoorStatus)]; },
            1500);
        const std::vector<Bytes> modes = line.Sent(MessageType::SetDoorMode, Lpx);
        ASSERT_EQ(modes.size(), 1u);
        // Byte 7 is 0x30 with the door zone disabled and 0x20 with it enabled.
        EXPECT_EQ(modes[0][7], disabled ? 0x30 : 0x20);
        EXPECT_EQ(doors.Get(Lpx).scheduleDisabled, disabled);
        // The reader's own status report sets the box.
        EXPECT_EQ(form.chkBxDoorZonDis->isChecked(), disabled);
        EXPECT_EQ(form.btnEditDZD->text(), LoadLangString(4419));
        EXPECT_FALSE(form.chkBxDoorZonDis->isEnabled());
        EXPECT_FALSE(form.btnSendDZD->isEnabled());
        EXPECT_EQ(LoggedActions(db()).last(), LoadLangString(4244) + "Front Door in Main");
    }
    // A door schedule Send does not mark the dialog's settings as changed.
    EXPECT_FALSE(form.SettingsChanged);
}

TEST_F(PanelPropsDoorTest, DoorRefreshAsksTheReportItsReaderHas)
{
    struct Case {
        std::uint8_t node;
        int model;
        std::uint16_t controller; // x 100, 0: no panel ID report
        bool feature;
        int request;
    } cases[] = {
        { Lpx, 3, 0, true, MessageType::RequestReaderStatus },
        { Lpxe, 4, 310, true, MessageType::RequestReaderStatus },
        { Lpxe, 4, 311, true, MessageType::RequestDoorState },
        { Lpxe, 4, 1000, true, MessageType::RequestDoorState }, // "10.00" is above "3.11"
        { Lpxe, 4, 311, false, MessageType::RequestReaderStatus },
        { Lpxe, 6, 104, true, MessageType::RequestDoorState },
        { Lpxe, 6, 103, true, MessageType::RequestReaderStatus },
    };
    // Sets every part of the door-state report, so its text carries each phrase.
    doors.Change(Lpxe, [](sim::ReaderDoorState::Door& door) {
        door.state = 20;
        door.scheduleDisabled = true;
        door.holiday = true;
        door.positionKnown = true;
        door.position = 0x02;
    });
    for (const Case& c : cases) {
        // The door state feature preference; with it off, the reader status is asked even where a
        // door-state report exists.
        main.DSFunctionOn = c.feature;
        // Model, firmware 314, the controller version from the case, and 118.
        auto reader = sim::ReaderSettings::Reader { std::uint8_t(c.model), 314, c.controller, 118, "S", "Bay" };
        settings.Change(c.node, reader);
        TfrmPropQVACB& form = Make(c.node, c.model);
        line.bus.Clear();
        // Showing the Door tab asks for the state on its own.
        form.PageControl1->setCurrentWidget(form.DoorSheet);
        StepUntil([&] { return !form.Waiting[int(PendingReply::DoorStatus)]; }, 1500);
        // Exactly one request goes out, of the type the case expects.
        EXPECT_EQ(TypesSent(c.node), std::vector<int> { c.request }) << c.model << " " << c.controller;
        const QString text = c.request == MessageType::RequestDoorState
            ? "Unlock via Door Schedule - Door Schedule Disabled - Holiday, Door Held Open"
            : LoadLangString(1712) + " " + LoadLangString(1193 + doors.Get(c.node).state);
        EXPECT_EQ(form.lblDoorState->text(), text) << c.model << " " << c.controller;
        EXPECT_FALSE(form.Waiting[int(PendingReply::DoorStatus)]);
    }
}

TEST_F(PanelPropsDoorTest, DoorReportsBecomeTexts)
{
    TfrmPropQVACB& form = Make(Lpx, 3);
    struct Case {
        std::vector<std::pair<int, int>> bytes; // position, value
        int type;
        QString text;
        bool scheduleDisabled;
        QString box;
    } cases[] = {
        { { { 5, 0x0E } }, 22, "Current Door State:  Active (Normal)", false, "Door Schedule" },
        { { { 5, 0x26 } }, 22, "Current Door State:  Unknown", false, "Door Schedule" },
        { { { 4, 0x06 }, { 5, 0x0E } }, 22, "Current Door State:  Active (Normal)", true,
            "Door Schedule - Today is a Holiday" },
        { { { 31, 3 }, { 32, 0x01 } }, 101, "Lockdown Level 3", false, "" },
        { { { 31, 2 }, { 32, 0x01 } }, 101, "Remote Open", false, "" },
        { { { 31, 1 }, { 32, 0x40 } }, 101, "Valid Card", false, "" },
        { { { 25, 20 }, { 26, 1 }, { 27, 1 }, { 24, 0x80 }, { 29, 0x02 } }, 101,
            "Unlock via Door Schedule - Door Schedule Disabled - Holiday, Door Held Open", true, "" },
        { { { 25, 14 }, { 29, 0x01 } }, 101, "Active (Normal)", false, "" }, // no position without [24] bit 7
        { { { 25, 14 }, { 24, 0x80 } }, 101, "Active (Normal), Door Closed", false, "" },
    };
    for (const Case& c : cases) {
        // A type 22 report is 8 bytes and a type 101 report is 38 bytes.
        Bytes report(c.type == 22 ? 8 : 38, 0);
        report[0] = comm::PcNode, report[1] = Lpx, report[3] = std::uint8_t(c.type);
        for (auto [at, value] : c.bytes)
            report[std::size_t(at)] = std::uint8_t(value);
        // The box is set opposite to what the report should leave, so each case proves the report
        // sets it.
        form.chkBxDoorZonDis->setChecked(!c.scheduleDisabled);
        // The report is handed straight to the dialog without the bus.
        form.HandleReport(report.data());
        EXPECT_EQ(form.lblDoorState->text(), c.text);
        // Under a lockdown the box keeps its state.
        const bool lockdown = c.type == 101 && c.bytes.front().first == 31;
        EXPECT_EQ(form.chkBxDoorZonDis->isChecked(), lockdown ? !c.scheduleDisabled : c.scheduleDisabled)
            << c.text.toStdString();
        // Only type 22 reports set the door zone group title.
        if (!c.box.isEmpty()) {
            EXPECT_EQ(form.grpBxDZO->title(), c.box);
        }
    }
}

} // namespace
