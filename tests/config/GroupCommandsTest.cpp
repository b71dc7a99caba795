// The group-wide panel commands of the reader-group dialog, through the real engine and explorer to
// simulated readers behind a converter on loopback TCP: what reaches a reader group (its address, on
// every open link) and a connection group (node 0 on its link) byte for byte, the configuration record
// each member gets for its model, and the entries and states that send nothing.
#include "explorer/DoorLineFixture.h"

#include "comm/NetMessage.h"
#include "config/PropGrpForm.h"
#include "services/DialogOpeners.h"
#include "sim/GroupAddressing.h"
#include "sim/ReaderConfigMemory.h"
#include "texts/LangStrings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include <algorithm>
#include <functional>

namespace MessageType = comm::MessageType;

namespace {

// Lobby serves as both the reader group's number in the dialog and the destination address
// expected on the line.
constexpr std::uint8_t Lobby = 226;

class GroupCommands : public DoorLineFixture {
protected:
    void SetUp() override
    {
        DoorLineFixture::SetUp();
        // SetModel asserts that each row exists, so Doors 5, 6 and 7 must already be in
        // READERS.DBF before this runs; only Door 9 is added here, on the same link handle.
        Neighbours.Shell = form.get();
        // The line's readers: a 46TQ+, an LPXE on firmware 3.14, a model 5 and an LPXE on 3.13.
        Reader("Door 9", 9, "Line", handle);
        SetModel("Door 5", 1, 0);
        SetModel("Door 6", 4, 314);
        SetModel("Door 7", 5, 100);
        SetModel("Door 9", 4, 313);
        doors.AddReader(9, "Door 9");
        // The pairs are model type and firmware revision in the same order as nodes, matching what
        // SetModel stored, so the config memory simulator and the database agree on each reader's
        // model.
        const std::pair<std::uint8_t, std::uint16_t> models[] = { { 1, 0 }, { 4, 314 }, { 5, 100 }, { 4, 313 } };
        const std::uint8_t nodes[] = { 5, 6, 7, 9 };
        for (int i = 0; i < 4; ++i) {
            config.AddReader(nodes[i], models[i].first, models[i].second, false);
            groups.AddReader(nodes[i]);
        }
        // Only nodes 5 and 6 join address 226, so a Lobby message must reach those two and no
        // others.
        groups.Join(Lobby, 5);
        groups.Join(Lobby, 6);
        // groups gets the first look at every message and is given the per-reader answerer; when
        // it returns a result, that result is used, otherwise the message goes straight to the
        // door-state simulator and then to the config memory, and an empty list when neither
        // answers. handled counts every message.
        bus.SetResponder([this](const sim::ReceivedMessage& m) {
            const auto readers = [this](const sim::ReceivedMessage& own) {
                if (auto answer = doors.Answer(own))
                    return *answer;
                return config.Answer(own).value_or(std::vector<sim::Bytes> {});
            };
            std::vector<sim::Bytes> answers;
            if (auto none = groups.Answer(m, readers))
                answers = *none;
            else
                answers = readers(m);
            ++handled;
            return answers;
        });
    }

    // The RDRLR index is keyed on site and then reader name; because ASSERT_TRUE returns from this
    // void function on a miss, a missing row fails the test without any edit.
    void SetModel(const QString& reader, int model, int revision)
    {
        ads::TAdsTable readers(dm->TalvexConnection, "READERS.DBF");
        readers.SetIndexName("RDRLR");
        readers.Open();
        ASSERT_TRUE(readers.FindKey({ QString(Site), reader }));
        readers.Edit();
        readers.FieldByName("RDR_TYPE").SetInteger(model);
        readers.FieldByName("SW_REV").SetInteger(revision);
        readers.Post();
    }

    // The dialog is built and shown as in the wizard fixture but without opening the link editor,
    // and the caller owns it, so it is destroyed when the test's pointer goes out of scope.
    std::unique_ptr<TPropGrpForm> Dialog(const QString& group, int number)
    {
        auto dialog = std::make_unique<TPropGrpForm>(form.get(), explorer.get(), explorer.get(), &openers);
        dialog->Engine = &engine;
        dialog->GroupName = group;
        dialog->GroupNumber = static_cast<quint8>(number);
        dialog->LocationName = Site;
        dialog->FormShow();
        dialog->show();
        return dialog;
    }

