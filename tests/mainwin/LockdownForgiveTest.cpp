// The lockdown and the anti-passback forgive of the main window, through the real explorer and the real
// lockdown dialog, against simulated readers over loopback TCP, byte for byte, on the test clock.
#include "explorer/DoorLineFixture.h"

#include "cards/Forgive.h"
#include "config/ConfigPart.h"
#include "config/LockdownControl.h"
#include "support/RecordingNeighbours.h"
#include "texts/LangStrings.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>

namespace MessageType = comm::MessageType;
using Reply = sim::ReaderDoorState::Reply;

namespace {

// Adds the recording neighbours and the forgive commands to the door line fixture, with mobile
// access on and the site's lockdown group Line, mode 1 and override range 100 to 200.
class LockdownForgive : public DoorLineFixture {
protected:
    void SetUp() override
    {
        // The base fixture comes first, since the forgive commands need its form and engine.
        DoorLineFixture::SetUp();
        Neighbours.Config = &config;
        Neighbours.Cloud = &cloud;
        Neighbours.ActivityLog = &log;
        Neighbours.Transactions = &transactions;
        Neighbours.CardHolders = &cards;
        forgive = std::make_unique<TForgiveCommands>(*form, &engine);
        form->MobileAccessOn = true;
        SetLocation({ { "DEF_LD_GRP", "Line" }, { "DEF_LD_MDE", 1 }, { "DEF_LD_ORS", 100 }, { "DEF_LD_ORE", 200 } });
    }

    // Writes the given fields into the site's location record, failing the test if the record is
    // not found.
    void SetLocation(const QVariantMap& values)
    {
        ASSERT_TRUE(explorer->FindLocationRecord(Site));
        ads::TAdsTable& locations = dm->ApllLocations;
        locations.Edit();
        for (auto it = values.begin(); it != values.end(); ++it)
            locations.FieldByName(it.key()).SetValue(it.value());
        locations.Post();
    }
    // Reads one field of the site's location record as stored now.
    QVariant LocationValue(const char* field)
    {
        EXPECT_TRUE(explorer->FindLocationRecord(Site));
        return dm->ApllLocations.FieldByName(field).Value();
    }
    // Opens the readers table on its own, finds the row by site and reader name with the RDRLR
    // index, and writes the fields.
    void SetReaderRow(const QString& reader, const QVariantMap& values)
    {
        ads::TAdsTable readers(dm->TalvexConnection, "READERS.DBF");
        readers.Open();
        readers.SetIndexName("RDRLR");
        ASSERT_TRUE(readers.FindKey({ Site, reader }));
        readers.Edit();
        for (auto it = values.begin(); it != values.end(); ++it)
            readers.FieldByName(it.key()).SetValue(it.value());
        readers.Post();
    }

    // Answers the lockdown dialog once it is up: what it showed, then the operator's choice.
    void AnswerDialog(int level, const QString& start, const QString& end, bool ok)
    {
        // Queued with zero delay so it runs inside the modal dialog's event loop once the dialog
        // is the active modal widget; if no lockdown dialog is up then, it does nothing.
        QTimer::singleShot(0, [=, this] {
            auto* dialog = qobject_cast<TfrmLockdownControl*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            // Records the level and override range as the dialog first showed them, before the
            // answer overwrites them.
            shown = QString("%1 %2 %3").arg(dialog->Level()).arg(dialog->edtOverrideStart->text(), dialog->edtOverrideEnd->text());
            dialog->SetLevel(level);
            dialog->edtOverrideStart->setText(start);
            dialog->edtOverrideEnd->setText(end);
            (ok ? dialog->btnOK : dialog->btnCancel)->click();
        });
    }

