// The site tree and the contents list: selection and expansion, double click and Enter, keys, the list's
// view styles and sorting, Up 1 Level, the drawing of nodes, rows and door states, the Door Status
// button and the time-zone editors opened from the explorer.
#include "mainwin/MainForm.h"

#include "data/DataModule.h"
#include "services/ExplorerServices.h"
#include "services/NeighbourServices.h"
#include "services/SitePaneTargets.h"
#include "services/SiteTreeNodes.h"
#include "texts/LangStrings.h"
#include "widgets/SiteImages.h"

#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Timer.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QLineEdit>
#include <QDropEvent>
#include <QTreeWidget>
#include <algorithm>

namespace {

// May return null; callers check before use.
ExplorerServices* Explorer()
{
    return Neighbours.Explorer;
}

// Reaches the pages and dialogs the pane opens; may return null, and callers check before use.
SitePaneTargets* Targets()
{
    return Neighbours.SitePane;
}

// The texts the door-status drawing looks for, in its order, with the look they select and the glyph.
struct DoorStatusRow {
    int id; // 0: the literal text
    const char* literal;
    DoorStatusState state;
    // Image index handed to SiteImage for the icon in column 1.
    int glyph;
};
// The order matters, because the first row whose text appears in the columns wins. A row holding
// both a forced-open text and a lockdown text draws as forced open.
constexpr DoorStatusRow DoorStatusRows[] = {
    { 1072, nullptr, DoorStatusState::ForcedOpen, 54 },
    { 1073, nullptr, DoorStatusState::HeldOpen, 54 },
    { 4751, nullptr, DoorStatusState::Open, 54 },
    { 0, "Lockdown Level 3", DoorStatusState::LockdownL3, 56 },
    { 0, "Lockdown Level 2", DoorStatusState::LockdownL2, 56 },
    { 0, "Lockdown Level 1", DoorStatusState::LockdownL1, 56 },
    { 1210, nullptr, DoorStatusState::InactiveLock, 56 },
    { 1208, nullptr, DoorStatusState::InactiveUnlocked, 55 },
    { 1213, nullptr, DoorStatusState::ScheduleOpen, 55 },
    { 1206, nullptr, DoorStatusState::Rex, 55 },
    { 4750, nullptr, DoorStatusState::ValidCard, 55 },
    { 1211, nullptr, DoorStatusState::Fac, 56 },
};

// Paints the state image and the image of a node or row from its kind and state, location rows bold
// and the connected location bold and underlined, and door-status rows in their look.
class SitePaneDelegate : public QStyledItemDelegate {
public:
    // The list flag chooses which view the delegate reads its items from and which edit handlers
    // it calls.
    SitePaneDelegate(TQVMainForm& form, bool list)
        : QStyledItemDelegate(&form)
        , form_(form)
        , list_(list)
    {
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        QTreeWidget* view = list_ ? form_.QVListView : form_.QVTreeView;
        QTreeWidgetItem* item = view->itemFromIndex(index);
        if (!item)
            return;
        if (index.column() == 0) {
            // The large-icon list style (0) uses 32-pixel images; every other case uses 16.
            const int size = list_ && form_.ListViewStyle == 0 ? 32 : 16;
            const QPixmap image = SiteImage(ExplorerNodeKind(item), size);
            const QPixmap state = StateImage(NodeStateImage(item));
            // The pixmap has a 16-pixel-wide state strip followed by the image. For size 32 it is
            // 48x32, with the state drawn bottom-aligned at (0,16) and the image at (16,0). This
            // matches the 48x32 icon size that ShowListStyle sets.
            QPixmap both(size + 16, size);
            both.fill(Qt::transparent);
            QPainter painter(&both);
            if (!state.isNull())
                painter.drawPixmap(0, size - 16, state);
            if (!image.isNull())
                painter.drawPixmap(16, 0, image);
            painter.end();
            option->icon = QIcon(both);
            option->decorationSize = both.size();
            option->features |= QStyleOptionViewItem::HasDecoration;
            const int kind = ExplorerNodeKind(item);
            // The tree compares pointers. List rows are separate items, so in the list the row is
            // matched by text and kind instead.
            const bool connected = ConnectedLocationNode
                && (list_ ? item->text(0) == ConnectedLocationNode->text(0) && kind == ExplorerNodeKind(ConnectedLocationNode)
                          : item == ConnectedLocationNode);
            if (kind == LocationNodeKind || connected)
                option->font.setBold(true);
            if (connected)
                option->font.setUnderline(true);
        }
        if (list_ && index.column() > 0) {
            const DoorStatusDrawing look = form_.QVListViewAdvancedCustomDrawSubItem(item);
            // Row 0 means no door-status look, either because the list is not showing door status
            // or because the columns are blank.
            if (look.Row == 0)
                return;
            option->palette.setColor(QPalette::Text, look.Colour);
            option->font.setBold(look.Bold);
            option->font.setItalic(look.Italic);
            // The glyph is drawn only in column 1; the other columns change only colour and font.
            if (index.column() == 1) {
                option->icon = QIcon(SiteImage(look.Glyph));
                option->features |= QStyleOptionViewItem::HasDecoration;
            }
        }
    }

