/*
 * Exposes a TRzCheckList to assistive technology as a list with one small interface per row. The
 * factory recognises the list's class name and builds a widget interface for it. That interface
 * creates row interfaces only when first asked for, registers them with QAccessible and caches
 * their ids by row, so a row keeps the same interface on later requests. Each row interface holds
 * a guarded pointer to the list and its row number, and reads text, geometry and state from the
 * list on every call. It reports itself invalid once the list is gone or has fewer rows. The
 * cached row interfaces are deleted with the list's interface.
 */
#include "widgets/CheckListAccessible.h"

#include "widgets/CheckList.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>

namespace {

// One row of the list; it holds no data of its own and asks the list on every call.
class LineAccessible : public QAccessibleInterface {
public:
    LineAccessible(TRzCheckList* list, int row)
        : list_(list)
        , row_(row)
    {
    }

    // Valid only while the list exists and still has the row; row_ is never negative because
    // child() rejects negative indexes.
    bool isValid() const override { return list_ && row_ < list_->count(); }
    // With no QObject of its own, the interface is registered by id and deleted by id in the list
    // interface's destructor.
    QObject* object() const override { return nullptr; }
    // The parent is looked up through the widget each time, so it is whatever interface
    // QAccessible holds for the list.
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(list_.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    void setText(QAccessible::Text, const QString&) override { }

    QString text(QAccessible::Text kind) const override
    {
        // Only the Name text is given; every other kind, and any text of an invalid row, is empty.
        if (!isValid() || kind != QAccessible::Name)
            return {};
        return list_->item(row_)->text();
    }

    QRect rect() const override
    {
        if (!isValid())
            return {};
        // visualItemRect is in viewport coordinates; accessibility rectangles are screen
        // coordinates, so the top-left corner is mapped to global.
        const QRect area = list_->visualItemRect(list_->item(row_));
        return QRect(list_->viewport()->mapToGlobal(area.topLeft()), area.size());
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        const QListWidgetItem* line = list_->item(row_);
        // Enabled comes from the list's ItemEnabled rather than the item's flags.
        state.disabled = !list_->ItemEnabled(row_);
        state.selectable = true;
        state.selected = line->isSelected();
        state.focusable = !state.disabled;
        // A row is focused only while the list itself has focus and the row is its current row.
        state.focused = list_->hasFocus() && list_->currentRow() == row_;
        state.invisible = !list_->isVisible();
        // Group rows report neither checkable nor checked; other rows report Greyed as the mixed
        // state.
        if (!list_->IsGroup(row_)) {
            state.checkable = true;
            state.checked = list_->ItemState(row_) == TRzCheckList::Checked;
            state.checkStateMixed = list_->ItemState(row_) == TRzCheckList::Greyed;
        }
        return state;
    }

private:
    // QPointer becomes null when the list is destroyed, so isValid() turns false instead of the
    // row touching a deleted widget.
    QPointer<TRzCheckList> list_;
    int row_;
};

class CheckListAccessible : public QAccessibleWidget {
public:
    explicit CheckListAccessible(TRzCheckList* list)
        : QAccessibleWidget(list, QAccessible::List)
    {
    }
    ~CheckListAccessible() override
    {
        // Every row interface this list ever handed out is unregistered and deleted here.
        for (const QAccessible::Id id : std::as_const(lines_))
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return List()->count(); }

    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= List()->count())
            return nullptr;
        // For example, the first child(3) registers a new row interface and stores its id under 3;
        // later calls return the same registered interface.
        auto found = lines_.constFind(index);
        if (found == lines_.constEnd())
            found = lines_.insert(
                index, QAccessible::registerAccessibleInterface(new LineAccessible(List(), index)));
        return QAccessible::accessibleInterface(*found);
    }

    int indexOfChild(const QAccessibleInterface* line) const override
    {
        // Linear search over the cached ids; a cached row beyond the present count yields -1.
        for (auto it = lines_.constBegin(); it != lines_.constEnd(); ++it)
            if (QAccessible::accessibleInterface(it.value()) == line)
                return it.key() < List()->count() ? it.key() : -1;
        return -1;
    }

    QAccessibleInterface* childAt(int x, int y) const override
    {
        // itemAt takes viewport coordinates, while the point arrives in screen coordinates.
        const QPoint point = List()->viewport()->mapFromGlobal(QPoint(x, y));
        const QListWidgetItem* line = List()->itemAt(point);
        return line ? child(List()->row(line)) : nullptr;
    }

private:
    // widget() is the list given to the constructor, which the factory only builds from a
    // TRzCheckList.
    TRzCheckList* List() const { return static_cast<TRzCheckList*>(widget()); }

    // Mutable because the const child() fills the cache; maps row to registered interface id.
    mutable QHash<int, QAccessible::Id> lines_;
};

} // namespace

// Returns null for any other class or object, leaving it to other factories or Qt's defaults.
QAccessibleInterface* CheckListAccessibleFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String(TRzCheckList::staticMetaObject.className()) && object && object->isWidgetType())
        return new CheckListAccessible(static_cast<TRzCheckList*>(object));
    return nullptr;
}
