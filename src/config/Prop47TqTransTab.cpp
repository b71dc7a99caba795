// The Transactions page of the Dorvelle 46TQ+ panel dialog: view, clear, statistics and the event types
// the panel does not log.
#include "config/PanelEventMemory.h"
#include "config/Prop47TqForm.h"
#include "config/Prop47TqPageTexts.h"
#include "config/Prop47TqTexts.h"

#include "comm/DorvelleReports.h"
#include "comm/TQVProtocolForm.h"
#include "services/TransactionServices.h"
#include "texts/LangStrings.h"

#include "platform/vcl/MessageBoxes.h"

#include <QAction>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

using namespace tqprops;

namespace {

// Builds a push button with a language-string caption. A hint of 0 adds no tooltip, which is how
// the Refresh, Edit and Send buttons are made.
QPushButton* Button(const char* name, int text, int hint, QWidget* parent)
{
    auto* button = new QPushButton(LoadLangString(text), parent);
    button->setObjectName(name);
    if (hint)
        button->setToolTip(LoadLangString(hint));
    return button;
}

} // namespace

void TProp47TqForm::BuildTransSheet()
{
    auto* layout = new QVBoxLayout(TransSheet);

    GroupBox6 = new QGroupBox(LoadLangString(kTransControlBox) + ": ", TransSheet);
    GroupBox6->setObjectName("GroupBox6");
    auto* control = new QHBoxLayout(GroupBox6);
    // Each of the three control buttons reads its caption and its tooltip from consecutive string
    // ids counted from kViewAll, two ids per button.
    ViewAllTransBtn = Button("ViewAllTransBtn", kViewAll, kViewAll + 1, GroupBox6);
    TransAsOccurBtn = Button("TransAsOccurBtn", kViewAll + 2, kViewAll + 3, GroupBox6);
    ClearTransBtn = Button("ClearTransBtn", kViewAll + 4, kViewAll + 5, GroupBox6);
    control->addWidget(ViewAllTransBtn);
    control->addWidget(TransAsOccurBtn);
    control->addWidget(ClearTransBtn);
    layout->addWidget(GroupBox6);

    GroupBox7 = new QGroupBox(LoadLangString(kStatisticsBox) + ": ", TransSheet);
    GroupBox7->setObjectName("GroupBox7");
    auto* stats = new QGridLayout(GroupBox7);
    TotalTransPanel = new QLabel("0", GroupBox7);
    TotalTransPanel->setObjectName("TotalTransPanel");
    PercentUsedPanel = new QLabel("0%", GroupBox7);
    PercentUsedPanel->setObjectName("PercentUsedPanel");
    TransStatsRefreshBtn = Button("TransStatsRefreshBtn", kRefresh, 0, GroupBox7);
    stats->addWidget(new QLabel(LoadLangString(kTransInMemory) + ": ", GroupBox7), 0, 0);
    stats->addWidget(TotalTransPanel, 0, 1);
    stats->addWidget(new QLabel(LoadLangString(kMemoryUsed) + ": ", GroupBox7), 1, 0);
    stats->addWidget(PercentUsedPanel, 1, 1);
    stats->addWidget(TransStatsRefreshBtn, 1, 2);
    layout->addWidget(GroupBox7);

    auto* exclude = new QGroupBox(LoadLangString(kExcludeTypesBox), TransSheet);
    exclude->setObjectName("grpBxTransExcludeTypes");
    grpBxTransExcludeTypes = exclude;
    auto* types = new QVBoxLayout(exclude);
    chkLstBxTransLogTypes = new QListWidget(exclude);
    chkLstBxTransLogTypes->setObjectName("chkLstBxTransLogTypes");
    // Every listed event type gets a checkable item. The list starts disabled, and
    // btnEditLogTypesClick switches editing on and off through SetEventTypeEditing.
    for (int type = 0; type < ListedEventTypes; ++type)
        AddEventTypeItem(chkLstBxTransLogTypes, type)->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    chkLstBxTransLogTypes->setEnabled(false);
    chkLstBxTransLogTypes->setContextMenuPolicy(Qt::ActionsContextMenu);
    UncheckAll1 = new QAction(QStringLiteral("Uncheck All"), chkLstBxTransLogTypes);
    UncheckAll1->setObjectName("UncheckAll1");
    chkLstBxTransLogTypes->addAction(UncheckAll1);
    types->addWidget(chkLstBxTransLogTypes);
    auto* buttons = new QHBoxLayout;
    btnEditLogTypes = Button("btnEditLogTypes", kEdit, 0, exclude);
    btnSendLogTypes = Button("btnSendLogTypes", kSend, 0, exclude);
    // Send stays disabled until editing starts.
    btnSendLogTypes->setEnabled(false);
    btnRefreshLogTypes = Button("btnRefreshLogTypes", kRefresh, kRefreshSettingsHint, exclude);
    buttons->addWidget(btnEditLogTypes);
    buttons->addWidget(btnSendLogTypes);
    buttons->addWidget(btnRefreshLogTypes);
    types->addLayout(buttons);
    // The whole exclusion box starts hidden, and nothing in this page's code makes it visible
    // again.
    exclude->setVisible(false);
    layout->addWidget(exclude);

    connect(ViewAllTransBtn, &QPushButton::clicked, this, [this] { ViewAllTransBtnClick(); });
    connect(TransAsOccurBtn, &QPushButton::clicked, this, [this] { TransAsOccurBtnClick(); });
    connect(ClearTransBtn, &QPushButton::clicked, this, [this] { ClearTransBtnClick(); });
    connect(TransStatsRefreshBtn, &QPushButton::clicked, this, [this] { TransStatsRefresh(); });
    connect(btnEditLogTypes, &QPushButton::clicked, this, [this] { btnEditLogTypesClick(); });
    connect(btnSendLogTypes, &QPushButton::clicked, this, [this] { btnSendLogTypesClick(); });
    // The log types are requested again only when MaySend allows it. Without rights the click does
    // nothing.
    connect(btnRefreshLogTypes, &QPushButton::clicked, this, [this] {
        if (MaySend())
            ExcludeTypesRefresh();
    });
    connect(UncheckAll1, &QAction::triggered, this, [this] { UncheckAll1Click(); });
}

