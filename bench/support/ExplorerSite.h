#pragma once
// A site for the explorer's benchmarks: the program's database, filled before the main form opens, and
// the explorer on the main form with full rights, as the explorer neighbour, its table indexes set.
#include "ProgramDatabase.h"
#include "explorer/ExplForm.h"
#include "mainwin/MainForm.h"
#include "services/NeighbourServices.h"

#include "platform/ads/Connection.h"

#include <functional>
#include <memory>

namespace bench {

struct ExplorerSite : ProgramDatabase {
    std::unique_ptr<TQVMainForm> form;
    std::unique_ptr<TQVExplForm> explorer;

    explicit ExplorerSite(const std::function<void(ads::TAdsConnection&)>& fill)
    {
        fill(dm->TalvexConnection);
        form = std::make_unique<TQVMainForm>();
        form->ExpPriv = form->UserPriv = form->TransPriv = PrivFull;
        explorer = std::make_unique<TQVExplForm>(*form, nullptr);
        Neighbours.Explorer = explorer.get();
        explorer->SetExplorerTableIndexes();
    }
    ~ExplorerSite()
    {
        Neighbours.Explorer = nullptr;
        explorer.reset();
        form.reset();
    }
};

} // namespace bench
