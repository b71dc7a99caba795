// Builds the site tree from the site tables: the root, the all-locations nodes the operator's rights
// allow, and per location its function nodes, connection groups, reader groups and access groups, each
// group with its readers (added by the explorer).
#include "mainwin/MainForm.h"
#include "mainwin/SiteGroupRows.h"

#include "data/DataModule.h"
#include "data/LocationFilter.h"
#include "services/CloudServices.h"
#include "services/ExplorerServices.h"
#include "services/NeighbourServices.h"
#include "services/SiteTreeNodes.h"
#include "texts/LangStrings.h"

#include "platform/vcl/MessageBoxes.h"

#include <QTreeWidget>
#include <optional>
#include <stdexcept>

namespace {

// A step of the build that failed: its message ends the build.
struct BuildStop : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Opens the table only when it is inactive. Any std::exception from Open becomes a BuildStop
// carrying the given message, which ends the build.
void OpenOrStop(ads::TAdsTable& table, const char* message)
{
    try {
        if (!table.Active())
            table.Open();
    } catch (const std::exception&) {
        throw BuildStop(message);
    }
}

// A BuildStop thrown inside the step passes through unchanged, so the innermost message is the one
// shown. Other std::exceptions are replaced by this step's message.
template <typename Step> void StepOrStop(const char* message, Step step)
{
    try {
        step();
    } catch (const BuildStop&) {
        throw;
    } catch (const std::exception&) {
        throw BuildStop(message);
    }
}

// The label of a root-level function node: the text for id, followed by a second language string
// in parentheses.
QString AllText(int id)
{
    return LoadLangString(id) + " (" + LoadLangString(916) + ")";
}

// The explorer reads the site's readers once for the whole build.
class HeldSiteReaders {
public:
    // Holds the readers on construction and releases them in the destructor, so the release also
    // happens when a BuildStop ends the build early. A null explorer makes both steps do nothing.
    explicit HeldSiteReaders(ExplorerServices* explorer)
        : explorer_(explorer)
    {
        if (explorer_)
            explorer_->HoldSiteReaders(true);
    }
    ~HeldSiteReaders()
    {
        if (explorer_)
            explorer_->HoldSiteReaders(false);
    }
    // Copying is deleted so the hold is released exactly once.
    HeldSiteReaders(const HeldSiteReaders&) = delete;
    HeldSiteReaders& operator=(const HeldSiteReaders&) = delete;

private:
    ExplorerServices* explorer_;
};

// A node built away from the view joins its parent when its build ends, however it ends.
class JoinWhenBuilt {
public:
    // The parent must outlive the guard. The node is added in the destructor, also while a
    // BuildStop unwinds, so a location that was partly built still appears under the root.
    JoinWhenBuilt(QTreeWidgetItem* parent, QTreeWidgetItem* node)
        : parent_(parent)
        , node_(node)
    {
    }
    ~JoinWhenBuilt() { parent_->addChild(node_); }
    JoinWhenBuilt(const JoinWhenBuilt&) = delete;
    JoinWhenBuilt& operator=(const JoinWhenBuilt&) = delete;

private:
    QTreeWidgetItem* parent_;
    QTreeWidgetItem* node_;
};

} // namespace

