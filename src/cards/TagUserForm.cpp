/*
 * Builds the hidden card-holder engine, wires its four timers to their handlers, and runs the
 * Users page's start-up, the user properties dialog, the card-holder pack and the emptying of the
 * answer table. All of these work on the data module's tables AplCrdUsr, ApllUsers and apllAnswer,
 * and on the flags the card-holder triggers also read. The constructor ends in FormCreate, which
 * installs the default modal dialog runners. InitUserPage opens the card-holder table, takes the
 * unfiltered count, applies the view-only restrictions and only then starts tmrSend.
 */
#include "cards/TagUserForm.h"

#include "cards/AddUsrBlk.h"
#include "cards/BuildDownloadThread.h"
#include "cards/UserDetail.h"
#include "data/DataModule.h"
#include "services/CardHolderHostServices.h"
#include "services/UserSortModes.h"
#include "texts/LangStrings.h"
#include "widgets/BusyCursor.h"
#include "widgets/FormExceptionHandler.h"

#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Timer.h"
#include "platform/vcl/Wait.h"

#include <QAction>

TTagUserForm* TagUserForm = nullptr;

namespace {

constexpr int kUsersCaption = 1502;
constexpr int kCannotOpenCardHolders = 341;
constexpr int kPackFailed = 4214;

// The user-editing commands a view-only operator loses: both Pack Database items, both Properties
// items, the Add, Void, Modify and Delete sub-menus of both user menus, the Users toolbar's Void and
// zoom buttons, and the Explorer menu's New and Delete.
const char* const kUserEditCommands[] = { "PackUserDatabase", "PackUserDatabase1", "Edit3", "Edit4", "Add1", "Add2",
    "Void1", "Void2", "Modify1", "Modify2", "Delete3", "Delete4", "btnVoid", "btnZoom", "New1", "Delete1" };

} // namespace

QString StripAmpersands(const QString& text)
{
    QString stripped = text;
    // remove works on the copy in place and returns it, so "&File" gives "File" and the caller's
    // text stays unchanged.
    return stripped.remove('&');
}

TTagUserForm::TTagUserForm(CardHolderHostServices* host, QWidget* owner)
    : QWidget(owner)
    , host_(host)
{
    setObjectName("TagUserForm");
    TmrCardMsgEvent = new vcl::TTimer(this, 250, false);
    tmrGeneral = new vcl::TTimer(this, 5000, false);
    TmrInOutEvent = new vcl::TTimer(this, 250, false);
    tmrSend = new vcl::TTimer(this, 15000, false);
    FormExceptionHandler1 = new TFormExceptionHandler(this);
    TmrCardMsgEvent->SetOnTimer([this] { TmrCardMsgEventTimer(); });
    tmrGeneral->SetOnTimer([this] { tmrGeneralTimer(); });
    TmrInOutEvent->SetOnTimer([this] { TmrInOutEventTimer(); });
    tmrSend->SetOnTimer([this] { tmrSendTimer(); });
    setWindowTitle(LoadLangString(kUsersCaption));
    FormCreate();
}

TTagUserForm::~TTagUserForm()
{
    // Clears the global only when it names this form, so freeing any other instance leaves the
    // registered engine in place.
    if (TagUserForm == this)
        TagUserForm = nullptr;
}

void TTagUserForm::FormCreate()
{
    PendingPhotoFiles.clear();
    PendingCloudPhotos.clear();
    // Each default runner shows its dialog with exec; tests may replace these after construction.
    ExecRangeDialog = [](TfrmAddUsrBlk& dialog) { return dialog.exec(); };
    ExecUserDetail = [](TfrmUserDetail& dialog) { return dialog.exec(); };
    ExecSmallDialog = [](QDialog& dialog) { return dialog.exec(); };
}

bool TTagUserForm::CardSendRunning() const { return TmrCardMsgEvent->Enabled(); }

bool TTagUserForm::InOutRefreshRunning() const { return TmrInOutEvent->Enabled(); }

