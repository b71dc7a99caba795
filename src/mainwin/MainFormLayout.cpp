// Builds the main window's controls: menus, tool bars, panes and status bar. The captions set here are
// the English ones; the constructor then replaces them by the operator's language.
#include "widgets/Launcher.h"
#include "mainwin/MainForm.h"
#include "mainwin/BadgeCommands.h"
#include "mainwin/ReportCommands.h"
#include "widgets/DataSetGrid.h"
#include "widgets/DBGrid.h"
#include "mainwin/MainMenus.h"
#include "widgets/Navigator.h"
#include "platform/vcl/Timer.h"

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
#include <QTabWidget>
#include <QTableView>
#include <QPlainTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Makes a tool bar that stays where it is put and uses 16-pixel icons. The object name lets later
// code find the bar with findChild. The caller still places the bar, either with addToolBar or in
// a layout.
QToolBar* NewToolBar(const QString& name, QWidget* parent)
{
    auto* bar = new QToolBar(parent);
    bar->setObjectName(name);
    bar->setMovable(false);
    bar->setIconSize(QSize(16, 16));
    return bar;
}

// Status panes and caption labels are all plain labels with an object name, so other code can
// reach them by name. With no text given, the pane starts empty.
QLabel* NewPane(const QString& name, QWidget* parent, const QString& text = {})
{
    auto* pane = new QLabel(text, parent);
    pane->setObjectName(name);
    return pane;
}

// Each call adds one tab to the end of the tab widget, so the order of the calls fixes the page
// indexes.
QWidget* NewPage(QTabWidget* pages, const QString& name, const QString& caption)
{
    auto* page = new QWidget(pages);
    page->setObjectName(name);
    pages->addTab(page, caption);
    return page;
}

// Installs a vertical layout with no margin or spacing on the widget and returns it. A widget
// holds only one layout, so each widget goes through this once.
QVBoxLayout* Column(QWidget* widget)
{
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

} // namespace

// Menu-bar tables get their place on the bar in table order. Popup tables are built here too but
// get no place on the bar; the Users page's print button later asks for one of them by name.
void TQVMainForm::BuildMenus()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName("MainMenu1");
    for (const MenuTable& menu : MenuBarMenus())
        bar->addMenu(BuildMenu(*this, menu));
    for (const MenuTable& menu : PopupMenus())
        BuildMenu(*this, menu);
}

// The two buttons are looked up by name after AddToolButtons has made them. If the button table
// lacks either name, the member stays null.
void TQVMainForm::BuildToolBars()
{
    MainToolBar = NewToolBar("MainToolBar", this);
    addToolBar(Qt::TopToolBarArea, MainToolBar);
    AddToolButtons(*this, MainToolBar, MainToolBarButtons());
    btnReminder = MainToolBar->findChild<QToolButton*>("btnReminder");
    btnWarning = MainToolBar->findChild<QToolButton*>("btnWarning");
}