    // ---- In-place rename: the main window decides whether it starts, filters the keys and runs the
    // rename once the editor has closed; the item's text stays as it was unless the rename succeeded. ----
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        QTreeWidgetItem* item = View()->itemFromIndex(index);
        // Only column 0 can be edited, and only when the main window agrees. Returning null
        // refuses the edit.
        if (index.column() != 0 || !(list_ ? form_.QVListViewEditing(item) : form_.QVTreeViewEditing(item)))
            return nullptr;
        auto* editor = new QLineEdit(parent);
        editor->setObjectName("SiteRenameEditor");
        // The maximum lengths are 27 characters for a location and 19 for anything else.
        editor->setMaxLength(ExplorerNodeKind(item) == LocationNodeKind ? 27 : 19);
        // The filter is parented to the editor, so it is deleted together with it.
        editor->installEventFilter(new SiteRenameKeys(form_, editor));
        return editor;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        static_cast<QLineEdit*>(editor)->setText(index.data().toString().trimmed());
    }
    // Never writes the model. The rename runs later on the event loop, after the editor has
    // closed. If the row has gone by then, the persistent index is invalid, the item is null, and
    // RenameSiteElement refuses it.
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        const QString text = static_cast<QLineEdit*>(editor)->text();
        const QPersistentModelIndex edited(index);
        QTreeWidget* view = View();
        TQVMainForm& form = form_;
        const bool list = list_;
        QMetaObject::invokeMethod(
            &form_,
            [&form, view, edited, text, list] {
                QTreeWidgetItem* item = edited.isValid() ? view->itemFromIndex(edited) : nullptr;
                list ? form.QVListViewEdited(item, text) : form.QVTreeViewEdited(item, text);
            },
            Qt::QueuedConnection);
    }
    // Runs on every close of the editor, Escape included, where setModelData is not called. So the
    // in-progress mark is always cleared.
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override
    {
        form_.QVTreeViewCancelEdit();
        QStyledItemDelegate::destroyEditor(editor, index);
    }

private:
    QTreeWidget* View() const { return list_ ? form_.QVListView : form_.QVTreeView; }
    // The typed characters of the rename editor.
    class SiteRenameKeys : public QObject {
    public:
        SiteRenameKeys(TQVMainForm& form, QObject* parent)
            : QObject(parent)
            , form_(form)
        {
        }
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() != QEvent::KeyPress)
                return false;
            auto* key = static_cast<QKeyEvent*>(event);
            // Keys without text, with Ctrl or Alt, and Return, Enter and Escape are not checked,
            // so the editor can still commit, cancel and use shortcuts.
            if (key->text().isEmpty() || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter
                || key->key() == Qt::Key_Escape || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
                return false;
            // A single refused character swallows the whole key event.
            for (QChar c : key->text())
                if (!form_.QVSitePaneKeyPress(c))
                    return true;
            return false;
        }

    private:
        TQVMainForm& form_;
    };

    TQVMainForm& form_;
    bool list_;
};

