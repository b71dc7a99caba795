// The main window's side of the preferences dialog: the grids, captions, panes, door-state looks and site
// tree that follow the preference members it edits.
#include "mainwin/MainForm.h"

#include "services/CardHolderServices.h"
#include "services/NeighbourServices.h"
#include "services/PreferenceColours.h"

#include <QTableView>
#include <QTreeWidget>

namespace {
// The member style each look of the door-status list takes.
constexpr std::pair<DoorStatusState, DoorState> LookStyles[] = {
    { DoorStatusState::ForcedOpen, dsForcedOpen },
    { DoorStatusState::HeldOpen, dsHeldOpen },
    { DoorStatusState::Open, dsOpen },
    { DoorStatusState::LockdownL3, dsLockdownL3 },
    { DoorStatusState::LockdownL2, dsLockdownL2 },
    { DoorStatusState::LockdownL1, dsLockdownL1 },
    { DoorStatusState::InactiveLock, dsInactiveLock },
    { DoorStatusState::InactiveUnlocked, dsInactiveUnl },
    { DoorStatusState::ScheduleOpen, dsScheduleOpen },
    { DoorStatusState::Rex, dsREX },
    { DoorStatusState::Fac, dsFAC },
    { DoorStatusState::Active, dsActive },
    { DoorStatusState::ValidCard, dsRemoteOpen },
};
// Fails the build when the table's length differs from the number of looks, so a new
// DoorStatusState needs its row here.
static_assert(std::size(LookStyles) == static_cast<std::size_t>(DoorStatusState::Count));
} // namespace

// Only schedules a redraw of each named grid's viewport; a grid not found under its name is
// skipped, so renaming one silently drops it from the repaint.
void TQVMainForm::RepaintPreferenceGrids()
{
    for (const char* name : { "DBGrid1", "RzTransViewDBGrid2", "RzDBUsersGrid" })
        if (auto* grid = findChild<QTableView*>(name))
            grid->viewport()->update();
}

void TQVMainForm::ApplyGridShading()
{
    // Shading means alternating row colours, on unless TurnOffShading is set; this list also holds
    // DBGridHol, which the repaint above leaves out.
    for (const char* name : { "RzDBUsersGrid", "DBGridHol", "DBGrid1", "RzTransViewDBGrid2" })
        if (auto* grid = findChild<QTableView*>(name))
            grid->setAlternatingRowColors(!TurnOffShading);
}

void TQVMainForm::ApplyUserFieldCaptions()
{
    // Does nothing while no card-holder service exists.
    if (Neighbours.CardHolders)
        Neighbours.CardHolders->ApplyUserFieldCaptions();
}

void TQVMainForm::ApplyDoorStateStyles()
{
    // Each look takes colour, bold and italic from the member style it maps to; for example,
    // ValidCard takes the dsRemoteOpen style. DoorStatusLooks is indexed by the look's integer
    // value, which stays below Count.
    for (const auto& [look, state] : LookStyles) {
        const DoorStateStyle& style = DoorStateStyles[state];
        DoorStatusLooks[static_cast<int>(look)] = { PreferenceColour(style.Color), style.Bold, style.Italic };
    }
    // The list redraws so the new looks show at once.
    if (QVListView)
        QVListView->viewport()->update();
}

void TQVMainForm::RebuildSiteTree()
{
    if (Neighbours.Explorer)
        Neighbours.Explorer->RefreshDisplay();
}
