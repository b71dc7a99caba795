// The Settings and Configuration tabs of the panel properties dialog against simulated readers of each
// kind: what a refresh shows of the reader's memory, every field, input and output edited and sent (the
// messages in their order, byte for byte, and the memory they leave), the reader type, and the refusals
// of bad fields and of the reader.
#include "config/PanelPropsFixture.h"

#include "config/InputSelectDlg.h"
#include "config/OutputDialog.h"
#include "config/TimeDateForm.h"
#include "sim/ReaderGroups.h"
#include "texts/LangStrings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QRadioButton>

using namespace panelpropstest;

namespace {

// One reader of each kind the dialog tells apart.
struct Kind {
    // Label that SCOPED_TRACE prints when a check fails for this reader.
    const char* what;
    // Bus address of the reader. It also builds the serial "SN<node>" and the name "Reader
    // <node>", so every entry needs its own node.
    std::uint8_t node;
    // Model code given to both the dialog and the simulated reader. The tests branch on it: 3
    // shows the limited-use range, below 5 uses the short input layout, 9 hides the output panel,
    // and 6 or 7 shows a second output.
    int model;
    // Firmware is the version times 100, so 199 reads "1.99" and 1000 reads "10.00". Second is the
    // fourth value of the reader's settings record and is kept in the same form.
    std::uint16_t firmware, second;
    // False makes Open replace GatewayType with a function that returns 0. That hides latch
    // polarity and reader mode, and drops the input polarity message from a Configuration Send.
    bool gateway;
    comm::ConfigTailForm tail; // what bytes 4-7 of its record carry
    comm::OutputLayout outputs; // what the dialog sends of its outputs
    int inputs; // rows shown
};

using T = comm::ConfigTailForm;
using O = comm::OutputLayout;
// The first two tests walk every entry. The others pick entries by index, so reordering this table
// changes which reader they open.
const Kind Kinds[] = {
    { "QV-LPX 1.99", 20, 3, 199, 0, true, T::LimitedUseRange, O::Legacy, 2 },
    { "QV-LPX 2.00", 21, 3, 200, 0, true, T::LimitedUseRange, O::OneExtended, 2 },
    { "QV-LPX 2.22", 22, 3, 222, 0, true, T::LimitedUseRange, O::OneExtended, 2 },
    { "QV-LPXE 3.13, 1.18", 23, 4, 313, 118, true, T::LimitedUseRange, O::OneExtended, 2 },
    { "QV-LPXE 3.14, 1.17", 24, 4, 314, 117, true, T::LimitedUseRange, O::OneExtended, 2 },
    { "QV-LPXE 3.14, 1.18", 25, 4, 314, 118, true, T::ReaderModeFixed, O::OneExtended, 2 },
    { "QV-LPXE 10.00, 1.18", 26, 4, 1000, 118, true, T::ReaderModeFixed, O::OneExtended, 2 },
    { "QV-LPXE 3.14 without a gateway", 27, 4, 314, 118, false, T::LimitedUseRange, O::OneExtended, 2 },
    { "Tovel8", 30, 6, 105, 104, true, T::LatchPolarityAndMode, O::TwoExtended, 4 },
    { "Tovel9", 31, 7, 105, 104, true, T::LatchPolarityAndMode, O::None, 4 },
    { "LM-QTS", 32, 9, 105, 104, true, T::LatchPolarityAndMode, O::None, 2 },
    { "QV-TWL", 33, 11, 117, 104, true, T::LatchPolarityAndMode, O::OneExtended, 2 },
};

// Fixture that answers every bus message from simulated settings, doors, cards and configuration
// memory, and opens a dialog on one Kind at a time.
class PanelPropsConfigTest : public PanelPropsLine {
protected:
    // Every reader is registered here, before any test opens a dialog. Tests that need other
    // memory contents call AddReader again for the same node.
    PanelPropsConfigTest()
    {
        // The configuration report comes from the reader's configuration memory.
        line.bus.SetResponder([this](const sim::ReceivedMessage& m) {
            // Responders are tried in this order, and the first one to return a value answers. A
            // message type that two simulations could both claim goes to the earlier one.
            for (auto answer : { &PanelPropsConfigTest::FromConfigMemory, &PanelPropsConfigTest::FromSettings,
                     &PanelPropsConfigTest::FromDoors, &PanelPropsConfigTest::FromCards, &PanelPropsConfigTest::FromLimitedUse,
                     &PanelPropsConfigTest::FromCardStatus, &PanelPropsConfigTest::FromEventStats })
                if (auto out = (this->*answer)(m))
                    return *out;
            // An empty list sends no reply.
            return std::vector<Bytes> {};
        });
        // Group reports are answered from groups, which holds no reader.
        configMemory.AnswerGroupReports(&groups);
        // The fixture's Lpx and Lpxe nodes get serial numbers too, with a service count of zero.
        configMemory.SetIdentity(Lpx, "LPX0000005", 0);
        configMemory.SetIdentity(Lpxe, "LPE0000009", 0);
        for (const Kind& k : Kinds) {
            // Node 20 gets the serial "SN20".
            const std::string serial = "SN" + std::to_string(k.node);
            settings.AddReader(
                k.node, { std::uint8_t(k.model), k.firmware, 311, k.second, serial, Name(k).toStdString() });
            sim::ReaderConfig memory;
            memory.settings[9] = 0x20 | 24; // menu disabled, no forgive hour
            configMemory.AddReader(k.node, std::uint8_t(k.model), k.firmware, k.gateway, memory);
            // 0x0102 is 258 service counts, which the Settings tab shows as 1032 hours at four
            // hours a count.
            configMemory.SetIdentity(k.node, serial, 0x0102);
        }
    }

