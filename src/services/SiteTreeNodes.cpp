#include "services/SiteTreeNodes.h"

#include <QDataStream>
#include <QTreeWidgetItem>

QTreeWidgetItem* ConnectedLocationNode = nullptr;
QTreeWidgetItem* SelectedLocationNode = nullptr;
QTreeWidgetItem* SelectedTreeNode = nullptr;
QTreeWidgetItem* ListColumnsNode = nullptr;

QString ConnectedLocationName()
{
    return ConnectedLocationNode ? ConnectedLocationNode->text(0) : QString();
}

namespace sitetree {

// A node's kind, state image and data value, kept together in one role: a tree of tens of thousands of
// nodes is built with one value per node rather than three.
struct NodeValues {
    int kind = 0;
    int state = NoStateImage;
    int data = 0;
    friend bool operator==(const NodeValues&, const NodeValues&) = default;
    // Carried whole when a node is dragged.
    friend QDataStream& operator<<(QDataStream& out, const NodeValues& values)
    {
        return out << qint32(values.kind) << qint32(values.state) << qint32(values.data);
    }
    friend QDataStream& operator>>(QDataStream& in, NodeValues& values)
    {
        qint32 kind = 0, state = NoStateImage, data = 0;
        in >> kind >> state >> data;
        values = { kind, state, data };
        return in;
    }
};

} // namespace sitetree

namespace {

using sitetree::NodeValues;

constexpr int NodeValuesRole = Qt::UserRole + 1;

NodeValues ValuesOf(const QTreeWidgetItem* node)
{
    return node ? node->data(0, NodeValuesRole).value<NodeValues>() : NodeValues {};
}

template <typename Change> void ChangeValues(QTreeWidgetItem* node, Change change)
{
    if (!node)
        return;
    NodeValues values = ValuesOf(node);
    change(values);
    node->setData(0, NodeValuesRole, QVariant::fromValue(values));
}

} // namespace

int ExplorerNodeKind(const QTreeWidgetItem* node)
{
    return ValuesOf(node).kind;
}

void SetExplorerNodeKind(QTreeWidgetItem* node, int kind)
{
    if (!node)
        return;
    ChangeValues(node, [kind](NodeValues& values) { values.kind = kind; });
    // The view may open its in-place editor; whether the edit starts is the main window's to decide.
    node->setFlags(node->flags() | Qt::ItemIsEditable);
}

int NodeStateImage(const QTreeWidgetItem* node)
{
    return ValuesOf(node).state;
}

void SetNodeStateImage(QTreeWidgetItem* node, int image)
{
    ChangeValues(node, [image](NodeValues& values) { values.state = image; });
}

int NodeDataValue(const QTreeWidgetItem* node)
{
    return ValuesOf(node).data;
}

void SetNodeDataValue(QTreeWidgetItem* node, int value)
{
    ChangeValues(node, [value](NodeValues& values) { values.data = value; });
}

QTreeWidgetItem* NewSiteNode(const QString& text, int kind, int state, int data)
{
    auto* node = new QTreeWidgetItem();
    node->setText(0, text);
    node->setData(0, NodeValuesRole, QVariant::fromValue(NodeValues { kind, state, data }));
    node->setFlags(node->flags() | Qt::ItemIsEditable);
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
