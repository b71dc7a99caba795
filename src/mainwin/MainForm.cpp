/*
 * Builds the main window and runs its shared operations. The constructor builds timers, menus,
 * bars and panes, reads the language number from an ini file beside the program, and sets the
 * locale and texts. It then registers the window as the global QVMainForm and as the application's
 * exception handler, and the destructor undoes both. The rest serves the running window: the
 * size-capped messages pane, a stack of waiting warnings with one reminder slot, status glyphs,
 * the communication-idle test, exception reporting, and copying preferences between the
 * TPreferences members and the controls, splitter sizes included.
 */
#include "mainwin/MainForm.h"
#include "services/PreferencesDialogServices.h"

#include "data/ActivityLogService.h"
#include "services/CardHolderServices.h"
#include "services/ConfigServices.h"
#include "services/ExplorerServices.h"
#include "widgets/FormExceptionHandler.h"
#include "services/DialogReplies.h"
#include "services/NeighbourServices.h"
#include "services/SiteTreeNodes.h"
#include "services/SplashServices.h"
#include "texts/LangStrings.h"
#include "texts/LanguageLocale.h"
#include "widgets/TopLines.h"
#include "widgets/Launcher.h"
#include "widgets/ScreenFit.h"
#include "widgets/ProgramLanguage.h"
#include "platform/ads/AdsError.h"
#include "platform/ads/Table.h"
#include "platform/vcl/AppExceptions.h"
#include "platform/vcl/AppPaths.h"
#include "platform/vcl/IniFile.h"
#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Timer.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QPlainTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

// Set at the end of the constructor and cleared by the destructor, but only while it still points
// to that window.
TQVMainForm* QVMainForm = nullptr;

namespace {
// The status glyphs: 2 connected, 3 not connected, 4 logged in, 5 not logged in.
QPixmap GlyphPixmap(int image)
{
    // Each glyph is a 16 by 16 transparent pixmap. Images 2 and 4 are green, and any other is
    // grey. Images 2 and 3 are circles, and the rest are rounded rectangles, so 5 is a grey
    // rectangle.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool on = image == 2 || image == 4;
    painter.setBrush(on ? QColor(0, 160, 0) : QColor(150, 150, 150));
    painter.setPen(Qt::darkGray);
    if (image == 2 || image == 3)
        painter.drawEllipse(2, 2, 12, 12);
    else
        painter.drawRoundedRect(2, 4, 12, 9, 2, 2);
    return pixmap;
}
} // namespace

int ReadLanguageNumber()
{
    const vcl::TIniFile ini(vcl::FileBesideProgram("qv_language.ini"));
    // A missing file or key gives 0. An out-of-range value such as 9 or -1 also falls back to 0.
    const int language = ini.ReadInteger("Language", "Value", 0);
    return language >= 0 && language < LanguageCount ? language : 0;
}

TQVMainForm::TQVMainForm(QWidget* owner)
    : QMainWindow(owner)
{
    setObjectName("QVMainForm");
    setWindowTitle("TALVEX");
    resize(1024, 720);
    BuildTimers();
    BindCommTimers();
    BuildMenus();
    BuildStatusBar();
    BuildToolBars();
    BuildPanes();
    BindBottomPane();
    BuildSitePane();

    const int language = ReadLanguageNumber();
    // Text ids are offset by one block per language: language 2 starts two LanguageBlockSize
    // blocks in.
    LanguageOffset = LanguageBlockSize * language;
    // Dates and month names in the operator's language.
    QLocale::setDefault(LanguageLocale(language));
    ApplyProgramLanguage(language);

    ProgramFolder = vcl::ProgramFolder() + '/';
    LayoutFolder = ProgramFolder;
    SetTextDefaults();
    // QApplication::alert with 0 keeps alerting until the window is activated.
    TaskBarAlert = [](QWidget* window) { QApplication::alert(window, 0); };
    FormExceptionHandler1 = new TFormExceptionHandler(this);
    // Every 500 ms tick flips paneBlinkShown_. A transparent text colour hides the pane's text but
    // keeps its size.
    paneBlink_ = new vcl::TTimer(this, 500, false);
    paneBlink_->SetOnTimer([this] {
        paneBlinkShown_ = !paneBlinkShown_;
        RzStatusPane3->setStyleSheet(paneBlinkShown_ ? QString() : QStringLiteral("color: transparent"));
    });

    // Texts are applied after the language number, locale and text defaults are set, so they come
    // out in the chosen language.
    ApplyLanguageTexts();

    QVMainForm = this;
    vcl::Application::SetOnException(
        [this](QObject* sender, const std::exception& error) { ApplicationEvents1Exception(sender, error); });
}

