/*
 * Runs the converter search window. A Start click, or the "Go" argument through tmpStartFind,
 * clears the list and broadcasts the discovery query. Replies are collected for two seconds, then
 * each device is visited in turn. Devices of the default kind have their setup record checked over
 * TCP and are brought to the reference settings if the user agrees; they are then probed like the
 * other kinds on the gateway ports for a banner. Every step waits in a loop (WaitUntil,
 * WaitForTimer1) that ends early once abort_ is set, so Cancel and closing stop the search at its
 * next wait, and EndSearch then closes the window. Port callbacks feed connected_ and the receive
 * buffer.
 */
#include "linksetup/ConverterWizard.h"

#include "widgets/CheckList.h"
#include "linksetup/ResultFile.h"
#include "platform/vcl/AppExceptions.h"
#include "platform/vcl/AppPaths.h"
#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Timer.h"
#include "platform/vcl/Wait.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QNetworkInterface>
#include <QPushButton>
#include <QScreen>
#include <QUdpSocket>
#include <QVBoxLayout>
#include <algorithm>

using linksetup::ConverterSetupRecord;
using linksetup::SetupRecordSize;

namespace {

// Durations in milliseconds for the waits of a search; each wait ends early on abort_.
constexpr int DiscoveryMs = 2000;
constexpr int SetupConnectMs = 1000;
constexpr int RecordWaitMs = 1000;
constexpr int RestartMs = 5000;
constexpr int GatewayConnectMs = 2000;
constexpr int SocketCloseMs = 1000;
constexpr int AfterProbeMs = 2000;
constexpr int DevicePauseMs = 50;
// Only the first byte of a reply is used as data.
constexpr std::size_t DatagramBufferSize = 1024;

} // namespace

// startArgument_ is the first argument, or empty when there is none.
TForm1::TForm1(const linksetup::ConverterEndpoints& endpoints, const QStringList& arguments, QWidget* parent)
    : QWidget(parent)
    , RzCheckList1(new TRzCheckList(this))
    , btnSendConfig(new QPushButton("Start", this))
    , btnAccept(new QPushButton("Accept", this))
    , btnCancel(new QPushButton("Cancel", this))
    , Timer1(new vcl::TTimer(this, 1000, false))
    , tmpStartFind(new vcl::TTimer(this, 250, false))
    , IdUDPServer1(new QUdpSocket(this))
    , endpoints_(endpoints)
    , startArgument_(arguments.value(0))
{
    setObjectName("Form1");
    setWindowTitle("TALVEX TCP/IP Connection Wizard ");
    RzCheckList1->setObjectName("RzCheckList1");
    RzCheckList1->setAccessibleName("TALVEX LAN Devices");
    btnSendConfig->setObjectName("btnSendConfig");
    btnSendConfig->setToolTip("Find All Compatable TALVEX LAN Devices");
    btnAccept->setObjectName("btnAccept");
    btnAccept->setToolTip("Accept selection");
    btnAccept->setEnabled(false);
    btnCancel->setObjectName("btnCancel");
    Timer1->setObjectName("Timer1");
    tmpStartFind->setObjectName("tmpStartFind");
    IdUDPServer1->setObjectName("IdUDPServer1");

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSendConfig);
    buttons->addWidget(btnAccept);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(RzCheckList1, 1);
    layout->addLayout(buttons);
    resize(420, 300);

    // The port speaks plain TCP through the Winsock layer without telnet handling. It reports to
    // this form through the listener callbacks at the end of the file.
    ApdWinsockPort1.SetDeviceLayer(apd::DeviceLayer::Winsock);
    ApdWinsockPort1.SetWsTelnet(false);
    ApdWinsockPort1.SetListener(this);

    // Every handler is routed through vcl::Application::Run with this form as its first argument,
    // instead of being called by the signal directly.
    const auto run = [this](void (TForm1::*handler)()) {
        return [this, handler] { vcl::Application::Run(this, [this, handler] { (this->*handler)(); }); };
    };
    connect(btnSendConfig, &QPushButton::clicked, this, run(&TForm1::btnSendConfigClick));
    connect(btnAccept, &QPushButton::clicked, this, run(&TForm1::btnAcceptClick));
    connect(btnCancel, &QPushButton::clicked, this, run(&TForm1::btnCancelClick));
    connect(RzCheckList1, &TRzCheckList::Change, this, [this](int index, int state) {
        vcl::Application::Run(this, [=, this] { RzCheckList1Change(index, state); });
    });
    connect(IdUDPServer1, &QUdpSocket::readyRead, this, run(&TForm1::IdUDPServer1UDPRead));
    Timer1->SetOnTimer(run(&TForm1::Timer1Timer));
    tmpStartFind->SetOnTimer(run(&TForm1::tmpStartFindTimer));

    FormCreate();
}

