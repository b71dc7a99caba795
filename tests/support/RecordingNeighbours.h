/*
 * Recorders for the services Neighbours points to: most overrides append one line of text to a
 * calls list, and queries answer from public fields the test sets before it acts. NeighbourScope
 * owns one recorder of each kind and points Neighbours at them when it is built. When it is
 * destroyed it resets Neighbours to a default TNeighbourServices, so the scope must outlive any
 * code that reaches Neighbours during the test. Message handlers log through MessageCall, which
 * reads the type and node bytes of the received message. OpenDialog registers recording dialogs
 * with DialogReplies, and their handlers write into the card-holder and config reply recorders.
 */
#pragma once
// Recording stand-ins for the services of the program's other parts: each records the calls it gets
// as text and answers the "is it running" questions from sets the test fills. A NeighbourScope installs
// them in Neighbours for the length of a test.
#include "comm/MessageTypes.h"
#include "data/ActivityLogService.h"
#include "services/BackupServices.h"
#include "services/CardHolderReplyServices.h"
#include "services/CardHolderServices.h"
#include "services/CloudServices.h"
#include "services/ConfigReplyServices.h"
#include "services/ConfigServices.h"
#include "services/DialogReplies.h"
#include "services/EngineServices.h"
#include "services/ExplorerReplyServices.h"
#include "services/ExplorerServices.h"
#include "services/MainFormState.h"
#include "services/NeighbourServices.h"
#include "services/SiteTreeNodes.h"
#include "services/TransactionReplyServices.h"
#include "services/TransactionServices.h"
#include "services/VideoServices.h"

#include "platform/ads/DataSet.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <functional>
#include <optional>
#include <set>
#include <stdexcept>

// Gives the text used in recorded AbortReaderJob lines, so tests compare against names rather than
// enum numbers.
inline QString ReaderJobName(ReaderJob job)
{
    switch (job) {
    case ReaderJob::Find:
        return "Find";
    case ReaderJob::Search:
        return "Search";
    case ReaderJob::Login:
        return "Login";
    case ReaderJob::ConfigBackup:
        return "ConfigBackup";
    case ReaderJob::Restore:
        return "Restore";
    }
    // Reached only for a value outside the five cases, since each case returns; the empty QString
    // then leaves the recorded line ending in a space after AbortReaderJob.
    return {};
}

// A test sets running, locations, tree and the answer flags before acting, and reads calls
// afterwards.
struct RecordingExplorer : ExplorerServices {
    QStringList calls;
    // ReaderJobRunning is true only for jobs in this set; a test inserts a job so the code under
    // test sees it as running.
    std::set<ReaderJob> running;
    // FindLocationNode looks locations up here; QHash::value gives nullptr for a missing key, so
    // an unknown location reads as having no node.
    QHash<QString, QTreeWidgetItem*> locations;
    // Starts with this filter text and is overwritten by each SetLocationFilter call, so a test
    // can read the last filter the code set.
    QString locationFilter = "UPPER(LOCATION)=UPPER(Padr('Main',30,' '))";

    bool ReaderJobRunning(ReaderJob job) const override { return running.count(job) > 0; }
    bool autoTimeSync = false;
    bool AutoTimeSyncOn() const override { return autoTimeSync; }
    // Logged as "AbortReaderJob Find" and so on, with the name taken from ReaderJobName.
    void AbortReaderJob(ReaderJob job) override { calls << "AbortReaderJob " + ReaderJobName(job); }
    void AbortConnectJob() override { calls << "AbortConnectJob"; }
    void ResetReaderCheckMinutes() override { calls << "ResetReaderCheckMinutes"; }
    void UpdateExplorerSelection() override { calls << "UpdateExplorerSelection"; }
    QTreeWidgetItem* FindLocationNode(const QString& location) override { return locations.value(location); }
    void SetLocationFilter(const QString& filter) override { locationFilter = filter; }
    void DisconnectLocation(bool keepJobDialog) override
    {
        calls << QString("DisconnectLocation %1").arg(keepJobDialog);
    }
    // Answers from findReader when a test sets it; no reader otherwise.
    std::function<bool(const QString&, const QString&)> findReader;
    // Checks that findReader is set before calling it, so an unset std::function gives false
    // instead of throwing std::bad_function_call.
    bool FindReaderRecord(const QString& readerName, const QString& location) override
    {
        return findReader && findReader(readerName, location);
    }
    // Answers from findLocation when a test sets it; no location otherwise.
    std::function<bool(const QString&)> findLocation;
    // The same guard as FindReaderRecord: while findLocation is unset, every location counts as
    // not found.
    bool FindLocationRecord(const QString& location) override { return findLocation && findLocation(location); }
    void MarkFullSendNeeded(const QString& location) override { calls << "MarkFullSendNeeded " + location; }

