#pragma once
// Registers the wireless reader set-up for WirelessSetupRequest.
class DialogOpeners;
struct WirelessSetupRequest;
struct ManageConLinks;

// Runs the dialog modally for the request's group with those links.
bool OpenWirelessSetup(const WirelessSetupRequest& request, const ManageConLinks& links);
void RegisterWirelessSetup(DialogOpeners& dialogs);