void TQVMainForm::BuildExplorerTree()
{
    // QVTreeViewKeyUp reads this flag and ignores the first key release after a build.
    TreeJustBuilt = true;
    ExplorerServices* explorer = Neighbours.Explorer;
    // Every node is about to go: keep the connected location by name and drop the other references.
    const QString connected = ConnectedLocationNode ? ConnectedLocationNode->text(0).trimmed() : QString();
    // These all point into the old tree, which clear() deletes; if they were left set they would
    // dangle.
    ConnectedLocationNode = nullptr;
    SelectedLocationNode = nullptr;
    ListColumnsNode = nullptr;
    SelectedTreeNode = nullptr;
    // Painting stays off for the whole build and is turned back on after the catch, so a failed
    // build also ends with updates enabled.
    QVTreeView->setUpdatesEnabled(false);
    QVTreeView->clear();

    auto* root = new QTreeWidgetItem(QVTreeView, QStringList { ProgramTitle });
    SetExplorerNodeKind(root, RootNodeKind);
    SetNodeStateImage(root, NoStateImage);
    // Until a location is chosen, the root is the node the list and the Up 1 Level button work
    // from.
    SelectedTreeNode = root;
    // The root's transactions node needs TransPriv at or below PrivViewOnly. Users at the root
    // need both ExpPriv and UserPriv exactly equal to PrivViewOnly, a stricter test than the one
    // used per location below.
    if (TransPriv <= PrivViewOnly)
        AddSiteNode(root, AllText(821), TransactionsNodeKind);
    if (ExpPriv == PrivViewOnly && UserPriv == PrivViewOnly)
        AddSiteNode(root, AllText(822), UsersNodeKind);

    ads::TAdsTable& locations = DM->ApllLocations;
    ads::TAdsTable& groups = DM->ApllGroups;
    ads::TAdsTable& accessGroups = DM->apllUsrGroups;
    // Covers every location's reader nodes and is released only when the method returns.
    const HeldSiteReaders held(explorer);
    // Each location's groups and access groups, read once for the whole site.
    std::optional<SiteGroupRows> groupRows, accessGroupRows;
    try {
        OpenOrStop(locations, "Unable to open Locations database");
        for (locations.First(); !locations.Eof(); locations.Next()) {
            const QString location = locations.FieldByName("LOCATION").AsString().trimmed();
            int state = NoStateImage;
            // A location marked connected starts as held elsewhere. If the explorer clears a
            // leftover mark (told whether this window has no connected location), the location
            // goes back to no state and the table is refreshed. With mobile access, the cloud is
            // also told that the holder no longer has the location connected.
            if (locations.FieldByName("CONNECTED").AsBool()) {
                const QString holder = locations.FieldByName("CONNECT_BY").AsString();
                state = HeldElsewhereStateImage;
                StepOrStop("Unable to open Locations database", [&] {
                    if (!explorer || !explorer->ClearLeftoverLocationMark(location, connected.isEmpty()))
                        return;
                    state = NoStateImage;
                    locations.Refresh();
                    if (MobileAccessOn && Neighbours.Cloud)
                        Neighbours.Cloud->CloudUpdateLocationConnection(location, false, holder);
                });
            }
            // The location's nodes are built away from the view and join it in one step.
            QTreeWidgetItem* node = NewSiteNode(location, LocationNodeKind, state);
            const JoinWhenBuilt join(root, node);
            // The connected location is matched again by its trimmed name, which restores the
            // pointer cleared above.
            if (location == connected)
                ConnectedLocationNode = node;

            // The function nodes are added in a fixed order; users here need only UserPriv at or
            // below PrivViewOnly.
            if (TransPriv <= PrivViewOnly)
                AddSiteNode(node, LoadLangString(821), TransactionsNodeKind);
            if (UserPriv <= PrivViewOnly)
                AddSiteNode(node, LoadLangString(822), UsersNodeKind);
            AddSiteNode(node, LoadLangString(1509), TimeDateNodeKind);
            AddSiteNode(node, LoadLangString(1507), TimeZonesNodeKind);
            AddSiteNode(node, LoadLangString(4118), DoorScheduleNodeKind);
            AddSiteNode(node, LoadLangString(440), HolidaysNodeKind);
            if (DSFunctionOn)
                AddSiteNode(node, LoadLangString(4765), DoorStatusNodeKind);
            // The Video node is added only when DvrType equals this exact literal.
            if (DvrType == "HIK Vision")
                AddSiteNode(node, LoadLangString(4413), VideoNodeKind);

            // The group rows are read on the first location and reused for every later one through
            // Of(location).
            if (!groupRows) {
                OpenOrStop(groups, "Unable to open groups database");
                StepOrStop("Unable to open groups database", [&] { groupRows.emplace(groups, true); });
            }
            // Two passes over the same rows. Rows with number 0 become connection groups first,
            // then the rest become reader groups, so connection groups always come before reader
            // groups under a location.
            for (const bool connectionGroups : { true, false }) {
                const char* failure = connectionGroups ? "Unable to add location readers to tree"
                                                       : "Unable to add group readers to tree";
                StepOrStop(failure, [&] {
                    for (const SiteGroupRows::Row& row : groupRows->Of(location)) {
                        if ((row.number == 0) != connectionGroups)
                            continue;
                        if (connectionGroups) {
                            // A connected row shows the open-group image. Note that the two
                            // explorer calls take the location and group arguments in opposite
                            // orders.
                            QTreeWidgetItem* groupNode = AddSiteNode(node, row.group, ConnectionGroupNodeKind,
                                row.connected ? OpenGroupStateImage : NoStateImage, row.number);
                            if (explorer)
                                explorer->AddConnGroupReaderNodes(groupNode, location, row.group);
                        } else {
                            QTreeWidgetItem* groupNode
                                = AddSiteNode(node, row.group, ReaderGroupNodeKind, NoStateImage, row.number);
                            if (explorer)
                                explorer->AddReaderGroupReaderNodes(groupNode, row.group, location);
                        }
                    }
                });
            }

            // The access group rows are likewise read once, on the first location.
            if (!accessGroupRows) {
                OpenOrStop(accessGroups, "Unable to open access groups database");
                StepOrStop("Unable to add access group readers to tree", [&] { accessGroupRows.emplace(accessGroups, false); });
            }
            StepOrStop("Unable to add access group readers to tree", [&] {
                for (const SiteGroupRows::Row& row : accessGroupRows->Of(location)) {
                    // Each access group gets users and transactions children by the same privilege
                    // checks, then its readers from the explorer.
                    QTreeWidgetItem* groupNode = AddSiteNode(node, row.group, AccessGroupNodeKind);
                    if (UserPriv <= PrivViewOnly)
                        AddSiteNode(groupNode, LoadLangString(822), UsersNodeKind);
                    if (TransPriv <= PrivViewOnly)
                        AddSiteNode(groupNode, LoadLangString(821), TransactionsNodeKind);
                    if (explorer)
                        explorer->AddAccessGroupReaderNodes(groupNode, row.group, location);
                }
            });
        }
        // The tables are left unfiltered, as a walk location by location leaves them.
        accessGroups.SetFilter(QString());
        groups.SetFilter(QString());
    } catch (const BuildStop& stop) {
        // The build ends at the failing step. Locations already built stay in the tree, and so
        // does the one that was partly built, added by its JoinWhenBuilt.
        vcl::ShowMessage(QString::fromUtf8(stop.what()), this);
    }
    QVTreeView->setUpdatesEnabled(true);
}
