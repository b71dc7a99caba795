// The Transactions tab of the panel properties dialog: the panel's events shown in the reader-
// transactions window, its event memory statistics and Clear All, and the event types it leaves out of
// its memory.
#include "config/PanelEventMemory.h"
#include "config/PanelPropsForm.h"
#include "config/PanelPropsTexts.h"
#include "config/PanelPropsWidgets.h"

#include "comm/MessageTypes.h"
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

using namespace panelprops;

// Builds the tab's three groups into TransSheet and wires each button and the list's Uncheck All
// action to its click handler. The exclusion group starts hidden, and its list and Send button
// start disabled; btnEditLogTypesClick turns them on for editing through SetEventTypeEditing.
void TfrmPropQVACB::BuildTransTab()
{
    auto* trans = new QVBoxLayout(TransSheet);
    GroupBox6 = new QGroupBox(LoadLangString(kTransControlBox) + ": ", TransSheet);
    GroupBox6->setObjectName("GroupBox6");
    auto* control = new QHBoxLayout(GroupBox6);
    ViewAllTransBtn = NamedButton("ViewAllTransBtn", kViewAll, kViewAll + 1, GroupBox6);
    TransAsOccurBtn = NamedButton("TransAsOccurBtn", kAsOccur, kAsOccur + 1, GroupBox6);
    ClearTransBtn = NamedButton("ClearTransBtn", kClearAll, kClearAll + 1, GroupBox6);
    for (QPushButton* button : { ViewAllTransBtn, TransAsOccurBtn, ClearTransBtn })
        control->addWidget(button);
    trans->addWidget(GroupBox6);

    GroupBox7 = new QGroupBox(LoadLangString(kStatisticsBox) + ": ", TransSheet);
    GroupBox7->setObjectName("GroupBox7");
    auto* stats = new QGridLayout(GroupBox7);
    stats->addWidget(NamedLabel("Label35", LoadLangString(kTransInMemory) + ": ", GroupBox7), 0, 0);
    TotalTransPanel = NamedLabel("TotalTransPanel", "0", GroupBox7);
    stats->addWidget(TotalTransPanel, 0, 1);
    stats->addWidget(NamedLabel("Label36", LoadLangString(kMemoryUsed) + ": ", GroupBox7), 1, 0);
    PercentUsedPanel = NamedLabel("PercentUsedPanel", "0%", GroupBox7);
    stats->addWidget(PercentUsedPanel, 1, 1);
    TransStatsRefreshBtn = NamedButton("TransStatsRefreshBtn", kRefresh, 0, GroupBox7);
    stats->addWidget(TransStatsRefreshBtn, 2, 1);
    trans->addWidget(GroupBox7);

    grpBxTransExcludeTypes = new QGroupBox(LoadLangString(kExcludeTypesBox), TransSheet);
    grpBxTransExcludeTypes->setObjectName("grpBxTransExcludeTypes");
    grpBxTransExcludeTypes->setVisible(false);
    auto* exclude = new QVBoxLayout(grpBxTransExcludeTypes);
    chkLstBxTransLogTypes = new QListWidget(grpBxTransExcludeTypes);
    chkLstBxTransLogTypes->setObjectName("chkLstBxTransLogTypes");
    chkLstBxTransLogTypes->setEnabled(false);
    // With ActionsContextMenu, the list's right-click menu shows the actions added to it, here
    // UncheckAll1.
    chkLstBxTransLogTypes->setContextMenuPolicy(Qt::ActionsContextMenu);
    UncheckAll1 = new QAction(LoadLangString(kUncheckAll), chkLstBxTransLogTypes);
    UncheckAll1->setObjectName("UncheckAll1");
    chkLstBxTransLogTypes->addAction(UncheckAll1);
    exclude->addWidget(chkLstBxTransLogTypes);
    auto* excludeButtons = new QHBoxLayout;
    btnEditLogTypes = NamedButton("btnEditLogTypes", kEdit, 0, grpBxTransExcludeTypes);
    btnSendLogTypes = NamedButton("btnSendLogTypes", kSend, 0, grpBxTransExcludeTypes);
    btnSendLogTypes->setEnabled(false);
    btnRefreshLogTypes = NamedButton("btnRefreshLogTypes", kRefresh, kRefreshHint, grpBxTransExcludeTypes);
    for (QPushButton* button : { btnEditLogTypes, btnSendLogTypes, btnRefreshLogTypes })
        excludeButtons->addWidget(button);
    exclude->addLayout(excludeButtons);
    trans->addWidget(grpBxTransExcludeTypes);
    trans->addStretch();

    connect(ViewAllTransBtn, &QPushButton::clicked, this, [this] { ViewAllTransBtnClick(); });
    connect(TransAsOccurBtn, &QPushButton::clicked, this, [this] { TransAsOccurBtnClick(); });
    connect(ClearTransBtn, &QPushButton::clicked, this, [this] { ClearTransBtnClick(); });
    connect(TransStatsRefreshBtn, &QPushButton::clicked, this, [this] { TransStatsRefreshBtnClick(); });
    connect(btnEditLogTypes, &QPushButton::clicked, this, [this] { btnEditLogTypesClick(); });
    connect(btnSendLogTypes, &QPushButton::clicked, this, [this] { btnSendLogTypesClick(); });
    connect(btnRefreshLogTypes, &QPushButton::clicked, this, [this] { btnRefreshLogTypesClick(); });
    connect(UncheckAll1, &QAction::triggered, this, [this] { UncheckAll1Click(); });
}

