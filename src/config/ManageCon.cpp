/*
 * Builds and runs the "Setup Wireless Readers" dialog: its actions, toolbars, pop-up menus, panel
 * tree, reader list and four timers, and the way these hang together. Execute queues FormShow,
 * which registers the dialog for its link's reports and acknowledgements, loads or creates the
 * site key and starts the panel refresh. Each tree or list selection re-derives which actions are
 * enabled from the node's kind (tree image) and state image. FormClose runs once per opening: it
 * stops the timers and the reply registration, and may start a reader search for the group. The
 * lookup helpers search the Panels table and the tree by serial number.
 */
#include "config/ManageCon.h"

#include "config/WirelessSiteKey.h"

#include "comm/MessageTypes.h"
#include "services/ExplorerServices.h"
#include "services/SiteTreeNodes.h"
#include "texts/LangStrings.h"

#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Timer.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace MessageType = comm::MessageType;

namespace {

// Language string number. Its loaded text follows the fixed first line of the question asked at
// close when readers were added.
constexpr int MoreThan20ReadersText = 4105;

// The tooltip falls back to the caption when no hint is given. No call here passes a hint, so each
// tooltip equals its caption.
QAction* MakeAction(QObject* parent, const char* name, const QString& caption, const QString& hint = QString())
{
    auto* action = new QAction(caption, parent);
    action->setObjectName(name);
    action->setToolTip(hint.isEmpty() ? caption : hint);
    return action;
}

} // namespace

TfrmManageCon::TfrmManageCon(ManageConLinks links, QWidget* parent)
    : QDialog(parent)
    , links_(std::move(links))
{
    setObjectName("frmManageCon");
    setWindowTitle("Setup Wireless Readers");
    // Each timer reaches its handler through SetOnTimer below. FormClose disables all four.
    tmrGetPanels = new vcl::TTimer(this, 2000, false);
    tmrGetPnlReaders = new vcl::TTimer(this, 1500, false);
    tmrStartRefresh = new vcl::TTimer(this, 2000, false);
    tmrPostMessage = new vcl::TTimer(this, 1000, false);
    tmrGetPanels->SetOnTimer([this] { tmrGetPanelsTimer(); });
    tmrGetPnlReaders->SetOnTimer([this] { tmrGetPnlReadersTimer(); });
    tmrStartRefresh->SetOnTimer([this] { tmrStartRefreshTimer(); });
    tmrPostMessage->SetOnTimer([this] { tmrPostMessageTimer(); });
    // BuildActions must run first, because BuildLayout puts the action pointers into the toolbars
    // and menus.
    BuildActions();
    BuildLayout();
}

TfrmManageCon::~TfrmManageCon()
{
    // The override cursor belongs to the whole application, so a dialog destroyed while busy would
    // otherwise leave the busy cursor showing.
    SetBusy(false);
}

