// The Transactions page and the bottom live view. The transaction store decides what they show (scope,
// filter, caption, file selector, rights) through TransactionPageHost; the handlers here pass the
// operator's commands on to it.
#include "eventlog/TransactionsPage.h"

#include "eventlog/TransactionRowStyle.h"
#include "services/TransactionWindowServices.h"
#include "services/MainFormState.h"

#include "data/DataModule.h"
#include "data/TransactionTexts.h"
#include "widgets/Launcher.h"
#include "widgets/DBGrid.h"
#include "widgets/DataSetGrid.h"
#include "widgets/DataSetGridModel.h"
#include "services/NeighbourServices.h"
#include "services/TransactionServices.h"
#include "texts/EventTexts.h"
#include "texts/LangStrings.h"
#include "widgets/Navigator.h"

#include "comm/TransactionTypes.h"
#include "platform/ads/Table.h"
#include "platform/vcl/AppExceptions.h"
#include "platform/vcl/MessageBoxes.h"

#include <QAbstractItemModel>
#include <QEvent>
#include <QKeyEvent>
#include <QStyledItemDelegate>
#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

namespace {

// Language string ids for the zoom button's tooltip. TextZoomIn is shown after returning to the
// main page and TextZoomOut after opening the detail page.
constexpr int TextZoomIn = 294;
constexpr int TextZoomOut = 295;

// Neighbours.Transactions is read again on each call, so every handler checks it for null right
// before using it.
TransactionServices* Store()
{
    return Neighbours.Transactions;
}

// The grids' own keys and the follow rule after every key and (live view) wheel turn.
class TransactionGridKeys : public QObject {
public:
    // liveView decides which keys the filter takes over and whether wheel turns are handled.
    TransactionGridKeys(TTransactionsPage& page, QWidget& window, bool liveView, QObject* parent)
        : QObject(parent)
        , page_(page)
        , window_(window)
        , liveView_(liveView)
    {
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // On the live view the wheel event is delivered to the grid first so it scrolls, then the
        // follow rule runs. Returning true stops the event from being delivered a second time.
        if (event->type() == QEvent::Wheel && liveView_) {
            watched->event(event);
            page_.RzTransViewDBGrid2CellClick();
            return true;
        }
        // The filter's parent is the grid, so only key presses aimed at the grid itself are
        // handled here. Key presses on the viewport and all other events pass through unchanged.
        if (event->type() != QEvent::KeyPress || qobject_cast<QWidget*>(watched) != parent())
            return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Home and End belong to both grids, PageUp and PageDown to the live view only, and F1 to
        // the page grid only. For these keys the handlers move the table themselves, so the grid
        // never sees them.
        const bool own = key == Qt::Key_Home || key == Qt::Key_End
            || (liveView_ ? key == Qt::Key_PageUp || key == Qt::Key_PageDown : key == Qt::Key_F1);
        if (!own)
            watched->event(event); // the grid moves first, then the rule looks where it is
        // For other keys the grid has already moved, and the handler only reports the new follow
        // state, because its switch does nothing for them.
        vcl::Application::Run(&window_, [&] { liveView_ ? page_.RzTransViewDBGrid2KeyDown(key) : page_.DBGrid1KeyDown(key); });
        // Every key press is consumed here; non-own keys were already delivered to the grid above.
        return true;
    }

private:
    TTransactionsPage& page_;
    QWidget& window_;
    bool liveView_;
};

} // namespace

TTransactionsPage::TTransactionsPage(TransactionWindowServices& host, QComboBox& selector, TNavigator& navigator,
    QTabWidget& pages, QLabel& picture, TLauncher& launcher)
    : host_(host)
    , window_(host.DialogParent())
    , cBoxTransSel(&selector)
    , DBNavigator1(&navigator)
    , RzPageControlTrans(&pages)
    , transUserImage(&picture)
    , RzLauncher1(&launcher)
    , bindings_(std::make_unique<QObject>())
{
    // Binding runs before the grids exist. The grids' own click and record signals are connected
    // later, by EnsureTransactionGrids.
    BindTransactionsPage();
    // The grids show their tables from the start, before the window is first laid out.
    EnsureTransactionGrids();
}