TQVMainForm::~TQVMainForm()
{
    // Only the registered window clears the globals, so destroying any other instance leaves
    // QVMainForm and the exception handler in place.
    if (QVMainForm == this) {
        QVMainForm = nullptr;
        vcl::Application::SetOnException(nullptr);
        // The site tree's nodes go with the window.
        ConnectedLocationNode = nullptr;
        SelectedLocationNode = nullptr;
        SelectedTreeNode = nullptr;
        ListColumnsNode = nullptr;
    }
}

QAction* TQVMainForm::Item(const QString& name) const
{
    return findChild<QAction*>(name);
}

QMenu* TQVMainForm::Menu(const QString& name) const
{
    return findChild<QMenu*>(name);
}

QString TQVMainForm::FieldDisplayLabel(const QString& table, const QString& field) const
{
    // The key is "table.field", for example "ApllTrans.USER_ID". An unknown pair gives an empty
    // string.
    return fieldLabels_.value(table + '.' + field);
}

// ---- Shared operations ----

bool TQVMainForm::IsCommIdle() const
{
    if (const ExplorerServices* explorer = Neighbours.Explorer) {
        // Any of these five reader jobs running makes communication busy.
        for (ReaderJob job :
            { ReaderJob::Login, ReaderJob::Search, ReaderJob::Find, ReaderJob::ConfigBackup, ReaderJob::Restore })
            if (explorer->ReaderJobRunning(job))
                return false;
    }
    if (const CardHolderServices* cards = Neighbours.CardHolders) {
        if (cards->CardSendRunning() || cards->InOutRefreshRunning() || cards->TimeZoneSendRunning())
            return false;
        // A holiday send counts only while the Holidays page is on.
        if (HolidaysPageOn && cards->HolidaySendRunning())
            return false;
    }
    // A password send counts only while the network-password dialog is open.
    if (DialogReplies.IsOpen(ReplyDialog::NetworkPassword) && Neighbours.Config
        && Neighbours.Config->PasswordSendRunning())
        return false;
    return !DialogReplies.HoldsLine() && !BulkOperationBusy && !JobStepBusy;
}

void TQVMainForm::AddNetMessage(const QString& text)
{
    // With network messages off, the text is dropped entirely, not just hidden.
    if (!ShowNetMessages)
        return;
    QTextDocument* lines = RawDataMemo->document();
    try {
        TopLines::Insert(lines, text);
        // The pane runs for months: keep only the newest lines.
        TopLines::KeepNewest(lines, MessagesPaneMaxLines);
    } catch (...) {
        // Any failure while inserting or trimming empties the whole pane rather than leaving it
        // half updated.
        RawDataMemo->clear();
    }
}

void TQVMainForm::AddWarning(const QString& text, bool isReminder)
{
    if (!ShowWarningsReminders)
        return;
    // The reminder has one slot. Its button is shown again even for a repeated text, but the
    // repeat is not written to the pane a second time.
    if (isReminder) {
        SetToolButtonVisible(btnReminder, true);
        if (text == ReminderText)
            return;
        ReminderText = text;
    } else {
        SetToolButtonVisible(btnWarning, true);
        // A warning equal, after trimming, to the newest waiting one is skipped.
        if (WarningCount > 0 && text.trimmed() == WarningList[WarningCount - 1].trimmed())
            return;
        // Once MaxWaitingWarnings are waiting, further warnings are not kept but still reach the
        // pane.
        if (WarningCount < MaxWaitingWarnings)
            WarningList[WarningCount++] = text;
    }
    AddNetMessage(text);
}

