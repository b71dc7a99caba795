/*
 * Builds and runs the Advanced Settings dialog for the panel dialog that is open. Open points
 * Panel at that dialog, returns to view mode, applies the operator's rights and sends the Refresh
 * requests before going modal. Each request sets the busy cursor until ShowTcpReport or
 * ShowConfiguration2Report fills the controls, or until tmrReply runs out. Edit switches a group
 * into edit mode and Send checks it, transmits it, logs it and asks for a fresh report to read it
 * back. Address edits are checked when they lose focus through the event filter, and again when
 * they are sent.
 */
#include "config/TcpConfigForm.h"

#include "config/PanelPropsForm.h"
#include "config/TcpConfigTexts.h"

#include "comm/TQVProtocolForm.h"
#include "comm/TcpSettings.h"
#include "data/ActivityLogService.h"
#include "services/FirmwareVersions.h"
#include "services/MainFormState.h"
#include "texts/LangStrings.h"

#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Timer.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace tcpconfig;

// The single dialog made at start-up; the destructor sets it back to null only when this instance
// is the one it points at.
TfrmTcp* frmTcp = nullptr;

namespace {

// Four groups of one to three digits, the first required, separated by literal dots.
constexpr char AddressMask[] = "900.900.900.900; ";

// The caption comes from the language strings; a hint id of 0 leaves the button without a tooltip.
QPushButton* Button(const QString& name, int captionId, QWidget* parent, int hintId = 0)
{
    auto* button = new QPushButton(LoadLangString(captionId), parent);
    button->setObjectName(name);
    if (hintId)
        button->setToolTip(LoadLangString(hintId));
    return button;
}

// Address edits start disabled and are enabled only in TCP edit mode; the mask fixes the dotted
// shape, and EditGroups is left to reject values outside a group's range.
QLineEdit* AddressEdit(const QString& name, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setInputMask(AddressMask);
    edit->setAlignment(Qt::AlignCenter);
    edit->setEnabled(false);
    return edit;
}

// Check boxes also start disabled, so they can be changed only in edit mode.
QCheckBox* Check(const QString& name, const QString& text, QWidget* parent)
{
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(name);
    box->setEnabled(false);
    return box;
}

// Parses the edit's displayed text as four address groups; an empty result is the refusal that
// AddressEditExit and btnSendTCPClick act on.
std::optional<comm::Ipv4Groups> EditGroups(const QLineEdit* edit)
{
    return comm::ParseIpv4(edit->displayText().toStdString());
}

} // namespace

// The three groups are built before they are added to the layout, and the fixed-size constraint
// makes the dialog follow groups being shown or hidden later.
TfrmTcp::TfrmTcp(TcpConfigLinks links, QWidget* parent)
    : QDialog(parent)
    , links_(links)
{
    setObjectName("frmTcp");
    setWindowTitle(LoadLangString(kAdvancedCaption));
    auto* layout = new QVBoxLayout(this);
    BuildTcpGroup();
    BuildBiasGroup();
    BuildFirmwareGroup();
    layout->addWidget(gBoxTCP);
    layout->addWidget(gBoxNetBias);
    layout->addWidget(gBoxfwUpdates);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    CloseButton = Button("CloseButton", kClose, this);
    bottom->addWidget(CloseButton);
    layout->addLayout(bottom);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::close);

    // Both timers start disabled: Timer1 is armed per block by Download, and tmrReply is restarted
    // by each SetBusy.
    Timer1 = new vcl::TTimer(this, BlockWaitMs, false);
    Timer1->SetOnTimer([this] { Timer1Timer(); });
    tmrReply = new vcl::TTimer(this, ReplyWaitMs, false);
    tmrReply->SetOnTimer([this] { EndBusy(); });
}

TfrmTcp::~TfrmTcp()
{
    // Gives back a busy cursor that is still pushed, so a dialog destroyed while waiting for a
    // report does not leave the application busy.
    EndBusy();
    if (frmTcp == this)
        frmTcp = nullptr;
}

