// Send Time Zones and Send Users from the site explorer: the explorer asks, checks that the selection's
// location is the connected one and hands the work to the time-zone form and the card-holder engine.
#include "explorer/ExplForm.h"

#include "explorer/SiteTableAccess.h"

#include "data/DataModule.h"
#include "services/CardHolderServices.h"
#include "services/MainFormState.h"
#include "services/NeighbourServices.h"
#include "services/SiteTreeNodes.h"
#include "texts/LangStrings.h"

#include "platform/ads/Table.h"
#include "platform/vcl/MessageBoxes.h"

#include <QTreeWidget>
#include <QTreeWidgetItem>

using namespace sitetables;

namespace {

// The name and node address of the focused list's or tree's selected item; false when neither has one.
bool FocusedItem(QTreeWidget* list, QTreeWidget* tree, QString& name, int& node)
{
    auto focused = [](const QTreeWidget* view) {
        return view && (view->hasFocus() || (view->window() && view->window()->focusWidget() == view));
    };
    const QTreeWidgetItem* item = nullptr;
    if (list && !list->selectedItems().isEmpty() && focused(list))
        item = list->selectedItems().first();
    else if (tree && tree->currentItem() && focused(tree))
        item = tree->currentItem();
    if (!item)
        return false;
    name = item->text(0);
    node = NodeDataValue(item) & 0xFF;
    return true;
}

// Operators with full or door rights (ExpPriv 0 or 1) send to the readers.
bool MaySend(const TMainFormState& state)
{
    return state.ExpPriv <= 1;
}

} // namespace

// The location and connection check of the sends; prepareZones also readies the time-zone form for the
// location first.
static bool SelectionConnected(TQVExplForm& explorer, MainShell& shell, bool prepareZones)
{
    CardHolderServices* cards = Neighbours.CardHolders;
    if (!SelectedLocationNode && DM) {
        ads::TAdsTable locations(DM->TalvexConnection, "LOCATIONS.DBF");
        locations.Open();
        locations.First();
        if (!locations.Eof())
            SelectedLocationNode = explorer.FindLocationNode(Text(locations, "LOCATION"));
    }
    const QString location = SelectedLocationNode ? SelectedLocationNode->text(0) : QString();
    if (prepareZones && cards)
        cards->PrepareTimeZoneSend(location);
    if (!ConnectedLocationNode) {
        vcl::MessageDlg(LoadLangString(270), vcl::MsgKind::Error, vcl::mbOK, shell.DialogParent());
        return false;
    }
    if (location != ConnectedLocationNode->text(0)) {
        vcl::MessageDlg(LoadLangString(123) + location, vcl::MsgKind::Error, vcl::mbOK, shell.DialogParent());
        return false;
    }
    return true;
}

void TQVExplForm::TZAllReadersClick()
{
    if (!MaySend(state_) || !Neighbours.CardHolders)
        return;
    if (!vcl::AskYesNo(LoadLangString(275), shell_.DialogParent()))
        return;
    if (!SelectionConnected(*this, shell_, true))
        return;
    Neighbours.CardHolders->SendTimeZonesToAllReaders();
}

void TQVExplForm::TZSingleReaderClick()
{
    if (!MaySend(state_) || !Neighbours.CardHolders)
        return;
    QString name;
    int node = 0;
    if (!FocusedItem(shell_.ContentsList(), shell_.SiteTree(), name, node))
        return;
    if (!vcl::AskYesNo(LoadLangString(277) + name + "?", shell_.DialogParent()))
        return;
    if (!SelectionConnected(*this, shell_, true))
        return;
    state_.TimeZoneFormOpen = true;
    if (!FindReaderByNode(name, ConnectedLocationNode->text(0), node)) {
        ShowError(LoadLangString(4444));
        return;
    }
    Neighbours.CardHolders->SendZonesToReader(Int(DM->ApllReaders, "COM_HANDEL"), node, name);
}

void TQVExplForm::AllReaders5Click()
{
    if (!MaySend(state_) || !Neighbours.CardHolders)
        return;
    // The card-holder engine asks its own question.
    Neighbours.CardHolders->SendUsersToAllReaders();
}

void TQVExplForm::SingleReader5Click()
{
    if (!MaySend(state_) || !Neighbours.CardHolders)
        return;
    QString name;
    int node = 0;
    FocusedItem(shell_.ContentsList(), shell_.SiteTree(), name, node);
    if (!vcl::AskYesNo(LoadLangString(4095) + name + "?", shell_.DialogParent()))
        return;
    if (!SelectionConnected(*this, shell_, false))
        return;
    if (!FindReaderByNode(name, SelectedLocationNode->text(0), node))
        return;
    const int port = Int(DM->ApllReaders, "COM_HANDEL");
    if (port == 0) {
        ShowError(LoadLangString(123) + "'" + Text(DM->ApllReaders, "READER_ID") + "'");
        return;
    }
    Neighbours.CardHolders->SendUsersToReader(port, node);
}