// Rebuilds the exclusion list from scratch, with one item per type from 0 to
// ExclusionBitmap::LastType, minus the types the skip test below drops.
void TfrmPropQVACB::FillEventTypeList()
{
    chkLstBxTransLogTypes->clear();
    for (int type = 0; type <= comm::ExclusionBitmap::LastType; ++type) {
        // Types 15 to 30 are dropped for every model. Types 57 and 58 appear only for ModelCode
        // above 4, and types from 75 on only above 3. For ModelCode 4, 57 and 58 are left out but
        // 75 onward are listed; for ModelCode 5, only 15 to 30 are left out.
        if ((type >= 15 && type <= 30) || (ModelCode <= 4 && (type == 57 || type == 58))
            || (ModelCode <= 3 && type >= 75))
            continue;
        AddEventTypeItem(chkLstBxTransLogTypes, type);
    }
}

void TfrmPropQVACB::ShowPanelTransactions(bool viewAll)
{
    // Without a transactions window link the buttons do nothing; viewAll is true from View All and
    // false from As Occur.
    if (links_.Transactions)
        links_.Transactions->ShowPanelTransactions(Port, NodeAddress, ModelCode, viewAll);
}

void TfrmPropQVACB::ViewAllTransBtnClick()
{
    ShowPanelTransactions(true);
}

void TfrmPropQVACB::TransAsOccurBtnClick()
{
    ShowPanelTransactions(false);
}

void TfrmPropQVACB::ClearTransBtnClick()
{
    // The confirmation shows the count currently in TotalTransPanel; a declined prompt sends
    // nothing.
    if (!ConfirmClearEvents(this, MaySend(), TotalTransPanel->text(), ReaderName))
        return;
    if (links_.Engine)
        links_.Engine->TxClearTransBuff(static_cast<comm::PortHandle>(Port), NodeAddress);
    LogActivity(LoadLangString(kClearedEvents) + ReaderName + LoadLangString(kIn) + LocationName);
    // Statistics are requested again right after the clear, so the counts on the tab follow it.
    TransStatsRefreshBtnClick();
}

void TfrmPropQVACB::TransStatsRefreshBtnClick()
{
    // The reply arrives in ShowTransStatsReport, which clears the pending wait and counts itself
    // against TransRepliesDue.
    RefreshGroup(PendingReply::TransStats, TransRepliesDue);
}

void TfrmPropQVACB::ShowTransStatsReport(const std::uint8_t* m)
{
    ClearWaiting(PendingReply::TransStats);
    // The event count is big-endian in bytes 4 and 5: m[4] = 0x01 and m[5] = 0x2C give 256 + 44 =
    // 300. Byte 7 goes to ShowEventMemory for PercentUsedPanel.
    ShowEventMemory(TotalTransPanel, PercentUsedPanel, m[4] << 8 | m[5], m[7]);
    ReplyCounted(TransRepliesDue);
}

void TfrmPropQVACB::btnEditLogTypesClick()
{
    // The Edit button toggles. Leaving edit mode is always allowed; entering it needs MaySend.
    const bool editing = EditingEventTypes(btnEditLogTypes);
    if (!editing && !MaySend())
        return;
    SetEventTypeEditing(btnEditLogTypes, chkLstBxTransLogTypes, btnSendLogTypes, !editing);
}

void TfrmPropQVACB::UncheckAll1Click()
{
    UncheckAllEventTypes(chkLstBxTransLogTypes);
}

void TfrmPropQVACB::btnSendLogTypesClick()
{
    if (!MaySend()) {
        vcl::MessageDlg(LoadLangString(kNoRights), vcl::MsgKind::Error, vcl::mbOK, this);
        return;
    }
    // Edit mode is closed before sending, and the bitmap sent is built from the items checked at
    // this moment.
    SetEventTypeEditing(btnEditLogTypes, chkLstBxTransLogTypes, btnSendLogTypes, false);
    if (links_.Engine)
        links_.Engine->TxSetTransLog(
            static_cast<comm::PortHandle>(Port), NodeAddress, CheckedEventTypes(chkLstBxTransLogTypes).Data);
    // The panel's exclusions are asked for right away, so ShowTransLogReport refreshes the list
    // with what the panel reports after the set; TransRepliesDue is set to that one reply.
    Request(PendingReply::TransLog);
    TransRepliesDue = 1;
    SettingsChanged = true;
    LogActivity(LoadLangString(kSentExclusions) + ReaderName + LoadLangString(kIn) + LocationName);
}

void TfrmPropQVACB::btnRefreshLogTypesClick()
{
    // Without send rights the button does nothing and shows no message, unlike Send.
    if (MaySend())
        RefreshGroup(PendingReply::TransLog, TransRepliesDue);
}

void TfrmPropQVACB::ShowTransLogReport(const std::uint8_t* m)
{
    comm::ExclusionBitmap bitmap;
    // The report's length comes from its type byte m[3] through ReplyLength. The list changes only
    // when the bitmap reads, yet the wait is cleared and the reply counted either way, so a report
    // that does not read still ends the pending state.
    if (bitmap.ReadReport(m, static_cast<int>(comm::ReplyLength(m[3]))))
        ShowExcludedEventTypes(chkLstBxTransLogTypes, bitmap);
    ClearWaiting(PendingReply::TransLog);
    ReplyCounted(TransRepliesDue);
}
