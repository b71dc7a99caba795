// Builds the main window's controls: menus, tool bars, panes and status bar. The captions set here are
// the design's English ones; the constructor then replaces them by the operator's language.
#include "mainwin/Launcher.h"
#include "mainwin/MainForm.h"
#include "widgets/Navigator.h"
#include "platform/vcl/Timer.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QPlainTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Builds menus from (name, design caption) pairs.
class MenuBuilder {
public:
    explicit MenuBuilder(QWidget* owner)
        : owner_(owner)
    {
    }

    QMenu* Popup(const QString& name)
    {
        auto* menu = new QMenu(owner_);
        menu->setObjectName(name);
        menu->menuAction()->setObjectName(name);
        return menu;
    }
    QMenu* Sub(QMenu* parent, const QString& name, const QString& caption)
    {
        QMenu* menu = Popup(name);
        menu->setTitle(caption);
        parent->addMenu(menu);
        return menu;
    }
    QMenu* Top(QMenuBar* bar, const QString& name, const QString& caption)
    {
        QMenu* menu = Popup(name);
        menu->setTitle(caption);
        bar->addMenu(menu);
        return menu;
    }
    QAction* Item(QMenu* menu, const QString& name, const QString& caption, bool checkable = false)
    {
        auto* action = new QAction(caption, owner_);
        action->setObjectName(name);
        action->setCheckable(checkable);
        menu->addAction(action);
        return action;
    }
    QAction* Check(QMenu* menu, const QString& name, const QString& caption, bool checked)
    {
        QAction* action = Item(menu, name, caption, true);
        action->setChecked(checked);
        return action;
    }

private:
    QWidget* owner_;
};

