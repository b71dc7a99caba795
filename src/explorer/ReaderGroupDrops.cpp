// Readers dropped on reader groups, access groups and silent readers, and a reader put into IN Readers or
// OUT Readers by the panel dialogs. A reader group's panel is told first: the membership row is written
// only after the reader acknowledged its Group Control. A replacement moves the new device to the old
// reader's address and changes the tables, in one transaction, only once the device answers there.
#include "explorer/ExplForm.h"
#include "explorer/SiteCascade.h"
#include "explorer/SiteTableAccess.h"

#include "comm/TQVProtocolForm.h"
#include "data/DataModule.h"
#include "data/WorkstationSession.h"
#include "services/CloudServices.h"
#include "services/MainFormState.h"
#include "services/NeighbourServices.h"
#include "services/SiteTreeNodes.h"
#include "texts/LangStrings.h"

#include "platform/ads/Table.h"
#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Timer.h"
#include "platform/vcl/Wait.h"

#include <QTreeWidget>

using namespace sitetables;

namespace {

// Reader groups whose GRP_NODE equals one of these protocol addresses are the fixed IN Readers and
// OUT Readers groups.
constexpr int InReadersNumber = comm::InReadersAddress;
constexpr int OutReadersNumber = comm::OutReadersAddress;
// Wait given to SendUntilAnswered for each Group Control sent to a panel, join or leave.
constexpr int JoinWaitMs = 400;
// The device moved by Change Bus Address is asked for its status at its new address.
constexpr int AddressConfirmWaitMs = 1000;
// Change Bus Address carries the serial number in its bytes 8-17 with a terminating zero.
constexpr int MaxBusAddressSerial = 9;
// Compared with RDR_TYPE: a model change is accepted only when a ModelLpxe device replaces a
// ModelLpx reader.
constexpr int ModelLpx = 3;
constexpr int ModelLpxe = 4;

// The drop code takes a reader node as a replacement target only when its kind passes
// IsReaderImage and this low-bit test.
bool IsOdd(int value)
{
    return (value & 1) != 0;
}

} // namespace

// A lower ExpPriv means more rights. For example, highestPriv 1 allows ExpPriv 0 and 1; ExpPriv 2
// gets the warning naming the operator's group and the command, and false.
bool TQVExplForm::MayChangeReaders(int highestPriv, const QString& command)
{
    if (state_.ExpPriv <= highestPriv)
        return true;
    vcl::MessageDlg(LoadLangString(4117) + state_.OperatorGroup + "' group do not have access to '" + command + "'.",
        vcl::MsgKind::Warning, vcl::mbOK, shell_.DialogParent());
    return false;
}

// Returns the first reader group of the location with that number, trimmed, or an empty string
// when there is none.
QString TQVExplForm::ReaderGroupNamed(int number, const QString& location)
{
    ads::TAdsTable groups(DM->TalvexConnection, "GROUPS.DBF");
    // The location is padded to 30 characters before UPPER so it matches the fixed-width stored
    // field.
    groups.SetFilter("UPPER(LOCATION)=UPPER(Padr(?,30,' ')) AND GRP_NODE = ?", { location.trimmed(), number });
    groups.SetFiltered(true);
    groups.Open();
    groups.First();
    return groups.Eof() ? QString() : Text(groups, "GROUP_ID").trimmed();
}

// Returns what SendUntilAnswered reports for a join Group Control to the node within JoinWaitMs;
// with no engine_ nothing is sent.
bool TQVExplForm::JoinReaderGroup(int port, int node, int groupNumber)
{
    return SendUntilAnswered(port, node, JoinWaitMs, [&] {
        if (engine_)
            engine_->TxGroupControl(static_cast<comm::PortHandle>(port), static_cast<std::uint8_t>(node),
                static_cast<std::uint8_t>(groupNumber), true);
    });
}

