#pragma once
// The main window's menus and tool-bar buttons, one table each.
#include "mainwin/MenuTable.h"

#include <span>

// The menus of the menu bar, left to right.
std::span<const MenuTable> MenuBarMenus();
// The pop-up menus of the site tree, the contents list, the transactions and the bottom pane.
std::span<const MenuTable> PopupMenus();

std::span<const ToolButtonRow> MainToolBarButtons();
std::span<const ToolButtonRow> TransToolBarButtons();
std::span<const ToolButtonRow> UsersToolBarButtons();
std::span<const ToolButtonRow> HolidaysToolBarButtons();