void TQVMainForm::btnWarningClick()
{
    if (WarningCount == 0) {
        // Nothing waits: there is no warning to show again.
        SetToolButtonVisible(btnWarning, false);
        return;
    }
    // Warnings come back newest first: the count drops and the entry at the new count is shown.
    // With three waiting, the third is shown and two remain.
    if (--WarningCount == 0)
        SetToolButtonVisible(btnWarning, false);
    const QString warning = WarningList[WarningCount];
    // Only text 4106 offers a reconnect, with text 4129 appended as the question. Any other
    // warning is just shown.
    if (warning != LoadLangString(4106)) {
        vcl::MessageDlg(warning, vcl::MsgKind::Warning, vcl::mbOK, this);
        return;
    }
    if (vcl::MessageDlg(warning + LoadLangString(4129), vcl::MsgKind::Warning, vcl::mbYesNo, this) != vcl::mrYes)
        return;
    ExplorerServices* explorer = Neighbours.Explorer;
    // Take the remaining links of the location down before connecting it again.
    if (ConnectedLocationNode && explorer)
        explorer->DisconnectLocation(false);
    // The connected node is dropped even without an explorer, so the window no longer counts as
    // connected.
    ConnectedLocationNode = nullptr;
    SelectedLocationNode = explorer ? explorer->FindLocationNode(LastLocation) : nullptr;
    if (explorer)
        explorer->SetLocationFilter(QString());
    // The reconnect is armed only when the last location's node is found. Otherwise
    // ConnectLastPending stays false and no timer is started.
    ConnectLastPending = false;
    if (SelectedLocationNode) {
        Timer1->SetEnabled(true);
        tmrConnectLast->SetEnabled(true);
        ConnectLastPending = true;
    }
}

void TQVMainForm::btnReminderClick()
{
    vcl::MessageDlg(ReminderText, vcl::MsgKind::Information, vcl::mbOK, this);
    // ReminderText is kept, so a later AddWarning with the same text shows the button again
    // without adding a pane line.
    SetToolButtonVisible(btnReminder, false);
}

void TQVMainForm::ShowJobProgress()
{
    jobProgress->show();
}

void TQVMainForm::HideJobProgress()
{
    jobProgress->hide();
}

void TQVMainForm::StartJobDialog()
{
    // tmrJobShow is armed only while the dialog is not already shown, so a second start does not
    // reopen it.
    if (!frmTagUpdateWait || !frmTagUpdateWait->isVisible())
        tmrJobShow->SetEnabled(true);
}

void TQVMainForm::tmrJobShowTimer()
{
    // The one-shot timer is stopped before the modal run, so it cannot fire again inside the
    // dialog's loop.
    tmrJobShow->SetEnabled(false);
    if (!Unattended && frmTagUpdateWait)
        frmTagUpdateWait->ShowModal();
}

void TQVMainForm::FlashTaskBar()
{
    // The task bar flashes only when the window is minimised or the application is not active.
    if (!isMinimized() && QGuiApplication::applicationState() == Qt::ApplicationActive)
        return;
    if (TaskBarAlert)
        TaskBarAlert(this);
}

void TQVMainForm::SetStatusGlyph(QLabel* glyph, int image)
{
    // The index is kept as a property because the pixmap alone cannot be read back; GlyphImage
    // returns it.
    glyph->setProperty("ImageIndex", image);
    glyph->setPixmap(GlyphPixmap(image));
}

int TQVMainForm::GlyphImage(const QLabel* glyph)
{
    return glyph->property("ImageIndex").toInt();
}

void TQVMainForm::RefreshStatusGlyphs()
{
    SetStatusGlyph(RzGSConnect, ConnectedLocationNode ? 2 : 3);
    // The login glyph shows logged in only while a location is also connected.
    SetStatusGlyph(RzGSLogIn, ConnectedLocationNode && LocationLoggedIn ? 4 : 5);
}

void TQVMainForm::ShowSplashStatus(const QString& text)
{
    // Text 279 is appended to every line. Before the job dialog exists the line goes to the
    // splash. While the dialog exists but is hidden, the line is dropped.
    const QString line = text + LoadLangString(279);
    if (!frmTagUpdateWait) {
        if (Neighbours.Splash)
            Neighbours.Splash->ShowStatus(line);
    } else if (frmTagUpdateWait->isVisible()) {
        ShowJobStatus(frmTagUpdateWait, line);
        frmTagUpdateWait->repaint();
    }
}

