/*
 * Sets up one test site per test: the data module opens in a temporary folder and the explorer is
 * built over a main form with full rights. The global DM, the neighbour services and the global
 * name dialog point at the fixture's objects before the rows are written. Then the explorer's
 * table indexes are set and the tree is built. The destructor unhooks those globals and the
 * tree-node pointers, so no later test reaches a destroyed form, explorer or dialog.
 */
#pragma once
// A site in a real database with the main window and the explorer over it: location "North", held by
// another workstation, and "O'Brien" with a connection group whose link is open, three readers (logged
// in, answering, silent), IN and OUT Readers, an access group "Staff" and its 17 default time zones.
#include "explorer/ExplForm.h"

#include "data/DataModule.h"
#include "data/DefaultRows.h"
#include "data/OldLayout.h"
#include "mainwin/MainForm.h"
#include "services/NeighbourServices.h"
#include "services/SiteTreeNodes.h"
#include "widgets/AddRdrDlg.h"

#include "platform/ads/Connection.h"
#include "platform/ads/Table.h"
#include "platform/vcl/Clock.h"
#include "platform/vcl/MessageBoxes.h"
#include "support/TempFolder.h"
#include "support/OpenDataModule.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <memory>

// Lets gtest show QString values in failure messages as quoted text.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

class SiteFixture : public ::testing::Test {
protected:
    // The apostrophe means any query on this location's rows has to carry the name through quoting
    // or parameters.
    static constexpr const char* Site = "O'Brien";

    SiteFixture()
    {
        dm = OpenDataModule(folder.path());
        DM = dm.get();
        // The form has to exist before the explorer, which is built over a reference to it.
        form = std::make_unique<TQVMainForm>();
        form->ProgramTitle = "Site";
        form->DSFunctionOn = true;
        form->ExpPriv = form->UserPriv = form->TransPriv = form->MiscPriv = PrivFull;
        form->OperatorGroup = "Guards";
        explorer = std::make_unique<TQVExplForm>(*form, nullptr);
        explorer->WorkstationId = "WS-A";
        // The one explorer serves both neighbour-service slots; the destructor sets both back to
        // null.
        Neighbours.Explorer = explorer.get();
        Neighbours.ExplorerReplies = explorer.get();
        nameDialog = std::make_unique<TAddRdrDlg>();
        AddRdrDlg = nameDialog.get();
        form->BindExplorerActions(*explorer);
        FillSite();
        explorer->SetExplorerTableIndexes();
        form->BuildExplorerTree();
    }
    ~SiteFixture() override
    {
        // The global is cleared before the dialog it points at is destroyed, and the explorer goes
        // before the form it was built over.
        AddRdrDlg = nullptr;
        nameDialog.reset();
        explorer.reset();
        form.reset();
        Neighbours.Explorer = nullptr;
        Neighbours.ExplorerReplies = nullptr;
        // These can point into the form's tree, so they would dangle once the form is gone.
        ConnectedLocationNode = SelectedLocationNode = SelectedTreeNode = ListColumnsNode = nullptr;
        DM = nullptr;
    }

