// TfrmTransDb: the commands Erase, Archive > New/Append... and Archive > Delete... of the Transactions
// page. Each checks the operator's transaction rights itself, asks its questions, and keeps the file
// selector and the views in step with the tables.
#include "eventlog/TransDb.h"

#include "eventlog/TransArchiveDialogs.h"
#include "eventlog/TransArchives.h"

#include "comm/TQVProtocolForm.h"
#include "data/DataModule.h"
#include "services/CloudServices.h"
#include "services/MainFormState.h"
#include "services/MainShell.h"
#include "services/NeighbourServices.h"
#include "services/TransactionPageHost.h"
#include "texts/LangStrings.h"

#include "platform/ads/AdsError.h"
#include "platform/ads/Schema.h"
#include "platform/vcl/MessageBoxes.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QRadioButton>

namespace {

// Numbers of the language strings that these commands show or log, read through LoadLangString.
constexpr int TextEraseQuestion = 291;
constexpr int TextArchived = 304;
constexpr int TextAreYouSure = 4115;
constexpr int TextOperatorsOf = 4117;
constexpr int TextNoErase = 4204;
constexpr int TextErasedAll = 4205;
constexpr int TextEraseArchiveQuestion = 4206;
constexpr int TextErasedArchive = 4207;
constexpr int TextRemoveArchiveQuestion = 4208;
constexpr int TextNoArchive = 4209;
constexpr int TextArchiveMissing = 4210;
constexpr int TextArchivedLog = 4212;
constexpr int TextCopying = 4283;
constexpr int TextArchiveFailed = 4286;
constexpr int TextDeleteArchive = 4387;
constexpr int TextArchiveFile = 4388;
constexpr int TextWasDeleted = 4389;
constexpr int TextCurrentTransactions = 4201;

// Shows the wait cursor for its lifetime and restores it on every way out of the scope.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

// Returns false only when the group's transaction right is full; partial and view-only are refused
// like none. On refusal it first tells the operator which group lacks the right.
bool TfrmTransDb::RefusedWithoutFullRights(int refusalText)
{
    const TMainFormState& state = State();
    if (state.TransPriv == PrivFull)
        return false;
    vcl::ShowMessage(LoadLangString(TextOperatorsOf) + state.OperatorGroup + LoadLangString(refusalText),
        shell_.DialogParent());
    return true;
}

void TfrmTransDb::EraseCommand()
{
    if (RefusedWithoutFullRights(TextNoErase))
        return;
    QWidget* parent = shell_.DialogParent();
    if (ArchiveShown()) {
        // Name of the archive on show, taken before the selector's list changes.
        const QString name = Page->FileChoices().value(Page->FileChoice());
        if (vcl::AskYesNo(LoadLangString(TextEraseArchiveQuestion), parent) && EraseTransactions())
            DM->LogActivity(LoadLangString(TextErasedArchive));
        // The drop is asked separately, so the operator may empty an archive and keep it, or drop
        // it without erasing first.
        if (!vcl::AskYesNo(LoadLangString(TextRemoveArchiveQuestion), parent))
            return;
        // The archive's table is closed before it is dropped.
        DM->AdsTblTransArc.Close();
        try {
            eventlog::RemoveArchive(DM->TalvexConnection, name);
        } catch (const ads::EAdsDatabaseError& error) {
            vcl::ShowMessage(QString::fromLocal8Bit(error.what()), parent);
        }
        // The archive's entry leaves the selector, and TransactionFileChanged reopens the view on
        // whatever entry is now selected.
        QStringList items = Page->FileChoices();
        items.removeAt(Page->FileChoice());
        Page->SetFileChoices(items);
        TransactionFileChanged();
        return;
    }
    // The erase empties the whole live table, every location's rows: the question says so.
    if (!vcl::AskYesNo(LoadLangString(TextEraseQuestion), parent))
        return;
    const bool liveView = Page && Page->TransViewShown();
    // The live view is closed, with its controls disabled, while its table is emptied. It is
    // reopened afterwards whether or not the erase succeeded.
    if (liveView) {
        DM->AdsTransView.DisableControls();
        DM->AdsTransView.Close();
    }
    const bool erased = EraseTransactions();
    if (liveView) {
        DM->AdsTransView.EnableControls();
        Page->RefreshTransView();
    }
    if (erased) {
        DM->LogActivity(LoadLangString(TextErasedAll));
        if (Page)
            Page->ReloadTransactionGrid();
        UpdateTransactionCaption();
    }
}

void TfrmTransDb::ArchiveCommand()
{
    if (RefusedWithoutFullRights(TextNoArchive))
        return;
    QWidget* parent = shell_.DialogParent();
    ads::TAdsConnection& connection = DM->TalvexConnection;
    TfrmTransArc dialog(connection, parent);
    // ExecDialog, when set, runs the dialog in place of exec; only an accepted dialog goes on.
    if ((ExecDialog ? ExecDialog(dialog) : dialog.exec()) != QDialog::Accepted)
        return;
    QString name;
    if (dialog.rbNewFile->isChecked()) {
        name = dialog.edtNewArc->text().trimmed();
        try {
            // A new archive is created and added to the selector before any rows move; a creation
            // error stops the command.
            eventlog::AddArchive(connection, name, QDateTime::currentDateTime());
        } catch (const ads::EAdsDatabaseError& error) {
            vcl::ShowMessage(QString::fromLocal8Bit(error.what()), parent);
            return;
        }
        if (Page)
            Page->SetFileChoices(Page->FileChoices() << name);
    } else {
        name = dialog.cBoxArcFileName->itemText(dialog.SelectedArchive);
        // An archive chosen for appending must still have its table; a listed but missing one
        // stops the command here.
        if (!eventlog::ArchiveTableExists(connection, name)) {
            vcl::ShowMessage(LoadLangString(TextArchiveMissing), parent);
            return;
        }
    }
    ArchiveName = name;
    eventlog::ArchiveRange range;
    // A side left on First Event or Last Event leaves that end of the range unset.
    if (dialog.FromEventsOnButton->isChecked())
        range.from = dialog.FromDateEdit->date();
    if (dialog.ThruEventsOnButton->isChecked())
        range.thru = dialog.ThruDateEdit->date();

    WaitCursor hourglass;
    // Live events wait at the panels of every open link while the tables change (handle 0 reaches
    // every open channel).
    const auto hold = [this](std::uint8_t on) {
        if (Engine)
            Engine->TxRTTransControl(0, on);
    };
    hold(1);
    // The hold goes on the wire now, before the tables change (the run lets no events in meanwhile).
    if (Engine)
        Engine->RandWaitTimerTimer();
    const bool liveView = Page && Page->TransViewShown();
    if (liveView) {
        DM->AdsTransView.DisableControls();
        DM->AdsTransView.Close();
    }
    if (DM->ShowGeneralStatus)
        DM->ShowGeneralStatus(LoadLangString(TextCopying));
    // Progress runs from 0 to 100 across the move and is hidden once the hold is lifted.
    shell_.SetJobProgress(0, 100);
    shell_.ShowJobProgress();
    bool moved = true;
    try {
        eventlog::MoveToArchive(connection, name, range, [this](eventlog::ArchiveStep step) {
            // Copy shows 0 percent, Delete 50 and any later step 100.
            shell_.SetJobProgress(step == eventlog::ArchiveStep::Copy ? 0 : step == eventlog::ArchiveStep::Delete ? 50 : 100,
                100);
        });
    } catch (const ads::EAdsDatabaseError& error) {
        // A database error goes to the net messages. The hold is lifted and the views restored
        // below either way, and the operator is told only after that.
        moved = false;
        shell_.AddNetMessage(QString::fromLocal8Bit(error.what()));
    }
    hold(0);
    shell_.HideJobProgress();
    if (moved) {
        // The cloud is told that transactions changed, and the table is packed, only after a
        // successful move.
        if (shell_.MobileAccessEnabled() && Neighbours.Cloud)
            Neighbours.Cloud->CloudFlagTransChange();
        // Rows marked deleted leave the table; that needs it to this workstation alone.
        try {
            ads::PackTable(connection, "QVTRANS.DBF");
        } catch (const ads::EAdsDatabaseError& error) {
            // A failed pack only warns, since the rows have already been archived.
            shell_.AddWarning(QString("Transaction table not packed: %1").arg(QString::fromLocal8Bit(error.what())), false);
        }
    }
    // The tables are reopened whether or not the move succeeded.
    OpenTransactionTables();
    ads::TAdsTable& trans = DM->ApllTrans;
    if (trans.Active()) {
        trans.Refresh();
        // Counted without the filter, so KnownRecordCount is every row in the table; counting then
        // respects the filter again.
        trans.SetRespectFilterWhenCounting(false);
        KnownRecordCount = static_cast<int>(trans.RecordCount());
        trans.SetRespectFilterWhenCounting(true);
        // Following the newest row, having no saved position, or failing to reach it all end on
        // the last row.
        if (FollowNewest || TransPagePosition <= 0 || !trans.GotoRecord(TransPagePosition))
            trans.Last();
    }
    if (liveView) {
        DM->AdsTransView.EnableControls();
        Page->RefreshTransView();
    }
    if (Page)
        Page->ReloadTransactionGrid();
    UpdateTransactionCaption();
    if (!moved) {
        vcl::ShowMessage(LoadLangString(TextArchiveFailed), parent);
        DM->LogActivity(LoadLangString(TextArchiveFailed));
        return;
    }
    DM->LogActivity(LoadLangString(TextArchivedLog));
    vcl::ShowMessage(LoadLangString(TextArchived), parent);
}

void TfrmTransDb::DeleteArchiveCommand()
{
    if (RefusedWithoutFullRights(TextNoArchive))
        return;
    QWidget* parent = shell_.DialogParent();
    ads::TAdsConnection& connection = DM->TalvexConnection;
    TfrmArcDelete dialog(connection, parent);
    // SelectedArchive is -1 when there was nothing to list, so no choice means nothing to do.
    if ((ExecDialog ? ExecDialog(dialog) : dialog.exec()) != QDialog::Accepted || dialog.SelectedArchive < 0)
        return;
    if (vcl::MessageDlg(LoadLangString(TextDeleteArchive) + LoadLangString(TextAreYouSure), vcl::MsgKind::Confirmation,
            vcl::mbYesNo, parent)
        != vcl::mrYes)
        return;
    const QString name = dialog.cBoxArcFileName->itemText(dialog.SelectedArchive);
    if (!eventlog::ArchiveTableExists(connection, name)) {
        vcl::ShowMessage(LoadLangString(TextArchiveMissing), parent);
        return;
    }
    WaitCursor hourglass;
    // The selector first moves to entry 0, the current transactions, so the archive is no longer
    // on show when its table is closed and dropped.
    if (Page) {
        Page->SelectFileChoice(0);
        TransactionFileChanged();
    }
    DM->AdsTblTransArc.Close();
    try {
        eventlog::RemoveArchive(connection, name);
    } catch (const ads::EAdsDatabaseError& error) {
        vcl::ShowMessage(QString::fromLocal8Bit(error.what()), parent);
        return;
    }
    if (Page) {
        // The list is rebuilt from the archives that still exist, with the current transactions
        // first.
        Page->SetFileChoices(QStringList { LoadLangString(TextCurrentTransactions) } + eventlog::ArchiveList(connection));
        TransactionFileChanged();
    }
    DM->LogActivity(LoadLangString(TextArchiveFile) + name + LoadLangString(TextWasDeleted));
}