void TfrmTcp::BuildTcpGroup()
{
    // This title is replaced by the MAC address text once a TCP report arrives.
    gBoxTCP = new QGroupBox(QStringLiteral("Settings for MAC Address "), this);
    gBoxTCP->setObjectName("gBoxTCP");
    auto* grid = new QGridLayout(gBoxTCP);
    // These captions also name the field in RefuseAddress, which finds them through each label's
    // buddy.
    const char* labels[] = { "TCP/IP Address", "Subnet Mask", "Default Gateway", "DNS Server" };
    edtTCPAddr = AddressEdit("edtTCPAddr", gBoxTCP);
    edtSubMask = AddressEdit("edtSubMask", gBoxTCP);
    edtDefGateway = AddressEdit("edtDefGateway", gBoxTCP);
    edtDNS = AddressEdit("edtDNS", gBoxTCP);
    QLineEdit* edits[] = { edtTCPAddr, edtSubMask, edtDefGateway, edtDNS };
    for (int i = 0; i < 4; ++i) {
        auto* label = new QLabel(QString::fromLatin1(labels[i]), gBoxTCP);
        label->setObjectName(QString("Label%1").arg(i + 1));
        label->setBuddy(edits[i]);
        grid->addWidget(label, i, 0);
        grid->addWidget(edits[i], i, 1);
        // Lets eventFilter check each address edit when it loses focus.
        edits[i]->installEventFilter(this);
    }
    // The gateway port row and the UDP check stay hidden until a Refresh or a report that carries
    // a port shows them.
    lblGwPort = new QLabel(QStringLiteral("Gateway Port"), gBoxTCP);
    lblGwPort->setObjectName("lblGwPort");
    lblGwPort->setVisible(false);
    grid->addWidget(lblGwPort, 4, 0);
    // Five characters at most; the 1..65535 range is checked only in btnSendTCPClick.
    edtTCPPort = new QLineEdit(QStringLiteral("10001"), gBoxTCP);
    edtTCPPort->setObjectName("edtTCPPort");
    edtTCPPort->setMaxLength(5);
    edtTCPPort->setEnabled(false);
    edtTCPPort->setVisible(false);
    grid->addWidget(edtTCPPort, 4, 1);
    cBoxDisableUDP = Check("cBoxDisableUDP", QStringLiteral("Disable UDP Antipassback Broadcasts"), gBoxTCP);
    cBoxDisableUDP->setVisible(false);
    grid->addWidget(cBoxDisableUDP, 5, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    btnEditTCP = Button("btnEditTCP", kEdit, gBoxTCP, kEditHint);
    btnSendTCP = Button("btnSendTCP", kSend, gBoxTCP, kSendHint);
    btnRefreshTCP = Button("btnRefreshTCP", kRefresh, gBoxTCP, kRefreshHint);
    // Send is enabled only by SetTcpEditing(true).
    btnSendTCP->setEnabled(false);
    for (QPushButton* button : { btnEditTCP, btnSendTCP, btnRefreshTCP })
        buttons->addWidget(button);
    grid->addLayout(buttons, 6, 0, 1, 2);
    connect(btnEditTCP, &QPushButton::clicked, this, [this] { btnEditTCPClick(); });
    connect(btnSendTCP, &QPushButton::clicked, this, [this] { btnSendTCPClick(); });
    connect(btnRefreshTCP, &QPushButton::clicked, this, [this] { btnRefreshTCPClick(); });
}

void TfrmTcp::BuildBiasGroup()
{
    gBoxNetBias = new QGroupBox(LoadLangString(kBiasBox), this);
    gBoxNetBias->setObjectName("gBoxNetBias");
    auto* box = new QVBoxLayout(gBoxNetBias);
    cBoxControlBusBias
        = Check("cBoxControlBusBias", QStringLiteral("Command Bus Bias Resistors ON (at Panel)"), gBoxNetBias);
    cBoxPerifBusBias
        = Check("cBoxPerifBusBias", QStringLiteral("Peripheral Bus Bias Resistors ON (at Reader)"), gBoxNetBias);
    box->addWidget(cBoxControlBusBias);
    box->addWidget(cBoxPerifBusBias);
    auto* buttons = new QHBoxLayout;
    btnEdtNetBias = Button("btnEdtNetBias", kEdit, gBoxNetBias, kEditHint);
    btnSendNetBias = Button("btnSendNetBias", kSend, gBoxNetBias, kSendHint);
    btnRefreshNetBias = Button("btnRefreshNetBias", kRefresh, gBoxNetBias, kRefreshHint);
    btnSendNetBias->setEnabled(false);
    for (QPushButton* button : { btnEdtNetBias, btnSendNetBias, btnRefreshNetBias })
        buttons->addWidget(button);
    box->addLayout(buttons);
    connect(btnEdtNetBias, &QPushButton::clicked, this, [this] { btnEdtNetBiasClick(); });
    connect(btnSendNetBias, &QPushButton::clicked, this, [this] { btnSendNetBiasClick(); });
    connect(btnRefreshNetBias, &QPushButton::clicked, this, [this] { btnRefreshNetBiasClick(); });
}

void TfrmTcp::BuildFirmwareGroup()
{
    gBoxfwUpdates = new QGroupBox(LoadLangString(kFirmwareBox), this);
    gBoxfwUpdates->setObjectName("gBoxfwUpdates");
    // Hidden until a Configuration 2 report says firmware updates are offered;
    // LoadFirmwareDefinitions fills its captions.
    gBoxfwUpdates->setVisible(false);
    auto* grid = new QGridLayout(gBoxfwUpdates);
    btnPanelFW = new QPushButton(gBoxfwUpdates);
    btnPanelFW->setObjectName("btnPanelFW");
    btnPanelFW->setEnabled(false);
    lblPanelBtn = new QLabel(gBoxfwUpdates);
    lblPanelBtn->setObjectName("lblPanelBtn");
    btnReaderFW = new QPushButton(gBoxfwUpdates);
    btnReaderFW->setObjectName("btnReaderFW");
    btnReaderFW->setEnabled(false);
    btnReaderFW->setVisible(false);
    lblRdrBtn = new QLabel(gBoxfwUpdates);
    lblRdrBtn->setObjectName("lblRdrBtn");
    lblRdrBtn->setVisible(false);
    grid->addWidget(btnPanelFW, 0, 0);
    grid->addWidget(lblPanelBtn, 0, 1);
    grid->addWidget(btnReaderFW, 1, 0);
    grid->addWidget(lblRdrBtn, 1, 1);
    connect(btnPanelFW, &QPushButton::clicked, this, [this] { btnPanelFWClick(); });
    connect(btnReaderFW, &QPushButton::clicked, this, [this] { btnReaderFWClick(); });
}

bool TfrmTcp::MaySend() const
{
    // A missing State counts as no full rights, so sending and editing are refused.
    return links_.State && links_.State->ExpPriv == PrivFull;
}

void TfrmTcp::ApplyOperatorLock()
{
    // Only ever disables: with full rights the buttons keep whatever state the groups and the
    // firmware offer gave them.
    if (MaySend())
        return;
    for (QPushButton* button : { btnEditTCP, btnSendTCP, btnEdtNetBias, btnSendNetBias, btnPanelFW, btnReaderFW })
        button->setEnabled(false);
}

void TfrmTcp::Open(TfrmPropQVACB& panel)
{
    // Panel has to be set first, because the locks and both refreshes read its port and node.
    Panel = &panel;
    SetTcpEditing(false);
    ApplyOperatorLock();
    panel.btnUtilRefreshClick();
    btnRefreshTCPClick();
    btnRefreshNetBiasClick();
    // Tests put their own Exec here in place of the modal exec.
    if (Exec)
        Exec(*this);
    else
        exec();
}

void TfrmTcp::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    IsShowing = true;
}

