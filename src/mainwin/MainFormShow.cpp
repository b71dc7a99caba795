// The main window's first show: the run-time state, the preferences, menus and panes by the operator's
// rights, the site tree with the last location's connect armed, the grid layouts and the protocol engine.
#include "mainwin/GridLayouts.h"
#include "mainwin/MainForm.h"

#include "comm/TQVProtocolForm.h"
#include "data/ActivityLogService.h"
#include "data/DataModule.h"
#include "services/CardHolderServices.h"
#include "services/CloudServices.h"
#include "services/ConfigReplyServices.h"
#include "services/ExplorerServices.h"
#include "services/NeighbourServices.h"
#include "services/NodeTables.h"
#include "services/PreferencesDialogServices.h"
#include "services/SiteTreeNodes.h"
#include "services/TransactionPageHost.h"
#include "services/TransactionServices.h"
#include "services/VideoServices.h"
#include "texts/LangStrings.h"
#include "widgets/OemBranding.h"

#include "platform/vcl/AppPaths.h"
#include "platform/vcl/IniFile.h"
#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Timer.h"

#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPalette>
#include <QShowEvent>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QTreeWidget>

namespace {

// Language-text numbers passed to LoadLangString as prefixes for step failures and unreadable grid
// layouts.
constexpr int StepFailedText = 4881;
constexpr int LayoutUnreadableText = 4886;

// The grid layout files and their grids, in the order they are loaded and saved.
const std::pair<const char*, const char*> GridLayoutFiles[] = {
    { "transViewColumnSettings", "RzTransViewDBGrid2" },
    { "transColumnSettings", "DBGrid1" },
    { "usersColumnSettings", "RzDBUsersGrid" },
};

} // namespace

void TQVMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // The start work runs once per run, on the first show the program itself triggers: spontaneous
    // shows from the window system, later shows and runs where RunsTheProgram is false stop after
    // the base handling.
    if (!RunsTheProgram || firstShowDone_ || event->spontaneous())
        return;
    // The flag is set before FormShow, so a show raised while FormShow runs, for instance by a
    // dialog, cannot start the work a second time.
    firstShowDone_ = true;
    FormShow();
}

void TQVMainForm::ReportFailure(const QString& text, bool box)
{
    // A failure always reaches the network messages. It is logged only when an activity log
    // exists, and a box opens only when asked for and the run is not unattended.
    AddNetMessage(text);
    if (Neighbours.ActivityLog) {
        try {
            Neighbours.ActivityLog->LogActivity(text);
        } catch (const std::exception&) {
            // The activity log is the database: it may be what failed.
        }
    }
    if (box && !Unattended)
        vcl::MessageDlg(text, vcl::MsgKind::Error, vcl::mbOK, this);
}

void TQVMainForm::FormShow()
{
    // Step failures never abort FormShow; they are reported inside RunFirstShowSteps, so the
    // engine and cloud starts below always get their turn.
    RunFirstShowSteps();
    // The engine is started whatever failed before: the pump, the explorer and the exported functions
    // share this one engine.
    if (ProtocolEngine && !NetworkComStarted) {
        try {
            ProtocolEngine->InitNetworkCom();
            NetworkComStarted = true;
        } catch (const std::exception& error) {
            ReportFailure(LoadLangString(StepFailedText) + QString::fromLocal8Bit(error.what()), true);
        }
    }
    // The cloud last, once the engine runs: its web data module first, without which nothing connects.
    CloudServices* cloud = Neighbours.Cloud;
    if (cloud) {
        try {
            cloud->CreateWebDataModule();
        } catch (const std::exception&) {
            vcl::MessageDlg("Exception on creating cloud services data module", vcl::MsgKind::Error, vcl::mbOK, this);
            // Clearing the pointer after a failed data module skips the cloud connect below.
            cloud = nullptr;
        }
    }
    // The connect runs only with mobile access on, and its callback reports the outcome on the
    // splash screen rather than in a box.
    if (MobileAccessOn && cloud) {
        try {
            cloud->CloudConnect([this](bool connected) {
                ShowSplashStatus(connected ? "Cloud databases connected" : "Error: Could not connect to cloud");
            });
        } catch (const std::exception&) {
            vcl::MessageDlg("Exception on starting cloud services", vcl::MsgKind::Error, vcl::mbOK, this);
        }
    }
}