QToolButton* AddButton(QToolBar* bar, const QString& name, const QString& caption, const QString& hint = {})
{
    auto* button = new QToolButton(bar);
    button->setObjectName(name);
    button->setText(caption);
    button->setToolTip(hint);
    button->setToolButtonStyle(caption.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
    QAction* action = bar->addWidget(button);
    button->setProperty("toolBarAction", QVariant::fromValue<QObject*>(action));
    return button;
}

QToolBar* NewToolBar(const QString& name, QWidget* parent)
{
    auto* bar = new QToolBar(parent);
    bar->setObjectName(name);
    bar->setMovable(false);
    bar->setIconSize(QSize(16, 16));
    return bar;
}

QTableView* NewGrid(const QString& name, QWidget* parent)
{
    auto* grid = new QTableView(parent);
    grid->setObjectName(name);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->verticalHeader()->hide();
    return grid;
}

QLabel* NewPane(const QString& name, QWidget* parent, const QString& text = {})
{
    auto* pane = new QLabel(text, parent);
    pane->setObjectName(name);
    return pane;
}

QWidget* NewPage(QTabWidget* pages, const QString& name, const QString& caption)
{
    auto* page = new QWidget(pages);
    page->setObjectName(name);
    pages->addTab(page, caption);
    return page;
}

QVBoxLayout* Column(QWidget* widget)
{
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

} // namespace

void SetToolButtonVisible(QToolButton* button, bool visible)
{
    if (auto* action = qobject_cast<QAction*>(button->property("toolBarAction").value<QObject*>()))
        action->setVisible(visible);
    else
        button->setVisible(visible);
}

bool ToolButtonVisible(const QToolButton* button)
{
    if (auto* action = qobject_cast<QAction*>(button->property("toolBarAction").value<QObject*>()))
        return action->isVisible();
    return !button->isHidden();
}

void TQVMainForm::BuildMenus()
{
    MenuBuilder m(this);
    QMenuBar* bar = menuBar();
    bar->setObjectName("MainMenu1");

    QMenu* file = m.Top(bar, "File1", "&File");
    m.Item(file, "SystemBackup1", "System &Backup...");
    m.Item(file, "SystemRestore1", "System Res&tore...");
    m.Item(file, "ImportData1", "Import Data...");
    file->addSeparator();
    QMenu* view = m.Sub(file, "View2", "&View");
    auto* styles = new QActionGroup(this);
    styles->addAction(m.Item(view, "LargeIcons2", "&Large Icons", true));
    styles->addAction(m.Item(view, "SmallIcons2", "S&mall Icons", true));
    styles->addAction(m.Check(view, "Details1", "&Details", true));
    view->addSeparator();
    m.Check(view, "Toolbars1", "&Toolbars", true);
    m.Check(view, "StatusBars1", "Status &Bars", true);
    view->addSeparator();
    m.Check(view, "TransactionsViewMenu", "Transactions", true);
    m.Check(view, "NetworkMessagesMenu", "Network Messages", false);
    m.Item(file, "Print1", "&Print");
    file->addSeparator();
    QMenu* operators = m.Sub(file, "Operator1", "Operator");
    m.Item(operators, "NewOperator1", "Add...");
    m.Item(operators, "RemoveOperator1", "Remove...");
    m.Item(operators, "ChangePassword1", "Change Password...");
    m.Item(operators, "ViewActivityLog1", "View Activity Log...");
    m.Item(file, "Preferences1", "Preferences...");
    m.Item(file, "ManageConnections1", "Manage Remote Connections...");
    m.Item(file, "testRestAPI", "Test REST API")->setVisible(false);
    file->addSeparator();
    m.Item(file, "Exit1", "E&xit");

    QMenu* explorer = m.Top(bar, "View1", "E&xplorer");
    QMenu* newItems = m.Sub(explorer, "New1", "&New");
    m.Item(newItems, "Location1", "&Location");
    m.Item(newItems, "NewConnection1", "Connection Group");
    m.Item(newItems, "UserGroup1", "&Access Group");
    m.Item(newItems, "Reader1", "&Reader(s)");
    m.Item(explorer, "Delete1", "&Delete");
    m.Item(explorer, "Edit", "&Properties");
    explorer->addSeparator();
    m.Item(explorer, "Connect1", "&Connect");
    m.Item(explorer, "Disconnect1", "Disconnect");
    explorer->addSeparator();
    QMenu* send = m.Sub(explorer, "explorerSend", "Send");
    m.Item(send, "SendUsers1", "Users");
    m.Item(send, "SendTimeZones1", "Send Time Zones");
    m.Item(explorer, "Backup1", "&Backup");
    m.Item(explorer, "Restore1", "R&estore");
    m.Item(explorer, "FindRdrs1", "Quick Find");
    m.Item(explorer, "DoorControl1", "Door Control");
    QMenu* forgive = m.Sub(explorer, "Forgive1", "&Forgive");
    m.Item(forgive, "All1", "All");
    QMenu* forgiveUser = m.Sub(forgive, "User1", "User");
    m.Item(forgiveUser, "SelectedUsers1", "Selected User(s)");
    m.Item(forgiveUser, "Range1", "Range");
    explorer->addSeparator();
    m.Item(explorer, "RefreshDisplay1", "Refresh display");
    m.Item(explorer, "PackDatabase1", "Pac&k Database");

    QMenu* users = m.Top(bar, "Tags1", "Use&rs");
    QMenu* add = m.Sub(users, "Add1", "Add");
    m.Item(add, "SingleUser1", "Single User");
    m.Item(add, "Range5", "Range");
    QMenu* modify = m.Sub(users, "Modify1", "Modify");
    m.Item(modify, "SelectedUsers3", "Selected User(s)");
    m.Item(modify, "Range8", "Range");
    QMenu* voidUsers = m.Sub(users, "Void1", "Void");
    m.Item(voidUsers, "SeletedUsers1", "Selected User(s)");
    m.Item(voidUsers, "Range7", "Range");
    QMenu* deleteUsers = m.Sub(users, "Delete3", "Delete");
    m.Item(deleteUsers, "SeletedUsers2", "Selected User(s)");
    m.Item(deleteUsers, "Range6", "Range");
    QMenu* forgiveUsers = m.Sub(users, "Forgive3", "&Forgive");
    m.Item(forgiveUsers, "forgiveApbSelectedUsers1", "Selected User(s)");
    m.Item(forgiveUsers, "forgiveApbRange1", "Range");
    users->addSeparator();
    m.Item(users, "Edit3", "&Properties");
    m.Item(users, "Find1", "Find");
    QMenu* sort = m.Sub(users, "Sort1", "&Sort");
    auto* sortGroup = new QActionGroup(this);
    for (const char* name : { "ByName1", "ByFirstName1", "ByCard1", "ByAccessGroup1", "ByInOut1" })
        sortGroup->addAction(m.Item(sort, name, QString(), true));
    QMenu* columns = m.Sub(users, "ViewColumns1", "View Columns");
    for (int c = 0; c < UserViewColumnCount; ++c)
        m.Check(columns, UserViewColumnName(c) + "1", UserViewColumnName(c).mid(7), true);
    m.Item(columns, "ViewColShowAll1", "Show All");
    m.Item(users, "WhosIn1", "Filter Users");
    m.Item(users, "RefreshINOUT1", "Refresh IN/OUT");
    m.Item(users, "UserTransactions1", "User Transactions");
    users->addSeparator();
    m.Item(users, "SendUsersFull1", "Send Users (Full)");
    m.Item(users, "SendUsersChanges1", "Send Users (Changes)");
    users->addSeparator();
    m.Item(users, "UserReport1", "User Report");
    m.Item(users, "UserDetailReport1", "User Detail Report");
    QMenu* badge = m.Sub(users, "Badge1", "Badge");
    m.Item(badge, "BadgeSelectedUsers", "Selected User(s)");
    m.Item(badge, "BadgeRange", "Range");
    m.Item(users, "BadgeTemplates1", "Badge Templates...");
    m.Item(users, "PackUserDatabase", "Pac&k Database");

    QMenu* trans = m.Top(bar, "Transactions1", "Transactions");
    m.Item(trans, "Erase1", "&Erase");
    m.Item(trans, "Filter1", "Fi&lter...");
    m.Item(trans, "Colors1", "&Colors...");
    QMenu* archive = m.Sub(trans, "Archive1", "&Archive");
    m.Item(archive, "ArcNewAppend1", "New/Append...");
    m.Item(archive, "ArcDelete1", "Delete...");
    m.Item(trans, "ZoomIn1", "Zoom In");
    m.Item(trans, "EditTrans", "Edit...");
    QMenu* video = m.Sub(trans, "MenuVideo1", "Video");
    video->menuAction()->setVisible(false);
    m.Item(video, "ShowAllClipsfromSelectedTransaction1", "Show All Clips from Selected Transaction");
    m.Item(video, "DownloadVideoClip1", "Download Clip");
    m.Item(video, "Reviewvideoclip1", "Show Clip");
    m.Check(video, "menuAspect43", "4:3", true);
    m.Check(video, "menuAspect169", "16:9", false);

    QMenu* help = m.Top(bar, "Help1", "Help");
    m.Item(help, "Contents1", "&Contents");
    m.Item(help, "Dealer1", "Dealer Info...");
    m.Item(help, "About1", "&About...");

    // Pop-up menus.
    QMenu* expl = m.Popup("ExplPopupMenu");
    QMenu* newPopup = m.Sub(expl, "New2", "&New");
    m.Item(newPopup, "Location2", "&Location");
    m.Item(newPopup, "NewConnection2", "Connection Group");
    m.Item(newPopup, "Group2", "Reader &Group");
    m.Item(newPopup, "UserGroup2", "&Access Group");
    m.Item(newPopup, "Reader2", "&Reader(s)");
    QMenu* sendPopup = m.Sub(expl, "ExplorerSend1", "Send");
    m.Item(sendPopup, "SendUsers2", "Users");
    m.Item(expl, "Backup2", "&Backup");
    m.Item(expl, "Restore2", "R&estore");
    m.Item(expl, "FindRdrs2", "Quick Find");
    m.Item(expl, "DoorControl2", "Door Control");
    QMenu* forgivePopup = m.Sub(expl, "Forgive2", "&Forgive");
    m.Item(forgivePopup, "All2", "All");
    QMenu* forgiveUserPopup = m.Sub(forgivePopup, "User2", "User");
    m.Item(forgiveUserPopup, "SelectedUsers2", "Selected User(s)");
    m.Item(forgiveUserPopup, "Range2", "Range");
    m.Item(expl, "RefreshDisplay2", "Refresh display");
    m.Item(expl, "Print2", "&Print");

    QMenu* usersPopup = m.Popup("UsersPopupMenu1");
    QMenu* addPopup = m.Sub(usersPopup, "Add2", "Add");
    m.Item(addPopup, "SingleUser2", "Single User");
    m.Item(addPopup, "Range3", "Range");
    QMenu* modifyPopup = m.Sub(usersPopup, "Modify2", "Modify");
    m.Item(modifyPopup, "Range4", "Range");
    QMenu* voidPopup = m.Sub(usersPopup, "Void2", "Void");
    m.Item(voidPopup, "UserRange1", "Range");
    QMenu* deletePopup = m.Sub(usersPopup, "Delete4", "Delete");
    m.Item(deletePopup, "SeletedUsers3", "Selected User(s)");
    m.Item(deletePopup, "Range9", "Range");
    QMenu* forgiveApb = m.Sub(usersPopup, "forgiveAPB", "&Forgive");
    m.Item(forgiveApb, "forgiveAPBSelectedUsers", "Selected User(s)");
    m.Item(forgiveApb, "forgiveAPBRange", "Range");
    m.Item(usersPopup, "Find2", "Find");
    QMenu* sortPopup = m.Sub(usersPopup, "Sort2", "&Sort");
    auto* sortPopupGroup = new QActionGroup(this);
    for (const char* name : { "ByName2", "ByFirstName2", "ByCard2", "ByAccessGroup2", "ByInOut2" })
        sortPopupGroup->addAction(m.Item(sortPopup, name, QString(), true));
    QMenu* columnsPopup = m.Sub(usersPopup, "ViewColumns", "View Columns");
    for (int c = 0; c < UserViewColumnCount; ++c)
        m.Check(columnsPopup, UserViewColumnName(c), UserViewColumnName(c).mid(7), true);
    m.Item(columnsPopup, "ViewColShowAll", "Show All");
    m.Item(usersPopup, "WhosIn2", "Filter Users");
    m.Item(usersPopup, "RefreshINOUT2", "Refresh IN/OUT");
    m.Item(usersPopup, "UserTransactions2", "User Transactions");
    m.Item(usersPopup, "UserReport2", "User Report");
    m.Item(usersPopup, "UserDetailReport2", "User Detail Report");
    QMenu* badgesPopup = m.Sub(usersPopup, "Badges2", "Badge");
    m.Item(badgesPopup, "BadgeSelectedUsers4", "Selected User(s)");
    m.Item(badgesPopup, "BadgeRange2", "Range");
    m.Item(usersPopup, "BadgeTemplates2", "Badge Templates...");
    m.Item(usersPopup, "PackUserDatabase1", "Pac&k Database");

    QMenu* printUsers = m.Popup("PopupPrintUsers");
    m.Item(printUsers, "UserReport3", "User Report");
    m.Item(printUsers, "UserDetailReport3", "User Detail Report");
    QMenu* badgesPrint = m.Sub(printUsers, "Badges1", "Badge");
    m.Item(badgesPrint, "BadgeSelectedUsers5", "Selected User(s)");
    m.Item(badgesPrint, "BadgeRange11", "Range");

    QMenu* transPopup = m.Popup("TransPopupMenu1");
    m.Item(transPopup, "Erase2", "&Erase");
    m.Item(transPopup, "Filter2", "Fi&lter...");
    m.Item(transPopup, "Colors2", "&Colors...");
    QMenu* archivePopup = m.Sub(transPopup, "Archive2", "&Archive");
    m.Item(archivePopup, "ArcNewAppend2", "New/Append...");
    m.Item(archivePopup, "ArcDelete2", "Delete...");
    m.Item(transPopup, "ZoomIn2", "Zoom In");
    m.Item(transPopup, "EditTrans2", "Edit...");
    m.Item(transPopup, "TransPackDatabase2", "Pac&k Database");
    QMenu* videoPopup = m.Sub(transPopup, "popupVideo2", "Video");
    videoPopup->menuAction()->setVisible(false);
    m.Item(videoPopup, "ShowAllClipsfromSelectedTransaction2", "Show All Clips from Selected Transaction");
    m.Item(videoPopup, "DownloadVideoClip2", "Download Clip");
    m.Item(videoPopup, "Reviewvideoclip2", "Show Clip");

    QMenu* liveView = m.Popup("PopupTransView");
    QMenu* liveVideo = m.Sub(liveView, "PopUpVideo", "Video");
    liveVideo->menuAction()->setVisible(false);
    m.Item(liveVideo, "ShowAllVideoClipsStartingfromSelectedTransaction1", "Show All Clips from Selected Transaction");
    m.Item(liveVideo, "DownloadVideoClip3", "Download Clip");
    m.Item(liveVideo, "ShowVideoClip1", "Show Clip");
    m.Check(liveView, "ShowUserPicture1", "Show User Picture", true);
    m.Item(liveView, "CloseTransactionView1", "Close View");

    QMenu* debug = m.Popup("PopupDebug");
    m.Item(debug, "Clear1", "Clear All");
    m.Item(debug, "CloseNetworkMessageView1", "Close View");
}

void TQVMainForm::BuildToolBars()
{
    MainToolBar = NewToolBar("MainToolBar", this);
    addToolBar(Qt::TopToolBarArea, MainToolBar);
    AddButton(MainToolBar, "btnConnect", "Connect");
    AddButton(MainToolBar, "btnDisconnect", "Disconnect");
    MainToolBar->addSeparator();
    AddButton(MainToolBar, "btnUp1Level", QString())->setIcon(style()->standardIcon(QStyle::SP_FileDialogToParent));
    AddButton(MainToolBar, "LargeIconButton", QString())->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    AddButton(MainToolBar, "SmallIconButton", QString())->setIcon(style()->standardIcon(QStyle::SP_FileDialogListView));
    AddButton(MainToolBar, "ListButton", QString())->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    AddButton(MainToolBar, "btnPrint", QString())->setIcon(style()->standardIcon(QStyle::SP_FileIcon));
    MainToolBar->addSeparator();
    SetToolButtonVisible(AddButton(MainToolBar, "btnSendFull", "Send Users(Full)"), false);
    SetToolButtonVisible(AddButton(MainToolBar, "btnSendChanges", "Send Users(Changes)"), false);
    AddButton(MainToolBar, "btnDoorStatus", "Door Status");
    AddButton(MainToolBar, "btnLockdown", "Lockdown");
    auto* spacer = new QWidget(MainToolBar);
    spacer->setObjectName("RzSpacer20");
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    MainToolBar->addWidget(spacer);
    btnReminder = AddButton(MainToolBar, "btnReminder", QString());
    btnReminder->setIcon(style()->standardIcon(QStyle::SP_MessageBoxInformation));
    btnWarning = AddButton(MainToolBar, "btnWarning", QString());
    btnWarning->setIcon(style()->standardIcon(QStyle::SP_MessageBoxWarning));
    // Hidden until something waits. A tool bar shows its widgets through actions.
    SetToolButtonVisible(btnReminder, false);
    SetToolButtonVisible(btnWarning, false);
    connect(btnWarning, &QToolButton::clicked, this, [this] { btnWarningClick(); });
    connect(btnReminder, &QToolButton::clicked, this, [this] { btnReminderClick(); });
}

void TQVMainForm::BuildPanes()
{
    auto* central = new QWidget(this);
    central->setObjectName("pnlMain");
    setCentralWidget(central);
    BottomSplitter = new QSplitter(Qt::Vertical, central);
    BottomSplitter->setObjectName("RzSplitterDebug");
    Column(central)->addWidget(BottomSplitter);

    // Site tree beside the contents pages.
    MainSplitter = new QSplitter(Qt::Horizontal, BottomSplitter);
    MainSplitter->setObjectName("RzSplitter1");
    auto* treePanel = new QWidget(MainSplitter);
    treePanel->setObjectName("pnlTreeView");
    QVBoxLayout* treeColumn = Column(treePanel);
    RzLabelTreeViewCap = NewPane("RzLabelTreeViewCap", treePanel);
    treeColumn->addWidget(RzLabelTreeViewCap);
    QVTreeView = new QTreeWidget(treePanel);
    QVTreeView->setObjectName("QVTreeView");
    QVTreeView->setHeaderHidden(true);
    QVTreeView->setContextMenuPolicy(Qt::CustomContextMenu);
    treeColumn->addWidget(QVTreeView);

    auto* contents = new QWidget(MainSplitter);
    contents->setObjectName("pnlListView");
    QVBoxLayout* contentsColumn = Column(contents);
    RzLabelListViewCap = NewPane("RzLabelListViewCap", contents);
    contentsColumn->addWidget(RzLabelListViewCap);
    RzPageControl1 = new QTabWidget(contents);
    RzPageControl1->setObjectName("RzPageControl1");
    RzPageControl1->tabBar()->hide();
    contentsColumn->addWidget(RzPageControl1);
    MainSplitter->setSizes({ SavedSplitterPos, 700 });

    QWidget* listPage = NewPage(RzPageControl1, "TabSheetListView", "List View");
    QVListView = new QTreeWidget(listPage);
    QVListView->setObjectName("QVListView");
    QVListView->setRootIsDecorated(false);
    QVListView->setHeaderHidden(true);   // the explorer builds the columns of each view
    QVListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    QVListView->setContextMenuPolicy(Qt::CustomContextMenu);
    Column(listPage)->addWidget(QVListView);

    QWidget* transPage = NewPage(RzPageControl1, "TabSheetTransactions", "Transactions");
    QVBoxLayout* transColumn = Column(transPage);
    TransToolBar = NewToolBar("TransToolBar", transPage);
    AddButton(TransToolBar, "btnEraseTrans", QString())->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
    AddButton(TransToolBar, "btnFilter", "Filter");
    AddButton(TransToolBar, "btnColors", "Colors");
    AddButton(TransToolBar, "BitBtnZoomIn", "Zoom In");
    SetToolButtonVisible(AddButton(TransToolBar, "btnReviewClip", "Clip"), false);
    SetToolButtonVisible(AddButton(TransToolBar, "RzBtnDownloadVidClip", "Download"), false);
    SetToolButtonVisible(AddButton(TransToolBar, "btnPlayManyClips", "Clips"), false);
    AddButton(TransToolBar, "ToolButton5", "User");
    cBoxTransSel = new QComboBox(TransToolBar);
    cBoxTransSel->setObjectName("cBoxTransSel");
    cBoxTransSel->setMinimumWidth(180);
    TransToolBar->addWidget(cBoxTransSel);
    DBNavigator1 = new TNavigator("DBNavigator1", TransToolBar);
    DBNavigator1->SetVisibleButtons({ TNavigator::nbFirst, TNavigator::nbPrior, TNavigator::nbNext, TNavigator::nbLast });
    TransToolBar->addWidget(DBNavigator1);
    transColumn->addWidget(TransToolBar);
    RzPageControlTrans = new QTabWidget(transPage);
    RzPageControlTrans->setObjectName("RzPageControlTrans");
    RzPageControlTrans->tabBar()->hide();
    QWidget* transMain = NewPage(RzPageControlTrans, "tsTransMain", "Transactions");
    Column(transMain)->addWidget(NewGrid("DBGrid1", transMain));
    QWidget* transDetail = NewPage(RzPageControlTrans, "tsTransDetail", "Transaction Detail");
    grpBxDetails = new QGroupBox("Details", transDetail);
    grpBxDetails->setObjectName("grpBxDetails");
    auto* details = new QVBoxLayout(grpBxDetails);
    for (const char* name : { "lblEventTime", "lblEventDate", "lblEventType", "lblEventUserName", "lblEventUserNumber",
             "lblEventReaderLocation" })
        details->addWidget(NewPane(name, grpBxDetails));
    Column(transDetail)->addWidget(grpBxDetails);
    transColumn->addWidget(RzPageControlTrans);

    QWidget* usersPage = NewPage(RzPageControl1, "TabSheetUsers", "Users");
    QVBoxLayout* usersColumn = Column(usersPage);
    UsersToolBar = NewToolBar("UsersToolBar", usersPage);
    QToolButton* printUsers = AddButton(UsersToolBar, "ToolButton6", "Print Users");
    printUsers->setMenu(Menu("PopupPrintUsers"));
    printUsers->setPopupMode(QToolButton::MenuButtonPopup);
    AddButton(UsersToolBar, "btnWhosIn", "Filter");
    AddButton(UsersToolBar, "btnUpldApb", "Refresh IN/OUT");
    AddButton(UsersToolBar, "btnVoid", "Void");
    AddButton(UsersToolBar, "BitBtnFind", "Find");
    AddButton(UsersToolBar, "btnUsersDelete", "Delete");
    RzUsersDBNavigator1 = new TNavigator("RzUsersDBNavigator1", UsersToolBar);
    RzUsersDBNavigator1->SetVisibleButtons({ TNavigator::nbFirst, TNavigator::nbPrior, TNavigator::nbNext,
        TNavigator::nbLast, TNavigator::nbInsert, TNavigator::nbRefresh });
    UsersToolBar->addWidget(RzUsersDBNavigator1);
    usersColumn->addWidget(UsersToolBar);
    usersColumn->addWidget(NewGrid("RzDBUsersGrid", usersPage));
    UsersStatusBar = new QStatusBar(usersPage);
    UsersStatusBar->setObjectName("UsersStatusBar");
    UsersStatusBar->setSizeGripEnabled(false);
    UsersStatusBar->addWidget(NewPane("RzUsersStatusPane1", UsersStatusBar));
    UsersStatusBar->addPermanentWidget(NewPane("RzSPLastSend", UsersStatusBar));
    usersColumn->addWidget(UsersStatusBar);

    QWidget* holidaysPage = NewPage(RzPageControl1, "TabSheetHolidays", "Holidays");
    QVBoxLayout* holidaysColumn = Column(holidaysPage);
    RzToolbar1 = NewToolBar("RzToolbar1", holidaysPage);
    RzDBHolidayNav = new TNavigator("RzDBHolidayNav", RzToolbar1);
    RzToolbar1->addWidget(RzDBHolidayNav);
    AddButton(RzToolbar1, "btnSendHolidays", "Send");
    holidaysColumn->addWidget(RzToolbar1);
    holidaysColumn->addWidget(NewGrid("DBGridHol", holidaysPage));

    NewPage(RzPageControl1, "TabSheetTimeDate", "Time Date");
    QWidget* videoPage = NewPage(RzPageControl1, "TabSheetVideo", "Video");
    auto* videoPanel = new QWidget(videoPage);
    videoPanel->setObjectName("RzPnlVideo");
    auto* videoFrame = new QWidget(videoPanel);
    videoFrame->setObjectName("pnlVideoFrame");
    Column(videoPanel)->addWidget(videoFrame);
    Column(videoPage)->addWidget(videoPanel);

    // The bottom pane: live transactions and network messages.
    DebugPanel = new QWidget(BottomSplitter);
    DebugPanel->setObjectName("DebugPanel");
    RzPageControl2 = new QTabWidget(DebugPanel);
    RzPageControl2->setObjectName("RzPageControl2");
    RzPageControl2->setTabPosition(QTabWidget::South);
    Column(DebugPanel)->addWidget(RzPageControl2);
    TSTrans = NewPage(RzPageControl2, "TSTrans", "Transactions");
    auto* transRow = new QHBoxLayout(TSTrans);
    transRow->setContentsMargins(0, 0, 0, 0);
    QTableView* liveGrid = NewGrid("RzTransViewDBGrid2", TSTrans);
    liveGrid->setToolTip("Use Home, Page Up, Page Down and End keys to navigate");
    transRow->addWidget(liveGrid, 1);
    auto* picture = new QGroupBox("User Picture", TSTrans);
    picture->setObjectName("pnlUserPicture");
    auto* image = NewPane("imgTransView", picture);
    image->setMinimumSize(96, 96);
    (new QVBoxLayout(picture))->addWidget(image);
    transRow->addWidget(picture);
    TSDebug = NewPage(RzPageControl2, "TSDebug", "Messages");
    auto* debugRow = new QHBoxLayout(TSDebug);
    debugRow->setContentsMargins(0, 0, 0, 0);
    RawDataMemo = new QPlainTextEdit(TSDebug);
    RawDataMemo->setObjectName("RawDataMemo");
    RawDataMemo->setReadOnly(true);
    QFont fixedPitch("Courier New");
    fixedPitch.setStyleHint(QFont::TypeWriter);
    RawDataMemo->setFont(fixedPitch);
    RawDataMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    RawDataMemo->setContextMenuPolicy(Qt::CustomContextMenu);
    debugRow->addWidget(RawDataMemo, 1);
    auto* lights = new QWidget(TSDebug);
    lights->setObjectName("pnlLights");
    QVBoxLayout* lightColumn = Column(lights);
    for (const char* name : { "pnlRx", "pnlTx" }) {
        QLabel* light = NewPane(name, lights, QString(name).mid(3));
        light->setAlignment(Qt::AlignCenter);
        light->setFrameShape(QFrame::Box);
        lightColumn->addWidget(light);
    }
    auto* clear = new QToolButton(lights);
    clear->setObjectName("btnClearDebug");
    clear->setText("Clear");
    lightColumn->addWidget(clear);
    lightColumn->addStretch();
    debugRow->addWidget(lights);
    BottomSplitter->setSizes({ 500, DebugHeight });

    RzLauncher1 = new TLauncher("RzLauncher1", this);
}

void TQVMainForm::BuildStatusBar()
{
    QVStatusBar = statusBar();
    QVStatusBar->setObjectName("QVStatusBar");
    RzStatusPane1 = NewPane("RzStatusPane1", QVStatusBar);
    RzStatusPane2 = NewPane("RzStatusPane2", QVStatusBar);
    RzStatusPane3 = NewPane("RzStatusPane3", QVStatusBar);
    RzSPGeneral = NewPane("RzSPGeneral", QVStatusBar);
    jobProgress = new QProgressBar(QVStatusBar);
    jobProgress->setObjectName("jobProgress");
    jobProgress->setMaximumWidth(160);
    jobProgress->hide();
    RzGSConnect = NewPane("RzGSConnect", QVStatusBar);
    RzGSLogIn = NewPane("RzGSLogIn", QVStatusBar);
    RzVersionInfoStatus1 = NewPane("RzVersionInfoStatus1", QVStatusBar);
    QVStatusBar->addWidget(RzStatusPane1, 2);
    QVStatusBar->addWidget(RzStatusPane2, 2);
    QVStatusBar->addWidget(RzStatusPane3, 1);
    QVStatusBar->addWidget(RzSPGeneral, 1);
    QVStatusBar->addPermanentWidget(jobProgress);
    QVStatusBar->addPermanentWidget(RzGSConnect);
    QVStatusBar->addPermanentWidget(RzGSLogIn);
    QVStatusBar->addPermanentWidget(RzVersionInfoStatus1);
}

void TQVMainForm::BuildTimers()
{
    auto timer = [this](const char* name, int interval) {
        auto* t = new vcl::TTimer(this, interval, false);
        t->setObjectName(name);
        return t;
    };
    Timer1 = timer("Timer1", 40);
    tmrUpdateRdrState = timer("tmrUpdateRdrState", 500);
    tmrReconnect = timer("tmrReconnect", 1000);
    tmrDisconnect = timer("tmrDisconnect", 50);
    tmrConnectLast = timer("tmrConnectLast", 1000);
    tmrDebug = timer("tmrDebug", 250);
    tmrJobShow = timer("tmrJobShow", 200);
    tmrJobShow->SetOnTimer([this] { tmrJobShowTimer(); });
    videoSequenceTmr = timer("videoSequenceTmr", 500);
    tmrHIKDVRPlay = timer("tmrHIKDVRPlay", 1000);
}