TTransactionsPage::~TTransactionsPage()
{
    // The grids drop their models before the models are deleted.
    DetachTransactionGrids();
    // gridKeys_ holds QPointers, so a filter already destroyed along with its grid reads as null,
    // and deleting null does nothing.
    for (const QPointer<QObject>& keys : gridKeys_)
        delete keys.data();
}

// ---- What the window keeps: its preferences and its menu ----

void TTransactionsPage::SetTransactionsMenuVisible(bool visible)
{
    host_.SetTransactionsMenuVisible(visible);
}

bool TTransactionsPage::TransViewShown() const
{
    return host_.TransViewShown();
}

void TTransactionsPage::SetPaneVisibility()
{
    host_.SetPaneVisibility();
}

int TTransactionsPage::ArchiveOfferStarts() const
{
    return host_.ArchiveOfferStarts();
}

void TTransactionsPage::SetArchiveOfferStarts(int count)
{
    host_.SetArchiveOfferStarts(count);
}

bool TTransactionsPage::ArchiveOfferRefused() const
{
    return host_.ArchiveOfferRefused();
}

void TTransactionsPage::SetArchiveOfferRefused(bool noAsk)
{
    host_.SetArchiveOfferRefused(noAsk);
}

// ---- The commands ----

void TTransactionsPage::BindTransactionsPage()
{
    QObject* context = bindings_.get();
    // Each name is tried first as a host menu item, then as a tool button under the window; a name
    // found as neither is skipped. Every connection uses bindings_ as its context, so all of them
    // end when bindings_ is destroyed.
    const auto bind = [this, context](std::initializer_list<const char*> names, auto handler) {
        for (const char* name : names) {
            if (QAction* item = host_.Item(name))
                QObject::connect(item, &QAction::triggered, context, [this, handler] { vcl::Application::Run(window_, [this, handler] { handler(); }); });
            else if (auto* button = window_->findChild<QToolButton*>(name))
                QObject::connect(button, &QToolButton::clicked, context, [this, handler] { vcl::Application::Run(window_, [this, handler] { handler(); }); });
        }
    };
    // The store is looked up at click time, not at binding time, so a store that appears later
    // still receives the command.
    bind({ "Erase1", "Erase2", "btnEraseTrans" }, [] {
        if (Store())
            Store()->EraseCommand();
    });
    bind({ "ArcNewAppend1", "ArcNewAppend2" }, [] {
        if (Store())
            Store()->ArchiveCommand();
    });
    bind({ "ArcDelete1", "ArcDelete2" }, [] {
        if (Store())
            Store()->DeleteArchiveCommand();
    });
    bind({ "Filter1", "Filter2", "btnFilter" }, [this] { Filter1Click(); });
    bind({ "ZoomIn1", "ZoomIn2", "BitBtnZoomIn" }, [this] { ZoomIn1Click(); });
    bind({ "ShowUserPicture1" }, [this] { ShowUserPicture1Click(); });
    bind({ "EditTrans", "EditTrans2", "ToolButton5" }, [this] { EditTransClick(); });
    bind({ "edtTransView" }, [this] { edtTransViewClick(); });
    QObject::connect(DBNavigator1, &TNavigator::Clicked, context,
        [this](TNavigator::Button button) { vcl::Application::Run(window_, [this, button] { DBNavigator1Click(button); }); });
    // Each grid found gets one key filter, installed on the grid and on its viewport. The live
    // grid is recognised by its object name.
    for (const char* name : { "DBGrid1", "RzTransViewDBGrid2" })
        if (auto* grid = window_->findChild<QTableView*>(name)) {
            auto* keys = new TransactionGridKeys(*this, *window_, grid->objectName() == "RzTransViewDBGrid2", grid);
            grid->installEventFilter(keys);
            grid->viewport()->installEventFilter(keys);
            gridKeys_ << keys;
        }
    // Only user changes reach cBoxTransSelChange, because SetFileChoices and SelectFileChoice
    // block the selector's signals.
    QObject::connect(cBoxTransSel, &QComboBox::currentIndexChanged, context, [this] { cBoxTransSelChange(); });
}

// ---- The file selector ----

void TTransactionsPage::SetFileChoices(const QStringList& items)
{
    EnsureTransactionGrids();
    // While signals are blocked, refilling the list does not count as a file change. The first
    // item is then selected, or none when the list is empty.
    const QSignalBlocker quiet(cBoxTransSel);
    cBoxTransSel->clear();
    cBoxTransSel->addItems(items);
    cBoxTransSel->setCurrentIndex(items.isEmpty() ? -1 : 0);
}

