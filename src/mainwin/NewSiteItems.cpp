// The New submenu of the Explorer menu and of the site pane's pop-up menu: Find, Search and Setup
// Wireless for readers, and new connection groups, reader groups, access groups and locations. One handler
// serves both menus. A new location's rows are written in one transaction, so a failure leaves neither a
// row nor a node behind.
#include "mainwin/MainForm.h"

#include "data/DataModule.h"
#include "data/DefaultRows.h"
#include "services/CloudServices.h"
#include "services/ExplorerReplyServices.h"
#include "services/ExplorerServices.h"
#include "services/NeighbourServices.h"
#include "services/SitePaneTargets.h"
#include "services/SiteTreeNodes.h"
#include "texts/LangStrings.h"
#include "widgets/AddRdrDlg.h"

#include "platform/ads/Connection.h"
#include "platform/vcl/MessageBoxes.h"

#include <QAction>
#include <QLineEdit>
#include <QTreeWidget>

namespace {

// Both accessors may return null; each caller tests the pointer before use.
ExplorerServices* Explorer()
{
    return Neighbours.Explorer;
}

SitePaneTargets* Targets()
{
    return Neighbours.SitePane;
}

} // namespace

// Each command exists once per menu, named with the stem plus "1" or "2": "FindRdrs" gives
// "FindRdrs1" and "FindRdrs2". A name Item does not find is skipped. Qt connections are not
// deduplicated, so a second call would run each handler twice.
void TQVMainForm::BindNewItemCommands()
{
    const std::pair<const char*, void (TQVMainForm::*)()> commands[] = { { "FindRdrs", &TQVMainForm::FindRdrs1Click },
        { "SearchRdrs", &TQVMainForm::SearchRdrs1Click }, { "Wireless", &TQVMainForm::Wireless2Click },
        { "NewConnection", &TQVMainForm::NewConnection1Click }, { "Group", &TQVMainForm::Group1Click },
        { "UserGroup", &TQVMainForm::UserGroup1Click }, { "Location", &TQVMainForm::Location1Click } };
    for (const auto& [stem, handler] : commands)
        for (const char* menu : { "1", "2" })
            if (QAction* item = Item(QString(stem) + menu))
                connect(item, &QAction::triggered, this, handler);
}

bool TQVMainForm::MayAddSiteItem(int refusalId)
{
    // Adding is allowed only with full explorer privilege and a misc privilege below view-only.
    // Otherwise the warning joins string 4117, the operator group and the caller's refusal text.
    if (ExpPriv == PrivFull && MiscPriv < PrivViewOnly)
        return true;
    vcl::MessageDlg(LoadLangString(4117) + OperatorGroup + LoadLangString(refusalId), vcl::MsgKind::Warning, vcl::mbOK, this);
    return false;
}

void TQVMainForm::FindRdrs1Click()
{
    if (Explorer())
        Explorer()->StartFindNewReaders(false);
}

void TQVMainForm::SearchRdrs1Click()
{
    if (Explorer())
        Explorer()->StartReaderSearch(false);
}

void TQVMainForm::Wireless2Click()
{
    QString group;
    // The group comes from the focused tree item, or from the focused list item only if it is
    // selected. With neither, the group stays empty and the lookup below decides.
    if (QVTreeView->hasFocus() && QVTreeView->currentItem())
        group = QVTreeView->currentItem()->text(0);
    else if (QVListView->hasFocus() && QVListView->currentItem() && QVListView->currentItem()->isSelected())
        group = QVListView->currentItem()->text(0);
    ExplorerReplyServices* explorer = Neighbours.ExplorerReplies;
    const QString location = SelectedLocationNode ? SelectedLocationNode->text(0) : QString();
    // Missing services and an unknown group all get the same message.
    if (!explorer || !DM || !explorer->FindConnGroupRecord(group, location)) {
        vcl::ShowMessage(LoadLangString(4448), this);
        return;
    }
    ads::TAdsTable& groups = DM->ApllGroups;
    // The fields read from here on are those of DM->ApllGroups after the lookup succeeded.
    if (!groups.FieldByName("CONNECTED").AsBool()) {
        vcl::ShowMessage(LoadLangString(4447) + groups.FieldByName("GROUP_ID").AsString().trimmed(), this);
        return;
    }
    if (Targets())
        Targets()->ShowWirelessSetup(static_cast<int>(groups.FieldByName("COM_HANDEL").AsInteger()),
            static_cast<int>(groups.FieldByName("GRP_NODE").AsInteger()) & 0xFF, group.trimmed());
}

void TQVMainForm::Group1Click()
{
    if (Explorer())
        Explorer()->Group2Click();
}

void TQVMainForm::UserGroup1Click()
{
    if (Explorer())
        Explorer()->UserGroup1Click();
}