void TQVMainForm::ApplicationEvents1Exception(QObject*, const std::exception& error)
{
    // Nothing is dropped in silence: the operator and the activity log learn of the failure. A
    // database error on a lost connection takes the database-failure path, which shows it once.
    const QString text = QString::fromLocal8Bit(error.what());
    // A database error whose loss DatabaseConnectionFailed takes over is reported there only, not
    // here as well.
    if (dynamic_cast<const ads::EAdsDatabaseError*>(&error) && DatabaseConnectionFailed(text))
        return;
    AddNetMessage(text);
    // A failing activity log does not stop the pane line and the box from being shown.
    try {
        if (Neighbours.ActivityLog)
            Neighbours.ActivityLog->LogActivity(text);
    } catch (const std::exception&) {
        // the failure is still shown
    }
    // Unattended runs report only to the pane and the log, with no box to answer.
    if (!Unattended)
        vcl::MessageDlg(text, vcl::MsgKind::Error, vcl::mbOK, this);
}

// ---- Job dialog host ----

void TQVMainForm::SetStatusPaneBlinking(bool on)
{
    StatusPaneBlinking = on;
    // Turning blinking on or off resets to the shown phase and clears the style, so the pane never
    // stays transparent.
    paneBlink_->SetEnabled(on);
    paneBlinkShown_ = true;
    RzStatusPane3->setStyleSheet(QString());
}

void TQVMainForm::SetMainWindowEnabled(bool enabled)
{
    // The window itself stays enabled: the job dialog is its child and must stay usable.
    menuBar()->setEnabled(enabled);
    centralWidget()->setEnabled(enabled);
    MainToolBar->setEnabled(enabled);
}

void TQVMainForm::FocusSiteTree()
{
    QVTreeView->setFocus();
}

// ---- Keys ----

void TQVMainForm::keyPressEvent(QKeyEvent* event)
{
    // F1 is handled first, and the event still reaches QMainWindow afterwards.
    FormKeyDown(event);
    QMainWindow::keyPressEvent(event);
}

void TQVMainForm::FormKeyDown(QKeyEvent* event)
{
    if (event->key() != Qt::Key_F1)
        return;
    // F1 opens the manual PDF from the program folder through the launcher.
    RzLauncher1->FileName = "TALVEX 5_2_MANUAL.pdf";
    RzLauncher1->StartDir = ProgramFolder;
    RzLauncher1->Launch();
}

void TQVMainForm::testRestAPIClick()
{
}

// ---- Preferences ----

void TQVMainForm::ReadRegistryPreferences()
{
    // Values that mirror a control default to the control's state at this moment.
    if (isVisible()) {
        // The current sizes become the defaults only while the window is shown and the pane is
        // open; ReadPreferences may then replace them.
        if (MainSplitter->sizes().value(0) > 0)
            SavedSplitterPos = MainSplitter->sizes().value(0);
        if (BottomSplitter->sizes().value(1) > 0)
            DebugHeight = BottomSplitter->sizes().value(1);
    }
    if (Neighbours.CardHolders)
        UserListView = Neighbours.CardHolders->UserListView();

    ReadPreferences(*this);
    ReadLastLocation(*this);

    // These calls dereference the menu items, so the named actions must exist by the time
    // preferences are read.
    Item("Toolbars1")->setChecked(ToolBarVisible);
    for (QToolBar* bar : { MainToolBar, UsersToolBar, TransToolBar })
        bar->setVisible(ToolBarVisible);
    Item("StatusBars1")->setChecked(StatusBarVisible);
    QVStatusBar->setVisible(StatusBarVisible);
    UsersStatusBar->setVisible(StatusBarVisible);
    for (int c = 0; c < UserViewColumnCount; ++c) {
        Item(UserViewColumnName(c))->setChecked(ViewColumns[c]);
        Item(UserViewColumnName(c) + "1")->setChecked(ViewColumns[c]);
    }
    Item("menuAspect43")->setChecked(MenuAspect43);
    Item("menuAspect169")->setChecked(MenuAspect169);
    Item("ShowUserPicture1")->setChecked(ViewPictureOn);
    if (!WindowGeometry.isEmpty()) {
        // The geometry is stored as Base64 text. FitOnScreen runs afterwards so a position saved
        // on another screen layout stays on screen.
        restoreGeometry(QByteArray::fromBase64(WindowGeometry.toLatin1()));
        FitOnScreen(*this);
    }
    RestoreSplitters();
    // 0 selects the live transaction view, and any other value selects the network messages.
    RzPageControl2->setCurrentWidget(LastMessagePane == 0 ? TSTrans : TSDebug);
    // Only 0 and 3 are kept as they are; any other stored value, such as 2, becomes 1.
    ListViewStyle = ExplorerListView == 3 ? 3 : ExplorerListView == 0 ? 0 : 1;
    if (Neighbours.CardHolders)
        Neighbours.CardHolders->SetUserListView(UserListView);
}