    // The site tree and the list: calls recorded; the tree lookups search the tree a test hands over.
    QTreeWidget* tree = nullptr;
    // GetSortColumn answers from here and SetSortColumn overwrites it, so a test can see which
    // column the code chose.
    int sortColumn = 0;
    // IsEditInProgress reads this flag and SetEditInProgress writes it, so a rename flow can
    // toggle it and a test can check the final state.
    bool editing = false;
    // CanRenameNode's answer.
    bool renameAllowed = true;
    // ClearLeftoverLocationMark's answer.
    bool clearMarks = false;
    // All three Add...ReaderNodes recorders log the location first and the group second, whatever
    // order their parameters come in, so every expected line reads "location/group".
    void AddConnGroupReaderNodes(QTreeWidgetItem*, const QString& location, const QString& group) override
    {
        calls << "AddConnGroupReaderNodes " + location + "/" + group;
    }
    void AddReaderGroupReaderNodes(QTreeWidgetItem*, const QString& group, const QString& location) override
    {
        calls << "AddReaderGroupReaderNodes " + location + "/" + group;
    }
    void AddAccessGroupReaderNodes(QTreeWidgetItem*, const QString& group, const QString& location) override
    {
        calls << "AddAccessGroupReaderNodes " + location + "/" + group;
    }
    // Declared here and defined after the struct; it searches only the tree a test assigned to
    // tree.
    QTreeWidgetItem* FindLocationChildNode(const QString& name, int kind, const QString& location) override;
    QTreeWidgetItem* FindDoorStatusNode(const QString& location) override
    {
        // Goes through FindLocationChildNode, so it finds nothing unless tree is set and the
        // location has a child with that caption and kind.
        return FindLocationChildNode("Door Status", 14, location);
    }
    // The bool argument is ignored; the answer comes only from clearMarks.
    bool ClearLeftoverLocationMark(const QString& location, bool) override
    {
        calls << "ClearLeftoverLocationMark " + location;
        return clearMarks;
    }
    void FillListView(QTreeWidgetItem* node) override
    {
        // A null node is logged as "-". The node is also stored in SelectedTreeNode, which
        // GetListedParentNode reads later.
        calls << "FillListView " + (node ? node->text(0) : QString("-"));
        SelectedTreeNode = node;
    }
    void UpdateListSelection() override { calls << "UpdateListSelection"; }
    void UpdateListViewCaption(int kind) override { calls << QString("UpdateListViewCaption %1").arg(kind); }
    int GetSortColumn() const override { return sortColumn; }
    void SetSortColumn(int column) override { sortColumn = column; }
    // Gives the parent of SelectedTreeNode, which FillListView sets, or nullptr while no node is
    // stored.
    QTreeWidgetItem* GetListedParentNode() const override { return SelectedTreeNode ? SelectedTreeNode->parent() : nullptr; }
    bool IsEditInProgress() const override { return editing; }
    bool CanRenameNode(const QString&, int) const override { return renameAllowed; }
    void Properties1Click() override { calls << "Properties1Click"; }
    void Delete1Click() override { calls << "Delete1Click"; }
    // The recorder has no actions, so callers get nullptr for every name.
    QAction* ExplorerAction(const QString&) const override { return nullptr; }
    // In-place renames, merges and drops: recorded; renameResult is RenameSiteItem's answer.
    bool renameResult = true;
    bool RenameSiteItem(const SiteRenameRequest& r) override
    {
        // Puts kind, old and new name, location and node on one line; for example, kind 3 renaming
        // A to B in Main at node 7 gives "RenameSiteItem 3 A>B in Main node 7".
        calls << QString("RenameSiteItem %1 %2>%3 in %4 node %5").arg(r.Kind).arg(r.OldName, r.NewName, r.Location).arg(r.Node);
        return renameResult;
    }
    void SetEditInProgress(bool on) override { editing = on; }
    // Always reports success; the log line puts the target first and the source after "<".
    bool MergeLocations(const QString& target, const QString& source) override
    {
        calls << "MergeLocations " + target + " < " + source;
        return true;
    }
    // The third argument is not recorded, so only name, image, node and location can be compared.
    void SetCurrentReader(const QString& name, int image, int, int node, const QString& location) override
    {
        calls << QString("SetCurrentReader %1 %2 %3 %4").arg(name).arg(image).arg(node).arg(location);
    }
    void DropReadersOnNode(const QString& name, int kind, const QString& location, int data) override
    {
        calls << QString("DropReadersOnNode %1 %2 %3 %4").arg(name).arg(kind).arg(location).arg(data);
    }
    bool connectIncomplete = false;
    // ConnectIncomplete answers from connectIncomplete, which is false unless a test sets it.
    bool ConnectIncomplete() const override { return connectIncomplete; }
    void SetReaderOnline(const QString& reader, int node, bool online) override
    {
        // online is written as 1 or 0.
        calls << QString("SetReaderOnline %1 %2 %3").arg(reader).arg(node).arg(online ? 1 : 0);
    }
};

// Looks only two levels down. The first top-level item's children are locations, matched by
// caption, and their direct children match by caption and ExplorerNodeKind. Deeper nodes and any
// other top-level items are never searched.
inline QTreeWidgetItem* RecordingExplorer::FindLocationChildNode(const QString& name, int kind, const QString& location)
{
    // Without a tree, or with an empty one, root is null and the loop never runs, so the result is
    // nullptr.
    QTreeWidgetItem* root = tree ? tree->topLevelItem(0) : nullptr;
    for (int i = 0; root && i < root->childCount(); ++i) {
        QTreeWidgetItem* node = root->child(i);
        // A location whose caption differs is skipped, but the search goes on, so a later sibling
        // with the same caption is also searched.
        if (node->text(0) != location)
            continue;
        for (int c = 0; c < node->childCount(); ++c)
            if (node->child(c)->text(0) == name && ExplorerNodeKind(node->child(c)) == kind)
                return node->child(c);
    }
    return nullptr;
}

// The four ...Running queries answer from the flags below, aborts and page actions are logged, and
// the dialog answers come from cardRange and forgiveAnswer.
struct RecordingCardHolders : CardHolderServices {
    QStringList calls;
    bool cardSend = false, inOut = false, timeZoneSend = false, holidaySend = false;
    // UserListView returns this state and SetUserListView replaces it, so a test can check the
    // view state the code stored.
    UserListViewState view;