void TfrmManageCon::BuildActions()
{
    ActionRefreshPanels = MakeAction(this, "ActionRefreshPanels", "Refresh Panel List");
    actTurnOnWireless = MakeAction(this, "actTurnOnWireless", "Turn On Wireless at Panel");
    actTurnOffWireless = MakeAction(this, "actTurnOffWireless", "Turn Off Wireless at Panel");
    ActionReplacePanel = MakeAction(this, "ActionReplacePanel", "Replace Previous Panel");
    ActionCheck4HubFirmware = MakeAction(this, "ActionCheck4HubFirmware", "Check for new QV-NEX Firmware");
    ActionShowCurrentReaders = MakeAction(this, "ActionShowCurrentReaders", "Show Current Reader List");
    ActionRefreshReaderList = MakeAction(this, "ActionRefreshReaderList", "Refresh and Show Reader List");
    ActionAddSelectedReader = MakeAction(this, "ActionAddSelectedReader", "Add selected reader");
    ActionAddAllReaders = MakeAction(this, "ActionAddAllReaders", "Add all readers");
    ActionRemoveSelectedReader = MakeAction(this, "ActionRemoveSelectedReader", "Remove selected reader");
    ActionRemoveAllReaders = MakeAction(this, "ActionRemoveAllReaders", "Remove all Readers");

    // Pairs each action with its member handler, so one loop can connect them all.
    const std::pair<QAction*, void (TfrmManageCon::*)()> handlers[] = {
        { ActionRefreshPanels, &TfrmManageCon::ActionRefreshPanelsExecute },
        { actTurnOnWireless, &TfrmManageCon::actTurnOnWirelessExecute },
        { actTurnOffWireless, &TfrmManageCon::actTurnOffWirelessExecute },
        { ActionReplacePanel, &TfrmManageCon::ActionReplacePanelExecute },
        { ActionCheck4HubFirmware, &TfrmManageCon::ActionCheck4HubFirmwareExecute },
        { ActionShowCurrentReaders, &TfrmManageCon::ActionShowCurrentReadersExecute },
        { ActionRefreshReaderList, &TfrmManageCon::ActionRefreshReaderListExecute },
        { ActionAddSelectedReader, &TfrmManageCon::ActionAddSelectedReaderExecute },
        { ActionAddAllReaders, &TfrmManageCon::ActionAddAllReadersExecute },
        { ActionRemoveSelectedReader, &TfrmManageCon::ActionRemoveSelectedReaderExecute },
        { ActionRemoveAllReaders, &TfrmManageCon::ActionRemoveAllReadersExecute },
    };
    // Toolbar buttons, menu entries and direct triggers all go through the isEnabled check. A
    // disabled action therefore does nothing even if it is triggered in code.
    for (const auto& [action, handler] : handlers) {
        // A command runs only while it is enabled, whichever way it is reached.
        connect(action, &QAction::triggered, this, [this, action, handler] {
            if (action->isEnabled())
                (this->*handler)();
        });
        // Only "Refresh Panel List" starts enabled. UpdatePanelActions and UpdateReaderActions
        // enable the others once a node or row is selected.
        if (action != ActionRefreshPanels)
            action->setEnabled(false);
    }
}

