// The commands of the wireless reader set-up: provisioning and its outcome, panel replacement, the
// wireless function on and off, and the hub firmware load.
#include "config/ManageCon.h"

#include "config/EnterPanelSnDlg.h"

#include "comm/TQVProtocolForm.h"
#include "data/DataModule.h"
#include "services/ConfigServices.h"
#include "services/ExplorerReplyServices.h"
#include "services/ExplorerServices.h"
#include "services/FirmwareFileSender.h"
#include "services/SiteTreeNodes.h"
#include "texts/LangStrings.h"
#include "widgets/JobDialog.h"

#include "platform/vcl/IniFile.h"
#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Timer.h"
#include "platform/vcl/Wait.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QTreeWidget>

namespace {

// Sent as the second serial by commands that name no single reader. It has SerialLength
// characters, like a real serial.
constexpr char NoSecondSerial[] = "0000000";
constexpr int SerialLength = 7;
// The mode byte that TxSetWirelessConfig sends for wireless on or off.
constexpr std::uint8_t WirelessOnMode = 1;
constexpr std::uint8_t WirelessOffMode = 2;

// Values 1 to 5 are sent as the command byte of the modify command. HubFirmware is only stored in
// PendingCommand, so that the completion report finishes the firmware load.
enum Command { ProvisionOne = 1, ProvisionAll, UnprovisionOne, UnprovisionAll, ReplacePanel, HubFirmware };

// True only when the operator answers Yes.
bool Ask(const QString& text, QWidget* parent)
{
    return vcl::MessageDlg(text, vcl::MsgKind::Confirmation, vcl::mbYesNo, parent) == vcl::mrYes;
}

// "This is not a regular file and was not read: " (the file follows)
constexpr int kNotRegularFileText = 4837;

void Refuse(const QString& text, QWidget* parent)
{
    vcl::MessageDlg(text, vcl::MsgKind::Error, vcl::mbOK, parent);
}

// A firmware file named in the definitions: a plain file name of a regular, non-empty file in the
// firmware folder itself (no path, no link out of the folder).
bool FirmwareFileUsable(const QString& folder, const QString& name)
{
    // Refuses empty names, "." and "..", and any name with a forward or back slash. The file
    // opened is therefore always directly inside the firmware folder.
    if (name.isEmpty() || name == "." || name == ".." || name.contains('/') || name.contains('\\'))
        return false;
    const QFileInfo file(QDir(folder).filePath(name));
    // isFile follows links, so links are refused separately. A zero-byte file is refused as well.
    return file.isFile() && !file.isSymLink() && file.size() > 0;
}

} // namespace

// ---- Provisioning ----

void TfrmManageCon::ActionAddSelectedReaderExecute()
{
    QTreeWidgetItem* row = readerListView->currentItem();
    if (!row)
        return;
    // Only a reader in ReadyState can be added. Rows in other states are refused with a message.
    if (NodeStateImage(row) != ReadyState) {
        Refuse("Reader must be in the un-provisioned state to add", this);
        return;
    }
    const PanelEntry* panel = PanelRow(SelectedPanelSerial);
    // When the selected panel is not in the table, the limit check is skipped. For example, a
    // panel with 16 readers is refused.
    if (panel && panel->ReaderCount >= MaxReadersPerPanel) {
        Refuse("This Zelt.16 has the maximum number of readers.\n\r"
               "You would need to remove a reader from the panel before adding another one.",
            this);
        return;
    }
    if (!Ask("Add the selected reader to the secure wireless network now?", this))
        return;
    // Kept for HandleCommandResult and tmrPostMessageTimer, which look up this reader once the
    // outcome arrives.
    ReaderSerial = row->text(0);
    SendModify(ProvisionOne, ReaderSerial, "Add selected reader command was sent to the QV-NEX");
}

void TfrmManageCon::ActionAddAllReadersExecute()
{
    // The question comes before the count check, so a confirmed request can still be refused.
    if (!Ask("Add all of the readers to the secure wireless network now?", this))
        return;
    const PanelEntry* panel = PanelRow(SelectedPanelSerial);
    // For example, 14 readers plus 3 ready ones make 17, which is refused. 13 plus 3 make 16,
    // which is allowed.
    if ((panel ? panel->ReaderCount : 0) + ReadyCount > MaxReadersPerPanel) {
        Refuse("This Zelt.16 has too many readers to add, total will be more than 16.\n\r"
               "You would need to remove a reader(s) from the panel before adding all.",
            this);
        return;
    }
    SendModify(ProvisionAll, NoSecondSerial, "Add all readers command was sent to the QV-NEX");
}