TForm1::~TForm1()
{
    // Detaches the form so the port keeps no listener pointing at it.
    ApdWinsockPort1.SetListener(nullptr);
}

void TForm1::FormCreate()
{
    deviceAddresses_.clear();
    deviceKinds_.clear();
    // The file beside the program is written at once from the still empty list.
    resultFile_ = vcl::WritableFileBesideProgram(linksetup::ResultFileName);
    SaveResultFile();
}

void TForm1::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // showEvent fires on every show; centring and FormShow run only the first time.
    if (shown_)
        return;
    shown_ = true;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    vcl::Application::Run(this, [this] { FormShow(); });
}

void TForm1::FormShow()
{
    // With "Go" the search starts by itself when tmpStartFind fires; otherwise a group line
    // prompts for Start.
    if (startArgument_ == "Go")
        tmpStartFind->SetEnabled(true);
    else
        RzCheckList1->AddItem("//Click 'Start' to find gateway");
}

void TForm1::closeEvent(QCloseEvent* event)
{
    if (searching_) {
        // Closing the window cancels the search; it closes once the search has stopped.
        abort_ = true;
        closeAfterSearch_ = true;
        event->ignore();
        return;
    }
    // With no search running, the TCP port and the UDP listener are closed before the window goes.
    FormClose();
    QWidget::closeEvent(event);
}

void TForm1::FormClose()
{
    deviceAddresses_.clear();
    deviceKinds_.clear();
    CloseSocket();
    IdUDPServer1->close();
}

void TForm1::tmpStartFindTimer()
{
    // Disabled first, so the timer cannot start a second search while the first one waits inside
    // its loops.
    tmpStartFind->SetEnabled(false);
    btnSendConfigClick();
}

void TForm1::Timer1Timer()
{
    // Switching itself off is the event WaitForTimer1 waits for.
    Timer1->SetEnabled(false);
}

void TForm1::SaveResultFile()
{
    linksetup::WriteResultFile(resultFile_, linksetup::ResultFileBytes(*RzCheckList1));
}

void TForm1::btnSendConfigClick()
{
    // A second click while a search runs is ignored, since the search's waits keep handling
    // events.
    if (searching_)
        return;
    abort_ = false;
    gatewayCount_ = 0;
    // -1 until a gateway answers; it is read only when exactly one gateway was found.
    lastGatewayLine_ = -1;
    searching_ = true;
    QApplication::setOverrideCursor(Qt::BusyCursor);
    btnAccept->setEnabled(false);
    btnSendConfig->setEnabled(false);

    deviceAddresses_.clear();
    deviceKinds_.clear();
    deviceCount_ = 0;
    RzCheckList1->Clear();
    // The result file is rewritten from the empty list before any device is listed.
    SaveResultFile();
    RzCheckList1->AddItem("//Devices Found");

    // EndSearch runs whatever RunSearch returned, so an abort or a failed bind still restores the
    // cursor and buttons.
    RunSearch();
    EndSearch();
}