// Forwards the mouse and key events of the tree and the list to the main window's handlers.
class SitePaneEvents : public QObject {
public:
    explicit SitePaneEvents(TQVMainForm& form)
        : QObject(&form)
        , form_(form)
    {
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // True for the tree or its viewport; every other watched object is the list or its
        // viewport.
        const bool tree = watched == form_.QVTreeView || watched == form_.QVTreeView->viewport();
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // Presses in the list are not forwarded. Returning false lets both views still handle
            // the press themselves.
            if (tree)
                form_.QVTreeViewMouseDown(mouse->button(), mouse->position().toPoint());
            return false;
        }
        case QEvent::MouseButtonRelease: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (tree)
                form_.QVTreeViewMouseUp(mouse->position().toPoint());
            else
                form_.QVListViewMouseUp();
            return false;
        }
        case QEvent::MouseButtonDblClick:
            // The view's own double click would also expand or edit: the handler decides alone.
            tree ? form_.QVTreeViewDblClick() : form_.QVListViewDblClick();
            return true;
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // Accepted whenever a control is the source; what the drop means is decided on the drop.
            auto* drag = static_cast<QDragMoveEvent*>(event);
            // source() is non-null only when the drag started in a widget of this application, so
            // drags from outside are ignored.
            if (drag->source())
                drag->acceptProposedAction();
            else
                drag->ignore();
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            QTreeWidget* view = tree ? form_.QVTreeView : form_.QVListView;
            QTreeWidgetItem* target = view->itemAt(drop->position().toPoint());
            // The drop is accepted with IgnoreAction, so the drag reports that nothing was moved.
            drop->setDropAction(Qt::IgnoreAction);
            drop->accept();
            // The views' own drop would move rows: the handlers decide alone.
            tree ? form_.QVTreeViewDragDrop(target) : form_.QVListViewDragDrop(target);
            return true;
        }
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            // For the list, the return value of QVListViewKeyPress decides whether the view sees
            // the key. In the tree, Return, Enter and Delete are swallowed on press unless an edit
            // is in progress.
            if (!tree)
                return form_.QVListViewKeyPress(key->key());
            // These keys act on release only.
            return !form_.QVExplorerEditing()
                && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Delete);
        }
        case QEvent::KeyRelease: {
            auto* key = static_cast<QKeyEvent*>(event);
            // Auto-repeated releases are ignored, so holding a key down acts only once.
            if (key->isAutoRepeat())
                return false;
            return tree ? form_.QVTreeViewKeyUp(key->key()) : form_.QVListViewKeyUp(key->key());
        }
        default:
            return false;
        }
    }

private:
    TQVMainForm& form_;
};

// Returns the first direct child of the kind, or null when the parent is null or no child matches.
QTreeWidgetItem* ChildOfKind(QTreeWidgetItem* parent, int kind)
{
    for (int i = 0; parent && i < parent->childCount(); ++i)
        if (ExplorerNodeKind(parent->child(i)) == kind)
            return parent->child(i);
    return nullptr;
}

} // namespace

// ---- Set-up ----

void TQVMainForm::BuildSitePane()
{
    // Both delegates are parented to the form and live as long as it does.
    QVTreeView->setItemDelegate(new SitePaneDelegate(*this, false));
    QVListView->setItemDelegate(new SitePaneDelegate(*this, true));
    QVTreeView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Double clicks never reach the view anyway, because SitePaneEvents swallows them. This
    // setting also keeps Qt's default from expanding nodes.
    QVTreeView->setExpandsOnDoubleClick(false);
    QVListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    for (QTreeWidget* view : { QVTreeView, QVListView }) {
        // An edit starts from the platform's edit key or from a click on an item that is already
        // selected, and then only if createEditor agrees.
        view->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
        view->setDragEnabled(true);
        // Drops are delivered to the viewport, so that is where they must be accepted.
        view->viewport()->setAcceptDrops(true);
        view->setDragDropMode(QAbstractItemView::DragDrop);
    }
    // One filter serves all four objects. Mouse and drop events arrive at the viewports, and key
    // events at the views.
    auto* events = new SitePaneEvents(*this);
    for (QObject* watched :
        { static_cast<QObject*>(QVTreeView), static_cast<QObject*>(QVTreeView->viewport()),
            static_cast<QObject*>(QVListView), static_cast<QObject*>(QVListView->viewport()) })
        watched->installEventFilter(events);
    // itemExpanded fires after the node has expanded. A refused node is collapsed again with
    // signals blocked, so itemCollapsed, and the list refill it triggers, do not run.
    connect(QVTreeView, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* node) {
        if (!QVTreeViewExpanding(node)) {
            const QSignalBlocker quiet(QVTreeView);
            node->setExpanded(false);
        }
    });
    connect(QVTreeView, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* node) { QVTreeViewCollapsing(node); });
    connect(QVListView->header(), &QHeaderView::sectionClicked, this, [this](int column) { QVListViewColumnClick(column); });
    if (QMenu* popup = Menu("ExplPopupMenu"))
        connect(popup, &QMenu::aboutToShow, this, [this] { ExplPopupMenuPopup(); });
    for (QTreeWidget* view : { QVTreeView, QVListView }) {
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint& at) {
            if (QMenu* popup = Menu("ExplPopupMenu"))
                popup->popup(view->viewport()->mapToGlobal(at));
        });
    }
    // Buttons are found by object name, and any that are missing are skipped.
    const std::pair<const char*, void (TQVMainForm::*)()> buttons[] = { { "btnUp1Level", &TQVMainForm::btnUp1LevelClick },
        { "LargeIconButton", &TQVMainForm::LargeIconButtonClick }, { "SmallIconButton", &TQVMainForm::SmallIconButtonClick },
        { "ListButton", &TQVMainForm::ListButtonClick }, { "btnDoorStatus", &TQVMainForm::btnDoorStatusClick } };
    for (const auto& [name, handler] : buttons)
        if (auto* button = findChild<QToolButton*>(name))
            connect(button, &QToolButton::clicked, this, handler);
    // Made checkable so ShowListStyle can mark the current style.
    for (const char* name : { "LargeIconButton", "SmallIconButton", "ListButton" })
        if (auto* button = findChild<QToolButton*>(name))
            button->setCheckable(true);
    const std::pair<const char*, void (TQVMainForm::*)()> items[] = { { "LargeIcons2", &TQVMainForm::LargeIconButtonClick },
        { "SmallIcons2", &TQVMainForm::SmallIconButtonClick }, { "Details1", &TQVMainForm::ListButtonClick } };
    for (const auto& [name, handler] : items)
        if (QAction* item = Item(name))
            connect(item, &QAction::triggered, this, handler);
    // Any stored style other than 0 or 3 is shown as 1.
    ShowListStyle(ListViewStyle == 0 ? 0 : ListViewStyle == 3 ? 3 : 1);
    BindNewItemCommands();
    BindLockdownCommands();
    BindFileMenuCommands();
}