    // Gives the Settings Send a date and time to broadcast: 15 December and 10:30. The date is
    // written in the current locale's short format.
    void SetUpSite() override
    {
        PanelPropsLine::SetUpSite();
        timeDate = std::make_unique<TfrmTimeDate>(main, &engine);
        timeDate->edtDate->setText(QLocale().toString(QDate(2026, 12, 15), QLocale::ShortFormat));
        timeDate->edtTime->setText("10:30");
    }
    void TearDown() override
    {
        PanelPropsLine::TearDown();
        timeDate.reset();
    }

    // The form whose date and time a Settings Send broadcasts.
    std::unique_ptr<TfrmTimeDate> timeDate;
    // Reader-group membership, by serial number; no reader here belongs to a group.
    sim::SimReaders simReaders;
    // Built from simReaders, which is declared earlier and so is constructed first.
    sim::ReaderGroups groups { simReaders };

    static QString Name(const Kind& k) { return QString("Reader %1").arg(k.node); }

    // Replaces any earlier dialog. The model, port, node and names are set before show and
    // FormShow. The Settings fields are checked right after Open with no Run, so they are already
    // filled when Open returns.
    TfrmPropQVACB& Open(const Kind& k)
    {
        PanelPropsLinks links = Links();
        // A reader without a gateway is modelled by GatewayType returning 0.
        if (!k.gateway)
            links.GatewayType = [](int) { return 0; };
        links.PinAccessOn = [] { return true; };
        // Lets a Settings Send reach the time-and-date form built in SetUpSite.
        links.TimeDate = timeDate.get();
        dialog = std::make_unique<TfrmPropQVACB>(links);
        dialog->ModelCode = k.model;
        dialog->Port = line.handle;
        dialog->NodeAddress = k.node;
        dialog->ReaderName = Name(k);
        dialog->LocationName = "Main";
        dialog->IconIndex = 24;
        dialog->show();
        dialog->FormShow();
        return *dialog;
    }

    // The Configuration tab chosen, which refreshes it.
    void RefreshConfig(TfrmPropQVACB& form)
    {
        form.PageControl1->setCurrentWidget(form.ConfigSheet);
        // Gives the reader's configuration replies time to arrive before any check reads the tab.
        Run(500);
    }

    // Counts messages sent to node 0 whose type byte is TimeSynch. The size check stops a message
    // shorter than four bytes from being read past its end.
    long TimeBroadcasts() const
    {
        return std::ranges::count_if(line.bus.Received(), [](const sim::ReceivedMessage& m) {
            return m.bytes.size() > 3 && m.bytes[0] == 0 && m.bytes[3] == MessageType::TimeSynch;
        });
    }

