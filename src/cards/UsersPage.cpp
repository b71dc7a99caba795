// The Users page: the card holders of the user list's location in RzDBUsersGrid, read a screen at a
// time from the card-holder table, with multi-row selection, keys, the navigator, the user dialog,
// filter, find, in/out refresh and the jump to a card holder's transactions. The list's state and
// dialogs belong to the card-holder engine, reached through the card-holder services.
#include "cards/UsersPage.h"

#include "data/DataModule.h"
#include "services/CardHolderHostServices.h"
#include "services/CardHolderServices.h"
#include "services/MainShell.h"
#include "services/NeighbourServices.h"
#include "services/TransactionServices.h"
#include "texts/LangStrings.h"
#include "widgets/DataSetGrid.h"
#include "widgets/DataSetGridModel.h"

#include "platform/ads/Table.h"
#include "platform/vcl/AppExceptions.h"

#include <QAction>
#include <QColor>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

namespace {

// Text ids passed to LoadLangString when building the list caption and the activity log lines.
constexpr int kContentsOf = 162, kItems = 308;
constexpr int kUser = 4260, kAddedIn = 4549, kEditedIn = 4216;

// The grid's columns: field, English title, designed width, cell and title alignment.
struct UsersColumn {
    const char* Field;
    const char* Title;
    int Width;
    Qt::Alignment Cell;
    Qt::Alignment Caption;
};
constexpr Qt::Alignment kLeft = Qt::AlignLeft | Qt::AlignVCenter;
constexpr Qt::Alignment kRight = Qt::AlignRight | Qt::AlignVCenter;
constexpr Qt::Alignment kCentre = Qt::AlignCenter;
// The order of this table is the grid's column order, left to right, and the pass in
// BuildUsersModel keeps it; the last two fields of each entry are the cell and the title
// alignment.
const UsersColumn kUsersColumns[] = {
    { "USERNUM", "Card #", 49, kLeft, kRight },
    { "FIRSTNAME", "First Name", 0, kLeft, kLeft },
    { "LASTNAME", "Last Name", 103, kLeft, kLeft },
    { "MI", "MI", 19, kCentre, kLeft },
    { "USER_6", "In/Out", 40, kLeft, kCentre },
    { "LAST_IO", "In/Out Time", 120, kLeft, kLeft },
    { "USRGRP_ID", "Access Group", 116, kLeft, kLeft },
    { "DEPT", "Department", 64, kLeft, kLeft },
    { "TITLE", "Title", 64, kLeft, kLeft },
    { "TEL_EXT", "Tel Ext", 64, kLeft, kLeft },
    { "EMPLASCI", "Employee #", 64, kLeft, kLeft },
    { "PARKING_ID", "Parking ID", 0, kLeft, kLeft },
    { "VEHICLE_1", "Vehicle 1", 0, kLeft, kLeft },
    { "VEHICLE_2", "Vehicle 2", 0, kLeft, kLeft },
    { "USER_1", "User 1", 64, kLeft, kLeft },
    { "USER_2", "User 2", 64, kLeft, kLeft },
    { "USER_7", "User 3", 64, kLeft, kLeft },
};

// May be null, so every caller checks it before use.
CardHolderServices* Cards() { return Neighbours.CardHolders; }

// Null when there is no data module or the card-holder table is closed. Callers treat null as
// having no list, and a non-null result also proves DM is set.
ads::TAdsTable* CardHolderTable() { return DM && DM->AplCrdUsr.Active() ? &DM->AplCrdUsr : nullptr; }

// Mouse presses and releases, keys and the focus leaving the grid, handed to the page's handlers.
class UsersGridEvents : public QObject {
public:
    UsersGridEvents(TUsersPage& page, QWidget& window, QObject* parent)
        : QObject(parent)
        , page_(page)
        , window_(window)
    {
    }

protected:
    // The filter is installed on both the grid and its viewport, because mouse presses reach the
    // viewport while keys and focus changes reach the grid. It runs before the grid sees the
    // event, so the selection mode is already set when the grid applies the click.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
            // Mouse events are not consumed: after the mode change they fall through to the base
            // filter, which returns false, and the grid still handles the click.
            page_.RzDBUsersGridMouseDown(static_cast<QMouseEvent*>(event)->modifiers());
            break;
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            bool handled = false;
            vcl::Application::Run(&window_, [&] { handled = page_.RzDBUsersGridKeyDown(key->key(), key->modifiers()); });
            // Returning true swallows the key, so the grid's own Home, End, Insert and Delete
            // handling never runs for the keys the page takes.
            return handled;
        }
        case QEvent::FocusOut: {
            // Leaving for another control ends the selection; a menu or a dialog of a command does not.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            // Pop-up, active-window and other reasons are left out, so opening a context menu or a
            // command's dialog keeps the multi-row selection alive.
            if (reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason
                || reason == Qt::ShortcutFocusReason)
                page_.RzDBUsersGridExit();
            break;
        }
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    TUsersPage& page_;
    QWidget& window_;
};

} // namespace

