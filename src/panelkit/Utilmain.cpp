/*
 * Main window of a utility that talks to a panel through the TALVEX com library over a serial
 * port. It reads and writes the panel's TCP/IP, modem, wireless and bias-resistor settings, resets
 * the panel, opens a terminal and hands firmware loading to the loader dialog. Timer1 pumps
 * incoming messages every 40 ms into HandleMessage, which fills the controls and sets a flag in
 * replies_. RunStep sends a request, arms Timer2 as a reply timeout and waits for that flag or the
 * timeout. Refresh and Send call Connect first, run their steps in a fixed order and stop at the
 * first failure, and the COM port and product index are kept in setup.ini beside the program.
 */
#include "panelkit/Utilmain.h"

#include "comm/Crc16.h"
#include "comm/EngineBuild.h"
#include "comm/TalvexCom.h"
#include "comm/UtilitySettings.h"
#include "panelkit/AboutBox.h"
#include "panelkit/FirmwareImage.h"
#include "panelkit/Fwloader.h"
#include "platform/vcl/AppPaths.h"
#include "platform/vcl/ControlLabels.h"
#include "platform/vcl/IniFile.h"
#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Wait.h"
#include "widgets/TerminalForm.h"

#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QVBoxLayout>
#include <array>
#include <cstring>
#include <optional>

namespace {

// The handle value that means no open link: handle_ is set to it whenever the link is closed, and
// Connect checks the open result against it.
constexpr int NoHandle = 0xFFFF;
// The node number passed to every request and set message.
constexpr int Node = 0;
constexpr int PanelBaud = 38400;
constexpr int PumpIntervalMs = 40;
constexpr int ReplyTimeoutMs = 2000;
constexpr int ResetTimeoutMs = 2000;
constexpr int LongestWaitMs = 60000; // a bound for the waits that Timer2 ends
constexpr int HighestComPort = 8;
// WaitForNewFirmware makes this many tries of one second each, so the new firmware has about 22
// seconds to show a prompt.
constexpr int FirmwareStartWaits = 22;
constexpr char SettingsFileName[] = "setup.ini";
constexpr char AddressText[] = "%03d.%03d.%03d.%03d";

// Setting pushes one override cursor per call, but clearing pops every pushed cursor, so one clear
// undoes any number of busy calls; the TCP, WLAN, modem and Config2 replies in HandleMessage clear
// it too.
void BusyCursor(bool busy)
{
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
}

// The four numbers of an address edit's text (groups at characters 1-3, 5-7, 9-11, 13-15), or none
// when a group is not a number from 0 to 255.
std::optional<std::array<int, 4>> AddressGroups(const QString& text)
{
    // The pattern accepts one to three digits only, so an empty or blank group fails.
    static const QRegularExpression digits("^[0-9]{1,3}$");
    std::array<int, 4> groups {};
    for (int g = 0; g < 4; ++g) {
        // Each group is three characters followed by a separator; trimming removes the mask's
        // blank fill. Example: "192.168.1  .10 " gives 192, 168, 1 and 10.
        const QString group = text.mid(g * 4, 3).trimmed();
        if (!digits.match(group).hasMatch())
            return std::nullopt;
        groups[g] = group.toInt();
        // Three digits can reach 999, so values above 255 are refused separately.
        if (groups[g] > 255)
            return std::nullopt;
    }
    return groups;
}

QString AddressOf(const std::array<int, 4>& groups)
{
    return QString::asprintf(AddressText, groups[0], groups[1], groups[2], groups[3]);
}

// A zero-terminated text of at most field bytes from offset, never reading past the message's data.
QString TextIn(const std::uint8_t* message, std::size_t length, std::size_t offset, std::size_t field)
{
    QByteArray text;
    // The last two bytes of the message are never read as text, and a message shorter than two
    // bytes gives an empty text. Example: length 40, offset 24 and field 10 give end 34.
    const std::size_t end = std::min(offset + field, length >= 2 ? length - 2 : 0);
    // Stops at the first zero byte; a text that fills its whole field has no terminator and ends
    // at end.
    for (std::size_t i = offset; i < end && message[i] != 0; ++i)
        text.append(static_cast<char>(message[i]));
    // Latin-1 maps each byte to one character, so no byte value is refused.
    return QString::fromLatin1(text);
}

int WordAt(const std::uint8_t* message, std::size_t at)
{
    // Big-endian word: the byte at at is the high byte. Example: 0x01, 0x2C gives 300.
    return message[at] * 256 + message[at + 1];
}

QLabel* ReadOnlyPanel(const char* name, QWidget* parent)
{
    auto* panel = new QLabel(parent);
    panel->setObjectName(name);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    panel->setMinimumWidth(120);
    return panel;
}

// A form row: the label names the control (or the first control of a row of several).
void AddLabelledRow(QFormLayout* form, const QString& text, QWidget* control, QLayout* row = nullptr)
{
    auto* label = new QLabel(text, form->parentWidget());
    vcl::NameByLabel(label, control);
    if (row)
        form->addRow(label, row);
    else
        form->addRow(label, control);
}

QLineEdit* AddressEdit(const char* name, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    // Four groups of one required and two optional digits, with a blank as the fill character that
    // AddressGroups trims away.
    edit->setInputMask("900.900.900.900; ");
    // Fifteen characters: four three-digit groups and three dots.
    edit->setMaxLength(15);
    edit->setAlignment(Qt::AlignCenter);
    return edit;
}

} // namespace

