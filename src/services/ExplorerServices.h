#pragma once
// What the main window and the job dialog ask of the site explorer controller TQVExplForm, which lives
// in a higher folder and implements this interface.
#include <QList>
#include <QString>
#include <QtGlobal>
#include <cstdint>

class QAction;
class QTreeWidgetItem;

// The explorer's reader jobs, each running exactly while its timer is enabled
// (tmrFindReaders, tmrSearchRdrs, tmrLoginRdrs, tmrGetConfig, tmrRestore).
enum class ReaderJob { Find, Search, Login, ConfigBackup, Restore };

// One reader of a group or location as the bulk panel commands address it. Found is false for a reader
// group's member that has no READERS row in the location.
struct SiteReader {
    QString Name;
    int Node = 0;
    int Port = 0;
    int Model = 0;
    int SwRev = 0;
    QString PanelSerial;
    bool Found = true;
};

// An in-place rename of the site pane: the edited element and the text typed.
struct SiteRenameRequest {
    int Kind = 0; // ExplorerNodeKind, or a reader's image
    QString OldName;
    QString NewName;
    QString Location; // the element's location (a location's own name for a location)
    int Node = 0; // a reader's bus address
    bool FromTree = true;
};

class ExplorerServices {
public:
    virtual ~ExplorerServices() = default;

    virtual bool ReaderJobRunning(ReaderJob job) const = 0;
    // Sets the job's abort flag; the job stops at its next step.
    virtual void AbortReaderJob(ReaderJob job) = 0;
    // Sets the connect-abort flag and the dial-and-wait abort flag of the connect job.
    virtual void AbortConnectJob() = 0;
    // Restarts the minute count of the periodic reader check.
    virtual void ResetReaderCheckMinutes() = 0;
    // Reacts to the site tree's selected node (actions, pages, selected location).
    virtual void UpdateExplorerSelection() = 0;
    // The location's node among the site tree's top-level locations, or none.
    virtual QTreeWidgetItem* FindLocationNode(const QString& location) = 0;
    // TQVExplForm::LocationFilter: the name of the location whose rows the location's table components
    // show (the filter takes it as a value); empty for none.
    virtual void SetLocationFilter(const QString& location) = 0;
    // Disconnects the connected location as a whole; keepJobDialog leaves the job dialog to the caller.
    virtual void DisconnectLocation(bool keepJobDialog) = 0;
    // Positions the data module's ApllReaders on the reader of that name in the location (index
    // "RDRLR"); false when the location has no such reader.
    virtual bool FindReaderRecord(const QString& readerName, const QString& location) = 0;
    // Positions the data module's ApllLocations on the location's row; false when there is none.
    virtual bool FindLocationRecord(const QString& location) = 0;
    // The location's next card send must be a full one (SENDCOK "F").
    virtual void MarkFullSendNeeded(const QString& location) = 0;
    // Whether the access group of the location lists the reader (USRGRPRDR, names case-blind).
    virtual bool FindAccessGroupReaderRecord(const QString& /*reader*/, const QString& /*group*/,
        const QString& /*location*/)
    {
        return false;
    }
    // Positions the data module's ApllReaders on the reader of that name and node in the location; false
    // when there is none.
    virtual bool FindReaderByNode(const QString& /*reader*/, const QString& /*location*/, int /*node*/)
    {
        return false;
    }
    // Moves a reader to another bus address (found by its panel's serial number) and updates the site
    // tables; false, after its own message, when that failed.
    virtual bool ChangeReaderNodeId(int /*port*/, int /*newNode*/, const QString& /*serialNumber*/) { return false; }
    // Gives the reader another icon in the site tables and the site tree.
    virtual void SetReaderIcon(int /*newImage*/, const QString& /*readerName*/, int /*oldImage*/,
        const QString& /*location*/, int /*node*/)
    {
    }
    // Puts the reader into IN Readers or OUT Readers, named by their group addresses
    // (comm::InReadersAddress, comm::OutReadersAddress) whatever language the site was built in, or into
    // neither (address 0), and tells its panel.
    virtual void SetReaderInOutGroup(int /*port*/, int /*groupAddress*/, const QString& /*readerName*/,
        int /*node*/, int /*image*/)
    {
    }
    // Gives the reader the new name in its panel and then in the site tables and tree; false, after its own
    // message, when the name was refused or the panel did not take it.
    virtual bool RenameReader(int /*port*/, const QString& /*oldName*/, const QString& /*newName*/, int /*node*/,
        const QString& /*location*/, int /*image*/)
    {
        return false;
    }
    // Backs up, or restores, the stored settings of one reader of the connected location through the
    // explorer's configuration job; a message tells when the reader has no configuration row.
    virtual void BackupSingleReader(const QString& /*readerName*/, int /*node*/) { }
    virtual void RestoreSingleReader(const QString& /*readerName*/, int /*node*/) { }

