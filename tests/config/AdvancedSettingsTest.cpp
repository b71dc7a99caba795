// The Advanced Settings dialog of the panel properties dialog against a simulated extended panel: the
// TCP/IP settings and the bus biasing refreshed, edited and sent, and the operator lock.
#include "config/AdvancedSettingsFixture.h"

#include "texts/LangStrings.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>

using namespace panelpropstest;

namespace {

// The messages of one type the line received, in order.
std::vector<Bytes> MessagesOfType(const sim::PanelBus& bus, std::uint8_t type)
{
    std::vector<Bytes> found;
    for (const sim::ReceivedMessage& m : bus.Received())
        if (m.bytes.size() > 3 && m.bytes[3] == type)
            found.push_back(m.bytes);
    return found;
}

std::string TextAt(const Bytes& m, std::size_t at)
{
    return std::string(m.begin() + static_cast<std::ptrdiff_t>(at), m.begin() + static_cast<std::ptrdiff_t>(at + 15));
}

class AdvancedSettingsTest : public AdvancedSettingsLine { };

TEST_F(AdvancedSettingsTest, OpeningShowsThePanelsSettingsInViewMode)
{
    // Starting from the snapshot keeps the node, model 4 and firmware 314 that PanelAt set, so
    // only the fields set below differ from the defaults.
    sim::ExtendedPanel::State state = panel.Snapshot();
    // Groups of fewer than three digits come with blanks before them.
    state.addresses = { " 10.  0.  0.  1", "255.255.  0.  0", "010.000.000.254", "  8.  8.  4.  4" };
    state.gatewayPort = 10001;
    state.udpBroadcastsOff = true;
    state.bias = 1;
    state.peripheralBias = 0;
    state.firmwareUpdates = true;
    SetPanel(state);
    TfrmTcp& tcp = OpenAdvanced();

    EXPECT_EQ(tcp.findChild<QLineEdit*>("edtTCPAddr")->text(), "010.000.000.001");
    EXPECT_EQ(tcp.edtSubMask->text(), "255.255.000.000");
    EXPECT_EQ(tcp.edtDefGateway->text(), "010.000.000.254");
    EXPECT_EQ(tcp.edtDNS->text(), "008.008.004.004");
    EXPECT_EQ(tcp.edtTCPPort->text(), "10001");
    // Firmware 314 is at or above 3.06, so the gateway port and its label are shown; the 305 test
    // below shows them hidden.
    EXPECT_FALSE(tcp.edtTCPPort->isHidden());
    EXPECT_FALSE(tcp.lblGwPort->isHidden());
    EXPECT_TRUE(tcp.cBoxDisableUDP->isChecked());
    // The group's title is text 4670 followed by the identifier the simulated panel reports.
    EXPECT_EQ(tcp.gBoxTCP->title(), LoadLangString(4670) + "00-20-4A-11-22-33");
    // bias 1 checks the control bus box and peripheralBias 0 leaves the peripheral box unchecked.
    EXPECT_TRUE(tcp.cBoxControlBusBias->isChecked());
    EXPECT_FALSE(tcp.cBoxPerifBusBias->isChecked());
    EXPECT_FALSE(tcp.gBoxfwUpdates->isHidden());
    // In view mode the edit button reads text 4419 and every edit and send control in the list
    // below is disabled.
    EXPECT_EQ(tcp.btnEditTCP->text(), LoadLangString(4419));
    for (QWidget* control : std::initializer_list<QWidget*> { tcp.btnSendTCP, tcp.edtTCPAddr, tcp.edtTCPPort,
             tcp.cBoxDisableUDP, tcp.btnSendNetBias, tcp.cBoxControlBusBias })
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
    // Refresh asks for the extended report.
    const auto requests = MessagesOfType(line.bus, MessageType::RequestTcpIpStatus);
    // Opening the dialog must already have sent at least one status request, and the last one is
    // checked.
    ASSERT_FALSE(requests.empty());
    // Byte 2 of the request is 0x80 when the extended report is asked for, and 0 for the plain
    // one.
    EXPECT_EQ(requests.back()[2], 0x80);
    // No busy cursor is left once the report has come back.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(AdvancedSettingsTest, EditedTcpSettingsAreSentByteForByteAndReadBack)
{
    TfrmTcp& tcp = OpenAdvanced();
    // Only the messages sent after this point are counted, so the request made on opening is not.
    line.bus.Clear();
    tcp.btnEditTCP->click();
    // In edit mode the same button reads text 1651 and acts as Cancel.
    EXPECT_EQ(tcp.btnEditTCP->text(), LoadLangString(1651));
    EXPECT_TRUE(tcp.edtTCPAddr->isEnabled());
    tcp.edtTCPAddr->setText("10.1.2.3");
    tcp.edtSubMask->setText("255.255.255.0");
    tcp.edtDefGateway->setText("10.1.2.254");
    tcp.edtDNS->setText("1.1.1.1");
    tcp.edtTCPPort->setText("10001");
    tcp.cBoxDisableUDP->setChecked(true);
    tcp.btnSendTCP->click();
    Run(300);

    const auto sets = MessagesOfType(line.bus, MessageType::SetTcpIp);
    ASSERT_EQ(sets.size(), 1u);
    const Bytes& m = sets[0];
    // A 74-byte message holds four 15-character addresses at offsets 6, 22, 38 and 54, with the
    // port at 70 and 71; the 72-byte form for older panels has no port.
    ASSERT_EQ(m.size(), 74u);
    EXPECT_EQ(m[0], Lpxe);
    // Byte 2 carries both flags: 0x80 for the extended form and 0x40 for the port and UDP part.
    EXPECT_EQ(m[2], 0x80 | 0x40);
    EXPECT_EQ(TextAt(m, 6), "010.001.002.003");
    EXPECT_EQ(m[21], 0);
    EXPECT_EQ(TextAt(m, 22), "255.255.255.000");
    EXPECT_EQ(TextAt(m, 38), "010.001.002.254");
    EXPECT_EQ(TextAt(m, 54), "001.001.001.001");
    // 10001 is 0x2711, so 0x11 comes before 0x27.
    EXPECT_EQ(m[70], 0x11); // 10001, low byte first
    EXPECT_EQ(m[71], 0x27);
    // The simulated panel's own state shows that it applied the message, not only that the message
    // was sent.
    const sim::ExtendedPanel::State held = panel.Snapshot();
    EXPECT_EQ(held.addresses[0], "010.001.002.003");
    EXPECT_EQ(held.addresses[3], "001.001.001.001");
    EXPECT_EQ(held.gatewayPort, 10001);
    EXPECT_TRUE(held.udpBroadcastsOff);
    // Back in view mode; the read-back of a QV-LPXE from 3.06 asks for the extended report.
    EXPECT_EQ(tcp.btnEditTCP->text(), LoadLangString(4419));
    EXPECT_FALSE(tcp.btnSendTCP->isEnabled());
    const auto readBack = MessagesOfType(line.bus, MessageType::RequestTcpIpStatus);
    // The single read-back after the send is what brings the dialog back into view mode with the
    // padded values.
    ASSERT_EQ(readBack.size(), 1u);
    EXPECT_EQ(readBack[0][2], 0x80);
    EXPECT_EQ(tcp.edtTCPAddr->text(), "010.001.002.003");
    // The logged action joins text 4647, the reader's name, text 4147 and the site "Main", then
    // trims the result.
    EXPECT_EQ(LoggedActions(db()).last(),
        (LoadLangString(4647) + dialog->ReaderName + LoadLangString(4147) + "Main").trimmed());
}

TEST_F(AdvancedSettingsTest, OlderPanelsGetNoPortAndThePlainReadBack)
{
    // A QV-LPXE below 3.06 has no gateway port in its report.
    settings.Change(Lpxe, { 4, 305, 305, 118, "LPE0000009", "Loading Bay" });
    // The reader settings and the simulated panel both get 305, so the dialog's choice of form
    // agrees with what the panel answers.
    sim::ExtendedPanel::State state = panel.Snapshot();
    state.firmware = 305;
    SetPanel(state);
    TfrmTcp& tcp = OpenAdvanced();
    EXPECT_TRUE(tcp.edtTCPPort->isHidden());
    EXPECT_TRUE(tcp.lblGwPort->isHidden());
    EXPECT_TRUE(tcp.cBoxDisableUDP->isHidden());
    line.bus.Clear();
    tcp.btnEditTCP->click();
    tcp.btnSendTCP->click();
    Run(300);
    const auto sets = MessagesOfType(line.bus, MessageType::SetTcpIp);
    ASSERT_EQ(sets.size(), 1u);
    // At 72 bytes there is no port, and byte 2 is 0 because no flag is set.
    EXPECT_EQ(sets[0].size(), 72u);
    EXPECT_EQ(sets[0][2], 0);
    const auto readBack = MessagesOfType(line.bus, MessageType::RequestTcpIpStatus);
    ASSERT_EQ(readBack.size(), 1u);
    // The read-back after the send asks for the plain report, with byte 2 at 0.
    EXPECT_EQ(readBack[0][2], 0);
}

TEST_F(AdvancedSettingsTest, InvalidAddressesAndPortsAreRefusedWithNothingSent)
{
    // Each case gives the address and port to type and the one message box text expected.
    struct Case {
        const char* name;
        const char* address;
        const char* port;
        QString message;
    } cases[] = {
        { "blank group", "10.1..3", "10001", "Not a valid IP address in \"TCP/IP Address\"." },
        { "group above 255", "10.256.2.3", "10001", "Not a valid IP address in \"TCP/IP Address\"." },
        { "port 0", "10.1.2.3", "0", LoadLangString(2921) },
        { "port above 65535", "10.1.2.3", "70000", LoadLangString(2921) },
        { "port not a number", "10.1.2.3", "x", LoadLangString(2921) },
    };
    TfrmTcp& tcp = OpenAdvanced();
    // Each case re-enters edit mode only if the button is not already Cancel, because clicking
    // Cancel would leave edit mode.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        line.bus.Clear();
        boxes.Clear();
        if (tcp.btnEditTCP->text() != LoadLangString(1651))
            tcp.btnEditTCP->click();
        tcp.edtTCPAddr->setText(c.address);
        tcp.edtTCPPort->setText(c.port);
        tcp.btnSendTCP->click();
        Run(200);
        EXPECT_TRUE(MessagesOfType(line.bus, MessageType::SetTcpIp).empty());
        // Exactly one message box is shown per refused send, and no SetTcpIp message reaches the
        // bus.
        EXPECT_EQ(boxes.Texts(), QStringList { c.message });
        EXPECT_EQ(tcp.btnEditTCP->text(), LoadLangString(1651)); // still editing
    }
    // The exit check of each address edit refuses the same group and names the field it is in.
    const std::pair<QLineEdit*, QString> fields[] = { { tcp.edtSubMask, "Subnet Mask" },
        { tcp.edtDefGateway, "Default Gateway" }, { tcp.edtDNS, "DNS Server" } };
    // AddressEditExit is called directly; 300 is above 255, so each field is refused and its
    // caption is named in the message.
    for (const auto& [edit, caption] : fields) {
        SCOPED_TRACE(caption.toStdString());
        boxes.Clear();
        edit->setText("300.1.1.1");
        EXPECT_FALSE(tcp.AddressEditExit(edit));
        EXPECT_EQ(boxes.Texts(), QStringList { "Not a valid IP address in \"" + caption + "\"." });
    }
}

TEST_F(AdvancedSettingsTest, BiasIsSentAndTheGroupStaysInEditMode)
{
    TfrmTcp& tcp = OpenAdvanced();
    line.bus.Clear();
    // Clicking the bias group's edit button enables its check boxes and its send button.
    tcp.btnEdtNetBias->click();
    tcp.cBoxControlBusBias->setChecked(true);
    tcp.cBoxPerifBusBias->setChecked(true);
    tcp.btnSendNetBias->click();
    Run(300);
    const auto sets = MessagesOfType(line.bus, MessageType::SetConfiguration2);
    ASSERT_EQ(sets.size(), 1u);
    // The 10-byte message carries the control bus bias in byte 6 and the peripheral bias in byte
    // 7.
    ASSERT_EQ(sets[0].size(), 10u);
    EXPECT_EQ(sets[0][6], 1);
    EXPECT_EQ(sets[0][7], 1);
    EXPECT_EQ(panel.Snapshot().bias, 1);
    EXPECT_EQ(panel.Snapshot().peripheralBias, 1);
    // Exactly one read-back request follows the send.
    EXPECT_EQ(MessagesOfType(line.bus, MessageType::RequestConfiguration2).size(), 1u);
    EXPECT_TRUE(tcp.cBoxControlBusBias->isChecked());
    EXPECT_TRUE(tcp.cBoxPerifBusBias->isChecked());
    // Unlike the TCP/IP group, the bias group stays in edit mode after a send, with its button
    // still reading text 1651.
    EXPECT_EQ(tcp.btnEdtNetBias->text(), LoadLangString(1651));
    EXPECT_TRUE(tcp.btnSendNetBias->isEnabled());
    // The logged action for a bias send starts with the trimmed text 4653.
    EXPECT_TRUE(LoggedActions(db()).last().startsWith(LoadLangString(4653).trimmed()));
    // Cancel leaves edit mode.
    tcp.btnEdtNetBias->click();
    EXPECT_FALSE(tcp.btnSendNetBias->isEnabled());
}

TEST_F(AdvancedSettingsTest, ReportsOfAnotherNodeLeaveTheDialogAlone)
{
    sim::ExtendedPanel::State state = panel.Snapshot();
    state.bias = 1;
    SetPanel(state);
    TfrmTcp& tcp = OpenAdvanced();
    const QString shown = tcp.edtTCPAddr->text();
    sim::ExtendedPanel::State other = panel.Snapshot();
    other.addresses[0] = "172.016.000.009";
    other.bias = 0;
    // Both reports come from node Lpx, not Lpxe, and carry a different address and bias 0; a
    // dialog that took them would change both fields.
    Inject(sim::ExtendedPanel::TcpReport(other, true, Lpx), line);
    Inject(sim::ExtendedPanel::Configuration2Report(other, Lpx), line);
    EXPECT_EQ(tcp.edtTCPAddr->text(), shown);
    EXPECT_TRUE(tcp.cBoxControlBusBias->isChecked());
}

TEST_F(AdvancedSettingsTest, ALockedOperatorCanLookButNotSend)
{
    // With ExpPriv set to 1 the operator is locked.
    main.ExpPriv = 1;
    TfrmTcp& tcp = OpenAdvanced();
    for (QPushButton* button : { tcp.btnEditTCP, tcp.btnSendTCP, tcp.btnEdtNetBias, tcp.btnSendNetBias })
        EXPECT_FALSE(button->isEnabled()) << button->objectName().toStdString();
    // Refresh stays enabled because it only reads.
    EXPECT_TRUE(tcp.btnRefreshTCP->isEnabled());
    line.bus.Clear();
    // Calling the click handlers directly gets past the disabled buttons, so nothing is sent only
    // because the handlers check the lock themselves.
    tcp.btnSendTCPClick();
    tcp.btnSendNetBiasClick();
    Run(200);
    EXPECT_TRUE(MessagesOfType(line.bus, MessageType::SetTcpIp).empty());
    EXPECT_TRUE(MessagesOfType(line.bus, MessageType::SetConfiguration2).empty());
}

TEST_F(AdvancedSettingsTest, ARefreshWithoutReportGivesTheCursorBack)
{
    TfrmTcp& tcp = OpenAdvanced();
    ASSERT_EQ(QApplication::overrideCursor(), nullptr);
    // The panel ignores status requests, so the refresh waits for a report that never comes.
    panel.SilenceRequest(MessageType::RequestTcpIpStatus);
    tcp.btnRefreshTCP->click();
    Run(200);
    // While the dialog waits for the report, it keeps an override cursor set.
    EXPECT_NE(QApplication::overrideCursor(), nullptr);
    // Once ReplyWaitMs has passed, the wait gives up and the cursor is restored.
    Run(TfrmTcp::ReplyWaitMs);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

} // namespace

// The panel-ID report's flags: bit 6 alone brings the controller firmware, bit 5 the firmware-updates mark of
// byte 36 that shows or hides the Advanced dialog's firmware group, with the second firmware.
TEST_F(AdvancedSettingsTest, PanelIdReportPartsFollowTheirOwnFlags)
{
    TfrmTcp& tcp = OpenAdvanced();
    TfrmPropQVACB& form = *dialog;
    struct Case {
        std::uint8_t parts;
        bool updates;
        std::uint16_t controller, second;
        bool groupShown;
        QString controllerShown, secondShown;
    } cases[] = {
        { 0xE0, true, 312, 119, true, "3.12", "1.19" },
        { 0xE0, false, 313, 120, false, "3.13", "1.20" },
        { 0x40, true, 314, 121, false, "3.14", "1.20" }, // no extended part: group and second firmware stay
        { 0x20, true, 315, 122, true, "3.14", "1.22" }, // no controller firmware: it stays
        { 0x00, false, 316, 123, true, "3.14", "1.22" },
    };
    // The cases run in order and each builds on the one before. With 0x40 the controller firmware
    // becomes 3.14 while the group stays hidden and the second firmware stays 1.20 from the case
    // before. With 0x20 the controller stays 3.14 while the group and 1.22 update. With 0x00
    // nothing changes.
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.parts));
        sim::ReaderSettings::Panel shown;
        shown.idParts = c.parts;
        shown.updatesAvailable = c.updates;
        settings.SetPanel(Lpxe, shown);
        // The firmware numbers show with the hundreds before the dot, so 312 reads "3.12" and 119
        // reads "1.19".
        settings.Change(Lpxe, { 4, 314, c.controller, c.second, "LPE0000009", "Loading Bay" });
        form.PageControl1->setCurrentWidget(form.UtilSheet);
        form.btnUtilRefresh->click();
        Run(500);
        EXPECT_EQ(tcp.gBoxfwUpdates->isHidden(), !c.groupShown);
        EXPECT_EQ(form.ControllerFirmware, c.controllerShown);
        EXPECT_EQ(form.SecondFirmware, c.secondShown);
        // The utility panel's title ends with the controller firmware version that is shown.
        EXPECT_TRUE(form.gBoxUtilPanel->title().endsWith(" " + c.controllerShown));
    }
}