QStringList TTransactionsPage::FileChoices() const
{
    QStringList items;
    for (int i = 0; i < cBoxTransSel->count(); ++i)
        items << cBoxTransSel->itemText(i);
    return items;
}

bool TTransactionsPage::TransArchiveShown() const
{
    // Index 0 is the current transaction table and any later index is an archive. Index -1,
    // meaning no items, counts as no archive.
    return cBoxTransSel->currentIndex() > 0;
}

int TTransactionsPage::FileChoice() const
{
    return cBoxTransSel->currentIndex();
}

void TTransactionsPage::SelectFileChoice(int index)
{
    const QSignalBlocker quiet(cBoxTransSel);
    cBoxTransSel->setCurrentIndex(index);
}

void TTransactionsPage::cBoxTransSelChange()
{
    // Builds the models if needed, tells the store, then switches the page grid's model. Hidden
    // columns are applied again to the model just set.
    EnsureTransactionGrids();
    if (Store())
        Store()->TransactionFileChanged();
    // The grid, the navigator and the detail edits show the chosen table.
    if (auto* grid = window_->findChild<TDataSetGrid*>("DBGrid1"))
        grid->SetGridModel(TransArchiveShown() ? arcModel_ : transModel_);
    for (const QString& field : hiddenTransColumns_)
        SetTransGridColumnVisible(field, false);
    ShowTransactionDetail();
}

// ---- Columns, rights, pictures ----

void TTransactionsPage::SetTransGridColumnVisible(const QString& field, bool visible)
{
    // The hidden set is updated even when no grid or model exists, so it can be applied again
    // after every model switch. A field the model lacks (ColumnOf below 0) is only recorded.
    if (visible)
        hiddenTransColumns_.remove(field);
    else
        hiddenTransColumns_.insert(field);
    auto* grid = window_->findChild<TDataSetGrid*>("DBGrid1");
    if (grid && grid->GridModel()) {
        const int column = grid->GridModel()->ColumnOf(field);
        if (column >= 0)
            grid->setColumnHidden(column, !visible);
    }
}

bool TTransactionsPage::TransGridColumnVisible(const QString& field) const
{
    return !hiddenTransColumns_.contains(field);
}

void TTransactionsPage::SetUserNumberEditVisible(bool visible)
{
    if (auto* edit = window_->findChild<QLineEdit*>("DBEditUserNumber"))
        edit->setVisible(visible);
}

bool TTransactionsPage::TransDetailShown() const
{
    // The detail page is recognised by the object name of the current tab.
    return RzPageControlTrans->currentWidget() && RzPageControlTrans->currentWidget()->objectName() == "tsTransDetail";
}

void TTransactionsPage::ShowTransactionPicture(const QImage& picture)
{
    // A null image hides the picture label.
    if (picture.isNull()) {
        transUserImage->hide();
        return;
    }
    // Scales the image to the label's minimum size, keeping the aspect ratio.
    transUserImage->setPixmap(QPixmap::fromImage(picture).scaled(transUserImage->minimumSize(), Qt::KeepAspectRatio));
    transUserImage->show();
    transUserImage->repaint();
}

bool TTransactionsPage::LiveViewPictureWanted() const
{
    // The wish is read from the menu item's check mark; with no such item the answer is false.
    QAction* item = host_.Item("ShowUserPicture1");
    return item && item->isChecked();
}

void TTransactionsPage::ShowLiveViewPicture(const QImage& picture)
{
    auto* panel = window_->findChild<QWidget*>("pnlUserPicture");
    auto* image = window_->findChild<QLabel*>("imgTransView");
    if (!panel || !image)
        return;
    if (picture.isNull()) {
        panel->hide();
        return;
    }
    image->setPixmap(QPixmap::fromImage(picture).scaled(image->minimumSize(), Qt::KeepAspectRatio));
    panel->show();
}

void TTransactionsPage::ShowLiveViewPicturePanel()
{
    if (auto* panel = window_->findChild<QWidget*>("pnlUserPicture"))
        panel->show();
}

void TTransactionsPage::ShowUserPicture1Click()
{
    // The item's check has toggled already.
    if (Store())
        Store()->ShowLiveViewUserPhoto();
}

