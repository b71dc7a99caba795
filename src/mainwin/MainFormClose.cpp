// The main window's close: unsent card changes, the backup question, the last location and the
// disconnect, then the pump, the cloud, the grid layouts, the database utility and the preferences.
#include "mainwin/GridLayouts.h"
#include "mainwin/MainForm.h"

#include "data/DataModule.h"
#include "services/CardHolderServices.h"
#include "services/CloudServices.h"
#include "services/ExplorerReplyServices.h"
#include "services/ExplorerServices.h"
#include "services/NeighbourServices.h"
#include "services/SiteTreeNodes.h"
#include "texts/LangStrings.h"
#include "widgets/BusyCursor.h"

#include "platform/vcl/AppPaths.h"
#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Registry.h"
#include "platform/vcl/Timer.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QProcess>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidgetItem>

namespace {

constexpr int LayoutUnwritableText = 4882;
constexpr int SettingsUnwritableText = 4883;
constexpr int NoDatabaseUtilityText = 4884;
constexpr int DisconnectFailedText = 4885;
constexpr int ProgramNotStartedText = 4984;
// Every this many closes the database utility is offered.
constexpr int DbUtilCloses = 20;
// Event-loop turns a close without questions waits for open dialogs to go before it closes anyway.
constexpr int DialogWaitTurns = 50;

const std::pair<const char*, const char*> GridLayoutFiles[] = {
    { "transViewColumnSettings", "RzTransViewDBGrid2" },
    { "transColumnSettings", "DBGrid1" },
    { "usersColumnSettings", "RzDBUsersGrid" },
};

} // namespace

void TQVMainForm::closeEvent(QCloseEvent* event)
{
    if (!RunsTheProgram) {
        QMainWindow::closeEvent(event);
        return;
    }
    bool canClose = true;
    FormCloseQuery(canClose);
    if (!canClose) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

void TQVMainForm::CloseWithoutQuestions()
{
    if (closingWithoutQuestions_ || !isVisible())
        return;
    if (dialogWaitTurnsLeft_ == 0)
        dialogWaitTurnsLeft_ = DialogWaitTurns;
    // Only what was confirmed is kept: an open dialog is cancelled, and the close waits for its loop to
    // return so that nothing of the dialog's caller runs after the close.
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal != this && --dialogWaitTurnsLeft_ > 0) {
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
        QTimer::singleShot(0, this, &TQVMainForm::CloseWithoutQuestions);
        return;
    }
    dialogWaitTurnsLeft_ = 0;
    closingWithoutQuestions_ = true;
    const bool wasUnattended = Unattended;
    Unattended = true;
    close();
    Unattended = wasUnattended;
    closingWithoutQuestions_ = false;
}

void TQVMainForm::FormCloseQuery(bool& canClose)
{
    if (ShuttingDown)
        return;
    TBusyCursor busy;
    if (CardHolderServices* cards = Neighbours.CardHolders; cards && UserPriv == PrivFull) {
        // Without anyone to answer, the changes stay unsent: a card send cannot run on a program that ends.
        if (cards->UnsentUserChanges() && !closingWithoutQuestions_) {
            QApplication::setOverrideCursor(Qt::ArrowCursor);
            const int answer = vcl::MessageDlg(LoadLangString(330), vcl::MsgKind::Confirmation, vcl::mbYesNo, this);
            QApplication::restoreOverrideCursor();
            if (answer == vcl::mrYes) {
                // The window stays open while the card send runs; the operator closes again afterwards.
                const auto* changes = findChild<QToolButton*>("btnSendChanges");
                cards->StartCardSend(changes && ToolButtonVisible(changes));
                canClose = false;
                return;
            }
        }
        if (cards->UsersPackPending())
            cards->PackUserDatabase();
    }
    canClose = true;
    if (Neighbours.ExplorerReplies)
        Neighbours.ExplorerReplies->StopReaderStatusCheck();

    const bool remote = DM && DM->TalvexConnection.ConnectionType() == "Remote";
    if (SystemBackup1Click && !BackupDone && !DontAskBackup && AdminPriv <= PrivPartial && !remote
        && !closingWithoutQuestions_) {
        QApplication::setOverrideCursor(Qt::ArrowCursor);
        const int answer
            = vcl::MessageDlg(LoadLangString(4012), vcl::MsgKind::Confirmation, vcl::mbYesNoCancel, this);
        QApplication::restoreOverrideCursor();
        if (answer == vcl::mrCancel) {
            // Cancel changes nothing: the location stays connected and nothing is stored.
            canClose = false;
            return;
        }
        if (answer == vcl::mrYes)
            SystemBackup1Click();
    }

    const QString location = ConnectedLocationNode ? ConnectedLocationNode->text(0).trimmed() : QString();
    if (!WriteLastLocation(location))
        ReportFailure(LoadLangString(SettingsUnwritableText) + "Com/lastLocation", true);
    LastLocation = location;
    if (ConnectedLocationNode) {
        try {
            if (Neighbours.Explorer)
                Neighbours.Explorer->DisconnectLocation(false);
        } catch (const std::exception& error) {
            ReportFailure(LoadLangString(DisconnectFailedText) + QString::fromLocal8Bit(error.what()), true);
        }
    }
}

void TQVMainForm::FormClose()
{
    {
        TBusyCursor busy;
        Timer1->SetEnabled(false);
        // The offline report goes out while the close goes on; the cloud's client lets it finish (within
        // its time-out) before the program ends.
        if (CloudServices* cloud = Neighbours.Cloud; cloud && MobileAccessOn && cloud->IsCloudConnected())
            cloud->CloudSetServerOffline({});
        if (ShuttingDown)
            return;
        for (const auto& [file, gridName] : GridLayoutFiles) {
            const auto* grid = findChild<QTableView*>(gridName);
            QString error;
            if (grid && !SaveGridLayout(*grid, vcl::WritableFileBesideProgram(file), error))
                ReportFailure(LoadLangString(LayoutUnwritableText) + error, true);
        }
    }

    if (DbUtilCount >= DbUtilCloses && !closingWithoutQuestions_) {
        DbUtilCount = 0;
        if (vcl::MessageDlg(LoadLangString(4546), vcl::MsgKind::Confirmation, vcl::mbYesNo, this) == vcl::mrYes) {
            // The utility is an outside program found through the settings; the close does not wait for it.
            const QString utility = vcl::Registry::ReadString("Config", "DatabaseUtility").trimmed();
            if (utility.isEmpty()) {
                vcl::MessageDlg(LoadLangString(NoDatabaseUtilityText), vcl::MsgKind::Information, vcl::mbOK, this);
            } else {
                const bool started = StartProgram ? StartProgram(utility) : QProcess::startDetached(utility, {});
                if (!started)
                    ReportFailure(LoadLangString(ProgramNotStartedText) + utility, true);
            }
        }
    }

    if (DM)
        Operator = DM->TalvexConnection.Username();
    if (!WriteRegistryPreferences())
        ReportFailure(LoadLangString(SettingsUnwritableText) + vcl::Registry::FileName(), true);
}