    // The set messages the node received from the first on, by type, data from byte 6.
    std::vector<std::pair<int, Bytes>> Sets(std::uint8_t node, std::size_t from = 0) const
    {
        std::vector<std::pair<int, Bytes>> sets;
        const std::vector<Bytes> all = configMemory.SetMessages(node);
        for (std::size_t i = from; i < all.size(); ++i)
            sets.emplace_back(all[i][3], Bytes(all[i].begin() + 6, all[i].end() - 2));
        return sets;
    }
};

// Pads the text with zeros to the 28-byte width of an input text slot; a longer text is cut at 28
// bytes.
Bytes Slot(const std::string& text)
{
    Bytes slot(text.begin(), text.end());
    slot.resize(28, 0);
    return slot;
}

TEST_F(PanelPropsConfigTest, RefreshShowsTheReadersMemory)
{
    for (const Kind& k : Kinds) {
        SCOPED_TRACE(k.what);
        // Seeded memory for this model, firmware, node and gateway, which the next lines change
        // before the reader is re-registered.
        sim::ReaderConfig memory = sim::ReaderConfigMemory::Seeded(std::uint8_t(k.model), k.firmware, k.node, k.gateway);
        memory.settings[3] = 1; // the lockdown flag
        memory.settings[9] = 7; // forgive hour 7
        memory.inputs[0] = 4 << 5; // input 1 Door Bell, read as Lockdown
        configMemory.AddReader(k.node, std::uint8_t(k.model), k.firmware, k.gateway, memory);
        TfrmPropQVACB& form = Open(k);
        const auto& s = memory.settings;
        // The timed anti-passback value sits in the top five bits of byte 0, the latch time in the
        // low five bits of byte 1, and the baud index in the top three bits of byte 2. A baud
        // value of 7 leaves the combo box with no selection (-1).
        EXPECT_EQ(form.TapbTimeEdit->text(), QString::number(s[0] >> 3));
        EXPECT_EQ(form.LatchTimeEdit->text(), QString::number(s[1] & 0x1F));
        EXPECT_EQ(form.BaudComboBox->currentIndex(), s[2] >> 5 < 7 ? s[2] >> 5 : -1);
        EXPECT_EQ(form.DialyRAPBHourEdit->text(), "7");
        EXPECT_TRUE(form.DailyRAPBOnButton->isChecked());
        EXPECT_EQ(form.ServiceHoursEdit->text(), "1032"); // 0x0102 counts of four hours
        EXPECT_EQ(form.FirmwareVersion, QString::number(k.firmware / 100.0, 'f', 2));
        // Only the QV-LPX shows its range. Start and end are big-endian words in bytes 4-5 and
        // 6-7.
        if (k.model == 3) {
            EXPECT_EQ(form.LimUseStartEdit->text(), QString::number(s[4] << 8 | s[5]));
            EXPECT_EQ(form.LimUseEndEdit->text(), QString::number(s[6] << 8 | s[7]));
        }
        if (k.tail == T::LatchPolarityAndMode) {
            EXPECT_EQ(form.cBoxLatchPol->isChecked(), (s[4] & 1) != 0);
        }
        // Latch polarity is shown only for model 5 and above with a gateway. Reader mode is shown
        // for QV-TWL, or for a QV-LPXE whose tail is ReaderModeFixed.
        EXPECT_EQ(!form.cBoxLatchPol->isHidden(), k.model >= 5 && k.gateway);
        EXPECT_EQ(!form.cBoxReaderMode->isHidden(),
            k.gateway && (k.model == 11 || (k.model == 4 && k.tail == T::ReaderModeFixed)));

        RefreshConfig(form);
        EXPECT_EQ(form.InputPanels[0]->text(), LoadLangString(1248));
        EXPECT_EQ(form.InputPanels[1]->text(), InputTypeText((memory.inputs[0] >> 2) & 7, true));
        // The third input row exists only on the four-input kinds.
        EXPECT_EQ(form.InputPanels[2]->isVisibleTo(&form), k.inputs == 4);
        // The memory keeps the Set's flag positions; the short report exchanges those of inputs 1 and 3.
        const std::uint8_t flags = memory.inputs[1];
        // Remote open is bit 0x20 in the short layout (model below 5) and bit 0x08 otherwise. The
        // bell bit 0x40 is checked only in the short layout.
        EXPECT_EQ(form.Inputs[0].remoteOpen, k.model < 5 ? (flags & 0x20) != 0 : (flags & 0x08) != 0);
        if (k.model < 5) {
            EXPECT_EQ(form.Inputs[0].bell, (flags & 0x40) != 0);
        }
        if (k.outputs != O::None || k.model == 7) {
            // The output function is the top three bits in the Legacy layout and the top four
            // otherwise. Function 12 has its own caption, and the others are captions 1260 on.
            const int function = k.outputs == O::Legacy ? memory.outputs[0] >> 5 : memory.outputs[0] >> 4;
            EXPECT_EQ(form.OutputPanel->text(), function == 12 ? LoadLangString(1274) : LoadLangString(1260 + function));
        }
        EXPECT_EQ(form.OutputPanel->isVisibleTo(&form), k.model != 9);
        EXPECT_EQ(form.Output2Panel->isVisibleTo(&form), k.model == 6 || k.model == 7);
        // Input polarity and the second relay are read only on models 4 and up that have a
        // gateway.
        if (k.model >= 4 && k.gateway) {
            EXPECT_EQ(form.InputPolarityBits, memory.inputPolarity);
            EXPECT_EQ(form.cBoxUserSecureRelay->isChecked(), memory.secondRelay != 0);
        }
        // After the refresh no reply is still outstanding.
        EXPECT_EQ(form.ConfigRepliesDue, 0);
        // Controls a report shows or hides by model and firmware.
        EXPECT_EQ(form.chkBxParityOff->isHidden(), k.model == 3 && k.firmware < 200);
        EXPECT_EQ(form.grpBxTransExcludeTypes->isHidden(), k.model == 3 && k.firmware < 222);

        // The Refresh button reads the memory again.
        memory.inputs[0] = 2 << 5;
        // Registering the same node again replaces its memory. 2 << 5 is 0x40, which the refresh
        // must now show as caption 1242.
        configMemory.AddReader(k.node, std::uint8_t(k.model), k.firmware, k.gateway, memory);
        form.ConfigRefreshBtn->click();
        Run(500);
        EXPECT_EQ(form.InputPanels[0]->text(), LoadLangString(1242));
        // The dialog is freed before the next kind opens its own.
        dialog.reset();
    }
}

TEST_F(PanelPropsConfigTest, EveryFieldInputAndOutputIsSentInOrder)
{
    for (const Kind& k : Kinds) {
        SCOPED_TRACE(k.what);
        TfrmPropQVACB& form = Open(k);
        // Model 3 and 4 readers use the 86-byte short input record; the others use 114 bytes.
        const bool shortInputs = k.model < 5;
        // Input polarity is sent only by models 4 and up with a gateway.
        const bool polarity = k.model >= 4 && k.gateway;

        // Settings tab: every field edited and sent.
        form.SettingsEditBtn->click();
        form.TapbTimeEdit->setText("12");
        form.LatchTimeEdit->setText("9");
        form.BaudComboBox->setCurrentIndex(4);
        form.cBoxLatchPol->setChecked(true);
        // Reader mode and latch polarity are set even where hidden, so the expected tail shows
        // what each kind sends regardless.
        form.cBoxReaderMode->setCurrentIndex(1);
        // Taken before Send so the check below counts only the broadcast this Send causes.
        const long broadcasts = TimeBroadcasts();
        form.SettingsSendBtn->click();
        Run(300);
        Bytes tail;
        switch (k.tail) {
        case T::LimitedUseRange:
            // A QV-LPX shows the range its memory holds; the QV-LPXE keeps the fields as they open.
            tail = k.model == 3 ? Bytes { 0, 0, 0, 0 } : Bytes { 0x00, 0x01, 0x0F, 0xA0 };
            break;
        case T::ReaderModeFixed:
            tail = { 0x00, 0x01, 0x11, 0x22 };
            break;
        case T::LatchPolarityAndMode:
            // Byte 4 is 0x01 because latch polarity was checked; the refresh test reads polarity
            // from bit 0 of that byte.
            tail = { 0x01, 0x01, 0x00, 0x00 };
            break;
        }
        // 0x60 is 12 << 3 for timed anti-passback 12. 0x09 is latch 9 in the low five bits. 0x80
        // is 4 << 5 for baud index 4. Byte 3 is 0, so the lockdown flag is clear.
        Bytes record = { 0x60, 0x09, 0x80, 0x00 };
        record.insert(record.end(), tail.begin(), tail.end());
        record.insert(record.end(), { 0x00, 0x20 | 24 }); // the menu bit kept, no forgive hour
        const std::vector<std::pair<int, Bytes>> sent = Sets(k.node);
        // The Settings Send writes exactly one SetConfiguration message.
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].first, MessageType::SetConfiguration);
        EXPECT_EQ(sent[0].second, record);
        const auto stored = configMemory.Memory(k.node).settings;
        // The reader's memory must now hold the same ten bytes that were sent.
        EXPECT_EQ(Bytes(stored.begin(), stored.end()), record);
        EXPECT_TRUE(LoggedActions(db()).contains(LoadLangString(4189) + Name(k) + LoadLangString(4153) + "Main"));
        // The date and time went to every panel first.
        EXPECT_EQ(TimeBroadcasts(), broadcasts + 1);