void TfrmManageCon::ActionRemoveSelectedReaderExecute()
{
    QTreeWidgetItem* row = readerListView->currentItem();
    if (!row)
        return;
    if (NodeStateImage(row) != ActiveState) {
        Refuse("Reader must be in the provisioned state to remove.", this);
        return;
    }
    if (!Ask("Remove the selected reader from TALVEX. Are you sure?", this))
        return;
    ReaderSerial = row->text(0);
    SendModify(UnprovisionOne, ReaderSerial, "Remove selected reader command was sent to the QV-NEX");
}

void TfrmManageCon::ActionRemoveAllReadersExecute()
{
    if (!Ask("Remove all of the readers from TALVEX.  Are you sure?", this))
        return;
    SendModify(UnprovisionAll, NoSecondSerial, "Remove all readers command was sent to the QV-NEX");
}

void TfrmManageCon::SendModify(int command, const QString& secondSerial, const QString& statusText)
{
    // Checked before the busy cursor or anything is sent, so a refusal leaves no state changed.
    if (SiteKey == 0) {
        Refuse("No site key: the wireless readers cannot be changed.", this);
        return;
    }
    SetBusy(true);
    // The outcome message of an earlier list is not this command's.
    tmrPostMessage->SetEnabled(false);
    // Tells HandleCommandResult and tmrPostMessageTimer how to read the outcome of this command.
    PendingCommand = command;
    // Goes to node 0 with the site key, the selected panel's serial, the second serial and the
    // command byte. Without an engine, nothing is sent.
    if (links_.Engine)
        links_.Engine->TxModifyWirelessRdrs(comm::PortHandle(Port), 0, static_cast<std::int32_t>(SiteKey),
            SelectedPanelSerial.toStdString(), secondSerial.toStdString(), std::uint8_t(command));
    SetStatus(statusText);
}

// A kind-1 report with status 0 for the selected panel.
void TfrmManageCon::HandleCommandResult()
{
    switch (PendingCommand) {
    case ProvisionOne: {
        ReadersAdded = true;
        // The new reader is added under the selected hub with the wireless reader model, so its
        // hover text names the wireless reader.
        if (QTreeWidgetItem* hub = HubNode(SelectedHubSerial))
            AddTreeNode(hub, ReaderSerial, ReaderImage, NoStateImage, WirelessReaderModel);
        if (PanelEntry* row = HubRow(SelectedHubSerial)) {
            // The panel node's data value is the count that the panel hover text shows. For
            // example, 5 becomes 6, shown as "total readers: 6".
            ++row->ReaderCount;
            SetNodeDataValue(PanelNode(row->PanelSerial), row->ReaderCount);
        }
        SetStatus("Provision reader command complete");
        break;
    }
    // Provision-all changes no tree node here; only the flag for the close-time question is set.
    case ProvisionAll:
        ReadersAdded = true;
        SetStatus("Provision all readers command complete");
        break;
    case UnprovisionOne: {
        bool rebuilt = false;
        RemoveProvisionedReader(ReaderSerial, rebuilt);
        SetStatus("Un-provision reader command complete");
        break;
    }
    case UnprovisionAll: {
        bool rebuilt = false;
        // Each row still in ActiveState at this point is removed from the site and from the hub's
        // nodes.
        for (int i = 0; i < readerListView->topLevelItemCount(); ++i) {
            QTreeWidgetItem* row = readerListView->topLevelItem(i);
            if (NodeStateImage(row) == ActiveState)
                RemoveProvisionedReader(row->text(0), rebuilt);
        }
        SetStatus("Un-provision all readers command complete");
        break;
    }
    case ReplacePanel:
        // Marks readers as added, so closing the dialog offers the group reader search.
        ReadersAdded = true;
        SetStatus("Replace panel command complete");
        break;
    case HubFirmware:
        // The firmware load ends here: the busy cursor set when the file was sent is cleared, and
        // the job dialog is finished.
        SetBusy(false);
        ShowJobStatus(links_.JobDialog, "QV-NEX firmware load complete");
        FinishJobDialog(links_.JobDialog);
        SetStatus("QV-NEX firmware load complete");
        break;
    default:
        break;
    }
    // Started after every result, including an unknown pending command.
    tmrStartRefresh->SetEnabled(true);
}