    // The messages the readers received since the last call, without CRC, checked and decoded by the line.
    std::vector<sim::Bytes> Taken()
    {
        // Running 500 ms first lets the messages already sent reach the bus; bus.Received
        // accumulates, so seen_ marks how many were returned before and each call yields only the
        // new ones.
        Run(500);
        std::vector<sim::Bytes> out;
        const auto received = bus.Received();
        for (std::size_t i = seen_; i < received.size(); ++i) {
            EXPECT_TRUE(received[i].crcOk && received[i].passwordOk);
            // The last two bytes (the CRC) are dropped after checking that both the CRC and the
            // password were accepted.
            out.emplace_back(received[i].bytes.begin(), received[i].bytes.end() - 2);
        }
        seen_ = received.size();
        return out;
    }

    // Header layout: destination node, PcNode, flags, type, then the link's network password high
    // byte first; a password of 0x1234, for example, gives 0x12, 0x34, followed by data.
    sim::Bytes Expected(std::uint8_t node, std::uint8_t flags, std::uint8_t type, sim::Bytes data)
    {
        const std::uint16_t password = engine.NetworkPasswordValue(handle);
        sim::Bytes m { node, comm::PcNode, flags, type, static_cast<std::uint8_t>(password >> 8),
            static_cast<std::uint8_t>(password & 0xFF) };
        m.insert(m.end(), data.begin(), data.end());
        return m;
    }

    // Scans LOCATIONS.DBF row by row for the trimmed Site name and returns the trimmed SENDCOK, or
    // an empty string when no row matches.
    QString SendState()
    {
        ads::TAdsTable locations(dm->TalvexConnection, "LOCATIONS.DBF");
        locations.Open();
        for (locations.First(); !locations.Eof(); locations.Next())
            if (locations.FieldByName("LOCATION").AsString().trimmed() == Site)
                return locations.FieldByName("SENDCOK").AsString().trimmed();
        return {};
    }