void TfrmManageCon::BuildLayout()
{
    auto* column = new QVBoxLayout(this);

    tbPanels = new QToolBar(this);
    tbPanels->setObjectName("tbPanels");
    tbPanels->addActions({ ActionRefreshPanels, actTurnOnWireless, actTurnOffWireless, ActionReplacePanel,
        ActionCheck4HubFirmware, ActionShowCurrentReaders, ActionRefreshReaderList });
    // Replace and the hub firmware are reached through the tree's pop-up menu only.
    tbPanels->widgetForAction(ActionReplacePanel)->setVisible(false);
    // Hiding the toolbar buttons leaves the actions themselves in pmPanels, so the pop-up menu
    // still offers them.
    tbPanels->widgetForAction(ActionCheck4HubFirmware)->setVisible(false);
    tbReaders = new QToolBar(this);
    tbReaders->setObjectName("tbReaders");
    tbReaders->addActions(
        { ActionAddSelectedReader, ActionAddAllReaders, ActionRemoveSelectedReader, ActionRemoveAllReaders });
    auto* bars = new QHBoxLayout;
    bars->addWidget(tbPanels);
    bars->addWidget(tbReaders);
    column->addLayout(bars);

    auto* splitter = new QSplitter(this);
    auto* left = new QWidget(splitter);
    auto* leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 0, 0, 0);
    lblConnected = new QLabel(" Connected Location: None", left);
    lblConnected->setObjectName("lblConnected");
    panelTreeView = new QTreeWidget(left);
    panelTreeView->setObjectName("panelTreeView");
    panelTreeView->setHeaderHidden(true);
    panelTreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The tree sorts by node text, so panels appear in alphabetical order rather than in the order
    // they answered. PanelNode and HubNode therefore match by text, never by position.
    panelTreeView->setSortingEnabled(true);
    panelTreeView->sortByColumn(0, Qt::AscendingOrder);
    panelTreeView->setMouseTracking(true);
    panelTreeView->setContextMenuPolicy(Qt::CustomContextMenu);
    panelTreeView->setAccessibleName("Panels");
    lblConnected->setBuddy(panelTreeView);
    leftColumn->addWidget(lblConnected);
    leftColumn->addWidget(panelTreeView);

    auto* right = new QWidget(splitter);
    auto* rightColumn = new QVBoxLayout(right);
    rightColumn->setContentsMargins(0, 0, 0, 0);
    lblReaderList = new QLabel(" Reader List: 0 Items", right);
    lblReaderList->setObjectName("lblReaderList");
    readerListView = new QTreeWidget(right);
    readerListView->setObjectName("readerListView");
    readerListView->setRootIsDecorated(false);
    readerListView->setHeaderLabels({ "Serial Number", "Status", "Signal Strength" });
    readerListView->setSortingEnabled(true);
    readerListView->sortByColumn(0, Qt::AscendingOrder);
    readerListView->setMouseTracking(true);
    readerListView->setContextMenuPolicy(Qt::CustomContextMenu);
    readerListView->setAccessibleName("Readers");
    lblReaderList->setBuddy(readerListView);
    rightColumn->addWidget(lblReaderList);
    rightColumn->addWidget(readerListView);
    column->addWidget(splitter, 1);

    pmPanels = new QMenu(this);
    pmPanels->setObjectName("pmPanels");
    pmPanels->addActions({ ActionRefreshPanels, actTurnOnWireless, actTurnOffWireless, ActionReplacePanel,
        ActionCheck4HubFirmware, ActionShowCurrentReaders, ActionRefreshReaderList });
    pmReaders = new QMenu(this);
    pmReaders->setObjectName("pmReaders");
    pmReaders->addActions(
        { ActionAddSelectedReader, ActionAddAllReaders, ActionRemoveSelectedReader, ActionRemoveAllReaders });

    auto* bottom = new QHBoxLayout;
    aniActivity = new QProgressBar(this);
    aniActivity->setObjectName("aniActivity");
    // A 0 to 0 range makes the bar show Qt's indeterminate busy animation. It stays hidden until
    // SetActivity(true).
    aniActivity->setRange(0, 0);
    aniActivity->setTextVisible(false);
    aniActivity->hide();
    CancelBtn = new QPushButton("Close", this);
    CancelBtn->setObjectName("CancelBtn");
    bottom->addWidget(aniActivity);
    bottom->addStretch();
    bottom->addWidget(CancelBtn);
    column->addLayout(bottom);
    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName("StatusBar");
    StatusBar->setSizeGripEnabled(false);
    column->addWidget(StatusBar);

    connect(CancelBtn, &QPushButton::clicked, this, &TfrmManageCon::CancelBtnClick);
    // Both of these tree signals re-derive the enabled actions. itemPressed covers pressing the
    // node that is already current, which emits no currentItemChanged.
    connect(panelTreeView, &QTreeWidget::currentItemChanged, this, [this] {
        UpdatePanelActions();
        UpdateReaderActions();
    });
    connect(panelTreeView, &QTreeWidget::itemPressed, this, [this] {
        UpdatePanelActions();
        UpdateReaderActions();
    });
    connect(panelTreeView, &QTreeWidget::itemDoubleClicked, this, &TfrmManageCon::panelTreeViewDblClick);
    connect(panelTreeView, &QTreeWidget::itemEntered, this, &TfrmManageCon::ShowPanelHover);
    // The actions are updated just before the menu pops up, so its enabled entries match the
    // current node at that moment.
    connect(panelTreeView, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        UpdatePanelActions();
        pmPanels->popup(panelTreeView->viewport()->mapToGlobal(at));
    });
    // A new reader row changes only the reader actions; the panel actions stay as the tree left
    // them.
    connect(readerListView, &QTreeWidget::currentItemChanged, this, &TfrmManageCon::UpdateReaderActions);
    connect(readerListView, &QTreeWidget::itemEntered, this, &TfrmManageCon::ShowReaderHover);
    connect(readerListView, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        UpdateReaderActions();
        pmReaders->popup(readerListView->viewport()->mapToGlobal(at));
    });
    resize(720, 460);
}

int TfrmManageCon::Execute()
{
    // A zero-delay single shot runs FormShow from inside the modal loop that exec() starts. The
    // dialog is then visible when FormShow's message boxes and panel refresh run.
    QTimer::singleShot(0, this, [this] { FormShow(); });
    return exec();
}

