// The File and Help menus: system backup, restore and import, the View items that show and hide bars,
// Print, the Operator submenu, Preferences, Manage Remote Connections, Exit, the manual, the dealer's
// contact data and the about box. Each guarded command checks the operator's rights itself.
#include "mainwin/AboutBox.h"
#include "widgets/Launcher.h"
#include "mainwin/MainForm.h"

#include "comm/TQVProtocolForm.h"
#include "data/ActivityLogService.h"
#include "data/DataModule.h"
#include "operators/ActivityLogForm.h"
#include "operators/NewPasswordDlg.h"
#include "operators/OperatorAdd.h"
#include "operators/OperatorDel.h"
#include "services/BackupServices.h"
#include "services/CardHolderReplyServices.h"
#include "services/CloudServices.h"
#include "services/ConfigReplyServices.h"
#include "services/ExplorerServices.h"
#include "services/NeighbourServices.h"
#include "services/PreferencesDialogServices.h"
#include "services/ReportServices.h"
#include "services/SiteTreeNodes.h"
#include "services/TransactionServices.h"
#include "texts/LangStrings.h"
#include "widgets/BusyCursor.h"
#include "widgets/JobDialog.h"

#include "platform/ads/Table.h"
#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Registry.h"
#include "platform/vcl/Timer.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QProgressBar>
#include <QStatusBar>
#include <QToolBar>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <stdexcept>

namespace {

// Text ids for LoadLangString. Each No... id completes the refusal that MayRun builds after the
// operator group.
constexpr int OperatorsOfText = 4117;
constexpr int NoPreferencesText = 4265;
constexpr int NoAddOperatorText = 4130;
constexpr int NoRemoveOperatorText = 4131;
constexpr int NoActivityLogText = 4132;
constexpr int NoBackupText = 4928;
constexpr int NoRestoreText = 4929;
constexpr int NoImportText = 4930;
constexpr int NoRemoteConnectionsText = 4931;
constexpr int ServerBackupDoneText = 4434;
constexpr int BackupFailedText = 211;
constexpr int BackupQuestionText = 4012;
constexpr int BackupCompleteText = 529;
constexpr int RestoreQuestionText = 17;
constexpr int RestoreShutdownText = 18;
constexpr int RestoreCancelledText = 19;
constexpr int RestoreCompleteText = 547;
constexpr int ImportQuestionText = 4606;
constexpr int ImportShutdownText = 4612;
constexpr int ImportCancelledText = 4613;
// The manual's file name, which Contents1Click opens from ProgramFolder.
constexpr const char* ManualFile = "TALVEX 6.20 Manual.pdf";

// Null when no explorer service is registered, so every caller checks it first.
ExplorerServices* Explorer()
{
    return Neighbours.Explorer;
}

// Logging is skipped when no activity-log service is registered.
void LogActivity(const QString& text)
{
    if (Neighbours.ActivityLog)
        Neighbours.ActivityLog->LogActivity(text);
}

} // namespace

void TQVMainForm::BindFileMenuCommands()
{
    // SystemBackup1Click holds the same backup command as a callable, besides the menu binding
    // below.
    SystemBackup1Click = [this] { SystemBackupCommand(); };
    const std::pair<const char*, void (TQVMainForm::*)()> items[] = {
        { "SystemBackup1", &TQVMainForm::SystemBackupCommand },
        { "SystemRestore1", &TQVMainForm::SystemRestore1Click },
        { "ImportData1", &TQVMainForm::ImportData1Click },
        { "Toolbars1", &TQVMainForm::Toolbars1Click },
        { "StatusBars1", &TQVMainForm::StatusBars1Click },
        { "Print1", &TQVMainForm::Print1Click },
        { "Print2", &TQVMainForm::Print2Click },
        { "NewOperator1", &TQVMainForm::NewOperator1Click },
        { "RemoveOperator1", &TQVMainForm::RemoveOperator1Click },
        { "ChangePassword1", &TQVMainForm::ChangePassword1Click },
        { "ViewActivityLog1", &TQVMainForm::ViewActivityLog1Click },
        { "Preferences1", &TQVMainForm::Preferences1Click },
        { "ManageConnections1", &TQVMainForm::ManageConnections1Click },
        { "Exit1", &TQVMainForm::Exit1Click },
        { "Contents1", &TQVMainForm::Contents1Click },
        { "Dealer1", &TQVMainForm::Dealer1Click },
        { "About1", &TQVMainForm::About1Click },
    };
    // A name with no action on the form is skipped, so a missing menu item leaves its command
    // unbound instead of failing.
    for (const auto& [name, handler] : items)
        if (QAction* item = Item(name))
            connect(item, &QAction::triggered, this, handler);
    // The toolbar print button shares Print1Click with the menu item.
    if (auto* button = findChild<QToolButton*>("btnPrint"))
        connect(button, &QToolButton::clicked, this, &TQVMainForm::Print1Click);
}