// The result is not used: a leave the panel does not acknowledge changes nothing further.
void TQVExplForm::TellGroupLeave(int port, int node, int groupNumber)
{
    // Its acknowledgement is awaited too, so that it is not taken for the answer to a join that follows.
    SendUntilAnswered(port, node, JoinWaitMs, [&] {
        if (engine_)
            engine_->TxGroupControl(static_cast<comm::PortHandle>(port), static_cast<std::uint8_t>(node),
                static_cast<std::uint8_t>(groupNumber), false);
    });
}

// The membership row is deleted and committed before the panel is told. If the delete fails, the
// panel is not told, the tree keeps the node, and the result is CascadeFailed's.
bool TQVExplForm::LeaveReaderGroup(const QString& reader, const QString& group, int number, const QString& location,
    int port, int node, int image)
{
    try {
        SiteCascade cascade(DM->TalvexConnection);
        cascade.Run("DELETE FROM [GRP_RDR.DBF] WHERE (UPPER(LOCATION) = UPPER(?)) AND (UPPER(GROUP_ID) = UPPER(?)) AND "
                    "(UPPER(READER_ID) = UPPER(?));",
            { location, group, reader });
        cascade.Commit();
    } catch (const std::exception& error) {
        return CascadeFailed(LoadLangString(183), error);
    }
    TellGroupLeave(port, node, number);
    DeleteReaderNode(location, group, reader, image);
    return true;
}

// Does nothing when the group's node is not in the tree.
void TQVExplForm::AddGroupReaderNode(const QString& group, int kind, const QString& location, const QString& reader,
    int image, int stateImage, int node)
{
    if (QTreeWidgetItem* groupNode = FindLocationChildNode(group, kind, location))
        AddSiteNode(groupNode, reader, image, stateImage, node);
}

// ---- Drops ----