    DialogOpeners openers;
    sim::ReaderConfigMemory config;
    sim::GroupAddressing groups;
    // Count of bus messages already handed out by Taken.
    std::size_t seen_ = 0;
};

TEST_F(GroupCommands, EachCommandReachesTheWholeGroupByteForByte)
{
    struct Group {
        const char* name;
        int number;
        std::uint8_t address;
        std::vector<std::uint8_t> reached;
    };
    // The reader group is addressed as 226 and reaches 5 and 6; the connection group is addressed
    // as node 0 and reaches all four readers.
    const Group targets[] = { { "Lobby", Lobby, Lobby, { 5, 6 } }, { "Line", 0, 0, { 5, 6, 7, 9 } } };
    for (const Group& target : targets) {
        SCOPED_TRACE(target.name);
        auto dialog = Dialog(target.name, target.number);
        ASSERT_TRUE(dialog->gBoxDoorControls->isVisible());
        const std::uint8_t a = target.address;
        struct Step {
            const char* what;
            std::function<void()> act;
            std::vector<sim::Bytes> sent;
        };
        // Door modes travel in the second data byte: Normal 0, Unlock 1, Inactive 2, Open 3;
        // schedule disabled is 0x30.
        const Step steps[] = {
            { "Open", [&] { dialog->OpenDoorBtn->click(); },
                { Expected(a, 0, MessageType::SetDoorMode, { 0, 3 }) } },
            { "Unlock", [&] { dialog->UnlockDoorBtn->click(); },
                { Expected(a, 0, MessageType::SetDoorMode, { 0, 1 }) } },
            { "Inactive", [&] { dialog->LockDoorBtn->click(); },
                { Expected(a, 0, MessageType::SetDoorMode, { 0, 2 }) } },
            { "Normal", [&] { dialog->NormalDoorBtn->click(); },
                { Expected(a, 0, MessageType::SetDoorMode, { 0, 0 }) } },
            { "Program Cards",
                [&] {
                    // Zone 07 goes into the flags byte, and the range is sent big-endian: 300 is
                    // 0x012C and 65503 is 0xFFDF.
                    dialog->TimeZoneEdit->setText("07");
                    dialog->StartCardEdit->setText("00300");
                    dialog->EndCardEdit->setText("65503");
                    boxes.Answer(vcl::mrOk);
                    dialog->SendProgCardsBtn->click();
                },
                { Expected(a, 7, MessageType::ProgramCards, { 0x01, 0x2C, 0xFF, 0xDF }) } },
            { "Limited use, Uses",
                [&] {
                    // Expected data is 0, 3, then the value 260 (0x0104), the start 1 (0x0001) and
                    // the end 4001 (0x0FA1).
                    dialog->UsesButton->click();
                    dialog->ProgLimUseStartEdit->setText("1");
                    dialog->ProgLimUseEndEdit->setText("4001");
                    dialog->ProgLimUseValueEdit->setText("260");
                    boxes.Answer(vcl::mrOk);
                    dialog->ProgLimUseBtn->click();
                },
                { Expected(a, 0, MessageType::ProgramLimitedUse, { 0, 3, 0x01, 0x04, 0x00, 0x01, 0x0F, 0xA1 }) } },
            { "Door schedule disabled",
                [&] {
                    dialog->chkDoorScheduleDisabled->setChecked(true);
                    dialog->btnSendDZD->click();
                },
                { Expected(a, 0, MessageType::SetDoorMode, { 0, 0x30 }),
                    Expected(a, 0, MessageType::SetDoorMode, { 0, 0x30 }) } },
            { "Excluded event types",
                [&] {
                    // Each checked type sets bit type%8 of byte type/8: 0 gives 0x01 in byte 0, 9
                    // gives 0x02 in byte 1, and 87 gives 0x80 in byte 10.
                    for (int type : { 0, 9, 87 })
                        dialog->chkLstBxTransTypes->item(type)->setCheckState(Qt::Checked);
                    boxes.Answer(vcl::mrOk);
                    dialog->btnSendTransTypesClick();
                },
                { Expected(a, 0, MessageType::SetTransactionLog, { 0x01, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0 }),
                    Expected(a, 0, MessageType::SetTransactionLog,
                        { 0x01, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0 }) } },
        };
        (void)Taken();
        // Each step's messages are compared right after that step, so the count and order for
        // every command are exact.
        for (const Step& step : steps) {
            SCOPED_TRACE(step.what);
            step.act();
            EXPECT_EQ(Taken(), step.sent);
        }
        // Every member took them as its own, and none answered.
        for (std::uint8_t node : { 5, 6, 7, 9 }) {
            // Membership comes from the target's reached list, so non-members must show no effect
            // from the address-0 or 226 messages.
            const bool member = std::count(target.reached.begin(), target.reached.end(), node) > 0;
            EXPECT_EQ(doors.Get(node).scheduleDisabled, member) << int(node);
            if (node != 5) { // the 46TQ+ keeps no transaction log settings
                // Byte 10 holds the bit for type 87 set in the excluded-event-types step.
                EXPECT_EQ(config.Memory(node).transLog[10] == 0x80, member) << int(node);
            }
            // Resets the flag so the next target starts with every door's schedule enabled.
            doors.Change(node, [](sim::ReaderDoorState::Door& door) { door.scheduleDisabled = false; });
        }
        EXPECT_TRUE(dialog->ReadersChanged);
        // After the group sends, the location's SENDCOK reads "F".
        EXPECT_EQ(SendState(), "F");
    }
}

TEST_F(GroupCommands, EachMemberGetsTheConfigurationInItsModelsFormOnItsOwnNode)
{
    auto dialog = Dialog("Line", 0);
    dialog->LimUseStartEdit->setText("100");
    // The range is sent as 0x0064 and 0x1003, the four bytes in range.
    dialog->LimUseEndEdit->setText("4099"); // a difference of 3999, the widest taken
    dialog->RAPBOnButton->setChecked(true);
    dialog->DialyRAPBHourEdit->setText("24");
    dialog->RemoteOutButton->click();
    dialog->LatchTimeEdit->setText("30");
    dialog->TapbTimeEdit->setText("12");
    dialog->BaudComboBox->setCurrentText("9600");
    dialog->cBoxLatchPol->setChecked(true);
    dialog->cmbReaderMode->setCurrentIndex(1);
    (void)Taken();
    boxes.Answer(vcl::mrYes);
    dialog->ConfigSendBtn->click();
    // Every record starts 0x60, 0x9E, the baud code in the top three bits (4<<5 is 0x80 for 9600
    // on the 46TQ+, 2<<5 on the others), a zero byte, four model-dependent bytes, and ends with 0,
    // 24.
    const auto record = [&](std::uint8_t baud, sim::Bytes tail) {
        sim::Bytes data { 0x60, 0x9E, baud, 0 };
        data.insert(data.end(), tail.begin(), tail.end());
        data.insert(data.end(), { 0, 24 });
        return data;
    };
    const sim::Bytes range { 0x00, 0x64, 0x10, 0x03 };
    // The 46TQ+ and the LPXE on 3.13 carry the limited-use range; the LPXE on 3.14 and the model 5
    // carry other bytes in that place.
    const std::vector<sim::Bytes> sent {
        Expected(5, 0, MessageType::SetConfiguration, record(4 << 5, range)), // 46TQ+: 9600 is code 4
        Expected(6, 0, MessageType::SetConfiguration, record(2 << 5, { 0, 1, 17, 34 })),
        Expected(7, 0, MessageType::SetConfiguration, record(2 << 5, { 1, 1, 0, 0 })),
        Expected(9, 0, MessageType::SetConfiguration, record(2 << 5, range)),
    };
    EXPECT_EQ(Taken(), sent);
    EXPECT_EQ(boxes.Texts().last(), LoadLangString(4840));
    // Each reader's stored settings must equal the data of its message, which starts after the
    // six-byte header.
    for (std::size_t i = 0; i < sent.size(); ++i) {
        const std::uint8_t node = sent[i][0];
        EXPECT_TRUE(std::equal(sent[i].begin() + 6, sent[i].end(), config.Memory(node).settings.begin())) << int(node);
    }
    EXPECT_TRUE(dialog->ReadersChanged);

    // A reader group's members on their own nodes; one without an open link is skipped.
    auto lobby = Dialog("Lobby", Lobby);
    boxes.Answer(vcl::mrYes);
    lobby->ConfigSendBtn->click();
    std::vector<int> nodes;
    for (const sim::Bytes& m : Taken())
        nodes.push_back(m[0]);
    std::sort(nodes.begin(), nodes.end());
    EXPECT_EQ(nodes, (std::vector<int> { 5, 6 }));
}

TEST_F(GroupCommands, LimitedUseEntriesFollowTheKindAndTheDate)
{
    auto dialog = Dialog("Lobby", Lobby);
    // A fresh dialog starts on None, with the value read-only and the date set to today.
    EXPECT_TRUE(dialog->NoneButton->isChecked());
    EXPECT_TRUE(dialog->ProgLimUseValueEdit->isReadOnly());
    EXPECT_EQ(dialog->RzDateTimeEdit1->date(), QDate::currentDate());
    struct DateCase {
        QRadioButton* kind;
        int daysAhead;
        const char* value;
    };
    const DateCase cases[] = { { dialog->DaysButton, 3, "4" }, { dialog->WeeksButton, 3, "0" },
        { dialog->WeeksButton, 13, "2" }, { dialog->DaysButton, 4000, "500" }, { dialog->DaysButton, -1, "0" } };
    for (const DateCase& c : cases) {
        SCOPED_TRACE(c.daysAhead);
        c.kind->click();
        EXPECT_FALSE(dialog->ProgLimUseValueEdit->isReadOnly());
        EXPECT_FALSE(dialog->RzDateTimeEdit1->isHidden());
        // Moving the date away first guarantees the next setDate is a change, so the value is
        // recomputed for this case instead of being left from the previous one.
        dialog->RzDateTimeEdit1->setDate(QDate::currentDate().addDays(-100));
        dialog->RzDateTimeEdit1->setDate(QDate::currentDate().addDays(c.daysAhead));
        // Examples: 3 days ahead gives 4, 13 days on Weeks gives 2, 3 days on Weeks gives 0, 4000
        // days is held at 500, and yesterday gives 0.
        EXPECT_EQ(dialog->ProgLimUseValueEdit->text(), c.value);
    }
    dialog->UsesButton->click();
    EXPECT_TRUE(dialog->RzDateTimeEdit1->isHidden());
    // On leaving the field, 900 is cut to 500; a start of 77 is copied into the end field.
    dialog->ProgLimUseValueEdit->setText("900");
    dialog->ProgLimUseValueEditExit();
    EXPECT_EQ(dialog->ProgLimUseValueEdit->text(), "500");
    dialog->ProgLimUseStartEdit->setText("77");
    dialog->ProgLimUseStartEditExit();
    EXPECT_EQ(dialog->ProgLimUseEndEdit->text(), "77");
    // Counter makes the value read-only again and sets LimitedUseKind to 4.
    dialog->CounterButton->click();
    EXPECT_TRUE(dialog->ProgLimUseValueEdit->isReadOnly());
    EXPECT_EQ(dialog->LimitedUseKind, 4);
}

// Each refusal: what is set up, what the operator is told (empty: nothing) and that nothing is sent.
TEST_F(GroupCommands, RefusedCommandsSendNothing)
{
    struct Refusal {
        const char* what;
        const char* group;
        int number;
        std::function<void(TPropGrpForm&)> act;
        QString told;
        // times is how often told must appear, one box for each refused command.
        int times = 1;
    };
    // The anti-passback minutes message; the latch message uses text 1755 instead.
    const QString minutes = "0 - 30 " + LoadLangString(1758);
    const Refusal cases[] = {
        { "view-only operator opens a door", "Lobby", Lobby,
            [&](TPropGrpForm& d) {
                // A view-only operator (ExpPriv 2) is refused silently.
                form->ExpPriv = 2;
                d.OpenDoorBtnClick();
            },
            "" },
        { "partial rights send cards", "Line", 0,
            [&](TPropGrpForm& d) {
                // With partial rights (ExpPriv 1) all five sends are refused, none of them with a
                // message.
                form->ExpPriv = 1;
                d.SendProgCardsBtnClick();
                d.ProgLimUseBtnClick();
                d.ConfigSendBtnClick();
                d.btnSendDZDClick();
                d.btnSendTransTypesClick();
            },
            "" },
        { "a connection group without an open link", "Spare", 0,
            [&](TPropGrpForm& d) {
                // Spare has no open link, so each of the two commands shows text 270 once.
                d.NormalDoorBtnClick();
                d.btnSendDZDClick();
            },
            LoadLangString(270), 2 },
        { "zone 16", "Lobby", Lobby, [&](TPropGrpForm& d) { d.TimeZoneEdit->setText("16"); d.SendProgCardsBtn->click(); },
            LoadLangString(430) },
        { "card range reversed", "Lobby", Lobby,
            [&](TPropGrpForm& d) { d.StartCardEdit->setText("500"); d.EndCardEdit->setText("100"); d.SendProgCardsBtn->click(); },
            LoadLangString(4400) },
        { "card above 65535 is not cut", "Lobby", Lobby,
            [&](TPropGrpForm& d) { d.EndCardEdit->setText("65537"); d.SendProgCardsBtn->click(); }, LoadLangString(435) },
        { "cards warning cancelled", "Lobby", Lobby,
            [&](TPropGrpForm& d) { boxes.Answer(vcl::mrCancel); d.SendProgCardsBtn->click(); },
            LoadLangString(445) + "Lobby" + LoadLangString(446) + LoadLangString(447) + LoadLangString(448)
                + LoadLangString(449) },
        { "limited use over 4000", "Lobby", Lobby,
            [&](TPropGrpForm& d) { d.ProgLimUseStartEdit->setText("1"); d.ProgLimUseEndEdit->setText("4002"); d.ProgLimUseBtn->click(); },
            LoadLangString(4188) },
        { "limited use without a start", "Lobby", Lobby, [&](TPropGrpForm& d) { d.ProgLimUseBtn->click(); },
            LoadLangString(4398) },
        { "configuration range of 4000", "Lobby", Lobby,
            [&](TPropGrpForm& d) { d.LimUseStartEdit->setText("1"); d.LimUseEndEdit->setText("4001"); d.ConfigSendBtn->click(); },
            LoadLangString(4188) },
        { "latch 31", "Lobby", Lobby, [&](TPropGrpForm& d) { d.LatchTimeEdit->setText("31"); d.ConfigSendBtn->click(); },
            "0 - 30 " + LoadLangString(1755) },
        { "anti-passback minutes as text", "Lobby", Lobby,
            [&](TPropGrpForm& d) { d.TapbTimeEdit->setText("1O"); d.ConfigSendBtn->click(); }, minutes },
        { "forgive hour 25", "Lobby", Lobby,
            [&](TPropGrpForm& d) {
                d.RAPBOnButton->setChecked(true);
                d.DialyRAPBHourEdit->setText("25");
                d.ConfigSendBtn->click();
            },
            "0 - 23" },
        { "a rate the 46TQ+ member cannot take", "Lobby", Lobby,
            [&](TPropGrpForm& d) { d.BaudComboBox->setCurrentText("57600"); d.ConfigSendBtn->click(); },
            LoadLangString(4841) + "Door 5" },
        { "configuration question cancelled", "Line", 0,
            [&](TPropGrpForm& d) { boxes.Answer(vcl::mrCancel); d.ConfigSendBtn->click(); },
            "This will reset any reader specific settings with the ones shown, are you sure?" },
        { "event types question cancelled", "Line", 0,
            [&](TPropGrpForm& d) { boxes.Answer(vcl::mrCancel); d.btnSendTransTypes->click(); }, LoadLangString(456) },
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.what);
        // Rights are reset to full at the start of each case, earlier bus traffic is drained and
        // the boxes are cleared, so each case sees only its own effects.
        form->ExpPriv = PrivFull;
        auto dialog = Dialog(c.group, c.number);
        (void)Taken();
        boxes.Clear();
        c.act(*dialog);
        EXPECT_TRUE(Taken().empty());
        QStringList told;
        // The expected list holds times copies of told, or stays empty when told is empty.
        for (int i = 0; !c.told.isEmpty() && i < c.times; ++i)
            told << c.told;
        EXPECT_EQ(boxes.Texts(), told);
        // No refusal may mark the readers as changed.
        EXPECT_FALSE(dialog->ReadersChanged);
    }
}