int TQVMainForm::RunMenuDialog(QDialog& dialog)
{
    // When ExecMenuDialog is set it runs the dialog in place of the modal exec, and its result is
    // returned either way.
    return ExecMenuDialog ? ExecMenuDialog(dialog) : dialog.exec();
}

bool TQVMainForm::MayRun(bool allowed, int refusalId)
{
    if (allowed)
        return true;
    // The refusal is the OperatorsOfText text, then the operator's group, then the command's own
    // text; false tells the caller to stop.
    vcl::ShowMessage(LoadLangString(OperatorsOfText) + OperatorGroup + LoadLangString(refusalId), this);
    return false;
}

// ---- System backup, restore and import ----

void TQVMainForm::SystemBackupCommand()
{
    // Backup needs AdminPriv at or below PrivPartial, whereas restore, import and the
    // operator-list commands need AdminPriv equal to PrivFull.
    if (!MayRun(AdminPriv <= PrivPartial, NoBackupText))
        return;
    // A remote connection is backed up on the server by ServerBackup, without the local question
    // and disconnect.
    if (DM && DM->TalvexConnection.ConnectionType() == "Remote") {
        ServerBackup();
        return;
    }
    const QString question = LoadLangString(BackupQuestionText)
        + "\n\rAny connected location will be disconnected prior to performing the backup.";
    if (vcl::MessageDlg(question, vcl::MsgKind::Confirmation, vcl::mbYesNo, this) != vcl::mrYes)
        return;
    // The connected location is dropped first, as the question warns, and Timer1 is stopped before
    // the backup dialog opens.
    if (ConnectedLocationNode && Explorer())
        Explorer()->DisconnectLocation(false);
    Timer1->SetEnabled(false);
    // A missing backup service or a dialog returning false ends here, without setting BackupDone
    // or logging.
    if (!Neighbours.Backup
        || !Neighbours.Backup->ShowSystemBackup(
            SystemBackupMode::Backup, DatabaseFolder, MobileAccessOn))
        return;
    BackupDone = true;
    LogActivity(LoadLangString(BackupCompleteText));
}

// A database on a server is backed up by the data layer's backup procedure into the folder "Backup" of
// the database folder, while the progress bar shows and the periodic work keeps away. The archive is
// written by this workstation, so the folder needs no network name.
void TQVMainForm::ServerBackup()
{
    // DatabaseFolder is joined without a separator, so it must end in one for the folder to lie
    // inside it; for example, "D:/Data/" gives "D:/Data/Backup".
    const QString path = DatabaseFolder + "Backup";
    QString failure;
    {
        // The scope ends the busy cursor and hides the progress bar before any result message is
        // shown.
        TBusyCursor busy(Qt::BusyCursor);
        jobProgress->setRange(0, 100);
        jobProgress->setValue(0);
        ShowJobProgress();
        // Lets the progress bar paint before the blocking procedure call.
        QCoreApplication::processEvents();
        // Set around the call and cleared on success and failure alike, because the catch below
        // takes every std::exception.
        BulkOperationBusy = true;
        try {
            // A failure to create the folder, to connect, or in the SQL becomes the failure text
            // through the catch; the bar reaches 100 only on success.
            if (!QDir().mkpath(path))
                throw std::runtime_error(QString("Cannot create the folder %1").arg(path).toStdString());
            if (!DM->AdsConnectProc.IsConnected())
                DM->AdsConnectProc.Connect();
            DM->QTable.Close();
            // The backup folder is the single bound parameter; the second argument is an empty
            // literal.
            DM->QTable.SetSQL("EXECUTE PROCEDURE sp_BackupDatabase( ?, '' );");
            DM->QTable.SetParams({ path });
            DM->QTable.ExecSQL();
            jobProgress->setValue(100);
        } catch (const std::exception& error) {
            failure = QString::fromLocal8Bit(error.what());
        }
        BulkOperationBusy = false;
        HideJobProgress();
    }
    if (failure.isEmpty()) {
        vcl::ShowMessage(LoadLangString(ServerBackupDoneText) + path, this);
        return;
    }
    // A failure is logged and shown, while a success is only shown, with the path appended to the
    // text.
    LogActivity(LoadLangString(BackupFailedText) + " " + failure);
    vcl::MessageDlg(LoadLangString(BackupFailedText) + "\n" + failure, vcl::MsgKind::Error, vcl::mbOK, this);
}

