/*
 * Opens the Dorvelle 46TQ+ properties dialog for the explorer and registers that opener ahead of
 * the panel-properties opener registered before it, which still handles every other dialog kind.
 * The dialog gets the reader's identity, runs modally, and its Device ID and settings-changed flag
 * go back in the outcome.
 */
#include "config/Prop47TqRegistration.h"

#include "config/Prop47TqForm.h"

#include "services/ConfigServices.h"
#include "services/DialogOpeners.h"
#include "services/MainShell.h"

#include <QLineEdit>

namespace {

// What the dialog works with in the running program.
Prop47TqLinks ProgramLinks()
{
    Prop47TqLinks links;
    LinkToProgram(links);
    return links;
}

} // namespace

bool OpenTqPanelProperties(PanelPropertiesOpening& opening, const Prop47TqLinks& links)
{
    const PanelPropertiesRequest& request = opening.Request;
    TProp47TqForm dialog(links, links.Shell ? links.Shell->DialogParent() : nullptr);
    dialog.setWindowTitle(request.Caption);
    dialog.ReaderName = request.ReaderName;
    dialog.IconImageIndex = request.Image;
    dialog.LocationName = request.Location;
    // IDEdit starts as the reader name, so the outcome keeps that name unless the edit changes.
    dialog.IDEdit->setText(request.ReaderName);
    dialog.Port = request.Port;
    dialog.NodeId = static_cast<std::uint8_t>(request.Node);
    dialog.Execute();
    PanelPropertiesOutcome& outcome = opening.Outcome;
    outcome.ReaderName = dialog.IDEdit->text().trimmed();
    // The OR keeps a change already recorded in the outcome.
    outcome.SettingsChanged = outcome.SettingsChanged || dialog.SettingsChanged;
    return true;
}

void RegisterTqPanelProperties(DialogOpeners& dialogs)
{
    // Taken before Register replaces it; when none exists, other dialog kinds return false.
    const DialogOpeners::Opener<PanelPropertiesOpening> others = dialogs.Registered<PanelPropertiesOpening>();
    dialogs.Register<PanelPropertiesOpening>([others](PanelPropertiesOpening& opening) {
        if (opening.Request.Dialog == PanelPropertiesDialog::Dorvelle46Tq)
            return OpenTqPanelProperties(opening, ProgramLinks());
        return others && others(opening);
    });
}
