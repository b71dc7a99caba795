// The controller's action list and its own commands: the action texts, the tables it opens at start-up
// and closes at the end, the door actions, Pack Explorer Database and Refresh Display.
#include "explorer/ExplForm.h"

#include "data/DataModule.h"
#include "services/MainFormState.h"
#include "services/SiteTreeNodes.h"
#include "texts/LangStrings.h"

#include "platform/ads/AdsError.h"

#include <QAction>
#include <QApplication>
#include <QTreeWidget>

namespace {

// Restores the cursor however the command ends.
class HourGlass {
public:
    // Pushes the wait cursor when a command starts, and the destructor pops it again. A return or
    // an exception out of the command still restores the cursor. Copying is deleted so each push
    // is matched by exactly one pop.
    HourGlass() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~HourGlass() { QApplication::restoreOverrideCursor(); }
    HourGlass(const HourGlass&) = delete;
    HourGlass& operator=(const HourGlass&) = delete;
};

} // namespace

// Every action the explorer exposes. ExplorerAction searches only this list, so an action left out
// of it cannot be found by name.
QList<QAction*> TQVExplForm::Actions() const
{
    return { actProperties, actConnect, actDisconnect, actLogin, actLogout, actDelete, actChangeIcon, actRename,
        actOpenDoor, actUnlockDoor, actLockDoor, actDisableDZ, actDoorNormal, actBackupAll, actBckSingleReader,
        actRstAllReaders, actRstSingleReader, actSendUsersAllReaders, actSendUsersSingleReader, actSendTZAllReaders,
        actSendTZSingleReader, actPackExDatabase, actRefreshDisplay };
}

// Linear search by objectName. When two actions share a name, the first in Actions() order wins.
// When no action matches, it returns nullptr, so callers must check before using the result.
QAction* TQVExplForm::ExplorerAction(const QString& name) const
{
    for (QAction* action : Actions())
        if (action->objectName() == name)
            return action;
    return nullptr;
}

void TQVExplForm::SetActionTexts()
{
    // Each pair is an action and the id of its caption string. LoadLangString is called each time
    // this method runs, so running it again picks up whatever the string table then returns.
    const std::pair<QAction*, int> captions[] = { { actDisconnect, 912 }, { actLogin, 913 }, { actLogout, 914 },
        { actBackupAll, 920 }, { actBckSingleReader, 921 }, { actRstAllReaders, 923 }, { actRstSingleReader, 924 },
        { actSendUsersAllReaders, 923 }, { actSendUsersSingleReader, 924 }, { actSendTZAllReaders, 926 },
        { actSendTZSingleReader, 927 }, { actDelete, 933 }, { actRename, 934 }, { actChangeIcon, 935 },
        { actProperties, 936 }, { actConnect, 911 }, { actOpenDoor, 4936 }, { actUnlockDoor, 4937 },
        { actLockDoor, 4938 }, { actDoorNormal, 4939 }, { actPackExDatabase, 4943 } };
    for (const auto& [action, id] : captions)
        action->setText(LoadLangString(id));
    // The hint of Delete is its caption's text.
    const std::pair<QAction*, int> hints[] = { { actProperties, 1601 }, { actConnect, 1602 },
        { actDisconnect, 1603 }, { actLogin, 1604 }, { actLogout, 1605 }, { actDelete, 933 }, { actOpenDoor, 1607 },
        { actUnlockDoor, 1608 }, { actLockDoor, 1609 }, { actDoorNormal, 1610 }, { actDisableDZ, 4116 } };
    // Tool tips come from a second id list. Delete reuses its caption id 933, so its hint and
    // caption always read the same.
    for (const auto& [action, id] : hints)
        action->setToolTip(LoadLangString(id));
    // Disable door zone takes its caption from the same id (4116) that the loop above used for its
    // hint. Refresh Display likewise gets one string, 4264, as both its hint and its caption.
    actDisableDZ->setText(LoadLangString(4116));
    actRefreshDisplay->setToolTip(LoadLangString(4264));
    actRefreshDisplay->setText(LoadLangString(4264));
}

