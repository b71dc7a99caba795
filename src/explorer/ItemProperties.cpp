// Properties of the selected site item: the dialog that fits its kind (and, for a reader, its model), the
// checks before it opens, and what follows its close: installing firmware the dialog sent to a panel and
// backing up settings it changed. The dialogs belong to the configuration part and are reached through
// ConfigServices. Change Icon picks a reader's picture and shows it on every node of the reader.
#include "explorer/ExplForm.h"
#include "explorer/SiteTableAccess.h"

#include "comm/TQVProtocolForm.h"
#include "data/DataModule.h"
#include "data/WorkstationSession.h"
#include "services/CloudServices.h"
#include "services/ConfigServices.h"
#include "services/MainFormState.h"
#include "services/NeighbourServices.h"
#include "services/SiteTreeNodes.h"
#include "texts/LangStrings.h"

#include "platform/ads/Table.h"
#include "platform/vcl/MessageBoxes.h"

#include <QTreeWidget>

using namespace sitetables;

namespace {

// Text id shown, followed by the location name, when the item's location is not the one the
// workstation is connected to.
constexpr int NotConnectedText = 123;
// Each picture has two image kinds, an even one and the odd one after it, so the pictures span 2 ×
// 16 = 32 kinds from FirstReaderImage.
constexpr int ReaderPictures = 16;

struct PanelModel {
    int model;
    PanelPropertiesDialog dialog;
    QString prefix;
    QString wirelessFirmwareText;
};

// The panel property dialog of each model that has one, with its caption prefix and, for the models with
// a wireless part, the notice shown after firmware went to the wireless device only.
std::optional<PanelModel> PanelModelOf(int model)
{
    using D = PanelPropertiesDialog;
    const QString tovelX = "Firmware was sent to the Tovel X. It may take up to 5 minutes for it to install and "
                           "function, please wait.";
    // Any model not listed gives no dialog, and ReaderProperties then returns without a message.
    // Only model 1 uses the Dorvelle46Tq dialog. Models 11, 13 and 14 carry a wireless-firmware
    // notice, and 13 and 14 share the same text.
    switch (model) {
    case 1:
        return PanelModel { model, D::Dorvelle46Tq, LoadLangString(125), {} };
    case 3:
        return PanelModel { model, D::Lpx, LoadLangString(126), {} };
    case 4:
        return PanelModel { model, D::Lpx, "QV-LPXE : ", {} };
    case 6:
        return PanelModel { model, D::Lpx, "Tovel8 : ", {} };
    case 7:
        return PanelModel { model, D::Lpx, "Tovel9 : ", {} };
    case 8:
        return PanelModel { model, D::Lpx, "LM-VG : ", {} };
    case 9:
        return PanelModel { model, D::Lpx, "LM-QTS : ", {} };
    case 11:
        return PanelModel { model, D::Lpx, "QV-TWL : ",
            "Firmware was sent to the QV-TWL. It may take up to 5 minutes for it to install and function, please "
            "wait." };
    case 13:
        return PanelModel { model, D::Lpx, "TovelX : ", tovelX };
    case 14:
        return PanelModel { model, D::Lpx, "TovelX-R (((Wireless))): ", tovelX };
    default:
        return std::nullopt;
    }
}

// A null node gives an empty string, so a missing parent or connection compares equal only to an
// empty name.
QString Trimmed(const QTreeWidgetItem* node)
{
    return node ? node->text(0).trimmed() : QString();
}

} // namespace

// ---- Properties ----