        // Configuration tab: inputs, polarity, outputs, range, forgive hour and reader type.
        RefreshConfig(form);
        form.ConfigEditBtn->click();
        // ExecEditor replaces running each editor modally. The hook fills the editor and reports
        // Accepted, as if the user pressed OK.
        form.ExecEditor = [](QDialog& editor) {
            auto& input = static_cast<TInputSelectDlg&>(editor);
            input.UserDefinedButton->click();
            input.MessageEdit->setText("Side gate");
            input.RemoteOpenBox->setChecked(true);
            input.BellBox->setChecked(true);
            return int(QDialog::Accepted);
        };
        // Input 1 becomes user-defined with a text, remote open and bell.
        form.InputChangeBtns[0]->click();
        form.ExecEditor = [](QDialog& editor) {
            auto& input = static_cast<TInputSelectDlg&>(editor);
            input.DoorMonitorButton->click();
            if (!input.cBoxNormallyClosed->isHidden())
                input.cBoxNormallyClosed->click();
            return int(QDialog::Accepted);
        };
        // Input 2 becomes a door monitor. Normally closed is clicked only where the editor shows
        // it.
        form.InputChangeBtns[1]->click();
        // Only the four-input kinds get input 4 set to Open.
        if (k.inputs == 4) {
            form.ExecEditor = [](QDialog& editor) {
                static_cast<TInputSelectDlg&>(editor).OpenButton->click();
                return int(QDialog::Accepted);
            };
            form.InputChangeBtns[3]->click();
        }
        // The second relay is toggled only where the security group is visible.
        if (!form.gBoxSecurity->isHidden())
            form.cBoxUserSecureRelay->click();
        EXPECT_EQ(form.btnOutput1Change->isEnabled(), k.outputs != O::None);
        // A card-range output. Expire 90, start 100 and end 200 appear below as 0x5A, 0x64 and
        // 0xC8.
        OutputMembers cardRange;
        cardRange.OutputTypeCode = 4;
        cardRange.CardMode = 1;
        cardRange.ExpireSeconds = 90;
        cardRange.CardStart = 100;
        cardRange.CardEnd = 200;
        cardRange.MainRelayActivate = 1;
        form.ExecEditor = [&](QDialog& editor) {
            static_cast<TOutputDialog&>(editor).Members = cardRange;
            return int(QDialog::Accepted);
        };
        form.btnOutput1Change->click();
        // A 100 to 3000 range, 2900 wide, within the 4000 limit that the refusal test hits.
        if (k.tail == T::LimitedUseRange) {
            form.LimUseStartEdit->setText("100");
            form.LimUseEndEdit->setText("3000");
        }
        form.DailyRAPBOnButton->click();
        form.DialyRAPBHourEdit->setText("7");
        form.PrimaryInButton->click();
        // Cleared so the explorer check sees only the calls from this Send.
        explorer.calls.clear();
        form.ConfigSendBtn->click();
        Run(300);