void TQVExplForm::DropReadersOnNode(
    const QString& targetName, int targetKind, const QString& targetLocation, int targetNode)
{
    // Every drop needs full rights, whatever the target.
    if (!MayChangeReaders(PrivFull, "Drag and Drop"))
        return;
    QWidget* parent = shell_.DialogParent();
    const auto refuse = [parent](const QString& text) { vcl::MessageDlg(text, vcl::MsgKind::Error, vcl::mbOK, parent); };
    const QString where = targetLocation.trimmed();
    const QString target = targetName.trimmed();
    const QString reader = CurrentReaderName.trimmed();
    // Only the low byte is the bus address; for example 0x0105 gives node 5.
    const int node = CurrentReaderNode & 0xFF;
    const auto connectedHere = [&] { return ConnectedLocationNode && ConnectedLocationNode->text(0).trimmed() == where; };

    // A reader can only be dropped on targets of its own location.
    if (CurrentReaderLocation.trimmed() != where)
        return refuse(LoadLangString(177));
    QTreeWidget* list = shell_.ContentsList();
    QTreeWidget* tree = shell_.SiteTree();
    // A drop counts only when something is selected in the contents list or the site tree.
    const bool anySelected
        = (list && !list->selectedItems().isEmpty()) || (tree && !tree->selectedItems().isEmpty());
    if (!anySelected)
        return refuse(LoadLangString(190));

    if (targetKind == ConnectionGroupNodeKind)
        return refuse(LoadLangString(4449));

    // A reader group needs the location connected, because the panel must acknowledge its Group
    // Control before any row is written.
    if (targetKind == ReaderGroupNodeKind) {
        if (!connectedHere()) {
            if (vcl::AskYesNo(LoadLangString(178), parent))
                Connect1Click();
            return;
        }
        // A group row with GRP_NODE 0 has no group number to send and is refused.
        if (!FindConnGroupRecord(target, where) || Int(DM->ApllGroups, "GRP_NODE") == 0)
            return refuse(LoadLangString(183));
        // Read while ApllGroups is still on the target's row; FindReaderByNode then moves
        // ApllReaders, whose row gives the port.
        const int number = Int(DM->ApllGroups, "GRP_NODE");
        if (!FindReaderByNode(reader, where, node))
            return refuse(LoadLangString(183));
        const int port = Int(DM->ApllReaders, "COM_HANDEL");
        // IN Readers and OUT Readers are known by their numbers; a reader is in one of them at most.
        if (number == InReadersNumber || number == OutReadersNumber) {
            const int otherNumber = number == InReadersNumber ? OutReadersNumber : InReadersNumber;
            const QString other = ReaderGroupNamed(otherNumber, where);
            if (!other.isEmpty() && FindReaderGroupReaderRecord(reader, other, where)) {
                const int question = number == InReadersNumber ? 180 : 181;
                if (vcl::MessageDlg(LoadLangString(question), vcl::MsgKind::Warning, vcl::mbYesNo, parent) != vcl::mrYes)
                    return;
                if (!LeaveReaderGroup(reader, other, otherNumber, where, port, node, CurrentReaderImage))
                    return;
                // A short reply wait has to run out before the join is sent.
                StartReplyWait(100);
                vcl::WaitUntil([&] { return !msgTimer->Enabled(); }, 100);
            }
        }
        // Checked after any leave, so a reader already in the target group is refused without a
        // second row.
        if (FindReaderGroupReaderRecord(reader, target, where))
            return refuse(LoadLangString(182));
        // The row is written only after the panel acknowledged the join; without an answer nothing
        // changes.
        if (!JoinReaderGroup(port, node, number))
            return refuse(LoadLangString(4709));
        try {
            SiteCascade cascade(DM->TalvexConnection);
            cascade.Run("INSERT INTO [GRP_RDR.DBF] (GROUP_ID, LOCATION, READER_ID, NODE_ID) VALUES (?, ?, ?, ?);",
                { target, where, reader, node });
            cascade.Commit();
        } catch (const std::exception& error) {
            CascadeFailed(LoadLangString(183), error);
            return;
        }
        // The location gets a full send because a membership changed.
        MarkFullSendNeeded(where);
        DM->LogActivity(LoadLangString(3403) + " '" + reader + LoadLangString(4723) + target + "'.");
        AddGroupReaderNode(target, targetKind, where, reader, CurrentReaderImage, CurrentReaderState, node);
        return;
    }

    // Access groups need no panel message or connection; the row and the tree change only.
    if (targetKind == AccessGroupNodeKind) {
        if (!FindAccessGroupRecord(target, where))
            return refuse(LoadLangString(184));
        // Read while apllUsrGroups is on the target group found above; the new membership row
        // takes this time zone.
        const int zone = Int(DM->apllUsrGroups, "TIME_ZONE");
        if (FindAccessGroupReaderRecord(reader, target, where))
            return refuse(LoadLangString(182));
        try {
            SiteCascade cascade(DM->TalvexConnection);
            cascade.Run("INSERT INTO [USRGRPRDR.DBF] (GROUP_ID, LOCATION, READER_ID, NODE_ID, TIME_ZONE) VALUES "
                        "(?, ?, ?, ?, ?);",
                { target, where, reader, node, zone });
            cascade.Commit();
        } catch (const std::exception& error) {
            CascadeFailed(LoadLangString(184), error);
            return;
        }
        MarkFullSendNeeded(where);
        shell_.AddWarning(LoadLangString(185), true);
        DM->LogActivity(LoadLangString(3403) + " '" + reader + LoadLangString(4710) + target + "'.");
        AddGroupReaderNode(target, targetKind, where, reader, CurrentReaderImage, CurrentReaderState, node);
        return;
    }

    // The target node's address is masked to its low byte like the dragged reader's.
    if (IsReaderImage(targetKind) && IsOdd(targetKind))
        return ReplaceReader(target, targetNode & 0xFF, where);
    // Every other target kind is refused.
    refuse(LoadLangString(190));
}

// ---- Replacing a reader that does not answer ----