bool TQVMainForm::QVExplorerEditing() const
{
    return Explorer() && Explorer()->IsEditInProgress();
}

// ---- Tree ----

void TQVMainForm::QVTreeViewMouseDown(Qt::MouseButton button, const QPoint& pos)
{
    // Only a right press moves the current item, so the context menu acts on the node that was
    // clicked.
    if (button != Qt::RightButton)
        return;
    if (QTreeWidgetItem* node = QVTreeView->itemAt(pos))
        QVTreeView->setCurrentItem(node);
}

void TQVMainForm::QVTreeViewMouseUp(const QPoint& pos)
{
    // NoUpdate moves the current item without changing the selection.
    if (QTreeWidgetItem* node = QVTreeView->itemAt(pos))
        QVTreeView->setCurrentItem(node, 0, QItemSelectionModel::NoUpdate);
    if (Explorer())
        Explorer()->UpdateExplorerSelection();
}

bool TQVMainForm::QVTreeViewExpanding(QTreeWidgetItem* node)
{
    // The top node always expands. Other nodes expand only when ExpPriv is at most PrivPartial;
    // returning false makes the expansion handler collapse the node again.
    if (node != QVTreeView->topLevelItem(0) && ExpPriv > PrivPartial)
        return false;
    QVTreeView->setCurrentItem(node);
    if (Explorer())
        Explorer()->FillListView(node);
    return true;
}

void TQVMainForm::QVTreeViewCollapsing(QTreeWidgetItem* node)
{
    if (Explorer())
        Explorer()->FillListView(node);
}

void TQVMainForm::QVTreeViewDblClick()
{
    QTreeWidgetItem* node = QVTreeView->currentItem();
    if (!node)
        return;
    const int kind = ExplorerNodeKind(node);
    // A reader's properties open only when the connected location is the selected location;
    // otherwise a message is shown instead.
    if (IsReaderImage(kind)) {
        QVListView->clearSelection();
        if (ConnectedLocationNode != SelectedLocationNode) {
            vcl::ShowMessage(LoadLangString(166), this);
            return;
        }
        if (Explorer())
            Explorer()->Properties1Click();
        return;
    }
    if (kind == TimeZonesNodeKind || kind == DoorScheduleNodeKind) {
        // Time zones and door schedules make their parent the selected location before properties
        // open.
        SelectedLocationNode = node->parent();
        if (Explorer())
            Explorer()->Properties1Click();
        return;
    }
    if (kind == TimeDateNodeKind)
        ShowTimeDate(node->parent() ? node->parent()->text(0) : QString());
}

void TQVMainForm::ShowTimeDate(const QString& location)
{
    // The dialog opens only for the connected location, compared by untrimmed text. For any other
    // location, a message is shown with the location name appended.
    if (ConnectedLocationNode && ConnectedLocationNode->text(0) == location) {
        if (Targets())
            Targets()->ShowTimeDateDialog();
        return;
    }
    vcl::ShowMessage(LoadLangString(123) + location, this);
}

bool TQVMainForm::QVTreeViewKeyUp(int key)
{
    // Swallows the first key release after BuildExplorerTree. Returning false lets the view handle
    // the key, while this handler skips it.
    if (TreeJustBuilt) {
        TreeJustBuilt = false;
        return false;
    }
    if (QVExplorerEditing())
        return false;
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (Explorer())
            Explorer()->UpdateExplorerSelection();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter toggles expansion (only nodes that have children open), then acts as a double
        // click.
        if (QTreeWidgetItem* node = QVTreeView->currentItem()) {
            if (node->isExpanded())
                node->setExpanded(false);
            else if (node->childCount() > 0)
                node->setExpanded(true);
        }
        QVTreeViewDblClick();
        return true;
    case Qt::Key_Delete: {
        QTreeWidgetItem* node = QVTreeView->currentItem();
        // The rename check also guards deletion; a node that may not be renamed shows a message
        // instead.
        if (node && Explorer() && Explorer()->CanRenameNode(node->text(0), ExplorerNodeKind(node))) {
            Explorer()->Delete1Click();
            return true;
        }
        vcl::ShowMessage(LoadLangString(134), this);
        return false;
    }
    default:
        return false;
    }
}

