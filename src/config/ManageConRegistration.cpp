/*
 * Opens the wireless reader set-up dialog through the dialog openers. A registered handler turns
 * each WirelessSetupRequest into a modal TfrmManageCon, using links gathered from the program-wide
 * Neighbours services at the moment of the request.
 */
#include "config/ManageConRegistration.h"

#include "config/EnterPanelSnDlg.h"
#include "config/ManageCon.h"

#include "services/ConfigServices.h"
#include "services/DialogOpeners.h"
#include "services/MainFormState.h"
#include "services/MainShell.h"
#include "services/NeighbourServices.h"
#include "widgets/JobDialog.h"

#include <memory>

namespace {

// Builds a new ManageConLinks on every call, so each dialog gets the engine, explorer and config
// that are current when it opens. With no run state, DatabaseFolder keeps the default that
// ManageConLinks gives it.
ManageConLinks ProgramLinks()
{
    ManageConLinks links;
    links.Engine = Neighbours.ProtocolEngine;
    links.Explorer = Neighbours.Explorer;
    links.ExplorerReplies = Neighbours.ExplorerReplies;
    links.Config = Neighbours.Config;
    links.JobDialog = frmTagUpdateWait;
    links.PreviousSerialDialog = enterPanelSnDlg;
    if (Neighbours.RunState)
        links.DatabaseFolder = Neighbours.RunState->DatabaseFolder;
    return links;
}

} // namespace

bool OpenWirelessSetup(const WirelessSetupRequest& request, const ManageConLinks& links)
{
    // The dialog is owned here and destroyed when Execute returns. Without a shell it is created
    // with no parent.
    auto dialog = std::make_unique<TfrmManageCon>(links, Neighbours.Shell ? Neighbours.Shell->DialogParent() : nullptr);
    dialog->Port = request.PortHandle;
    dialog->GroupNode = request.GroupNumber;
    dialog->GroupName = request.Group;
    dialog->Execute();
    // Returns true whatever the dialog's outcome.
    return true;
}

void RegisterWirelessSetup(DialogOpeners& dialogs)
{
    dialogs.Register<WirelessSetupRequest>(
        [](WirelessSetupRequest& request) { return OpenWirelessSetup(request, ProgramLinks()); });
}