    // ---- Site tree ----
    // The reader nodes of one group under the group's node. A database error passes to the caller.
    virtual void AddConnGroupReaderNodes(QTreeWidgetItem* groupNode, const QString& location, const QString& group)
        = 0;
    virtual void AddReaderGroupReaderNodes(QTreeWidgetItem* groupNode, const QString& group, const QString& location)
        = 0;
    virtual void AddAccessGroupReaderNodes(QTreeWidgetItem* groupNode, const QString& group, const QString& location)
        = 0;
    // While held, the builders above read the site's readers and memberships once, not per group.
    virtual void HoldSiteReaders(bool /*hold*/) { }
    // Takes the reader's node (of that image) from under the group's node in the location.
    virtual void DeleteReaderNode(const QString& /*location*/, const QString& /*group*/, const QString& /*reader*/,
        int /*image*/)
    {
    }
    // Adds a reader's node under a group's node: its image, state image and bus address.
    virtual QTreeWidgetItem* AddGroupReaderNode(
        QTreeWidgetItem* /*groupNode*/, const QString& /*reader*/, int /*image*/, int /*state*/, int /*node*/)
    {
        return nullptr;
    }
    // The first child of the location's node with that text and kind, or none.
    virtual QTreeWidgetItem* FindLocationChildNode(const QString& name, int kind, const QString& location) = 0;
    // The location's Door Status node; none while the door status function is off.
    virtual QTreeWidgetItem* FindDoorStatusNode(const QString& location) = 0;
    // The location's own Users node, or none.
    virtual QTreeWidgetItem* FindUsersNode(const QString& /*location*/) { return nullptr; }

    // A location's CONNECTED mark found while the tree is built: a mark left over by this workstation
    // while nothing is connected here, or one whose holder stopped renewing it, is cleared (true); a live
    // mark of another workstation, or this workstation's while it is connected, stays (false).
    virtual bool ClearLeftoverLocationMark(const QString& location, bool nothingConnectedHere) = 0;

    // ---- Contents list ----
    // Shows the node's contents in the list (SelectedTreeNode := node).
    virtual void FillListView(QTreeWidgetItem* node) = 0;
    virtual void UpdateListSelection() = 0;
    // The list's caption line for a node of that kind.
    virtual void UpdateListViewCaption(int kind) = 0;
    // TQVExplForm::SortColumn: the list's sort column, 0 = the caption.
    virtual int GetSortColumn() const = 0;
    virtual void SetSortColumn(int column) = 0;
    // TQVExplForm::ListedParentNode: the parent of the node listed last.
    virtual QTreeWidgetItem* GetListedParentNode() const = 0;
    // TQVExplForm::EditInProgress: an in-place rename is open.
    virtual bool IsEditInProgress() const = 0;

    // ---- Commands ----
    // Whether the operator may rename (or delete) a node of that text and kind.
    virtual bool CanRenameNode(const QString& name, int kind) const = 0;
    virtual void Properties1Click() = 0;
    virtual void Delete1Click() = 0;
    // The explorer's action of that name (actProperties ... actRefreshDisplay); nullptr when none.
    virtual QAction* ExplorerAction(const QString& name) const = 0;

    // ---- Adding site items ----
    // Asks for a new item's name (kind 1 location, 2 reader group, 3 access group, 12 connection group) in
    // the name dialog until it is valid and not yet used, adds its node under the root (a location) or
    // under SelectedLocationNode, selects it and lists its parent. False when the operator cancelled. The
    // accepted name (and an access group's zone) stays in the name dialog.
    virtual bool AddExplorerItem(const QString& /*defaultName*/, int /*kind*/, int /*nodeData*/) { return false; }
    // Takes a node AddExplorerItem added out again when its rows could not be written.
    virtual void RemoveNewNode(QTreeWidgetItem* /*node*/) { }
    // New > Reader Group and New > Access Group for SelectedLocationNode's location.
    virtual void Group2Click() { }
    virtual void UserGroup1Click() { }
    // The reader discovery jobs on the selected connection group.
    virtual void StartFindNewReaders(bool /*unattended*/) { }
    virtual void StartReaderSearch(bool /*unattended*/) { }
    // The same jobs on the connection group of that name.
    virtual void StartFindReadersForGroup(const QString& /*group*/) { }
    virtual void StartReaderSearchForGroup(const QString& /*group*/) { }
    // Deletes a site item as Delete does, without asking: a location, a group, or a reader (kind: its tree
    // image) from its connection group (parentKind 12; markFullSend: the location then needs a full card
    // send) or from a reader or access group. False when nothing was deleted.
    virtual bool DeleteExplorerItem(const QString& /*name*/, int /*kind*/, int /*node*/, int /*parentKind*/,
        const QString& /*group*/, const QString& /*location*/, bool /*markFullSend*/)
    {
        return false;
    }
    // Refresh Display: builds the site tree again from the site tables.
    virtual void RefreshDisplay() { }