// An un-provisioned reader leaves the site (its READERS row, its site tree nodes) and the panel tree.
void TfrmManageCon::RemoveProvisionedReader(const QString& serial, bool& treeRebuilt)
{
    // Site records change only when all three services are present and the reader is found by
    // serial. The name, picture and node are then read from DM->ApllReaders.
    if (links_.ExplorerReplies && links_.Explorer && DM && links_.ExplorerReplies->FindReaderBySerial(serial)) {
        ads::TAdsTable& readers = DM->ApllReaders;
        const QString name = readers.FieldByName("READER_ID").AsString().trimmed();
        // The reader's kind as the site tree shows it (its picture + 10), which no group kind shares.
        const int kind = readers.FieldByName("RDR_IMG").AsInteger() + 10;
        const int node = readers.FieldByName("NODE_ID").AsInteger();
        // When the item is deleted, the site display is refreshed and the caller learns that the
        // site tree was rebuilt.
        if (links_.Explorer->DeleteExplorerItem(
                name, kind, node, ConnectionGroupNodeKind, GroupName, ConnectedLocationName(), true)) {
            links_.Explorer->RefreshDisplay();
            treeRebuilt = true;
        }
    }
    // Goes backwards because deleting a QTreeWidgetItem detaches it from its parent, which shifts
    // the later indices. Every child with this text is removed.
    if (QTreeWidgetItem* hub = HubNode(SelectedHubSerial))
        for (int r = hub->childCount() - 1; r >= 0; --r)
            if (hub->child(r)->text(0) == serial)
                delete hub->child(r);
    // The count never goes below zero. For example, 0 stays 0 while 4 becomes 3, written back to
    // the panel node.
    if (PanelEntry* row = HubRow(SelectedHubSerial); row && row->ReaderCount > 0) {
        --row->ReaderCount;
        SetNodeDataValue(PanelNode(row->PanelSerial), row->ReaderCount);
    }
}

void TfrmManageCon::tmrPostMessageTimer()
{
    // Disabled first, so each enabling of the timer shows at most one outcome message.
    tmrPostMessage->SetEnabled(false);
    auto rowOf = [this](const QString& caption) -> QTreeWidgetItem* {
        for (int i = 0; i < readerListView->topLevelItemCount(); ++i)
            if (readerListView->topLevelItem(i)->text(0) == caption)
                return readerListView->topLevelItem(i);
        return nullptr;
    };
    // Compares every row of the reader list with the state. An empty list counts as all in the
    // state.
    auto allIn = [this](int state) {
        for (int i = 0; i < readerListView->topLevelItemCount(); ++i)
            if (NodeStateImage(readerListView->topLevelItem(i)) != state)
                return false;
        return true;
    };
    QString text;
    switch (PendingCommand) {
    case ProvisionOne:
    case UnprovisionOne:
        // When the reader is no longer in the list, no message is shown.
        if (QTreeWidgetItem* row = rowOf(ReaderSerial)) {
            const bool one = PendingCommand == ProvisionOne;
            // Success means the row reached the target state: ActiveState after provisioning,
            // ReadyState after un-provisioning.
            if (NodeStateImage(row) == (one ? ActiveState : ReadyState))
                text = one ? "SUCCESS: Reader provisioned." : "SUCCESS: Reader un-provisioned.";
            else
                text = one ? "ERROR: Reader not provisioned.  Check signal strength."
                           : "ERROR: Reader not un-provisioned.  Check signal strength.";
        }
        break;
    case ProvisionAll:
        text = allIn(ActiveState) ? "SUCCESS: All reader(s) were provisioned."
                                  : "ERROR: Not all readers were provisioned.  Check signal strength.";
        break;
    case UnprovisionAll:
        text = allIn(ReadyState) ? "SUCCESS: All reader(s) were un-provisioned."
                                 : "ERROR: Not all readers were un-provisioned.  Check signal strength.";
        break;
    default:
        break;
    }
    // The "ERROR" prefix of the text chooses the error box. Every other text gets an information
    // box.
    if (!text.isEmpty())
        vcl::MessageDlg(text, text.startsWith("ERROR") ? vcl::MsgKind::Error : vcl::MsgKind::Information,
            vcl::mbOK, this);
}

// ---- Panel replacement ----

void TfrmManageCon::ActionReplacePanelExecute()
{
    QTreeWidgetItem* panel = SelectedPanelNode();
    // Returns without a message when no panel (or hub of a panel) is selected or the operator
    // answers No.
    if (!panel || !Ask("Do you want to replace a Zelt.16 control panel?", this))
        return;
    TenterPanelSnDlg* dialog = links_.PreviousSerialDialog;
    if (!dialog || Run(*dialog) != QDialog::Accepted)
        return;
    const QString previous = dialog->edtPreviousSN->text();
    // Only the length is checked. For example, a 6-character entry is refused.
    if (previous.size() != SerialLength) {
        Refuse("Incorrect serial number, must be 7 digits.", this);
        return;
    }
    // The command names the panel selected in the tree.
    SelectedPanelSerial = panel->text(0);
    // The typed serial of the replaced panel travels as the command's second serial.
    SendModify(ReplacePanel, previous, "Replace QV-KELD command was sent to the QV-NEX");
}

