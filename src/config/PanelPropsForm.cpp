/*
 * Builds and runs the panel properties dialog: the constructor lays out the frame and every tab,
 * and FormShow, queued by Execute to run once the modal loop starts, registers for this port and
 * node's reports and acknowledgements, then refreshes the Settings tab. Each request is tracked by
 * a Waiting flag and a resends_ count per PendingReply; tmrRespond re-sends the awaited one until
 * a report handler clears it through ClearWaiting or the timer gives up, and RequestAndWait blocks
 * on that flag. Reports reach HandleReport, which dispatches on message type, and acknowledgements
 * reach HandleAck for WaitForAck. closeEvent sets closing_, which ends every wait loop.
 */
#include "config/PanelPropsForm.h"

#include "config/PanelDialogFrame.h"
#include "config/PanelPropsTexts.h"

#include "comm/CommChannel.h"
#include "comm/MessageTypes.h"
#include "comm/TQVProtocolForm.h"
#include "data/ActivityLogService.h"
#include "data/DataModule.h"
#include "services/CardHolderServices.h"
#include "services/ConfigServices.h"
#include "services/SitePaneTargets.h"
#include "services/ExplorerServices.h"
#include "services/FirmwareVersions.h"
#include "services/MainFormState.h"
#include "services/MainShell.h"
#include "texts/LangStrings.h"
#include "widgets/SiteImages.h"

#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Timer.h"
#include "platform/vcl/Wait.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateEdit>
#include <QRadioButton>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace MessageType = comm::MessageType;
using namespace panelprops;

namespace {

// The reader's picture as the main window's large images draw it.
constexpr int ReaderIconSize = 32;

// The controls an operator without full explorer rights may not use.
const char* const LockedControls[] = { "SendProgCardsBtn", "ProgLimUseBtn", "btnEditDZD", "btnSendDZD",
    "SettingsSendBtn", "SettingsEditBtn", "BitBtn1", "Input1ChangeBtn", "Input2ChangeBtn", "Input3ChangeBtn",
    "Input4ChangeBtn", "btnOutput1Change", "btnOutput2Change", "ConfigEditBtn", "ClearTransBtn", "btnEditLogTypes",
    "btnRefreshLogTypes", "BackupSettingsBtn", "RestoreSettingsBtn", "btnUtilEdit", "btnUtilSend", "ServiceEditBtn",
    "ServiceSendBtn", "btnFacSend2All", "btnEditWiegand", "btnSendWiegand", "btnWgnSend2All" };

// Disabled for operators who fail MayControlDoors, apart from LockedControls.
const char* const DoorControls[] = { "OpenDoorBtn", "UnlockDoorBtn", "LockDoorBtn", "NormalDoorBtn" };

QPushButton* Button(const QString& name, int captionId, QWidget* parent, int hintId = 0)
{
    auto* button = new QPushButton(LoadLangString(captionId), parent);
    button->setObjectName(name);
    if (hintId)
        button->setToolTip(LoadLangString(hintId));
    return button;
}

QGroupBox* Box(const QString& name, const QString& caption, QWidget* parent)
{
    auto* box = new QGroupBox(caption, parent);
    box->setObjectName(name);
    return box;
}

QWidget* Sheet(QTabWidget* tabs, const QString& name, int captionId)
{
    auto* sheet = new QWidget(tabs);
    sheet->setObjectName(name);
    tabs->addTab(sheet, LoadLangString(captionId));
    return sheet;
}

// The message type of each request, for the messages pane.
int RequestType(PendingReply reply)
{
    // Indexed by PendingReply's value, so the order must follow the enum's; index 0 is shown as 21
    // in the no-reply line tmrRespondTimer posts.
    static constexpr int types[PendingReplyCount] = { 21, 53, 7, 56, 32, 61, 68, 24, 50, 47, 65, 73, 77, 80, 83 };
    return types[static_cast<int>(reply)];
}

} // namespace