void TTransactionsPage::RefreshTransView()
{
    // Does nothing unless the live view is shown and the data module exists.
    if (!host_.TransViewShown() || !DM)
        return;
    EnsureTransactionGrids();
    ads::TAdsTable& view = DM->AdsTransView;
    // Opens the view on first use, orders it by the TransDate index and refreshes it. It jumps to
    // the last row when there is no store or when the store says the view follows the newest row.
    if (!view.Active())
        view.Open();
    view.SetIndexName("TransDate");
    view.Refresh();
    if (!Store() || Store()->LiveViewFollowsNewest())
        view.Last();
    if (auto* grid = window_->findChild<QTableView*>("RzTransViewDBGrid2"))
        grid->viewport()->update();
}

// Only repaints the grid and refreshes the detail; the table is not reread here.
void TTransactionsPage::ReloadTransactionGrid()
{
    if (auto* grid = window_->findChild<QTableView*>("DBGrid1"))
        grid->viewport()->update();
    ShowTransactionDetail();
}

// ---- Page commands ----

void TTransactionsPage::ZoomIn1Click()
{
    // The page is toggled: from detail back to main, otherwise from main to detail.
    const bool zoomedIn = RzPageControlTrans->currentWidget() == RzPageControlTrans->findChild<QWidget*>("tsTransDetail");
    const QString page = zoomedIn ? "tsTransMain" : "tsTransDetail";
    RzPageControlTrans->setCurrentWidget(RzPageControlTrans->findChild<QWidget*>(page));
    if (auto* button = window_->findChild<QToolButton*>("BitBtnZoomIn"))
        button->setToolTip(LoadLangString(zoomedIn ? TextZoomIn : TextZoomOut));
    for (const char* name : { "ZoomIn1", "ZoomIn2" })
        if (QAction* item = host_.Item(name)) {
            // Both menu items become checkable and are checked while the detail page is shown.
            item->setCheckable(true);
            item->setChecked(!zoomedIn);
        }
    ShowTransactionDetail();
    if (Store()) {
        Store()->UpdateTransactionCaption();
        Store()->ShowTransactionUserPhoto();
    }
}

void TTransactionsPage::Filter1Click()
{
    if (Store())
        Store()->ShowTransactionFilter();
}

// ---- The grids ----