    void Add(const QString& table, const QVariantMap& row) { AppendRow(dm->TalvexConnection, table, row); }
    // Every reader goes to this site in connection group Line. Serial and panel numbers follow the
    // node, so node 2 gets S-2 and P2, and only node 1 has a physical state of Closed.
    void Reader(const QString& name, int node, int image, bool answering, bool loggedIn, int port)
    {
        Add("READERS.DBF",
            { { "READER_ID", name }, { "NODE_ID", node }, { "LOCATION", Site }, { "GROUP_ID", "Line" },
                { "RDR_IMG", image }, { "COMM_OK", answering }, { "PC_LOGIN", loggedIn }, { "COM_HANDEL", port },
                { "SERIAL_NUM", QString("S-%1").arg(node) }, { "RDR_TYPE", 3 }, { "SW_REV", 230 },
                { "PANEL_SN", QString("P%1").arg(node) }, { "CUR_MODE", "Normal" },
                { "PHYS_STATE", node == 1 ? "Closed" : "" } });
    }
    void FillSite()
    {
        // North's lease names WS-B and carries the current time as its heartbeat.
        Add("LOCATIONS.DBF",
            { { "LOCATION", "North" }, { "CONNECTED", true }, { "CONNECT_BY", "someone" }, { "CONNECT_WS", "WS-B" },
                { "CONNECT_HB", vcl::Now().toSecsSinceEpoch() }, { "AUTO_LOGIN", false } });
        Add("LOCATIONS.DBF", { { "LOCATION", Site }, { "AUTO_LOGIN", true } });
        Add("GROUPS.DBF", { { "GROUP_ID", "Link" }, { "LOCATION", "North" }, { "GRP_NODE", 0 } });
        Add("GROUPS.DBF",
            { { "GROUP_ID", "Line" }, { "LOCATION", Site }, { "GRP_NODE", 0 }, { "CONNECTED", true }, { "COM_HANDEL", 3 } });
        // Spare is a second connection group on port 0. A GRP_NODE of 0 marks a connection group
        // and a nonzero one a reader group, as the integrity checks require.
        Add("GROUPS.DBF", { { "GROUP_ID", "Spare" }, { "LOCATION", Site }, { "GRP_NODE", 0 }, { "COM_HANDEL", 0 } });
        Add("GROUPS.DBF", { { "GROUP_ID", "IN Readers" }, { "LOCATION", Site }, { "GRP_NODE", 224 } });
        Add("GROUPS.DBF", { { "GROUP_ID", "Lobby" }, { "LOCATION", Site }, { "GRP_NODE", 226 } });
        Reader("Door A", 1, 12, true, true, 3);
        Reader("Door B", 2, 10, true, false, 3);
        Reader("Door C", 3, 14, false, false, 0);
        Add("GRP_RDR.DBF", { { "READER_ID", "Door A" }, { "NODE_ID", 1 }, { "GROUP_ID", "IN Readers" }, { "LOCATION", Site } });
        // Ghost, node 9, is a reader-group member with no READERS row.
        Add("GRP_RDR.DBF", { { "READER_ID", "Ghost" }, { "NODE_ID", 9 }, { "GROUP_ID", "IN Readers" }, { "LOCATION", Site } });
        Add("USRGROUPS.DBF", { { "GROUP_ID", "Staff" }, { "LOCATION", Site }, { "TIME_ZONE", 5 } });
        Add("USRGROUPS.DBF", { { "GROUP_ID", "Master Users" }, { "LOCATION", Site }, { "TIME_ZONE", 1 } });
        Add("USRGRPRDR.DBF",
            { { "READER_ID", "Door A" }, { "NODE_ID", 1 }, { "GROUP_ID", "Staff" }, { "LOCATION", Site }, { "TIME_ZONE", 3 } });
        CreateDefaultTimeZones(dm->TalvexConnection, Site);
    }

    QTreeWidgetItem* Node(const QString& name, int kind) { return explorer->FindLocationChildNode(name, kind, Site); }
    QTreeWidgetItem* Location(const QString& name) { return explorer->FindLocationNode(name); }
    QTreeWidgetItem* Root() { return form->QVTreeView->topLevelItem(0); }

    // Selects a node in the tree and gives the tree the focus, as a click does.
    void SelectInTree(QTreeWidgetItem* node)
    {
        form->QVTreeView->setFocus();
        // Focus comes first, then the current item, as a click gives them.
        form->QVTreeView->setCurrentItem(node);
    }
    int Rows(const QString& table)
    {
        ads::TAdsTable t(dm->TalvexConnection, table);
        t.Open();
        return static_cast<int>(t.RecordCount());
    }

    vcl::TestClock clock;
    vcl::MessageBoxRecorder boxes;
    TempFolder folder;
    std::unique_ptr<TDM> dm;
    std::unique_ptr<TQVMainForm> form;
    std::unique_ptr<TQVExplForm> explorer;
    std::unique_ptr<TAddRdrDlg> nameDialog;
};