void TQVMainForm::RunFirstShowSteps()
{
    // Each step that fails is reported and skipped; the others still run.
    const auto step = [this](const char* what, const std::function<void()>& work) {
        try {
            work();
        } catch (const std::exception& error) {
            ReportFailure(LoadLangString(StepFailedText) + what + ": " + QString::fromLocal8Bit(error.what()), false);
        }
    };
    ExplorerServices* explorer = Neighbours.Explorer;
    CardHolderServices* cards = Neighbours.CardHolders;
    TransactionServices* store = Neighbours.Transactions;
    PreferencesDialogServices* preferencesDialog = Neighbours.PreferencesDialog;

    // The activity log is opened for the first steps and closed again once the automation file is read.
    step("activity log", [&] {
        if (DM)
            DM->adsTblActivity.Open();
    });
    // The run-time state is reset here, outside any step, so it is in place even when an earlier
    // step failed.
    SelectedLocation = "Transactions";
    ProgramFolder = vcl::ProgramFolder() + '/';
    LayoutFolder = ProgramFolder;
    ShuttingDown = false;
    ClearReconnectSlots();
    ReconnectQueue.clear();
    ReconnectSucceeded = false;
    LockdownDefaultsSent = false;
    DatabaseRetryCount = 0;

    step("rights", [&] {
        // An operator with only view rights for both the explorer and the users starts on the
        // Users page.
        if (ExpPriv == PrivViewOnly && UserPriv == PrivViewOnly) {
            RzPageControl1->setCurrentWidget(RzPageControl1->findChild<QWidget*>("TabSheetUsers"));
            SelectedLocation = "Users";
        }
        // These menus show only when the right is PrivViewOnly or a value below it in the enum's
        // order.
        Menu("Tags1")->menuAction()->setVisible(UserPriv <= PrivViewOnly);
        Menu("Transactions1")->menuAction()->setVisible(TransPriv <= PrivViewOnly);
    });
    step("autoCmds.ini", [&] { ReadAutomationFile(); });
    // The close sits outside the steps, so the table is closed even when the rights or automation
    // step threw.
    if (DM)
        DM->adsTblActivity.Close();

    BackupDone = false;
    Unattended = false;
    step("OemConfig.ini", [&] {
        ProgramTitle = "TALVEX";
        // A branding file refused here was named to the operator by the splash screen of this start.
        const QString title = ReadOemConfig().lines.value(0).trimmed();
        if (!title.isEmpty())
            ProgramTitle = title;
    });

    JobStepBusy = PanelTransViewOn = TimeZoneFormOpen = false;
    LocationLoggedIn = false;
    CardDisplayDone = true;
    TransReportsExpected = false;
    PendingTransReports = 0;
    SetTextDefaults();
    WarningCount = 0;
    DoorAlarmBlink = BlinkPhase = false;
    step("preferences", [&] {
        if (preferencesDialog)
            preferencesDialog->ResetVideoLinks();
        ReadRegistryPreferences();
        ApplyDoorStateStyles();
        ++TransArcCount;
        if (preferencesDialog)
            preferencesDialog->SetVideoClipSettings(VideoAutoCon, VideoSecPreClip, VideoSecPostClip);
        Item("TransactionsViewMenu")->setChecked(ShowTransView);
        Item("NetworkMessagesMenu")->setChecked(ShowNetMessages);
    });
    step("video", [&] { ShowVideoControls(); });
    RefreshStatusGlyphs();
    HideJobProgress();
    NodeLoggedIn.ClearAll();
    BulkOperationBusy = false;

    step("transaction store", [&] {
        const QString defaultCaption = LoadLangString(3) + " - " + LoadLangString(4);
        // A stored query of "0" counts as no filter, so the question below is not asked.
        if (TransQuerryStr == "0")
            TransQuerryStr.clear();
        if (preferencesDialog)
            preferencesDialog->SetTransactionColours(TransAlertClr, TransValidClr, TransInfoClr);
        ApplyGridShading();
        // Without the transaction store, the colours and grid shading are still applied; only the
        // filter and view setup are skipped.
        if (!store)
            return;
        store->SetStoredFilter({ TransQuerryStr, TransFilterText, defaultCaption, TransArcFile, TransArcDir });
        // When a filter was saved, the operator is asked whether to keep it. Yes applies it; no
        // falls back to the default caption, clears the query and stores that empty filter again.
        if (!TransQuerryStr.isEmpty()) {
            if (vcl::MessageDlg(LoadLangString(2) + TransFilterText + "?", vcl::MsgKind::Confirmation, vcl::mbYesNo,
                    this)
                == vcl::mrYes) {
                store->ApplyStoredFilter(TransQuerryStr);
            } else {
                TransFilterText = defaultCaption;
                TransQuerryStr.clear();
                store->SetStoredFilter({ TransQuerryStr, TransFilterText, defaultCaption, TransArcFile, TransArcDir });
            }
        }
        store->InitTransactionView();
        store->SetPaneVisibility();
    });

    step("messages pane", [&] {
        ads::TAdsConnection& connection = DM->TalvexConnection;
        AddNetMessage(LoadLangString(4119) + connection.ConnectionType());
        AddNetMessage(LoadLangString(4120) + connection.Username() + LoadLangString(4121) + OperatorGroup);
        AddNetMessage(LoadLangString(4122) + connection.ServerName() + LoadLangString(4123) + DatabaseFolder);
        if (HasAbortDownloadProc)
            AddNetMessage("Extended procedures exist");
    });

    step("explorer", [&] {
        if (explorer) {
            explorer->ApplyExplorerPrivileges();
            explorer->SetSortColumn(0);
            explorer->ResetJobFlags();
        }
        // Without full admin rights the three operator items are disabled; items that are not
        // found are skipped.
        if (AdminPriv != PrivFull)
            for (const char* name : { "NewOperator1", "RemoveOperator1", "ViewActivityLog1" })
                if (QAction* item = Item(name))
                    item->setEnabled(false);
        RzStatusPane3->clear();
        if (explorer)
            explorer->SetExplorerTableIndexes();
    });
    step("site tree", [&] {
        BuildExplorerTree();
        // The root of the site tree is expanded and its first child selected, when the tree has a
        // root and the root has children.
        if (QTreeWidgetItem* root = QVTreeView->topLevelItem(0)) {
            root->setExpanded(true);
            if (root->childCount() > 0)
                QVTreeView->setCurrentItem(root->child(0));
        }
        // Only 0 and 3 are taken as they are; any other stored value, such as 2, becomes list
        // style 1.
        SetListStyle(ExplorerListView == 3 ? 3 : ExplorerListView == 0 ? 0 : 1);
    });
    step("user list", [&] {
        if (cards)
            cards->InitUserPage();
    });
    step("last location", [&] { SelectLastLocation(); });
    step("users page", [&] {
        // This runs after the last location is selected, so an operator without explorer rights
        // but with full user rights ends on the Users page whatever SelectLastLocation chose.
        if (ExpPriv == PrivNone && UserPriv == PrivFull) {
            RzPageControl1->setCurrentWidget(RzPageControl1->findChild<QWidget*>("TabSheetUsers"));
            SelectedLocation = "Users";
        }
        if (cards) {
            cards->ApplyUserFieldCaptions();
            cards->ApplyUserSortMode(UserSortBy);
        }
    });
    ++DbUtilCount;
    step("time and date clock", [&] {
        if (Neighbours.ConfigReplies)
            Neighbours.ConfigReplies->StartTimeDateClock();
    });
    // A missing layout file (the first start) leaves the grid as designed; a damaged one is reported.
    for (const auto& [file, gridName] : GridLayoutFiles) {
        auto* grid = findChild<QTableView*>(gridName);
        QString error;
        if (grid && LoadGridLayout(*grid, vcl::FileBesideProgram(file), error) == GridLayoutLoad::Failed)
            ReportFailure(LoadLangString(LayoutUnreadableText) + error, false);
    }
    step("bottom pane", [&] { ShowBottomPane(); });
    step("last view", [&] { RestoreUsersView(); });
    // The transactions tool bar in the button-face colour.
    TransToolBar->setAutoFillBackground(true);
    QPalette toolBarColours = TransToolBar->palette();
    // The tool bar's own background role takes the Button colour of its palette.
    toolBarColours.setColor(TransToolBar->backgroundRole(), toolBarColours.color(QPalette::Button));
    TransToolBar->setPalette(toolBarColours);
    step("live view photo", [&] {
        if (store)
            store->ShowLiveViewUserPhoto();
    });
}