TUsersPage::TUsersPage(CardHolderHostServices& host, MainShell& shell, TDataSetGrid& grid, TNavigator& navigator,
    QTabWidget& pages)
    : RzDBUsersGrid(&grid)
    , host_(host)
    , shell_(shell)
    , RzUsersDBNavigator1(&navigator)
    , RzPageControl1(&pages)
    , bindings_(std::make_unique<QObject>())
{
    // The model is built before the bindings. Without a data module UsersGridModel stays null, and
    // the title click, Show All and caption methods all check for that.
    BuildUsersModel();
    BindUsersPage();
}

// Destroying bindings_ deletes its child UsersGridEvents and drops every connection that used it
// as context, so no signal reaches a destroyed page.
TUsersPage::~TUsersPage() = default;

void TUsersPage::BuildUsersModel()
{
    if (!DM)
        return;
    QList<TDataSetGridModel::Column> columns;
    for (const UsersColumn& c : kUsersColumns) {
        // Each entry becomes one model column with the English title. Window labels replace titles
        // in the second pass below.
        TDataSetGridModel::Column column { c.Field, c.Title, c.Width, c.Cell, c.Caption };
        if (QString(c.Field) == "LAST_IO") {
            // The data module's calculated field, made from the same two fields.
            column.Compute = [](const TDataSetGridModel::Row& row) {
                // The two values are joined with two spaces. For example, USER_5 "A" and USER_4
                // "B" show as "A  B".
                return row.Value("USER_5").toString() + "  " + row.Value("USER_4").toString();
            };
            // Reads names the fields the computed cell depends on, since LAST_IO is not a field of
            // the table itself.
            column.Reads = QStringList { "USER_5", "USER_4" };
        }
        columns << column;
    }
    // The model is parented to the grid, so the grid owns and deletes it.
    UsersGridModel = new TDataSetGridModel(DM->AplCrdUsr, columns, RzDBUsersGrid);
    RzDBUsersGrid->SetGridModel(UsersGridModel);
    // The grid titles its columns with the window's labels where it has one.
    for (const UsersColumn& c : kUsersColumns)
        if (const QString label = host_.FieldDisplayLabel("AplCrdUsr", c.Field); !label.isEmpty())
            UsersGridModel->SetCaption(UsersGridModel->ColumnOf(c.Field), label);
}

