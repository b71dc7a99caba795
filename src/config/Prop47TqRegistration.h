#pragma once
// Registers the Dorvelle 46TQ+ panel dialog for the explorer's Properties on such a reader; the opener
// registered before it keeps answering the other panel dialogs.
class DialogOpeners;

void RegisterTqPanelProperties(DialogOpeners& dialogs);
