// The explorer's actions on the main window: the tool-bar buttons carry them, and the items of the
// Explorer menu and the site pane's pop-up menu follow them (caption, hint, picture, enabling) and run
// them.
#include "mainwin/MainForm.h"
#include "mainwin/MainMenus.h"

#include "services/ExplorerServices.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>

namespace {

void Follow(QAction* item, QAction* action)
{
    const auto sync = [item, action] {
        item->setText(action->text());
        item->setToolTip(action->toolTip());
        item->setStatusTip(action->toolTip());
        item->setIcon(action->icon());
        item->setEnabled(action->isEnabled());
    };
    sync();
    QObject::connect(action, &QAction::changed, item, sync);
    QObject::connect(item, &QAction::triggered, action, [action] { action->trigger(); });
}

} // namespace

void TQVMainForm::BindExplorerActions(ExplorerServices& explorer)
{
    for (const ToolButtonRow& row : MainToolBarButtons()) {
        if (!row.action)
            continue;
        auto* button = findChild<QToolButton*>(row.name);
        QAction* action = explorer.ExplorerAction(row.action);
        if (!button || !action)
            continue;
        // The main window's picture for the action.
        if (action->icon().isNull())
            action->setIcon(button->icon());
        button->setDefaultAction(action);
    }
    for (const MenuTable& table : { MenuBarMenus()[1], PopupMenus()[0] }) {
        for (const MenuRow& row : table.rows) {
            if (!row.action)
                continue;
            QAction* item = Item(row.name);
            QAction* action = explorer.ExplorerAction(row.action);
            if (item && action)
                Follow(item, action);
        }
    }
}
