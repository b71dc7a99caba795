#include "services/SiteTreeNodes.h"

#include <QTreeWidgetItem>

QTreeWidgetItem* ConnectedLocationNode = nullptr;
QTreeWidgetItem* SelectedLocationNode = nullptr;
QTreeWidgetItem* SelectedTreeNode = nullptr;
QTreeWidgetItem* ListColumnsNode = nullptr;

QString ConnectedLocationName()
{
    return ConnectedLocationNode ? ConnectedLocationNode->text(0) : QString();
}

namespace {

enum NodeRole { KindRole = Qt::UserRole + 1, StateImageRole, DataValueRole };

int Value(const QTreeWidgetItem* node, int role, int none)
{
    if (!node)
        return none;
    const QVariant value = node->data(0, role);
    return value.isValid() ? value.toInt() : none;
}

} // namespace

int ExplorerNodeKind(const QTreeWidgetItem* node)
{
    return Value(node, KindRole, 0);
}

void SetExplorerNodeKind(QTreeWidgetItem* node, int kind)
{
    if (!node)
        return;
    node->setData(0, KindRole, kind);
    // The view may open its in-place editor; whether the edit starts is the main window's to decide.
    node->setFlags(node->flags() | Qt::ItemIsEditable);
}

int NodeStateImage(const QTreeWidgetItem* node)
{
    return Value(node, StateImageRole, NoStateImage);
}

void SetNodeStateImage(QTreeWidgetItem* node, int image)
{
    if (node)
        node->setData(0, StateImageRole, image);
}

int NodeDataValue(const QTreeWidgetItem* node)
{
    return Value(node, DataValueRole, 0);
}

void SetNodeDataValue(QTreeWidgetItem* node, int value)
{
    if (node)
        node->setData(0, DataValueRole, value);
}

QTreeWidgetItem* NewSiteNode(const QString& text, int kind, int state, int data)
{
    auto* node = new QTreeWidgetItem(QStringList { text });
    SetExplorerNodeKind(node, kind);
    // A value left unset reads as its default.
    if (state != NoStateImage)
        SetNodeStateImage(node, state);
    if (data != 0)
        SetNodeDataValue(node, data);
    return node;
}

QTreeWidgetItem* AddSiteNode(QTreeWidgetItem* parent, const QString& text, int kind, int state, int data)
{
    // Filled before it joins the parent: a node in a view would signal each of its values.
    QTreeWidgetItem* node = NewSiteNode(text, kind, state, data);
    if (parent)
        parent->addChild(node);
    return node;
}