// Timer1 is enabled only by Connect and by Timer1Timer itself, and Timer2 only by RunStep.
TfrmMain::TfrmMain(QWidget* parent)
    : QMainWindow(parent, Qt::Tool)
    , Timer1(this, PumpIntervalMs, false)
    , Timer2(this, ReplyTimeoutMs, false)
{
    setObjectName("frmMain");
    setWindowTitle("QV-LPXE/QV-KELD Utility");
    setAttribute(Qt::WA_ShowWithoutActivating, false);
    // A replaceable hook for running dialogs modally; the About box, the terminal and the loader
    // all go through it.
    ExecModal = [](QDialog& dialog) { dialog.exec(); };

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    auto* product = new QFormLayout;
    cBoxRdrType = new QComboBox(central);
    cBoxRdrType->setObjectName("cBoxRdrType");
    edtSerialNum = ReadOnlyPanel("edtSerialNum", central);
    pnlFWVersion = ReadOnlyPanel("pnlFWVersion", central);
    pnlServiceHours = ReadOnlyPanel("pnlServiceHours", central);
    AddLabelledRow(product, "Product", cBoxRdrType);
    product->addRow("Serial Number ", edtSerialNum);
    product->addRow("Firmware Version", pnlFWVersion);
    product->addRow("Service Hours", pnlServiceHours);
    layout->addLayout(product);

    gBoxTCP = new QGroupBox("Wired- MAC Address ", central);
    gBoxTCP->setObjectName("gBoxTCP");
    auto* tcp = new QFormLayout(gBoxTCP);
    edtTCPAddr = AddressEdit("edtTCPAddr", gBoxTCP);
    edtSubMask = AddressEdit("edtSubMask", gBoxTCP);
    edtDefGateway = AddressEdit("edtDefGateway", gBoxTCP);
    edtDNS = AddressEdit("edtDNS", gBoxTCP);
    AddLabelledRow(tcp, "TCP/IP Address", edtTCPAddr);
    AddLabelledRow(tcp, "Subnet Mask", edtSubMask);
    AddLabelledRow(tcp, "Default Gateway", edtDefGateway);
    AddLabelledRow(tcp, "DNS Server", edtDNS);
    layout->addWidget(gBoxTCP);

    auto* wireless = new QGroupBox("Wireless", central);
    auto* wlan = new QFormLayout(wireless);
    cBoxWLANChannel = new QComboBox(wireless);
    cBoxWLANChannel->setObjectName("cBoxWLANChannel");
    cBoxWLANChannel->addItem("Auto");
    // Auto sits at index 0, so each item's index equals its channel number and is the channel code
    // read from and sent to the panel.
    for (int channel = 1; channel <= comm::WirelessChannelMax; ++channel)
        cBoxWLANChannel->addItem(QString::number(channel));
    cBoxWLANSecType = new QComboBox(wireless);
    cBoxWLANSecType->setObjectName("cBoxWLANSecType");
    for (const char* text : comm::WirelessSecurityTypes)
        cBoxWLANSecType->addItem(text);
    edtWLANSSID = new QLineEdit(wireless);
    edtWLANSSID->setObjectName("edtWLANSSID");
    edtWLANSSID->setMaxLength(comm::WirelessLanTextLength);
    edtWLANEncKey = new QLineEdit(wireless);
    edtWLANEncKey->setObjectName("edtWLANEncKey");
    edtWLANEncKey->setMaxLength(comm::WirelessLanTextLength);
    edtWLANEncKey->setEchoMode(QLineEdit::Password);
    cBoxShowEncKey = new QCheckBox("Show", wireless);
    cBoxShowEncKey->setObjectName("cBoxShowEncKey");
    connect(cBoxShowEncKey, &QCheckBox::toggled, this,
        [this](bool show) { edtWLANEncKey->setEchoMode(show ? QLineEdit::Normal : QLineEdit::Password); });
    auto* key = new QHBoxLayout;
    key->addWidget(edtWLANEncKey);
    key->addWidget(cBoxShowEncKey);
    cBoxWLANAdHocOn = new QCheckBox("+100 No Merge Ad-Hoc", wireless);
    cBoxWLANAdHocOn->setObjectName("cBoxWLANAdHocOn");
    cBoxWLANOn = new QCheckBox("Use Wireless Module", wireless);
    cBoxWLANOn->setObjectName("cBoxWLANOn");
    AddLabelledRow(wlan, "Channel", cBoxWLANChannel);
    AddLabelledRow(wlan, "Security Type", cBoxWLANSecType);
    AddLabelledRow(wlan, "SSID", edtWLANSSID);
    AddLabelledRow(wlan, "Encryption Key", edtWLANEncKey, key);
    wlan->addRow(cBoxWLANAdHocOn);
    wlan->addRow(cBoxWLANOn);
    layout->addWidget(wireless);

    auto* modem = new QGroupBox("Modem", central);
    auto* modemLayout = new QFormLayout(modem);
    cBoxModemOnOff = new QCheckBox("Use Modem", modem);
    cBoxModemOnOff->setObjectName("cBoxModemOnOff");
    edtModemStr = new QLineEdit(modem);
    edtModemStr->setObjectName("edtModemStr");
    edtModemStr->setMaxLength(comm::ModemStringLength);
    modemLayout->addRow(cBoxModemOnOff);
    AddLabelledRow(modemLayout, "Modem String", edtModemStr);
    layout->addWidget(modem);

    cBoxBiasResistorsOn = new QCheckBox("485 Network Bias Resistors On", central);
    cBoxBiasResistorsOn->setObjectName("cBoxBiasResistorsOn");
    // Checked by default until a Config2 reply sets it.
    cBoxBiasResistorsOn->setChecked(true);
    layout->addWidget(cBoxBiasResistorsOn);

    auto* buttons = new QHBoxLayout;
    auto button = [&](QPushButton*& target, const char* name, const char* text, const char* hint) {
        target = new QPushButton(text, central);
        target->setObjectName(name);
        if (hint)
            target->setToolTip(hint);
        buttons->addWidget(target);
    };
    button(btnRefresh, "btnRefresh", "Refresh", "Refresh data from the panel");
    button(btnSend, "btnSend", "Send", "Send the Settings to the panel");
    button(btnReset, "btnReset", "Reset", "Cause the panel to restart");
    button(btnTerminal, "btnTerminal", "Terminal", "Open a terminal window");
    button(btnClose, "btnClose", "Close", nullptr);
    // Stays disabled until FormShow has tried to read the product table; both of its outcomes
    // enable it.
    btnRefresh->setEnabled(false);
    layout->addLayout(buttons);
    setCentralWidget(central);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName("StatusBar1");
    setStatusBar(StatusBar1);

    QMenu* file = menuBar()->addMenu("&File");
    Exit1 = file->addAction("E&xit");
    Exit1->setObjectName("Exit1");
    QMenu* configuration = menuBar()->addMenu("&Configuration");
    ComPort1 = configuration->addMenu("Com &Port");
    ComPort1->setObjectName("ComPort1");
    configuration->addSeparator();
    LoadFirmware1 = configuration->addAction("Load Firmware");
    LoadFirmware1->setObjectName("LoadFirmware1");
    QMenu* help = menuBar()->addMenu("Help");
    About1 = help->addAction("About...");
    About1->setObjectName("About1");

    Timer1.SetOnTimer([this] { Timer1Timer(); });
    Timer2.SetOnTimer([this] { Timer2Timer(); });
    connect(btnRefresh, &QPushButton::clicked, this, [this] { btnRefreshClick(); });
    connect(btnSend, &QPushButton::clicked, this, [this] { btnSendClick(); });
    connect(btnReset, &QPushButton::clicked, this, [this] { btnResetClick(); });
    connect(btnTerminal, &QPushButton::clicked, this, [this] { btnTerminalClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
    connect(LoadFirmware1, &QAction::triggered, this, [this] { btnLoadClick(); });
    connect(About1, &QAction::triggered, this, [this] { About1Click(); });
    connect(Exit1, &QAction::triggered, this, [this] { Exit1Click(); });
    // activated fires only on a user's choice, so HandleMessage calls cBoxRdrTypeChange itself
    // after it sets the index.
    connect(cBoxRdrType, &QComboBox::activated, this, [this] { cBoxRdrTypeChange(); });
    // Each address edit is checked when editing finishes; Send checks all four again before
    // sending.
    connect(edtTCPAddr, &QLineEdit::editingFinished, this, [this] { edtTCPAddrExit(); });
    connect(edtSubMask, &QLineEdit::editingFinished, this, [this] { edtSubMaskExit(); });
    connect(edtDefGateway, &QLineEdit::editingFinished, this, [this] { edtDefGatewayExit(); });
    connect(edtDNS, &QLineEdit::editingFinished, this, [this] { edtDNSExit(); });
}

TfrmMain::~TfrmMain() = default;

QString TfrmMain::StatusText() const
{
    return StatusBar1->currentMessage();
}

void TfrmMain::Status(const QString& text)
{
    StatusBar1->showMessage(text);
}

void TfrmMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // FormShow runs on the first show only.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    // The link is closed and the settings saved before the close is accepted.
    FormClose();
    event->accept();
}

// ---- Start and end ----

void TfrmMain::FormShow()
{
    connected_ = false;
    comPort_ = 1;
    settingsFile_ = vcl::FileBesideProgram(SettingsFileName);
    const vcl::TIniFile settings(settingsFile_);
    // Port 1 and product index 0 are the defaults when the file or key is missing.
    const int storedPort = settings.ReadInteger("Com", "Port Number", 1);
    const int productIndex = settings.ReadInteger("settings", "PanelTypeIndex", 0);
    comPort_ = storedPort;
    // The menu lists only ports whose device exists, but comPort_ keeps the stored number even
    // when that port is not listed.
    BuildComMenu(storedPort);

    InitNetworkCom();

    // The product table and the firmware images are looked for in the program's folder.
    productFolder_ = QFileInfo(vcl::FileBesideProgram(panelkit::ProductTableName)).absolutePath();
    const panelkit::ProductList table = panelkit::ReadProductTable(productFolder_);
    products_ = table.products;
    cBoxRdrType->clear();
    for (const panelkit::Product& product : products_)
        cBoxRdrType->addItem(product.code + " - " + product.description);
    // On a missing or damaged table nothing is selected and cBoxRdrTypeChange is not run, so
    // Refresh is enabled here instead.
    if (!table.ok) {
        btnRefresh->setEnabled(true);
        Status(QString("The product table %1 is missing or damaged").arg(panelkit::ProductTableName)
            + (table.error.isEmpty() ? QString() : " (" + table.error + ")"));
    } else {
        // A stored index outside the table selects nothing (-1), and cBoxRdrTypeChange then clears
        // the product code and firmware file. Example: index 5 with three products gives -1.
        cBoxRdrType->setCurrentIndex(productIndex >= 0 && productIndex < products_.size() ? productIndex : -1);
        cBoxRdrTypeChange();
        Status("Ready...");
    }
    // Makes the next Connect ask for the RS-485 confirmation.
    firstConnect_ = true;
}

void TfrmMain::BuildComMenu(int storedPort)
{
    ComPort1->clear();
    // The group is a child of the menu, and being exclusive it lets only one port be checked at a
    // time.
    auto* group = new QActionGroup(ComPort1);
    group->setExclusive(true);
    QAction* checked = nullptr;
    for (int port = 1; port <= HighestComPort; ++port) {
        if (!QFileInfo::exists(vcl::SerialDevicePath(port)))
            continue;
        QAction* item = ComPort1->addAction(QString("COM%1").arg(port));
        item->setObjectName(QString("N1%1").arg(port));
        item->setCheckable(true);
        group->addAction(item);
        connect(item, &QAction::triggered, this, [this, item] { N11Click(item); });
        if (port == storedPort)
            checked = item;
    }
    // When the stored port is absent the first listed port is checked, but comPort_ is not changed
    // until the user picks an item.
    if (!checked && !ComPort1->actions().isEmpty())
        checked = ComPort1->actions().first();
    if (checked)
        checked->setChecked(true);
}

void TfrmMain::N11Click(QAction* item)
{
    item->setChecked(true);
    static const QRegularExpression number("COM(\\d+)");
    // The number comes from the item's text after its '&' mnemonics are removed: "COM3" gives 3. A
    // text without a number leaves comPort_ unchanged.
    const auto match = number.match(item->text().remove('&'));
    if (match.hasMatch())
        comPort_ = match.captured(1).toInt();
}

void TfrmMain::FormClose()
{
    if (connected_)
        Disconnect();
    // currentIndex is -1 when nothing is selected, which the next FormShow treats as out of range.
    vcl::TIniFile settings(vcl::WritableFileBesideProgram(SettingsFileName));
    settings.WriteInteger("Com", "Port Number", comPort_);
    settings.WriteInteger("settings", "PanelTypeIndex", cBoxRdrType->currentIndex());
}

void TfrmMain::btnCloseClick()
{
    Disconnect();
    close();
}

void TfrmMain::Exit1Click()
{
    close();
}

void TfrmMain::About1Click()
{
    TAboutBox box(this);
    ExecModal(box);
}

void TfrmMain::cBoxRdrTypeChange()
{
    const int index = cBoxRdrType->currentIndex();
    if (index >= 0 && index < products_.size()) {
        productCode_ = products_[index].code;
        const QString file = products_[index].firmwareFile;
        // The table's FW_FILE gets ".enc" appended and is looked for in the product folder; an
        // empty name leaves firmwareFile_ empty, and Load Firmware then refuses.
        firmwareFile_ = file.isEmpty() ? QString() : QDir(productFolder_).filePath(file + ".enc");
    } else {
        productCode_.clear();
        firmwareFile_.clear();
    }
    btnRefresh->setEnabled(true);
}

// ---- The link ----

bool TfrmMain::Connect()
{
    // Asked before the first connection only; Cancel leaves firstConnect_ set, so the question
    // comes again on the next try.
    if (firstConnect_) {
        if (vcl::MessageDlg("Ensure rs-485 control bus is not connected to any other panels before proceeding",
                vcl::MsgKind::Confirmation, vcl::mbOKCancel, this)
            != vcl::mrOk) {
            connected_ = false;
            return false;
        }
        firstConnect_ = false;
    }
    // An open link is reused, so Send can call Connect before each of its parts.
    if (connected_)
        return true;
    const std::string password(comm::FactoryDefaultPassword);
    // The link opens on comPort_ at 38400 baud with the factory default password.
    handle_ = SetupTALVEXComOpen(password.c_str(), static_cast<talvex_byte>(comPort_), PanelBaud, "", "", 0, 1);
    // Both the open and the gateway connection must succeed; a handle that opened but did not
    // reach the gateway is closed again below.
    if (handle_ != NoHandle && connect2Gateway(handle_)) {
        Status("Panel successfully connected and ready");
        // The pump starts only once the link is up.
        Timer1.SetInterval(PumpIntervalMs);
        Timer1.SetEnabled(true);
        connected_ = true;
        return true;
    }
    if (handle_ != NoHandle)
        closeTALVEXCom(handle_);
    handle_ = NoHandle;
    Status("Connection error!");
    vcl::ShowMessage("Unable to connect panel", this);
    connected_ = false;
    return false;
}

void TfrmMain::Disconnect()
{
    // Does nothing without a link, so Close, the terminal and the loader can call it whether or
    // not one is open.
    if (!connected_)
        return;
    try {
        // The gateway is shut down only while the port reports it open; an exception there is
        // shown in the status bar and the port is still closed.
        if (GetComPortState(handle_))
            shutdownGateway(handle_);
    } catch (const std::exception&) {
        Status("Gateway shutdown error!");
    }
    closeTALVEXCom(handle_);
    handle_ = NoHandle;
    Timer1.SetEnabled(false);
    connected_ = false;
}

// ---- The message pump and the reply waits ----

void TfrmMain::Timer1Timer()
{
    // The timer is stopped while the queue drains and restarted at the end only if the link is
    // still up.
    Timer1.SetEnabled(false);
    std::uint8_t buffer[132];
    for (;;) {
        // Cleared before each read so bytes of an earlier, longer message cannot show past a
        // shorter one's end.
        std::memset(buffer, 0, sizeof buffer);
        if (!connected_ || !GetNetMessage(handle_, buffer))
            break;
        // The rule reads bytes through a lambda that returns 0 past the buffer; a message is
        // handled only when the rule gives a length that fits the 132-byte buffer, and any other
        // is dropped while the loop goes on.
        const comm::LengthVerdict verdict = comm::UtilityMessageLengthRule(
            [&](std::size_t k) { return k < sizeof buffer ? buffer[k] : std::uint8_t(0); }, sizeof buffer + 4);
        if (verdict.kind == comm::LengthVerdict::Length && verdict.length <= sizeof buffer)
            HandleMessage(buffer, verdict.length);
    }
    // Disconnect and Reset clear connected_, which stops the pump here.
    if (connected_) {
        Timer1.SetInterval(PumpIntervalMs);
        Timer1.SetEnabled(true);
    }
}

void TfrmMain::Timer2Timer()
{
    // Only sets the flag; the wait in RunStep sees it and ends.
    replyTimeout_ = true;
    Timer2.SetEnabled(false);
}

void TfrmMain::ShowVersionAndHours(const std::uint8_t* message, std::size_t versionAt, std::size_t hoursAt)
{
    // The version word is in hundredths: 300 is shown as 3.00.
    pnlFWVersion->setText(QString::asprintf("%.2f", WordAt(message, versionAt) / 100.0));
    // The panel counts service hours in quarters.
    pnlServiceHours->setText(QString::asprintf("%d", 4 * WordAt(message, hoursAt)));
}

void TfrmMain::HandleMessage(const std::uint8_t* m, std::size_t length)
{
    // Byte 3 is the message type. Each report's minimum length covers the highest offset it reads,
    // and a short report is ignored without setting its reply flag.
    switch (m[3]) {
    case comm::MessageType::ProductionParamsReport: {
        if (length < 40)
            return;
        // Serial number at byte 24, service hours at 34 and version at 36.
        edtSerialNum->setText(TextIn(m, length, 24, 10));
        ShowVersionAndHours(m, 36, 34);
        // Byte 2 is the product kind; only kinds 0 and 1 select a product, and only when the table
        // has that many rows.
        const int kind = m[2];
        if ((kind == 0 || kind == 1) && kind < products_.size()) {
            cBoxRdrType->setCurrentIndex(kind);
            cBoxRdrTypeChange();
        }
        replies_[ProductReply] = true;
        break;
    }
    case comm::MessageType::ConfigurationReport:
        if (length >= 30)
            ShowVersionAndHours(m, 14, 16);
        break;
    case comm::MessageType::PanelIdReport:
        // No minimum length here: TextIn keeps the read inside the message, and a message of 26
        // bytes or fewer gives an empty serial number.
        edtSerialNum->setText(TextIn(m, length, 24, length));
        break;
    case comm::MessageType::TcpReport: {
        if (length < 88)
            return;
        QLineEdit* edits[4] = { edtTCPAddr, edtSubMask, edtDefGateway, edtDNS };
        for (int i = 0; i < 4; ++i) {
            // Each address comes from a 16-byte slot starting at byte 4 and is set, then read back
            // through the mask; when all four groups parse it is rewritten padded to three digits,
            // otherwise it is left as the mask made it.
            edits[i]->setText(TextIn(m, length, 4 + 16 * i, 16));
            if (const auto groups = AddressGroups(edits[i]->displayText()))
                edits[i]->setText(AddressOf(*groups));
        }
        // The MAC address text at byte 68 is shown in the group box's title.
        gBoxTCP->setTitle("Wired - MAC Address " + TextIn(m, length, 68, 18));
        replies_[TcpReply] = true;
        BusyCursor(false);
        break;
    }
    case comm::MessageType::WirelessLanReport: {
        if (length < 90)
            return;
        // The key at byte 4 and the SSID at 44, each up to WirelessLanTextLength bytes; the flag
        // and codes follow at 84 to 87.
        edtWLANEncKey->setText(TextIn(m, length, 4, comm::WirelessLanTextLength));
        edtWLANSSID->setText(TextIn(m, length, 44, comm::WirelessLanTextLength));
        cBoxWLANAdHocOn->setChecked(m[84] != 0);
        // A code outside a list selects nothing; Send then asks for a choice.
        cBoxWLANChannel->setCurrentIndex(m[85] < cBoxWLANChannel->count() ? m[85] : -1);
        cBoxWLANSecType->setCurrentIndex(m[86] < cBoxWLANSecType->count() ? m[86] : -1);
        cBoxWLANOn->setChecked(m[87] != 0);
        replies_[WirelessReply] = true;
        BusyCursor(false);
        break;
    }
    case comm::MessageType::ModemSetupReport:
        if (length < 40)
            return;
        cBoxModemOnOff->setChecked(m[4] != 0);
        edtModemStr->setText(TextIn(m, length, 6, comm::ModemStringLength));
        replies_[ModemReply] = true;
        BusyCursor(false);
        break;
    case comm::MessageType::Configuration2Report:
        if (length < 8)
            return;
        cBoxBiasResistorsOn->setChecked(m[4] != 0);
        replies_[Config2Reply] = true;
        BusyCursor(false);
        break;
    default:
        break;
    }
}

const TfrmMain::Step& TfrmMain::StepOf(Reply reply)
{
    // steps[reply] is returned, so each entry must sit at the index of its own Reply value. Each
    // holds the reply it waits for, the request to send, and its status, done and failure texts.
    static const Step steps[ReplyCount] = {
        { ProductReply, [](int h) { TxRequestProductionParams(h, Node); }, "Refreshing...",
            "Refresh from panel complete", "Could not refresh version from panel" },
        { TcpReply, [](int h) { TxRequestTCP(h, Node); }, "Refreshing TCP/IP...", "Refresh TCP/IP complete",
            "Could not refresh TCP/IP from panel" },
        { ModemReply, [](int h) { TxRequestModem(h, Node); }, "Refreshing Modem...", "Refresh Modem complete",
            "Could not refresh Modem settings from panel" },
        { WirelessReply, [](int h) { TxRequestWLAN(h, Node); }, "Refreshing WLAN...", "Refresh WLAN complete",
            "Could not refresh Wireless settings from panel" },
        { Config2Reply, [](int h) { TxRequestConfig2Params(h, Node); }, "Refreshing configuration...",
            "Refresh from configuration complete", "Could not refresh configuration settings from panel" },
    };
    return steps[reply];
}

bool TfrmMain::RunStep(const Step& step)
{
    Status(step.statusText);
    // The reply flag is cleared and Timer2 armed for two seconds; the wait ends when HandleMessage
    // sets the flag or Timer2Timer sets replyTimeout_, and LongestWaitMs bounds it if neither
    // happens.
    step.request(handle_);
    replies_[step.reply] = false;
    replyTimeout_ = false;
    Timer2.SetInterval(ReplyTimeoutMs);
    Timer2.SetEnabled(true);
    vcl::WaitUntil([&] { return replies_[step.reply] || replyTimeout_; }, LongestWaitMs);
    Timer2.SetEnabled(false);
    // Success depends only on the reply flag, so a reply that arrives as the timeout fires still
    // counts.
    if (!replies_[step.reply])
        return false;
    Status(step.doneText);
    return true;
}

// ---- Refresh, Send, Reset ----

void TfrmMain::btnRefreshClick()
{
    BusyCursor(true);
    if (!Connect()) {
        BusyCursor(false);
        return;
    }
    // Steps run in this order and the first failure stops the rest with that step's failure text;
    // the product step may change the selected product to match the panel's kind byte.
    for (Reply reply : { ProductReply, TcpReply, ModemReply, WirelessReply, Config2Reply }) {
        const Step& step = StepOf(reply);
        if (!RunStep(step)) {
            BusyCursor(false);
            vcl::ShowMessage(step.failureText, this);
            return;
        }
    }
    BusyCursor(false);
    Status("Refresh complete");
}

void TfrmMain::AddressExit(QLineEdit* edit)
{
    // Only warns; the text is kept, and Send checks all four addresses again.
    if (!AddressGroups(edit->displayText()))
        vcl::MessageDlg("Not a valid IP address.", vcl::MsgKind::Error, vcl::mbOK, this);
}

bool TfrmMain::SendChecksPass()
{
    for (QLineEdit* edit : { edtTCPAddr, edtSubMask, edtDefGateway, edtDNS }) {
        if (!AddressGroups(edit->displayText())) {
            vcl::MessageDlg("Not a valid IP address.", vcl::MsgKind::Error, vcl::mbOK, this);
            edit->setFocus();
            return false;
        }
    }
    // An unknown code in a WLAN report leaves a list unselected (-1); both must be chosen because
    // their indexes are sent as codes.
    if (cBoxWLANChannel->currentIndex() < 0 || cBoxWLANSecType->currentIndex() < 0) {
        vcl::MessageDlg("Choose the wireless channel and security type before sending.",
            vcl::MsgKind::Warning, vcl::mbOK, this);
        return false;
    }
    return true;
}

void TfrmMain::btnSendClick()
{
    if (!SendChecksPass())
        return;
    auto fail = [this](const char* text) {
        BusyCursor(false);
        vcl::ShowMessage(text, this);
    };

    // Four zero-filled 16-byte slots, in the order TCP/IP address, mask, gateway, DNS; each holds
    // a padded text of at most 15 characters, so every slot ends with a zero byte.
    std::array<std::uint8_t, 64> addresses {};
    QLineEdit* edits[4] = { edtTCPAddr, edtSubMask, edtDefGateway, edtDNS };
    for (int i = 0; i < 4; ++i) {
        // SendChecksPass has just accepted every address, so the optional has a value here.
        const QByteArray text = AddressOf(*AddressGroups(edits[i]->displayText())).toLatin1();
        std::memcpy(addresses.data() + 16 * i, text.constData(), std::min<qsizetype>(text.size(), 15));
    }
    if (!Connect()) {
        fail("Could not send TCP/IP settings");
        return;
    }
    TxSetTCP(handle_, Node, addresses.data());
    // RunStep sends the TCP request after the set and waits for its report, so the edits are
    // reloaded from what the panel holds.
    if (!RunStep(StepOf(TcpReply)))
        return fail("Could not send TCP/IP settings");

    // Each part reconnects if needed, sends its settings and waits for the matching report; the
    // first failure stops the parts after it.
    const comm::ModemSettings modem
        = comm::MakeModemSettings(cBoxModemOnOff->isChecked(), edtModemStr->text().toLatin1().toStdString());
    if (!Connect())
        return fail("Could not send Modem settings");
    TxSetModem(handle_, Node, modem.data());
    if (!RunStep(StepOf(ModemReply)))
        return fail("Could not send Modem settings");

    // The channel and security indexes are sent as codes; SendChecksPass has ruled out -1.
    const comm::WirelessLanSettings wireless = comm::MakeWirelessLanSettings(
        edtWLANEncKey->text().toLatin1().toStdString(), edtWLANSSID->text().toLatin1().toStdString(),
        cBoxWLANAdHocOn->isChecked(), static_cast<std::uint8_t>(cBoxWLANChannel->currentIndex()),
        static_cast<std::uint8_t>(cBoxWLANSecType->currentIndex()), cBoxWLANOn->isChecked());
    if (!Connect())
        return fail("Could not send Wireless settings");
    TxSetWLAN(handle_, Node, wireless.data());
    if (!RunStep(StepOf(WirelessReply)))
        return fail("Could not send Wireless settings");

    if (!Connect())
        return fail("Could not send Configuration settings");
    // The bias resistors are sent as 1 or 0.
    TxSetConfig2(handle_, Node, cBoxBiasResistorsOn->isChecked() ? 1 : 0);
    if (!RunStep(StepOf(Config2Reply)))
        return fail("Could not send Configuration settings");
    Status("Send complete");
}

void TfrmMain::btnResetClick()
{
    if (!Connect()) {
        vcl::ShowMessage("Could not reset panel", this);
        return;
    }
    // The pump is stopped before the reset, and the link is then closed directly, without the
    // gateway shutdown Disconnect would do.
    Timer1.SetEnabled(false);
    TxResetPanel(handle_, Node);
    const int handle = handle_;
    // Waits up to two seconds for the transmit queue to empty; only an empty queue counts as the
    // reset having been sent.
    const bool sent = vcl::WaitUntil([handle] { return txQueEmpty(handle) != 0; }, ResetTimeoutMs);
    flushInputQue(handle_);
    closeTALVEXCom(handle_);
    handle_ = NoHandle;
    connected_ = false;
    vcl::ShowMessage(sent ? "Reset message was sent to the panel" : "Could not reset panel", this);
}

// ---- Terminal and firmware ----

void TfrmMain::btnTerminalClick()
{
    // The utility's link is closed before the terminal opens the same port number at 38400 baud.
    Disconnect();
    if (!frmTerminal)
        return;
    frmTerminal->ApdComPort1.SetComNumber(comPort_);
    frmTerminal->ApdComPort1.SetBaud(PanelBaud);
    frmTerminal->ApdComPort1.SetOpen(true);
    frmTerminal->setWindowTitle(QString("Terminal COM%1").arg(comPort_));
    ExecModal(*frmTerminal);
    // The terminal's port is closed once the modal window returns.
    frmTerminal->ApdComPort1.SetOpen(false);
}

void TfrmMain::btnLoadClick()
{
    Disconnect();
    // The loader uses the image named for the selected product, so the user confirms the product
    // first.
    if (vcl::MessageDlg("Ensure the correct panel type is shown in the Product box before proceeding.",
            vcl::MsgKind::Confirmation, vcl::mbOKCancel, this)
        != vcl::mrOk)
        return;
    if (!frmLdr)
        return;
    if (firmwareFile_.isEmpty()) {
        vcl::ShowMessage("No firmware image is known for the chosen product.", this);
        return;
    }
    // The image is read and judged before the loader opens: with no digest the user may choose to
    // go on, and any other verdict but Ok stops with the image's text.
    const panelkit::FirmwareImage image = panelkit::ReadFirmwareImage(firmwareFile_);
    if (image.verdict == panelkit::FirmwareImage::NoDigest) {
        if (!vcl::AskYesNo(panelkit::FirmwareImageText(image), this))
            return;
    } else if (image.verdict != panelkit::FirmwareImage::Ok) {
        vcl::MessageDlg(panelkit::FirmwareImageText(image), vcl::MsgKind::Error, vcl::mbOK, this);
        return;
    }
    // Both loader ports get the utility's port number, and the loader reports its progress in this
    // window's status bar.
    frmLdr->ApdComPort1.SetComNumber(comPort_);
    frmLdr->ApdComPort2.SetComNumber(comPort_);
    frmLdr->SetImage(image.bytes);
    frmLdr->OnMainStatus = [this](const QString& text) { Status(text); };
    ExecModal(*frmLdr);
    // Runs after the loader dialog closes, whatever the loader's outcome.
    WaitForNewFirmware();
}

void TfrmMain::WaitForNewFirmware()
{
    // Reuses the loader's first port, reopened at the panel's baud rate.
    apd::TApdWinsockPort& port = frmLdr->ApdComPort1;
    port.SetOpen(false);
    port.SetBaud(PanelBaud);
    port.SetOpen(true);
    BusyCursor(true);
    Status("Wait for new firmware to start");
    for (int wait = 0; wait < FirmwareStartWaits; ++wait) {
        // A nonzero result means one of the two prompts was seen within the one-second try.
        if (port.WaitForStrings({ "ENTER PASSWORD", "ENTER SELECTION" }, apd::SecondsToTicks(1), true, true) != 0) {
            Status("New firmware has started");
            port.SetOpen(false);
            BusyCursor(false);
            return;
        }
        // Without a prompt, a line feed and a carriage return are sent before the next try; after
        // 22 tries the port is closed and the status cleared.
        const std::uint8_t lf = '\n';
        const std::uint8_t cr = '\r';
        port.PutBlock(&lf, 1);
        port.PutBlock(&cr, 1);
    }
    port.SetOpen(false);
    BusyCursor(false);
    Status(QString());
}
