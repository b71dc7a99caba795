// The door commands, the send-and-wait operations and the door-state display against simulated readers
// over loopback TCP, byte for byte, on the test clock.
#include "DoorLineFixture.h"

#include "comm/NetMessage.h"
#include "texts/LangStrings.h"

#include <QMenuBar>
#include <QPlainTextEdit>
#include <QToolButton>

namespace MessageType = comm::MessageType;
using Reply = sim::ReaderDoorState::Reply;

namespace {

// Adds one helper to the door-line fixture: the exact frame a command should produce, for
// byte-for-byte comparison with what the simulated readers received.
class DoorCommands : public DoorLineFixture {
protected:
    // The message as the engine must have sent it, without its CRC.
    sim::Bytes Expected(std::uint8_t node, std::uint8_t flags, std::uint8_t type, sim::Bytes data)
    {
        // The header is node, PC node, flags, type, then the engine's network password high byte
        // first, so a password value of 0x1234 gives bytes 0x12, 0x34.
        const std::uint16_t password = engine.NetworkPasswordValue(handle);
        sim::Bytes m { node, comm::PcNode, flags, type, static_cast<std::uint8_t>(password >> 8),
        static_cast<std::uint8_t>(password & 0xFF) };
        // The data follows the six header bytes; the CRC is left off so this matches WithoutCrc.
        m.insert(m.end(), data.begin(), data.end());
        return m;
    }
};

// Checks that the reader accepted the frame's CRC and password, then drops the two trailing CRC
// bytes so frames compare without them.
sim::Bytes WithoutCrc(const sim::ReceivedMessage& m)
{
    EXPECT_TRUE(m.crcOk && m.passwordOk);
    return sim::Bytes(m.bytes.begin(), m.bytes.end() - 2);
}

} // namespace

TEST_F(DoorCommands, NormalOnOneReaderSendsScheduleModeAndStatusRequestWithoutWaiting)
{
    Select(Node("Door 5", 20));
    const std::int64_t start = clock->Elapsed();
    explorer->Normal1Click();
    // The clock has not moved, so the command was only queued; Run then lets the pump send it.
    EXPECT_EQ(clock->Elapsed(), start) << "the single-reader command does not wait";
    Run(1000);
    const auto received = bus.Received();
    ASSERT_EQ(received.size(), 2u);
    // A mode command's data is two bytes; the mode is the second, so { 0, 0x20 } leaves door 5 in
    // mode 0x20.
    EXPECT_EQ(WithoutCrc(received[0]), Expected(5, 0, MessageType::SetDoorMode, { 0, 0x20 }));
    EXPECT_EQ(WithoutCrc(received[1]), Expected(5, 0, MessageType::RequestReaderStatus, {}));
    EXPECT_EQ(doors.Get(5).mode, 0x20);
}

TEST_F(DoorCommands, ReaderGroupGetsEachReaderUntilItAnswersOrFourTimesAndSkipsOneWithoutPort)
{
    // Node 5 stays silent on its first two status requests; node 6 never answers; node 8 is in the
    // closed group Spare with port 0.
    doors.SetReply(5, Reply::Answer, 3); // answers its third status request
    doors.SetReply(6, Reply::Never);
    form->ConnectionRouting = true;
    Select(Node("Lobby", ReaderGroupNodeKind));
    const std::int64_t start = clock->Elapsed();
    explorer->Lock1Click();
    // Each reader gets the mode command and a status request together: node 5 three pairs
    // (answered on the third), node 6 the full four, node 8 none.
    EXPECT_EQ(doors.Received(5, MessageType::SetDoorMode), 3);
    EXPECT_EQ(doors.Received(5, MessageType::RequestReaderStatus), 3);
    EXPECT_EQ(doors.Received(6, MessageType::SetDoorMode), 4);
    EXPECT_EQ(doors.Received(6, MessageType::RequestReaderStatus), 4);
    EXPECT_EQ(doors.Received(8, MessageType::SetDoorMode), 0);
    QStringList order;
    for (const sim::ReceivedMessage& m : bus.Received())
        order << QString("%1:%2").arg(m.bytes[3]).arg(m.bytes[0]);
    // Each entry is "type:node"; the first two messages are the first pair to node 5, type 23 then
    // 21, and node 6's last status request ends the run.
    EXPECT_EQ(order.mid(0, 2), (QStringList { "23:5", "21:5" }));
    EXPECT_EQ(order.last(), "21:6");
    // Two unanswered waits for node 5, four for node 6.
    EXPECT_GE(clock->Elapsed() - start, 6 * 4000);
    EXPECT_LT(clock->Elapsed() - start, 7 * 4000);
    // Once the bulk command ends, the acknowledged node is cleared, routing keeps its setting and
    // the busy flag and menu bar are restored.
    EXPECT_EQ(form->AckedNode, 0);
    EXPECT_TRUE(form->ConnectionRouting);
    EXPECT_FALSE(form->BulkOperationBusy);
    EXPECT_TRUE(form->menuBar()->isEnabled());
}