    bool CardSendRunning() const override { return cardSend; }
    bool InOutRefreshRunning() const override { return inOut; }
    bool TimeZoneSendRunning() const override { return timeZoneSend; }
    bool HolidaySendRunning() const override { return holidaySend; }
    void AbortCardSend() override { calls << "AbortCardSend"; }
    void AbortInOutRefresh() override { calls << "AbortInOutRefresh"; }
    void AbortTimeZoneSend() override { calls << "AbortTimeZoneSend"; }
    void AbortHolidaySend() override { calls << "AbortHolidaySend"; }
    void AbortAddUserBlock() override { calls << "AbortAddUserBlock"; }
    void AbortDeleteUserBlock() override { calls << "AbortDeleteUserBlock"; }
    UserListViewState UserListView() const override { return view; }
    void SetUserListView(const UserListViewState& state) override { view = state; }
    void InitUserPage() override { calls << "InitUserPage"; }
    void SelectUserListLocation(const QString& location, const QString& group) override
    {
        calls << "SelectUserListLocation " + location + " " + group;
    }
    void ApplyUserListFilter() override { calls << "ApplyUserListFilter"; }
    void RefreshUserCount() override { calls << "RefreshUserCount"; }
    void ApplyUserSortMode(int mode) override { calls << QString("ApplyUserSortMode %1").arg(mode); }
    void ApplyUserFieldCaptions() override { calls << "ApplyUserFieldCaptions"; }
    // Logs the enabled flag and the time as HH:mm; the first argument is not recorded, and the
    // write always reports success.
    bool WriteDailySend(const QString&, bool enabled, const QTime& time) override
    {
        calls << QString("WriteDailySend %1 %2").arg(enabled).arg(time.toString("HH:mm"));
        return true;
    }
    void OpenUserDetail() override { calls << "OpenUserDetail"; }
    // Always reports success, so tests follow the path after a successful pack.
    bool PackUserDatabase() override
    {
        calls << "PackUserDatabase";
        return true;
    }
    bool usersChanged = false;
    // UnsentUserChanges answers from usersChanged, which is false unless a test sets it.
    bool UnsentUserChanges() const override { return usersChanged; }
    void AddUserRange(const QString& location) override { calls << "AddUserRange " + location; }
    void DeleteUserRange(const QString& location) override { calls << "DeleteUserRange " + location; }
    void VoidUserRange(const QString& location) override { calls << "VoidUserRange " + location; }
    void ModifyUserRange(const QString& location) override { calls << "ModifyUserRange " + location; }
    // first and last are quint16, so only card numbers from 0 to 65535 reach this log.
    void CollectRangePhotoFiles(const QString& location, quint16 first, quint16 last) override
    {
        calls << QString("CollectRangePhotoFiles %1 %2 %3").arg(location).arg(first).arg(last);
    }
    void DeletePendingPhotoFiles() override { calls << "DeletePendingPhotoFiles"; }
    void StartAutoCardSend() override { calls << "StartAutoCardSend"; }
    // The sends from the explorer and the forgive dialog; forgiveAnswer is what the dialog gives back (none:
    // Cancel).
    void PrepareTimeZoneSend(const QString& location) override { calls << "PrepareTimeZoneSend " + location; }
    void SendTimeZonesToAllReaders() override { calls << "SendTimeZonesToAllReaders"; }
    // Recorded in parameter order: port, node, then reader.
    void SendZonesToReader(int port, int node, const QString& reader) override
    {
        calls << QString("SendZonesToReader %1 %2 %3").arg(port).arg(node).arg(reader);
    }
    void SendUsersToAllReaders() override { calls << "SendUsersToAllReaders"; }
    void SendUsersToReader(int port, int node) override { calls << QString("SendUsersToReader %1 %2").arg(port).arg(node); }
    // The card-range dialog's answer (none: Cancel) and the list's location.
    std::optional<std::pair<quint16, quint16>> cardRange;
    QString listedLocation;
    std::optional<std::pair<quint16, quint16>> ChooseCardRange(const QString& caption, int first, int last) override
    {
        // Logs the caption and the suggested bounds, then returns cardRange unchanged; an empty
        // optional is how a test plays Cancel.
        calls << QString("ChooseCardRange %1 %2 %3").arg(caption).arg(first).arg(last);
        return cardRange;
    }
    QString ListedLocationName() const override { return listedLocation; }
    std::optional<std::pair<QString, QString>> forgiveAnswer;
    // With forgiveAnswer empty it returns false and leaves first and last untouched; otherwise it
    // copies the pair into them and returns true.
    bool AskForgiveRange(bool singleCard, QString& first, QString& last) override
    {
        calls << QString("AskForgiveRange %1").arg(singleCard);
        if (!forgiveAnswer)
            return false;
        first = forgiveAnswer->first;
        last = forgiveAnswer->second;
        return true;
    }
};

// The Show... methods log a tagged line such as "Location:Main" and return dialogsExist, so
// clearing that flag makes every dialog report that it did not open.
struct RecordingConfig : ConfigServices {
    QStringList calls;
    bool passwordSend = false;

    bool PasswordSendRunning() const override { return passwordSend; }
    void AbortPasswordSend() override { calls << "AbortPasswordSend"; }
    void AbortConnectionWizard() override { calls << "AbortConnectionWizard"; }
    void AbortFirmwareSend() override { calls << "AbortFirmwareSend"; }