void TfrmTcp::closeEvent(QCloseEvent* event)
{
    IsShowing = false;
    EndBusy();
    QDialog::closeEvent(event);
}

bool TfrmTcp::eventFilter(QObject* watched, QEvent* event)
{
    // Only enabled edits are checked, so view mode never complains; while a refusal is showing,
    // the focus changes it causes are not checked again.
    if (event->type() == QEvent::FocusOut)
        if (auto* edit = qobject_cast<QLineEdit*>(watched); edit && edit->isEnabled() && !refusingAddress_)
            AddressEditExit(edit);
    // The event is passed on either way, so the focus change itself still happens.
    return QDialog::eventFilter(watched, event);
}

bool TfrmTcp::AddressEditExit(QLineEdit* edit)
{
    if (EditGroups(edit))
        return true;
    RefuseAddress(edit);
    return false;
}

void TfrmTcp::RefuseAddress(QLineEdit* edit)
{
    QString field;
    // The field name is the text of the label whose buddy is this edit; it stays empty if no label
    // matches.
    for (QLabel* label : gBoxTCP->findChildren<QLabel*>())
        if (label->buddy() == edit)
            field = label->text();
    // The message and the focus handed back leave other address edits, which are not checked meanwhile: two
    // wrong edits would otherwise hand the focus and the message to each other without end.
    const bool outer = !refusingAddress_;
    refusingAddress_ = true;
    vcl::MessageDlg(LoadLangString(kNotValidIpIn).arg(field), vcl::MsgKind::Error, vcl::mbOK, this);
    edit->setFocus();
    // Only the outermost refusal clears the flag, so a nested refusal cannot switch the checks
    // back on while the first message is still open.
    if (outer)
        refusingAddress_ = false;
}