TEST_F(GroupCommands, TheDoorBoxAndSendsFollowTheGroupAndTheOperatorsRights)
{
    struct Case {
        const char* group;
        int number;
        int expPriv;
        bool doorBox;
        bool doorsEnabled;
        bool sendsEnabled;
    };
    // Lobby at expPriv 0 has everything enabled; Line at 1 keeps door controls but loses the
    // sends, at 2 loses both; Spare has no door box and its pages are hidden, while the sends stay
    // enabled.
    const Case cases[] = {
        { "Lobby", Lobby, 0, true, true, true },
        { "Line", 0, 1, true, true, false },
        { "Line", 0, 2, true, false, false },
        { "Spare", 0, 0, false, true, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.group << " " << c.expPriv);
        form->ExpPriv = c.expPriv;
        auto dialog = Dialog(c.group, c.number);
        EXPECT_EQ(dialog->gBoxDoorControls->isVisible(), c.doorBox);
        EXPECT_EQ(dialog->gBoxDoorControls->isEnabled(), c.doorsEnabled);
        // The Cards, Configuration and Transactions tabs are visible exactly when the door box is.
        for (QWidget* page : { dialog->tsCards, dialog->tsConfiguration, dialog->tsTransactions })
            EXPECT_EQ(dialog->PageControl1->isTabVisible(dialog->PageControl1->indexOf(page)), c.doorBox);
        for (QPushButton* send : { dialog->SendProgCardsBtn, dialog->ProgLimUseBtn, dialog->ConfigSendBtn,
                 dialog->btnSendDZD, dialog->btnSendTransTypes })
            EXPECT_EQ(send->isEnabled(), c.sendsEnabled);
    }
}

} // namespace
