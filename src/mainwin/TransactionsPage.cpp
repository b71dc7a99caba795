// TQVMainForm: the Transactions page and the bottom live view. The transaction store decides what
// they show (scope, filter, caption, file selector, rights) through TransactionPageHost; the handlers
// here pass the operator's commands on to it and keep the panes by the preferences.
#include "mainwin/MainForm.h"

#include "data/DataModule.h"
#include "mainwin/Preferences.h"
#include "services/NeighbourServices.h"
#include "services/TransactionServices.h"
#include "texts/LangStrings.h"
#include "widgets/Navigator.h"

#include "comm/TQVProtocolForm.h"
#include "platform/ads/Table.h"
#include "platform/vcl/AppExceptions.h"
#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Timer.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QComboBox>
#include <QBoxLayout>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

namespace {

// String ids handed to LoadLangString for the zoom button's tooltip in ZoomIn1Click.
constexpr int TextZoomIn = 294;
constexpr int TextZoomOut = 295;

// May return null when no transaction store is attached, so every caller below checks it before
// use.
TransactionServices* Store()
{
    return Neighbours.Transactions;
}

// The eight detail edits of the Transactions page and their fields.
constexpr std::pair<const char*, const char*> DetailEdits[] = { { "DBEditTime", "TIME" },
    { "DBEditEventDate", "TRANSDATE" }, { "DBEditEventType", "STR_TRANS" }, { "DBEditUserName", "FIRSTNAME" },
    { "DBEditLastName", "LASTNAME" }, { "DBEditUserNumber", "USER_ID" }, { "DBEditReaderId", "RDR_LOC_STR" },
    { "DBEditAccessGroup", "USRGRP_ID" } };

} // namespace

// Fills grpBxDetails with one form row per label, and each read-only edit carries its column name
// in the "field" property. Labels get only object names here. The user picture label is parented
// to the detail page and starts hidden until ShowTransactionPicture gets an image. It joins the
// page's layout only when that layout is a box layout.
void TQVMainForm::BuildTransactionDetail(QWidget* detail)
{
    // Each label (its text from the string files) beside the edits of its field; the user name has two.
    const std::pair<const char*, std::vector<int>> rows[] = { { "lblEventTime", { 0 } }, { "lblEventDate", { 1 } },
        { "lblEventType", { 2 } }, { "lblEventUserName", { 3, 4 } }, { "lblEventUserNumber", { 5 } },
        { "lblEventReaderLocation", { 6 } }, { "lblEventAccessGroup", { 7 } } };
    auto* form = new QFormLayout(grpBxDetails);
    for (const auto& [label, edits] : rows) {
        auto* line = new QHBoxLayout;
        // The indexes select DetailEdits entries, so they must stay within 0 to 7; indexes 3 and 4
        // put the first and last name on one line.
        for (int index : edits) {
            auto* edit = new QLineEdit(grpBxDetails);
            edit->setObjectName(DetailEdits[index].first);
            edit->setReadOnly(true);
            edit->setProperty("field", DetailEdits[index].second);
            line->addWidget(edit);
        }
        auto* caption = new QLabel(grpBxDetails);
        caption->setObjectName(label);
        form->addRow(caption, line);
    }
    transUserImage = new QLabel(detail);
    transUserImage->setObjectName("transUserImage");
    transUserImage->setMinimumSize(120, 120);
    transUserImage->hide();
    if (auto* column = qobject_cast<QBoxLayout*>(detail->layout()))
        column->addWidget(transUserImage);
}

void TQVMainForm::BindTransactionsPage()
{
    // Each name is tried first as a menu action, then as a tool button; a name that matches
    // neither is skipped without notice. Each click runs the handler through
    // vcl::Application::Run.
    const auto bind = [this](std::initializer_list<const char*> names, auto handler) {
        for (const char* name : names) {
            if (QAction* item = Item(name))
                connect(item, &QAction::triggered, this, [this, handler] { vcl::Application::Run(this, [this, handler] { handler(); }); });
            else if (auto* button = findChild<QToolButton*>(name))
                connect(button, &QToolButton::clicked, this, [this, handler] { vcl::Application::Run(this, [this, handler] { handler(); }); });
        }
    };
    // The store is looked up when the click happens, not when the handler is bound, so these
    // commands do nothing while no store is attached.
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
    bind({ "TransactionsViewMenu" }, [this] { TransactionsViewMenuClick(); });
    bind({ "NetworkMessagesMenu" }, [this] { NetworkMessagesMenuClick(); });
    bind({ "CloseTransactionView1" }, [this] { CloseTransactionView1Click(); });
    bind({ "CloseNetworkMessageView1" }, [this] { CloseNetworkMessageView1Click(); });
    bind({ "Clear1", "btnClearDebug" }, [this] { Clear1Click(); });
    bind({ "ShowUserPicture1" }, [this] { ShowUserPicture1Click(); });
    // Printing and the colours wait for the report and preferences services.
    for (const char* name : { "transPrintPop", "Colors1", "Colors2", "Colors3", "btnColors" })
        SetMenuItemEnabled(name, false);
    // Only the operator's changes reach cBoxTransSelChange, since SetFileChoices and
    // SelectFileChoice block this signal.
    connect(cBoxTransSel, &QComboBox::currentIndexChanged, this, [this] { cBoxTransSelChange(); });
    // Closing a tab hides its pane through the preference flags rather than removing the tab.
    RzPageControl2->setTabsClosable(true);
    connect(RzPageControl2, &QTabWidget::tabCloseRequested, this, [this](int index) { RzPageControl2Close(index); });
    connect(RzPageControl2, &QTabWidget::currentChanged, this, [this] { RzPageControl2Change(); });
}