TfrmPropQVACB::TfrmPropQVACB(PanelPropsLinks links, QWidget* parent)
    : QDialog(parent)
    , links_(std::move(links))
{
    setObjectName("frmPropQVACB");
    // Without a supplied gateway lookup the engine's own is used; the lambda captures the engine
    // pointer, not the dialog.
    if (!links_.GatewayType && links_.Engine)
        links_.GatewayType = [engine = links_.Engine](int port) {
            return engine->gatwayType(static_cast<comm::PortHandle>(port));
        };
    // BuildFrame comes first because it creates the tab sheets the other builders fill.
    BuildFrame();
    BuildDoorTab();
    BuildCardsTab();
    BuildUtilTab();
    BuildTransTab();
    BuildServiceTab();
    BuildSettingsTab();
    BuildConfigTab();
    tmrRespond = new vcl::TTimer(this, RespondInterval, true);
    tmrRespond->SetOnTimer([this] { tmrRespondTimer(); });
    tmrCardActivity = new vcl::TTimer(this, 2000, false);
    tmrCardActivity->SetOnTimer([this] { tmrCardActivityTimer(); });
    tmrCardDisp = new vcl::TTimer(this, 100, false);
    tmrCardDisp->SetOnTimer([this] { tmrCardDispTimer(); });
    LimitedUseType = 5;
}

TfrmPropQVACB::~TfrmPropQVACB()
{
    // The same teardown as closeEvent, so a dialog destroyed without a close event also drops its
    // reply registration.
    DetachAdvanced();
    replies_.Close();
    SetDisplayAborted(true);
}

void TfrmPropQVACB::BuildFrame()
{
    auto* layout = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");
    // Every tab shows its whole caption: the dialog is as wide as the tab bar needs in any language.
    PageControl1->setUsesScrollButtons(false);
    PageControl1->setElideMode(Qt::ElideNone);
    layout->addWidget(PageControl1);
    CardsSheet = Sheet(PageControl1, "CardsSheet", kCardsTab);
    DoorSheet = Sheet(PageControl1, "DoorSheet", kDoorTab);
    SettingsSheet = Sheet(PageControl1, "SettingsSheet", kSettingsTab);
    ConfigSheet = Sheet(PageControl1, "ConfigSheet", kConfigTab);
    TransSheet = Sheet(PageControl1, "TransSheet", kTransTab);
    UtilSheet = Sheet(PageControl1, "UtilSheet", kUtilTab);
    ServiceSheet = Sheet(PageControl1, "ServiceSheet", kServiceTab);

    // Settings: the panel and reader boxes, the reader icon, the Advanced button.
    auto* settings = new QGridLayout(SettingsSheet);
    gboxSettingsPanel = Box("gboxSettingsPanel", LoadLangString(kPanelBox), SettingsSheet);
    settings->addWidget(gboxSettingsPanel, 0, 0);
    GroupBox12 = Box("GroupBox12", LoadLangString(kReaderBox), SettingsSheet);
    auto* reader = new QGridLayout(GroupBox12);
    auto* deviceLabel = new QLabel(LoadLangString(kDeviceIdLabel) + ": ", GroupBox12);
    deviceLabel->setObjectName("Label14");
    reader->addWidget(deviceLabel, 0, 0);
    IDEdit = new QLineEdit(GroupBox12);
    IDEdit->setObjectName("IDEdit");
    IDEdit->setEnabled(false);
    reader->addWidget(IDEdit, 0, 1);
    settings->addWidget(GroupBox12, 0, 1);
    RefreshBtn = Button("RefreshBtn", kRefresh, SettingsSheet, kRefreshHint);
    settings->addWidget(RefreshBtn, 1, 1);
    GroupBox1 = Box("GroupBox1", LoadLangString(kReaderIconBox) + ": ", SettingsSheet);
    auto* icon = new QHBoxLayout(GroupBox1);
    Image1 = new QLabel(GroupBox1);
    Image1->setObjectName("Image1");
    icon->addWidget(Image1);
    BitBtn1 = new QPushButton(LoadLangString(kChangeIcon), GroupBox1);
    BitBtn1->setObjectName("BitBtn1");
    icon->addWidget(BitBtn1);
    settings->addWidget(GroupBox1, 2, 0);
    BackupRestoreBox = Box("BackupRestoreBox", LoadLangString(kBackupRestoreBox), SettingsSheet);
    auto* backup = new QHBoxLayout(BackupRestoreBox);
    BackupSettingsBtn = Button("BackupSettingsBtn", kBackup, BackupRestoreBox);
    backup->addWidget(BackupSettingsBtn);
    RestoreSettingsBtn = Button("RestoreSettingsBtn", kRestore, BackupRestoreBox);
    backup->addWidget(RestoreSettingsBtn);
    settings->addWidget(BackupRestoreBox, 2, 1);
    btnTCP = Button("btnTCP", kAdvanced, SettingsSheet);
    settings->addWidget(btnTCP, 3, 0);
    // The Advanced button appears only when an Advanced link was supplied.
    btnTCP->setVisible(links_.Advanced != nullptr);

    // Configuration: the boxes whose visibility the model decides, and the node address.
    auto* config = new QVBoxLayout(ConfigSheet);
    NetworkNodeBox = Box("NetworkNodeBox", LoadLangString(kNetworkNodeBox), ConfigSheet);
    auto* node = new QHBoxLayout(NetworkNodeBox);
    NodeIDEdit = new QLineEdit(NetworkNodeBox);
    NodeIDEdit->setObjectName("NodeIDEdit");
    node->addWidget(NodeIDEdit);
    auto* nodeRange = new QLabel(LoadLangString(kNodeRange), NetworkNodeBox);
    nodeRange->setObjectName("Label35");
    node->addWidget(nodeRange);
    config->addWidget(NetworkNodeBox);
    LimUseRangeBox = Box("LimUseRangeBox", QStringLiteral("Limited Use Card Range (Panel)"), ConfigSheet);
    config->addWidget(LimUseRangeBox);
    gBoxSecurity = Box("gBoxSecurity", QStringLiteral("Security"), ConfigSheet);
    config->addWidget(gBoxSecurity);
    config->addStretch();

    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    CloseButton = Button("CloseButton", kClose, this);
    bottom->addWidget(CloseButton);
    layout->addLayout(bottom);

    connect(CloseButton, &QPushButton::clicked, this, [this] { CloseButtonClick(); });
    connect(RefreshBtn, &QPushButton::clicked, this, [this] { RefreshBtnClick(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BackupSettingsBtn, &QPushButton::clicked, this, [this] { BackupSettingsBtnClick(); });
    connect(RestoreSettingsBtn, &QPushButton::clicked, this, [this] { RestoreSettingsBtnClick(); });
    connect(btnTCP, &QPushButton::clicked, this, [this] { btnTCPClick(); });
    // currentChanged also fires while tabs are added and when FormShow selects the Settings tab;
    // shown_ is set only after that, so none of these sends requests and FormShow's own
    // RefreshBtnClick is the single first refresh.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] {
        if (shown_)
            PageControl1Change();
    });
}