    // The message as the engine must have sent it, without its CRC.
    sim::Bytes Expected(std::uint8_t node, std::uint8_t flags, std::uint8_t type, sim::Bytes data)
    {
        // The header is target node, the PC node, flags, type and the network password high byte
        // first; the data follows.
        const std::uint16_t password = engine.NetworkPasswordValue(handle);
        sim::Bytes m { node, comm::PcNode, flags, type, static_cast<std::uint8_t>(password >> 8),
            static_cast<std::uint8_t>(password & 0xFF) };
        m.insert(m.end(), data.begin(), data.end());
        return m;
    }
    // Checks the CRC and password were right, then drops the last two bytes, the CRC.
    static sim::Bytes WithoutCrc(const sim::ReceivedMessage& m)
    {
        EXPECT_TRUE(m.crcOk && m.passwordOk);
        return sim::Bytes(m.bytes.begin(), m.bytes.end() - 2);
    }
    QString LockdownButtonText() { return form->findChild<QToolButton*>("btnLockdown")->text(); }

    TConfigPart config;
    RecordingCloud cloud;
    RecordingActivityLog log;
    RecordingTransactions transactions;
    RecordingCardHolders cards;
    std::unique_ptr<TForgiveCommands> forgive;
    QString shown;
};

} // namespace

TEST_F(LockdownForgive, ButtonLockdownCountsUnableReadersStoresTheChoiceAndKeepsTheStateWhenNoReaderTakesTheCancel)
{
    // Line: Door 5 answers, Door 6 never does, Door 7 and two more fail the capability test.
    SetReaderRow("Door 7", { { "RDR_TYPE", 5 }, { "SW_REV", 103 } });
    Reader("Door 9", 9, "Line", handle, 4, 310);
    Reader("Door 10", 10, "Line", handle, 3, 400);
    doors.SetReply(6, Reply::Never);
    // Set so the test can check the lockdown leaves it as it was.
    form->ConnectionRouting = true;

    // The dialog will be answered with level 3 and override range 258 to 772, then OK.
    AnswerDialog(3, "258", "772", true);
    boxes.Answer(vcl::mrYes);
    const std::int64_t start = clock->Elapsed();
    form->btnLockdownClick();
    // Stored mode 1 shows as level 2, so the dialog level is the mode plus one.
    EXPECT_EQ(shown, "2 100 200") << "the dialog shows the stored level and override range";
    // Five messages: one to Door 5, which answers, and four to the silent Door 6; the three unable
    // doors get none.
    ASSERT_EQ(bus.Received().size(), 5u);
    // Level 3, then 258 as 0x01 0x02 and 772 as 0x03 0x04, high byte first.
    const sim::Bytes lockdown = { 3, 0, 1, 2, 3, 4 };
    EXPECT_EQ(WithoutCrc(bus.Received()[0]), Expected(5, 0, MessageType::SetLockdownMode, lockdown));
    for (int k = 1; k < 5; ++k)
        EXPECT_EQ(WithoutCrc(bus.Received()[k]), Expected(6, 0, MessageType::SetLockdownMode, lockdown));
    // Each of the four tries to Door 6 waited at least 3000 ms on the test clock.
    EXPECT_GE(clock->Elapsed() - start, 4 * 3000);
    // The four doors are listed in text order, which puts Door 10 before Door 6.
    EXPECT_EQ(boxes.Texts(),
        (QStringList { LoadLangString(4758),
            "There were 4 doors, Door 10, Door 6, Door 7, Door 9,  that were unable to perform the lockdown!" }));
    EXPECT_EQ(log.lines, (QStringList { "Lockdown started in location 'Main' with 4 readers not responding." }));
    // Level 3 is stored as mode 2, and the range as entered.
    EXPECT_EQ(LocationValue("DEF_LD_MDE").toInt(), 2);
    EXPECT_EQ(LocationValue("DEF_LD_ORS").toInt(), 258);
    EXPECT_EQ(LocationValue("DEF_LD_ORE").toInt(), 772);
    EXPECT_TRUE(LocationValue("LD_ACTIVE").toBool());
    EXPECT_EQ(cloud.calls, (QStringList { "CloudFlagLockdown LD 3 ON", "CloudUpdateLockdownStatus" }));
    EXPECT_EQ(LockdownButtonText(), LoadLangString(4755));
    EXPECT_TRUE(form->ConnectionRouting);
    EXPECT_FALSE(form->BulkOperationBusy);

    // A cancel no reader takes leaves the lockdown on.
    doors.SetReply(5, Reply::Never);
    bus.Clear();
    boxes.Clear();
    cloud.calls.clear();
    boxes.Answer(vcl::mrYes);
    form->btnLockdownClick();
    // Both silent doors get four SetDoorMode tries each, eight messages in all, and all five doors
    // are listed as unable.
    EXPECT_EQ(doors.Received(5, MessageType::SetDoorMode), 4);
    EXPECT_EQ(doors.Received(6, MessageType::SetDoorMode), 4);
    EXPECT_EQ(bus.Received().size(), 8u);
    EXPECT_EQ(boxes.Texts(),
        (QStringList { LoadLangString(4749),
            "There were 5 doors, Door 10, Door 5, Door 6, Door 7, Door 9,  that were unable to perform the cancel lockdown!" }));
    // No reader took the cancel, so the lockdown stays on and nothing goes to the cloud.
    EXPECT_TRUE(LocationValue("LD_ACTIVE").toBool());
    EXPECT_TRUE(cloud.calls.isEmpty());
    EXPECT_EQ(LockdownButtonText(), LoadLangString(4755));

    // One reader taking it ends the lockdown.
    doors.SetReply(5, Reply::Answer);
    boxes.Answer(vcl::mrYes);
    form->btnLockdownClick();
    EXPECT_FALSE(LocationValue("LD_ACTIVE").toBool());
    EXPECT_EQ(cloud.calls, (QStringList { "CloudFlagLockdown OFF" }));
    EXPECT_EQ(LockdownButtonText(), LoadLangString(4768));
    // Door 5 is back in door mode 0.
    EXPECT_EQ(doors.Get(5).mode, 0);
}