void TQVExplForm::Properties1Click()
{
    QTreeWidget* list = shell_.ContentsList();
    QTreeWidget* tree = shell_.SiteTree();
    QTreeWidgetItem* item = nullptr;
    QTreeWidgetItem* context = nullptr;
    bool fromList = false;
    // The list counts only while it has the focus and its current item is selected. Its item's
    // context is then the tree node the list shows; for a tree item the context is that item's
    // parent.
    if (list && list->hasFocus() && list->currentItem() && list->currentItem()->isSelected()) {
        item = list->currentItem();
        context = SelectedTreeNode;
        fromList = true;
    } else if (tree && tree->currentItem()) {
        // The tree with the focus, or, when no pane has it, the tree's selected node.
        item = tree->currentItem();
        context = item->parent();
    }
    if (!item)
        return;
    const QString name = item->text(0).trimmed();
    const int kind = ExplorerNodeKind(item);
    // Only the low byte of the node data is used as the reader's node address.
    const int nodeData = NodeDataValue(item) & 0xFF;
    QWidget* parent = shell_.DialogParent();
    // Returns void, so the cases below can write return refused(...) in this void method.
    const auto refused = [&](int textId) {
        vcl::ShowMessage(LoadLangString(4117) + state_.OperatorGroup + LoadLangString(textId), parent);
    };
    // The explorer's own dialogs change settings: explorer rights up to partial.
    const auto mayOpen = [&] {
        if (state_.ExpPriv <= 1)
            return true;
        refused(4700);
        return false;
    };
    ConfigServices* config = Neighbours.Config;

    switch (kind) {
    case LocationNodeKind:
        // Location properties are refused above MiscPriv 2 before explorer rights are checked,
        // with a different text from the group case.
        if (state_.MiscPriv > 2)
            return refused(4701);
        if (!mayOpen())
            return;
        // Only a confirmed dialog refreshes the open locations table and, with mobile access on
        // and a matching location record, pushes the lockdown status to the cloud.
        if (config && config->ShowLocationProperties(name)) {
            if (DM->ApllLocations.Active())
                DM->ApllLocations.Refresh();
            if (shell_.MobileAccessEnabled() && Neighbours.Cloud && FindLocationRecord(name))
                Neighbours.Cloud->CloudUpdateLockdownStatus();
        }
        break;
    case ReaderGroupNodeKind:
    case ConnectionGroupNodeKind: {
        if (state_.MiscPriv > 2)
            return refused(4700);
        if (!mayOpen())
            return;
        bool settingsSent = false;
        // The whole-site fetch runs only if the dialog was confirmed, it reports that settings
        // were sent, and the operator agrees.
        if (config
            && config->ShowGroupProperties(LoadLangString(124) + name, name, nodeData, Trimmed(context), settingsSent)
            && settingsSent && vcl::AskYesNo(LoadLangString(4699), parent))
            btnGetConfigAllClick();
        break;
    }
    case AccessGroupNodeKind:
        if (!mayOpen())
            return;
        if (config)
            config->ShowAccessGroupProperties(name, Trimmed(context));
        break;
    case DoorScheduleNodeKind:
        // A schedule under a location selects that location, and one under another schedule
        // selects the grandparent. Any other context leaves SelectedLocationNode as it was.
        if (context && ExplorerNodeKind(context) == LocationNodeKind)
            SelectedLocationNode = context;
        else if (context && ExplorerNodeKind(context) == DoorScheduleNodeKind)
            SelectedLocationNode = context->parent();
        shell_.OpenTimeZoneList();
        break;
    case TimeZonesNodeKind:
        SelectedLocationNode = context;
        shell_.OpenTimeZoneForm(false, 0);
        break;
    case TimeZoneItemKind:
        SelectedLocationNode = context ? context->parent() : nullptr;
        shell_.OpenTimeZoneForm(true, nodeData);
        break;
    case TimeDateNodeKind: {
        if (!mayOpen())
            return;
        const QString location = Trimmed(context);
        // Time and date open only for the connected location; otherwise the not-connected text
        // names the item's location.
        if (ConnectedLocationNode && Trimmed(ConnectedLocationNode) == location) {
            if (config)
                config->ShowTimeDate();
        } else {
            vcl::ShowMessage(LoadLangString(NotConnectedText) + location, parent);
        }
        break;
    }
    case UsersNodeKind:
        SelectedLocationNode = context;
        // The users node always selects its location, but the editor opens only below UserPriv 2.
        if (state_.UserPriv < 2)
            shell_.Edit3Click();
        break;
    case RootNodeKind:
    case DoorStatusNodeKind:
        break;
    default:
        if (IsReaderImage(kind) || kind == HolidaysNodeKind || kind == TransactionsNodeKind || kind == VideoNodeKind) {
            if (!mayOpen())
                return;
            ReaderProperties(context, name, kind, nodeData, fromList);
        }
        break;
    }
    // Reached after every case that breaks rather than returns, so the list is rebuilt from the
    // tree node after any dialog.
    ListColumnsNode = nullptr;
    FillListView(SelectedTreeNode);
}