bool TTagUserForm::SetCardHolderTableActive(bool active)
{
    try {
        DM->AplCrdUsr.SetActive(active);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void TTagUserForm::InitUserPage()
{
    RangeAddBusy = false;
    // A failed open is reported with string 341 followed by "4", and setup goes on; the count
    // below is taken only when the table is active.
    if (!SetCardHolderTableActive(true))
        vcl::ShowMessage(LoadLangString(kCannotOpenCardHolders) + "4");
    ads::TAdsTable& users = DM->AplCrdUsr;
    users.EnableControls();
    if (users.Active()) {
        users.SetIndexName("Name");
        // Counting ignores the filter just for this call, so UserCount is the table's full row
        // count; the later counts obey the filter again.
        users.SetRespectFilterWhenCounting(false);
        UserCount = users.RecordCount();
        users.SetRespectFilterWhenCounting(true);
    }
    TriggersSuspended = false;

    // Above PrivPartial the operator only views: the card column and its View items are hidden, so
    // a stored sort by card falls back to sort by name.
    if (host_->RunState().UserPriv > PrivPartial) {
        host_->SetUsersGridColumnVisible("USERNUM", false);
        for (const char* command : kUserEditCommands)
            host_->SetCommandEnabled(command, false);
        for (const char* item : { "ViewColCard", "ViewColCard1" })
            if (QAction* action = host_->Item(item))
                action->setVisible(false);
        if (host_->StoredUserSortBy() == kSortByCard)
            host_->SortUsersBy(kSortByName);
    }
    tmrSend->SetEnabled(true);
}

void TTagUserForm::OpenUserDetail()
{
    CountSuspended = true;
    UserDialogShowing = true;
    bool changed = false;
    LastAddedCardNumber = 0;
    // An injected dialog bypasses TfrmUserDetail, so LastAddedCardNumber keeps the 0 set above.
    if (ShowUserDetailDialog) {
        changed = ShowUserDetailDialog(ListLocation);
    } else {
        auto dialog = std::make_unique<TfrmUserDetail>(*this, *host_);
        dialog->Location = ListLocation;
        UserDetail = dialog.get();
        ExecUserDetail(*dialog);
        changed = dialog->ChangesMade;
        // Read before reset frees the dialog; the UserDetail pointer then turns null.
        LastAddedCardNumber = dialog->AddedCardNumber;
        dialog.reset();
    }
    UserDialogShowing = false;
    LastUserDialogChanged = changed;
    // Pending events run before AddingUser is cleared and the tables are refreshed.
    vcl::ProcessMessages();
    AddingUser = false;
    // The reduced list is refreshed only after a change, and the card-holder table whenever it is
    // open.
    if (changed && DM->ApllUsers.Active()) {
        TBusyCursor busy;
        DM->ApllUsers.Refresh();
    }
    if (DM->AplCrdUsr.Active())
        DM->AplCrdUsr.Refresh();
    CountSuspended = false;
}

bool TTagUserForm::PackUserDatabase()
{
    ads::TAdsTable& reduced = DM->ApllUsers;
    ads::TAdsTable& users = DM->AplCrdUsr;
    bool packed = true;
    reduced.DisableControls();
    users.DisableControls();
    try {
        // The pack needs an exclusive open, so both tables close first.
        reduced.Close();
        users.Close();
        users.SetExclusive(true);
        users.Open();
        users.Pack();
    } catch (const std::exception&) {
        packed = false;
        DM->LogActivity(LoadLangString(kPackFailed));
    }
    // Whether or not Pack threw, the table reopens shared and both tables get their controls back.
    // PackPending is cleared only on success, so a failed pack stays pending.
    users.Close();
    users.SetExclusive(false);
    users.Open();
    users.EnableControls();
    reduced.Open();
    reduced.EnableControls();
    if (packed)
        PackPending = false;
    return packed;
}

void TTagUserForm::EmptyAnswerTable()
{
    ads::TAdsTable& answer = DM->apllAnswer;
    answer.Close();
    try {
        answer.SetExclusive(true);
        answer.Open();
        answer.EmptyTable();
        answer.Pack();
    } catch (...) {
        // On any failure the table is reopened shared before the exception passes to the caller.
        answer.Close();
        answer.SetExclusive(false);
        answer.Open();
        throw;
    }
    answer.Close();
    answer.SetExclusive(false);
    answer.Open();
}