bool TForm1::RunSearch()
{
    if (!DiscoverDevices())
        return false;
    for (int device = 0; device < deviceCount_; ++device) {
        // A short pause between devices that keeps events such as Cancel flowing; it ends early on
        // abort.
        vcl::WaitUntil([this] { return abort_; }, DevicePauseMs);
        // False from HandleDevice stops the remaining devices.
        if (abort_ || !HandleDevice(device))
            return false;
    }
    // With two or more gateways nothing is checked and the user must pick one. With exactly one,
    // that line is checked and Accept enabled.
    if (gatewayCount_ >= 2) {
        vcl::ShowMessage("More than 1 valid gateway was found.\nSelect a single gateway.", this);
    } else if (gatewayCount_ == 1) {
        // SetItemState raises updating_, so no Change is emitted and RzCheckList1Change does not
        // run.
        RzCheckList1->SetItemState(lastGatewayLine_, TRzCheckList::Checked);
        btnAccept->setEnabled(true);
        btnAccept->setFocus();
    }
    return true;
}

void TForm1::EndSearch()
{
    Timer1->SetEnabled(false);
    discovering_ = false;
    CloseSocket();
    QApplication::restoreOverrideCursor();
    btnSendConfig->setEnabled(true);
    searching_ = false;
    if (closeAfterSearch_)
        DoClose();
}

void TForm1::DoClose()
{
    closeAfterSearch_ = false;
    close();
}

bool TForm1::DiscoverDevices()
{
    deviceAddresses_.clear();
    deviceKinds_.clear();
    deviceCount_ = 0;
    deviceLimitNoted_ = false;
    // A socket still bound from an earlier search is reused. DontShareAddress makes the bind fail
    // if the port is already taken.
    const bool bound = IdUDPServer1->state() == QAbstractSocket::BoundState
        || IdUDPServer1->bind(endpoints_.ListenerAddress, endpoints_.ListenerPort, QAbstractSocket::DontShareAddress);
    const auto& query = linksetup::DiscoveryQuery;
    // A failed bind and a short write end the search with the same message.
    if (!bound
        || IdUDPServer1->writeDatagram(reinterpret_cast<const char*>(query.data()), query.size(),
               endpoints_.DiscoveryTarget, endpoints_.DiscoveryPort)
            != static_cast<qint64>(query.size())) {
        vcl::ShowMessage("Port 77FE not available.", this);
        return false;
    }
    discovering_ = true;
    // Replies arrive through IdUDPServer1UDPRead while WaitForTimer1 keeps events flowing;
    // discovering_ admits them only during this window. False on abort.
    const bool completed = WaitForTimer1(DiscoveryMs);
    discovering_ = false;
    return completed;
}

void TForm1::IdUDPServer1UDPRead()
{
    while (IdUDPServer1->hasPendingDatagrams()) {
        std::array<char, DatagramBufferSize> buffer {};
        QHostAddress sender;
        quint16 senderPort = 0;
        const qint64 size = IdUDPServer1->readDatagram(buffer.data(), buffer.size(), &sender, &senderPort);
        // Datagrams outside the window are still read, so they do not pile up, and are then
        // dropped.
        if (!discovering_ || size <= 0)
            continue;
        bool isIPv4 = false;
        // An IPv4-mapped sender becomes plain IPv4; any other IPv6 sender is dropped.
        const QHostAddress device(sender.toIPv4Address(&isIPv4));
        // The broadcast query comes back to the listener from its own address and port; that copy
        // is not a device.
        if (!isIPv4 || IsOwnDatagram(device, senderPort))
            continue;
        const QString address = device.toString();
        // A device that answers twice is listed once.
        if (deviceAddresses_.contains(address))
            continue;
        if (deviceCount_ >= MaxListedDevices) {
            // Anyone on the network can answer, from as many addresses as it likes: the list stays
            // bounded and tells the user that it was cut.
            if (!deviceLimitNoted_)
                RzCheckList1->AddItem(
                    QString("//Only the first %1 devices that answered are listed").arg(MaxListedDevices));
            deviceLimitNoted_ = true;
            continue;
        }
        deviceAddresses_ << address;
        const int line = RzCheckList1->AddItem(address + ": Compatable Device");
        // Device lines stay disabled, and so cannot be checked, until a gateway answers on them.
        RzCheckList1->SetItemEnabled(line, false);
        // The reply's first byte alone decides the kind. deviceAddresses_ and deviceKinds_ stay
        // parallel by index.
        deviceKinds_ << linksetup::DeviceKindText(static_cast<std::uint8_t>(buffer[0]));
        ++deviceCount_;
    }
}