void TQVExplForm::ReaderProperties(QTreeWidgetItem* context, const QString& name, int kind, int nodeData, bool)
{
    QWidget* parent = shell_.DialogParent();
    // The context is the reader's group, so the location is the group's parent.
    const QString location = Trimmed(context ? context->parent() : nullptr);
    if (!ConnectedLocationNode || Trimmed(ConnectedLocationNode) != location)
        return vcl::ShowMessage(LoadLangString(NotConnectedText) + location, parent);
    // Node 0 stops here without a message.
    if (nodeData == 0)
        return;
    // The port, model and group below are read from DM->ApllReaders after this lookup succeeds, so
    // it must come first.
    if (!FindReaderByNode(name, Trimmed(ConnectedLocationNode), nodeData))
        return vcl::ShowMessage(LoadLangString(4444), parent);
    // Both flags are cleared before the dialog and then only OR'ed with its outcome.
    // PropertiesNode keeps the node for the reset and backup that follow.
    ReaderSettingsChanged = false;
    SettingsSentToAll = false;
    PropertiesNode = nodeData;
    const int port = Int(DM->ApllReaders, "COM_HANDEL");
    const int model = Int(DM->ApllReaders, "RDR_TYPE");
    if (!IsGroupOpenOnPort(port, Text(DM->ApllReaders, "GROUP_ID").trimmed()))
        return vcl::ShowMessage(LoadLangString(4702), parent);
    // An odd image kind marks a reader that does not answer.
    if (kind & 1)
        return vcl::ShowMessage("Reader is currently offline.", parent);
    const std::optional<PanelModel> panel = PanelModelOf(model);
    ConfigServices* config = Neighbours.Config;
    if (!panel || !config)
        return;

    PanelPropertiesRequest request;
    request.Dialog = panel->dialog;
    request.Caption = panel->prefix + name;
    request.ReaderName = name;
    request.Image = kind;
    request.Location = Trimmed(ConnectedLocationNode);
    request.Port = port;
    request.Model = model;
    request.Node = nodeData;
    PanelPropertiesOutcome outcome;
    // Preset to the tree name. A blank name back from the dialog falls back to it, so the backup
    // always has a name.
    outcome.ReaderName = name;
    const bool lpx = panel->dialog == PanelPropertiesDialog::Lpx;
    const bool shown = config->ShowPanelProperties(request, outcome);
    if (!shown)
        return;
    const QString readerName = outcome.ReaderName.trimmed().isEmpty() ? name : outcome.ReaderName.trimmed();
    ReaderSettingsChanged = ReaderSettingsChanged || outcome.SettingsChanged;
    SettingsSentToAll = SettingsSentToAll || outcome.SentToAll;

    // Only LPX-type dialogs can install panel firmware. Yes resets the panel, tells the operator,
    // disconnects the location and returns, so no backup is offered. Cancel falls through to the
    // backup question. In this branch the wireless notice is never shown.
    if (lpx && outcome.FirmwareSentToPanel) {
        if (vcl::MessageDlg(LoadLangString(4703), vcl::MsgKind::Information, vcl::mbYesCancel, parent) == vcl::mrYes) {
            if (engine_)
                engine_->TxResetPanel(static_cast<comm::PortHandle>(port), static_cast<std::uint8_t>(PropertiesNode));
            vcl::ShowMessage(LoadLangString(4704) + "\n" + LoadLangString(4705) + request.Location + LoadLangString(4706)
                    + "\n" + LoadLangString(4707),
                parent);
            DisconnectLocation(false);
            return;
        }
    } else if (outcome.FirmwareSentToWireless && !panel->wirelessFirmwareText.isEmpty()) {
        vcl::MessageDlg(panel->wirelessFirmwareText, vcl::MsgKind::Information, vcl::mbOK, parent);
    }

    // Settings sent to all readers take precedence: the whole site is fetched instead of backing
    // up this one reader.
    if (SettingsSentToAll) {
        if (vcl::AskYesNo(LoadLangString(127), parent))
            btnGetConfigAllClick();
    } else if (ReaderSettingsChanged && vcl::AskYesNo(LoadLangString(127), parent)) {
        SelectedNode = PropertiesNode;
        SelectedPort = port;
        BackupSingleReader(readerName, SelectedNode);
    }
}

