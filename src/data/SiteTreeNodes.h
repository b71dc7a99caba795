#pragma once
// The site-tree nodes that the connection code, the explorer and the main window share.
class QTreeWidgetItem;

// The connected location's node; none when nothing is connected.
extern QTreeWidgetItem* ConnectedLocationNode;
// The location node the explorer's commands and the connect timers act on.
extern QTreeWidgetItem* SelectedLocationNode;
// The node whose contents the list pane shows.
extern QTreeWidgetItem* SelectedTreeNode;
// The node for which the list pane's columns were last built.
extern QTreeWidgetItem* ListColumnsNode;