    // The property dialogs and the icon chooser: each call is recorded; dialogs "exist" while
    // dialogsExist is set, and give back what the test put here.
    bool dialogsExist = true;
    // Copied into ShowGroupProperties' settingsSent out-parameter on every call, whether or not
    // dialogsExist is set.
    bool groupSettingsSent = false;
    // The outcome ShowPanelProperties hands back. While its ReaderName is empty, the request's
    // reader name is used with these flags instead.
    PanelPropertiesOutcome panelOutcome;
    // ChooseReaderIcon returns this; an empty optional reads as no icon chosen.
    std::optional<int> chosenIcon;
    bool ShowLocationProperties(const QString& location) override
    {
        calls << "Location:" + location;
        return dialogsExist;
    }
    bool ShowGroupProperties(
        const QString& caption, const QString& group, int groupNode, const QString& location, bool& settingsSent) override
    {
        // For example, caption Edit, group G1, node 2 and location Main give
        // "Group:Edit:G1:2:Main".
        calls << QString("Group:%1:%2:%3:%4").arg(caption, group).arg(groupNode).arg(location);
        settingsSent = groupSettingsSent;
        return dialogsExist;
    }
    bool ShowAccessGroupProperties(const QString& group, const QString& location) override
    {
        calls << "AccessGroup:" + group + ":" + location;
        return dialogsExist;
    }
    bool ShowTimeDate() override
    {
        calls << "TimeDate";
        return dialogsExist;
    }
    bool ShowPanelProperties(const PanelPropertiesRequest& r, PanelPropertiesOutcome& outcome) override
    {
        // The tag is Lpx for that dialog kind and 46TQ for every other kind, followed by caption,
        // reader name, image, location, model and node.
        calls << QString("Panel:%1:%2:%3:%4:%5:%6:%7")
                     .arg(r.Dialog == PanelPropertiesDialog::Lpx ? "Lpx" : "46TQ", r.Caption, r.ReaderName)
                     .arg(r.Image)
                     .arg(r.Location)
                     .arg(r.Model)
                     .arg(r.Node);
        // outcome is written only while dialogsExist is set; otherwise the caller's object stays
        // as it was. An empty panelOutcome.ReaderName echoes the request's reader name with
        // panelOutcome's four flags, and a non-empty one hands back panelOutcome whole.
        if (dialogsExist)
            outcome = panelOutcome.ReaderName.isEmpty() ? PanelPropertiesOutcome { r.ReaderName, panelOutcome.SettingsChanged,
                panelOutcome.SentToAll, panelOutcome.FirmwareSentToPanel, panelOutcome.FirmwareSentToWireless }
                                                        : panelOutcome;
        return dialogsExist;
    }
    // The preselected argument is neither recorded nor used; only the caption appears in the log.
    std::optional<int> ChooseReaderIcon(const QString& caption, int /*preselected*/ = -1) override
    {
        calls << "ChooseIcon:" + caption;
        return chosenIcon;
    }
};

// In NeighbourScope its calls list is shared with RecordingBackup, so the order of transaction and
// backup calls shows in one list.
struct RecordingTransactions : TransactionServices {
    QStringList calls;
    void CloseLiveTransactionWindow() override { calls << "CloseLiveTransactionWindow"; }
    void ShowPanelTransactions(int port, int node, int panelKind, bool viewAll) override
    {
        calls << QString("ShowPanelTransactions %1 %2 %3 %4").arg(port).arg(node).arg(panelKind).arg(viewAll);
    }
    void ClearLocationInOut(const QString& location) override { calls << "ClearLocationInOut " + location; }
    void OpenTransactionTables() override { calls << "OpenTransactionTables"; }
    void ResetRealTimeSequences() override { calls << "ResetRealTimeSequences"; }
    void RefreshTransView() override { calls << "RefreshTransView"; }
    void ShowLiveViewUserPhoto() override { calls << "ShowLiveViewUserPhoto"; }
    void StorePcEvent(const QString& reader, int node, int event) override
    {
        // The reader name is trimmed before logging, so surrounding spaces never appear in the
        // recorded line.
        calls << QString("StorePcEvent %1 %2 %3").arg(reader.trimmed()).arg(node).arg(event);
    }
    void FollowNewTransactions() override { calls << "FollowNewTransactions"; }
    void ClearUserInOutRange(const QString& location, int first, int last) override
    {
        calls << QString("ClearUserInOutRange %1 %2 %3").arg(location).arg(first).arg(last);
    }
    void ShowTransactionUserPhoto() override { calls << "ShowTransactionUserPhoto"; }
    void StopTransactionWatch() override { calls << "StopTransactionWatch"; }
};

// Writes into the log it is given (the transaction recorder's), so that a test sees the transaction
// watch stopped before the backup dialog shows.
struct RecordingBackup : BackupServices {
    // Keeps a reference to the given list, which must outlive this recorder; NeighbourScope passes
    // transactions.calls.
    explicit RecordingBackup(QStringList& log)
        : calls(log)
    {
    }
    QStringList& calls;
    // The backup dialog's answer.
    bool systemBackupResult = false;
    bool ShowSystemBackup(SystemBackupMode mode, const QString&, bool) override
    {
        // The mode is logged as its integer value; the other two arguments are ignored.
        calls << QString("ShowSystemBackup %1").arg(int(mode));
        return systemBackupResult;
    }
};

struct RecordingEngine : EngineServices {
    QStringList calls;
    // Logs the channel number only.
    void CancelModem(int channel) override { calls << QString("CancelModem %1").arg(channel); }
};

// Keeps each action as given, with no name prefix, in lines rather than calls, and AllCalls leaves
// it out.
struct RecordingActivityLog : ActivityLogService {
    QStringList lines;
    void LogActivity(const QString& action) override { lines << action; }
};

// "Name type/node" of a handler's call with a received message.
inline QString MessageCall(const char* name, const std::uint8_t* m)
{
    // Reads m[3] and m[1], so m must point to at least four bytes.
    return QString("%1 %2/%3").arg(name).arg(m[3]).arg(m[1]);
}