void TQVMainForm::ReadAutomationFile()
{
    if (CardHolderServices* cards = Neighbours.CardHolders)
        cards->ReadAutomationFile(ProgramFolder);
}

void TQVMainForm::ShowVideoControls()
{
    // With a video service present, it decides the command visibility and the HIK Vision check
    // below is skipped.
    if (Neighbours.Video) {
        Neighbours.Video->ApplyVideoCommandVisibility(false);
        return;
    }
    if (DvrType != "HIK Vision")
        return; // other recorder kinds keep the controls as designed
    for (const char* name : { "MenuVideo1", "PopUpVideo", "popupVideo2" })
        if (QMenu* menu = Menu(name))
            menu->menuAction()->setVisible(true);
}

void TQVMainForm::SelectLastLocation()
{
    ExplorerServices* explorer = Neighbours.Explorer;
    CardHolderServices* cards = Neighbours.CardHolders;
    ConnectedLocationNode = nullptr;
    // A connect to the last location is armed only when that location is found in the tree; the
    // fallback location below never arms it.
    SelectedLocationNode = explorer ? explorer->FindLocationNode(LastLocation) : nullptr;
    ConnectLastPending = SelectedLocationNode != nullptr;
    QString userListLocation;
    if (SelectedLocationNode) {
        userListLocation = SelectedLocationNode->text(0);
    } else {
        // Without a last location, the first row of the locations table is used, after opening the
        // table if needed. An empty table leaves no location and no user list selection.
        ads::TAdsTable& locations = DM->ApllLocations;
        if (!locations.Active())
            locations.Open();
        locations.First();
        if (!locations.Eof()) {
            userListLocation = locations.FieldByName("LOCATION").AsString().trimmed();
            if (explorer)
                SelectedLocationNode = explorer->FindLocationNode(userListLocation);
        }
    }
    if (SelectedLocationNode) {
        // The explorer follows the tree's selection while the tree has the focus.
        QVTreeView->setFocus();
        // Selecting the node while the tree has focus makes the explorer follow it, and
        // UpdateExplorerSelection then refreshes the explorer for that node.
        QVTreeView->setCurrentItem(SelectedLocationNode);
        if (explorer)
            explorer->UpdateExplorerSelection();
    }
    // The location filter is cleared whatever was selected.
    if (explorer)
        explorer->SetLocationFilter(QString());
    RzStatusPane3->setText(LoadLangString(5));
    RemindUserViewFiltered = true;
    // The user list follows the chosen or fallback location, even when no tree node for it was
    // found.
    if (cards && !userListLocation.isEmpty())
        cards->SelectUserListLocation(userListLocation, "0");
    // The connect timer starts only after the selection above is complete, so its handler sees the
    // selected node.
    if (ConnectLastPending)
        tmrConnectLast->SetEnabled(true);
}