void TQVExplForm::ReplaceReader(const QString& targetName, int targetNode, const QString& location)
{
    // The dragged reader is the new device, and the drop target is the old reader whose name and
    // node it takes over.
    QWidget* parent = shell_.DialogParent();
    const auto refuse = [parent](const QString& text) { vcl::MessageDlg(text, vcl::MsgKind::Error, vcl::mbOK, parent); };
    const QString newName = CurrentReaderName.trimmed();
    const int newNode = CurrentReaderNode & 0xFF;
    // Bus addressing needs the location connected; otherwise the operator may connect and drop
    // again.
    if (!ConnectedLocationNode || ConnectedLocationNode->text(0).trimmed() != location) {
        if (vcl::AskYesNo(LoadLangString(186), parent))
            Connect1Click();
        return;
    }
    if (!vcl::AskYesNo(LoadLangString(187) + targetName + "'?", parent))
        return;

    // Positions ApllReaders on the new device's row; the values below are read from it before the
    // row moves to the old reader.
    if (!FindReaderByNameAndNode(newName, newNode, location))
        return vcl::ShowMessage(LoadLangString(189), parent);
    ads::TAdsTable& readers = DM->ApllReaders;
    const QString serial = Text(readers, "SERIAL_NUM").trimmed();
    const double swRev = readers.FieldByName("SW_REV").AsFloat();
    const int readerNumber = Int(readers, "RDR_NUM");
    const int newModel = Int(readers, "RDR_TYPE");
    const QString group = Text(readers, "GROUP_ID").trimmed();
    const QString panelSerial = Text(readers, "PANEL_SN").trimmed();
    // Kept in a member, and also used as the port for every message and update that follows.
    DragReaderPort = Int(readers, "COM_HANDEL");
    // An empty serial, or one longer than 9 characters, cannot be sent in Change Bus Address, so
    // it is refused.
    if (serial.isEmpty() || serial.size() > MaxBusAddressSerial)
        return refuse(LoadLangString(4094) + "! " + QString("The serial number '%1' cannot be given a bus address.").arg(serial));
    if (!IsGroupOpenOnPort(DragReaderPort, group))
        return refuse(LoadLangString(4593));

    // From here ApllReaders is on the old reader's row.
    if (!FindReaderByNameAndNode(targetName, targetNode, location))
        return vcl::ShowMessage(LoadLangString(188), parent);
    const int oldModel = Int(readers, "RDR_TYPE");
    // Truncated to an integer and kept in ReplacedReaderSwRev only once the tables have committed.
    const int oldSwRev = static_cast<int>(readers.FieldByName("SW_REV").AsFloat());
    // Both readers must be in the same connection group, compared case-blind.
    if (Text(readers, "GROUP_ID").trimmed().compare(group, Qt::CaseInsensitive) != 0)
        return refuse(LoadLangString(4094) + "! " + LoadLangString(4711));
    bool upgradeConfig = false;
    // For example, new 4 on old 3 is accepted with the RDRCFG type upgraded; new 3 on old 4 gets
    // the refusal for string 4712; any other pair of different models gets the one for 4713.
    if (newModel != oldModel) {
        if (newModel == ModelLpx && oldModel == ModelLpxe)
            return refuse(LoadLangString(4712));
        if (!(newModel == ModelLpxe && oldModel == ModelLpx))
            return refuse(LoadLangString(4094) + "! " + LoadLangString(4713));
        upgradeConfig = true;
    }

    // The device goes to the old address first; it must answer there before anything is written.
    const int port = DragReaderPort;
    // Change Bus Address by serial number from one node to another. It is used both to move the
    // device and to send it back.
    const auto move = [&](int from, int to) {
        if (engine_)
            engine_->TxChgBusAddr(static_cast<comm::PortHandle>(port), static_cast<std::uint8_t>(from),
                serial.toStdString(), static_cast<std::uint8_t>(to));
    };
    // Each send repeats the move and then asks for status at the old reader's node, so an answer
    // there shows the device arrived.
    const bool answered = SendUntilAnswered(port, targetNode, AddressConfirmWaitMs, [&] {
        move(newNode, targetNode);
        if (engine_)
            engine_->TxRequestStatus(static_cast<comm::PortHandle>(port), static_cast<std::uint8_t>(targetNode));
    });
    // Without an answer the device is sent back to its own address and no table is touched.
    if (!answered) {
        move(targetNode, newNode);
        return refuse(QString("The device '%1' did not answer at node %2; nothing was changed.").arg(newName).arg(targetNode));
    }

    // The new device's own reader groups, which it leaves at its new address.
    const QList<int> ownGroups = ReaderGroupNumbers(newName, location, newNode);
    // One transaction: the old reader's row takes the new device's identity and keeps its name and
    // node, and the new device's own rows are deleted. If it fails, the device is moved back.
    try {
        SiteCascade cascade(DM->TalvexConnection);
        cascade.Run("UPDATE [READERS.DBF] SET SERIAL_NUM = ?, SW_REV = ?, RDR_NUM = ?, COM_HANDEL = ?, RDR_TYPE = ?, "
                    "PANEL_SN = ? WHERE (UPPER(LOCATION) = UPPER(?)) AND (UPPER(READER_ID) = UPPER(?)) AND (NODE_ID = ?);",
            { serial, swRev, readerNumber, port, newModel, panelSerial, location, targetName, targetNode });
        if (upgradeConfig)
            cascade.Run("UPDATE [RDRCFG.DBF] SET RDR_TYPE = ? WHERE (UPPER(LOCATION) = UPPER(?)) AND "
                        "(UPPER(READER_ID) = UPPER(?)) AND (NODE_ID = ?);",
                { ModelLpxe, location, targetName, targetNode });
        DeleteReaderRows(cascade, newName, location, newNode);
        cascade.Commit();
    } catch (const std::exception& error) {
        move(targetNode, newNode);
        CascadeFailed(LoadLangString(4094) + "!", error);
        return;
    }
    // Set only after the commit, so a failed replacement leaves it as it was.
    ReplacedReaderSwRev = oldSwRev;
    DM->LogActivity(LoadLangString(4714) + newName + "' " + LoadLangString(4715) + " '" + serial + "'.");
    DM->LogActivity(LoadLangString(4446) + newName);
    if (shell_.MobileAccessEnabled() && Neighbours.Cloud) {
        Neighbours.Cloud->CloudReplaceReader(location, targetName, newName); // removes newName's record too
    }
    // Repositions on the old reader's row before it is marked online.
    if (FindReaderByNode(targetName, location, targetNode))
        SetReaderOnline(targetName, targetNode, true);
    // The new device's name and node no longer have rows, so its tree nodes go.
    DeleteReaderNodes(newName, CurrentReaderImage, location, newNode);
    MarkFullSendNeeded(location);

    // Sent only after the commit, and their answers are not checked.
    for (int number : ownGroups)
        TellGroupLeave(port, targetNode, number);
    // The old reader's reader groups, joined again at its address.
    QStringList silentGroups;
    {
        // The group names are collected first, and the joins are sent after the walk over the rows
        // has ended.
        QStringList groups;
        ads::TAdsTable rows(DM->TalvexConnection, "GRP_RDR.DBF");
        // The padding to 20 and 30 characters matches the fixed-width READER_ID and LOCATION
        // fields.
        rows.SetFilter("UPPER(READER_ID)=UPPER(Padr(?,20,' ')) AND UPPER(LOCATION)=UPPER(Padr(?,30,' ')) AND NODE_ID = ?",
            { targetName, location, targetNode });
        rows.SetFiltered(true);
        rows.Open();
        for (rows.First(); !rows.Eof(); rows.Next())
            groups << Text(rows, "GROUP_ID").trimmed();
        // A group missing from GROUPS is skipped without notice; one found whose join is not
        // acknowledged is listed in the warning.
        for (const QString& name : groups)
            if (FindConnGroupRecord(name, location) && !JoinReaderGroup(port, targetNode, Int(DM->ApllGroups, "GRP_NODE")))
                silentGroups << name;
    }
    // Only a warning: the replacement has already committed.
    if (!silentGroups.isEmpty())
        vcl::MessageDlg(QString("The reader '%1' did not confirm joining: %2").arg(targetName, silentGroups.join(", ")),
            vcl::MsgKind::Warning, vcl::mbOK, parent);

    FillListView(SelectedTreeNode);
    RestoreSingleReader(targetName, targetNode);
    if (DM->ApllReaders.Active())
        DM->ApllReaders.Refresh();
    LoginAfterBackup = 1;
}