// Message handlers log through MessageCall, and some append " port N". The three callbacks let a
// test react as the explorer would when the code connects a location, gets a door state or starts
// a login.
struct RecordingExplorerReplies : ExplorerReplyServices {
    QStringList calls;
    int lastSlot = 0;
    bool disconnectInProgress = false;
    // OpenGroupCount starts at 1, so the code sees one open group unless the test changes it.
    int openGroups = 1;
    bool statusPoll = false;
    bool panelStatusResult = false;
    // FindConnGroupRecord answers groupFound and ConnGroupConnected answers groupConnected; both
    // start true.
    bool groupFound = true, groupConnected = true;
    QSet<QString> serials; // what FindReaderBySerial finds
    // Called by ConnectLocation, HandleDoorStateReply and StartLoginJob when set (a test plays the explorer).
    std::function<void(const QString& group)> onConnectLocation;
    std::function<void(const std::uint8_t*)> onDoorStateReply;
    std::function<void()> onStartLoginJob;

    // These four queries answer from the fields above without logging.
    int LastSlotIndex() const override { return lastSlot; }
    bool DisconnectInProgress() const override { return disconnectInProgress; }
    int OpenGroupCount() const override { return openGroups; }
    bool StatusPollRunning() const override { return statusPoll; }
    void SetGeneralTimerEnabled(bool enabled) override
    {
        calls << QString("SetGeneralTimerEnabled %1").arg(enabled);
    }
    void SetDoorStatePassDone(bool done) override { calls << QString("SetDoorStatePassDone %1").arg(done); }
    void HandleLoginStateReply(const std::uint8_t* m) override
    {
        calls << MessageCall("HandleLoginStateReply", m);
    }
    void HandleSearchConfigReply(const std::uint8_t* m) override
    {
        calls << MessageCall("HandleSearchConfigReply", m);
    }
    void HandleFindConfigReply(const std::uint8_t* m) override
    {
        calls << MessageCall("HandleFindConfigReply", m);
    }
    void HandleBackupSettingsReply(const std::uint8_t* m) override
    {
        calls << MessageCall("HandleBackupSettingsReply", m);
    }
    void HandleBackupReply(int, const std::uint8_t* m) override
    {
        // The integer argument is not logged, unlike HandleReaderIdReply, which appends its port.
        calls << MessageCall("HandleBackupReply", m);
    }
    void HandleReaderIdReply(int port, const std::uint8_t* m) override
    {
        calls << MessageCall("HandleReaderIdReply", m) + QString(" port %1").arg(port);
    }
    void HandlePanelSerialReply(int port, const std::uint8_t* m) override
    {
        calls << MessageCall("HandlePanelSerialReply", m) + QString(" port %1").arg(port);
    }
    void PollNextReaderStatus(const std::uint8_t* m, int) override
    {
        // The second argument is dropped from the log.
        calls << MessageCall("PollNextReaderStatus", m);
    }
    bool HandlePanelStatusReply(int port, const std::uint8_t* m) override
    {
        calls << MessageCall("HandlePanelStatusReply", m) + QString(" port %1").arg(port);
        // Logs, then returns panelStatusResult, which is false unless a test sets it.
        return panelStatusResult;
    }
    void HandleDoorStateReply(int, const std::uint8_t* m) override
    {
        // Logs before calling onDoorStateReply, so any calls the callback makes land after this
        // line in calls.
        calls << MessageCall("HandleDoorStateReply", m);
        if (onDoorStateReply)
            onDoorStateReply(m);
    }
    void HandleLockdownStatus(int, const std::uint8_t* m) override
    {
        calls << MessageCall("HandleLockdownStatus", m);
    }
    void HandleRestoreAck(int type, const std::uint8_t*) override
    {
        // Only the type is logged; the message pointer is never read.
        calls << QString("HandleRestoreAck %1").arg(type);
    }
    void SetReaderRenamePending(bool pending) override
    {
        calls << QString("SetReaderRenamePending %1").arg(pending);
    }
    void StartLoginJob(int portFilter, bool autoLogin) override
    {
        // Logs first, then runs onStartLoginJob when it is set.
        calls << QString("StartLoginJob %1 %2").arg(portFilter).arg(autoLogin);
        if (onStartLoginJob)
            onStartLoginJob();
    }
    void ConnectLocation(const QString& group, bool interactive) override
    {
        // The group is quoted, so an empty group shows as ''; onConnectLocation then runs with the
        // same group.
        calls << QString("ConnectLocation '%1' %2").arg(group).arg(interactive);
        if (onConnectLocation)
            onConnectLocation(group);
    }
    bool FindConnGroupRecord(const QString& group, const QString& location) override
    {
        calls << QString("FindConnGroupRecord %1 %2").arg(group, location);
        // Logs the lookup, then answers groupFound.
        return groupFound;
    }
    bool ConnGroupConnected() const override { return groupConnected; }
    void CloseConnectionGroup(const QString& location) override
    {
        calls << "CloseConnectionGroup " + location;
    }
    void LogoutReaders(const QString& location, bool whole, bool quiet, const QString& group) override
    {
        // Records all four arguments in parameter order.
        calls << QString("LogoutReaders %1 %2 %3 %4").arg(location).arg(whole).arg(quiet).arg(group);
    }
    void StopReaderStatusCheck() override { calls << "StopReaderStatusCheck"; }
    void StopPeriodicCheck() override { calls << "StopPeriodicCheck"; }
    // Unlike the explorer's FillListView, this one logs no node and stores nothing.
    void FillListView(QTreeWidgetItem*) override { calls << "FillListView"; }
    void SetReaderNodeState(int state, const QString& reader, int, int node, const QString&) override
    {
        // Logs state, the trimmed reader and node; the other two arguments are dropped.
        calls << QString("SetReaderNodeState %1 %2 %3").arg(state).arg(reader.trimmed()).arg(node);
    }
    // Writes no log line: true only for serials the test put in serials.
    bool FindReaderBySerial(const QString& serial) override { return serials.contains(serial); }
};

