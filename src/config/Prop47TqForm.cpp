/*
 * Builds and runs the panel properties dialog: a tab widget of eight pages, each filled by its own
 * Build function, with the service and halls pages hidden. Execute queues FormShow to run inside
 * the modal loop. FormShow clears the pending flags, registers for this port's and node's reports
 * and acks, starts the respond timer and loads the settings page. HandleReport and HandleAck then
 * route each message to its page by type byte, while the timer asks again for the first request
 * still awaited. closeEvent stops the timer and the registration, and shown_ and closing_ decide
 * whether a page change starts a refresh.
 */
#include "config/Prop47TqForm.h"

#include "config/PanelDialogFrame.h"
#include "config/Prop47TqTexts.h"

#include "comm/MessageTypes.h"
#include "comm/TQVProtocolForm.h"
#include "data/ActivityLogService.h"
#include "services/ConfigServices.h"
#include "services/MainFormState.h"
#include "services/MainShell.h"
#include "texts/LangStrings.h"

#include "platform/vcl/Timer.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace MessageType = comm::MessageType;
using namespace tqprops;

namespace {

// The controls an operator below full explorer rights may not use.
const char* const LockedControls[] = { "SendProgCardsBtn", "ProgLimUseBtn", "btnEditDZD", "btnSendDZD",
    "SettingsEditBtn", "SettingsSendBtn", "BitBtn1", "Input1ChangeBtn", "Input2ChangeBtn", "Input3ChangeBtn",
    "ConfigEditBtn", "ConfigSendBtn", "ClearTransBtn", "btnEditLogTypes", "btnSendLogTypes", "btnRefreshLogTypes",
    "BackupSettingsBtn", "RestoreSettingsBtn", "ServiceEditBtn", "ServiceSendBtn" };
// The door commands need full or limited rights.
const char* const DoorCommands[] = { "OpenDoorBtn", "UnlockDoorBtn", "LockDoorBtn", "NormalDoorBtn" };

// Number of awaited requests the respond timer checks; the order of its pending array matches the
// cases of SendPendingRequest.
constexpr int PendingCount = 9;

// Each page is added as a tab in call order, so the tab order follows BuildFrame.
QWidget* Sheet(QTabWidget* pages, const char* name, const QString& caption)
{
    auto* sheet = new QWidget(pages);
    sheet->setObjectName(name);
    pages->addTab(sheet, caption);
    return sheet;
}

} // namespace

// BuildFrame must run first because it creates the sheets the other Build functions fill. The
// respond timer is created here but is enabled only in FormShow.
TProp47TqForm::TProp47TqForm(Prop47TqLinks links, QWidget* parent)
    : QDialog(parent)
    , links_(std::move(links))
{
    setObjectName("Prop47TqForm");
    BuildFrame();
    BuildCardsSheet();
    BuildDoorSheet();
    BuildSettingsSheet();
    BuildConfigSheet();
    BuildTransSheet();
    BuildUtilSheet();
    BuildServiceSheet();
    tmrRespond = new vcl::TTimer(this, RespondInterval, false);
    tmrRespond->SetOnTimer([this] { tmrRespondTimer(); });
}

// Closes the reply registration and releases any busy cursor still set, including when the dialog
// is destroyed without a closeEvent.
TProp47TqForm::~TProp47TqForm()
{
    replies_.Close();
    RestoreCursor();
}

void TProp47TqForm::BuildFrame()
{
    auto* layout = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");
    layout->addWidget(PageControl1);
    CardsSheet = Sheet(PageControl1, "CardsSheet", LoadLangString(kCardsSheet));
    DoorSheet = Sheet(PageControl1, "DoorSheet", LoadLangString(kDoorSheet));
    SettingsSheet = Sheet(PageControl1, "SettingsSheet", LoadLangString(kSettingsSheet));
    ConfigSheet = Sheet(PageControl1, "ConfigSheet", LoadLangString(kConfigSheet));
    TransSheet = Sheet(PageControl1, "TransSheet", LoadLangString(kTransSheet));
    UtilSheet = Sheet(PageControl1, "UtilSheet", LoadLangString(kUtilSheet));
    ServiceSheet = Sheet(PageControl1, "ServiceSheet", LoadLangString(kServiceSheet));
    SheetHalls = Sheet(PageControl1, "SheetHalls", LoadLangString(kHallsSheet));
    // The service pages stay hidden until the service key sequence.
    PageControl1->setTabVisible(PageControl1->indexOf(ServiceSheet), false);
    PageControl1->setTabVisible(PageControl1->indexOf(SheetHalls), false);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    CloseButton = new QPushButton(LoadLangString(kClose), this);
    CloseButton->setObjectName("CloseButton");
    bottom->addWidget(CloseButton);
    layout->addLayout(bottom);

    connect(CloseButton, &QPushButton::clicked, this, [this] { CloseButtonClick(); });
    // currentChanged also fires while tabs are added and when FormShow selects the settings page;
    // shown_ and closing_ keep those changes from starting a refresh.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] {
        if (shown_ && !closing_)
            PageControl1Change();
    });
}