void TQVMainForm::SystemRestore1Click()
{
    ReplaceDatabase(false);
}

void TQVMainForm::ImportData1Click()
{
    ReplaceDatabase(true);
}

// Stops whatever could touch the database before it is replaced: the connected location, the three
// timers, the clock, the transaction watch, the automation mailbox, protocol debugging and its
// panel, the location connect flags, and every table of the data module.
void TQVMainForm::StopForDatabaseReplace()
{
    if (ConnectedLocationNode && Explorer())
        Explorer()->DisconnectLocation(false);
    for (vcl::TTimer* timer : { Timer1, tmrConnectLast, tmrReconnect })
        timer->SetEnabled(false);
    if (Neighbours.ConfigReplies)
        Neighbours.ConfigReplies->StopTimeDateClock();
    if (Neighbours.Transactions)
        Neighbours.Transactions->StopTransactionWatch();
    if (Neighbours.CardHolderReplies)
        Neighbours.CardHolderReplies->StopAutomationMailbox();
    if (ProtocolEngine)
        ProtocolEngine->debugOn(0);
    DebugPanel->hide();
    if (Explorer())
        Explorer()->ClearLocationConnectFlags();
    if (DM) {
        for (ads::TAdsTable* table : DM->Tables())
            table->Close();
    }
}

// Restore and import share this path, and the flag picks the texts and the backup mode. Every
// outcome after the question ends the program, done or cancelled, because the timers and tables
// have already been stopped.
void TQVMainForm::ReplaceDatabase(bool import)
{
    if (!MayRun(AdminPriv == PrivFull, import ? NoImportText : NoRestoreText))
        return;
    if (vcl::MessageDlg(LoadLangString(import ? ImportQuestionText : RestoreQuestionText),
            vcl::MsgKind::Confirmation, vcl::mbYesNo, this)
        != vcl::mrYes)
        return;
    // Only a restore clears the last location; if the write fails, that is noted in the net
    // messages and the restore goes on.
    if (!import && !WriteLastLocation(QString()))
        AddNetMessage("Com/lastLocation could not be written");
    StopForDatabaseReplace();
    const bool done = Neighbours.Backup
        && Neighbours.Backup->ShowSystemBackup(
            import ? SystemBackupMode::Import : SystemBackupMode::Restore, DatabaseFolder, MobileAccessOn);
    if (done) {
        // On success the job dialog is finished and lowered before the shutdown message is shown.
        FinishJobDialog(frmTagUpdateWait);
        if (frmTagUpdateWait)
            frmTagUpdateWait->lower();
        vcl::ShowMessage(LoadLangString(import ? ImportShutdownText : RestoreShutdownText), this);
        LogActivity(LoadLangString(RestoreCompleteText));
    } else {
        vcl::ShowMessage(LoadLangString(import ? ImportCancelledText : RestoreCancelledText), this);
    }
    // The program ends without its close question: the next start opens what the folder now holds.
    ShuttingDown = true;
    // When TerminateApplication is set it replaces QCoreApplication::quit.
    if (TerminateApplication)
        TerminateApplication();
    else
        QCoreApplication::quit();
}

// ---- View ----

void TQVMainForm::Toolbars1Click()
{
    // The checked state is read after the toggle and applied to all three toolbars. Item is
    // non-null when this runs through the binding above, which connects only existing actions.
    const bool shown = Item("Toolbars1")->isChecked();
    for (QToolBar* bar : { UsersToolBar, TransToolBar, MainToolBar })
        bar->setVisible(shown);
}

void TQVMainForm::StatusBars1Click()
{
    // Both status bars follow the one checked state.
    const bool shown = Item("StatusBars1")->isChecked();
    QVStatusBar->setVisible(shown);
    UsersStatusBar->setVisible(shown);
}

// ---- Print ----

std::optional<PrintedReport> TQVMainForm::PrintTarget() const
{
    // Any node kind other than transactions or users prints the network report.
    const auto byKind = [](int kind) {
        return kind == TransactionsNodeKind ? PrintedReport::Transactions
            : kind == UsersNodeKind         ? PrintedReport::Users
                                            : PrintedReport::Network;
    };
    // Focus decides first: a focused tree or list with a current item names the report by that
    // node's kind. Otherwise SelectedLocation decides, where "Time Date" has nothing to print and
    // any other location prints the network report.
    if (QVTreeView->hasFocus() && QVTreeView->currentItem())
        return byKind(ExplorerNodeKind(QVTreeView->currentItem()));
    if (QVListView->hasFocus() && QVListView->currentItem())
        return byKind(ExplorerNodeKind(QVListView->currentItem()));
    if (SelectedLocation == "Transactions")
        return PrintedReport::Transactions;
    if (SelectedLocation == "Users")
        return PrintedReport::Users;
    if (SelectedLocation == "Time Date")
        return std::nullopt;
    return PrintedReport::Network;
}