namespace {

constexpr int TextOperatorsOf = 4117;
constexpr int TextNoUsersForm = 4211;
// PageUp and PageDown on the live view move this many records.
constexpr int LiveViewPageRows = 10;

// The fields of a row that its computed texts are made of; each cell reads only the ones its text needs.
const QString FieldHour = QStringLiteral("HOUR");
const QString FieldMinute = QStringLiteral("MINUTE");
const QString FieldType = QStringLiteral("TRANS_TYPE");
const QString FieldLastName = QStringLiteral("LASTNAME");
const QString FieldFirstName = QStringLiteral("FIRSTNAME");
const QString FieldGroup = QStringLiteral("USRGRP_ID");
const QString FieldReader = QStringLiteral("READER_ID");
const QString FieldLocation = QStringLiteral("LOCATION");
const QString FieldEventText = QStringLiteral("STR_TRANS");

// A whole number of the row (read as the engine's integer, with no conversion in between).
int IntValue(const TDataSetGridModel::Row& row, const QString& field)
{
    // The value is converted to a 64-bit integer, then narrowed to int.
    return static_cast<int>(row.Value(field).toLongLong());
}

// The group is read only when the caller's text includes it.
TransactionRowValues NameValues(const TDataSetGridModel::Row& row, bool withGroup)
{
    TransactionRowValues values;
    values.Type = IntValue(row, FieldType);
    values.LastName = row.Text(FieldLastName);
    values.FirstName = row.Text(FieldFirstName);
    if (withGroup)
        values.Group = row.Text(FieldGroup);
    return values;
}

TransactionRowValues PlaceValues(const TDataSetGridModel::Row& row)
{
    TransactionRowValues values;
    values.Type = IntValue(row, FieldType);
    values.Reader = row.Text(FieldReader);
    values.Location = row.Text(FieldLocation);
    return values;
}

// Every column built by the computed helper uses this whole list as its Reads.
const QStringList TextFields { FieldHour, FieldMinute, FieldType, FieldLastName, FieldFirstName, FieldGroup,
    FieldReader, FieldLocation };

// The stored event text in the operator's language.
TDataSetGridModel::Column EventTextColumn(const QString& caption)
{
    // The event text column is 200 wide.
    TDataSetGridModel::Column column { "STR_TRANS", caption, 200 };
    column.Compute = [](const TDataSetGridModel::Row& row) {
        return ShownEventText(IntValue(row, FieldType), row.Text(FieldEventText));
    };
    // This column reads only the type and the stored text.
    column.Reads = QStringList { "TRANS_TYPE", "STR_TRANS" };
    return column;
}

QList<TDataSetGridModel::Column> TransactionColumns(const TransactionWindowServices& host, const QString& table, bool liveView)
{
    using Column = TDataSetGridModel::Column;
    // Captions come from the host, per table and field.
    const auto label = [&](const char* field) { return host.FieldDisplayLabel(table, field); };
    const auto computed = [&](const char* field, std::function<QString(const TDataSetGridModel::Row&)> text) {
        Column column { field, label(field) };
        column.Compute = std::move(text);
        column.Reads = TextFields;
        return column;
    };
    // The card column is 60 wide, right-aligned in both cell and header.
    Column card { "USER_ID", label("USER_ID"), 60, Qt::AlignRight | Qt::AlignVCenter, Qt::AlignRight | Qt::AlignVCenter };
    const auto time = [](const TDataSetGridModel::Row& row) {
        return TransactionTimeText(IntValue(row, FieldHour), IntValue(row, FieldMinute));
    };
    const auto userAndGroup = [](const TDataSetGridModel::Row& row) {
        return TransactionUserAndGroup(NameValues(row, true));
    };
    // In the live view the user name also reads the group, and it passes liveView on to the text.
    const auto userName = [liveView](const TDataSetGridModel::Row& row) {
        return TransactionUserName(NameValues(row, liveView), liveView);
    };
    const auto readerAndLocation = [](const TDataSetGridModel::Row& row) {
        return TransactionReaderAndLocation(PlaceValues(row));
    };
    // The page grids get eight columns: TIME, TRANSDATE, USER_ID, USR_AGRP, USERNAME, STR_TRANS,
    // RDR_LOC_STR, READER_ID. The live view drops USR_AGRP and READER_ID, leaving six.
    QList<Column> columns { computed("TIME", time), { "TRANSDATE", label("TRANSDATE"), 80 }, card };
    if (!liveView)
        columns << computed("USR_AGRP", userAndGroup);
    columns << computed("USERNAME", userName) << EventTextColumn(label("STR_TRANS"))
            << computed("RDR_LOC_STR", readerAndLocation);
    if (!liveView)
        columns << Column { "READER_ID", label("READER_ID") };
    return columns;
}

// Draws the selected row in the shading (or window) colour so that the row's category colour stays
// readable, and the focused grid's current cell bold and underlined.
class TransactionGridDelegate : public QStyledItemDelegate {
public:
    TransactionGridDelegate(const TransactionWindowServices& host, QObject* parent)
        : QStyledItemDelegate(parent)
        , host_(host)
    {
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // Cells that are not selected keep the model's own row style.
        if (!(option->state & QStyle::State_Selected))
            return;
        const auto* view = qobject_cast<const QAbstractItemView*>(option->widget);
        const bool focused = view && view->hasFocus() && view->currentIndex() == index;
        // The category is irrelevant here because only the background and the focus are used. With
        // selected true, Background is always set, so the dereference below has a value.
        const TransactionCellStyle style = TransactionRowStyle(std::nullopt, host_.TransactionStyle(), true, focused,
            option->palette.color(QPalette::AlternateBase), option->palette.color(QPalette::Base));
        option->palette.setColor(QPalette::Highlight, *style.Background);
        // The selected text keeps the row's category colour in place of the palette's
        // highlighted-text colour.
        const QVariant font = index.data(Qt::ForegroundRole);
        if (font.isValid())
            option->palette.setColor(QPalette::HighlightedText, font.value<QColor>());
        if (focused) {
            option->font.setBold(true);
            option->font.setItalic(false);
            option->font.setUnderline(true);
        }
    }

private:
    const TransactionWindowServices& host_;
};

} // namespace