void TUsersPage::BindUsersPage()
{
    // The dialog parent is both the window searched for named menus and buttons and the window
    // handed to vcl::Application::Run for every handler.
    QWidget* window = shell_.DialogParent();
    QObject* context = bindings_.get();
    auto* events = new UsersGridEvents(*this, *window, context);
    RzDBUsersGrid->installEventFilter(events);
    RzDBUsersGrid->viewport()->installEventFilter(events);
    QObject::connect(RzDBUsersGrid, &QAbstractItemView::doubleClicked, context,
        [this, window] { vcl::Application::Run(window, [this] { RzDBUsersGridDblClick(); }); });
    QObject::connect(RzDBUsersGrid->horizontalHeader(), &QHeaderView::sectionClicked, context, [this, window](int column) {
        vcl::Application::Run(window, [this, column] { RzDBUsersGridTitleClick(column); });
    });
    QObject::connect(RzDBUsersGrid, &QWidget::customContextMenuRequested, context, [this, window](const QPoint& at) {
        // A window without this pop-up menu simply shows nothing on right-click.
        if (auto* menu = window->findChild<QMenu*>("UsersPopupMenu1"))
            menu->popup(RzDBUsersGrid->viewport()->mapToGlobal(at));
    });
    QObject::connect(RzUsersDBNavigator1, &TNavigator::Clicked, context, [this, window](TNavigator::Button button) {
        vcl::Application::Run(window, [this, button] { RzUsersDBNavigator1Click(button); });
    });

    // Binds by object name. A host menu action takes precedence over a tool button of the same
    // name, and a name matching neither stays unbound without error.
    const auto bind = [this, window, context](const QString& name, void (TUsersPage::*handler)()) {
        const auto run = [this, window, handler] { vcl::Application::Run(window, [this, handler] { (this->*handler)(); }); };
        if (QAction* item = Item(name))
            QObject::connect(item, &QAction::triggered, context, run);
        else if (auto* button = window->findChild<QToolButton*>(name))
            QObject::connect(button, &QToolButton::clicked, context, run);
    };
    // Several names share one handler: the Users menu item, its pop-up twin and the tool button
    // all run the same command.
    const std::pair<const char*, void (TUsersPage::*)()> commands[] = {
        { "Edit3", &TUsersPage::Edit3Click },
        { "btnWhosIn", &TUsersPage::btnWhosInClick },
        { "WhosIn1", &TUsersPage::btnWhosInClick },
        { "WhosIn2", &TUsersPage::btnWhosInClick },
        { "BitBtnFind", &TUsersPage::BitBtnFindClick },
        { "Find1", &TUsersPage::BitBtnFindClick },
        { "Find2", &TUsersPage::BitBtnFindClick },
        { "btnUpldApb", &TUsersPage::btnUpldApbClick },
        { "RefreshINOUT1", &TUsersPage::btnUpldApbClick },
        { "RefreshINOUT2", &TUsersPage::btnUpldApbClick },
        { "UserTransactions1", &TUsersPage::UserTransactions2Click },
        { "UserTransactions2", &TUsersPage::UserTransactions2Click },
        { "SingleUser1", &TUsersPage::SingleUser2Click },
        { "SingleUser2", &TUsersPage::SingleUser2Click },
        { "Range5", &TUsersPage::Range5Click },
        { "Range3", &TUsersPage::Range5Click },
        { "btnVoid", &TUsersPage::btnVoidClick },
        { "SeletedUsers1", &TUsersPage::btnVoidClick },
        { "SeletedUsers4", &TUsersPage::btnVoidClick },
        { "Range7", &TUsersPage::Range7Click },
        { "UserRange1", &TUsersPage::Range7Click },
        { "SelectedUsers3", &TUsersPage::SelectedUsers3Click },
        { "SelectedUsers5", &TUsersPage::SelectedUsers3Click },
        { "Range8", &TUsersPage::Range8Click },
        { "Range4", &TUsersPage::Range8Click },
        { "forgiveApbSelectedUsers1", &TUsersPage::forgiveApbSelectedUsers1Click },
        { "forgiveAPBSelectedUsers", &TUsersPage::forgiveApbSelectedUsers1Click },
        { "forgiveApbRange1", &TUsersPage::forgiveApbRange1Click },
        { "forgiveAPBRange", &TUsersPage::forgiveApbRange1Click },
        { "btnUsersDelete", &TUsersPage::btnUsersDeleteClick },
        { "SeletedUsers2", &TUsersPage::SeletedUsers2Click },
        { "SeletedUsers3", &TUsersPage::SeletedUsers2Click },
        { "Range6", &TUsersPage::Range6Click },
        { "Range9", &TUsersPage::Range6Click },
        { "PackUserDatabase", &TUsersPage::PackUserDatabaseClick },
        { "PackUserDatabase1", &TUsersPage::PackUserDatabaseClick },
        { "SendUsersFull1", &TUsersPage::SendUsersFull1Click },
        { "SendUsersChanges1", &TUsersPage::SendUsersChanges1Click },
        { "btnSendFull", &TUsersPage::SendUsersFull1Click },
        { "btnSendChanges", &TUsersPage::SendUsersChanges1Click },
        { "ViewColShowAll", &TUsersPage::ViewColShowAll1Click },
        { "ViewColShowAll1", &TUsersPage::ViewColShowAll1Click },
    };
    for (const auto& [name, handler] : commands)
        bind(name, handler);
    // "By Name" is the designed order.
    for (const char* name : { "ByName1", "ByName2" })
        if (QAction* item = Item(name))
            item->setChecked(true);
    for (const char* stem : { "ViewColCard", "ViewColFirstName", "ViewColLastName", "ViewColMI", "ViewColAccessGroup",
             "ViewColDepartment", "ViewColTitle", "ViewColVehicle1", "ViewColVehicle2", "ViewColInOut", "ViewColInOutTime",
             "ViewColTelephoneNumber", "ViewColEmployeeNumber", "ViewColParkingID", "ViewColUser1", "ViewColUser2",
             "ViewColUser3" }) {
        // Each stem binds the pop-up item and its "1" Users-menu twin, the same pairs that
        // kColumnItems maps to fields.
        for (const QString& name : { QString(stem), QString(stem) + "1" }) {
            if (QAction* item = Item(name)) {
                // The click flips the tick itself.
                QObject::connect(item, &QAction::triggered, context,
                    [this, window, item] { vcl::Application::Run(window, [this, item] { ViewColCard1Click(item); }); });
            }
        }
    }
}