int TfrmPropQVACB::Gateway() const
{
    const int type = links_.GatewayType ? links_.GatewayType(Port) : 0;
    // A link whose gateway logon has not run has no gateway.
    return type == comm::NoGatewayLogonYet ? 0 : type;
}

bool TfrmPropQVACB::GatewayPanel() const
{
    // Model codes below 4 are never gateway panels whatever the link reports; a gateway type of 0,
    // including the not-yet-logged-on case, also rules it out.
    return ModelCode >= 4 && Gateway() >= 1;
}

bool TfrmPropQVACB::MaySend() const
{
    // Settings changes need ExpPriv equal to PrivFull; with no state link there are no rights.
    return links_.State && links_.State->ExpPriv == PrivFull;
}

bool TfrmPropQVACB::MayControlDoors() const
{
    // Door commands allow any ExpPriv up to 1; with no state link they are refused.
    return links_.State && links_.State->ExpPriv <= 1;
}

void TfrmPropQVACB::RegisterReplies()
{
    // The report types routed to HandleReport and the acknowledgement types routed to HandleAck,
    // bound to the current Port and NodeAddress; SendNodeIdChange registers again after the node
    // moves so replies from the new address still arrive.
    ReplyWait wait;
    wait.MessageTypes = { MessageType::ConfigurationReport, MessageType::CardStatusReport,
        MessageType::ReaderStatusReport, MessageType::SelfTestReport, MessageType::InputConfigReport,
        MessageType::TransStatsReport, MessageType::FacReport, MessageType::ReaderIdReport,
        MessageType::TimeDateReport, MessageType::GroupReport, MessageType::PanelIdReport,
        MessageType::OutputConfigReport, MessageType::WiegandReport, MessageType::TransactionLogReport,
        MessageType::BatteryStatusReport, MessageType::InputPolarityReport, MessageType::TcpReport,
        MessageType::Configuration2Report, MessageType::DoorStateReport };
    wait.AckTypes = { MessageType::SetConfiguration, MessageType::GroupControl, MessageType::SetInputConfig,
        MessageType::SetOutputConfig, MessageType::SetInputPolarity };
    wait.Port = Port;
    wait.Node = NodeAddress;
    wait.HoldsLine = true;
    replies_ = DialogReplies.Register(
        ReplyDialog::PanelLpx, wait, [this](const std::uint8_t* m) { HandleReport(m); },
        [this](const std::uint8_t* m) { HandleAck(m); });
}