// The step flags and aborted answer the four queries, and LastCardStatus returns kept as the test
// left it.
struct RecordingCardHolderReplies : CardHolderReplyServices {
    QStringList calls;
    bool cardStepDone = false, pinStepDone = false, timeStampStepDone = false, aborted = false;
    KeptCardStatus kept;

    bool CardStepDone() const override { return cardStepDone; }
    bool PinStepDone() const override { return pinStepDone; }
    bool TimeStampStepDone() const override { return timeStampStepDone; }
    bool CardSendAborted() const override { return aborted; }
    void SetCardRetryCount(int count) override { calls << QString("SetCardRetryCount %1").arg(count); }
    KeptCardStatus LastCardStatus() const override { return kept; }
    void SendNextCardBlock(const std::uint8_t* m) override { calls << MessageCall("SendNextCardBlock", m); }
    void SendNextTimeStamp(const std::uint8_t* m) override { calls << MessageCall("SendNextTimeStamp", m); }
    void SendNextPinBlock(const std::uint8_t* m) override { calls << MessageCall("SendNextPinBlock", m); }
    void SendNextTimeZone(const std::uint8_t* m) override { calls << MessageCall("SendNextTimeZone", m); }
    void SendNextApbConfig(const std::uint8_t* m) override { calls << MessageCall("SendNextApbConfig", m); }
    void SendNextHolidays(const std::uint8_t* m) override { calls << MessageCall("SendNextHolidays", m); }
    void HandleTimeStampReport(const std::uint8_t* m) override
    {
        calls << MessageCall("HandleTimeStampReport", m);
    }
    void HandleInOutReport(const std::uint8_t* m) override { calls << MessageCall("HandleInOutReport", m); }
    void StopAutomationMailbox() override { calls << "StopAutomationMailbox"; }
};

struct RecordingConfigReplies : ConfigReplyServices {
    QStringList calls;
    // The time-date clock stop is the only call this part records.
    void StopTimeDateClock() override { calls << "StopTimeDateClock"; }
};

struct RecordingTransactionReplies : TransactionReplyServices {
    QStringList calls;
    // Picks ProcessRealTimeEvent's answer: Stored when true, Repeated when false.
    bool storeAccepts = true;
    // Thrown by ProcessTransactionReport when set, as a store that cannot read a report.
    bool throwOnReport = false;

    // What ProcessTransactionReport answers.
    IntakeResult reportResult = IntakeResult::Stored;

    IntakeResult ProcessTransactionReport(int port, const std::uint8_t* m) override
    {
        // Logs before the throw check, so a report that throws still leaves its line in calls.
        calls << MessageCall("ProcessTransactionReport", m) + QString(" port %1").arg(port);
        if (throwOnReport)
            throw std::runtime_error("bad transaction report");
        return reportResult;
    }
    IntakeResult ProcessRealTimeEvent(int port, const std::uint8_t* m) override
    {
        calls << MessageCall("ProcessRealTimeEvent", m) + QString(" port %1").arg(port);
        return storeAccepts ? IntakeResult::Stored : IntakeResult::Repeated;
    }
    void AddRealTimeEvent(const std::uint8_t* m) override { calls << MessageCall("AddRealTimeEvent", m); }
    void AddTransactionReport(const std::uint8_t* m) override
    {
        calls << MessageCall("AddTransactionReport", m);
    }
    // Same name as RecordingTransactions::StopTransactionWatch but logged in this recorder's own
    // list, so tests can tell which part was asked.
    void StopTransactionWatch() override { calls << "StopTransactionWatch"; }
};