// ---- List ----

void TQVMainForm::QVListViewMouseUp()
{
    if (Explorer())
        Explorer()->UpdateListSelection();
}

// Looks up the tree node that matches a list row under the listed node, and fills the list with
// it. The item must not be null.
void TQVMainForm::OpenListChild(const QTreeWidgetItem* item)
{
    ExplorerServices* explorer = Explorer();
    if (!explorer || !SelectedTreeNode)
        return;
    if (QTreeWidgetItem* child = explorer->FindLocationChildNode(item->text(0), ExplorerNodeKind(item), SelectedTreeNode->text(0)))
        explorer->FillListView(child);
}

// The page is looked up by object name. SelectedLocation takes the name even when no page is
// found.
void TQVMainForm::ShowPage(const char* page, const QString& name)
{
    if (QWidget* sheet = RzPageControl1->findChild<QWidget*>(page))
        RzPageControl1->setCurrentWidget(sheet);
    SelectedLocation = name;
}

void TQVMainForm::ShowSitePage(const QString& page, bool storeName)
{
    const QString stored = SelectedLocation;
    // For example, page "Time Date" looks for "TabSheetTimeDate". With storeName false,
    // SelectedLocation is put back afterwards.
    ShowPage(QString("TabSheet" + QString(page).remove(' ')).toLatin1().constData(), page);
    if (!storeName)
        SelectedLocation = stored;
}

void TQVMainForm::ShowVideoPrompt()
{
    if (QWidget* panel = findChild<QWidget*>("RzPnlVideo"))
        panel->setToolTip(LoadLangString(4692));
    if (QWidget* frame = findChild<QWidget*>("pnlVideoFrame"))
        frame->setStyleSheet("#pnlVideoFrame { border: 2px solid #0000ff; }");
}

void TQVMainForm::QVListViewDblClick()
{
    QTreeWidgetItem* item = QVListView->currentItem();
    // Does nothing unless ExpPriv is below PrivViewOnly and the current row is also selected.
    if (ExpPriv >= PrivViewOnly || !item || !item->isSelected())
        return;
    ExplorerServices* explorer = Explorer();
    // The holidays table is closed before any action, whatever the row's kind.
    if (Targets())
        Targets()->CloseHolidaysTable();
    // Rows such as time-zone and holiday items belong to the parent of the listed node.
    QTreeWidgetItem* parentOfListed = SelectedTreeNode ? SelectedTreeNode->parent() : nullptr;
    const int kind = ExplorerNodeKind(item);
    switch (kind) {
    case LocationNodeKind:
        if (explorer)
            if (QTreeWidgetItem* node = explorer->FindLocationNode(item->text(0)))
                explorer->FillListView(node);
        break;
    case TimeZoneItemKind:
        SelectedLocationNode = parentOfListed;
        // The row's data value is the zone number passed to the editor.
        OpenTimeZoneForm(true, NodeDataValue(item));
        break;
    case DoorScheduleNodeKind:
        if (explorer)
            explorer->Properties1Click();
        break;
    case HolidaysNodeKind:
        OpenListChild(item);
        if (Targets())
            Targets()->ShowHolidaysPage();
        break;
    case HolidayItemKind:
        SelectedLocationNode = parentOfListed;
        if (Targets())
            Targets()->ShowHolidaysPage();
        break;
    case DoorStatusNodeKind:
        if (ConnectedLocationNode && explorer) {
            QVTreeView->setFocus();
            if (QTreeWidgetItem* node = explorer->FindDoorStatusNode(ConnectedLocationNode->text(0)))
                QVTreeView->setCurrentItem(node);
            explorer->UpdateExplorerSelection();
        }
        break;
    case VideoNodeKind:
        // The tree shows the listed location's Video node selected, as when the page is opened from the tree.
        if (explorer && SelectedTreeNode)
            if (QTreeWidgetItem* node = explorer->FindLocationChildNode(item->text(0), kind, SelectedTreeNode->text(0)))
                QVTreeView->setCurrentItem(node);
        OpenListChild(item);
        if (QWidget* panel = findChild<QWidget*>("RzPnlVideo"))
            panel->setToolTip(LoadLangString(4692));
        if (QWidget* frame = findChild<QWidget*>("pnlVideoFrame"))
            frame->setStyleSheet("#pnlVideoFrame { border: 2px solid #0000ff; }");
        ShowPage("TabSheetVideo", "Video");
        if (Targets())
            Targets()->LoadLocationCameras("0");
        break;
    case TimeDateNodeKind:
        // Shows the time-date page first; the dialog itself opens only for the connected location.
        ShowPage("TabSheetTimeDate", "Time Date");
        ShowTimeDate(SelectedTreeNode ? SelectedTreeNode->text(0) : QString());
        break;
    case RootNodeKind:
        if (explorer)
            explorer->FillListView(QVTreeView->topLevelItem(0));
        break;
    case TransactionsNodeKind:
        OpenTransactions();
        break;
    case UsersNodeKind:
        OpenUsers();
        break;
    default:
        if (IsReaderImage(kind)) {
            // Follows the same rule as the tree's double click: properties only for the connected
            // location.
            if (ConnectedLocationNode == SelectedLocationNode) {
                if (explorer)
                    explorer->Properties1Click();
            } else {
                vcl::ShowMessage(LoadLangString(166), this);
            }
            break;
        }
        // Groups and the other function nodes.
        OpenListChild(item);
        break;
    }
}