// A vertical splitter holds the tree-and-contents splitter above and the debug pane below. Pages,
// grids and navigators get names here that the rest of the window, and the close, look up by name.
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
    // With the tab bar hidden, the operator cannot switch pages; only code chooses the current
    // page.
    RzPageControl1->tabBar()->hide();
    contentsColumn->addWidget(RzPageControl1);
    // Before the window is shown these sizes act as a ratio. For example, a saved position of 250
    // gives the tree 250/950 of the first width.
    MainSplitter->setSizes({ SavedSplitterPos, 700 });
    // The tree keeps its width when the window grows or shrinks; the contents take the difference.
    MainSplitter->setStretchFactor(0, 0);
    MainSplitter->setStretchFactor(1, 1);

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
    AddToolButtons(*this, TransToolBar, TransToolBarButtons());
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
    // DBGrid1 and RzTransViewDBGrid2 are the names the close looks up to save grid layouts.
    // Renaming either grid silently stops its layout being saved.
    Column(transMain)->addWidget(new TDataSetGrid("DBGrid1", transMain));
    QWidget* transDetail = NewPage(RzPageControlTrans, "tsTransDetail", "Transaction Detail");
    grpBxDetails = new QGroupBox("Details", transDetail);
    grpBxDetails->setObjectName("grpBxDetails");
    Column(transDetail)->addWidget(grpBxDetails);
    // The group box goes into the detail page's layout before BuildTransactionDetail runs on that
    // page.
    BuildTransactionDetail(transDetail);
    transColumn->addWidget(RzPageControlTrans);

    QWidget* usersPage = NewPage(RzPageControl1, "TabSheetUsers", "Users");
    QVBoxLayout* usersColumn = Column(usersPage);
    UsersToolBar = NewToolBar("UsersToolBar", usersPage);
    AddToolButtons(*this, UsersToolBar, UsersToolBarButtons());
    // This relies on the users button table making a button named ToolButton6. MenuButtonPopup
    // runs the button's own action on a click and opens the print menu from the arrow.
    auto* printUsers = UsersToolBar->findChild<QToolButton*>("ToolButton6");
    printUsers->setMenu(Menu("PopupPrintUsers"));
    printUsers->setPopupMode(QToolButton::MenuButtonPopup);
    RzUsersDBNavigator1 = new TNavigator("RzUsersDBNavigator1", UsersToolBar);
    RzUsersDBNavigator1->SetVisibleButtons({ TNavigator::nbFirst, TNavigator::nbPrior, TNavigator::nbNext,
        TNavigator::nbLast, TNavigator::nbInsert, TNavigator::nbRefresh });
    UsersToolBar->addWidget(RzUsersDBNavigator1);
    usersColumn->addWidget(UsersToolBar);
    // BuildUsersGrid sets RzDBUsersGrid, so it must run before the grid is added to the column.
    BuildUsersGrid(usersPage);
    usersColumn->addWidget(RzDBUsersGrid);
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
    AddToolButtons(*this, RzToolbar1, HolidaysToolBarButtons());
    holidaysColumn->addWidget(RzToolbar1);
    DBGridHol = new TDBGrid("DBGridHol", holidaysPage);
    holidaysColumn->addWidget(DBGridHol);
    // These run once the list, transactions, users and holidays pages exist. Anything built after
    // this point, such as the time, video and bottom panes, does not exist yet when they run.
    BindReportCommands(*this);
    BindBadgeCommands(*this);

    QWidget* timeDatePage = NewPage(RzPageControl1, "TabSheetTimeDate", "Time Date");
    pnlTimeDate = new QLabel(timeDatePage);
    pnlTimeDate->setObjectName("pnlTimeDate");
    pnlTimeDate->setAlignment(Qt::AlignCenter);
    Column(timeDatePage)->addWidget(pnlTimeDate);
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
    // The tabs sit below the pages, at the foot of the window.
    RzPageControl2->setTabPosition(QTabWidget::South);
    Column(DebugPanel)->addWidget(RzPageControl2);
    TSTrans = NewPage(RzPageControl2, "TSTrans", "Transactions");
    auto* transRow = new QHBoxLayout(TSTrans);
    transRow->setContentsMargins(0, 0, 0, 0);
    QTableView* liveGrid = new TDataSetGrid("RzTransViewDBGrid2", TSTrans);
    liveGrid->setToolTip("Use Home, Page Up, Page Down and End keys to navigate");
    // The stretch of 1 gives the live grid all the spare width, while the picture box keeps its
    // own size.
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
    // Courier New is only asked for; the TypeWriter hint makes Qt fall back to a fixed-pitch font
    // if it is missing. Together with NoWrap, each raw line stays on one row with its columns
    // lined up.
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
        // The caption is the name without its first three letters, so "pnlRx" shows "Rx" and
        // "pnlTx" shows "Tx".
        QLabel* light = NewPane(name, lights, QString(name).mid(3));
        light->setAlignment(Qt::AlignCenter);
        light->setFrameShape(QFrame::Box);
        lightColumn->addWidget(light);
    }
    auto* clear = new QToolButton(lights);
    clear->setObjectName("btnClearDebug");
    clear->setText("Clear");
    lightColumn->addWidget(clear);
    // The stretch pushes the lights and the Clear button to the top of the column.
    lightColumn->addStretch();
    debugRow->addWidget(lights);
    // The stretch factors let the top part take every change in window height, so the debug pane
    // keeps the DebugHeight it starts with.
    BottomSplitter->setSizes({ 500, DebugHeight });
    BottomSplitter->setStretchFactor(0, 1);
    BottomSplitter->setStretchFactor(1, 0);

    RzLauncher1 = new TLauncher("RzLauncher1", this);
}