void TTransactionsPage::EnsureTransactionGrids()
{
    // Builds the models once; while transModel_ exists, later calls return at once. Without the
    // data module nothing is built, and a later call tries again.
    if (transModel_ || !DM)
        return;
    const auto style = [this](const TDataSetGridModel::Row& row, TDataSetGridModel::RowStyle& look) {
        // A TRANS_CAT that does not convert to an int is passed as empty and drawn as valid use.
        const QVariant category = row.Value("TRANS_CAT");
        bool ok = false;
        const int value = category.toInt(&ok);
        const TransactionCellStyle cell = TransactionRowStyle(
            ok ? std::optional<int>(value) : std::nullopt, host_.TransactionStyle(), false, false, {}, {});
        look.Foreground = cell.Font;
        // A font is set only when bold or italic is asked for; otherwise the grid's own font
        // stays.
        if (!cell.KeepGridStyle) {
            QFont font;
            font.setBold(cell.Bold);
            font.setItalic(cell.Italic);
            look.Font = font;
        }
    };
    const auto make = [&](ads::TAdsTable& table, const QString& name, bool liveView) {
        auto* model = new TDataSetGridModel(table, TransactionColumns(host_, name, liveView), window_);
        // TRANS_CAT has no column but is read for every row, because the row style needs it.
        model->ReadAlso({ "TRANS_CAT" });
        model->SetRowStyle(style);
        return model;
    };
    transModel_ = make(DM->ApllTrans, "ApllTrans", false);
    arcModel_ = make(DM->AdsTblTransArc, "AdsTblTransArc", false);
    liveModel_ = make(DM->AdsTransView, "AdsTransView", true);
    auto* page = window_->findChild<TDataSetGrid*>("DBGrid1");
    auto* live = window_->findChild<TDataSetGrid*>("RzTransViewDBGrid2");
    // The page grid starts on the archive or the current table, depending on the selector.
    page->SetGridModel(TransArchiveShown() ? arcModel_ : transModel_);
    live->SetGridModel(liveModel_);
    for (TDataSetGrid* grid : { page, live }) {
        // Each delegate is owned by its grid.
        grid->setItemDelegate(new TransactionGridDelegate(host_, grid));
        grid->setAlternatingRowColors(!host_.TransactionStyle().TurnOffShading);
        // The last column takes the grid's free width, as in the Users grid.
        grid->horizontalHeader()->setStretchLastSection(true);
        // Long event texts are shown whole where the operator has not sized the column.
        grid->SetColumnsFollowContents(true);
    }
    // The detail follows record moves only of the model the page grid currently shows; moves in
    // the other model are ignored.
    for (TDataSetGridModel* model : { transModel_, arcModel_ })
        QObject::connect(model, &TDataSetGridModel::CurrentRecordChanged, bindings_.get(), [this, model, page] {
            if (model == page->GridModel())
                ShowTransactionDetail();
        });
    QObject::connect(live, &QTableView::clicked, bindings_.get(), [this] { RzTransViewDBGrid2CellClick(); });
    QObject::connect(live, &QTableView::doubleClicked, bindings_.get(), [this] { RzTransViewDBGrid2DblClick(); });
    QObject::connect(page, &QTableView::clicked, bindings_.get(), [this] { DBGrid1CellClick(); });
    QObject::connect(page, &QTableView::doubleClicked, bindings_.get(), [this] { DBGrid1DblClick(); });
    // The hidden set is applied to the first models as well.
    for (const QString& field : hiddenTransColumns_)
        SetTransGridColumnVisible(field, false);
}

void TTransactionsPage::DetachTransactionGrids()
{
    for (const char* name : { "DBGrid1", "RzTransViewDBGrid2" })
        if (auto* grid = window_->findChild<TDataSetGrid*>(name))
            grid->SetGridModel(nullptr);
    // The pointers are QPointers, so a model already destroyed along with window_ reads as null
    // and is not deleted twice.
    delete transModel_.data();
    delete arcModel_.data();
    delete liveModel_.data();
    transModel_ = arcModel_ = liveModel_ = nullptr;
}