// A lower UserPriv value means more rights: anything at or below PrivPartial may add, edit and
// delete card holders.
bool TUsersPage::MayChangeUsers() const { return host_.RunState().UserPriv <= PrivPartial; }

QAction* TUsersPage::Item(const QString& name) const { return host_.Item(name); }

void TUsersPage::AddWarning(const QString& text, bool isReminder) { host_.AddWarning(text, isReminder); }

QList<qint64> TUsersPage::SelectedUserRecords() const
{
    const QList<qint64>& selected = RzDBUsersGrid->SelectedRecords();
    // A single highlighted row counts as no selection, so multi-record commands get an empty list
    // unless at least two rows are chosen.
    return selected.size() >= 2 ? selected : QList<qint64>();
}

void TUsersPage::RzDBUsersGridMouseDown(Qt::KeyboardModifiers shift)
{
    const bool multi = RzDBUsersGrid->selectionMode() == QAbstractItemView::MultiSelection;
    // A press and a release both land here. A Ctrl-press enters multi mode and clears old rows,
    // while a Ctrl-release in multi mode changes nothing and lets the grid toggle the row.
    if ((shift & Qt::ControlModifier) && !multi) {
        // The rows Ctrl-clicked from now on are the selection.
        RzDBUsersGrid->ClearSelectedRecords();
        RzDBUsersGrid->setSelectionMode(QAbstractItemView::MultiSelection);
    } else if (!(shift & Qt::ControlModifier) && multi) {
        // Single mode is set before clearing, so the plain click then selects just its own row.
        RzDBUsersGrid->setSelectionMode(QAbstractItemView::SingleSelection);
        RzDBUsersGrid->ClearSelectedRecords();
    }
}

bool TUsersPage::RzDBUsersGridKeyDown(int key, Qt::KeyboardModifiers shift)
{
    // Ctrl with any key, even one not handled below, starts multi-row selection.
    if ((shift & Qt::ControlModifier) && RzDBUsersGrid->selectionMode() != QAbstractItemView::MultiSelection) {
        RzDBUsersGrid->ClearSelectedRecords();
        RzDBUsersGrid->setSelectionMode(QAbstractItemView::MultiSelection);
    }
    ads::TAdsTable* users = CardHolderTable();
    switch (key) {
    case Qt::Key_Home:
        // Home and End move the table cursor itself rather than the grid view. They are reported
        // handled even without a table, so the grid never acts on them.
        if (users)
            users->First();
        return true;
    case Qt::Key_End:
        if (users)
            users->Last();
        return true;
    case Qt::Key_Insert:
        // Insert goes through the navigator path, so it gets the same rights check, dialog and
        // logging as the navigator's insert button.
        RzUsersDBNavigator1Click(TNavigator::nbInsert);
        return true;
    case Qt::Key_Delete:
        UsersGridDeleteKey();
        return true;
    default:
        return false;
    }
}

void TUsersPage::RzDBUsersGridExit()
{
    // This is the same reset as a plain click in multi mode, done whenever focus leaves for
    // another control.
    RzDBUsersGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    RzDBUsersGrid->ClearSelectedRecords();
}

void TUsersPage::RzDBUsersGridDblClick()
{
    ads::TAdsTable* users = CardHolderTable();
    // A RecNo of 0 is taken to mean there is no current record, so double-clicking an empty list
    // opens nothing.
    if (MayChangeUsers() && users && users->RecNo() != 0)
        RzUsersDBNavigator1Click(TNavigator::nbEdit);
}

// The Edit command is the double-click, with the same rights and record checks.
void TUsersPage::Edit3Click() { RzDBUsersGridDblClick(); }

QString TUsersPage::UsersListCaption() const
{
    CardHolderServices* cards = Cards();
    ads::TAdsTable* users = CardHolderTable();
    // The title is trimmed and the count falls back to 0 without a table. A title "  Main " with
    // 25 records gives a space, text 162, "Main, 25 ", then text 308.
    return " " + LoadLangString(kContentsOf) + (cards ? cards->ListedTitle().trimmed() : QString()) + ", "
        + QString::number(users ? users->RecordCount() : 0) + " " + LoadLangString(kItems);
}