    // ---- The main window's first show ----
    // Disables the explorer's commands the operator's rights do not allow.
    virtual void ApplyExplorerPrivileges() { }
    // Opens the explorer's site tables and sets their starting indexes.
    virtual void SetExplorerTableIndexes() { }
    // Clears the explorer's job flags (no reader job, no connect abort).
    virtual void ResetJobFlags() { }

    // ---- Door, lockdown, holiday and forgive sends that wait for the reader's answer ----
    // Each sends its message up to four times and waits for this reader's answer on this port, one wait
    // at a time; true when the reader answered, false when it stayed silent or refused, or when another
    // wait runs.
    virtual bool SendLockdownModeAndWait(int /*port*/, int /*node*/, int /*level*/, quint16 /*overrideStart*/,
        quint16 /*overrideEnd*/, int /*groupAddress*/)
    {
        return false;
    }
    virtual bool SendDoorModeAndWait(int /*port*/, int /*node*/) { return false; }
    virtual bool SendApbForgiveAndWait(int /*port*/, int /*node*/, quint16 /*first*/, quint16 /*last*/)
    {
        return false;
    }
    // block: at least 38 bytes, of which bytes 1-37 are sent.
    virtual bool SendHolidayMemAndWait(int /*port*/, int /*node*/, const std::uint8_t* /*block*/) { return false; }
    // A send above is waiting for its answer.
    virtual bool ReplyWaitRunning() const { return false; }
    // The reader, reader group, connection group or location the door commands act on (see
    // TQVExplForm::GetSelectedReader); its name in SelectedReaderName.
    virtual bool GetSelectedReader(int& /*node*/, int& /*port*/, bool& /*multiple*/) { return false; }
    virtual QString SelectedReaderText() const { return {}; }
    // The selection's location is the connected one.
    virtual bool SelectionIsConnected() const { return false; }
    // The readers of a group of the location, in the order the commands address them: a reader group's
    // members (GRP_RDR, index "GRPRDRGLOC") when groupNumber is not 0, else the connection group's readers
    // (READERS, index "rdrlr"); the location's readers (index "RDRDBLOC") for ReadersOfLocation.
    virtual QList<SiteReader> ReadersOfGroup(const QString& /*location*/, const QString& /*group*/, int /*groupNumber*/)
    {
        return {};
    }
    virtual QList<SiteReader> ReadersOfLocation(const QString& /*location*/) { return {}; }
    // Checks the level's button of the lockdown dialog and shows the lockdown button for the level (1-3),
    // or its off look (0).
    virtual void ShowLockdownLevel(int /*level*/) { }

    // ---- Renaming, merging and dropping in the site pane ----
    // Checks the new name (rights, characters, length, names in use) with its messages and runs the
    // element's rename; false when refused or failed: the element keeps its old text.
    virtual bool RenameSiteItem(const SiteRenameRequest& /*request*/) { return false; }
    // TQVExplForm::EditInProgress, set while an in-place rename is open.
    virtual void SetEditInProgress(bool /*editing*/) { }
    // Merges the source location into the target; false when refused or aborted.
    virtual bool MergeLocations(const QString& /*target*/, const QString& /*source*/) { return false; }
    // The dragged reader, set before each DropReadersOnNode.
    virtual void SetCurrentReader(const QString& /*name*/, int /*image*/, int /*stateImage*/, int /*node*/,
        const QString& /*location*/)
    {
    }
    virtual void DropReadersOnNode(const QString& /*targetName*/, int /*targetKind*/,
        const QString& /*targetLocation*/, int /*targetData*/)
    {
    }
    // Another connection group of the location than group uses that TCP/IP address.
    virtual bool IsTcpAddressInUse(const QString& /*address*/, const QString& /*group*/, const QString& /*location*/)
    {
        return false;
    }
    // The last connect left a connection group of the location unopened (it then marked a full send).
    virtual bool ConnectIncomplete() const { return false; }
    // Marks the reader answering or not everywhere; the data module's READERS stands on its row.
    virtual void SetReaderOnline(const QString& /*reader*/, int /*node*/, bool /*online*/) { }

    // ---- Program clock ----
    // The connected location wants the PC time broadcast once a minute (LOCATIONS.TIME_SYNC).
    virtual bool AutoTimeSyncOn() const { return false; }
    virtual void SetAutoTimeSync(bool /*on*/) { }

    // Sends the lockdown defaults (level 1-3, override range, the default group's number, the location's
    // signature) to every panel of every open link; no answer is awaited.
    virtual void SendLockdownDefaultsRecord(
        int /*level*/, quint16 /*overrideStart*/, quint16 /*overrideEnd*/, int /*groupNumber*/, qint32 /*signature*/)
    {
    }

    // Clears this workstation's CONNECTED marks of the locations and connection groups.
    virtual void ClearLocationConnectFlags() { }
};