void TTransactionsPage::ShowTransactionDetail()
{
    if (!TransDetailShown() || !DM)
        return;
    // The detail shows the table the selector has chosen.
    ads::TAdsTable& table = TransArchiveShown() ? DM->AdsTblTransArc : DM->ApllTrans;
    // The detail edits carry the field they show.
    for (QLineEdit* edit : RzPageControlTrans->findChildren<QLineEdit*>()) {
        // Edits without a "field" property are left alone.
        const QString field = edit->property("field").toString();
        if (field.isEmpty())
            continue;
        // A closed or empty table clears every edit.
        if (!table.Active() || table.IsEmpty()) {
            edit->clear();
            continue;
        }
        const ads::TAdsField& value = table.FieldByName(field);
        // The event text is turned into the shown language text in the same way as the grid
        // column.
        if (field == "STR_TRANS")
            edit->setText(ShownEventText(table.FieldByName("TRANS_TYPE").AsInteger(), value.AsString()));
        else
            edit->setText(TDBGrid::DisplayText(value));
    }
}

// The follow rule of the page: on the last row the page follows new rows, elsewhere it stays there.
namespace {

// No model, a closed table or an empty model counts as the last row, so the page follows. With 50
// rows, the current record on row 49 gives true.
bool OnLastRow(const TDataSetGridModel* model, const ads::TAdsDataSet& table)
{
    if (!model || !table.Active())
        return true;
    const int rows = model->rowCount();
    return rows == 0 || model->RowOfRecord(table.RecNo()) == rows - 1;
}

} // namespace

void TTransactionsPage::DBGrid1CellClick()
{
    // While an archive is shown, clicks report nothing.
    if (TransArchiveShown() || !Store() || !DM)
        return;
    Store()->TransPageMoved(OnLastRow(transModel_, DM->ApllTrans), DM->ApllTrans.RecNo());
}

bool TTransactionsPage::DBGrid1KeyDown(int key)
{
    if (!DM)
        return false;
    ads::TAdsTable& table = TransArchiveShown() ? DM->AdsTblTransArc : DM->ApllTrans;
    bool handled = false;
    if (key == Qt::Key_F1) {
        // F1 opens the manual from the program folder and returns without moving the table.
        RzLauncher1->FileName = "TALVEX 5_2_MANUAL.pdf";
        RzLauncher1->StartDir = host_.RunState().ProgramFolder;
        RzLauncher1->Launch();
        return true;
    }
    // Home and End move only an open table; other keys only report the position.
    if (table.Active() && (key == Qt::Key_Home || key == Qt::Key_End)) {
        key == Qt::Key_Home ? table.First() : table.Last();
        handled = true;
    }
    // The follow state is reported after every key, handled or not, as long as the current table
    // is shown.
    if (!TransArchiveShown() && Store())
        Store()->TransPageMoved(OnLastRow(transModel_, table), table.RecNo());
    return handled;
}

void TTransactionsPage::DBNavigator1Click(int button)
{
    if (!DM)
        return;
    ads::TAdsTable& table = TransArchiveShown() ? DM->AdsTblTransArc : DM->ApllTrans;
    if (!table.Active())
        return;
    switch (button) {
    case TNavigator::nbFirst:
        table.First();
        break;
    case TNavigator::nbPrior:
        table.Prior();
        break;
    case TNavigator::nbNext:
        table.Next();
        break;
    case TNavigator::nbLast:
        table.Last();
        break;
    default:
        return;
    }
    // Moves in an archive are not reported.
    if (TransArchiveShown() || !Store())
        return;
    // Last always follows, First and Prior never do, Next follows when it reached the end.
    const bool follow = button == TNavigator::nbLast
        || (button == TNavigator::nbNext && (table.Eof() || OnLastRow(transModel_, table)));
    Store()->TransPageMoved(follow, table.RecNo());
}

void TTransactionsPage::RzTransViewDBGrid2CellClick()
{
    if (Store() && DM)
        Store()->LiveViewMoved(OnLastRow(liveModel_, DM->AdsTransView));
}

bool TTransactionsPage::RzTransViewDBGrid2KeyDown(int key)
{
    if (!DM)
        return false;
    ads::TAdsTable& view = DM->AdsTransView;
    // A closed view handles no key, but the store is still told the follow state.
    bool handled = view.Active();
    if (handled) {
        switch (key) {
        case Qt::Key_Home:
            view.First();
            break;
        case Qt::Key_End:
            view.Last();
            break;
        case Qt::Key_PageDown:
            view.MoveBy(LiveViewPageRows);
            break;
        case Qt::Key_PageUp:
            view.MoveBy(-LiveViewPageRows);
            break;
        default:
            handled = false;
        }
    }
    if (Store())
        Store()->LiveViewMoved(view.Eof() || OnLastRow(liveModel_, view));
    return handled;
}