        std::vector<int> types;
        std::vector<Bytes> data;
        // Starting from index 1 skips the SetConfiguration message already sent by the Settings
        // tab.
        for (const auto& [type, bytes] : Sets(k.node, 1)) {
            types.push_back(type);
            data.push_back(bytes);
        }
        // Inputs go first, then polarity, then outputs, and the configuration record goes last.
        // Each optional message appears only for kinds that have it.
        std::vector<int> expectedTypes { MessageType::SetInputConfig };
        if (polarity)
            expectedTypes.push_back(MessageType::SetInputPolarity);
        if (k.outputs != O::None)
            expectedTypes.push_back(MessageType::SetOutputConfig);
        expectedTypes.push_back(MessageType::SetConfiguration);
        ASSERT_EQ(types, expectedTypes);
        std::size_t at = 0;

        // In the short layout, 0x60 is remote open 0x20 plus bell 0x40. In the long layout, remote
        // open is 0x08, and the four-input kinds send 0x68.
        Bytes inputs { 0xEC, std::uint8_t(shortInputs ? 0x60 : k.inputs == 4 ? 0x68 : 0x08) };
        const Bytes text = Slot("Side gate");
        inputs.insert(inputs.end(), text.begin(), text.end());
        inputs.resize(shortInputs ? 86 : 114, 0);
        EXPECT_EQ(data[at++], inputs);
        // Only as many bytes as were sent are compared against the start of the reader's input
        // memory.
        EXPECT_TRUE(std::equal(inputs.begin(), inputs.end(), configMemory.Memory(k.node).inputs.begin()));

