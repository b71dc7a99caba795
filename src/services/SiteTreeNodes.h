#pragma once
// The site-tree nodes that the connection code, the explorer and the main window share, and what a node
// carries besides its text: its kind (the tree's image index), its state image and its data value.
class QString;
class QTreeWidgetItem;

// The connected location's node; none when nothing is connected.
extern QTreeWidgetItem* ConnectedLocationNode;
// The connected location's name (its node's text); empty when nothing is connected.
QString ConnectedLocationName();
// The location node the explorer's commands and the connect timers act on.
extern QTreeWidgetItem* SelectedLocationNode;
// The node whose contents the list pane shows.
extern QTreeWidgetItem* SelectedTreeNode;
// The node for which the list pane's columns were last built.
extern QTreeWidgetItem* ListColumnsNode;

// Node kinds (ExplorerNodeKind): a node's image index. A reader's image is its RDR_IMG + 10 while it
// answers and RDR_IMG + 11 while it does not (RDR_IMG is even and at least 10), so every image from
// FirstReaderImage up is a reader, an even one answering and an odd one silent.
constexpr int RootNodeKind = 0;
constexpr int LocationNodeKind = 1;
constexpr int ReaderGroupNodeKind = 2;
constexpr int AccessGroupNodeKind = 3;
constexpr int DoorScheduleNodeKind = 4;
constexpr int TimeZonesNodeKind = 5;
constexpr int HolidaysNodeKind = 6;
constexpr int TimeDateNodeKind = 7;
constexpr int HolidayItemKind = 8; // a row of the contents list only
constexpr int TimeZoneItemKind = 9; // a row of the contents list only
constexpr int UsersNodeKind = 10;
constexpr int TransactionsNodeKind = 11;
constexpr int ConnectionGroupNodeKind = 12;
constexpr int VideoNodeKind = 13;
constexpr int DoorStatusNodeKind = 14;
constexpr int FirstReaderImage = 20;
inline bool IsReaderImage(int image)
{
    return image >= FirstReaderImage;
}
// State images: none, a reader that does not answer, a reader logged in to this PC, the connected
// location, a location held by another workstation, an open connection group.
constexpr int NoStateImage = -1;
constexpr int NotAnsweringStateImage = 0;
constexpr int LoggedInStateImage = 1;
constexpr int ConnectedLocationStateImage = 2;
constexpr int HeldElsewhereStateImage = 3;
constexpr int OpenGroupStateImage = 4;

int ExplorerNodeKind(const QTreeWidgetItem* node);
void SetExplorerNodeKind(QTreeWidgetItem* node, int kind);
int NodeStateImage(const QTreeWidgetItem* node);
void SetNodeStateImage(QTreeWidgetItem* node, int image);
// A node's one integer of data: a group's GRP_NODE, a reader's NODE_ID, a list row's zone number; on a
// location node the kind of the link opened last (0 serial, 1 modem, 2 TCP/IP).
int NodeDataValue(const QTreeWidgetItem* node);
void SetNodeDataValue(QTreeWidgetItem* node, int value);
// A node with its text, kind (image), state image and data, in no tree yet: a subtree built under it
// joins a view in one step.
QTreeWidgetItem* NewSiteNode(const QString& text, int kind, int state = NoStateImage, int data = 0);
// Appends a child of parent with its text, kind (image), state image and data.
QTreeWidgetItem* AddSiteNode(QTreeWidgetItem* parent, const QString& text, int kind, int state = NoStateImage,
    int data = 0);