bool TForm1::IsOwnDatagram(const QHostAddress& sender, std::uint16_t port) const
{
    // Only a datagram from the listener's own port can be its own broadcast.
    if (port != IdUDPServer1->localPort())
        return false;
    const QHostAddress local = IdUDPServer1->localAddress();
    // A listener bound to one address compares the sender with that address. One bound to any
    // address compares it with every address of this machine.
    if (local != QHostAddress::AnyIPv4 && local != QHostAddress::Any)
        return sender.isEqual(local, QHostAddress::ConvertV4MappedToIPv4);
    const auto own = QNetworkInterface::allAddresses();
    return std::any_of(own.begin(), own.end(),
        [&](const QHostAddress& mine) { return sender.isEqual(mine, QHostAddress::ConvertV4MappedToIPv4); });
}

bool TForm1::HandleDevice(int device)
{
    // +1 skips the "Devices Found" line.
    const int line = device + 1;
    const QString address = deviceAddresses_.value(device);
    try {
        bool probe = true;
        // Only the kind DeviceKindText gives for unlisted first bytes has its setup record
        // checked. The other kinds show their kind and go straight to the probe.
        if (deviceKinds_.value(device) == linksetup::LantronixKind) {
            if (!ConnectAndConfigure(device, probe))
                return false;
        } else {
            SetLine(line, address + ": " + deviceKinds_.value(device));
        }
        // probe is false when a checked device failed to connect, failed to configure or was
        // declined; the device then counts as done.
        return !probe || ProbeDevice(device);
    } catch (const std::exception&) {
        SetLine(line, address + ": Unable to Connect");
        CloseSocket();
        return !abort_;
    }
}

bool TForm1::ConnectAndConfigure(int device, bool& probe)
{
    const int line = device + 1;
    const QString address = deviceAddresses_.value(device);
    probe = false;
    SetLine(line, address + ": Attempting to Connect...");
    vcl::ProcessMessages();
    // False so that OnTriggerAvail collects the setup record's bytes.
    bannerWait_ = false;
    if (!WaitForConnect(address, endpoints_.SetupPort, SetupConnectMs)) {
        // Only an abort ends the search; a timed-out connect just marks this device.
        if (abort_)
            return false;
        SetLine(line, address + ": Could not connect");
        CloseSocket();
        return true;
    }
    switch (ConfigureDevice(address, line)) {
    case ConfigureResult::Aborted:
        return false;
    case ConfigureResult::Failed:
        SetLine(line, address + ": Unable to Configure");
        CloseSocket();
        return true;
    case ConfigureResult::Declined:
        CloseSocket();
        return true;
    case ConfigureResult::Configured:
        probe = true;
        return true;
    }
    return true;
}

