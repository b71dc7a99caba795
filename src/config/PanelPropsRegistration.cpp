/*
 * Opens the properties dialog of a QV-LPX family reader for the explorer: the registered opener
 * answers only Lpx requests, builds the links of the running program, fills the dialog from the
 * request, runs it modally and copies the reader name and the sent or changed flags into the
 * outcome.
 */
#include "config/PanelPropsRegistration.h"

#include "config/PanelPropsForm.h"
#include "config/TcpConfigForm.h"

#include "services/CardHolderHostServices.h"
#include "services/ConfigServices.h"
#include "services/DialogOpeners.h"
#include "services/MainShell.h"
#include "services/NeighbourServices.h"

#include <QLineEdit>

namespace {

// What the dialog works with in the running program.
PanelPropsLinks ProgramLinks()
{
    PanelPropsLinks links;
    LinkToProgram(links);
    // The main window keeps the preferences it offers the card-holder part.
    links.PinAccessOn = [] {
        // Null when the shell is not a CardHolderHostServices, and PIN access then reads as off.
        const auto* host = dynamic_cast<const CardHolderHostServices*>(Neighbours.Shell);
        return host && host->PinSendOn();
    };
    links.Advanced = frmTcp;
    return links;
}

} // namespace

bool OpenLpxPanelProperties(PanelPropertiesOpening& opening, const PanelPropsLinks& links)
{
    const PanelPropertiesRequest& request = opening.Request;
    // Without a shell the dialog gets no parent.
    TfrmPropQVACB dialog(links, links.Shell ? links.Shell->DialogParent() : nullptr);
    dialog.setWindowTitle(request.Caption);
    dialog.ModelCode = request.Model;
    dialog.ReaderName = request.ReaderName;
    dialog.IconIndex = request.Image;
    dialog.LocationName = request.Location;
    dialog.Port = request.Port;
    // Narrowed to eight bits, so a node of 260 would arrive as 4.
    dialog.NodeAddress = static_cast<std::uint8_t>(request.Node);
    dialog.IDEdit->setText(request.ReaderName);
    // When Exec is set, it runs in place of Execute.
    if (links.Exec)
        links.Exec(dialog);
    else
        dialog.Execute();
    PanelPropertiesOutcome& outcome = opening.Outcome;
    outcome.ReaderName = dialog.IDEdit->text().trimmed();
    // Ored, so a change already noted in the outcome is kept even when this dialog changed
    // nothing.
    outcome.SettingsChanged = outcome.SettingsChanged || dialog.SettingsChanged;
    outcome.SentToAll = outcome.SentToAll || dialog.SettingsSentToAll;
    outcome.FirmwareSentToPanel = dialog.FirmwareSent;
    outcome.FirmwareSentToWireless = dialog.ReaderModuleFirmwareSent;
    return true;
}

void RegisterPanelPropertiesDialogs(DialogOpeners& dialogs)
{
    dialogs.Register<PanelPropertiesOpening>([](PanelPropertiesOpening& opening) {
        switch (opening.Request.Dialog) {
        case PanelPropertiesDialog::Lpx:
            return OpenLpxPanelProperties(opening, ProgramLinks());
        default:
            // Any other dialog kind returns false and opens nothing here.
            return false;
        }
    });
}