// ---- Wireless on and off ----

void TfrmManageCon::SetWireless(bool on)
{
    QTreeWidgetItem* panel = SelectedPanelNode();
    if (!panel)
        return;
    if (SiteKey == 0) {
        Refuse("No site key: the wireless readers cannot be changed.", this);
        return;
    }
    // Only switching off sets the busy cursor; SetBusy(false) below is harmless when it was not
    // set.
    if (!on)
        SetBusy(true);
    SetStatus("Message sent");
    SelectedPanelSerial = panel->text(0);
    ClearReaderList();
    // Cleared before sending, so an earlier acknowledgement cannot end this wait.
    AckReceived = false;
    if (links_.Engine)
        links_.Engine->TxSetWirelessConfig(comm::PortHandle(Port), 0, static_cast<std::int32_t>(SiteKey),
            SelectedPanelSerial.toStdString(), on ? WirelessOnMode : WirelessOffMode);
    // Close ends the wait; the dialog is not freed before this handler has returned.
    vcl::WaitUntil([this] { return AckReceived || closing_; }, SilenceMs);
    // After a close, FormClose has already cleared the busy cursor and the registration, so the
    // handler leaves at once.
    if (closing_)
        return;
    SetBusy(false);
    // After SilenceMs (10000) without an acknowledgement, the status bar names the silent panel
    // and the tree is not refreshed.
    if (!AckReceived) {
        SetStatus("No answer from the Zelt.16 " + SelectedPanelSerial);
        return;
    }
    // Re-reads the panels, so the tree shows the panel's new wireless state.
    ActionRefreshPanelsExecute();
}

// ---- Hub firmware ----

void TfrmManageCon::ActionCheck4HubFirmwareExecute()
{
    QTreeWidgetItem* hub = panelTreeView->currentItem();
    // Only a hub node that has a parent panel can start a load.
    if (!hub || ExplorerNodeKind(hub) != HubImage || !hub->parent())
        return;
    // The firmware is addressed to the hub's parent panel by its serial.
    SelectedPanelSerial = hub->parent()->text(0);
    const QString folder = QDir(links_.DatabaseFolder).filePath("Device_firmware");
    const vcl::TIniFile definitions(QDir(folder).filePath("qv_fw_defs.ini"));
    // A definitions file that is not a regular file is refused, with its name shown after the
    // language text.
    if (definitions.Refused()) {
        Refuse(LoadLangString(kNotRegularFileText) + definitions.FileName(), this);
        return;
    }
    FirmwareFile = definitions.ReadString("QV-NEX", "fw_file", QString());
    FirmwareDate = definitions.ReadString("QV-NEX", "fw_date", QString());
    FirmwareVersion = definitions.ReadString("QV-NEX", "fw_ver", QString());
    // The file and the version are required, but the date is not. Either one missing means no
    // update is offered.
    if (FirmwareFile.isEmpty() || FirmwareVersion.isEmpty()) {
        vcl::ShowMessage("Firmware update is not available.", this);
        return;
    }
    if (!FirmwareFileUsable(folder, FirmwareFile)) {
        Refuse("Firmware file can not be found.", this);
        return;
    }
    if (!Ask("Firmware version " + FirmwareVersion + " is available. Load it now?", this))
        return;
    FirmwareFileSender* sender = links_.Config ? links_.Config->FirmwareSender() : nullptr;
    if (!sender) {
        Refuse("QV-NEX firmware cannot be loaded: this program has no firmware sender.", this);
        return;
    }
    // The dialog stays disabled while the file is sent and is enabled again whether the send
    // worked or not.
    setEnabled(false);
    const bool sent = sender->SendFirmwareFileBySerial(
        Port, QDir(folder).filePath(FirmwareFile), WirelessHubFirmwareDevice, SelectedPanelSerial);
    if (sent) {
        SetStatus("QV-NEX firmware was sent to the QV-KELD");
        ShowJobStatus(links_.JobDialog, "Loading QV-NEX in progress, please wait...");
        SetBusy(true);
        // The busy cursor stays on until the completion report reaches HandleCommandResult with
        // this pending command.
        PendingCommand = HubFirmware;
    } else {
        SetStatus("Error sending QV-NEX firmware to the QV-KELD");
    }
    setEnabled(true);
}

void TfrmManageCon::panelTreeViewDblClick()
{
    QTreeWidgetItem* node = panelTreeView->currentItem();
    // Acts only when Show Current Reader List is enabled, that is, on a hub whose panel has
    // wireless on.
    if (node && ExplorerNodeKind(node) == HubImage && ActionShowCurrentReaders->isEnabled())
        ActionShowCurrentReadersExecute();
}