TForm1::ConfigureResult TForm1::ConfigureDevice(const QString& address, int line)
{
    try {
        SetLine(line, address + ": Checking Device Configuration");
        // Resets the receive state before the request, so bytes from an earlier connection are not
        // counted.
        received_ = false;
        recordBytes_ = 0;
        recordBuffer_.fill(0);
        const auto& request = linksetup::DiscoveryQuery;
        if (!ApdWinsockPort1.PutBlock(request.data(), request.size()))
            return ConfigureResult::Failed;
        // Ends once 124 bytes have come, on abort, or after RecordWaitMs.
        vcl::WaitUntil([this] { return recordBytes_ >= SetupRecordSize || abort_; }, RecordWaitMs);
        if (abort_)
            return ConfigureResult::Aborted;
        // A record longer than 124 bytes shows its extra bytes now.
        vcl::ProcessMessages();
        // Too few and too many bytes both fail. Example: 130 bytes give recordBytes_ 130, so
        // Failed, even though the first 124 are in the buffer.
        if (recordBytes_ != SetupRecordSize)
            return ConfigureResult::Failed;
        ConverterSetupRecord record {};
        std::copy_n(recordBuffer_.begin(), SetupRecordSize, record.begin());
        if (linksetup::MatchesReference(record)) {
            SetLine(line, address + ": Device Configured");
            return ConfigureResult::Configured;
        }
        // The user is asked before anything is written. No leaves the device as it is, and it is
        // not probed.
        if (!vcl::AskYesNo(QString("The converter at %1 does not hold the TALVEX serial settings.\n"
                                   "Rewrite its settings and restart it?")
                               .arg(address),
                this)) {
            SetLine(line, address + ": Left Unchanged");
            return ConfigureResult::Declined;
        }
        // The converter's own bytes outside the replaced ranges, its ports among them, go back as
        // they came.
        record = linksetup::WithReferenceSettings(record);
        SetLine(line, address + ": Rebooting Device, Please Wait...");
        if (!ApdWinsockPort1.PutBlock(record.data(), record.size()))
            return ConfigureResult::Failed;
        // The restart wait itself counts as success; the record is not read back.
        return WaitForTimer1(RestartMs) ? ConfigureResult::Configured : ConfigureResult::Aborted;
    } catch (const std::exception&) {
        SetLine(line, address + ": Configuration Error");
        return ConfigureResult::Failed;
    }
}

bool TForm1::ProbeDevice(int device)
{
    const int line = device + 1;
    const QString address = deviceAddresses_.value(device);
    // The setup connection is closed before any gateway port is tried.
    CloseSocket();
    // Waits up to SocketCloseMs while the port still reports a connection; false only on abort.
    if (!WaitForTimer1(SocketCloseMs, [this] { return connected_; }))
        return false;
    // The wired port is tried first, and the first port with a banner ends the loop. A failed
    // connect also ends it, so the second port is not tried after the first one fails to connect.
    for (std::size_t p = 0; p < endpoints_.GatewayPorts.size(); ++p) {
        const bool secondPort = p == 1;
        if (!WaitForConnect(address, endpoints_.GatewayPorts[p], GatewayConnectMs)) {
            if (abort_)
                return false;
            SetLine(line, address + ": Could not connect gateway");
            break;
        }
        // Set so that OnTriggerAvail leaves the incoming data to WaitForStrings.
        bannerWait_ = true;
        const std::uint8_t cr = 13;
        ApdWinsockPort1.PutBlock(&cr, 1);
        const int banner = ProbeGateway();
        bannerWait_ = false;
        // The line gets the gateway text, becomes checkable, and is kept for the single-gateway
        // case.
        if (banner != 0) {
            SetLine(line, address + linksetup::GatewayLineText(banner, secondPort));
            RzCheckList1->SetItemEnabled(line, true);
            ++gatewayCount_;
            lastGatewayLine_ = line;
            break;
        }
        // The line says no gateway only after the second port also fails; a miss on the first port
        // leaves the earlier text.
        if (secondPort)
            SetLine(line, address + linksetup::GatewayLineText(0, true));
        CloseSocket();
    }
    CloseSocket();
    // A last pause before the next device; false only on abort.
    return WaitForTimer1(AfterProbeMs, [this] { return connected_; });
}

int TForm1::ProbeGateway()
{
    // 0 when no banner comes within two seconds, otherwise 1 to 4 by position in GatewayBanners.
    return ApdWinsockPort1.WaitForStrings(linksetup::GatewayBanners(), apd::SecondsToTicks(2), true, true);
}

// Starts Timer1 for ms and waits until it switches itself off, abort_ is set, or whileTrue turns
// false. The bound of ms + 1000 ends the wait if the timer never fires. Returns false only on
// abort, so a timeout counts as a completed wait.
bool TForm1::WaitForTimer1(int ms, const std::function<bool()>& whileTrue)
{
    Timer1->SetInterval(ms);
    Timer1->SetEnabled(true);
    vcl::WaitUntil([&] { return !Timer1->Enabled() || abort_ || (whileTrue && !whileTrue()); }, ms + 1000);
    Timer1->SetEnabled(false);
    return !abort_;
}

