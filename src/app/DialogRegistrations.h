#pragma once
// Every dialog that other parts open by request registers its opener here, one line each.
class DialogOpeners;

void RegisterDialogs(DialogOpeners& dialogs);
