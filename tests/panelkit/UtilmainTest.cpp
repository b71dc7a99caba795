// The panel utility's main window against the simulated extended panel on a pseudo-terminal: the
// RS-485 question, Refresh, a silent step, Send, Reset, hostile reports, the address check, the COM
// menu and a missing product table.
#include "PanelkitFixture.h"

#include "comm/MessageTypes.h"
#include "sim/MessageDecoder.h"
#include "support/AccessibleControls.h"
#include "support/NonRegularFile.h"
#include "support/TempFolder.h"
#include "support/Watchdog.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QFileInfo>
#include <QStatusBar>
#include <functional>
#include <iostream>
#include <map>
#include <vector>

using namespace panelkittest;
using namespace comm::MessageType;

namespace {

// Each test in this suite runs against the gateway front end, because the constructor switches the
// simulator to it before the test body starts.
class UtilmainTest : public PanelkitFixture {
protected:
    UtilmainTest() { UseGateway(); }

    // Starts, accepts the RS-485 question and refreshes.
    void StartAndRefresh()
    {
        // Start leaves the form disconnected, so the first Refresh asks the RS-485 question. The
        // queued Ok answers it, and the refresh then has to reach the panel.
        Start();
        boxes.Answer(vcl::mrOk);
        form->btnRefreshClick();
        // If the refresh fails, the joined message-box texts are printed with the assertion, which
        // shows which step stopped it.
        ASSERT_EQ(form->StatusText(), "Refresh complete") << boxes.Texts().join(" | ").toStdString();
    }
};

TEST_F(UtilmainTest, CancellingTheBusQuestionSendsNothingAndTheQuestionReturns)
{
    sim::ExtendedPanel panel(bus);
    Start();
    // Cancel leaves the form disconnected. Each of the three clicks therefore asks the question
    // again, and that is why the count below is 3.
    form->btnRefreshClick(); // the question's unattended answer is Cancel
    form->btnRefreshClick();
    form->btnResetClick();
    const QString question = "Ensure rs-485 control bus is not connected to any other panels before proceeding";
    EXPECT_EQ(boxes.Texts().count(question), 3);
    // After the cancelled question, Reset reports its own failure instead of sending anything.
    EXPECT_TRUE(boxes.Texts().contains("Could not reset panel"));
    EXPECT_FALSE(form->Connected());
    EXPECT_TRUE(gateway.Received().empty());
    // Nothing reached the line at all, whether through the gateway or as raw bytes.
    EXPECT_TRUE(bus.RawReceived().empty());
}

TEST_F(UtilmainTest, RefreshFillsEveryFieldFromThePanel)
{
    sim::ExtendedPanel::State state;
    state.kind = 1;
    state.hoursCounter = 100;
    state.firmware = 291;
    sim::ExtendedPanel panel(bus, state);
    StartAndRefresh();

    // A full refresh sends exactly five requests in this order, starting with the
    // production-parameters request (204).
    EXPECT_EQ(TypesReceived(), (std::vector<std::uint8_t> { 204, 86, 94, 91, 97 }));
    EXPECT_EQ(form->edtSerialNum->text(), "LPX0042");
    EXPECT_EQ(form->pnlFWVersion->text(), "2.91");
    EXPECT_EQ(form->pnlServiceHours->text(), "400"); // 4 x the counter, whatever the PC's hour
    EXPECT_EQ(form->cBoxRdrType->currentIndex(), 1);
    EXPECT_TRUE(form->FirmwareFileName().endsWith("keld110.enc"));
    EXPECT_EQ(form->edtTCPAddr->text(), "192.168.001.050");
    EXPECT_EQ(form->edtSubMask->text(), "255.255.255.000");
    EXPECT_EQ(form->edtDefGateway->text(), "192.168.001.001");
    EXPECT_EQ(form->edtDNS->text(), "008.008.008.008");
    EXPECT_EQ(form->gBoxTCP->title(), "Wired - MAC Address 00-20-4A-11-22-33");
    EXPECT_EQ(form->edtWLANEncKey->text(), "k3y");
    EXPECT_EQ(form->edtWLANEncKey->echoMode(), QLineEdit::Password);
    form->cBoxShowEncKey->setChecked(true);
    EXPECT_EQ(form->edtWLANEncKey->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(form->edtWLANSSID->text(), "Site-Net");
    EXPECT_EQ(form->cBoxWLANChannel->currentText(), "6");
    EXPECT_EQ(form->cBoxWLANSecType->currentText(), "3  - WPA-PSK w/TKIP");
    EXPECT_FALSE(form->cBoxWLANAdHocOn->isChecked());
    EXPECT_TRUE(form->cBoxWLANOn->isChecked());
    EXPECT_TRUE(form->cBoxModemOnOff->isChecked());
    EXPECT_EQ(form->edtModemStr->text(), "ATS0=1");
    EXPECT_FALSE(form->cBoxBiasResistorsOn->isChecked());
    // The form counts as connected only after every step of the refresh was answered.
    EXPECT_TRUE(form->Connected());
    for (const auto& message : bus.Received())
        EXPECT_EQ(message.bytes[0], 0); // every request to node 0
}

TEST_F(UtilmainTest, ASilentStepStopsTheRefreshWithItsMessage)
{
    // Each row names the request the panel ignores, the message the form must show for it, and the
    // message types that reach the panel up to and including the ignored one.
    struct Row {
        std::uint8_t silent;
        const char* message;
        std::vector<std::uint8_t> sent;
    };
    const std::vector<Row> rows = {
        { 204, "Could not refresh version from panel", { 204 } },
        { 94, "Could not refresh Modem settings from panel", { 204, 86, 94 } },
        { 91, "Could not refresh Wireless settings from panel", { 204, 86, 94, 91 } },
        { 97, "Could not refresh configuration settings from panel", { 204, 86, 94, 91, 97 } },
    };
    Start();
    // Each pass builds a fresh panel, clears the recorded messages and boxes, and refreshes once
    // more on the same form.
    for (const Row& row : rows) {
        SCOPED_TRACE(int(row.silent));
        sim::ExtendedPanel panel(bus);
        panel.SilenceRequest(row.silent);
        bus.Clear();
        boxes.Clear();
        // The bus question is asked only while the form is not connected, so an Ok is queued only
        // then; an unused answer would be left for a later box.
        if (!form->Connected())
            boxes.Answer(vcl::mrOk);
        const std::int64_t before = clock->Elapsed();
        form->btnRefreshClick();
        EXPECT_EQ(boxes.Texts().last(), row.message);
        // The failed step waited at least 2000 ms of test-clock time for the silent panel before
        // it gave up.
        EXPECT_GE(clock->Elapsed() - before, 2000);
        clock->Advance(500); // nothing goes out after the failed step
        // The last type in each list is the silent request, so every earlier step was answered and
        // the refresh went no further.
        EXPECT_EQ(TypesReceived(), row.sent);
    }
}

TEST_F(UtilmainTest, SendLeavesTheEditsInThePanelEachSetReadBack)
{
    sim::ExtendedPanel panel(bus);
    StartAndRefresh();
    bus.Clear();
    // The short form is typed first and then replaced; only the later, zero-padded text is
    // expected in the panel.
    form->edtTCPAddr->setText("10.1.2.3");
    form->edtTCPAddr->setText("010.001.002.003");
    form->edtDNS->setText("001.001.001.001");
    form->cBoxWLANChannel->setCurrentIndex(0);
    form->cBoxWLANSecType->setCurrentIndex(8);
    form->edtWLANSSID->setText("Warehouse");
    form->edtWLANEncKey->setText("new-key");
    form->cBoxWLANAdHocOn->setChecked(true);
    form->cBoxWLANOn->setChecked(false);
    form->cBoxModemOnOff->setChecked(false);
    form->edtModemStr->setText("AT&F");
    form->cBoxBiasResistorsOn->setChecked(true);
    form->btnSendClick();
    EXPECT_EQ(form->StatusText(), "Send complete") << boxes.Texts().join(" | ").toStdString();

    // Send puts out eight messages. Among them, the wireless request (91) follows the wireless set
    // (93), and the modem request (94) also appears, so the values are read back after they are
    // set.
    EXPECT_EQ(TypesReceived(), (std::vector<std::uint8_t> { 88, 86, 96, 94, 93, 91, 99, 97 }));
    const sim::ExtendedPanel::State held = panel.Snapshot();
    EXPECT_EQ(held.addresses[0], "010.001.002.003");
    EXPECT_EQ(held.addresses[3], "001.001.001.001");
    // The expected settings follow the edits: key, SSID, ad hoc on, channel index 0, security
    // index 8, and the module off because WLAN On was unchecked.
    EXPECT_EQ(held.wireless, comm::MakeWirelessLanSettings("new-key", "Warehouse", true, 0, 8, false));
    EXPECT_EQ(held.modem, comm::MakeModemSettings(false, "AT&F"));
    EXPECT_EQ(held.bias, 1);
    // What was read back after each set shows again.
    EXPECT_EQ(form->edtWLANSSID->text(), "Warehouse");
    EXPECT_TRUE(form->cBoxBiasResistorsOn->isChecked());

    // The sets and requests as the panel decodes them, field by field.
    std::map<std::uint8_t, sim::DecodedMessage> sent;
    // std::map::emplace keeps the first message of each type, so a type sent twice is checked only
    // in its first occurrence.
    for (const sim::DecodedMessage& message : sim::DecodeReceived(bus))
        sent.emplace(message.type, message);
    const sim::DecodedMessage& wlan = sent.at(SetWirelessLan);
    EXPECT_EQ(wlan.name, "93, Set Wireless LAN ");
    EXPECT_EQ(wlan.Text("encryptionKey"), "new-key");
    EXPECT_EQ(wlan.Text("ssid"), "Warehouse");
    EXPECT_EQ(wlan.Number("adHoc"), 1);
    EXPECT_EQ(wlan.Number("channel"), 0);
    EXPECT_EQ(wlan.Number("security"), 8);
    // A module value of 0 comes from unchecking WLAN On. Its reported value after Refresh is 3.
    EXPECT_EQ(wlan.Number("module"), 0);
    const sim::DecodedMessage& modem = sent.at(SetModemSetup);
    // The modem's use flag is 0 because Modem On was unchecked before Send.
    EXPECT_EQ(modem.Number("use"), 0);
    EXPECT_EQ(modem.Text("modemString"), "AT&F");
    for (const std::uint8_t request : { RequestWirelessLan, RequestModemSetup }) {
        EXPECT_TRUE(sent.at(request).fields.empty()) << sent.at(request).ToString();
        // The read-back requests carry no fields of their own, only the bus password the fixture
        // set.
        EXPECT_TRUE(sent.at(request).passwordValue);
    }
}

TEST_F(UtilmainTest, TheProductRequestAndThePanelsReportsDecodeByField)
{
    sim::ExtendedPanel panel(bus);
    StartAndRefresh();
    const std::vector<sim::DecodedMessage> sent = sim::DecodeReceived(bus);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.front().type, RequestProductionParams);
    EXPECT_EQ(sent.front().name, "204, Request production parameters");
    EXPECT_TRUE(sent.front().fields.empty());

    // These reports are built straight from a State, without the line. Fields left unset take the
    // State's defaults, so the expected firmware 291 is a default.
    sim::ExtendedPanel::State state;
    state.kind = 1;
    state.serial = "KELD7";
    state.hoursCounter = 0x1234;
    const sim::DecodedMessage product = sim::Decode(sim::ExtendedPanel::ProductionReport(state));
    EXPECT_EQ(product.name, "205, Production parameters report");
    EXPECT_EQ(product.Number("kind"), 1);
    EXPECT_EQ(product.Text("serial"), "KELD7");
    // The raw counter comes back as 0x1234, unscaled. The form shows four times it as service
    // hours.
    EXPECT_EQ(product.Number("serviceHours"), 0x1234);
    EXPECT_EQ(product.Number("firmware"), 291);
    const sim::DecodedMessage wireless = sim::Decode(sim::ExtendedPanel::WirelessReport(state));
    EXPECT_EQ(wireless.Text("encryptionKey"), "k3y");
    EXPECT_EQ(wireless.Text("ssid"), "Site-Net");
    EXPECT_EQ(wireless.Number("channel"), 6);
    EXPECT_EQ(wireless.Number("security"), 3);
    EXPECT_EQ(wireless.Number("module"), 3);
    const sim::DecodedMessage modem = sim::Decode(sim::ExtendedPanel::ModemReport(state));
    EXPECT_EQ(modem.Number("inUse"), 1);
    EXPECT_EQ(modem.Text("modemString"), "ATS0=1");
}

TEST_F(UtilmainTest, ResetQueuesTheResetAndEndsTheConnection)
{
    sim::ExtendedPanel panel(bus);
    StartAndRefresh();
    bus.Clear();
    boxes.Clear();
    form->btnResetClick();
    // Waiting for the panel to read one message is needed because the reset ends the connection
    // right after writing.
    WaitForReceived(1);
    ASSERT_EQ(TypesReceived(), std::vector<std::uint8_t> { 254 });
    // The reset message (254) is eight bytes long.
    EXPECT_EQ(bus.Received()[0].bytes.size(), 8u);
    EXPECT_EQ(boxes.Texts(), QStringList { "Reset message was sent to the panel" });
    EXPECT_FALSE(form->Connected());
}

TEST_F(UtilmainTest, HostileReportsAreReadWithinTheirFields)
{
    sim::ExtendedPanel panel(bus);
    // Each report starts as a valid default and is then damaged at fixed byte offsets before the
    // panel is told to answer with it.
    Bytes production = sim::ExtendedPanel::ProductionReport({});
    production[2] = 5; // no such product
    std::fill(production.begin() + 24, production.begin() + 34, 'S'); // no terminating zero
    Bytes wireless = sim::ExtendedPanel::WirelessReport({});
    std::fill(wireless.begin() + 4, wireless.begin() + 84, 'W'); // key and SSID fill their fields
    wireless[85] = 40; // channel out of the list
    wireless[86] = 9; // security type out of the list
    Bytes tcp = sim::ExtendedPanel::TcpReport({});
    std::fill(tcp.begin() + 4, tcp.begin() + 20, '9'); // an address of 16 digits
    std::fill(tcp.begin() + 68, tcp.begin() + 86, 'M'); // MAC up to the CRC
    Bytes modem = sim::ExtendedPanel::ModemReport({});
    std::fill(modem.begin() + 6, modem.begin() + 38, 'Z');
    panel.AnswerWith(RequestProductionParams, production);
    panel.AnswerWith(RequestWirelessLan, wireless);
    panel.AnswerWith(RequestTcpIpStatus, tcp);
    panel.AnswerWith(RequestModemSetup, modem);
    StartAndRefresh();

    // Ten 'S' bytes with no terminator show as exactly ten characters, so the serial is cut at its
    // field's end.
    EXPECT_EQ(form->edtSerialNum->text(), "SSSSSSSSSS");
    EXPECT_EQ(form->cBoxRdrType->currentIndex(), 0); // kind 5 leaves the product alone
    // The 80 'W' bytes split into a 40-byte key and a 40-byte SSID, and each shows at its full
    // width without running into the next field.
    EXPECT_EQ(form->edtWLANEncKey->text(), QString(40, 'W'));
    EXPECT_EQ(form->edtWLANSSID->text(), QString(40, 'W'));
    // A channel or security value outside its list leaves the combo box with no selection (-1)
    // instead of picking an entry.
    EXPECT_EQ(form->cBoxWLANChannel->currentIndex(), -1);
    EXPECT_EQ(form->cBoxWLANSecType->currentIndex(), -1);
    // All 18 MAC bytes up to the CRC appear in the title.
    EXPECT_EQ(form->gBoxTCP->title(), "Wired - MAC Address " + QString(18, 'M'));
    // The 32 'Z' bytes fill the modem string field and show in full.
    EXPECT_EQ(form->edtModemStr->text(), QString(32, 'Z'));

    // Send refuses the address the panel reported, then asks for the two list choices.
    bus.Clear();
    boxes.Clear();
    form->btnSendClick();
    // The 16-digit address from the report fails the address check, and Send stops at that first
    // box.
    EXPECT_EQ(boxes.Texts(), QStringList { "Not a valid IP address." });
    form->edtTCPAddr->setText("010.000.000.001");
    form->btnSendClick();
    // With a valid address, Send next refuses because channel and security are still unselected.
    EXPECT_EQ(boxes.Texts().last(), "Choose the wireless channel and security type before sending.");
    clock->Advance(500);
    // Half a second of test time passes, and neither refused Send put anything on the line.
    EXPECT_TRUE(bus.Received().empty());
}

TEST_F(UtilmainTest, TheAddressCheckTakesNumbersFrom0To255Only)
{
    Start();
    // Each of four parts must lie between 0 and 255. Three parts, a part such as 999, or empty
    // text all fail.
    const std::vector<std::pair<QString, bool>> rows = { { "255.255.255.255", true }, { "000.000.000.000", true },
        { "256.001.001.001", false }, { "001.001.001.999", false }, { "1.2.3", false }, { "", false } };
    for (const auto& [text, valid] : rows) {
        SCOPED_TRACE(text.toStdString());
        boxes.Clear();
        form->edtSubMask->setText(text);
        // The check runs when the subnet field is left, so its exit handler is called directly
        // after the text is set.
        form->edtSubMaskExit();
        EXPECT_EQ(boxes.Texts(), valid ? QStringList {} : QStringList { "Not a valid IP address." });
    }
}

TEST_F(UtilmainTest, TheComMenuListsPresentPortsAndKeepsTheStoredNumber)
{
    // The stored port is COM5, whose registry path does not exist. COM6 is pointed at the
    // pseudo-terminal, just like COM3.
    vcl::TIniFile(vcl::WritableFileBesideProgram("setup.ini")).WriteInteger("Com", "Port Number", 5);
    vcl::Registry::WriteString("Com", "Port6", QString::fromStdString(pty->SlavePath()));
    Start();
    QStringList items;
    for (QAction* item : form->ComPort1->actions())
        items << item->text() + (item->isChecked() ? "*" : "");
    // The menu lists only ports whose device exists, here COM3 and COM6.
    EXPECT_EQ(items, (QStringList { "COM3*", "COM6" })); // COM5 is not present: the first item shows checked
    // The stored number stays 5 even though COM5 is not in the menu.
    EXPECT_EQ(form->ComPortNumber(), 5);
    // Choosing the second menu item switches the port to COM6.
    form->N11Click(form->ComPort1->actions()[1]);
    EXPECT_EQ(form->ComPortNumber(), 6);
    // Closing the form writes the settings. They are then read back through the program's own
    // settings path.
    form->FormClose();
    form.reset();
    const vcl::TIniFile settings(vcl::FileBesideProgram("setup.ini"));
    EXPECT_EQ(settings.ReadInteger("Com", "Port Number", 0), 6);
    EXPECT_EQ(settings.ReadInteger("settings", "PanelTypeIndex", -1), 0);

    // Once every port's path is absent, a new start builds an empty menu and still shows Ready.
    for (int com = 1; com <= 8; ++com)
        vcl::Registry::WriteString("Com", QString("Port%1").arg(com), "/nonexistent/tty");
    // Start makes a new test clock, so the old one is dropped first.
    clock.reset();
    Start();
    EXPECT_TRUE(form->ComPort1->actions().isEmpty());
    EXPECT_EQ(form->StatusText(), "Ready...");
}

TEST_F(UtilmainTest, WithoutAProductTableTheListIsEmptyAndNoFirmwareIsLoaded)
{
    QFile::remove(QDir(folder).filePath("armLPXType.dbf"));
    // The firmware file for the first product exists, so the refusal to load comes from the
    // missing table and not from a missing image.
    QFile(QDir(folder).filePath("lpxe291.enc")).open(QIODevice::WriteOnly);
    Start();
    EXPECT_EQ(form->cBoxRdrType->count(), 0);
    EXPECT_EQ(form->StatusText(), "The product table armLPXType.dbf is missing or damaged");
    boxes.Answer(vcl::mrOk);
    form->btnLoadClick();
    EXPECT_EQ(boxes.Texts().last(), "No firmware image is known for the chosen product.");
    // No dialog opened, so the upload window never ran.
    EXPECT_TRUE(modalShown.isEmpty());

    QFile damaged(QDir(folder).filePath("armLPXType.dbf"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("not a table");
    damaged.close();
    form->FormClose();
    clock.reset();
    Start();
    EXPECT_EQ(form->cBoxRdrType->count(), 0);
    // A damaged table also leaves the list empty, but Refresh stays usable.
    EXPECT_TRUE(form->btnRefresh->isEnabled());
}

TEST_F(UtilmainTest, AProductTableThatIsNoRegularFileOrClaimsMillionsOfRowsIsRefusedAtOnceByName)
{
    const QString path = QDir(folder).filePath("armLPXType.dbf");
    TempFolder other;
    struct Case {
        std::string name;
        std::function<Placed()> place;
        QString why;
    };
    std::vector<Case> cases;
    // One case is made for each kind of non-regular entry that can be put at the table's path. A
    // link to another file fails as a short file; every other kind fails as not a regular file.
    for (const PlacedKind kind : kPlacedKinds)
        cases.push_back({ PlacedKindName(kind), [=, &other] {
                             return PlaceInstead(kind, path, other.path());
                         },
            kind == PlacedKind::LinkToOtherFile ? "short file" : "is not a regular file" });
    // A sparse table of 1 GiB whose header claims 13.6 million rows of 79 bytes: it holds them, but no
    // product table is that large.
    cases.push_back({ "sparse table of 1 GiB", [&] {
                         QFile::remove(path);
                         QFile table(path);
                         Placed placed;
                         if (!table.open(QIODevice::WriteOnly))
                             return placed;
                         QByteArray header(32, '\0');
                         header[0] = 0x03;
                         const quint32 rows = 13'600'000;
                         // The row count goes into header bytes 4 to 7, lowest byte first.
                         for (int i = 0; i < 4; ++i)
                             header[4 + i] = char((rows >> (8 * i)) & 0xFF);
                         header[8] = 65; // header length
                         header[10] = 79; // row length
                         header[29] = 0x03;
                         table.write(header);
                         // Resizing to 1 << 30 bytes makes the file 1 GiB without writing the
                         // rows.
                         placed.ok = table.resize(qint64(1) << 30);
                         return placed;
                     },
        "is larger than" });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Placed placed = c.place();
        // A kind the system cannot create is reported in the test runner's skip style and passes
        // over to the next case.
        if (!placed.skipped.isEmpty()) {
            std::cout << "[  SKIPPED ] " << c.name << ": " << placed.skipped.toStdString() << '\n';
            continue;
        }
        ASSERT_TRUE(placed.ok);
        {
            // The braces end the watchdog's life right after Start, so only the table check at
            // start-up is timed.
            const Watchdog watchdog(c.name.c_str(), 20);
            Start();
        }
        EXPECT_EQ(form->cBoxRdrType->count(), 0);
        // The status names the file and then the reason, which must match the case.
        EXPECT_TRUE(form->StatusText().startsWith("The product table armLPXType.dbf is missing or damaged (armLPXType.dbf: " + c.why))
            << form->StatusText().toStdString();
        form->FormClose();
        clock.reset();
        // A real directory is removed with its contents. A symlink, even one to a directory, is
        // removed as a file, which leaves its target in place.
        QFileInfo(path).isDir() && !QFileInfo(path).isSymLink() ? (void)QDir(path).removeRecursively()
                                                                 : (void)QFile::remove(path);
    }
}

TEST_F(UtilmainTest, TheTerminalAndTheAboutBoxOpenOnTheirOwn)
{
    sim::ExtendedPanel panel(bus);
    StartAndRefresh();
    // Opening the terminal ends the main window's connection.
    form->btnTerminalClick();
    EXPECT_FALSE(form->Connected());
    form->About1Click();
    EXPECT_EQ(modalShown, (QStringList { "Terminal COM3", "About QV-LPXE/QV-KELD Utility" }));
    // After its dialog closes, the terminal's port is closed.
    EXPECT_FALSE(terminal.ApdComPort1.Open());
}

TEST_F(UtilmainTest, EveryInputIsNamedByItsLabel)
{
    Start();
    form->show();
    // The walk collects each input's accessible name and lists every input that has none.
    const AccessibleControls found = WalkAccessibleControls(form.get());
    EXPECT_EQ(found.unnamed, QStringList {});
    EXPECT_EQ(found.names,
        (QStringList { "Product", "TCP/IP Address", "Subnet Mask", "Default Gateway", "DNS Server", "Channel",
            "Security Type", "SSID", "Encryption Key", "Modem String" }));
}

} // namespace