// Each connect adds a new connection with no uniqueness flag. Calling BindActions twice would make
// every handler run twice per trigger.
void TQVExplForm::BindActions()
{
    // The handlers of the other commands come with their operations.
    connect(actProperties, &QAction::triggered, this, [this] { Properties1Click(); });
    connect(actConnect, &QAction::triggered, this, [this] { Connect1Click(); });
    connect(actDisconnect, &QAction::triggered, this, [this] { Disconnect1Click(); });
    connect(actDelete, &QAction::triggered, this, [this] { Delete1Click(); });
    connect(actRename, &QAction::triggered, this, [this] { Rename1Click(); });
    connect(actPackExDatabase, &QAction::triggered, this, [this] { actPackExDatabaseExecute(); });
    connect(actRefreshDisplay, &QAction::triggered, this, [this] { actRefreshDisplayExecute(); });
    // Door commands and the sends from the explorer.
    connect(actOpenDoor, &QAction::triggered, this, [this] { OpenNow1Click(); });
    connect(actUnlockDoor, &QAction::triggered, this, [this] { Unlock1Click(); });
    connect(actLockDoor, &QAction::triggered, this, [this] { Lock1Click(); });
    connect(actDoorNormal, &QAction::triggered, this, [this] { Normal1Click(); });
    connect(actDisableDZ, &QAction::triggered, this, [this] { btnDisableDZClick(); });
    connect(actSendTZAllReaders, &QAction::triggered, this, [this] { TZAllReadersClick(); });
    connect(actSendTZSingleReader, &QAction::triggered, this, [this] { TZSingleReaderClick(); });
    connect(actSendUsersAllReaders, &QAction::triggered, this, [this] { AllReaders5Click(); });
    connect(actSendUsersSingleReader, &QAction::triggered, this, [this] { SingleReader5Click(); });
    connect(actLogin, &QAction::triggered, this, [this] { btnLoginRdrsClick(); });
    connect(actLogout, &QAction::triggered, this, [this] { btnLogoutClick(); });
    // Configuration backup and restore.
    connect(actBackupAll, &QAction::triggered, this, [this] { btnGetConfigAllClick(); });
    connect(actBckSingleReader, &QAction::triggered, this, [this] { btnGetConfigSingleClick(); });
    connect(actRstAllReaders, &QAction::triggered, this, [this] { btnRestoreRdrsClick(); });
    connect(actRstSingleReader, &QAction::triggered, this, [this] { SingleReader3Click(); });
    // Reader icons.
    connect(actChangeIcon, &QAction::triggered, this, [this] { ChangeIcon1Click(); });
}

// ---- Commands bound to actions ----

bool TQVExplForm::CanRenameNode(const QString& name, int kind) const
{
    // Only full privilege may rename anything. Any other privilege is refused before the node kind
    // is even looked at.
    if (state_.ExpPriv != PrivFull)
        return false;
    const QString trimmed = name.trimmed();
    switch (kind) {
    case ReaderGroupNodeKind:
        // Reader groups may be renamed unless their trimmed name equals language string 130 or
        // 131. Example: a group named " " + string 130 + " " trims to string 130 and is refused.
        return trimmed != LoadLangString(130) && trimmed != LoadLangString(131);
    case AccessGroupNodeKind:
        // Access groups follow the same rule, but with strings 132 and 128 as the fixed names.
        return trimmed != LoadLangString(132) && trimmed != LoadLangString(128);
    case DoorScheduleNodeKind:
    case TimeZonesNodeKind:
    case HolidaysNodeKind:
    case TimeDateNodeKind:
    case HolidayItemKind:
    case TimeZoneItemKind:
    case UsersNodeKind:
    case TransactionsNodeKind:
    case VideoNodeKind:
    case DoorStatusNodeKind:
        // These fixed folder and item kinds are never renamable, whatever the privilege.
        return false;
    default:
        // Any kind not listed above is renamable by a user with full privilege.
        return true;
    }
}

// ---- Start-up and shut-down ----

void TQVExplForm::SetExplorerTableIndexes()
{
    // The pairs are a table and the index name it is given.
    const std::pair<ads::TAdsTable*, const char*> tables[] = { { &DM->ApllReaders, "Nodess" },
        { &DM->ApllLocations, "Locations" }, { &DM->ApllGroups, "Groups" }, { &DM->ApllGrpRdr, "GrpRdrLoc" },
        { &DM->apllUsrGroups, "usrGrp" }, { &DM->apllUsrGrpRdr, "usrGrpNode" }, { &DM->apllRdrCfg, "NodeCfg" } };
    // Every table is opened first; the index names are set only in the second loop, after all the
    // tables are open.
    for (const auto& [table, index] : tables)
        if (!table->Active())
            table->Open();
    for (const auto& [table, index] : tables)
        table->SetIndexName(index);
}

void TQVExplForm::FormDestroy()
{
    // Closes the explorer's tables, including apllNewRdrs, which SetExplorerTableIndexes does not
    // open.
    for (ads::TAdsTable* table : { &DM->apllRdrCfg, &DM->ApllReaders, &DM->ApllLocations, &DM->apllUsrGrpRdr,
             &DM->apllUsrGroups, &DM->ApllGrpRdr, &DM->ApllGroups, &DM->apllNewRdrs })
        table->Close();
}