TEST_F(LockdownForgive, ACancelledDialogOrQuestionAndAnUnansweredStartStoreNothing)
{
    // Cancel in the dialog sends and stores nothing, though the dialog still showed the stored
    // values.
    AnswerDialog(1, "5", "6", false);
    form->btnLockdownClick();
    EXPECT_EQ(shown, "2 100 200");
    AnswerDialog(1, "5", "6", true);
    // OK in the dialog but No to the question sends nothing either.
    boxes.Answer(vcl::mrNo);
    form->btnLockdownClick();
    EXPECT_EQ(bus.Received().size(), 0u);

    for (std::uint8_t node : { 5, 6, 7 })
        doors.SetReply(node, Reply::Never);
    AnswerDialog(1, "5", "6", true);
    boxes.Answer(vcl::mrYes);
    form->btnLockdownClick();
    // All three doors are silent: four tries each, twelve messages, and neither the choice nor the
    // active flag is stored.
    EXPECT_EQ(bus.Received().size(), 12u);
    EXPECT_EQ(LocationValue("DEF_LD_MDE").toInt(), 1);
    EXPECT_EQ(LocationValue("DEF_LD_ORS").toInt(), 100);
    EXPECT_FALSE(LocationValue("LD_ACTIVE").toBool());
    EXPECT_TRUE(cloud.calls.isEmpty());
    EXPECT_EQ(LockdownButtonText(), LoadLangString(4768));
}

TEST_F(LockdownForgive, LockdownNeedsDoorRightsAndAKnownGroup)
{
    // View-only door rights end the click without a box.
    form->ExpPriv = PrivViewOnly;
    form->btnLockdownClick();
    EXPECT_TRUE(boxes.Shown().empty());
    form->ExpPriv = PrivFull;
    SetLocation({ { "DEF_LD_GRP", "Nowhere" } });
    form->btnLockdownClick();
    EXPECT_EQ(boxes.Texts(),
        (QStringList { "Error: Could not find the lockdown group.\n\rPlease go to your location properties and select a lockdown group." }));
    EXPECT_EQ(bus.Received().size(), 0u);
}

