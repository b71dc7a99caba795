/*
 * Checks the menu and tool-bar tables against the controls the form builds from them. Every name
 * in a table must find exactly one control of the right kind, nested where the row's depth places
 * it. The view-column menus must list the preference columns in order, and the warning, reminder
 * and forgive controls must run their handlers. Each test builds its own neighbour services and
 * form.
 */
#include "mainwin/MainMenus.h"

#include "mainwin/MainForm.h"
#include "platform/vcl/MessageBoxes.h"
#include "services/ForgiveServices.h"
#include "support/RecordingNeighbours.h"

#include <QAction>
#include <QMenu>
#include <QSet>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Every control of the menus: the row's name must find that control and no other, or the texts and the
// callers that look it up by name reach the wrong one.
TEST(MainMenus, EveryRowNamesItsOwnControlOfTheWindow)
{
    NeighbourScope neighbours;
    TQVMainForm form;
    QSet<QString> seen;
    // Each name may appear only once across all menus and button tables, so a lookup by name
    // cannot land on a second control.
    auto unique = [&](const QString& name) {
        EXPECT_FALSE(name.isEmpty());
        EXPECT_FALSE(seen.contains(name)) << "named twice: " << name.toStdString();
        seen.insert(name);
    };
    for (auto tables : { MenuBarMenus(), PopupMenus() }) {
        for (const MenuTable& table : tables) {
            SCOPED_TRACE(table.name);
            unique(table.name);
            ASSERT_NE(form.Menu(table.name), nullptr);
            // The menu of each open depth; a row is at most one level below the sub-menu above it.
            std::vector<QMenu*> open { form.Menu(table.name) };
            for (const MenuRow& row : table.rows) {
                SCOPED_TRACE(row.name);
                // A row can be at most one level deeper than the last sub-menu opened; anything
                // deeper would have no parent menu.
                ASSERT_LT(row.depth, int(open.size()));
                open.resize(row.depth + 1);
                // Separators have no name and are skipped after the stack is trimmed, so they
                // still close deeper sub-menus.
                if (row.kind == RowKind::Separator)
                    continue;
                unique(row.name);
                if (row.kind == RowKind::Sub) {
                    QMenu* sub = form.Menu(row.name);
                    ASSERT_NE(sub, nullptr);
                    EXPECT_TRUE(open.back()->actions().contains(sub->menuAction()));
                    open.push_back(sub);
                    continue;
                }
                QAction* action = form.Item(row.name);
                ASSERT_NE(action, nullptr);
                EXPECT_TRUE(open.back()->actions().contains(action));
                // Every row kind other than Item is built as a checkable action.
                EXPECT_EQ(action->isCheckable(), row.kind != RowKind::Item);
            }
        }
    }
    for (auto buttons :
        { MainToolBarButtons(), TransToolBarButtons(), UsersToolBarButtons(), HolidaysToolBarButtons() }) {
        for (const ToolButtonRow& row : buttons) {
            // Only Button rows name a QToolButton; other kinds in the button tables are not
            // checked here.
            if (row.kind != RowKind::Button)
                continue;
            unique(row.name);
            EXPECT_NE(form.findChild<QToolButton*>(row.name), nullptr) << row.name;
        }
    }
}

// The preferences store the user-view columns by the names of their menu items, in both menus.
TEST(MainMenus, ViewColumnItemsAreThePreferenceColumnsInOrder)
{
    NeighbourScope neighbours;
    TQVMainForm form;
    // "" and "1" are the two view-column menus. Each holds UserViewColumnCount column items, named
    // by UserViewColumnName plus the suffix, and then one ShowAll item last.
    for (const QString suffix : { "", "1" }) {
        const QList<QAction*> items = form.Menu("ViewColumns" + suffix)->actions();
        ASSERT_EQ(items.size(), UserViewColumnCount + 1);
        for (int c = 0; c < UserViewColumnCount; ++c)
            EXPECT_EQ(items[c]->objectName(), UserViewColumnName(c) + suffix);
        EXPECT_EQ(items.last()->objectName(), "ViewColShowAll" + suffix);
    }
}

TEST(MainMenus, ButtonsWithAHandlerRunIt)
{
    NeighbourScope neighbours;
    vcl::MessageBoxRecorder boxes;
    TQVMainForm form;
    form.ShowWarningsReminders = true;
    form.AddWarning("Reader 4 is offline", false);
    form.AddWarning("Check the backup", true);
    // Clicking the tool buttons runs the same handlers as btnWarningClick and btnReminderClick:
    // each shows its box and the warning queue empties.
    form.btnWarning->click();
    form.btnReminder->click();
    EXPECT_EQ(boxes.Texts(), QStringList({ "Reader 4 is offline", "Check the backup" }));
    EXPECT_EQ(form.WarningCount, 0);
}

// Both Forgive menus run the forgive commands, each item its own.
TEST(MainMenus, ForgiveItemsRunTheForgiveCommands)
{
    // Records which forgive command each item reaches. The SelectedUsers items reach User1Click,
    // recorded as "Card".
    struct RecordingForgive : ForgiveServices {
        QStringList calls;
        void All1Click() override { calls << "All"; }
        void Range1Click() override { calls << "Range"; }
        void User1Click() override { calls << "Card"; }
        ForgiveOutcome ForgiveApbLocation(const QString&, quint16, quint16) override { return {}; }
    } forgive;
    NeighbourScope neighbours;
    Neighbours.Forgive = &forgive;
    TQVMainForm form;
    // Triggers the items of both Forgive menus in turn, so the recorded calls repeat All, Range,
    // Card twice.
    for (const char* item : { "All1", "Range1", "SelectedUsers1", "All2", "Range2", "SelectedUsers2" }) {
        ASSERT_NE(form.Item(item), nullptr) << item;
        form.Item(item)->trigger();
    }
    EXPECT_EQ(forgive.calls, (QStringList { "All", "Range", "Card", "All", "Range", "Card" }));
}

} // namespace