// Each call logs its arguments, and the data-set calls read named fields from the current record
// of the data set passed in.
struct RecordingCloud : CloudServices {
    QStringList calls;
    void ShowCloudForm() override { calls << "ShowCloudForm"; }
    void CloudUpdateUserInOut(int card, const QString& location, const QString& inOut, const QString& date,
        const QString& time) override
    {
        // In/out value, date and time are quoted, so empty values still show as ''.
        calls << QString("CloudUpdateUserInOut %1 %2 '%3' '%4' '%5'").arg(card).arg(location, inOut, date, time);
    }
    void CloudSetReaderLogin(const QString& reader, bool loggedIn, const QString&) override
    {
        calls << QString("CloudSetReaderLogin %1 %2").arg(reader.trimmed()).arg(loggedIn);
    }
    void CloudUpdateReaderFirmware() override { calls << "CloudUpdateReaderFirmware"; }
    void CloudUpdateLocationConnection(const QString& location, bool connected, const QString& user) override
    {
        calls << QString("CloudUpdateLocationConnection %1 %2 %3").arg(location).arg(connected).arg(user);
    }
    void CloudSetGroupComHandle(const QString& location, const QString& group, int portHandle) override
    {
        calls << QString("CloudSetGroupComHandle %1 %2 %3").arg(location, group).arg(portHandle);
    }
    void CloudSetReadersLogin(bool allReaders, bool loggedIn, const QString& location, const QString& group) override
    {
        calls << QString("CloudSetReadersLogin %1 %2 %3 %4").arg(allReaders).arg(loggedIn).arg(location, group);
    }
    void CloudAddUser(ads::TAdsDataSet& cardHolder) override
    {
        // Reads USERNUM as an integer, so the data set handed in must have that field.
        calls << QString("CloudAddUser %1").arg(cardHolder.FieldByName("USERNUM").AsInteger());
    }
    void CloudUpdateUserAccessGroup(int card, const QString& group, const QString& location, bool markTaken) override
    {
        calls << QString("CloudUpdateUserAccessGroup %1 %2 %3").arg(card).arg(group, location)
                + (markTaken ? " (marked when taken)" : "");
    }
    void CloudDeleteUserRange(const QString& location, quint16 first, quint16 last) override
    {
        calls << QString("CloudDeleteUserRange %1 %2 %3").arg(location).arg(first).arg(last);
    }
    void CloudSetUserRangeAccessGroup(quint16 first, quint16 last, const QString& location, const QString& group) override
    {
        calls << QString("CloudSetUserRangeAccessGroup %1 %2 %3 %4").arg(first).arg(last).arg(location, group);
    }
    void CloudDeletePendingUserPhotos(QStringList& resources) override
    {
        calls << "CloudDeletePendingUserPhotos " + resources.join(",");
        // Clears the caller's list after logging it, so the caller sees it emptied and a second
        // call logs nothing after the name.
        resources.clear();
    }
    void CloudAddReader(ads::TAdsDataSet& readers) override
    {
        // READER_ID is trimmed before logging.
        calls << "CloudAddReader " + readers.FieldByName("READER_ID").AsString().trimmed();
    }
    // Renamed and deleted site items.
    void CloudRenameLocation(const QString& from, const QString& to) override
    {
        calls << QString("CloudRenameLocation %1 %2").arg(from, to);
    }
    void CloudRenameReaderGroup(const QString& location, const QString& from, const QString& to) override
    {
        calls << QString("CloudRenameReaderGroup %1 %2 %3").arg(location, from, to);
    }
    void CloudRenameAccessGroup(const QString& location, const QString& from, const QString& to) override
    {
        calls << QString("CloudRenameAccessGroup %1 %2 %3").arg(location, from, to);
    }
    void CloudRenameReader(const QString& location, const QString& from, const QString& to) override
    {
        calls << QString("CloudRenameReader %1 %2 %3").arg(location, from, to);
    }
    void CloudDeleteLocation(const QString& location) override { calls << "CloudDeleteLocation " + location; }
    void CloudDeleteAccessGroup(const QString& group, const QString& location) override
    {
        calls << QString("CloudDeleteAccessGroup %1 %2").arg(group, location);
    }
    void CloudDeleteReader(const QString& reader, const QString& location) override
    {
        calls << QString("CloudDeleteReader %1 %2").arg(reader, location);
    }
    void CloudFlagLockdown(const QString& state) override { calls << "CloudFlagLockdown " + state; }
    void CloudUpdateLockdownStatus() override { calls << "CloudUpdateLockdownStatus"; }
    void CloudDeleteAllTransactions() override { calls << "CloudDeleteAllTransactions"; }
    void CloudFlagTransChange() override { calls << "CloudFlagTransChange"; }
    void CloudForgiveUserRange(const QString& location, quint16 first, quint16 last) override
    {
        calls << QString("CloudForgiveUserRange %1 %2 %3").arg(location).arg(first).arg(last);
    }
    // The user dialog's card holder: "CloudUpdateUser <cloud card> <card>", "CloudUploadUserPhoto <file>".
    void CloudUpdateUser(ads::TAdsDataSet& cardHolder, int cloudCard) override
    {
        // The cloud card comes before the holder's USERNUM in the log.
        calls << QString("CloudUpdateUser %1 %2").arg(cloudCard).arg(cardHolder.FieldByName("USERNUM").AsInteger());
    }
    void CloudUploadUserPhoto(ads::TAdsDataSet& cardHolder) override
    {
        // PHOTFNAME is trimmed before logging.
        calls << "CloudUploadUserPhoto " + cardHolder.FieldByName("PHOTFNAME").AsString().trimmed();
    }
};

// The video part as the explorer and the main window reach it: the link and camera calls.
struct RecordingVideo : VideoServices {
    // The preferences and command hooks do nothing; only link and camera calls are logged.
    QStringList calls;
    bool autoConnect = false;
    void LoadLocationCameras(const QString& description) override { calls << "LoadLocationCameras " + description; }
    void BuildPreferencesPage(QWidget&, std::function<void()>) override { }
    void PreferencesShow() override { }
    void PreferencesOk() override { }
    void PreferencesCancel() override { }
    void PreferencesPageActive(bool) override { }
    void ResetVideoLinks() override { calls << "ResetVideoLinks"; }
    // VideoLinksAutoConnect answers from autoConnect, which is false unless a test sets it.
    bool VideoLinksAutoConnect() const override { return autoConnect; }
    void ConnectVideoLinks(const QString& location) override { calls << "ConnectVideoLinks " + location; }
    void DisconnectVideoLinks() override { calls << "DisconnectVideoLinks"; }
    void BindVideoCommands(QWidget&) override { }
    void ApplyVideoCommandVisibility(bool) override { }
};

// Installs the recorders in Neighbours and removes them again.
struct NeighbourScope {
    RecordingExplorer explorer;
    RecordingCardHolders cards;
    RecordingConfig config;
    RecordingTransactions transactions;
    // Built with a reference to transactions.calls; members are built in declaration order, so
    // transactions must stay declared above backup.
    RecordingBackup backup { transactions.calls };
    RecordingEngine engine;
    RecordingActivityLog activityLog;
    RecordingExplorerReplies explorerReplies;
    RecordingCardHolderReplies cardReplies;
    RecordingConfigReplies configReplies;
    RecordingTransactionReplies transactionReplies;
    RecordingCloud cloud;
    // Not among AllCalls: every disconnect closes the video links.
    RecordingVideo video;
    // The dialogs a test opened; each records what reaches it in the recorder of its part.
    std::vector<DialogReplyRegistry::Registration> openDialogs;

