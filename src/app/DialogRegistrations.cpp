#include "app/DialogRegistrations.h"

#include "config/ManageConRegistration.h"
#include "config/PanelPropsRegistration.h"
#include "config/PropGrpForm.h"
#include "config/PasswordForm.h"
#include "config/Prop47TqRegistration.h"
#include "config/PropLocForm.h"
#include "config/PropUsrGrpForm.h"

#include "services/DialogOpeners.h"

void RegisterDialogs(DialogOpeners& dialogs)
{
    // One line per dialog: the Register function of the dialog's own file.
    RegisterLocationProperties(dialogs);
    RegisterGroupProperties(dialogs);
    RegisterNetworkPassword(dialogs);
    RegisterPanelPropertiesDialogs(dialogs);
    RegisterWirelessSetup(dialogs);
    RegisterAccessGroupProperties(dialogs);
    // After the panel dialogs it takes the Dorvelle 46TQ+ request from.
    RegisterTqPanelProperties(dialogs);
}