namespace {

// Gives the splitter's pane its size and the other pane the rest of the splitter, so that nothing is
// scaled; a closed pane gets 0.
void PlaceSplitter(QSplitter& splitter, int fixedPane, int size, bool closed)
{
    // Example: a horizontal splitter 1000 wide with a 5-wide handle and a size of 250 on pane 0
    // gets {250, 745}. Closed, it gets {0, 995}. The rest never drops below 1.
    const int extent = (splitter.orientation() == Qt::Horizontal ? splitter.width() : splitter.height())
        - splitter.handleWidth();
    const int fixed = closed ? 0 : size;
    const int rest = qMax(1, extent - fixed);
    splitter.setSizes(fixedPane == 0 ? QList<int> { fixed, rest } : QList<int> { rest, fixed });
}

} // namespace

void TQVMainForm::RestoreSplitters()
{
    // The tree is pane 0 of MainSplitter, and the bottom pane is pane 1 of BottomSplitter.
    PlaceSplitter(*MainSplitter, 0, SavedSplitterPos, SplitHotSpotClosed);
    PlaceSplitter(*BottomSplitter, 1, DebugHeight, DebugHotSpotClosed);
}

bool TQVMainForm::WriteRegistryPreferences()
{
    // The preferences dialog's colour edits are the live transaction colours.
    if (Neighbours.PreferencesDialog)
        if (const std::optional<TransactionColourValues> colours = Neighbours.PreferencesDialog->TransactionColours()) {
            TransAlertClr = colours->Alert;
            TransValidClr = colours->Valid;
            TransInfoClr = colours->Info;
        }
    ToolBarVisible = Item("Toolbars1")->isChecked();
    // Status-bar visibility is read from the bar itself, while tool-bar visibility is read from
    // its menu item.
    StatusBarVisible = !QVStatusBar->isHidden();
    for (int c = 0; c < UserViewColumnCount; ++c)
        ViewColumns[c] = Item(UserViewColumnName(c))->isChecked();
    MenuAspect43 = Item("menuAspect43")->isChecked();
    MenuAspect169 = Item("menuAspect169")->isChecked();
    ViewPictureOn = Item("ShowUserPicture1")->isChecked();
    if (isVisible()) {
        // A splitter has sizes only while it is shown; a pane of size 0 is closed at its hot spot.
        const QList<int> treeSizes = MainSplitter->sizes();
        SplitHotSpotClosed = treeSizes.value(0) == 0;
        // A closed pane keeps its last open size, so reopening it restores that size.
        if (!SplitHotSpotClosed)
            SavedSplitterPos = treeSizes.value(0);
        const QList<int> bottomSizes = BottomSplitter->sizes();
        DebugHotSpotClosed = bottomSizes.value(1) == 0;
        if (!DebugHotSpotClosed)
            DebugHeight = bottomSizes.value(1);
    }
    LastMessagePane = RzPageControl2->currentWidget() == TSTrans ? 0 : 1;
    ExplorerListView = ListViewStyle;
    LastListView = SelectedLocation;
    // A hidden window has no meaningful geometry, so the stored one is kept.
    if (isVisible())
        WindowGeometry = QString::fromLatin1(saveGeometry().toBase64());
    if (Neighbours.CardHolders)
        UserListView = Neighbours.CardHolders->UserListView();
    // Only the final write decides the result; the member updates above are always made.
    return WritePreferences(*this);
}