void TfrmTcp::SetTcpEditing(bool editing)
{
    // The button caption doubles as the mode: it reads Cancel while editing, and the Edit handlers
    // compare against that text to decide which way to switch.
    btnEditTCP->setText(LoadLangString(editing ? kCancel : kViewModeEdit));
    for (QWidget* control : std::initializer_list<QWidget*> {
             btnSendTCP, edtTCPAddr, edtSubMask, edtDefGateway, edtDNS, edtTCPPort, cBoxDisableUDP })
        control->setEnabled(editing);
}

void TfrmTcp::SetBiasEditing(bool editing)
{
    btnEdtNetBias->setText(LoadLangString(editing ? kCancel : kViewModeEdit));
    for (QWidget* control : std::initializer_list<QWidget*> { btnSendNetBias, cBoxControlBusBias, cBoxPerifBusBias })
        control->setEnabled(editing);
}

// Without full rights the Edit button does nothing; otherwise a Cancel caption means editing, so
// the click leaves edit mode, and any other caption enters it.
void TfrmTcp::btnEditTCPClick()
{
    if (!MaySend())
        return;
    SetTcpEditing(btnEditTCP->text() != LoadLangString(kCancel));
}

void TfrmTcp::btnEdtNetBiasClick()
{
    if (!MaySend())
        return;
    SetBiasEditing(btnEdtNetBias->text() != LoadLangString(kCancel));
}

void TfrmTcp::SetBusy()
{
    // The override cursor is pushed only on the first SetBusy, so the single restore in EndBusy
    // balances it however many Refreshes overlap.
    if (!busy_)
        QApplication::setOverrideCursor(Qt::BusyCursor);
    busy_ = true;
    // Disabling and then enabling restarts the five-second reply wait from now.
    tmrReply->SetEnabled(false);
    tmrReply->SetEnabled(true);
}

void TfrmTcp::EndBusy()
{
    tmrReply->SetEnabled(false);
    // Safe to call repeatedly: the cursor is restored only while busy_ is set.
    if (busy_)
        QApplication::restoreOverrideCursor();
    busy_ = false;
}

void TfrmTcp::btnRefreshTCPClick()
{
    if (!Panel || !links_.Engine)
        return;
    SetBusy();
    // The port row is shown before the reply; ShowTcpReport hides it again if the report carries
    // no port.
    lblGwPort->setVisible(true);
    edtTCPPort->setVisible(true);
    cBoxDisableUDP->setVisible(true);
    links_.Engine->TxRequestTCP(static_cast<comm::PortHandle>(Panel->Port), Panel->NodeAddress, true);
}

void TfrmTcp::btnRefreshNetBiasClick()
{
    if (!Panel || !links_.Engine)
        return;
    SetBusy();
    links_.Engine->TxRequestConfig2Params(static_cast<comm::PortHandle>(Panel->Port), Panel->NodeAddress);
}