void TQVMainForm::NewConnection1Click()
{
    ExplorerServices* explorer = Explorer();
    // The location is checked before the privilege, so with no selection the operator sees this
    // error, not the privilege warning.
    if (!SelectedLocationNode) {
        vcl::MessageDlg(LoadLangString(142), vcl::MsgKind::Error, vcl::mbOK, this);
        return;
    }
    if (!explorer || !MayAddSiteItem(4697))
        return;
    const QString location = SelectedLocationNode->text(0).trimmed();
    const QString stem = LoadLangString(145).trimmed();
    QString proposal = stem;
    // Proposals are the stem, then stem plus 1, stem plus 2 and so on, until a name is free in
    // this location. Without reply services the stem is proposed as it stands.
    for (int n = 1; Neighbours.ExplorerReplies && Neighbours.ExplorerReplies->FindConnGroupRecord(proposal, location); ++n)
        proposal = stem + QString::number(n);
    if (!explorer->AddExplorerItem(proposal, ConnectionGroupNodeKind, 0))
        return;
    // The name is read back from the dialog, because the operator may have changed the proposal.
    const QString name = AddRdrDlg->RdrNameEdit->text().trimmed();
    try {
        AppendConnectionGroup(DM->TalvexConnection, name, location);
    } catch (const std::exception& error) {
        QTreeWidgetItem* node = QVTreeView->currentItem();
        // The new tree node is removed only when the current item carries the failed name.
        explorer->RemoveNewNode(node && node->text(0) == name ? node : nullptr);
        ReportSiteItemFailure(LoadLangString(4440) + name + LoadLangString(4153) + location, error);
        return;
    }
    DM->LogActivity(LoadLangString(4440) + name + LoadLangString(4153) + location);
    if (Targets())
        Targets()->ShowNewConnectionGroupProperties(location, name);
}

void TQVMainForm::ReportSiteItemFailure(const QString& what, const std::exception& error)
{
    const QString text = what + ": " + QString::fromLocal8Bit(error.what());
    AddNetMessage(text);
    DM->LogActivity(text);
    // The failure is always logged; the dialog appears only when someone is there to close it.
    if (!Unattended)
        vcl::MessageDlg(text, vcl::MsgKind::Error, vcl::mbOK, this);
}

void TQVMainForm::WriteNewLocationRows(const QString& location)
{
    // Commit is reached only when every step returned. An exception skips it and reaches
    // Location1Click's catch.
    ads::TAdsTransaction transaction(DM->TalvexConnection);
    AppendDefaultLocation(DM->TalvexConnection, location);
    CreateDefaultTimeZones(location);
    AppendDefaultGroups(DM->TalvexConnection, location);
    AppendDefaultAccessGroups(DM->TalvexConnection, location);
    transaction.Commit();
}

void TQVMainForm::MirrorNewLocation(const QString& location)
{
    CloudServices* cloud = Neighbours.Cloud;
    if (!MobileAccessOn || !cloud)
        return;
    // The mirror sets INCLOUD of what the cloud takes.
    cloud->CloudAddLocation(location);
    // These are the same two default access groups, 128 and 132, that Location1Click adds to the
    // tree, with zones 0 and 1.
    for (const auto& [id, zone] : { std::pair { 128, 0 }, std::pair { 132, 1 } })
        cloud->CloudAddAccessGroup(LoadLangString(id), location, zone);
}

void TQVMainForm::Location1Click()
{
    ExplorerServices* explorer = Explorer();
    if (!explorer || !MayAddSiteItem(4696))
        return;
    if (!explorer->AddExplorerItem(LoadLangString(141), LocationNodeKind, 0))
        return;
    const QString location = AddRdrDlg->RdrNameEdit->text().trimmed();
    // The node is found before the rows are written, so a failed write can remove it.
    QTreeWidgetItem* node = explorer->FindLocationNode(location);
    try {
        WriteNewLocationRows(location);
    } catch (const std::exception& error) {
        explorer->RemoveNewNode(node);
        ReportSiteItemFailure(LoadLangString(4151) + location, error);
        return;
    }
    // Mirroring runs only after the commit, so the cloud never gets a location whose rows failed.
    MirrorNewLocation(location);

    SelectedLocationNode = node;
    AddSiteNode(node, LoadLangString(821), TransactionsNodeKind);
    AddSiteNode(node, LoadLangString(822), UsersNodeKind);
    AddSiteNode(node, LoadLangString(1509), TimeDateNodeKind);
    AddSiteNode(node, LoadLangString(1507), TimeZonesNodeKind);
    AddSiteNode(node, LoadLangString(4118), DoorScheduleNodeKind);
    AddSiteNode(node, LoadLangString(440), HolidaysNodeKind);
    AddSiteNode(node, LoadLangString(4765), DoorStatusNodeKind);
    if (DvrType == "HIK Vision")
        AddSiteNode(node, LoadLangString(4413), VideoNodeKind);
    AddSiteNode(node, FirstConnectionGroupName(), ConnectionGroupNodeKind);
    AddSiteNode(node, LoadLangString(130), ReaderGroupNodeKind, NoStateImage, 224);
    AddSiteNode(node, LoadLangString(131), ReaderGroupNodeKind, NoStateImage, 225);
    // Each default access group gets its own Users and Transactions nodes.
    for (int id : { 128, 132 }) {
        QTreeWidgetItem* group = AddSiteNode(node, LoadLangString(id), AccessGroupNodeKind);
        AddSiteNode(group, LoadLangString(822), UsersNodeKind);
        AddSiteNode(group, LoadLangString(821), TransactionsNodeKind);
    }
    node->setExpanded(true);
    QVTreeView->setCurrentItem(node);
    explorer->FillListView(node);
    if (Targets())
        Targets()->SelectUserListLocation(ConnectedLocationNode ? ConnectedLocationNode->text(0) : location, QString());
    DM->LogActivity(LoadLangString(4151) + location);
    if (Targets())
        Targets()->ShowLocationProperties(location);
    // The refresh lets ApllLocations show the row just committed.
    DM->ApllLocations.Refresh();
}