// Sends the statistics request when an engine is linked and expects one reply, which
// ShowTransStatsReport consumes. The pending flag and the reply count are set even when no engine
// is linked.
void TProp47TqForm::TransStatsRefresh()
{
    SetBusyCursor();
    if (links_.Engine)
        links_.Engine->TxRequestTransStats(static_cast<comm::PortHandle>(Port), NodeId);
    TransStatsPending = true;
    TransRepliesDue = 1;
}

void TProp47TqForm::ExcludeTypesRefresh()
{
    SetBusyCursor();
    if (links_.Engine)
        links_.Engine->TxRequestTransLog(static_cast<comm::PortHandle>(Port), NodeId);
    TransLogPending = true;
    TransRepliesDue = 1;
}

// A report that cannot be read, or that belongs to another node, is dropped. TransStatsPending
// then stays set and no reply is counted.
void TProp47TqForm::ShowTransStatsReport(const std::uint8_t* m)
{
    const auto stats = comm::DorvelleTransStats::Read(m, ReportLength);
    if (!stats || stats->Node != NodeId)
        return;
    TransStatsPending = false;
    ShowEventMemory(TotalTransPanel, PercentUsedPanel, stats->Transactions, stats->PercentUsed);
    ReplyCounted(TransRepliesDue);
}

// Nothing happens without a transactions service. Stay-on-top is switched off for the call and
// switched on again after it returns.
void TProp47TqForm::ShowPanelTransactions(bool viewAll)
{
    if (!links_.Transactions)
        return;
    SetStayOnTop(false);
    links_.Transactions->ShowPanelTransactions(Port, NodeId, 1, viewAll);
    SetStayOnTop(true);
}

void TProp47TqForm::ViewAllTransBtnClick()
{
    ShowPanelTransactions(true);
}

void TProp47TqForm::TransAsOccurBtnClick()
{
    ShowPanelTransactions(false);
}

// The confirmation is given the current rights, the count now shown and the reader name. After the
// clear command is sent, the statistics are requested again so the panel shows the emptied memory.
void TProp47TqForm::ClearTransBtnClick()
{
    if (!ConfirmClearEvents(this, MaySend(), TotalTransPanel->text(), ReaderName))
        return;
    if (links_.Engine)
        links_.Engine->TxClearTransBuff(static_cast<comm::PortHandle>(Port), NodeId);
    TransStatsRefresh();
}

// Each permitted click flips the list between editing and not editing. Without rights it does
// nothing.
void TProp47TqForm::btnEditLogTypesClick()
{
    if (!MaySend())
        return;
    SetEventTypeEditing(
        btnEditLogTypes, chkLstBxTransLogTypes, btnSendLogTypes, !EditingEventTypes(btnEditLogTypes));
}

void TProp47TqForm::UncheckAll1Click()
{
    UncheckAllEventTypes(chkLstBxTransLogTypes);
}

// Editing ends before the checked types are sent. The log is then requested straight away, so the
// list is rebuilt from the panel's reply in ShowTransLogReport rather than from the local checks.
void TProp47TqForm::btnSendLogTypesClick()
{
    if (!MaySend()) {
        vcl::MessageDlg(LoadLangString(kNoRights), vcl::MsgKind::Error, vcl::mbOK, this);
        return;
    }
    SetEventTypeEditing(btnEditLogTypes, chkLstBxTransLogTypes, btnSendLogTypes, false);
    if (links_.Engine) {
        const auto port = static_cast<comm::PortHandle>(Port);
        links_.Engine->TxSetTransLog(port, NodeId, CheckedEventTypes(chkLstBxTransLogTypes).Data);
        links_.Engine->TxRequestTransLog(port, NodeId);
    }
    TransLogPending = true;
    TransRepliesDue = 1;
    SettingsChanged = true;
    LogActivity(LoadLangString(kSentLogTypes) + ReaderInLocation());
}

// Byte 1 of the report carries the node id. A report for another node, or a bitmap that cannot be
// read, leaves the list and TransLogPending untouched.
void TProp47TqForm::ShowTransLogReport(const std::uint8_t* m)
{
    comm::ExclusionBitmap bitmap;
    if (m[1] != NodeId || !bitmap.ReadReport(m, ReportLength))
        return;
    ShowExcludedEventTypes(chkLstBxTransLogTypes, bitmap);
    TransLogPending = false;
    ReplyCounted(TransRepliesDue);
}