        if (polarity) {
            // Input polarity is 0x02, bit 1, for input 2, the door monitor.
            const Bytes bits { 0x02, std::uint8_t(k.model >= 5 ? 1 : 0) };
            EXPECT_EQ(data[at++], bits);
            EXPECT_EQ(configMemory.Memory(k.node).inputPolarity, 0x02);
        }
        if (k.outputs != O::None) {
            // The Legacy first byte 0x90 has type 4 in its top three bits (0x90 >> 5 = 4). The
            // extended first byte 0x40 has it in its top four (0x40 >> 4 = 4). Then come expire
            // 90, start 100 and end 200 as big-endian words.
            Bytes outputs = k.outputs == O::Legacy
                ? Bytes { 0x90, 0x10, 0x00, 0x5A, 0x00, 0x64, 0x00, 0xC8, 0x00, 0x00 }
                : Bytes { 0x40, 0x30, 0x00, 0x00, 0x00, 0x5A, 0x00, 0x64, 0x00, 0xC8, 0x00, 0x00 };
            if (k.outputs == O::TwoExtended)
                outputs.insert(outputs.end(), { 0x00, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }); // output 2 as read
            EXPECT_EQ(data[at++], outputs);
            const Bytes stored = configMemory.Memory(k.node).outputs;
            EXPECT_TRUE(std::equal(outputs.begin(), outputs.end(), stored.begin()));
        }
        // The Configuration record repeats the Settings record except where this tab edits it.
        Bytes configured = record;
        if (k.tail == T::LimitedUseRange) {
            // 100 is 0x0064 and 3000 is 0x0BB8, big-endian in bytes 4-7.
            configured[4] = 0x00;
            configured[5] = 0x64;
            configured[6] = 0x0B;
            configured[7] = 0xB8;
        }
        // Forgive hour 7 replaces the 24 that meant none; the menu bit 0x20 stays.
        configured[9] = 0x20 | 7;
        EXPECT_EQ(data[at++], configured);
        // Primary In is group 224. The call also carries the port handle, the reader name, the
        // node and icon index 24.
        EXPECT_EQ(explorer.calls.filter("SetReaderInOutGroup"),
            QStringList { QString("SetReaderInOutGroup %1 224 %2 %3 24").arg(line.handle).arg(Name(k)).arg(k.node) });
        EXPECT_TRUE(LoggedActions(db()).contains(LoadLangString(4191) + Name(k) + LoadLangString(4153) + "Main"));
        EXPECT_TRUE(form.SettingsChanged);
        // A successful Send shows no message box.
        EXPECT_EQ(boxes.Shown().size(), 0u);

        // A second Send writes the record only.
        form.ConfigEditBtn->click();
        const std::size_t before = configMemory.SetMessages(k.node).size();
        form.ConfigSendBtn->click();
        Run(300);
        const auto again = Sets(k.node, before);
        ASSERT_EQ(again.size(), 1u);
        EXPECT_EQ(again[0].first, MessageType::SetConfiguration);
        dialog.reset();
    }
}