bool TForm1::WaitForConnect(const QString& address, std::uint16_t port, int ms)
{
    // Any earlier connection is dropped first; after that only OnWsConnect sets connected_.
    CloseSocket();
    connected_ = false;
    ApdWinsockPort1.SetWsAddress(address.toStdString());
    ApdWinsockPort1.SetWsPort(port);
    // False here means the connect could not even be started.
    if (!ApdWinsockPort1.SetOpen(true))
        return false;
    vcl::WaitUntil([this] { return connected_ || abort_; }, ms);
    // False on timeout or abort; a connection made just as the user aborts still counts as failed.
    return connected_ && !abort_;
}

void TForm1::CloseSocket()
{
    ApdWinsockPort1.SetOpen(false);
    connected_ = false;
}

void TForm1::SetLine(int line, const QString& text)
{
    // Lines out of range are ignored, so an index past the end of the list does nothing.
    if (line >= 0 && line < RzCheckList1->Count())
        RzCheckList1->SetItemText(line, text);
}

void TForm1::btnAcceptClick()
{
    // Saves the list with its current checks before closing.
    SaveResultFile();
    close();
}

void TForm1::btnCancelClick()
{
    // abort_ makes each running wait return at its next check.
    abort_ = true;
    // Disabled so further clicks do nothing while the search winds down.
    btnCancel->setEnabled(false);
    if (searching_) {
        // The search stops at its next wait; the window closes once it has.
        closeAfterSearch_ = true;
        return;
    }
    DoClose();
}

void TForm1::RzCheckList1Change(int index, int state)
{
    // During a search the user's check is flipped back. SetItemState raises updating_, so the flip
    // emits no second Change.
    if (searching_) {
        RzCheckList1->SetItemState(index, state == TRzCheckList::Checked ? TRzCheckList::Unchecked
                                                                          : TRzCheckList::Checked);
        return;
    }
    // Checking a line unchecks every other one, so at most one gateway stays checked.
    if (state == TRzCheckList::Checked) {
        btnAccept->setEnabled(true);
        btnAccept->setFocus();
        for (int i = 0; i < RzCheckList1->Count(); ++i)
            if (i != index && RzCheckList1->ItemState(i) == TRzCheckList::Checked)
                RzCheckList1->SetItemState(i, TRzCheckList::Unchecked);
    } else {
        bool anyChecked = false;
        for (int i = 0; i < RzCheckList1->Count(); ++i)
            anyChecked = anyChecked || RzCheckList1->ItemState(i) == TRzCheckList::Checked;
        btnAccept->setEnabled(anyChecked);
        if (anyChecked)
            btnAccept->setFocus();
    }
    // With nothing to accept, focus moves to Cancel.
    if (!btnAccept->isEnabled())
        btnCancel->setFocus();
}

void TForm1::OnTriggerAvail(apd::ApdPort& port, std::size_t)
{
    // During a banner probe the data stays in the port for WaitForStrings.
    if (bannerWait_)
        return;
    std::array<std::uint8_t, 1024> chunk {};
    // Reads chunks of up to 1024 bytes until the port returns none.
    while (const std::size_t count = port.GetBlock(chunk.data(), chunk.size())) {
        // The buffer keeps 200 bytes; every byte is counted, so a longer record is seen as such.
        if (recordBytes_ < recordBuffer_.size())
            std::copy_n(chunk.begin(), std::min(count, recordBuffer_.size() - recordBytes_),
                recordBuffer_.begin() + static_cast<std::ptrdiff_t>(recordBytes_));
        recordBytes_ += count;
        received_ = true;
    }
}

void TForm1::OnWsConnect(apd::ApdPort&)
{
    // connected_ is the flag that every connect wait and close wait polls; a close or a disconnect
    // clears it again.
    connected_ = true;
}

void TForm1::OnPortClose(apd::ApdPort&)
{
    connected_ = false;
}

void TForm1::OnWsDisconnect(apd::ApdPort&)
{
    connected_ = false;
}
