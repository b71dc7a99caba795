// The reader nodes of the site tree: built under each group from the site tables, and kept in step with
// renames, deletes, node-address changes and logins through one walk over the location's groups.
#include "explorer/ExplForm.h"
#include "explorer/SiteReaders.h"

#include "data/DataModule.h"
#include "services/SiteTreeNodes.h"
#include "texts/LangStrings.h"

#include <QTreeWidget>

namespace {

struct ReaderState {
    int baseImage = FirstReaderImage; // RDR_IMG + 10
    bool answering = false;
    bool loggedIn = false;
};

void AddReaderNode(QTreeWidgetItem* groupNode, const QString& reader, int node, const ReaderState& state)
{
    const int image = state.answering ? state.baseImage : state.baseImage + 1;
    const int stateImage
        = !state.answering ? NotAnsweringStateImage : (state.loggedIn ? LoggedInStateImage : NoStateImage);
    AddSiteNode(groupNode, reader.trimmed(), image, stateImage, node);
}

ReaderState StateOf(const SiteReaders::Reader* reader)
{
    // A member of a reader group or access group whose READERS row is missing shows the first reader
    // icon as not answering.
    if (!reader)
        return {};
    return { reader->image + 10, reader->answering, reader->loggedIn };
}

void AddMemberReaderNodes(QTreeWidgetItem* groupNode, const SiteReaders& site, const QString& location,
    const std::vector<SiteReaders::Member>& members)
{
    for (const SiteReaders::Member& member : members)
        AddReaderNode(groupNode, member.reader, member.node, StateOf(site.Find(location, member.reader, member.node)));
}

// The order the builders leave the data module's READERS in, as the lookups they stand for left it: the
// last one wins, and the table's filter is off. Applied when the site's readers are let go.
const char* readersIndexLeft = nullptr;

void LeaveReadersIndex(const char* index, bool held)
{
    readersIndexLeft = index;
    if (held)
        return;
    ads::TAdsTable& readers = DM->ApllReaders;
    if (!readers.Active())
        readers.Open();
    readers.SetFiltered(false);
    readers.SetFilter(QString());
    if (readers.IndexName().compare(QLatin1String(index), Qt::CaseInsensitive) != 0)
        readers.SetIndexName(index);
}

int LowByte(const QTreeWidgetItem* node)
{
    return NodeDataValue(node) & 0xFF;
}

} // namespace

// ---- Builders ----

void TQVExplForm::HoldSiteReaders(bool hold)
{
    holdSiteReaders_ = hold;
    if (hold) {
        readersIndexLeft = nullptr;
        return;
    }
    siteReaders_.reset();
    if (readersIndexLeft)
        LeaveReadersIndex(readersIndexLeft, false);
}

const SiteReaders& TQVExplForm::SiteReadersOf(const QString& location)
{
    // Held, the whole site is read once; otherwise the location's rows are read for each use.
    if (!holdSiteReaders_ || !siteReaders_ || !siteReaders_->Covers(location))
        siteReaders_ = std::make_unique<SiteReaders>(DM->TalvexConnection, holdSiteReaders_ ? QString() : location);
    return *siteReaders_;
}

void TQVExplForm::AddConnGroupReaderNodes(QTreeWidgetItem* groupNode, const QString& location, const QString& group)
{
    const SiteReaders& site = SiteReadersOf(location);
    for (const SiteReaders::Reader* reader : site.ConnectionGroupReaders(location, group))
        AddReaderNode(groupNode, reader->name, reader->node, StateOf(reader));
    LeaveReadersIndex("rdrlr", holdSiteReaders_);
}

void TQVExplForm::AddReaderGroupReaderNodes(QTreeWidgetItem* groupNode, const QString& group, const QString& location)
{
    if (!groupNode)
        return;
    const SiteReaders& site = SiteReadersOf(location);
    const std::vector<SiteReaders::Member>& members = site.ReaderGroupMembers(location, group);
    AddMemberReaderNodes(groupNode, site, location, members);
    if (!members.empty())
        LeaveReadersIndex("RDRLOCNODE", holdSiteReaders_);
}

void TQVExplForm::AddAccessGroupReaderNodes(QTreeWidgetItem* groupNode, const QString& group, const QString& location)
{
    if (!groupNode)
        return;
    const SiteReaders& site = SiteReadersOf(location);
    const std::vector<SiteReaders::Member>& members = site.AccessGroupMembers(location, group);
    AddMemberReaderNodes(groupNode, site, location, members);
    if (!members.empty())
        LeaveReadersIndex("rdrtrndloc", holdSiteReaders_);
}

// ---- Update walks ----

// Visits the first child of each non-empty group node of the location for which visit(group, child)
// returns Act::Done or Act::Stop; Stop ends the whole walk.
enum class Act { Next, Done, Stop };