void TQVMainForm::OpenTransactions()
{
    SelectedLocationNode = SelectedTreeNode;
    QTreeWidgetItem* listed = SelectedTreeNode;
    ExplorerServices* explorer = Explorer();
    SitePaneTargets* targets = Targets();
    QTreeWidgetItem* open = nullptr;
    // The scope follows what the list shows: the root gives no location, a location node gives its
    // own name, and anything else gives its parent location and its own name.
    if (listed && listed == QVTreeView->topLevelItem(0)) {
        if (targets)
            targets->SetTransactionViewScope(QString(), QString(), QString(), 0, 0);
        // When the listed node has a transactions child, the list shows it.
        open = ChildOfKind(listed, TransactionsNodeKind);
    } else if (listed && ExplorerNodeKind(listed) == LocationNodeKind) {
        if (targets)
            targets->SetTransactionViewScope(listed->text(0), QString(), QString(), 0, 1);
        open = ChildOfKind(listed, TransactionsNodeKind);
    } else if (listed) {
        SelectedLocationNode = listed->parent();
        const QString location = SelectedLocationNode ? SelectedLocationNode->text(0) : QString();
        if (targets)
            targets->SetTransactionViewScope(location, listed->text(0), QString(), 0, 1);
        open = ChildOfKind(listed, TransactionsNodeKind);
    }
    if (open && explorer)
        explorer->FillListView(open);
    // The page opens whatever the scope.
    ShowPage("TabSheetTransactions", "Transactions");
    if (targets)
        targets->UpdateTransactionCaption();
}

void TQVMainForm::OpenUsers()
{
    SelectedLocationNode = SelectedTreeNode;
    QTreeWidgetItem* listed = SelectedTreeNode;
    SitePaneTargets* targets = Targets();
    if (targets)
        targets->ApplyUserFieldCaptions();
    ShowPage("TabSheetUsers", "Users");
    // A location selects only itself. Any other node selects its parent location together with its
    // own name.
    if (listed && ExplorerNodeKind(listed) == LocationNodeKind) {
        if (targets)
            targets->SelectUserListLocation(listed->text(0), QString());
    } else if (listed) {
        SelectedLocationNode = listed->parent();
        if (targets && SelectedLocationNode)
            targets->SelectUserListLocation(SelectedLocationNode->text(0), listed->text(0));
    }
    // ChildOfKind returns null for a null listed node, so nothing is refilled then.
    if (QTreeWidgetItem* users = ChildOfKind(listed, UsersNodeKind); users && Explorer())
        Explorer()->FillListView(users);
}

bool TQVMainForm::QVListViewKeyUp(int key)
{
    // Only Enter and Return act on release, as a double click on the current row.
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    QVListViewDblClick();
    return true;
}

bool TQVMainForm::QVListViewKeyPress(int key)
{
    if (QVExplorerEditing())
        return false;
    const int count = QVListView->topLevelItemCount();
    // The row is -1 when nothing is current, so Down then selects row 0. For example, with 5 rows
    // Down goes from -1 to 0, and End selects 4.
    const int row = QVListView->currentItem() ? QVListView->indexOfTopLevelItem(QVListView->currentItem()) : -1;
    auto select = [this](int to) {
        QTreeWidgetItem* item = QVListView->topLevelItem(to);
        QVListView->setCurrentItem(item);
        QVListView->clearSelection();
        // The new row becomes both current and the only selected row.
        item->setSelected(true);
    };
    switch (key) {
    case Qt::Key_Home:
        if (count > 0)
            select(0);
        return true;
    case Qt::Key_End:
        if (count > 0)
            select(count - 1);
        return true;
    case Qt::Key_Down:
    case Qt::Key_PageDown:
        // The page keys move by one row, exactly like the arrows.
        if (row + 1 < count)
            select(row + 1);
        return true;
    case Qt::Key_Up:
    case Qt::Key_PageUp:
        if (row > 0)
            select(row - 1);
        return true;
    case Qt::Key_Delete:
        if (Explorer())
            Explorer()->Delete1Click();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return true; // acted on at release
    default:
        return false;
    }
}