TEST_F(PanelPropsConfigTest, ReaderTypeFollowsTheGroupReportAndGoesToTheExplorer)
{
    // Kinds[5] is the QV-LPXE 3.14 with 1.18 firmware, node 25.
    TfrmPropQVACB& form = Open(Kinds[5]);
    struct Case {
        // Pointer to the radio-button member, so each case can pick a button on whatever dialog is
        // open.
        QRadioButton* TfrmPropQVACB::*button;
        int group;
    } cases[] = { { &TfrmPropQVACB::PrimaryOutButton, 225 }, { &TfrmPropQVACB::PrimaryNoneButton, 0 },
        { &TfrmPropQVACB::PrimaryInButton, 224 } };
    // Out maps to 225, None to 0 and In to 224. The group is the third space-separated word of the
    // logged call.
    for (const Case& c : cases) {
        form.ConfigEditBtn->click();
        (form.*c.button)->click();
        explorer.calls.clear();
        form.ConfigSendBtn->click();
        Run(100);
        EXPECT_EQ(explorer.calls.filter("SetReaderInOutGroup").size(), 1);
        EXPECT_EQ(explorer.calls.filter("SetReaderInOutGroup").value(0).split(' ').value(2), QString::number(c.group));
        // Sending clears the pending-choice flag.
        EXPECT_FALSE(form.PrimaryTypeChanged);
    }
    // The report selects the button, from this reader only; a choice not yet sent stays.
    Run(3000);
    configMemory.AnswerGroupReports(nullptr);
    // Bit 0 alone selects In, bit 1 alone selects Out, both bits select In, and neither selects
    // None.
    for (auto [bits, button] : { std::pair { 1, &TfrmPropQVACB::PrimaryInButton }, { 2, &TfrmPropQVACB::PrimaryOutButton },
             { 3, &TfrmPropQVACB::PrimaryInButton }, { 0, &TfrmPropQVACB::PrimaryNoneButton } }) {
        Bytes report(comm::ReplyLength(MessageType::GroupReport), 0);
        // Byte 1 is the reporting node, which must be this dialog's reader.
        report[0] = comm::PcNode, report[1] = Kinds[5].node, report[2] = 4, report[3] = MessageType::GroupReport;
        report[4] = std::uint8_t(bits);
        Inject(report, line);
        EXPECT_TRUE((form.*button)->isChecked()) << bits;
    }
    Bytes other(comm::ReplyLength(MessageType::GroupReport), 0);
    other[0] = comm::PcNode, other[1] = Kinds[4].node, other[3] = MessageType::GroupReport, other[4] = 2;
    // A report from node 24 is ignored, so None from the last injection stays.
    Inject(other, line);
    EXPECT_TRUE(form.PrimaryNoneButton->isChecked());
    form.ConfigEditBtn->click();
    form.PrimaryInButton->click();
    other[1] = Kinds[5].node;
    // A report of Out from this reader does not override an In chosen in edit mode but not yet
    // sent, and PrimaryType stays 1.
    Inject(other, line);
    EXPECT_TRUE(form.PrimaryInButton->isChecked());
    EXPECT_EQ(form.PrimaryType, 1);
}

TEST_F(PanelPropsConfigTest, LeavingATimeFieldAbove30IsRefused)
{
    TfrmPropQVACB& form = Open(Kinds[5]);
    form.SettingsEditBtn->click();
    form.TapbTimeEdit->setText("31");
    // The exit handler returns false for 31 and clears the field.
    EXPECT_FALSE(form.TapbTimeEditExit());
    EXPECT_EQ(form.TapbTimeEdit->text(), "");
    form.LatchTimeEdit->setText("45");
    EXPECT_FALSE(form.LatchTimeEditExit());
    form.TapbTimeEdit->setText("30");
    form.LatchTimeEdit->setText("30");
    EXPECT_TRUE(form.TapbTimeEditExit());
    EXPECT_TRUE(form.LatchTimeEditExit());
    // Each refused field shows its own box, in the order they were refused.
    EXPECT_EQ(boxes.Texts(), (QStringList { "0 - 30 " + LoadLangString(1758), LoadLangString(4894) }));
}