void TUsersPage::RefreshUsersCaption() { host_.SetListCaption(UsersListCaption()); }

void TUsersPage::RzUsersDBNavigator1Click(TNavigator::Button button)
{
    CardHolderServices* cards = Cards();
    ads::TAdsTable* users = CardHolderTable();
    // Without a table no button acts, and the caption is not refreshed either.
    if (!users)
        return;
    switch (button) {
    case TNavigator::nbFirst:
        users->First();
        break;
    case TNavigator::nbPrior:
        users->Prior();
        break;
    case TNavigator::nbNext:
        users->Next();
        break;
    case TNavigator::nbLast:
        users->Last();
        break;
    case TNavigator::nbRefresh:
        users->Refresh();
        break;
    case TNavigator::nbInsert:
    case TNavigator::nbEdit: {
        // Adding and editing card holders take the list's editing rights.
        if (!MayChangeUsers() || !cards)
            return;
        const bool adding = button == TNavigator::nbInsert;
        if (!adding && users->RecNo() == 0)
            return;
        // The index and record number are saved before the dialog runs, because the dialog may
        // reorder or move the table. Both are restored afterwards.
        const QString index = users->IndexName();
        const qint64 current = users->RecNo();
        // This tells the card-holder engine whether its dialog is adding or editing before it
        // opens.
        cards->SetAddingUser(adding);
        if (adding)
            users->Insert();
        cards->OpenUserDetail();
        // A dialog that closed without posting leaves the table inserting or editing. Cancel drops
        // that pending row or change before the index and position are restored.
        if (users->State() != ads::TAdsDataSetState::Browse)
            users->Cancel();
        users->SetIndexName(index);
        const QString location = cards->ListedLocationName();
        if (adding) {
            // After an add the list moves to the record the engine saved, if any. Otherwise the
            // cursor stays where Cancel or the index change left it.
            if (cards->SavedUserRecord() > 0)
                users->GotoRecord(cards->SavedUserRecord());
            // DM is non-null here because users came from CardHolderTable. No log line is written
            // when the engine reports card 0.
            if (const qint64 card = cards->AddedUserCard(); card != 0)
                DM->LogActivity(LoadLangString(kUser) + " '" + QString::number(card) + "'" + LoadLangString(kAddedIn) + "'"
                    + location + "'");
        } else {
            users->GotoRecord(current);
            // Only a dialog that saved has edited the record.
            if (cards->UserDialogSaved())
                DM->LogActivity(LoadLangString(kEditedIn) + location);
        }
        break;
    }
    case TNavigator::nbDelete:
        // Pressed by the delete commands only, which ask first.
        if (MayChangeUsers() && users->RecNo() != 0)
            users->Delete();
        break;
    default:
        break;
    }
    // Reached after each button that got past the early returns, so the record count in the
    // caption follows inserts, deletes and refreshes.
    RefreshUsersCaption();
}

void TUsersPage::btnWhosInClick()
{
    if (CardHolderServices* cards = Cards())
        cards->ChooseUserFilter();
}

void TUsersPage::BitBtnFindClick()
{
    if (CardHolderServices* cards = Cards())
        cards->FindUser();
}

void TUsersPage::btnUpldApbClick()
{
    if (CardHolderServices* cards = Cards())
        cards->RefreshInOut();
}

void TUsersPage::UserTransactions2Click()
{
    TransactionServices* store = Neighbours.Transactions;
    CardHolderServices* cards = Cards();
    ads::TAdsTable* users = CardHolderTable();
    // There is no jump without a current card holder or without either service.
    if (!store || !cards || !users || users->RecNo() == 0)
        return;
    const QString expression = store->FilterExpression();
    const QString caption = store->FilterCaption();
    // The transactions filter is cleared while the scope is set and the caption rebuilt, then put
    // back at the end, so the operator's filter survives the jump.
    store->SetFilterExpression({}, {});
    // The scope is the list's location and the current row's USERNUM read as an integer.
    store->SetViewScope(cards->ListedLocationName(), "0", int(users->FieldByName("USERNUM").AsInteger()), 1);
    if (QWidget* page = RzPageControl1->findChild<QWidget*>("TabSheetTransactions"))
        RzPageControl1->setCurrentWidget(page);
    // This records in the window's run-time state that the Transactions page is now the selected
    // one.
    host_.RunState().SelectedLocation = "Transactions";
    store->UpdateTransactionCaption();
    store->SetFilterExpression(expression, caption);
}