void TQVExplForm::EnableDoorActions()
{
    if (!ConnectedLocationNode)
        return;
    for (QAction* action : { actOpenDoor, actUnlockDoor, actLockDoor, actDoorNormal, actDisableDZ })
        action->setEnabled(true);
    for (const char* item :
        { "DoorControl1", "DoorControl2", "Forgive1", "Forgive2", "DisableDoorZone1", "DisableDoorZone2" })
        shell_.SetMenuItemEnabled(item, true);
}

// ---- Pack Explorer Database ----

bool TQVExplForm::PackTable(ads::TAdsTable& table)
{
    // Packing needs exclusive use, so the table is closed, reopened exclusive, packed, then closed
    // and reopened shared. It returns true only if every step succeeded.
    try {
        table.Close();
        table.SetExclusive(true);
        table.Open();
        table.Pack();
        table.Close();
        table.SetExclusive(false);
        table.Open();
        return true;
    } catch (const ads::EAdsDatabaseError&) {
    }
    // After any database error in the sequence, the table is put back to shared and reopened so
    // other code can keep using it. The result is false even if this recovery works.
    try {
        table.Close();
        table.SetExclusive(false);
        table.Open();
    } catch (const ads::EAdsDatabaseError&) {
        // Left closed: its next user opens it.
    }
    return false;
}

void TQVExplForm::PackSiteTables()
{
    const std::pair<ads::TAdsTable*, const char*> tables[] = { { &DM->ApllGroups, "GROUPS" },
        { &DM->ApllGrpRdr, "GRP_RDR" }, { &DM->apllUsrGroups, "USRGROUPS" }, { &DM->apllUsrGrpRdr, "USRGRPRDR" },
        { &DM->ApllLocations, "LOCATIONS" }, { &DM->apllRdrCfg, "RDRCFG" } };
    QStringList failed;
    for (const auto& [table, name] : tables) {
        // A table that packed moves straight on to the next one.
        if (PackTable(*table))
            continue;
        // A LOCATIONS failure gets its own immediate warning (string 170). Every other failed
        // table is only collected by name for the list below.
        if (table == &DM->ApllLocations)
            shell_.AddWarning(LoadLangString(170), true);
        else
            failed << name;
    }
    // READERS holds the running connection's state: packed only while nothing is connected.
    if (!ConnectedLocationNode) {
        // Controls bound to READERS are disabled while it is closed and reopened. The transaction
        // store's READERS is closed before the exclusive open and is not reopened here.
        DM->ApllReaders.DisableControls();
        DM->AdsTrnReaders.Close();
        if (!PackTable(DM->ApllReaders))
            failed << "READERS";
        DM->ApllReaders.EnableControls();
    }
    // One warning per table that could not be packed, named as in the list above plus READERS.
    for (const QString& name : failed)
        shell_.AddWarning(QString("Could not pack %1.DBF!").arg(name), false);
    // PackPending is cleared even when some tables failed to pack.
    PackPending = 0;
}

void TQVExplForm::actPackExDatabaseExecute()
{
    // Without full privilege the command silently does nothing.
    if (state_.ExpPriv != PrivFull)
        return;
    HourGlass busy;
    PackSiteTables();
}

// ---- Refresh Display ----

void TQVExplForm::actRefreshDisplayExecute()
{
    HourGlass busy;
    // The connected location's name is taken before the tree is rebuilt, so the matching node can
    // be looked up again in the new tree.
    const QString connected = ConnectedLocationNode ? ConnectedLocationNode->text(0) : QString();
    shell_.BuildExplorerTree();
    if (!connected.isEmpty()) {
        // If the location is no longer in the rebuilt tree, both pointers become null and the
        // explorer then acts as if nothing is connected.
        QTreeWidgetItem* node = FindLocationNode(connected);
        ConnectedLocationNode = node;
        SelectedLocationNode = node;
        if (node) {
            if (QTreeWidget* tree = shell_.SiteTree())
                tree->setCurrentItem(node);
            SetNodeStateImage(node, ConnectedLocationStateImage);
            node->setExpanded(true);
        }
    }
    // READERS and RDRCFG are reopened if needed and refiltered to the location, so the list view
    // shows the current rows.
    for (ads::TAdsTable* table : { &DM->ApllReaders, &DM->apllRdrCfg }) {
        if (!table->Active())
            table->Open();
        ApplyLocationFilter(*table);
    }
    FillListView(SelectedTreeNode);
}