TEST_F(DoorCommands, DisableDoorZoneAddressesWhatTheSelectionsKindGivesAndAClosedGroupNothing)
{
    struct Case {
        const char* name;
        int kind;
        // Mode is byte 7 of a mode command and 0 for any other type, as built in the loop below.
        QStringList expected; // "type:node:mode"
    } cases[] = {
        { "Main", LocationNodeKind, { "23:0:48", "21:0:0" } },
        { "Lobby", ReaderGroupNodeKind, { "23:226:48" } },
        { "Line", ConnectionGroupNodeKind, { "23:0:48", "21:0:0" } },
        { "Spare", ConnectionGroupNodeKind, {} },
        { "Door 7", 20, { "23:7:48", "21:7:0" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bus.Clear();
        handled = 0;
        Select(c.kind == LocationNodeKind ? explorer->FindLocationNode(Site) : Node(c.name, c.kind));
        // The Yes is queued before the click, so it answers the confirmation the command asks for.
        boxes.Answer(vcl::mrYes);
        explorer->btnDisableDZClick();
        Run(1000);
        QStringList got;
        for (const sim::ReceivedMessage& m : bus.Received())
            got << QString("%1:%2:%3").arg(m.bytes[3]).arg(m.bytes[0]).arg(m.bytes[3] == MessageType::SetDoorMode ? m.bytes[7] : 0);
        EXPECT_EQ(got, c.expected);
    }
}

TEST_F(DoorCommands, WaitsEndOnlyOnTheirReadersAnswer)
{
    // The cancel of a lockdown sends plain Normal and waits for a door state report, not for the Ack.
    doors.Change(7, [](auto& door) { door.reportAfterMode = false; });
    // Door 7 applies the mode but sends no door-state report, so the wait sends four times, fails
    // and sets LockdownNoAnswer.
    EXPECT_FALSE(explorer->SendDoorModeAndWait(handle, 7));
    EXPECT_TRUE(explorer->LockdownNoAnswer);
    EXPECT_EQ(doors.Received(7, MessageType::SetDoorMode), 4);
    EXPECT_EQ(doors.Get(7).mode, 0);

    EXPECT_TRUE(explorer->SendDoorModeAndWait(handle, 5)) << form->RawDataMemo->toPlainText().toStdString();
    EXPECT_FALSE(explorer->LockdownNoAnswer);
    EXPECT_EQ(doors.Received(5, MessageType::SetDoorMode), 1);

    // A refused lockdown ends no wait.
    doors.SetReply(6, Reply::Refuse);
    // A refusal counts as no answer: all four tries go out and the call fails.
    EXPECT_FALSE(explorer->SendLockdownModeAndWait(handle, 6, 2, 10, 20, 226));
    EXPECT_EQ(doors.Received(6, MessageType::SetLockdownMode), 4);

    bus.Clear();
    // The last argument becomes the flags byte; the two 16-bit values go in high byte first, so
    // 0x0102 and 0x0304 become 1, 2, 3, 4 after the level 3 and a 0 byte.
    EXPECT_TRUE(explorer->SendLockdownModeAndWait(handle, 5, 3, 0x0102, 0x0304, 226));
    ASSERT_EQ(bus.Received().size(), 1u);
    EXPECT_EQ(WithoutCrc(bus.Received()[0]), Expected(5, 226, MessageType::SetLockdownMode, { 3, 0, 1, 2, 3, 4 }));

    // A 38-byte holiday block holding 0..37.
    std::uint8_t block[38] = {};
    for (int k = 0; k < 38; ++k)
        block[k] = static_cast<std::uint8_t>(k);
    EXPECT_TRUE(explorer->SendHolidayMemAndWait(handle, 5, block));
    EXPECT_EQ(form->AckedNode, 0);
    EXPECT_TRUE(explorer->SendApbForgiveAndWait(handle, 7, 1, 65535));
    // The forgive range reaches the reader unchanged, including the top value 65535.
    EXPECT_EQ(doors.Get(7).forgiven, std::make_pair(std::uint16_t(1), std::uint16_t(65535)));
}

TEST_F(DoorCommands, DoorStateReportsBecomeRowTextsButtonColourAndLockdown)
{
    // Door-state reports only update rows and buttons while this function is on.
    form->DSFunctionOn = true;
    struct Case {
        std::function<void(sim::ReaderDoorState::Door&)> door;
        QString mode;
        QString physical;
        QColor button;
    } cases[] = {
        { [](auto& d) { d.state = 20; d.scheduleDisabled = true; d.holiday = true; },
            "Unlock via Door Schedule - Door Schedule Disabled - Holiday", "", Qt::darkGreen },
        { [](auto& d) { d.state = 6; d.scheduleDisabled = d.holiday = false; }, "Unknown", "", form->palette().color(QPalette::Button) },
        { [](auto& d) { d.state = 14; d.positionKnown = true; d.position = 0x83; }, "Active (Normal)",
            "Door Forced Open", Qt::red },
        { [](auto& d) { d.positionKnown = true; d.position = 0x02; }, "Active (Normal)", "Door Held Open",
            Qt::yellow },
        { [](auto& d) { d.positionKnown = false; d.lockdownLevel = 3; d.presented = 0x01; }, "Lockdown Level 3",
            "", form->palette().color(QPalette::Button) },
    };
    auto* button = form->findChild<QToolButton*>("btnDoorStatus");
    ASSERT_NE(button, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode.toStdString());
        // Each case changes the same door, so fields carry over: the held-open case keeps state 14
        // from the forced-open case.
        doors.Change(5, c.door);
        SendFromReader(doors.DoorStateReport(5));
        Run(100);
        ads::TAdsTable readers(dm->TalvexConnection, "READERS.DBF");
        readers.Open();
        readers.SetIndexName("RDRLR");
        ASSERT_TRUE(readers.FindKey({ Site, "Door 5" }));
        // Stored texts are compared trimmed of surrounding spaces.
        EXPECT_EQ(readers.FieldByName("CUR_MODE").AsString().trimmed(), c.mode);
        EXPECT_EQ(readers.FieldByName("PHYS_STATE").AsString().trimmed(), c.physical);
        EXPECT_EQ(button->palette().color(QPalette::Button), c.button);
    }
    // The last report put the location in lockdown at the reported level.
    ASSERT_TRUE(explorer->FindLocationRecord(Site));
    // Only the last case reported a lockdown level (3), so the location's lockdown flag is now
    // set.
    EXPECT_TRUE(dm->ApllLocations.FieldByName("LD_ACTIVE").AsBool());
    EXPECT_EQ(form->findChild<QToolButton*>("btnLockdown")->text(), LoadLangString(4755));
}

TEST_F(DoorCommands, ADoorEventWhoseReaderShowsAnotherModeAsksTheReaderAgain)
{
    struct Case {
        int event;
        QString mode; // the reader's stored CUR_MODE
        bool asked;
    } cases[] = {
        { 41, "Inactive Unlocked", false },
        { 41, "Active (Normal)", true },
        { 54, "Active (Normal) - Holiday", false },
        { 51, "Inactive Unlocked", true },
        { 47, "Unknown", false }, // not a checked type
        { 37, "Unknown", false }, // below the door events
    };
    // Both flags are needed: the function must be on and the door-state poll finished before any
    // event is checked.
    form->DSFunctionOn = true;
    explorer->DoorStatePassDone = true;
    ads::TAdsTable& readers = dm->AdsTrnReaders;
    readers.Open();
    readers.SetIndexName("RDRLR");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        ASSERT_TRUE(readers.FindKey({ Site, "Door 5" }));
        readers.Edit();
        readers.FieldByName("CUR_MODE").SetString(c.mode);
        readers.Post();
        // Counting from the previous total isolates the request this case caused.
        const int before = doors.Received(5, MessageType::RequestDoorState);
        form->RawDataMemo->clear();
        explorer->VerifyDoorStateAfterEvent(c.event);
        Run(200);
        EXPECT_EQ(doors.Received(5, MessageType::RequestDoorState) - before, c.asked ? 1 : 0);
        EXPECT_EQ(form->RawDataMemo->toPlainText().contains(
                      QString("Verify door state event type:%1 current mode %2").arg(c.event).arg(c.mode)),
            c.asked);
    }
    // Until the door-state poll has been through every reader, no event is checked.
    explorer->DoorStatePassDone = false;
    // With the poll unfinished, the total stays at the two requests from the asked cases (41 and
    // 51).
    explorer->VerifyDoorStateAfterEvent(41);
    Run(200);
    EXPECT_EQ(doors.Received(5, MessageType::RequestDoorState), 2);
}