int TfrmPropQVACB::Execute()
{
    // FormShow is queued with a zero delay so it runs inside exec's event loop, after the dialog
    // is on screen; exec's result is returned.
    QTimer::singleShot(0, this, [this] { FormShow(); });
    return exec();
}

void TfrmPropQVACB::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A dialog reopened after closeEvent must be able to wait again, so closing_ is cleared on
    // every show.
    closing_ = false;
}

void TfrmPropQVACB::FormShow()
{
    closing_ = false;
    RegisterReplies();
    LimitedUseType = 5;
    NoneButton->setChecked(true);
    // Firmware knowledge, sent flags and every awaited flag from an earlier run are reset before
    // anything is requested.
    ControllerFirmware.clear();
    FirmwareSent = false;
    ReaderModuleFirmwareSent = false;
    Waiting.fill(false);

    // This reader is the gateway panel itself when the gateway's serial starts as the panel's does.
    if (links_.Explorer && links_.Engine && links_.Explorer->FindReaderRecord(ReaderName, LocationName)) {
        const QString gatewaySerial
            = QString::fromStdString(links_.Engine->gatewaySerialNumber(static_cast<comm::PortHandle>(Port)));
        const QString panelSerial = DM ? DM->ApllReaders.FieldByName("PANEL_SN").AsString().trimmed() : QString();
        // Only the first seven characters are compared, and a gateway serial reported empty never
        // counts as a match.
        if (!gatewaySerial.isEmpty() && gatewaySerial.left(7) == panelSerial.left(7))
            gboxSettingsPanel->setTitle(LoadLangString(kGateway) + " " + LoadLangString(kPanelBox));
    }
    tmrRespond->SetInterval(RespondInterval);

    AttachAdvanced();
    FillEventTypeList();
    RzDateTimeEdit1->setDate(QDate::currentDate());
    // Today until the panel's clock answers.
    pnlDate->setText(QLocale().toString(QDate::currentDate(), QLocale::ShortFormat));
    ShowReaderIcon();
    // Model 3 gets the kCustomWiegand caption, every other model the literal one.
    GroupBox2->setTitle(ModelCode == 3 ? LoadLangString(kCustomWiegand) : QStringLiteral("Custom Card Layout"));
    IDEdit->setText(ReaderName);
    NodeIDEdit->setText(QString::number(NodeAddress));
    NodeIDEdit->setModified(false);
    PageControl1->setCurrentWidget(SettingsSheet);
    // Privilege locks and model visibility are applied before shown_ is set and the first refresh
    // runs.
    ApplyOperatorLock();
    ApplyVisibility();
    shown_ = true;
    RefreshBtnClick();
}

void TfrmPropQVACB::ApplyOperatorLock()
{
    if (!MaySend())
        DisableControls(this, LockedControls);
    if (!MayControlDoors())
        DisableControls(this, DoorControls);
}