    // Points each Neighbours slot listed here at this scope's recorders; pointers already there
    // are overwritten, not saved.
    NeighbourScope()
    {
        Neighbours.Explorer = &explorer;
        Neighbours.CardHolders = &cards;
        Neighbours.Config = &config;
        Neighbours.Transactions = &transactions;
        Neighbours.Backup = &backup;
        Neighbours.Engine = &engine;
        Neighbours.ActivityLog = &activityLog;
        Neighbours.ExplorerReplies = &explorerReplies;
        Neighbours.CardHolderReplies = &cardReplies;
        Neighbours.ConfigReplies = &configReplies;
        Neighbours.TransactionReplies = &transactionReplies;
        Neighbours.Cloud = &cloud;
        Neighbours.Video = &video;
    }
    // Resets Neighbours to a default TNeighbourServices rather than restoring earlier pointers;
    // the recorders are destroyed right after this body, so Neighbours must not be used to reach
    // them afterwards.
    ~NeighbourScope() { Neighbours = TNeighbourServices(); }

    // Opens a recording dialog of that kind that takes every message and acknowledged type.
    void OpenDialog(ReplyDialog dialog, int port = AnyPort, int node = AnyNode);
    // Copying is deleted because Neighbours holds addresses of these members and backup holds a
    // reference into transactions.
    NeighbourScope(const NeighbourScope&) = delete;
    NeighbourScope& operator=(const NeighbourScope&) = delete;

    // Every call any recorder got, in recorder order.
    QStringList AllCalls() const
    {
        // Joins the lists in this fixed order, so it does not show how calls interleave across
        // recorders; backup lines arrive through transactions.calls, and activityLog is left out.
        return explorer.calls + cards.calls + config.calls + transactions.calls + engine.calls
            + explorerReplies.calls + cardReplies.calls + configReplies.calls + transactionReplies.calls
            + cloud.calls;
    }
};

inline void NeighbourScope::OpenDialog(ReplyDialog dialog, int port, int node)
{
    // Subscribes to all 256 message and acknowledgement type values, so which messages reach the
    // dialog depends only on port and node.
    ReplyWait wait;
    for (int type = 0; type < 256; ++type) {
        wait.MessageTypes.push_back(type);
        wait.AckTypes.push_back(type);
    }
    wait.Port = port;
    wait.Node = node;
    // Only the two panel dialogs and the holiday dialog are marked as holding the line.
    wait.HoldsLine = dialog == ReplyDialog::PanelTq || dialog == ReplyDialog::PanelLpx
        || dialog == ReplyDialog::PanelHolidays;
    // The handlers below log into the cardReplies and configReplies lists through these
    // references.
    QStringList& cardCalls = cardReplies.calls;
    QStringList& configCalls = configReplies.calls;
    DialogReplyRegistry::Handler onMessage;
    DialogReplyRegistry::Handler onAck;
    // A case that sets no onMessage or onAck leaves that handler empty; FirmwareSend, for example,
    // records only acknowledgements.
    switch (dialog) {
    case ReplyDialog::PanelTq:
        onMessage = [&configCalls](const std::uint8_t* m) { configCalls << MessageCall("Tq", m); };
        break;
    case ReplyDialog::PanelLpx:
        onMessage = [&configCalls](const std::uint8_t* m) { configCalls << MessageCall("Lpx", m); };
        onAck = [&configCalls](const std::uint8_t*) { configCalls << "SetPanelAckReceived"; };
        break;
    case ReplyDialog::WirelessReaders:
        onMessage = [&configCalls](const std::uint8_t* m) {
            // Byte 3, the type, picks between the two names.
            configCalls << MessageCall(m[3] == comm::MessageType::WirelessReport ? "ShowWirelessReport"
                                                                                 : "ShowPanelConfigReport",
                m);
        };
        onAck = [&configCalls](const std::uint8_t* m) {
            // For acknowledgements byte 2 is compared with ModifyWirelessReaders, unlike the
            // messages above, which test byte 3.
            configCalls << (m[2] == comm::MessageType::ModifyWirelessReaders ? "ClearWirelessModifyPending"
                                                                             : "SetWirelessCommandAcked");
        };
        break;
    case ReplyDialog::FirmwareSend:
        onAck = [&configCalls](const std::uint8_t*) { configCalls << "SetFirmwareAckReceived"; };
        break;
    case ReplyDialog::FirmwareLoadResult:
        onMessage = [&configCalls](const std::uint8_t* m) { configCalls << MessageCall("ShowFirmwareLoadResult", m); };
        break;
    case ReplyDialog::NetworkPassword:
        onAck = [&configCalls](const std::uint8_t* m) { configCalls << MessageCall("SendNextPassword", m); };
        break;
    case ReplyDialog::TimeZones:
        onMessage = [&cardCalls](const std::uint8_t* m) {
            cardCalls << MessageCall(
                m[3] == comm::MessageType::TimeZoneReport ? "HandleTimeZoneReport" : "HandleApbReport", m);
        };
        break;
    case ReplyDialog::PanelHolidays:
        onMessage = [&cardCalls](const std::uint8_t* m) { cardCalls << MessageCall("HandleHolidayReport", m); };
        break;
    case ReplyDialog::CardStatus:
        onMessage = [&cardCalls](const std::uint8_t* m) { cardCalls << MessageCall("HandleCardStatusReport", m); };
        break;
    case ReplyDialog::LimitedUse:
        onAck = [&cardCalls](const std::uint8_t*) { cardCalls << "LimitedUseAcked"; };
        break;
    }
    // Keeps the returned registration in openDialogs for the life of the scope.
    openDialogs.push_back(DialogReplies.Register(dialog, wait, onMessage, onAck));
}
