#pragma once
// The main form and the explorer driving a bus unattended, with full explorer rights, as the data
// module's session and as the explorer neighbour and receiver of its replies.
#include "comm/TQVProtocolForm.h"
#include "data/DataModule.h"
#include "explorer/ExplForm.h"
#include "mainwin/MainForm.h"
#include "services/NeighbourServices.h"
#include "services/SiteTreeNodes.h"

#include <memory>

namespace bench {

struct BusExplorer {
    TQVMainForm form;
    std::unique_ptr<TQVExplForm> explorer;

    BusExplorer(comm::TQVProtocolForm& engine, TDM& dm)
    {
        form.ProtocolEngine = &engine;
        form.ExpPriv = PrivFull;
        form.Unattended = true;
        dm.Session = &form;
        explorer = std::make_unique<TQVExplForm>(form, &engine);
        Neighbours.Explorer = explorer.get();
        Neighbours.ExplorerReplies = explorer.get();
    }

    // The location's connection group open on the form's first slot, the site tree built and the
    // location the connected one.
    void OpenLocation(comm::PortHandle handle, const QString& group, const QString& location)
    {
        form.ConnectionSlots[0].PortHandle = handle;
        form.ConnectionSlots[0].GroupName = group;
        explorer->LastSlotIndex_ = 0;
        explorer->OpenGroupCount_ = 1;
        explorer->SetExplorerTableIndexes();
        form.BuildExplorerTree();
        ConnectedLocationNode = explorer->FindLocationNode(location);
        explorer->LocationFilter = location;
    }
};

} // namespace bench