void TQVMainForm::QVListViewColumnClick(int column)
{
    ExplorerServices* explorer = Explorer();
    if (!explorer)
        return;
    // The column is recorded before sorting, because QVListViewCompare reads it back from the
    // explorer.
    explorer->SetSortColumn(column);
    SortContentsList();
    explorer->UpdateListViewCaption(ExplorerNodeKind(SelectedTreeNode));
}

int TQVMainForm::QVListViewCompare(const QTreeWidgetItem* item1, const QTreeWidgetItem* item2) const
{
    const int column = Explorer() ? Explorer()->GetSortColumn() : 0;
    // Names are compared case-insensitively.
    if (column == 0)
        return item1->text(0).compare(item2->text(0), Qt::CaseInsensitive);
    const int listed = SelectedTreeNode ? ExplorerNodeKind(SelectedTreeNode) : -1;
    // In a group's list, column 1 compares the data values as numbers, so 9 sorts before 10 where
    // a text comparison would place "10" first.
    if (column == 1
        && (listed == ReaderGroupNodeKind || listed == AccessGroupNodeKind || listed == ConnectionGroupNodeKind)) {
        const int a = NodeDataValue(item1);
        const int b = NodeDataValue(item2);
        return a < b ? -1 : a > b ? 1 : 0;
    }
    // A row without that sub-item compares equal.
    if (column >= item1->columnCount() || column >= item2->columnCount())
        return 0;
    // Other columns compare their text case-sensitively.
    return item1->text(column).compare(item2->text(column), Qt::CaseSensitive);
}

void TQVMainForm::SortContentsList()
{
    QList<QTreeWidgetItem*> rows;
    // Every row is taken out and then put back in sorted order. The stable sort keeps rows that
    // compare equal in their previous order.
    while (QVListView->topLevelItemCount() > 0)
        rows << QVListView->takeTopLevelItem(0);
    std::stable_sort(rows.begin(), rows.end(),
        [this](const QTreeWidgetItem* a, const QTreeWidgetItem* b) { return QVListViewCompare(a, b) < 0; });
    QVListView->addTopLevelItems(rows);
}

void TQVMainForm::ExplPopupMenuPopup()
{
    if (Explorer())
        Explorer()->UpdateExplorerSelection();
}

// ---- View styles and Up 1 Level ----

void TQVMainForm::ShowListStyle(int style)
{
    ListViewStyle = style;
    const bool report = style == 3;
    QVListView->setHeaderHidden(!report);
    // The large size matches the 48x32 pixmap the delegate builds, a 16-pixel state strip plus the
    // 32-pixel image.
    QVListView->setIconSize(style == 0 ? QSize(48, 32) : QSize(32, 16));
    const std::pair<const char*, const char*> marks[] = { { "LargeIcons2", "LargeIconButton" },
        { "SmallIcons2", "SmallIconButton" }, { "Details1", "ListButton" } };
    // The marked index is 0 for style 0, 2 for style 3 and 1 for anything else, in the order of
    // marks.
    const int marked = style == 0 ? 0 : report ? 2 : 1;
    for (int i = 0; i < 3; ++i) {
        if (QAction* item = Item(marks[i].first))
            item->setChecked(i == marked);
        if (auto* button = findChild<QToolButton*>(marks[i].second))
            button->setChecked(i == marked);
    }
}

void TQVMainForm::SetListStyle(int style)
{
    // The list columns are set up again on the next fill.
    ListColumnsNode = nullptr;
    // Sorting goes back to the name column for the icon styles, where the header, and so column
    // clicks, is hidden.
    if (style != 3 && Explorer())
        Explorer()->SetSortColumn(0);
    ShowListStyle(style);
    if (Explorer())
        Explorer()->FillListView(SelectedTreeNode);
}

void TQVMainForm::LargeIconButtonClick()
{
    SetListStyle(0);
}

void TQVMainForm::SmallIconButtonClick()
{
    SetListStyle(1);
}

void TQVMainForm::ListButtonClick()
{
    SetListStyle(3);
}