template <typename Visit> void TQVExplForm::WalkReaderNodes(const QString& location, Visit visit)
{
    QTreeWidget* tree = shell_.SiteTree();
    QTreeWidgetItem* root = tree ? tree->topLevelItem(0) : nullptr;
    if (!root)
        return;
    QTreeWidgetItem* locationNode = nullptr;
    for (int i = 0; i < root->childCount() && !locationNode; ++i)
        if (root->child(i)->text(0).trimmed() == location.trimmed())
            locationNode = root->child(i);
    if (!locationNode)
        return;
    for (int g = 0; g < locationNode->childCount(); ++g) {
        QTreeWidgetItem* group = locationNode->child(g);
        const int kind = ExplorerNodeKind(group);
        if (kind != ReaderGroupNodeKind && kind != AccessGroupNodeKind && kind != ConnectionGroupNodeKind)
            continue;
        for (int r = 0; r < group->childCount(); ++r) {
            const Act act = visit(group, group->child(r));
            if (act == Act::Stop)
                return;
            if (act == Act::Done)
                break;
        }
    }
}

void TQVExplForm::DeleteReaderNode(const QString& location, const QString& group, const QString& reader, int image)
{
    QTreeWidget* tree = shell_.SiteTree();
    if (tree)
        tree->setUpdatesEnabled(false);
    WalkReaderNodes(location, [&](QTreeWidgetItem* groupNode, QTreeWidgetItem* node) {
        if (groupNode->text(0).trimmed() != group.trimmed())
            return Act::Done;
        if (node->text(0).trimmed() != reader.trimmed() || ExplorerNodeKind(node) != image)
            return Act::Next;
        delete node;
        return Act::Stop;
    });
    if (tree)
        tree->setUpdatesEnabled(true);
}

QTreeWidgetItem* TQVExplForm::AddGroupReaderNode(
    QTreeWidgetItem* groupNode, const QString& reader, int image, int state, int node)
{
    return groupNode ? AddSiteNode(groupNode, reader.trimmed(), image, state, node) : nullptr;
}

void TQVExplForm::DeleteReaderNodes(const QString& reader, int image, const QString& location, int node)
{
    WalkReaderNodes(location, [&](QTreeWidgetItem*, QTreeWidgetItem* child) {
        if (child->text(0).trimmed() != reader.trimmed() || ExplorerNodeKind(child) != image
            || NodeDataValue(child) != node)
            return Act::Next;
        delete child;
        return Act::Done;
    });
}

void TQVExplForm::RenameReaderNodes(
    const QString& oldName, const QString& newName, int image, int node, const QString& location)
{
    QTreeWidget* tree = shell_.SiteTree();
    if (tree)
        tree->setUpdatesEnabled(false);
    WalkReaderNodes(location, [&](QTreeWidgetItem*, QTreeWidgetItem* child) {
        if (child->text(0).trimmed() != oldName.trimmed() || ExplorerNodeKind(child) != image
            || LowByte(child) != (node & 0xFF))
            return Act::Next;
        child->setText(0, newName);
        return Act::Done;
    });
    if (tree)
        tree->setUpdatesEnabled(true);
}

void TQVExplForm::RenumberReaderNodes(const QString& reader, const QString& location, int newNode, int oldNode)
{
    QTreeWidget* tree = shell_.SiteTree();
    if (tree)
        tree->setUpdatesEnabled(false);
    WalkReaderNodes(location, [&](QTreeWidgetItem*, QTreeWidgetItem* child) {
        if (child->text(0).trimmed() != reader.trimmed() || LowByte(child) != (oldNode & 0xFF))
            return Act::Next;
        SetNodeDataValue(child, newNode);
        return Act::Done;
    });
    if (tree)
        tree->setUpdatesEnabled(true);
}

void TQVExplForm::SetReaderNodeState(int stateImage, const QString& reader, int, int node, const QString& location)
{
    WalkReaderNodes(location, [&](QTreeWidgetItem*, QTreeWidgetItem* child) {
        if (child->text(0).trimmed() != reader.trimmed() || LowByte(child) != (node & 0xFF))
            return Act::Next;
        SetNodeStateImage(child, stateImage);
        return Act::Done;
    });
    const int listed = ExplorerNodeKind(SelectedTreeNode);
    if (!SelectedTreeNode || (listed != ReaderGroupNodeKind && listed != ConnectionGroupNodeKind))
        return;
    QTreeWidget* list = shell_.ContentsList();
    if (!list)
        return;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = list->topLevelItem(i);
        if (item->text(0) != reader || LowByte(item) != (node & 0xFF))
            continue;
        SetNodeStateImage(item, stateImage);
        // The Logged In column of the report view: after Name, Connection Group and Node ID in a reader
        // group's list, after Name and Node ID in a connection group's.
        const int loggedInColumn = listed == ReaderGroupNodeKind ? 3 : 2;
        if (shell_.DetailsView())
            item->setText(loggedInColumn, NodeStateImage(item) == LoggedInStateImage ? LoadLangString(161) : QString(" "));
        break;
    }
}