TEST_F(LockdownForgive, CloudStartUsesTheStoredDefaultsAndCloudCancelGivesTheRealResult)
{
    // The cloud start takes no dialog: each door gets level 2 from stored mode 1 and the stored
    // range 100 to 200.
    EXPECT_TRUE(form->StartLockdownFromCloud());
    for (std::uint8_t node : { 5, 6, 7 })
        EXPECT_EQ(doors.Get(node).lockdownLevel, 2);
    EXPECT_EQ(doors.Get(5).overrideStart, 100);
    EXPECT_EQ(doors.Get(5).overrideEnd, 200);
    EXPECT_TRUE(LocationValue("LD_ACTIVE").toBool());
    // The lockdown dialog's level 2 button is checked to match, and no box or log line appears.
    EXPECT_TRUE(config.LockdownControl().btnLevel2->isChecked());
    EXPECT_TRUE(boxes.Shown().empty());
    EXPECT_TRUE(log.lines.isEmpty());

    bus.Clear();
    // A second start while one is on returns false and sends nothing.
    EXPECT_FALSE(form->StartLockdownFromCloud()) << "a lockdown is on";
    EXPECT_EQ(bus.Received().size(), 0u);

    for (std::uint8_t node : { 5, 6, 7 })
        doors.SetReply(node, Reply::Never);
    // The cancel returns false while no door answers and true once Door 7 does; with no lockdown
    // on it returns true.
    EXPECT_FALSE(form->CancelLockdownFromCloud());
    EXPECT_TRUE(LocationValue("LD_ACTIVE").toBool());
    doors.SetReply(7, Reply::Answer);
    EXPECT_TRUE(form->CancelLockdownFromCloud());
    EXPECT_FALSE(LocationValue("LD_ACTIVE").toBool());
    EXPECT_TRUE(form->CancelLockdownFromCloud()) << "no lockdown on";

    // An empty lockdown group: nothing to cancel, so the cancel ends the lockdown.
    Add("GROUPS.DBF", { { "GROUP_ID", "Empty" }, { "LOCATION", Site }, { "GRP_NODE", 230 } });
    SetLocation({ { "DEF_LD_GRP", "Empty" }, { "LD_ACTIVE", true } });
    EXPECT_TRUE(form->CancelLockdownFromCloud());
    EXPECT_FALSE(LocationValue("LD_ACTIVE").toBool());
}

TEST_F(LockdownForgive, ForgiveOnTheLocationAddressesEachPanelOnceAndClearsInOut)
{
    // Door 6 now shares Door 5's panel, so the location forgive addresses that panel once.
    SetReaderRow("Door 6", { { "PANEL_SN", "P5" } }); // a second door of Door 5's panel
    doors.SetReply(7, Reply::Never);
    Select(explorer->FindLocationNode(Site));
    forgive->All1Click();
    QStringList got;
    for (const sim::ReceivedMessage& m : bus.Received())
        got << QString("%1:%2").arg(m.bytes[3]).arg(m.bytes[0]);
    // One message to node 5, which answers, and four to the silent node 7.
    EXPECT_EQ(got, (QStringList { "26:5", "26:7", "26:7", "26:7", "26:7" }));
    // The whole range 1 to 65535, as 0x0001 and 0xFFFF.
    EXPECT_EQ(WithoutCrc(bus.Received()[0]), Expected(5, 0, MessageType::AntipassbackForgive, { 0, 1, 0xFF, 0xFF }));
    // The location forgive also clears in/out for that range and tells the cloud.
    EXPECT_EQ(transactions.calls, (QStringList { "ClearUserInOutRange Main 1 65535" }));
    EXPECT_EQ(cloud.calls, (QStringList { "CloudForgiveUserRange Main 1 65535" }));
    EXPECT_EQ(boxes.Texts(),
        (QStringList { LoadLangString(207) + "\nThere were 1 doors, Door 7,  that were unable to perform the forgive!" }));
    EXPECT_EQ(log.lines, (QStringList { LoadLangString(207) + " with 1 readers not responding." }));
    EXPECT_FALSE(form->BulkOperationBusy);

    // The Users page's forgive addresses every door, and clears in/out too.
    bus.Clear();
    transactions.calls.clear();
    // Door 6, passed over above as Door 5's panel partner, gets its own message here with range 10
    // to 20.
    EXPECT_TRUE(forgive->ForgiveApbLocation(Site, 10, 20).Sent);
    EXPECT_EQ(doors.Received(6, MessageType::AntipassbackForgive), 1);
    EXPECT_EQ(doors.Get(6).forgiven, std::make_pair(std::uint16_t(10), std::uint16_t(20)));
    EXPECT_EQ(transactions.calls, (QStringList { "ClearUserInOutRange Main 10 20" }));
}