void TfrmManageCon::FormShow()
{
    // Cleared on every opening so that FormClose runs again and the waits in SetWireless are not
    // ended at once.
    closing_ = false;
    ReplyWait wait;
    // The dialog receives these two reports and the acknowledgements of these two requests on its
    // port. The registration lives in replies_ until FormClose closes it.
    wait.MessageTypes = { MessageType::WirelessReport, MessageType::PanelConfigReport };
    wait.AckTypes = { MessageType::RequestWirelessReaders, MessageType::SetWirelessConfig };
    wait.Port = Port;
    wait.HoldsLine = true;
    if (links_.Replies)
        replies_ = links_.Replies->Register(
            ReplyDialog::WirelessReaders, wait,
            [this](const std::uint8_t* m) {
                // Byte 3 holds the message type. Only the two registered types arrive, so anything
                // other than the panel configuration report is the wireless report.
                if (m[3] == MessageType::PanelConfigReport)
                    ShowPanelConfigReport(m);
                else
                    ShowWirelessReport(m);
            },
            [this](const std::uint8_t* m) { HandleAck(m); });

    // Clears counters and flags left over from an earlier opening of the same dialog object.
    SetActivity(false);
    ReadersAdded = ReaderListWanted = PanelReadersWanted = ScanStarted = false;
    PanelCount = ActiveCount = ReadyCount = 0;
    ClearReaderList();

    const SiteKeyRead key = ReadOrCreateSiteKey(links_.DatabaseFolder);
    SiteKey = key.Key;
    // A key of 0 means no key could be stored. The dialog still opens and lists panels, but
    // SendModify and SetWireless refuse every command while SiteKey is 0.
    if (SiteKey == 0)
        vcl::MessageDlg("The site key could not be stored in " + SiteKeyFile(links_.DatabaseFolder)
                + ". Wireless readers cannot be provisioned.",
            vcl::MsgKind::Error, vcl::mbOK, this);

    const QString location = ConnectedLocationName();
    // An empty location name is shown as "None".
    lblConnected->setText(" Connected Location: " + (location.isEmpty() ? QStringLiteral("None") : location));
    // Starts the panel discovery as soon as the dialog appears.
    ActionRefreshPanelsExecute();
}

void TfrmManageCon::CancelBtnClick()
{
    // Clears the busy cursor before close() leads through closeEvent to FormClose.
    SetBusy(false);
    close();
}

void TfrmManageCon::closeEvent(QCloseEvent* event)
{
    // One close can pass through both closeEvent and done (Escape, Close, the title bar button).
    // FormClose's guard makes the second call do nothing.
    FormClose();
    QDialog::closeEvent(event);
}

void TfrmManageCon::done(int result)
{
    FormClose();
    QDialog::done(result);
}

void TfrmManageCon::FormClose()
{
    // Repeat calls during the same opening return here, so the timers stop and the readers
    // question is asked only once.
    if (closing_)
        return;
    // Ends every wait: the scan, the reader list and an acknowledgement wait still running.
    closing_ = true;
    // Stops every pending scan, list, refresh and outcome timer, so no callback touches the dialog
    // after it has closed.
    for (vcl::TTimer* timer : { tmrGetPnlReaders, tmrGetPanels, tmrStartRefresh, tmrPostMessage })
        timer->SetEnabled(false);
    SetActivity(false);
    aniActivity->setEnabled(false);
    SetBusy(false);
    // ReadersAdded is set after a provision-one, a provision-all or a panel replacement. Yes
    // starts StartReaderSearchForGroup, No starts StartFindReadersForGroup, and Cancel starts
    // neither.
    if (ReadersAdded && links_.Explorer) {
        const int answer = vcl::MessageDlg("Adding new wireless readers to TALVEX.\n\r"
                + LoadLangString(MoreThan20ReadersText),
            vcl::MsgKind::Confirmation, vcl::mbYesNoCancel, this);
        if (answer == vcl::mrYes)
            links_.Explorer->StartReaderSearchForGroup(GroupName);
        else if (answer == vcl::mrNo)
            links_.Explorer->StartFindReadersForGroup(GroupName);
    }
    // After this, no more reports or acknowledgements reach the dialog's handlers.
    replies_.Close();
}

// ---- Enabling ----