void TTransactionsPage::OpenCardHolderOfRow(int card, const QString& location)
{
    const TMainFormState& state = host_.RunState();
    // Only full rights open the card holder; any other operator gets a message naming the operator
    // group.
    if (state.UserPriv != PrivFull) {
        vcl::ShowMessage(LoadLangString(TextOperatorsOf) + state.OperatorGroup + LoadLangString(TextNoUsersForm), window_);
        return;
    }
    // Card 0, which covers an empty table, stops after the rights check.
    if (card == 0 || !DM)
        return;
    ads::TAdsTable& users = DM->AplCrdUsr;
    if (!users.Active())
        users.Open();
    // The filter is switched off so a holder hidden by the current filter is still found. The
    // filter state is restored afterwards, found or not, and the controls are enabled again before
    // the edit opens.
    users.DisableControls();
    const bool filtered = users.Filtered();
    users.SetFiltered(false);
    users.SetIndexName("USRLOCCHK");
    // The USRLOCCHK key is the card plus the trimmed, upper-cased location.
    const bool found = users.FindKey({ card, location.trimmed().toUpper() });
    users.EnableControls();
    // The host's edit runs with the users table positioned on the found holder.
    if (found)
        host_.Edit3Click();
    users.SetFiltered(filtered);
}

void TTransactionsPage::DBGrid1DblClick()
{
    if (!DM)
        return;
    ads::TAdsTable& table = TransArchiveShown() ? DM->AdsTblTransArc : DM->ApllTrans;
    // An empty table still goes through the rights check, with card 0.
    if (!table.Active() || table.IsEmpty())
        return OpenCardHolderOfRow(0, {});
    OpenCardHolderOfRow(int(table.FieldByName("USER_ID").AsInteger()), table.FieldByName("LOCATION").AsString());
}

void TTransactionsPage::RzTransViewDBGrid2DblClick()
{
    if (!DM)
        return;
    ads::TAdsTable& view = DM->AdsTransView;
    if (!view.Active() || view.IsEmpty())
        return OpenCardHolderOfRow(0, {});
    // The location is the part of "reader/ location" after its first "/".
    const QString readerAndLocation = view.FieldByName("RDR_LOC_STR").AsString();
    // "Door 2/ Main Hall" gives "Main Hall"; text with no slash gives an empty location.
    const int slash = readerAndLocation.indexOf('/');
    OpenCardHolderOfRow(int(view.FieldByName("USER_ID").AsInteger()),
        slash < 0 ? QString() : readerAndLocation.mid(slash + 1).trimmed());
}

void TTransactionsPage::VisitorEdit(ads::TAdsTable& table, bool liveView)
{
    const TMainFormState& state = host_.RunState();
    if (state.UserPriv != PrivFull) {
        vcl::ShowMessage(LoadLangString(TextOperatorsOf) + state.OperatorGroup + LoadLangString(TextNoUsersForm), window_);
        return;
    }
    if (!table.Active() || table.IsEmpty())
        return;
    const int type = int(table.FieldByName("TRANS_TYPE").AsInteger());
    // A row whose type takes a visitor is first offered to the store, with the table's SQL name
    // and record number. When the store edits it, nothing else happens.
    const bool visitorRow = eventlog::TypeTakesVisitor(type);
    if (visitorRow && Store() && Store()->EditVisitor(table.SqlTableName(), table.RecNo()))
        return;
    // Otherwise the edit falls back to opening the row's card holder, just as a double-click does.
    liveView ? RzTransViewDBGrid2DblClick() : DBGrid1DblClick();
}

void TTransactionsPage::EditTransClick()
{
    // Edit changes only the row the operator sees: not while an archive shows.
    if (!DM || TransArchiveShown())
        return;
    VisitorEdit(DM->ApllTrans, false);
}

void TTransactionsPage::edtTransViewClick()
{
    // The live view has no archive, so its edit is never blocked by the selector.
    if (DM)
        VisitorEdit(DM->AdsTransView, true);
}