TEST_F(LockdownForgive, ForgiveOnOneReaderOrAGroupAndItsRefusals)
{
    // One reader: one message, nothing awaited, even from a silent reader.
    doors.SetReply(5, Reply::Never);
    Select(Node("Door 5", 20));
    // The range dialog answers 00042 with no end, giving the range 42 to 42.
    cards.forgiveAnswer = std::make_pair(QString("00042"), QString());
    const std::int64_t start = clock->Elapsed();
    forgive->User1Click();
    // The one-reader forgive does not advance the test clock; Run then lets the message go out.
    EXPECT_EQ(clock->Elapsed(), start);
    Run(500);
    ASSERT_EQ(bus.Received().size(), 1u);
    EXPECT_EQ(WithoutCrc(bus.Received()[0]), Expected(5, 0, MessageType::AntipassbackForgive, { 0, 42, 0, 42 }));
    EXPECT_EQ(cards.calls, (QStringList { "AskForgiveRange 1" }));
    EXPECT_EQ(boxes.Texts(), (QStringList { LoadLangString(210) }));
    EXPECT_EQ(log.lines,
        (QStringList { LoadLangString(4165) + "00042" + LoadLangString(4166) + "5" + LoadLangString(4147) + "Main" }));
    EXPECT_TRUE(transactions.calls.isEmpty()) << "only the location's forgive clears in/out";

    // A group: its readers in turn, each awaited.
    doors.SetReply(5, Reply::Answer);
    bus.Clear();
    boxes.Clear();
    log.lines.clear();
    Select(Node("Line", ConnectionGroupNodeKind));
    cards.forgiveAnswer = std::make_pair(QString("00001"), QString("00100"));
    // The range dialog answers 00001 to 00100, and every door of the group must have taken it.
    forgive->Range1Click();
    for (std::uint8_t node : { 5, 6, 7 })
        EXPECT_EQ(doors.Get(node).forgiven, std::make_pair(std::uint16_t(1), std::uint16_t(100)));
    EXPECT_EQ(boxes.Texts(), (QStringList { LoadLangString(208) }));
    EXPECT_EQ(log.lines,
        (QStringList { LoadLangString(4163) + "00001" + LoadLangString(366) + "00100" + LoadLangString(4164) + "0"
            + LoadLangString(4147) + "Main" }));

    // Refusals: nothing connected; view-only rights; a multiple selection; Cancel in the dialog.
    struct Case {
        const char* name;
        std::function<void()> prepare;
        QStringList boxes;
    } cases[] = {
        { "not connected", [&] { ConnectedLocationNode = nullptr; }, { LoadLangString(123) + "Main" } },
        { "view only", [&] { form->ExpPriv = PrivViewOnly; }, {} },
        { "several selected",
            [&] {
                form->QVTreeView->setSelectionMode(QAbstractItemView::ExtendedSelection);
                Node("Door 5", 20)->setSelected(true);
                Node("Door 6", 20)->setSelected(true);
            },
            {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Select(Node("Door 5", 20));
        c.prepare();
        bus.Clear();
        boxes.Clear();
        cloud.calls.clear();
        log.lines.clear();
        forgive->All1Click();
        Run(500);
        EXPECT_EQ(bus.Received().size(), 0u);
        EXPECT_EQ(boxes.Texts(), c.boxes);
        EXPECT_TRUE(cloud.calls.isEmpty());
        EXPECT_TRUE(log.lines.isEmpty());
        // Puts back the connection, rights and selection a case may have changed.
        ConnectedLocationNode = explorer->FindLocationNode(Site);
        form->ExpPriv = PrivFull;
        form->QVTreeView->clearSelection();
    }
    // With no answer from the range dialog, nothing is sent and no box appears.
    cards.forgiveAnswer.reset();
    Select(Node("Door 5", 20));
    boxes.Clear();
    forgive->Range1Click();
    Run(500);
    EXPECT_EQ(bus.Received().size(), 0u);
    EXPECT_TRUE(boxes.Shown().empty());
}