void TQVMainForm::Print1Click()
{
    const std::optional<PrintedReport> report = PrintTarget();
    // With no target, or no report service, nothing happens.
    if (report && Neighbours.Reports)
        Neighbours.Reports->PrintReport(*report);
}

void TQVMainForm::Print2Click()
{
    // The second Print item behaves exactly as the first.
    Print1Click();
}

// ---- Operator ----

void TQVMainForm::NewOperator1Click()
{
    if (!MayRun(AdminPriv == PrivFull, NoAddOperatorText))
        return;
    TfrmOperatorAdd dialog(this);
    RunMenuDialog(dialog);
}

void TQVMainForm::RemoveOperator1Click()
{
    if (!MayRun(AdminPriv == PrivFull, NoRemoveOperatorText))
        return;
    TfrmOperatorDel dialog(this);
    RunMenuDialog(dialog);
}

void TQVMainForm::ChangePassword1Click()
{
    // Changing one's own password has no privilege check.
    TNewPasswordDlg dialog(this);
    RunMenuDialog(dialog);
}

void TQVMainForm::ViewActivityLog1Click()
{
    if (!MayRun(AdminPriv == PrivFull, NoActivityLogText))
        return;
    // The activity table is opened and moved to its last record before the dialog runs, and closed
    // after it returns whatever the result.
    if (DM) {
        DM->adsTblActivity.Open();
        DM->adsTblActivity.Last();
    }
    TfrmActivityLog dialog(this);
    RunMenuDialog(dialog);
    if (DM)
        DM->adsTblActivity.Close();
}

// ---- Preferences, remote connections, exit ----

void TQVMainForm::Preferences1Click()
{
    // Preferences, colours and remote connections need AdminPriv below PrivViewOnly.
    if (!MayRun(AdminPriv < PrivViewOnly, NoPreferencesText))
        return;
    PreferencesDialogServices* dialog = Neighbours.PreferencesDialog;
    if (!dialog || !dialog->ShowPreferencesDialog())
        return;
    // Only accepted preferences repaint the grid and reapply the field captions and pane
    // visibility; a cancelled dialog changes nothing here.
    if (auto* grid = findChild<QTableView*>("DBGrid1"))
        grid->viewport()->update();
    ApplyUserFieldCaptions();
    SetPaneVisibility();
}

void TQVMainForm::Colors1Click()
{
    if (!MayRun(AdminPriv < PrivViewOnly, NoPreferencesText))
        return;
    // Selects the colours page first, then opens the preferences through Preferences1Click, which
    // checks the rights a second time.
    if (Neighbours.PreferencesDialog)
        Neighbours.PreferencesDialog->SelectTransactionColoursPage();
    Preferences1Click();
}

void TQVMainForm::ManageConnections1Click()
{
    if (!MayRun(AdminPriv < PrivViewOnly, NoRemoteConnectionsText))
        return;
    if (Neighbours.Cloud)
        Neighbours.Cloud->ShowCloudForm();
}

void TQVMainForm::Exit1Click()
{
    // Takes the form's normal close path rather than quitting the application the way
    // ReplaceDatabase does.
    close();
}

// ---- Help ----

void TQVMainForm::Contents1Click()
{
    // The launcher joins FileName to StartDir, so the manual is looked for in ProgramFolder.
    RzLauncher1->FileName = ManualFile;
    RzLauncher1->StartDir = ProgramFolder;
    RzLauncher1->Launch();
}

QString TQVMainForm::DealerText() const
{
    // Each dealer value is read from the registry section RootSection, and text ids 4018 to 4023
    // give the labels in order.
    const auto value = [this](const char* name) { return vcl::Registry::ReadString(RootSection, name); };
    return LoadLangString(4018) + ": " + value("DealerName") + "\n\n" + LoadLangString(4019) + ": "
        + value("DealerAddress") + "\n" + LoadLangString(4020) + ": " + value("DealerPhone") + "\n"
        + LoadLangString(4021) + ": " + value("DealerFAX") + "\n" + LoadLangString(4022) + ": "
        + value("DealerEMail") + "\n" + LoadLangString(4023) + ": " + value("DealerWeb");
}

void TQVMainForm::Dealer1Click()
{
    vcl::MessageDlg(DealerText(), vcl::MsgKind::Information, vcl::mbOK, this);
}

void TQVMainForm::About1Click()
{
    // The about box runs through RunMenuDialog like the other menu dialogs.
    TAboutBox about(this);
    RunMenuDialog(about);
}