void TfrmPropQVACB::ApplyVisibility()
{
    // On gateway panels the Limited Use range box is hidden, battery monitoring is shown, and
    // security, latch polarity and wireless readers appear from model 5; elsewhere only the
    // Limited Use box is shown.
    if (GatewayPanel()) {
        LimUseRangeBox->setVisible(false);
        gBoxSecurity->setVisible(ModelCode >= 5);
        lblLatchPol->setVisible(ModelCode >= 5);
        cBoxLatchPol->setVisible(ModelCode >= 5);
        // The readers behind a QV-KELD have four inputs and two outputs; the LM-QTS has no output.
        if (ModelCode != 4 && ModelCode != 9 && ModelCode != 11) {
            // Indices 2 and 3 are the third and fourth inputs; with them the second output row and
            // a numbered first-output label appear, e.g. for model 5 but not for 4, 9 or 11.
            for (int i = 2; i < 4; ++i)
                for (QWidget* row : std::initializer_list<QWidget*> { InputLabels[i], InputPanels[i], InputChangeBtns[i] })
                    row->setVisible(true);
            for (QWidget* row : std::initializer_list<QWidget*> { lblOutput2, Output2Panel, btnOutput2Change })
                row->setVisible(true);
            Label15->setText(LoadLangString(3406) + " 1:");
        }
        // Model 9 also hides the first output row.
        if (ModelCode == 9)
            for (QWidget* row : std::initializer_list<QWidget*> { Label15, OutputPanel, btnOutput1Change })
                row->setVisible(false);
        cBoxBatteryMonitoring->setVisible(true);
        lblBatteryStatus->setVisible(true);
        cBoxWirelessRdrs->setVisible(ModelCode >= 5);
    } else {
        LimUseRangeBox->setVisible(true);
    }
}

void TfrmPropQVACB::RestartRespondTimer()
{
    // Disabling and re-enabling restarts the countdown, so the next tick comes a full interval
    // after the latest send.
    tmrRespond->SetEnabled(false);
    tmrRespond->SetEnabled(true);
}

// Only transmits, leaving Waiting and resends_ alone, so first sends through Request and re-sends
// from tmrRespondTimer both use it; with no engine nothing goes out and the flag is left for the
// timer.
void TfrmPropQVACB::SendRequest(PendingReply reply)
{
    comm::TQVProtocolForm* engine = links_.Engine;
    if (!engine)
        return;
    const auto port = static_cast<comm::PortHandle>(Port);
    const std::uint8_t node = NodeAddress;
    switch (reply) {
    case PendingReply::DoorStatus:
        engine->TxRequestStatus(port, node);
        break;
    case PendingReply::ReaderId:
        engine->TxRequestRdrId(port, node);
        break;
    case PendingReply::Config:
        engine->TxRequestConfig(port, node);
        break;
    case PendingReply::TimeDate:
        engine->TxRequestTimeDate(port, node);
        break;
    case PendingReply::InputConfig:
        engine->TxRequestInputConfig(port, node);
        break;
    case PendingReply::Group:
        engine->TxRequestGrpRpt(port, node);
        break;
    case PendingReply::OutputConfig:
        // Model 9 gets no request at all; model 3 below firmware 2.00 passes 0 and every other
        // case 128, so model 3 at 1.90 sends 0 and at 2.00 sends 128.
        if (ModelCode != 9)
            engine->TxRequestOutputCfg(
                port, node, ModelCode == 3 && !VersionAtLeast(FirmwareVersion, "2.00") ? 0 : 128);
        break;
    case PendingReply::SelfTest:
        engine->TxRequestSelfTest(port, node, 0);
        break;
    case PendingReply::Fac:
        engine->TxRequestFAC(port, node);
        break;
    case PendingReply::TransStats:
        engine->TxRequestTransStats(port, node);
        break;
    case PendingReply::CtrlId:
        // Gateway panels are asked with the CtrlID3 request, others with the plain one.
        if (GatewayPanel())
            engine->TxRequestCtrlID3(port, node);
        else
            engine->TxRequestCtrlID(port, node);
        break;
    case PendingReply::Wiegand:
        engine->TxRequestWiegand(port, node);
        break;
    case PendingReply::TransLog:
        engine->TxRequestTransLog(port, node);
        break;
    case PendingReply::Battery:
        engine->TxRequestBatteryStatus(port, node);
        break;
    case PendingReply::InputPolarity:
        engine->TxRequestInputPolarity(port, node);
        break;
    }
}