// ---- The file selector ----

void TQVMainForm::SetFileChoices(const QStringList& items)
{
    // Blocked so that refilling the list does not count as an operator choice and reload the grid.
    const QSignalBlocker quiet(cBoxTransSel);
    cBoxTransSel->clear();
    cBoxTransSel->addItems(items);
    // An empty list leaves no selection (index -1); otherwise the first file is chosen.
    cBoxTransSel->setCurrentIndex(items.isEmpty() ? -1 : 0);
}

QStringList TQVMainForm::FileChoices() const
{
    // Item texts come back in the selector's order, so an index from FileChoice points into this
    // list.
    QStringList items;
    for (int i = 0; i < cBoxTransSel->count(); ++i)
        items << cBoxTransSel->itemText(i);
    return items;
}

int TQVMainForm::FileChoice() const
{
    // Returns -1 when the selector is empty.
    return cBoxTransSel->currentIndex();
}

void TQVMainForm::SelectFileChoice(int index)
{
    const QSignalBlocker quiet(cBoxTransSel);
    cBoxTransSel->setCurrentIndex(index);
}

void TQVMainForm::cBoxTransSelChange()
{
    // The store learns of the new file before the grid is repainted; the repaint happens even
    // without a store.
    if (Store())
        Store()->TransactionFileChanged();
    ReloadTransactionGrid();
}

// ---- Columns, rights, pictures ----

void TQVMainForm::SetTransGridColumnVisible(const QString& field, bool visible)
{
    // The wish is recorded even when the grid or its model is missing, so TransGridColumnVisible
    // answers from this set alone.
    if (visible)
        hiddenTransColumns_.remove(field);
    else
        hiddenTransColumns_.insert(field);
    auto* grid = findChild<QTableView*>("DBGrid1");
    QAbstractItemModel* model = grid ? grid->model() : nullptr;
    if (!model)
        return;
    // Columns are matched by the header's Qt::UserRole data, not by the shown caption, and only
    // the first match is changed.
    for (int column = 0; column < model->columnCount(); ++column)
        if (model->headerData(column, Qt::Horizontal, Qt::UserRole).toString() == field) {
            grid->setColumnHidden(column, !visible);
            return;
        }
}

bool TQVMainForm::TransGridColumnVisible(const QString& field) const
{
    return !hiddenTransColumns_.contains(field);
}

void TQVMainForm::SetUserNumberEditVisible(bool visible)
{
    if (auto* edit = findChild<QLineEdit*>("DBEditUserNumber"))
        edit->setVisible(visible);
}

void TQVMainForm::SetTransactionsMenuVisible(bool visible)
{
    if (QMenu* menu = Menu("Transactions1"))
        menu->menuAction()->setVisible(visible);
}

bool TQVMainForm::TransDetailShown() const
{
    // False when the page control has no current page.
    return RzPageControlTrans->currentWidget() && RzPageControlTrans->currentWidget()->objectName() == "tsTransDetail";
}

void TQVMainForm::ShowTransactionPicture(const QImage& picture)
{
    // A null image hides the picture. A real one is scaled into the 120 by 120 minimum while
    // keeping its aspect, so a 240 by 160 photo shows as 120 by 80.
    if (picture.isNull()) {
        transUserImage->hide();
        return;
    }
    transUserImage->setPixmap(QPixmap::fromImage(picture).scaled(transUserImage->minimumSize(), Qt::KeepAspectRatio));
    transUserImage->show();
    // repaint draws at once rather than waiting for the event loop.
    transUserImage->repaint();
}

bool TQVMainForm::LiveViewPictureWanted() const
{
    // A missing menu item means no picture is wanted.
    QAction* item = Item("ShowUserPicture1");
    return item && item->isChecked();
}

void TQVMainForm::ShowLiveViewPicture(const QImage& picture)
{
    auto* panel = findChild<QWidget*>("pnlUserPicture");
    auto* image = findChild<QLabel*>("imgTransView");
    // Without both widgets nothing changes; a null image hides the panel but leaves the old pixmap
    // in the label.
    if (!panel || !image)
        return;
    if (picture.isNull()) {
        panel->hide();
        return;
    }
    image->setPixmap(QPixmap::fromImage(picture).scaled(image->minimumSize(), Qt::KeepAspectRatio));
    panel->show();
}

void TQVMainForm::ShowLiveViewPicturePanel()
{
    if (auto* panel = findChild<QWidget*>("pnlUserPicture"))
        panel->show();
}

// ---- The bottom panes ----