bool TQVMainForm::DetailsView() const
{
    return ListViewStyle == 3;
}

void TQVMainForm::btnUp1LevelClick()
{
    QTreeWidgetItem* parent = SelectedTreeNode ? SelectedTreeNode->parent() : nullptr;
    // At the root nothing happens, since it has no parent.
    if (!parent)
        return;
    SelectedTreeNode = parent;
    QVTreeView->setCurrentItem(parent);
    ShowPage("TabSheetListView", "List View");
    if (Explorer())
        Explorer()->FillListView(parent);
}

// ---- Door status ----

DoorStatusDrawing TQVMainForm::QVListViewAdvancedCustomDrawSubItem(const QTreeWidgetItem* item) const
{
    DoorStatusDrawing drawing;
    // The door-status look applies only while the tree's selected node is a door-status node.
    if (!item || ExplorerNodeKind(SelectedTreeNode) != DoorStatusNodeKind)
        return drawing;
    QString columns;
    // Columns 1 onward are joined, so a status text is found in whichever column holds it.
    for (int c = 1; c < item->columnCount(); ++c)
        columns += item->text(c);
    // The row counts from 1 and gives the position of the matched entry in DoorStatusRows.
    int row = 0;
    for (const DoorStatusRow& candidate : DoorStatusRows) {
        ++row;
        const QString text = candidate.literal ? QString(candidate.literal) : LoadLangString(candidate.id);
        // An empty text is skipped because every string contains the empty string, so a missing
        // language string would otherwise match every row.
        if (!text.isEmpty() && columns.contains(text)) {
            const DoorStatusLook& look = DoorStatusLooks[static_cast<int>(candidate.state)];
            return { row, look.Colour, look.Bold, look.Italic, candidate.glyph };
        }
    }
    // Blank columns get no look; their Row stays 0.
    if (columns.trimmed().isEmpty())
        return drawing;
    const DoorStatusLook& look = DoorStatusLooks[static_cast<int>(DoorStatusState::Active)];
    // Any other text draws as active, with a row one past the table (13, since the table has
    // twelve entries) and glyph 53.
    return { row + 1, look.Colour, look.Bold, look.Italic, 53 };
}

void TQVMainForm::btnDoorStatusClick()
{
    if (!ConnectedLocationNode)
        return;
    QVTreeView->setFocus();
    if (Explorer()) {
        // Follows the same steps as opening door status from the list: the tree moves to the
        // connected location's door-status node.
        if (QTreeWidgetItem* node = Explorer()->FindDoorStatusNode(ConnectedLocationNode->text(0)))
            QVTreeView->setCurrentItem(node);
        Explorer()->UpdateExplorerSelection();
    }
    // A pass starts only when none is active. The pending request is cleared, a start pass is
    // requested and the timer is enabled.
    if (!RdrStatePassActive) {
        RdrStateRequestPending = false;
        RdrStateStartPass = true;
        tmrUpdateRdrState->SetEnabled(true);
    }
}

// ---- Time-zone editors ----

void TQVMainForm::OpenTimeZoneEditor(TimeZoneEditorRequest request, int captionId)
{
    // Only one time-zone editor is open at a time.
    if (TimeZoneFormOpen)
        return;
    if (SelectedLocationNode) {
        // The location comes from the selected location node. Otherwise it comes from the first
        // row of the LOCATIONS table, and the selected location node is then looked up from that
        // row.
        request.Location = SelectedLocationNode->text(0).trimmed();
    } else {
        ads::TAdsTable locations(DM->TalvexConnection, "LOCATIONS.DBF");
        locations.Open();
        locations.First();
        // With an empty table, the location and the caption's suffix stay empty.
        if (!locations.Eof())
            request.Location = locations.FieldByName("LOCATION").AsString().trimmed();
        if (Explorer())
            SelectedLocationNode = Explorer()->FindLocationNode(request.Location);
    }
    request.Caption = LoadLangString(captionId) + ": " + request.Location;
    if (Targets())
        Targets()->OpenTimeZoneEditor(request);
    // The list is refilled after the editor call returns.
    if (Explorer())
        Explorer()->FillListView(SelectedTreeNode);
}

void TQVMainForm::OpenTimeZoneList()
{
    TimeZoneEditorRequest request;
    // Opens with the door-schedule flag set, under caption 4118.
    request.DoorSchedule = true;
    OpenTimeZoneEditor(request, 4118);
}

void TQVMainForm::OpenTimeZoneForm(bool singleZone, int zoneNumber)
{
    TimeZoneEditorRequest request;
    request.SingleZone = singleZone;
    // A single zone is chosen by its number, as when a time-zone row is opened from the list.
    request.ZoneNumber = zoneNumber;
    OpenTimeZoneEditor(request, 1);
}
