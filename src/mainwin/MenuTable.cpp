/*
 * Turns the row tables of menus and tool bars into Qt controls, then replaces their English texts
 * with the current language's texts. BuildMenu lays each row into the menu open at its depth and
 * gathers adjacent radio rows into exclusive groups. AddToolButtons appends separators, spacers
 * and buttons, and stores each button's tool-bar action so that SetToolButtonVisible and
 * ToolButtonVisible act on the action. ApplyMenuTexts and ApplyToolButtonTexts find the controls
 * again by the object names given at build time, so building must come first.
 */
#include "mainwin/MenuTable.h"

#include "mainwin/MainForm.h"
#include "texts/LangStrings.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <vector>

// No format gives an empty string. With id2, both %1 and %2 are filled; with only id, just %1. For
// example, LangDots(5) yields string 5 followed by "...", and LangFixed returns its text
// unchanged.
QString LangText::Text() const
{
    if (!format)
        return {};
    const QString pattern = QString::fromUtf8(format);
    if (id2)
        return pattern.arg(LoadLangString(id), LoadLangString(id2));
    if (id)
        return pattern.arg(LoadLangString(id));
    return pattern;
}

namespace {

// The menu and the action that shows it in its parent share one object name, so a lookup by name
// finds either of them.
QMenu* NewMenu(QWidget* owner, const QString& name)
{
    auto* menu = new QMenu(owner);
    menu->setObjectName(name);
    menu->menuAction()->setObjectName(name);
    return menu;
}

// Rows without a handler get no connection. The action's parent is form, so the captured reference
// lives as long as the action.
void Connect(TQVMainForm& form, QAction* action, MainFormHandler handler)
{
    if (handler)
        QObject::connect(action, &QAction::triggered, &form, [&form, handler] { (form.*handler)(); });
}

// A hint of the form "short | long": the short part is the tool tip, the long one the status tip.
template <typename Control> void SetHint(Control* control, const QString& text)
{
    // "Open | Opens the site" gives the tool tip "Open" and the status tip "Opens the site". Text
    // without a bar sets both tips to the whole text.
    const int bar = text.indexOf('|');
    control->setToolTip(bar < 0 ? text : text.left(bar).trimmed());
    control->setStatusTip(bar < 0 ? text : text.mid(bar + 1).trimmed());
}

} // namespace

QMenu* BuildMenu(TQVMainForm& form, const MenuTable& table)
{
    QMenu* menu = NewMenu(&form, table.name);
    if (table.caption)
        menu->setTitle(table.caption);
    // The open menu of each depth, and the exclusive group of the current run of radio rows.
    std::vector<QMenu*> open { menu };
    QActionGroup* radios = nullptr;
    const MenuRow* previous = nullptr;
    for (const MenuRow& row : table.rows) {
        // A row at depth d goes into the menu opened for depth d, and a shallower row drops the
        // deeper sub-menus. Rows Sub(0), Item(1), Item(0) give {menu, sub}, then parent sub, then
        // resize to 1 and parent menu.
        open.resize(row.depth + 1);
        QMenu* parent = open.back();
        // A run of radio rows ends at any row that is not a radio row of the same depth. Two radio
        // runs split by an item or separator get separate groups.
        if (!previous || previous->kind != RowKind::Radio || previous->depth != row.depth)
            radios = nullptr;
        // This is set before the switch, so separators and sub-menus also end a radio run.
        previous = &row;
        switch (row.kind) {
        case RowKind::Separator:
            parent->addSeparator();
            break;
        case RowKind::Sub: {
            QMenu* sub = NewMenu(&form, row.name);
            sub->setTitle(row.caption);
            parent->addMenu(sub);
            if (row.flags & Hidden)
                sub->menuAction()->setVisible(false);
            open.push_back(sub);
            break;
        }
        default: {
            if (row.kind == RowKind::Radio && !radios)
                radios = new QActionGroup(&form);
            auto* action = new QAction(row.caption, &form);
            action->setObjectName(row.name);
            // Every kind other than Item that reaches here, such as Check and Radio, is checkable.
            action->setCheckable(row.kind != RowKind::Item);
            parent->addAction(action);
            // radios is only non-null inside a radio run, so check and plain items never join a
            // group.
            if (radios)
                radios->addAction(action);
            if (row.flags & Checked)
                action->setChecked(true);
            if (row.flags & Hidden)
                action->setVisible(false);
            Connect(form, action, row.handler);
            break;
        }
        }
    }
    return menu;
}

