#include "app/DialogRegistrations.h"

#include "config/PanelPropsRegistration.h"
#include "services/DialogOpeners.h"

void RegisterDialogs(DialogOpeners& dialogs)
{
    // One line per dialog: the Register function of the dialog's own file.
    RegisterPanelPropertiesDialogs(dialogs);
}