// The Users page's grid; the page that start-up builds on it gives it its rows and commands.
void TQVMainForm::BuildUsersGrid(QWidget* page)
{
    RzDBUsersGrid = new TDataSetGrid("RzDBUsersGrid", page);
    // Hiding the vertical header drops the row-number column. The last column takes up any
    // leftover width, and the operator may drag columns into another order.
    RzDBUsersGrid->verticalHeader()->hide();
    RzDBUsersGrid->horizontalHeader()->setStretchLastSection(true);
    RzDBUsersGrid->horizontalHeader()->setSectionsMovable(true);
    RzDBUsersGrid->setTabKeyNavigation(true);
    RzDBUsersGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    // A selected cell is drawn in the hot-light colour.
    RzDBUsersGrid->setStyleSheet("QTableView#RzDBUsersGrid::item:selected { background: #0066CC; color: white; }");
}

// Normal panes share the free width in the ratio 2:2:1:1; with 600 pixels free that gives 200,
// 200, 100 and 100. The permanent widgets line up on the right in the order they are added. Unlike
// the normal panes, they are not hidden while the status bar shows a temporary message.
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
    // The job progress bar and the cloud pane start hidden, so they take no room until code shows
    // them.
    jobProgress->hide();
    RzGSConnect = NewPane("RzGSConnect", QVStatusBar);
    RzGSCloud = NewPane("RzGSCloud", QVStatusBar);
    RzGSCloud->hide();
    RzGSLogIn = NewPane("RzGSLogIn", QVStatusBar);
    RzVersionInfoStatus1 = NewPane("RzVersionInfoStatus1", QVStatusBar);
    QVStatusBar->addWidget(RzStatusPane1, 2);
    QVStatusBar->addWidget(RzStatusPane2, 2);
    QVStatusBar->addWidget(RzStatusPane3, 1);
    QVStatusBar->addWidget(RzSPGeneral, 1);
    QVStatusBar->addPermanentWidget(jobProgress);
    QVStatusBar->addPermanentWidget(RzGSConnect);
    QVStatusBar->addPermanentWidget(RzGSCloud);
    QVStatusBar->addPermanentWidget(RzGSLogIn);
    QVStatusBar->addPermanentWidget(RzVersionInfoStatus1);
}

void TQVMainForm::BuildTimers()
{
    // Every timer is made by this helper with the form as its owner, a name and an interval, and
    // each passes false as the third argument.
    auto timer = [this](const char* name, int interval) {
        auto* t = new vcl::TTimer(this, interval, false);
        t->setObjectName(name);
        return t;
    };
    // Timer1 is the first thing the close stops, before the cloud report and the layout saving.
    Timer1 = timer("Timer1", 40);
    tmrUpdateRdrState = timer("tmrUpdateRdrState", 500);
    tmrReconnect = timer("tmrReconnect", 1000);
    tmrDisconnect = timer("tmrDisconnect", 50);
    tmrConnectLast = timer("tmrConnectLast", 1000);
    tmrDebug = timer("tmrDebug", 250);
    tmrJobShow = timer("tmrJobShow", 200);
    // Of these timers, only tmrJobShow gets its handler here.
    tmrJobShow->SetOnTimer([this] { tmrJobShowTimer(); });
    videoSequenceTmr = timer("videoSequenceTmr", 500);
    tmrHIKDVRPlay = timer("tmrHIKDVRPlay", 1000);
}
