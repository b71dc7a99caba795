/*
 * The path and text helpers fill the first and third fields of each tab-separated line. The dump
 * takes the window first, then every descendant widget and action in findChildren order, and skips
 * other objects such as layouts.
 */
#pragma once
// One line per widget and action under a window: its path of object names (class and place among its
// siblings where it has none), its class, the text it shows and whether it is visible. Two dumps of one
// window compare its whole make-up.
#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStringList>
#include <QTabWidget>
#include <QWidget>

inline QString WidgetTreePath(const QObject* object)
{
    QStringList parts;
    // Walks from the object up to the root and prepends, so the path reads outermost first.
    for (const QObject* o = object; o; o = o->parent()) {
        QString part = o->objectName();
        if (part.isEmpty()) {
            const QObject* parent = o->parent();
            // An unnamed QLabel that is its parent's third child becomes QLabel#2; the index
            // counts all children, widgets or not.
            part = QString(o->metaObject()->className()) + "#"
                + QString::number(parent ? parent->children().indexOf(const_cast<QObject*>(o)) : 0);
        }
        parts.prepend(part);
    }
    return parts.join('/');
}

inline QString WidgetTreeText(const QObject* object)
{
    if (const auto* action = qobject_cast<const QAction*>(object))
        return action->text();
    if (const auto* label = qobject_cast<const QLabel*>(object))
        return label->text();
    if (const auto* button = qobject_cast<const QAbstractButton*>(object))
        return button->text();
    if (const auto* box = qobject_cast<const QGroupBox*>(object))
        return box->title();
    if (const auto* menu = qobject_cast<const QMenu*>(object))
        return menu->title();
    if (const auto* edit = qobject_cast<const QLineEdit*>(object))
        return edit->text();
    if (const auto* tabs = qobject_cast<const QTabWidget*>(object)) {
        QStringList texts;
        for (int i = 0; i < tabs->count(); ++i)
            texts << tabs->tabText(i);
        // Tabs General and Users give General|Users.
        return texts.join('|');
    }
    // Checked last so a QMenu, itself a window, shows its title rather than its window title.
    if (const auto* widget = qobject_cast<const QWidget*>(object); widget && widget->isWindow())
        return widget->windowTitle();
    return {};
}

inline QStringList WidgetTreeDump(const QWidget& window)
{
    QStringList lines;
    const auto add = [&](const QObject* object, bool visible) {
        // Newlines in the text are escaped so each object keeps to one line.
        lines << QStringList { WidgetTreePath(object), object->metaObject()->className(),
                     WidgetTreeText(object).replace('\n', "\\n"), visible ? "shown" : "hidden" }
                     .join('\t');
    };
    add(&window, window.isVisible());
    // findChildren searches recursively by default, reaching nested widgets as well as direct
    // children.
    for (const QObject* object : window.findChildren<QObject*>()) {
        if (const auto* widget = qobject_cast<const QWidget*>(object))
            add(widget, widget->isVisible());
        else if (const auto* action = qobject_cast<const QAction*>(object))
            add(action, action->isVisible());
    }
    return lines;
}