void TfrmPropQVACB::Request(PendingReply reply)
{
    // The count restarts at zero for each new request, so a request issued again gets its full
    // MaxResends re-sends.
    const int i = static_cast<int>(reply);
    resends_[i] = 0;
    Waiting[i] = true;
    SendRequest(reply);
}

void TfrmPropQVACB::ClearWaiting(PendingReply reply)
{
    Waiting[static_cast<int>(reply)] = false;
}

bool TfrmPropQVACB::RequestAndWait(PendingReply reply)
{
    const int i = static_cast<int>(reply);
    // Stopping and restarting the timer around the request gives the first reply a full interval
    // before any re-send. answered_ is cleared here and read after the wait, which ends when
    // Waiting drops or the dialog closes, or after MaxResends plus two intervals, 5 intervals if
    // MaxResends were 3.
    tmrRespond->SetEnabled(false);
    answered_[i] = false;
    Request(reply);
    tmrRespond->SetEnabled(true);
    // The re-sends end the wait at the latest: each flag is dropped after MaxResends of them.
    vcl::WaitUntil([&] { return !Waiting[i] || closing_; }, std::int64_t(MaxResends + 2) * RespondInterval);
    // Stopping the timer here also halts re-sends of any other awaited request until something
    // restarts it.
    tmrRespond->SetEnabled(false);
    return answered_[i];
}

void TfrmPropQVACB::tmrRespondTimer()
{
    // Each tick handles only the one request FirstAwaitedRequest picks from Waiting, so a flag
    // that stays set holds back those after it.
    const std::optional<int> first = FirstAwaitedRequest(Waiting);
    if (!first)
        return;
    const int i = *first;
    const auto reply = static_cast<PendingReply>(i);
    // Model 9 has no output configuration: the flag stays and holds back the later ones.
    if (reply == PendingReply::OutputConfig && ModelCode == 9)
        return;
    // Gives up once MaxResends re-sends have gone out: the flag drops, which also ends a
    // RequestAndWait, a no-reply line with the request number goes to the net messages, and the
    // busy cursor is restored. With MaxResends of 3, ticks one to three re-send and the fourth
    // gives up.
    if (resends_[i] >= MaxResends) {
        Waiting[i] = false;
        if (links_.Shell)
            links_.Shell->AddNetMessage(LoadLangString(kNoReplyFrom) + " '" + ReaderName + "': "
                + LoadLangString(kRequestType) + " " + QString::number(RequestType(reply)));
        QApplication::restoreOverrideCursor();
        return;
    }
    ++resends_[i];
    SendRequest(reply);
}

void TfrmPropQVACB::RefreshBtnClick()
{
    // Gateway panels first get the controller id; then configuration, time and date, and reader id
    // are each sent and waited for in turn, with closing_ checked before each so a close during
    // the refresh sends nothing more.
    QApplication::setOverrideCursor(Qt::BusyCursor);
    tmrRespond->SetEnabled(false);
    if (GatewayPanel() && !closing_)
        RequestAndWait(PendingReply::CtrlId);
    for (PendingReply reply : { PendingReply::Config, PendingReply::TimeDate, PendingReply::ReaderId })
        if (!closing_)
            RequestAndWait(reply);
    QApplication::restoreOverrideCursor();
}

void TfrmPropQVACB::PageControl1Change()
{
    QWidget* page = PageControl1->currentWidget();
    // Each tab rereads its own data when selected.
    if (page == DoorSheet)
        RefreshDoorBtnClick();
    else if (page == SettingsSheet)
        RefreshBtnClick();
    else if (page == ConfigSheet)
        ConfigRefreshBtnClick();
    else if (page == UtilSheet)
        btnUtilRefreshClick();
    else if (page == TransSheet) {
        TransStatsRefreshBtnClick();
        // The transaction log is requested only while the excluded-types box is visible; the reply
        // counters are set after their requests have gone out.
        if (!grpBxTransExcludeTypes->isHidden()) {
            Request(PendingReply::TransLog);
            TransRepliesDue = 2;
        }
    } else if (page == ServiceSheet) {
        btnRefreshWeigandClick();
        btnServiceRefreshClick();
        ServiceRepliesDue = 2;
    }
}

