// The reader nodes of the site tree: built under each group from the site tables, and kept in step with
// renames, deletes, node-address changes and logins through one walk over the location's groups.
#include "explorer/ExplForm.h"
#include "explorer/SiteTableAccess.h"

#include "data/DataModule.h"
#include "services/SiteTreeNodes.h"
#include "texts/LangStrings.h"

#include <QTreeWidget>
#include <functional>

using namespace sitetables;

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

ReaderState CurrentReader(ads::TAdsTable& readers)
{
    return { Int(readers, "RDR_IMG") + 10, Bool(readers, "COMM_OK"), Bool(readers, "PC_LOGIN") };
}

// A member of a reader group or access group whose READERS row is missing shows the first reader icon
// as not answering.
const ReaderState MissingReader {};

// One node per row of the filtered member table: the reader's state where found() leaves READERS on the
// member's row, a missing reader's otherwise. Members are looked up among all readers, whatever filter
// READERS was left with.
void AddMemberReaderNodes(QTreeWidgetItem* groupNode, ads::TAdsTable& members,
    const std::function<bool(const QString& reader, int node)>& found)
{
    Opened(DM->ApllReaders).SetFiltered(false);
    for (members.First(); !members.Eof(); members.Next()) {
        const QString reader = Text(members, "READER_ID");
        const int node = Int(members, "NODE_ID");
        const bool known = found(reader, node);
        AddReaderNode(groupNode, reader, node, known ? CurrentReader(DM->ApllReaders) : MissingReader);
    }
}

int LowByte(const QTreeWidgetItem* node)
{
    return NodeDataValue(node) & 0xFF;
}

} // namespace

// ---- Builders ----

void TQVExplForm::AddConnGroupReaderNodes(QTreeWidgetItem* groupNode, const QString& location, const QString& group)
{
    ads::TAdsTable& readers = Opened(DM->ApllReaders);
    FilterScope filter(readers);
    UseIndex(readers, "rdrlr");
    readers.SetFilter("(UPPER(LOCATION)=UPPER(Padr(?,30,' ')))AND(UPPER(GROUP_ID)=UPPER(Padr(?,30,' ')))",
        { RightTrimmed(location), RightTrimmed(group) });
    readers.SetFiltered(true);
    for (readers.First(); !readers.Eof(); readers.Next())
        AddReaderNode(groupNode, Text(readers, "READER_ID"), Int(readers, "NODE_ID"), CurrentReader(readers));
}

void TQVExplForm::AddReaderGroupReaderNodes(QTreeWidgetItem* groupNode, const QString& group, const QString& location)
{
    if (!groupNode)
        return;
    ads::TAdsTable& members = Opened(DM->ApllGrpRdr);
    FilterScope filter(members);
    UseIndex(members, "grpRdrGLoc");
    members.SetFilter("UPPER(LOCATION)=UPPER(Padr(?,30,' ')) AND UPPER(GROUP_ID)=UPPER(Padr(?,30,' '))",
        { RightTrimmed(location), RightTrimmed(group) });
    members.SetFiltered(true);
    AddMemberReaderNodes(groupNode, members,
        [&](const QString& reader, int node) { return FindReaderByNode(reader, location, node); });
}

void TQVExplForm::AddAccessGroupReaderNodes(QTreeWidgetItem* groupNode, const QString& group, const QString& location)
{
    if (!groupNode)
        return;
    ads::TAdsTable& members = Opened(DM->apllUsrGrpRdr);
    FilterScope filter(members);
    UseIndex(members, "usrGrpRdrL");
    members.SetFilter("UPPER(LOCATION)=UPPER(Padr(?,30,' ')) AND UPPER(GROUP_ID)=UPPER(Padr(?,20,' '))",
        { RightTrimmed(location), RightTrimmed(group) });
    members.SetFiltered(true);
    AddMemberReaderNodes(groupNode, members,
        [&](const QString& reader, int node) { return FindReaderByNameAndNode(reader, node, location); });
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