void TfrmTcp::btnSendTCPClick()
{
    // Nothing is sent without a panel dialog and full rights; the four addresses are checked in
    // order, and the first bad one is refused before anything goes out.
    if (!Panel || !MaySend())
        return;
    comm::TcpSettingsRecord record;
    comm::Ipv4Groups* fields[] = { &record.Address, &record.SubnetMask, &record.DefaultGateway, &record.DnsServer };
    QLineEdit* edits[] = { edtTCPAddr, edtSubMask, edtDefGateway, edtDNS };
    for (int i = 0; i < 4; ++i) {
        const auto groups = EditGroups(edits[i]);
        if (!groups) {
            RefuseAddress(edits[i]);
            return;
        }
        *fields[i] = *groups;
    }
    // The port and the UDP setting go into the record only when the port row is visible; a blank
    // or non-numeric port fails toInt and is refused like 0 or 65536.
    if (!edtTCPPort->isHidden()) {
        bool ok = false;
        const int port = edtTCPPort->text().trimmed().toInt(&ok);
        if (!ok || port < 1 || port > 65535) {
            vcl::MessageDlg(LoadLangString(kPortRange), vcl::MsgKind::Error, vcl::mbOK, this);
            edtTCPPort->setFocus();
            return;
        }
        record.GatewayPort = port;
        record.UdpBroadcastsOff = cBoxDisableUDP->isChecked();
    }
    SetTcpEditing(false);
    const auto bytes = record.Encode();
    const auto port = static_cast<comm::PortHandle>(Panel->Port);
    if (links_.Engine) {
        // Only the first EncodedSize bytes of the encoded buffer are sent.
        links_.Engine->TxSetTCP(port, Panel->NodeAddress, record.Flags(),
            std::span<const std::uint8_t>(bytes.data(), static_cast<std::size_t>(record.EncodedSize())));
        // The read-back asks for the extended report for model 4 from controller firmware 3.06
        // (3.05 does not), and for every model above 4 whatever its firmware.
        const bool extended = (Panel->ModelCode == 4 && VersionAtLeast(Panel->ControllerFirmware, "3.06"))
            || Panel->ModelCode > 4;
        links_.Engine->TxRequestTCP(port, Panel->NodeAddress, extended);
    }
    // The activity log entry is written even when no engine is linked.
    LogActivity(LoadLangString(kSentTcp) + Panel->ReaderName + LoadLangString(kIn) + Panel->LocationName);
}

void TfrmTcp::btnSendNetBiasClick()
{
    if (!Panel || !MaySend())
        return;
    // Both bias settings are taken straight from the check boxes; the request that follows reads
    // the panel's values back into them.
    comm::BusBiasSettings settings;
    settings.CommandBus = cBoxControlBusBias->isChecked();
    settings.PeripheralBus = cBoxPerifBusBias->isChecked();
    const auto bytes = settings.Encode();
    const auto port = static_cast<comm::PortHandle>(Panel->Port);
    if (links_.Engine) {
        links_.Engine->TxSetConfig2(port, Panel->NodeAddress, bytes);
        links_.Engine->TxRequestConfig2Params(port, Panel->NodeAddress);
    }
    LogActivity(LoadLangString(kSentBias) + Panel->ReaderName + LoadLangString(kIn) + Panel->LocationName);
}

void TfrmTcp::ShowTcpReport(const std::uint8_t* m, int length)
{
    // An unreadable report leaves every control as it was, but the busy cursor is still given back
    // below.
    const auto record = comm::TcpSettingsRecord::ReadReport(m, length);
    if (record) {
        QLineEdit* edits[] = { edtTCPAddr, edtSubMask, edtDefGateway, edtDNS };
        const comm::Ipv4Groups* fields[]
            = { &record->Address, &record->SubnetMask, &record->DefaultGateway, &record->DnsServer };
        for (int i = 0; i < 4; ++i)
            edits[i]->setText(QString::fromStdString(comm::Ipv4Text(*fields[i])));
        // The port row is shown only when the report carries a gateway port, which also sets the
        // UDP check.
        const bool port = record->GatewayPort.has_value();
        if (port) {
            edtTCPPort->setText(QString::number(*record->GatewayPort));
            cBoxDisableUDP->setChecked(record->UdpBroadcastsOff);
        }
        edtTCPPort->setVisible(port);
        cBoxDisableUDP->setVisible(port);
        lblGwPort->setVisible(port);
        gBoxTCP->setTitle(LoadLangString(kMacAddress) + QString::fromStdString(record->MacAddress));
    }
    EndBusy();
}

void TfrmTcp::ShowConfiguration2Report(const std::uint8_t* m, int length)
{
    if (const auto settings = comm::BusBiasSettings::ReadReport(m, length)) {
        // The report decides whether the firmware group is shown at all.
        gBoxfwUpdates->setVisible(settings->FirmwareUpdates);
        cBoxControlBusBias->setChecked(settings->CommandBus);
        cBoxPerifBusBias->setChecked(settings->PeripheralBus);
    }
    EndBusy();
}

void TfrmTcp::LogActivity(const QString& text)
{
    // Without an activity log service the entry is dropped.
    if (links_.ActivityLog)
        links_.ActivityLog->LogActivity(text);
}