TEST_F(DoorCommands, LockdownEventsCountOnlyFromAReaderOfTheLocationOnItsLink)
{
    // Node 9 is no reader of the location, so its lockdown event leaves the flag clear.
    SendFromReader(sim::ReaderDoorState::LockdownEvent(9, true)); // no such reader
    Run(100);
    ASSERT_TRUE(explorer->FindLocationRecord(Site));
    EXPECT_FALSE(dm->ApllLocations.FieldByName("LD_ACTIVE").AsBool());
    // Node 6 is a reader of Main on the open link, so its lockdown event sets the location's flag
    // and relabels the lockdown button.
    SendFromReader(sim::ReaderDoorState::LockdownEvent(6, true));
    Run(100);
    ASSERT_TRUE(explorer->FindLocationRecord(Site));
    EXPECT_TRUE(dm->ApllLocations.FieldByName("LD_ACTIVE").AsBool());
    EXPECT_EQ(form->findChild<QToolButton*>("btnLockdown")->text(), LoadLangString(4753));
    SendFromReader(sim::ReaderDoorState::LockdownEvent(6, false));
    Run(100);
    ASSERT_TRUE(explorer->FindLocationRecord(Site));
    EXPECT_FALSE(dm->ApllLocations.FieldByName("LD_ACTIVE").AsBool());
    // The cleared lockdown gives the button a third text, distinct from both the active and the
    // reported-level texts.
    EXPECT_EQ(form->findChild<QToolButton*>("btnLockdown")->text(), LoadLangString(4768));
}