void TfrmManageCon::UpdatePanelActions()
{
    // The reader actions are first switched off on every tree change. On a tree selection,
    // UpdateReaderActions runs right after this method and re-derives them from the counts and the
    // current list row.
    for (QAction* action :
        { ActionAddSelectedReader, ActionAddAllReaders, ActionRemoveSelectedReader, ActionRemoveAllReaders })
        action->setEnabled(false);
    QTreeWidgetItem* node = panelTreeView->currentItem();
    // With no current node, the panel actions keep whatever state they had.
    if (!node)
        return;
    const int image = ExplorerNodeKind(node);
    // On a hub node, the reader-list actions need the hub's parent panel to show WirelessOnState.
    // For example, under a panel with wireless off both stay disabled and SelectedHubSerial keeps
    // its earlier value.
    if (image == HubImage) {
        ActionCheck4HubFirmware->setEnabled(true);
        for (QAction* action : { ActionReplacePanel, actTurnOnWireless, actTurnOffWireless })
            action->setEnabled(false);
        const bool on = node->parent() && NodeStateImage(node->parent()) == WirelessOnState;
        ActionShowCurrentReaders->setEnabled(on);
        ActionRefreshReaderList->setEnabled(on);
        if (on)
            SelectedHubSerial = node->text(0);
    } else if (image == PanelImage) {
        for (QAction* action : { ActionCheck4HubFirmware, ActionShowCurrentReaders, ActionRefreshReaderList })
            action->setEnabled(false);
        // On a panel node, wireless on enables Replace and Turn Off and disables Turn On. Wireless
        // off gives the reverse and also disables Replace.
        const bool on = NodeStateImage(node) == WirelessOnState;
        ActionReplacePanel->setEnabled(on);
        actTurnOffWireless->setEnabled(on);
        actTurnOnWireless->setEnabled(!on);
    } else if (image == GroupImage) {
        for (QAction* action : { ActionReplacePanel, actTurnOnWireless, actTurnOffWireless, ActionCheck4HubFirmware,
                 ActionShowCurrentReaders, ActionRefreshReaderList })
            action->setEnabled(false);
    }
}

void TfrmManageCon::UpdateReaderActions()
{
    // The "all" actions depend only on the counts, not on the selection. For example, ReadyCount 2
    // enables Add all even with no row selected.
    ActionAddAllReaders->setEnabled(ReadyCount > 0);
    ActionRemoveAllReaders->setEnabled(ActiveCount > 0);
    QTreeWidgetItem* row = readerListView->currentItem();
    if (!row)
        return;
    const int state = NodeStateImage(row);
    const bool reader = ExplorerNodeKind(row) == ReaderImage;
    // A reader in NotReadyState (provisioned to another panel) enables neither single-reader
    // action.
    ActionRemoveSelectedReader->setEnabled(reader && state == ActiveState);
    ActionAddSelectedReader->setEnabled(reader && state == ReadyState);
}

// ---- Hover texts ----

void TfrmManageCon::ShowPanelHover(QTreeWidgetItem* node)
{
    if (!node)
        return;
    // The node's data value means something different for each kind: hub flags, the panel's reader
    // total, or the reader's model number.
    const int data = NodeDataValue(node);
    switch (ExplorerNodeKind(node)) {
    case HubImage:
        // Bit 0x80 of the hub's data marks it as provisioned. For example, 0x85 reads as
        // provisioned and 0x05 as un-provisioned.
        SetStatus(data & 0x80 ? "QV-NEX: Provisioned" : "QV-NEX: Un-provisioned");
        return;
    case PanelImage:
        SetStatus(QString(NodeStateImage(node) == WirelessOnState ? "Zelt.16: Wireless ON/Enabled"
                                                                   : "Zelt.16: Wireless OFF/Disabled")
            + ", total readers: " + QString::number(data));
        return;
    case GroupImage:
        SetStatus(QString());
        return;
    case ReaderImage: {
        // Model numbers shown as texts. A model not in this table leaves the status bar unchanged.
        // Model 14 is the one HandleCommandResult gives newly provisioned readers.
        static const std::pair<int, const char*> models[] = { { 6, "Wired reader: Tovel8" },
            { 8, "Wired reader: LM-VG" }, { 9, "Wired reader: LM-QTS" }, { 11, "Wired reader: QV-TWL" },
            { 13, "Wired reader: TovelX" }, { 14, "Wireless reader: TovelX-R" } };
        for (const auto& [model, text] : models)
            if (model == data)
                SetStatus(text);
        return;
    }
    default:
        return;
    }
}