bool TfrmPropQVACB::WaitForAck(int ackType)
{
    // ackAwaited_ makes HandleAck accept only this type, and resetting it to -1 afterwards makes
    // late acknowledgements fall through, since a masked type is never negative. AckReceived is
    // not cleared here: it must be false before the send or the wait ends at once. True only for
    // an acknowledgement that arrived in time and was not refused.
    ackAwaited_ = ackType;
    ackRefused_ = false;
    vcl::WaitUntil([&] { return AckReceived || closing_; }, 1000);
    ackAwaited_ = -1;
    return AckReceived && !ackRefused_;
}

void TfrmPropQVACB::HandleAck(const std::uint8_t* m)
{
    // Byte 2 carries the acknowledged type in its low seven bits and a refusal in the top bit:
    // with 5 awaited, 0x85 is a refusal and 0x05 an acceptance.
    if ((m[2] & 0x7F) != ackAwaited_)
        return;
    ackRefused_ = (m[2] & 0x80) != 0;
    AckReceived = true;
}

void TfrmPropQVACB::SendNodeIdChange()
{
    // The modified flag is cleared before any check, so a refused or failed change is not tried
    // again until the field is edited anew; an operator without rights is skipped silently.
    if (!NodeIDEdit->isModified())
        return;
    NodeIDEdit->setModified(false);
    if (!MaySend())
        return;
    bool ok = false;
    const int node = NodeIDEdit->text().trimmed().toInt(&ok);
    // Node numbers 1 to 223 are accepted; anything else, or text that is not a number, is refused
    // and the field goes back to the current address.
    if (!ok || node < 1 || node > 223) {
        vcl::MessageDlg(LoadLangString(kNodeOutOfRange), vcl::MsgKind::Error, vcl::mbOK, this);
        NodeIDEdit->setText(QString::number(NodeAddress));
        return;
    }
    // NodeAddress changes only after the explorer reports the change done.
    if (links_.Explorer && links_.Explorer->ChangeReaderNodeId(Port, node, PanelSerialText)) {
        NodeAddress = static_cast<std::uint8_t>(node);
        RegisterReplies();
    }
}

void TfrmPropQVACB::HandleReport(const std::uint8_t* m)
{
    // Byte 3 holds the message type; types without a case are ignored.
    switch (m[3]) {
    case MessageType::ConfigurationReport:
        ShowConfigurationReport(m);
        break;
    case MessageType::GroupReport:
        ShowGroupReport(m);
        break;
    case MessageType::InputConfigReport:
        ShowInputConfigReport(m);
        break;
    case MessageType::InputPolarityReport:
        ShowInputPolarityReport(m);
        break;
    case MessageType::OutputConfigReport:
        ShowOutputConfigReport(m);
        break;
    case MessageType::ReaderIdReport:
        ShowReaderIdReport(m);
        break;
    case MessageType::TimeDateReport:
        ShowTimeDateReport(m);
        break;
    case MessageType::PanelIdReport:
        ShowCtrlIdReport(m);
        break;
    case MessageType::SelfTestReport:
        ShowSelfTestReport(m);
        break;
    case MessageType::BatteryStatusReport:
        ShowBatteryStatusReport(m);
        break;
    case MessageType::ReaderStatusReport:
        ShowReaderStatusReport(m);
        break;
    case MessageType::DoorStateReport:
        ShowDoorStateReport(m);
        break;
    case MessageType::CardStatusReport:
        ReceiveCardStatusReport(m);
        break;
    case MessageType::WiegandReport:
        ShowWiegandReport(m);
        break;
    case MessageType::TransStatsReport:
        ShowTransStatsReport(m);
        break;
    case MessageType::TransactionLogReport:
        ShowTransLogReport(m);
        break;
    case MessageType::FacReport:
        ShowFacReport(m);
        break;
    case MessageType::TcpReport:
        ShowTcpReport(m);
        break;
    case MessageType::Configuration2Report:
        ShowConfiguration2Report(m);
        break;
    default:
        break;
    }
}

