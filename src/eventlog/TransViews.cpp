// TfrmTransDb: what the Transactions page and the bottom live view show. The view scope of the site
// tree combined with the filter dialog's expression, the caption with its count, the 3-second watch
// for rows of other workstations with the large-table offer, the card holders' photos, the erase of
// the live table or an archive, and the opening of the tables.
#include "eventlog/TransDb.h"

#include "eventlog/TransArchiveDialogs.h"
#include "eventlog/TransArchives.h"

#include "comm/TransactionTypes.h"
#include "data/DataModule.h"
#include "services/CloudServices.h"
#include "services/MainFormState.h"
#include "services/MainShell.h"
#include "services/NeighbourServices.h"
#include "services/TransactionPageHost.h"
#include "texts/LangStrings.h"

#include "platform/ads/AdsError.h"
#include "platform/ads/TableNames.h"
#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Timer.h"

#include <QApplication>
#include <QCheckBox>
#include <QImage>

namespace {

// Decides which transaction rows the page and live view show, and what the caption says. The scope
// set by SetViewScope and the expressions set by SetTransactionFilter or SetStoredFilter are
// joined by ApplyTransactionFilter into one table filter, which also builds ScopeCaption.
// WriteTransactionCaption turns that into the list caption and reports whether the watch timer
// should run. Every 3 seconds, tmrCheckLastTimer compares the unfiltered row count with
// KnownRecordCount, refreshes the views on a difference, and may offer archiving for a large
// table. FileChoice 0 is the live table and higher choices are archives; this decides the table,
// filter pair and commands used throughout.
constexpr int TextCardNumber = 388;
constexpr int TextTransactions = 821;
constexpr int TextAll = 916;
constexpr int TextContentsOf = 162;
constexpr int TextItems = 308;
constexpr int TextNoExclusive = 290;
constexpr int TextUserTableOpen = 296;
constexpr int TextUserTableClose = 297;
constexpr int TextTransTableOpen = 298;
constexpr int TextTransTableClose = 299;
constexpr int TextCurrentTransactions = 4201;
constexpr int WatchInterval = 3000;
constexpr int LargeTableRows = 100000;
constexpr int LargeTableStarts = 25;
constexpr int LargeTableOfferTicks = 60;

// "Unable to set ... from" and the code.
QString TableStateWarning(int textId, int code)
{
    QString text = LoadLangString(textId);
    // Trailing spaces are cut so exactly one space separates text and code: a text ending in two
    // spaces with code 3 gives the text, one space and 3.
    while (text.endsWith(' '))
        text.chop(1);
    return QString("%1 %2").arg(text).arg(code);
}

// Shows the wait cursor for the life of the object and restores it on every way out.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

bool TfrmTransDb::EditableTransactionType(int type)
{
    return eventlog::TypeIsEditable(type);
}

bool TfrmTransDb::ArchiveShown() const
{
    // Choice 0 is the current-transactions entry that InitTransactionView puts first; a negative
    // choice or a missing page also counts as live.
    return Page && Page->FileChoice() > 0;
}

ads::TAdsTable& TfrmTransDb::ShownTable()
{
    return ArchiveShown() ? DM->AdsTblTransArc : DM->ApllTrans;
}

// Resets the scopes and the large-table tick count, then opens the tables, fills the file choices
// and enables commands by privilege.
void TfrmTransDb::InitTransactionView()
{
    LocationScope = {};
    AccessGroupScope = {};
    LargeTableTicks = 0;
    if (!tmrCheckLast) {
        // Created once with a 3000 ms interval and left stopped; it starts only at the end of this
        // method.
        tmrCheckLast = new vcl::TTimer(this, WatchInterval, false);
        tmrCheckLast->setObjectName("tmrCheckLast");
        tmrCheckLast->SetOnTimer([this] { tmrCheckLastTimer(); });
    }
    OpenTransactionTables();
    ads::TAdsTable& trans = DM->ApllTrans;
    if (trans.Active()) {
        trans.SetIndexName("TransDate");
        trans.Last();
    }
    FollowNewest = LiveViewFollowNewest = true;

    if (Page) {
        QStringList items { LoadLangString(TextCurrentTransactions) };
        try {
            // If the archive list cannot be read, only the live entry is offered and the error
            // goes to the net messages.
            items += eventlog::ArchiveList(DM->TalvexConnection);
        } catch (const ads::EAdsDatabaseError& error) {
            shell_.AddNetMessage(QString("Archive list not read: %1").arg(QString::fromLocal8Bit(error.what())));
        }
        Page->SetFileChoices(items);
    }

    const int priv = State().TransPriv;
    const bool mayChange = priv == PrivFull;
    // Erase and archive need full privilege; packing needs a privilege value at or below
    // PrivPartial.
    for (const char* name : { "Erase1", "Erase2", "btnEraseTrans", "Archive1", "Archive2" })
        shell_.SetMenuItemEnabled(name, mayChange);
    const bool mayPack = priv <= PrivPartial;
    for (const char* name : { "PackDatabase1", "TransPackDatabase2" })
        shell_.SetMenuItemEnabled(name, mayPack);
    if (Page) {
        // View-only operators do not see card numbers.
        Page->SetTransGridColumnVisible("USER_ID", priv <= PrivPartial);
        Page->SetUserNumberEditVisible(priv <= PrivPartial);
        Page->SetTransactionsMenuVisible(priv <= PrivViewOnly);
    }

    if (trans.Active()) {
        trans.SetRespectFilterWhenCounting(false);
        // Counted with the filter off, because the watch compares against the unfiltered count.
        KnownRecordCount = static_cast<int>(trans.RecordCount());
        trans.SetRespectFilterWhenCounting(true);
    }
    ApplyTransactionFilter();
    UpdateTransactionCaption();
    tmrCheckLast->SetEnabled(true);
}

void TfrmTransDb::SetViewScope(const QString& location, const QString& accessGroup, int userNumber, int readerColumns)
{
    WaitCursor hourglass;
    // An empty or "0" argument means no scope; the card number uses 0 for none.
    const auto none = [](const QString& text) { return text.trimmed().isEmpty() || text.trimmed() == "0"; };
    if (Page) {
        // A readerColumns of 0 shows the reader-location column; any other value shows the reader
        // name.
        Page->SetTransGridColumnVisible("RDR_LOC_STR", readerColumns == 0);
        Page->SetTransGridColumnVisible("READER_ID", readerColumns != 0);
    }
    LocationScope = none(location) ? NameScope {} : NameScope { true, location.trimmed() };
    const bool group = !none(accessGroup);
    if (Page) {
        // With an access-group scope, the user-name column replaces the group column.
        Page->SetTransGridColumnVisible("USR_AGRP", !group);
        Page->SetTransGridColumnVisible("USERNAME", group);
    }
    AccessGroupScope = group ? NameScope { true, accessGroup.trimmed() } : NameScope {};
    UserNumberScope = userNumber != 0 ? NumberScope { true, userNumber } : NumberScope {};
    ApplyTransactionFilter();
    ads::TAdsTable& trans = DM->ApllTrans;
    if (trans.Active()) {
        // Returns to the remembered row unless the view follows the newest row or that row cannot
        // be reached; in those cases it goes to the last row.
        if (FollowNewest || TransPagePosition <= 0 || !trans.GotoRecord(TransPagePosition))
            trans.Last();
    }
}

void TfrmTransDb::ApplyTransactionFilter()
{
    // Starts as one space. With no scope and no expression it trims to empty, and the caption
    // takes the all-rows form; with only a card number it becomes " /" followed by the card text.
    QString path = " ";
    QStringList conditions;
    QVariantList params;
    if (LocationScope.On && !LocationScope.Name.isEmpty()) {
        // Padr pads the value to 30 characters to match the stored field.
        conditions << "(LOCATION=Padr(?,30,' '))";
        params << LocationScope.Name;
        path = LocationScope.Name.trimmed();
    }
    if (UserNumberScope.On && UserNumberScope.Number != 0) {
        conditions << "(STR(USER_ID)=?)";
        // STR of the number is compared as text, so the parameter is right-aligned to width 6:
        // card 42 becomes four spaces followed by 42.
        params << QString("%1").arg(UserNumberScope.Number, 6);
        path += "/" + LoadLangString(TextCardNumber) + QString::number(UserNumberScope.Number);
    }
    if (AccessGroupScope.On && !AccessGroupScope.Name.isEmpty()) {
        conditions << "(USRGRP_ID=Padr(?,20,' '))";
        params << AccessGroupScope.Name;
        path += "/" + AccessGroupScope.Name.trimmed();
    }
    const bool archive = ArchiveShown();
    // Live and archive keep separate expressions, and the one of the table shown is used.
    const QString& expression = archive ? ArchiveFilterExpr : LiveFilterExpr;
    if (!expression.isEmpty()) {
        // The dialog's expression holds its values as literals; the scope's come first as parameters.
        conditions << "(" + expression + ")";
        path += "/" + (archive ? ArchiveFilterText : LiveFilterText);
    }
    ads::TAdsTable& table = archive ? DM->AdsTblTransArc : DM->ApllTrans;
    try {
        if (conditions.isEmpty()) {
            table.SetFiltered(false);
        } else {
            // All conditions are joined with AND. For example, a location and a group give two
            // parenthesised terms, with their two parameters in that order.
            table.SetFilter(conditions.join(" AND "), params);
            table.SetFiltered(true);
        }
    } catch (const ads::EAdsDatabaseError& error) {
        shell_.AddWarning(QString("Transaction filter not applied: %1").arg(QString::fromLocal8Bit(error.what())), false);
        // On failure the table shows all rows, while ScopeCaption below is still built from the
        // scope.
        table.SetFiltered(false);
    }
    // Example: location Main and group Staff give "Main/Staff/" followed by the transactions text.
    ScopeCaption = !path.trimmed().isEmpty() ? path + "/" + LoadLangString(TextTransactions)
                                             : LoadLangString(TextTransactions) + " (" + LoadLangString(TextAll) + ")";
    UpdateTransactionCaption();
}

// The watch is stopped while writing and restarted only when WriteTransactionCaption reports that
// it should run.
void TfrmTransDb::UpdateTransactionCaption()
{
    if (tmrCheckLast)
        tmrCheckLast->SetEnabled(false);
    if (WriteTransactionCaption() && tmrCheckLast)
        tmrCheckLast->SetEnabled(true);
}

bool TfrmTransDb::WriteTransactionCaption()
{
    const bool pageShown = State().SelectedLocation == "Transactions";
    // Off the Transactions page, or with no file chosen, no caption is written, and the watch runs
    // only if the live view is shown.
    if (!pageShown || !Page || Page->FileChoice() < 0)
        return Page && Page->TransViewShown();
    const QString head = " " + LoadLangString(TextContentsOf) + ScopeCaption + ", ";
    const QString tail = " " + LoadLangString(TextItems);
    if (ArchiveShown()) {
        ads::TAdsTable& archive = DM->AdsTblTransArc;
        shell_.SetListCaption(head + QString::number(archive.Active() ? archive.RecordCount() : 0) + tail);
        // Edit changes only live rows; the row on the screen is the archive's.
        for (const char* name : { "EditTrans", "EditTrans2", "ToolButton5" })
            shell_.SetMenuItemEnabled(name, false);
        return false; // no watch while an archive shows
    }
    ads::TAdsTable& trans = DM->ApllTrans;
    const bool counted = !LiveFilterExpr.isEmpty() || LocationScope.On || AccessGroupScope.On || UserNumberScope.On;
    // Without any filter or scope, the stored KnownRecordCount is shown and the table is not
    // counted; with one, the filtered rows are counted.
    const qint64 count = counted && trans.Active() ? trans.RecordCount() : KnownRecordCount;
    shell_.SetListCaption(head + QString::number(count) + tail);
    // Edit is offered only when the current live row has an editable type.
    const bool editable = trans.Active() && !trans.IsEmpty()
        && EditableTransactionType(int(trans.FieldByName("TRANS_TYPE").AsInteger()));
    for (const char* name : { "EditTrans", "EditTrans2", "ToolButton5" })
        shell_.SetMenuItemEnabled(name, editable);
    return true;
}

void TfrmTransDb::StopTransactionWatch()
{
    if (tmrCheckLast)
        tmrCheckLast->SetEnabled(false);
}

void TfrmTransDb::tmrCheckLastTimer()
{
    // Skipped while communication is busy. The count is read with the filter off so it matches
    // KnownRecordCount.
    if (!shell_.IsCommIdle())
        return;
    ads::TAdsTable& trans = DM->ApllTrans;
    if (trans.Active()) {
        trans.SetRespectFilterWhenCounting(false);
        const qint64 count = trans.RecordCount();
        trans.SetRespectFilterWhenCounting(true);
        // Any difference, including fewer rows, refreshes the views and adopts the new count.
        if (count != KnownRecordCount) {
            RefreshTransactionViews();
            KnownRecordCount = static_cast<int>(count);
            UpdateTransactionCaption();
        }
    }

    // The offer needs full privilege, at least 25 recorded starts, no earlier refusal and idle
    // communication.
    if (State().TransPriv != PrivFull || !Page || Page->ArchiveOfferStarts() < LargeTableStarts || Page->ArchiveOfferRefused()
        || !shell_.IsCommIdle())
        return;
    // The tick count advances only on ticks that pass the gate above. It returns while the value
    // before increment is 0 to 60, so the 62nd such tick, at least 186 seconds in, goes on.
    if (LargeTableTicks++ <= LargeTableOfferTicks)
        return;
    // Reset even when the table is small, so the offer waits for another 25 starts.
    // LargeTableTicks is not reset, so once the starts reach 25 again the check follows on the
    // next passing tick.
    Page->SetArchiveOfferStarts(0);
    if (KnownRecordCount <= LargeTableRows)
        return;
    TfrmTransLargeDlg* dialog = LargeTableDialog();
    const int answer = ExecDialog ? ExecDialog(*dialog) : dialog->exec();
    // The dialog's don't-ask box is stored whatever the answer.
    Page->SetArchiveOfferRefused(dialog->chkByDontAsk->isChecked());
    if (answer == 6)
        ArchiveCommand();
}

void TfrmTransDb::RefreshTransactionViews()
{
    // The table keeps its combined filter (scope and expression): the rows stay those the caption names.
    ads::TAdsTable& trans = DM->ApllTrans;
    // DisableControls keeps attached grids from redrawing row by row during the refresh.
    if (trans.Active()) {
        trans.DisableControls();
        trans.Refresh();
        trans.EnableControls();
    }
    if (DM->AplCrdUsr.Active()) {
        DM->AplCrdUsr.DisableControls();
        DM->AplCrdUsr.Refresh();
        DM->AplCrdUsr.EnableControls();
    }
    if (trans.Active()) {
        if (FollowNewest || TransPagePosition <= 0 || !trans.GotoRecord(TransPagePosition))
            trans.Last();
    }
    if (Page) {
        // The transaction grid is reloaded only when it shows the live table.
        if (!ArchiveShown())
            Page->ReloadTransactionGrid();
        if (Page->TransViewShown())
            Page->RefreshTransView();
    }
}

// Moves in an archive leave the live position alone. A move to the end makes the views follow the
// newest row; otherwise the record number is kept for later returns.
void TfrmTransDb::TransPageMoved(bool atEnd, qint64 recNo)
{
    if (ArchiveShown())
        return;
    FollowNewest = atEnd;
    if (!atEnd)
        TransPagePosition = recNo;
}

void TfrmTransDb::LiveViewMoved(bool atEnd)
{
    LiveViewFollowNewest = atEnd;
}

// ---- Photos ----

void TfrmTransDb::ShowPhoto(ads::TAdsDataSet& rows, PhotoKey& last, bool liveView)
{
    const auto show = [&](const QImage& picture) {
        if (liveView)
            Page->ShowLiveViewPicture(picture);
        else
            Page->ShowTransactionPicture(picture);
    };
    // With no rows the cache is cleared, so the next row loads its photo.
    if (!rows.Active() || rows.IsEmpty()) {
        last = {};
        show(QImage());
        return;
    }
    const PhotoKey key { int(rows.FieldByName("USER_ID").AsInteger()),
        rows.FieldByName("LOCATION").AsString().trimmed().toUpper(), int(rows.FieldByName("TRANS_TYPE").AsInteger()) };
    // A non-card type with no card shows no photo; Card -1 makes the next key differ from the
    // cache.
    if (!eventlog::TypeIsCardRead(key.Type) && key.Card == 0) {
        last.Card = -1;
        show(QImage());
        return;
    }
    // Same card, location and type as the last one shown: nothing is reloaded, and the live view
    // only shows its panel again.
    if (key == last) {
        if (liveView)
            Page->ShowLiveViewPicturePanel();
        return;
    }
    // The detail view caches the key before the lookup, so a holder without a photo is not looked
    // up again. The live view caches only after a picture is found, so it retries.
    if (!liveView)
        last = key;
    QImage picture;
    ads::TAdsTable& users = DM->ApllUsers;
    if (key.Type != eventlog::InvalidFacilityCode && users.Active()) {
        // The users table's filter and index are saved and set back afterwards, so other views of
        // it keep their state.
        const bool filtered = users.Filtered();
        users.SetFiltered(false);
        const QString index = users.IndexName();
        users.SetIndexName("USRLOCCHK");
        if (users.FindKey({ key.Card, key.Location }) && UserPhoto) {
            const QString file = users.FieldByName("PHOTFNAME").AsString().trimmed();
            // A file name wins; the stored blob is read only when no file name is set.
            const QByteArray jpeg = file.isEmpty() ? users.FieldByName("U_PHOTO").AsBlob() : QByteArray();
            picture = UserPhoto(file, jpeg);
        }
        users.SetIndexName(index);
        users.SetFiltered(filtered);
    }
    if (liveView && !picture.isNull())
        last = key;
    show(picture);
}

void TfrmTransDb::ShowTransactionUserPhoto()
{
    // No photo off the Transactions page, without the detail pane, or while LocationLoggedIn is
    // set.
    if (!Page || State().SelectedLocation != "Transactions" || !Page->TransDetailShown() || State().LocationLoggedIn)
        return;
    try {
        ShowPhoto(ShownTable(), LastPhotoUser, false);
    } catch (const std::exception&) {
        // Any standard exception blanks the picture instead of reaching the caller.
        Page->ShowTransactionPicture(QImage());
    }
}

void TfrmTransDb::ShowLiveViewUserPhoto()
{
    if (!Page)
        return;
    // A hidden live view, or one not wanting pictures, clears both the cache and the picture.
    if (!Page->TransViewShown() || !Page->LiveViewPictureWanted()) {
        LastLivePhotoUser = {};
        Page->ShowLiveViewPicture(QImage());
        return;
    }
    if (State().LocationLoggedIn) {
        LastLivePhotoUser = {};
        return;
    }
    try {
        ShowPhoto(DM->AdsTransView, LastLivePhotoUser, true);
    } catch (const std::exception&) {
        Page->ShowLiveViewPicture(QImage());
    }
}

// ---- Opening and closing ----

bool TfrmTransDb::SetUserTableActive(bool open, int code)
{
    try {
        DM->ApllUsers.SetActive(open);
        return true;
    } catch (const std::exception&) {
        // The code is appended to the warning text; false reports the failure to the caller.
        shell_.AddWarning(TableStateWarning(open ? TextUserTableOpen : TextUserTableClose, code), false);
        return false;
    }
}

bool TfrmTransDb::SetTransTableActive(bool open, int code)
{
    try {
        DM->ApllTrans.SetActive(open);
        return true;
    } catch (const std::exception&) {
        shell_.AddWarning(TableStateWarning(open ? TextTransTableOpen : TextTransTableClose, code), false);
        return false;
    }
}

QString TfrmTransDb::ScopeLocation() const
{
    return LocationScope.On ? LocationScope.Name : QString();
}

// Only stores the expression and description; ApplyTransactionFilter must run before the table
// changes.
void TfrmTransDb::SetTransactionFilter(bool archive, const QString& expression, const QString& description)
{
    (archive ? ArchiveFilterExpr : LiveFilterExpr) = expression;
    (archive ? ArchiveFilterText : LiveFilterText) = description;
}

// The filter pair of the table shown (live or archive).
QString TfrmTransDb::FilterExpression() const
{
    return ArchiveShown() ? ArchiveFilterExpr : LiveFilterExpr;
}

QString TfrmTransDb::FilterCaption() const
{
    return ArchiveShown() ? ArchiveFilterText : LiveFilterText;
}

void TfrmTransDb::SetFilterExpression(const QString& expression, const QString& caption)
{
    SetTransactionFilter(ArchiveShown(), expression, caption);
}

void TfrmTransDb::OpenUserTable()
{
    // The index is set only when opening succeeded.
    if (SetUserTableActive(true, 3))
        DM->ApllUsers.SetIndexName("UsrLocChk");
}

// ---- The file selector and erase ----

void TfrmTransDb::SetCommandsForFile(bool archive)
{
    // Erase and append-to-archive commands are offered only on the live table with full privilege.
    for (const char* name : { "Erase1", "Erase2", "ArcNewAppend2", "ArcNewAppend1" })
        shell_.SetMenuItemEnabled(name, !archive && State().TransPriv == PrivFull);
}

void TfrmTransDb::TransactionFileChanged()
{
    if (!Page)
        return;
    ads::TAdsTable& archive = DM->AdsTblTransArc;
    const int choice = Page->FileChoice();
    // The archive table is closed on every change, including a switch back to the live table.
    archive.Close();
    if (choice > 0) {
        const QString name = Page->FileChoices().value(choice);
        if (eventlog::ArchiveTableExists(DM->TalvexConnection, name)) {
            archive.SetTableName(eventlog::ArchiveTable(name));
            // Missing indexes are added before TRANSDATE is chosen as the index.
            eventlog::AddMissingArchiveIndexes(DM->TalvexConnection, name);
            archive.SetIndexName("TRANSDATE");
            archive.Open();
            archive.Last();
        } else {
            vcl::ShowMessage(LoadLangString(4693) + name + ".DBF' " + LoadLangString(4694), shell_.DialogParent());
            // A missing archive table falls back to choice 0, the live table.
            Page->SelectFileChoice(0);
        }
    }
    // Commands, filter, photo and caption follow the table now in view.
    SetCommandsForFile(ArchiveShown());
    ApplyTransactionFilter();
    ShowTransactionUserPhoto();
    UpdateTransactionCaption();
}

bool TfrmTransDb::EraseTransactions()
{
    const bool archive = ArchiveShown();
    ads::TAdsTable& chosen = archive ? DM->AdsTblTransArc : DM->ApllTrans;
    const QString table = chosen.TableName();
    // The live table is closed in both cases, and the chosen one too, so this workstation holds
    // neither open while the exclusive open runs.
    DM->ApllTrans.Close();
    chosen.Close();
    try {
        // Exclusive: no other workstation may have it open while it is emptied.
        ads::TAdsTable exclusive(DM->TalvexConnection, table);
        exclusive.SetExclusive(true);
        exclusive.Open();
        exclusive.EmptyTable();
        exclusive.Close();
    } catch (const ads::EAdsDatabaseError&) {
        // On failure the chosen table is reopened at its last row, and for an archive the live
        // tables are reopened as well; the warning follows and false is returned.
        chosen.Open();
        chosen.Last();
        if (archive)
            OpenTransactionTables();
        if (Page && Page->TransViewShown())
            Page->RefreshTransView();
        shell_.AddWarning(LoadLangString(TextNoExclusive), false);
        return false;
    }
    if (archive) {
        chosen.Open();
        chosen.Last();
    } else {
        // The live table is now empty, so the watch's count starts from 0.
        KnownRecordCount = 0;
    }
    OpenTransactionTables();
    // The cloud copy is deleted only for the live table and only with mobile access enabled.
    if (!archive && shell_.MobileAccessEnabled() && Neighbours.Cloud)
        Neighbours.Cloud->CloudDeleteAllTransactions();
    return true;
}

TfrmTransLargeDlg* TfrmTransDb::LargeTableDialog()
{
    // Created once on first use and kept after closing, so later offers reuse it along with its
    // don't-ask box.
    if (!largeTableDialog_) {
        largeTableDialog_ = new TfrmTransLargeDlg(shell_.DialogParent());
        largeTableDialog_->setAttribute(Qt::WA_DeleteOnClose, false);
    }
    return largeTableDialog_;
}

void TfrmTransDb::SetStoredFilter(const StoredTransactionFilter& filter)
{
    LiveFilterExpr = filter.Expression;
    // With no stored expression the default caption is used, even if a caption was stored.
    LiveFilterText = filter.Expression.isEmpty() ? filter.DefaultCaption : filter.Caption;
}

void TfrmTransDb::ApplyStoredFilter(const QString& expression)
{
    // Sets the live expression and refilters, leaving the caption text as it was. While an archive
    // is shown, the archive's own expression is what gets applied.
    LiveFilterExpr = expression;
    ApplyTransactionFilter();
}

void TfrmTransDb::SetPaneVisibility()
{
    if (Page)
        Page->SetPaneVisibility();
}