// ---- Reader icons ----

void TQVExplForm::ChangeIcon1Click()
{
    if (!MayChangeReaders(PrivFull, "Change Icon"))
        return;
    QTreeWidget* list = shell_.ContentsList();
    QTreeWidget* tree = shell_.SiteTree();
    QTreeWidgetItem* item = nullptr;
    QTreeWidgetItem* context = nullptr;
    // Unlike Properties, the list's selection counts whether or not the list has the focus. The
    // current item is preferred when it is selected, otherwise the first selected item.
    if (list && !list->selectedItems().isEmpty()) {
        item = list->currentItem() && list->currentItem()->isSelected() ? list->currentItem()
                                                                        : list->selectedItems().first();
        context = SelectedTreeNode;
    } else if (tree && tree->currentItem()) {
        item = tree->currentItem();
        context = item->parent();
    }
    // A reader needs a group context, and the group's parent names the location used below.
    if (!item || !IsReaderImage(ExplorerNodeKind(item)) || !context)
        return;
    const int image = ExplorerNodeKind(item);
    const QString location = Trimmed(context->parent());
    ConfigServices* config = Neighbours.Config;
    const std::optional<int> picture = config ? config->ChooseReaderIcon(LoadLangString(278)) : std::nullopt;
    // The dialog's answer must be one of the 16 pictures, 0 to 15.
    if (!picture || *picture < 0 || *picture >= ReaderPictures)
        return;
    // The picture the reader shows now, answering or not, changes nothing.
    if ((image - FirstReaderImage) / 2 == *picture)
        return;
    // Picture p maps to the even kind FirstReaderImage + 2p. For example, picture 3 gives
    // FirstReaderImage + 6.
    SetReaderIcon(2 * *picture + FirstReaderImage, item->text(0), image, location, NodeDataValue(item) & 0xFF);
}

void TQVExplForm::SetReaderIcon(int newImage, const QString& readerName, int oldImage, const QString& location, int node)
{
    // Checks rights again and rejects odd kinds and kinds outside FirstReaderImage to
    // FirstReaderImage + 31, because it can be called with any image.
    if (!MayChangeReaders(PrivFull, "Change Icon"))
        return;
    if (newImage < FirstReaderImage || newImage >= FirstReaderImage + 2 * ReaderPictures || (newImage & 1))
        return;
    const QString name = readerName.trimmed();
    const QString where = location.trimmed();
    if (!FindReaderByNode(name, where, node))
        return;
    ads::TAdsTable& readers = DM->ApllReaders;
    readers.Edit();
    // The stored value is the new kind less 10, not the picture number.
    readers.FieldByName("RDR_IMG").SetInteger(newImage - 10);
    readers.Post();
    if (shell_.MobileAccessEnabled() && Neighbours.Cloud)
        Neighbours.Cloud->CloudUpdateReaderStatus(readers);

    QTreeWidget* tree = shell_.SiteTree();
    QTreeWidgetItem* root = tree ? tree->topLevelItem(0) : nullptr;
    QTreeWidgetItem* locationNode = nullptr;
    // Only the first top-level item's children are searched, by trimmed name.
    for (int i = 0; root && i < root->childCount() && !locationNode; ++i)
        if (Trimmed(root->child(i)) == where)
            locationNode = root->child(i);
    if (locationNode) {
        tree->setUpdatesEnabled(false);
        // A node keeps showing whether its reader answers.
        const int shown = newImage + (oldImage & 1);
        for (int g = 0; g < locationNode->childCount(); ++g) {
            QTreeWidgetItem* group = locationNode->child(g);
            for (int r = 0; r < group->childCount(); ++r) {
                QTreeWidgetItem* child = group->child(r);
                // In each group the first reader matching name, old kind and node changes, and the
                // break moves on to the next group. A reader on several nodes of the location thus
                // changes in each group it appears in.
                if (Trimmed(child) == name && ExplorerNodeKind(child) == oldImage && (NodeDataValue(child) & 0xFF) == node) {
                    SetExplorerNodeKind(child, shown);
                    break;
                }
            }
        }
        tree->setUpdatesEnabled(true);
    }
    FillListView(SelectedTreeNode);
}