bool TfrmPropQVACB::OpenReaderZones(const QString& caption, bool doorSchedule, const QString& delayFirmware)
{
    // Refused while no site pane is linked or a time zone editor is already open; otherwise
    // returns true once the editor has run, whether or not anything was sent.
    if (!links_.SitePane || (links_.State && links_.State->TimeZoneFormOpen))
        return false;
    TimeZoneEditorRequest request;
    request.Caption = caption;
    request.Location = LocationName;
    request.DoorSchedule = doorSchedule;
    request.ReaderMode = true;
    request.Port = Port;
    request.Node = NodeAddress;
    request.ReaderModel = ModelCode;
    // The first QV-LPX firmware has no delay settings.
    request.DelayGroupShown = !(ModelCode == 3 && !VersionAtLeast(FirmwareVersion, delayFirmware));
    request.SendAllowed = MaySend();
    links_.SitePane->OpenTimeZoneEditor(request);
    // request.Sent is read back after the editor returns; a send marks the settings changed.
    if (request.Sent)
        SettingsChanged = true;
    return true;
}

void TfrmPropQVACB::btnTimeZonesClick()
{
    // The time zones pass "2.00" as the firmware from which model 3 shows the delay group, lower
    // than the door schedule's "2.20".
    OpenReaderZones(LoadLangString(kTimeZonesCaption) + "'" + IDEdit->text() + "'", false, "2.00");
}

void TfrmPropQVACB::btnPropHolClick()
{
    if (!links_.CardHolders)
        return;
    ReaderHolidaysRequest request;
    request.Caption = LoadLangString(kHolidaysCaption) + ": '" + IDEdit->text() + "'";
    request.Port = Port;
    request.Node = NodeAddress;
    request.SendAllowed = MaySend();
    if (links_.CardHolders->ShowReaderHolidays(request) && request.Sent)
        SettingsChanged = true;
}

void TfrmPropQVACB::BitBtn1Click()
{
    if (!MaySend() || !links_.Config)
        return;
    // Icon indexes run 20, 22, 24 and on, one per choice: IconIndex 26 preselects choice 3, and
    // choice 3 maps back to 26.
    const int preselected = (IconIndex - 20) / 2;
    const std::optional<int> chosen
        = links_.Config->ChooseReaderIcon(LoadLangString(kChangeIconCaption) + ReaderName, preselected);
    if (!chosen)
        return;
    const int icon = *chosen * 2 + 20;
    // Picking the current icon changes nothing.
    if (icon == IconIndex)
        return;
    // The explorer gets the old index along with the new one, before IconIndex is overwritten.
    if (links_.Explorer)
        links_.Explorer->SetReaderIcon(icon, ReaderName, IconIndex, LocationName, NodeAddress);
    IconIndex = icon;
    ShowReaderIcon();
}

void TfrmPropQVACB::ShowReaderIcon()
{
    Image1->setPixmap(SiteImage(IconIndex, ReaderIconSize));
    Image1->setProperty("ImageIndex", IconIndex);
}

void TfrmPropQVACB::BackupSettingsBtnClick()
{
    if (MaySend() && links_.Explorer)
        links_.Explorer->BackupSingleReader(ReaderName, NodeAddress);
}

void TfrmPropQVACB::RestoreSettingsBtnClick()
{
    if (MaySend() && links_.Explorer)
        links_.Explorer->RestoreSingleReader(ReaderName, NodeAddress);
}

void TfrmPropQVACB::CloseButtonClick()
{
    close();
}

void TfrmPropQVACB::closeEvent(QCloseEvent* event)
{
    // Close ends every wait: the refresh, an acknowledgement wait and a card display.
    closing_ = true;
    // Dropping every flag leaves the timer nothing to re-send and ends RequestAndWait loops;
    // DisplayAborted guards the card display job so a second close does not end it again.
    Waiting.fill(false);
    tmrRespond->SetEnabled(false);
    if (!DisplayAborted()) {
        SetDisplayAborted(true);
        EndCardDisplayJob();
    }
    replies_.Close();
    DetachAdvanced();
    // Restores the busy cursor a refresh cut short by the close would otherwise leave.
    QApplication::restoreOverrideCursor();
    QDialog::closeEvent(event);
}

void TfrmPropQVACB::LogActivity(const QString& text)
{
    // Nothing is logged when no activity log is linked.
    if (links_.ActivityLog)
        links_.ActivityLog->LogActivity(text);
}