bool TProp47TqForm::MaySend() const
{
    // Full rights only; without a state link nothing may be sent.
    return links_.State && links_.State->ExpPriv == PrivFull;
}

bool TProp47TqForm::MayControlDoors() const
{
    return links_.State && (links_.State->ExpPriv == PrivFull || links_.State->ExpPriv == PrivPartial);
}

void TProp47TqForm::RegisterReplies()
{
    // Every report is taken from this panel's link and node only, whatever its type.
    ReplyWait wait;
    wait.MessageTypes = { MessageType::ConfigurationReport, MessageType::CardStatusReport,
        MessageType::ReaderStatusReport, MessageType::SelfTestReport, MessageType::InputConfigReport,
        MessageType::TransStatsReport, MessageType::FacReport, MessageType::ReaderIdReport,
        MessageType::TimeDateReport, MessageType::GroupReport, MessageType::HallReport,
        MessageType::TransactionLogReport };
    // Only acks for card and limited-use programming are taken, and HandleAck passes them to
    // CardsAck.
    wait.AckTypes = { MessageType::ProgramCards, MessageType::ProgramLimitedUse };
    wait.Port = Port;
    wait.Node = NodeId;
    wait.HoldsLine = true;
    replies_ = DialogReplies.Register(
        ReplyDialog::PanelTq, wait, [this](const std::uint8_t* m) { HandleReport(m); },
        [this](const std::uint8_t* m) { HandleAck(m); });
}

int TProp47TqForm::Execute()
{
    // The zero-delay timer runs FormShow once the modal loop has started; links_.Exec can replace
    // that loop.
    QTimer::singleShot(0, this, [this] { FormShow(); });
    return links_.Exec ? links_.Exec(*this) : exec();
}

void TProp47TqForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A dialog shown again after a close leaves closing mode.
    closing_ = false;
}

void TProp47TqForm::FormShow()
{
    closing_ = false;
    // Every pending flag is cleared and the replies are registered before shown_ is set, so
    // selecting the settings page refreshes nothing; RefreshBtnClick then loads that page once.
    StatusPending = ReaderIdPending = ConfigPending = TimeDatePending = InputConfigPending = GroupPending
        = FacCodesPending = TransStatsPending = TransLogPending = SelfTestPending = false;
    ShowCardsSheet();
    ShowReaderIcon();
    InputsChanged = false;
    NodeIDEdit->setText(QString::number(NodeId));
    NodeIDEdit->setModified(false);
    IDEdit->setModified(false);
    ShowServiceSheet();
    RegisterReplies();
    tmrRespond->SetEnabled(true);
    PageControl1->setCurrentWidget(SettingsSheet);
    shown_ = true;
    RefreshBtnClick();
    ApplyOperatorLock();
}

// The lists hold object names, so they must match the names set in the Build functions, or a
// renamed control escapes the lock.
void TProp47TqForm::ApplyOperatorLock()
{
    if (!MaySend())
        DisableControls(this, LockedControls);
    if (!MayControlDoors())
        DisableControls(this, DoorCommands);
}

void TProp47TqForm::PageControl1Change()
{
    // Each page asks for its own reports when selected; the cards, utility and halls pages ask for
    // nothing here.
    QWidget* page = PageControl1->currentWidget();
    if (page == DoorSheet)
        RefreshDoorBtnClick();
    else if (page == SettingsSheet)
        RefreshBtnClick();
    else if (page == ConfigSheet)
        ConfigRefreshBtnClick();
    else if (page == TransSheet) {
        TransStatsRefresh();
        const bool excludeTypes = grpBxTransExcludeTypes && !grpBxTransExcludeTypes->isHidden();
        if (excludeTypes)
            ExcludeTypesRefresh();
        // One reply for the statistics, or two when the exclude-types box is shown and its request
        // went out too.
        TransRepliesDue = excludeTypes ? 2 : 1;
    } else if (page == ServiceSheet)
        ServiceRefresh();
}

void TProp47TqForm::SendPendingRequest(int index)
{
    comm::TQVProtocolForm* engine = links_.Engine;
    if (!engine)
        return;
    const auto port = static_cast<comm::PortHandle>(Port);
    // index follows the order of the pending array in tmrRespondTimer, from 0 for status to 8 for
    // the transaction log; any other value sends nothing.
    switch (index) {
    case 0:
        engine->TxRequestStatus(port, NodeId);
        break;
    case 1:
        engine->TxRequestRdrId(port, NodeId);
        break;
    case 2:
        engine->TxRequestConfig(port, NodeId);
        break;
    case 3:
        engine->TxRequestTimeDate(port, NodeId);
        break;
    case 4:
        engine->TxRequestInputConfig(port, NodeId);
        break;
    case 5:
        engine->TxRequestGrpRpt(port, NodeId);
        break;
    case 6:
        engine->TxRequestFAC(port, NodeId);
        break;
    case 7:
        engine->TxRequestTransStats(port, NodeId);
        break;
    case 8:
        engine->TxRequestTransLog(port, NodeId);
        break;
    default:
        break;
    }
}

