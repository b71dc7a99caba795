#pragma once
// Input to the shown main window through the window system, as a user gives it (Qt Test's events go
// through the same gate as real ones: a window blocked by a modal window takes none of them).
#include "mainwin/MainForm.h"

#include "platform/vcl/Wait.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace mainwindowinput {

inline QPoint InWindow(const TQVMainForm& form, const QWidget* widget, QPoint at) { return widget->mapTo(&form, at); }

// A left click on a node of the site tree.
inline void ClickNode(TQVMainForm& form, QTreeWidgetItem* node)
{
    QTreeWidget* tree = form.QVTreeView;
    tree->scrollToItem(node);
    const QRect cell = tree->visualItemRect(node);
    QTest::mouseClick(form.windowHandle(), Qt::LeftButton, {}, InWindow(form, tree->viewport(), cell.center()));
    vcl::ProcessMessages();
}

// No modal window is left, and the main window takes a click on the node (one below the tree's first),
// the Up key in the tree and a click on the Explorer menu's title.
inline void ExpectTheWindowTakesInput(TQVMainForm& form, QTreeWidgetItem* node)
{
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    QTreeWidget* tree = form.QVTreeView;
    tree->collapseAll();
    tree->expandAll();
    tree->setCurrentItem(tree->topLevelItem(0));
    ClickNode(form, node);
    EXPECT_EQ(tree->currentItem(), node);
    QTest::keyClick(form.windowHandle(), Qt::Key_Up);
    vcl::ProcessMessages();
    EXPECT_EQ(tree->currentItem(), tree->itemAbove(node));
    QMenuBar* bar = form.menuBar();
    QMenu* explorerMenu = form.Menu("View1");
    ASSERT_NE(explorerMenu, nullptr);
    const QRect title = bar->actionGeometry(explorerMenu->menuAction());
    QTest::mouseClick(form.windowHandle(), Qt::LeftButton, {}, InWindow(form, bar, title.center()));
    vcl::ProcessMessages();
    EXPECT_TRUE(explorerMenu->isVisible());
    explorerMenu->close();
    vcl::ProcessMessages();
}

} // namespace mainwindowinput