void TQVMainForm::RestoreUsersView()
{
    ExplorerServices* explorer = Neighbours.Explorer;
    // The Users node is restored only when the last view was Users and an explorer exists; a
    // location with no Users node leaves the tree as SelectLastLocation set it.
    if (LastListView != "Users" || !explorer)
        return;
    QTreeWidgetItem* users = explorer->FindUsersNode(UserListView.Location);
    if (!users)
        return;
    // As when the operator chooses the node: the Users page of that location. The location is opened
    // first: opening it makes the location itself the current node, which would undo the choice.
    users->parent()->setExpanded(true);
    QVTreeView->setFocus();
    QVTreeView->setCurrentItem(users);
    explorer->UpdateExplorerSelection();
}

void TQVMainForm::ShowBottomPane()
{
    // With transaction rights above PrivViewOnly the debug panel is hidden and the function
    // returns, so the splitters are not restored.
    if (TransPriv > PrivViewOnly) {
        DebugPanel->hide();
        return;
    }
    if (ShowNetMessages) {
        // With network messages on, the transactions tab is chosen only when the transaction view
        // is shown and LastMessagePane is 0; otherwise the debug tab. With both off, the current
        // page stays.
        RzPageControl2->setCurrentWidget(ShowTransView && LastMessagePane == 0 ? TSTrans : TSDebug);
    } else if (ShowTransView) {
        if (TransactionsPage)
            TransactionsPage->RefreshTransView();
        RzPageControl2->setCurrentWidget(TSTrans);
    }
    // The splitters as the last run left them, now that the window has its size.
    RestoreSplitters();
}