void TProp47TqForm::tmrRespondTimer()
{
    if (closing_)
        return;
    // At most one request goes out per tick: the one at the index FirstAwaitedRequest returns for
    // these flags, if any.
    const bool pending[PendingCount] = { StatusPending, ReaderIdPending, ConfigPending, TimeDatePending,
        InputConfigPending, GroupPending, FacCodesPending, TransStatsPending, TransLogPending };
    if (const std::optional<int> first = FirstAwaitedRequest(pending))
        SendPendingRequest(*first);
}

void TProp47TqForm::SetBusyCursor()
{
    // busy_ keeps at most one override cursor pushed, so a single RestoreCursor undoes it however
    // often SetBusyCursor ran.
    if (busy_)
        return;
    busy_ = true;
    QApplication::setOverrideCursor(Qt::BusyCursor);
}

void TProp47TqForm::RestoreCursor()
{
    if (!busy_)
        return;
    busy_ = false;
    QApplication::restoreOverrideCursor();
}

void TProp47TqForm::ReplyCounted(int& due)
{
    // The cursor is restored only when due reaches zero exactly; with 3 replies due, it ends at
    // the third.
    if (--due == 0)
        RestoreCursor();
}

void TProp47TqForm::CountConfigurationReply()
{
    if (--SettingsRepliesDue == 0 || --ConfigRepliesDue == 0 || --UtilRepliesDue == 0)
        RestoreCursor();
}

void TProp47TqForm::SetStayOnTop(bool on)
{
    // The window flags of the shown dialog stay as they are: a change hides the window, which ends its
    // modal run, and the window shown again after it would leave the main window blocked for good. The
    // dialog is modal over the main window and each nested window is modal over the dialog; after one the
    // dialog is brought to the front with the keyboard.
    stayOnTop_ = on;
    if (on && isVisible() && !closing_) {
        raise();
        activateWindow();
    }
}

// Runs a nested dialog through links_.ExecNested if set, otherwise exec, with stay-on-top off
// during it.
int TProp47TqForm::ExecNested(QDialog& dialog)
{
    SetStayOnTop(false);
    const int result = links_.ExecNested ? links_.ExecNested(dialog) : dialog.exec();
    SetStayOnTop(true);
    return result;
}

void TProp47TqForm::HandleReport(const std::uint8_t* m)
{
    // The report type is the byte at m[3]; types without a case are ignored.
    switch (m[3]) {
    case MessageType::ConfigurationReport:
        ShowConfigurationReport(m);
        break;
    case MessageType::CardStatusReport:
        ReceiveCardStatusReport(m);
        break;
    case MessageType::ReaderStatusReport:
        ShowReaderStatusReport(m);
        break;
    case MessageType::SelfTestReport:
        ShowSelfTestReport(m);
        break;
    case MessageType::InputConfigReport:
        ShowInputConfigReport(m);
        break;
    case MessageType::TransStatsReport:
        ShowTransStatsReport(m);
        break;
    case MessageType::FacReport:
        ShowFacReport(m);
        break;
    case MessageType::ReaderIdReport:
        ShowReaderIdReport(m);
        break;
    case MessageType::TimeDateReport:
        ShowTimeDateReport(m);
        break;
    case MessageType::GroupReport:
        ShowGroupReport(m);
        break;
    case MessageType::HallReport:
        ShowHallReport(m);
        break;
    case MessageType::TransactionLogReport:
        ShowTransLogReport(m);
        break;
    default:
        break;
    }
}

void TProp47TqForm::HandleAck(const std::uint8_t* m)
{
    // The ack holds the acknowledged type in the low seven bits of m[2].
    const int type = m[2] & 0x7F;
    if (type == MessageType::ProgramCards || type == MessageType::ProgramLimitedUse)
        CardsAck(m);
}

void TProp47TqForm::ApplyFirmwareGates()
{
    // Below DoorScheduleFirmware the schedule override controls are hidden. From that firmware on,
    // the exclude-types box is shown if it exists, and PageControl1Change reads that box to count
    // the transaction replies.
    if (FirmwareAtLeast(DoorScheduleFirmware)) {
        if (grpBxTransExcludeTypes)
            grpBxTransExcludeTypes->setVisible(true);
    } else {
        for (QWidget* control : std::initializer_list<QWidget*> { chkBxDoorZonDis, btnEditDZD, btnSendDZD, btnRefreshDZD })
            control->setVisible(false);
    }
}

QString TProp47TqForm::ReaderInLocation() const
{
    // Names the reader and its location for the activity log entries.
    return QStringLiteral("46TQ+ ") + ReaderName + LoadLangString(kInLocation) + LocationName;
}

void TProp47TqForm::LogActivity(const QString& text)
{
    // Without an activity log link, nothing is logged.
    if (links_.ActivityLog)
        links_.ActivityLog->LogActivity(text);
}

void TProp47TqForm::CloseButtonClick()
{
    close();
}

void TProp47TqForm::closeEvent(QCloseEvent* event)
{
    // Requests still out are dropped: nothing is re-sent after close.
    closing_ = true;
    // closing_ also turns a timer tick or a page change already queued into a no-op.
    tmrRespond->SetEnabled(false);
    replies_.Close();
    RestoreCursor();
    QDialog::closeEvent(event);
}
