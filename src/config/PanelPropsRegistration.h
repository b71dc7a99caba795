#pragma once
// Registers the panel property dialogs of this part for PanelPropertiesOpening.
class DialogOpeners;

void RegisterPanelPropertiesDialogs(DialogOpeners& dialogs);