// ---- IN Readers and OUT Readers from the panel dialogs ----

void TQVExplForm::SetReaderInOutGroup(int port, int groupAddress, const QString& readerName, int node, int image)
{
    // Changing IN or OUT membership needs a privilege of 1 or better.
    if (!MayChangeReaders(1, "Properties"))
        return;
    const QString location = ConnectedLocationName();
    const QString reader = readerName.trimmed();
    // Any address other than the two fixed ones means none; for example 0 makes the reader leave
    // both groups.
    const int number = groupAddress == InReadersNumber || groupAddress == OutReadersNumber ? groupAddress : 0;
    const bool none = number == 0;
    // The fixed groups are found by their addresses, as a drop finds the other one: their names are those
    // of the language the location was built in.
    const QString group = none ? QString() : ReaderGroupNamed(number, location);
    // A fixed group missing from the location's GROUPS rows stops the change before the panel is
    // told anything.
    if (!none && group.isEmpty()) {
        FillListView(SelectedTreeNode);
        vcl::MessageDlg(LoadLangString(183), vcl::MsgKind::Error, vcl::mbOK, shell_.DialogParent());
        return;
    }
    // The panel leaves the fixed group it must no longer be in before it joins the other one, whatever the
    // membership rows say: a panel may hold a group its row has lost.
    const auto leave = [&](int fixedNumber) {
        // With a membership row, LeaveReaderGroup deletes it, tells the panel and removes the tree
        // node. Without one, the panel is only told, and the result is true.
        const QString fixed = ReaderGroupNamed(fixedNumber, location);
        if (!fixed.isEmpty() && FindReaderGroupReaderRecord(reader, fixed, location))
            return LeaveReaderGroup(reader, fixed, fixedNumber, location, port, node, image);
        TellGroupLeave(port, node, fixedNumber);
        return true;
    };
    // With none, OUT is left only when leaving IN succeeded, because of the && short-circuit.
    const bool left = none ? leave(InReadersNumber) && leave(OutReadersNumber)
        : number == InReadersNumber ? leave(OutReadersNumber)
        : number == OutReadersNumber ? leave(InReadersNumber)
                                     : true;
    // With none, the work ends after the leaves; a failed leave stops before any join.
    if (none || !left) {
        FillListView(SelectedTreeNode);
        return;
    }
    // The join must be acknowledged before any row is written.
    if (!JoinReaderGroup(port, node, number)) {
        FillListView(SelectedTreeNode);
        vcl::MessageDlg(QString("The reader '%1' did not confirm joining: %2").arg(reader, group), vcl::MsgKind::Warning,
            vcl::mbOK, shell_.DialogParent());
        return;
    }
    // An existing membership row is kept as it is; the join is sent either way, so the panel
    // matches the row.
    if (!FindReaderGroupReaderRecord(reader, group, location)) {
        try {
            SiteCascade cascade(DM->TalvexConnection);
            cascade.Run("INSERT INTO [GRP_RDR.DBF] (GROUP_ID, LOCATION, READER_ID, NODE_ID) VALUES (?, ?, ?, ?);",
                { group, location, reader, node });
            cascade.Commit();
        } catch (const std::exception& error) {
            CascadeFailed(LoadLangString(183), error);
            return;
        }
        // The new tree node gets no state image.
        AddGroupReaderNode(group, ReaderGroupNodeKind, location, reader, image, NoStateImage, node);
    }
    FillListView(SelectedTreeNode);
}