void TfrmManageCon::ShowReaderHover(QTreeWidgetItem* row)
{
    if (!row)
        return;
    // Column 2 holds the signal strength text that the list shows.
    const QString signal = row->text(2);
    QString hint, status;
    // Any other state leaves both texts empty, which clears both the list's tooltip and the status
    // bar.
    switch (NodeStateImage(row)) {
    case ActiveState:
        hint = "Provisioned: YES - Signal Strength: " + signal;
        status = "Wireless reader: provisioned, signal strength: " + signal;
        break;
    case ReadyState:
        hint = "Provisioned: NO - Signal Strength: " + signal;
        status = "Wireless reader: un-provisioned, signal strength: " + signal;
        break;
    case NotReadyState:
        hint = "Provisioned: N/A - Signal Strength: " + signal;
        status = "Wireless provisioned to another panel, signal strength: " + signal;
        break;
    default:
        break;
    }
    readerListView->setToolTip(hint);
    SetStatus(status);
}

// ---- Helpers ----

void TfrmManageCon::SetStatus(const QString& text)
{
    StatusBar->showMessage(text);
}

void TfrmManageCon::SetBusy(bool busy)
{
    // Acting only on a change pairs each setOverrideCursor with exactly one restoreOverrideCursor.
    // Qt stacks override cursors, so repeated SetBusy(true) calls would otherwise need as many
    // restores.
    if (busy == busy_)
        return;
    busy_ = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::BusyCursor);
    else
        QApplication::restoreOverrideCursor();
}

void TfrmManageCon::SetActivity(bool running)
{
    aniActivity->setVisible(running);
}

int TfrmManageCon::Run(QDialog& dialog)
{
    // An Exec function in the links replaces exec() for running the previous-serial dialog.
    return links_.Exec ? links_.Exec(dialog) : dialog.exec();
}

PanelEntry* TfrmManageCon::PanelRow(const QString& panelSerial)
{
    // Searches only the first PanelCount entries and returns the first match, or nullptr when the
    // serial is not listed.
    for (int i = 0; i < PanelCount; ++i)
        if (Panels[i].PanelSerial == panelSerial)
            return &Panels[i];
    return nullptr;
}

PanelEntry* TfrmManageCon::HubRow(const QString& hubSerial)
{
    // Same first-match search as PanelRow, but on the hub serial.
    for (int i = 0; i < PanelCount; ++i)
        if (Panels[i].HubSerial == hubSerial)
            return &Panels[i];
    return nullptr;
}

QTreeWidgetItem* TfrmManageCon::PanelNode(const QString& serial) const
{
    // Panels are the children of the tree's first top-level node, and only that level is searched.
    QTreeWidgetItem* root = panelTreeView->topLevelItem(0);
    for (int i = 0; root && i < root->childCount(); ++i)
        if (root->child(i)->text(0) == serial)
            return root->child(i);
    return nullptr;
}

QTreeWidgetItem* TfrmManageCon::HubNode(const QString& serial) const
{
    // Hubs are searched one level deeper, among the children of each panel, and only nodes of hub
    // kind match.
    QTreeWidgetItem* root = panelTreeView->topLevelItem(0);
    for (int p = 0; root && p < root->childCount(); ++p)
        for (int h = 0; h < root->child(p)->childCount(); ++h) {
            QTreeWidgetItem* hub = root->child(p)->child(h);
            if (ExplorerNodeKind(hub) == HubImage && hub->text(0) == serial)
                return hub;
        }
    return nullptr;
}

QTreeWidgetItem* TfrmManageCon::AddTreeNode(QTreeWidgetItem* parent, const QString& text, int image, int state, int data)
{
    QTreeWidgetItem* node = AddSiteNode(parent, text, image, state, data);
    // Clearing the editable flag keeps node texts fixed, because the lookups and commands use the
    // texts as serial numbers.
    node->setFlags(node->flags() & ~Qt::ItemIsEditable);
    return node;
}

// The selected panel node, or the panel of a selected hub node.
QTreeWidgetItem* TfrmManageCon::SelectedPanelNode() const
{
    QTreeWidgetItem* node = panelTreeView->currentItem();
    // For example, a selected hub yields its parent panel, while a selected group or reader yields
    // nullptr.
    if (node && ExplorerNodeKind(node) == HubImage)
        node = node->parent();
    return node && ExplorerNodeKind(node) == PanelImage ? node : nullptr;
}
