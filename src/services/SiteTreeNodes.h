#pragma once
// The site-tree nodes that the connection code, the explorer and the main window share, and what a node
// carries besides its text: its kind (the tree's image index), its state image and its data value.
class QTreeWidgetItem;

// The connected location's node; none when nothing is connected.
extern QTreeWidgetItem* ConnectedLocationNode;
// The location node the explorer's commands and the connect timers act on.
extern QTreeWidgetItem* SelectedLocationNode;
// The node whose contents the list pane shows.
extern QTreeWidgetItem* SelectedTreeNode;
// The node for which the list pane's columns were last built.
extern QTreeWidgetItem* ListColumnsNode;

// Node kinds (ExplorerNodeKind).
constexpr int LocationNodeKind = 1;
constexpr int ConnectionGroupNodeKind = 12;
// State images: none, a connected location, an open connection group.
constexpr int NoStateImage = -1;
constexpr int ConnectedLocationStateImage = 2;
constexpr int OpenGroupStateImage = 4;

int ExplorerNodeKind(const QTreeWidgetItem* node);
void SetExplorerNodeKind(QTreeWidgetItem* node, int kind);
int NodeStateImage(const QTreeWidgetItem* node);
void SetNodeStateImage(QTreeWidgetItem* node, int image);
// A location node's data value is the kind of the link opened last: 0 serial, 1 modem, 2 TCP/IP.
int NodeDataValue(const QTreeWidgetItem* node);
void SetNodeDataValue(QTreeWidgetItem* node, int value);