void TQVMainForm::SetPaneVisibility()
{
    // Called after every change to ShowNetMessages or ShowTransView. The transactions tab also
    // needs TransPriv no higher than PrivViewOnly.
    tmrDebug->SetEnabled(true);
    const bool transAllowed = TransPriv <= PrivViewOnly;
    RzPageControl2->setTabVisible(RzPageControl2->indexOf(TSDebug), ShowNetMessages);
    RzPageControl2->setTabVisible(RzPageControl2->indexOf(TSTrans), ShowTransView && transAllowed);
    // Network messages come first: the memo is cleared and protocol debug output is turned on. The
    // messages tab is selected only when the transactions view is off, so an open transactions tab
    // keeps the focus. With both views off, or the transactions view not allowed, the whole bottom
    // panel hides and debug output stops.
    if (ShowNetMessages) {
        RawDataMemo->clear();
        if (ProtocolEngine)
            ProtocolEngine->debugOn(1);
        DebugPanel->show();
        if (!ShowTransView)
            RzPageControl2->setCurrentWidget(TSDebug);
    } else if (ShowTransView && transAllowed) {
        if (ProtocolEngine)
            ProtocolEngine->debugOn(0);
        DebugPanel->show();
        RzPageControl2->setCurrentWidget(TSTrans);
    } else {
        if (ProtocolEngine)
            ProtocolEngine->debugOn(0);
        DebugPanel->hide();
    }
}

void TQVMainForm::TransactionsViewMenuClick()
{
    // The flag is taken from the item's check state, which has already toggled; the action is
    // expected to exist.
    ShowTransView = Item("TransactionsViewMenu")->isChecked();
    SetPaneVisibility();
}

void TQVMainForm::NetworkMessagesMenuClick()
{
    ShowNetMessages = Item("NetworkMessagesMenu")->isChecked();
    SetPaneVisibility();
}

void TQVMainForm::CloseTransactionView1Click()
{
    ShowTransView = false;
    // setChecked does not emit triggered, so this does not rerun TransactionsViewMenuClick.
    Item("TransactionsViewMenu")->setChecked(false);
    SetPaneVisibility();
}

void TQVMainForm::CloseNetworkMessageView1Click()
{
    ShowNetMessages = false;
    Item("NetworkMessagesMenu")->setChecked(false);
    SetPaneVisibility();
}

void TQVMainForm::RzPageControl2Close(int index)
{
    // Any tab other than TSTrans is taken as the network messages tab.
    if (RzPageControl2->widget(index) == TSTrans)
        CloseTransactionView1Click();
    else
        CloseNetworkMessageView1Click();
}

void TQVMainForm::RzPageControl2Change()
{
    // The live view is refreshed only when its tab becomes current.
    if (RzPageControl2->currentWidget() == TSTrans)
        RefreshTransView();
}

void TQVMainForm::Clear1Click()
{
    RawDataMemo->clear();
}

void TQVMainForm::ShowUserPicture1Click()
{
    // The item's check has toggled already.
    if (Store())
        Store()->ShowLiveViewUserPhoto();
}

void TQVMainForm::RefreshTransView()
{
    // Nothing is done while the view is turned off in the preferences.
    if (!ShowTransView)
        return;
    ads::TAdsTable& view = DM->AdsTransView;
    // The table is opened on first use, then ordered by the TransDate index and refreshed.
    if (!view.Active())
        view.Open();
    view.SetIndexName("TransDate");
    view.Refresh();
    // Without a store the view always jumps to the newest record; with one, only when the store
    // asks for it.
    if (!Store() || Store()->LiveViewFollowsNewest())
        view.Last();
    if (auto* grid = findChild<QTableView*>("RzTransViewDBGrid2"))
        grid->viewport()->update();
}

void TQVMainForm::ReloadTransactionGrid()
{
    if (auto* grid = findChild<QTableView*>("DBGrid1"))
        grid->viewport()->update();
}

// ---- Page commands ----

void TQVMainForm::ZoomIn1Click()
{
    // Toggles between the two pages: from the detail page back to main, and from any other page to
    // detail.
    const bool zoomedIn = RzPageControlTrans->currentWidget() == RzPageControlTrans->findChild<QWidget*>("tsTransDetail");
    const QString page = zoomedIn ? "tsTransMain" : "tsTransDetail";
    RzPageControlTrans->setCurrentWidget(RzPageControlTrans->findChild<QWidget*>(page));
    if (auto* button = findChild<QToolButton*>("BitBtnZoomIn"))
        button->setToolTip(LoadLangString(zoomedIn ? TextZoomIn : TextZoomOut));
    for (const char* name : { "ZoomIn1", "ZoomIn2" })
        if (QAction* item = Item(name)) {
            // Both menu items become checkable here and stay checked while the detail page shows.
            item->setCheckable(true);
            item->setChecked(!zoomedIn);
        }
    // The caption and user photo follow the page just selected.
    if (Store()) {
        Store()->UpdateTransactionCaption();
        Store()->ShowTransactionUserPhoto();
    }
}

void TQVMainForm::Filter1Click()
{
    if (Store())
        Store()->ShowTransactionFilter();
}