// Unset texts keep the English caption or hint. Sub rows are looked up as menus and other rows as
// actions, by the names BuildMenu gave them.
void ApplyMenuTexts(TQVMainForm& form, const MenuTable& table)
{
    if (table.text.IsSet())
        form.Menu(table.name)->setTitle(table.text.Text());
    for (const MenuRow& row : table.rows) {
        if (row.kind == RowKind::Separator)
            continue;
        QMenu* sub = row.kind == RowKind::Sub ? form.Menu(row.name) : nullptr;
        QAction* action = sub ? nullptr : form.Item(row.name);
        if (row.text.IsSet()) {
            if (sub)
                sub->setTitle(row.text.Text());
            else
                action->setText(row.text.Text());
        }
        if (row.hint.IsSet()) {
            if (sub)
                SetHint(sub, row.hint.Text());
            else
                SetHint(action, row.hint.Text());
        }
    }
}

void AddToolButtons(TQVMainForm& form, QToolBar* bar, std::span<const ToolButtonRow> rows)
{
    for (const ToolButtonRow& row : rows) {
        switch (row.kind) {
        case RowKind::Separator:
            bar->addSeparator();
            break;
        case RowKind::Spacer: {
            auto* spacer = new QWidget(bar);
            spacer->setObjectName(row.name);
            spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
            // A widget in a tool bar is shown or hidden through the action addWidget returns, not
            // through the widget itself.
            bar->addWidget(spacer)->setVisible(!(row.flags & Hidden));
            break;
        }
        default: {
            auto* button = new QToolButton(bar);
            button->setObjectName(row.name);
            button->setText(row.caption);
            // This tests the first character, so the default empty caption gives an icon-only
            // button.
            button->setToolButtonStyle(*row.caption ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
            if (row.icon)
                button->setIcon(form.style()->standardIcon(*row.icon));
            // A tool bar shows its widgets through actions: SetToolButtonVisible finds the button's.
            QAction* action = bar->addWidget(button);
            button->setProperty("toolBarAction", QVariant::fromValue<QObject*>(action));
            // The property is already set, so hiding goes through the tool-bar action.
            if (row.flags & Hidden)
                SetToolButtonVisible(button, false);
            if (row.handler)
                QObject::connect(button, &QToolButton::clicked, &form,
                    [&form, handler = row.handler] { (form.*handler)(); });
            break;
        }
        }
    }
}

// Buttons without the property, i.e. not added by AddToolButtons, are hidden or shown directly.
void SetToolButtonVisible(QToolButton* button, bool visible)
{
    if (auto* action = qobject_cast<QAction*>(button->property("toolBarAction").value<QObject*>()))
        action->setVisible(visible);
    else
        button->setVisible(visible);
}

bool ToolButtonVisible(const QToolButton* button)
{
    if (auto* action = qobject_cast<QAction*>(button->property("toolBarAction").value<QObject*>()))
        return action->isVisible();
    // isHidden reports the button's own state even while its window is not shown, where isVisible
    // would be false.
    return !button->isHidden();
}

void ApplyToolButtonTexts(TQVMainForm& form, std::span<const ToolButtonRow> rows)
{
    for (const ToolButtonRow& row : rows) {
        // Separators and spacers have no text to set.
        if (row.kind != RowKind::Button)
            continue;
        auto* button = form.findChild<QToolButton*>(row.name);
        if (row.text.IsSet())
            button->setText(row.text.Text());
        if (row.hint.IsSet())
            SetHint(button, row.hint.Text());
    }
}