TEST_F(PanelPropsConfigTest, BadFieldsAndUnconfirmedStepsAreRefused)
{
    struct Case {
        const char* what;
        // A reference into the static Kinds table, so it outlives every case.
        const Kind& kind;
        std::function<void(TfrmPropQVACB&)> edit;
        bool settingsTab;
        int refusal; // 0: sent
        // Runs after the edit and before Send, to make the reader refuse or stay silent.
        std::function<void()> reader;
        QString unconfirmed;
    } cases[] = {
        { "start above end", Kinds[0],
            [](TfrmPropQVACB& f) {
                // A start of 5000 above an end of 1000 is refused with 4190.
                f.LimUseStartEdit->setText("5000");
                f.LimUseEndEdit->setText("1000");
            },
            false, 4190, {}, {} },
        { "range of 4000", Kinds[0],
            [](TfrmPropQVACB& f) {
                // 1 to 4001 spans 4000 and is refused with 4188; the accepted 100 to 3000 spans
                // 2900.
                f.LimUseStartEdit->setText("1");
                f.LimUseEndEdit->setText("4001");
            },
            false, 4188, {}, {} },
        { "range start not a number", Kinds[0], [](TfrmPropQVACB& f) { f.LimUseStartEdit->setText("1x"); }, false,
            4895, {}, {} },
        { "forgive hour 24", Kinds[5],
            [](TfrmPropQVACB& f) {
                // Forgive hours run 0-23, so 24 is refused.
                f.DailyRAPBOnButton->click();
                f.DialyRAPBHourEdit->setText("24");
            },
            false, 4905, {}, {} },
        { "forgive hour 32 on the Settings tab", Kinds[5],
            [](TfrmPropQVACB& f) {
                // On the Settings tab the button is set with setChecked instead of click.
                f.DailyRAPBOnButton->setChecked(true);
                f.DialyRAPBHourEdit->setText("32");
            },
            true, 4905, {}, {} },
        { "timed anti-passback 31", Kinds[5], [](TfrmPropQVACB& f) { f.TapbTimeEdit->setText("31"); }, true, 4895, {},
            {} },
        { "latch blank", Kinds[5], [](TfrmPropQVACB& f) { f.LatchTimeEdit->setText(""); }, true, 4895, {}, {} },
        { "a quote in the device ID", Kinds[5], [](TfrmPropQVACB& f) { f.IDEdit->setText("Joe's door"); }, true, 274,
            {}, {} },
        { "an empty device ID", Kinds[5], [](TfrmPropQVACB& f) { f.IDEdit->setText(" "); }, true, 4352, {}, {} },
        { "node 224", Kinds[5],
            [](TfrmPropQVACB& f) {
                f.NodeIDEdit->setText("224");
                // Marked modified so that the dialog treats the node field as edited.
                f.NodeIDEdit->setModified(true);
            },
            false, 4895, {}, {} },
        { "refused", Kinds[5], [](TfrmPropQVACB&) {}, false, 0,
            [this] { configMemory.SetRefuseSets(Kinds[5].node, true); }, LoadLangString(4897) },
        { "no answer", Kinds[5], [](TfrmPropQVACB&) {}, true, 0, [this] { configMemory.SetSilent(Kinds[5].node, true); },
            LoadLangString(4898) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both flags persist on the node, so each case clears what the previous case set.
        configMemory.SetRefuseSets(c.kind.node, false);
        configMemory.SetSilent(c.kind.node, false);
        TfrmPropQVACB& form = Open(c.kind);
        form.PageControl1->setCurrentWidget(c.settingsTab ? form.SettingsSheet : form.ConfigSheet);
        (c.settingsTab ? form.SettingsEditBtn : form.ConfigEditBtn)->click();
        c.edit(form);
        if (c.reader)
            c.reader();
        // Taken before Send so a refusal can be shown to send nothing new.
        const std::size_t before = configMemory.SetMessages(c.kind.node).size();
        const int logged = int(LoggedActions(db()).size());
        boxes.Clear();
        (c.settingsTab ? form.SettingsSendBtn : form.ConfigSendBtn)->click();
        // Long enough for the silent reader's wait to end.
        Run(1500);
        ASSERT_EQ(boxes.Shown().size(), 1u);
        if (c.refusal) {
            // Only the caption text before its first '%' is compared, since the rest of the box is
            // filled in.
            EXPECT_TRUE(boxes.Texts().value(0).startsWith(LoadLangString(c.refusal).section('%', 0, 0)))
                << boxes.Texts().value(0).toStdString();
            EXPECT_EQ(configMemory.SetMessages(c.kind.node).size(), before);
            // After a refusal the Send button stays enabled, so the user can correct the field.
            EXPECT_TRUE((c.settingsTab ? form.SettingsSendBtn : form.ConfigSendBtn)->isEnabled()); // still editable
        } else {
            EXPECT_TRUE(boxes.Texts().value(0).contains(LoadLangString(4899) + ": " + c.unconfirmed))
                << boxes.Texts().value(0).toStdString();
            EXPECT_EQ(int(LoggedActions(db()).size()), logged); // no success line
        }
        dialog.reset();
    }
}

} // namespace
