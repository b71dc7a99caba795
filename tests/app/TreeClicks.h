#pragma once
// The mouse on the started program's tree and lists, as a user drives it.
#include "services/SiteTreeNodes.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTreeWidget>

// The first child of node of that explorer kind, or nullptr.
inline QTreeWidgetItem* ChildOfKind(QTreeWidgetItem* node, int kind)
{
    for (int i = 0; node && i < node->childCount(); ++i)
        if (ExplorerNodeKind(node->child(i)) == kind)
            return node->child(i);
    return nullptr;
}

// Press and release on the item, and for a double click a second press and release, as the mouse
// sends them.
inline void ClickItem(QTreeWidget* view, QTreeWidgetItem* item, bool twice = false)
{
    view->scrollToItem(item);
    const QPoint at = view->visualItemRect(item).center();
    const auto send = [&](QEvent::Type type, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, view->viewport()->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &event);
    };
    send(QEvent::MouseButtonPress, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
    if (!twice)
        return;
    send(QEvent::MouseButtonDblClick, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
}

inline void DoubleClickItem(QTreeWidget* view, QTreeWidgetItem* item) { ClickItem(view, item, true); }
