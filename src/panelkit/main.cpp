// Panelkit: the service technician's utility for one extended panel on a serial port.
#include "panelkit/Fwloader.h"
#include "panelkit/Utilmain.h"
#include "platform/vcl/GuardedApplication.h"
#include "widgets/TerminalForm.h"

int main(int argc, char** argv)
{
    vcl::GuardedApplication application(argc, argv);
    application.setOrganizationName("Halvorine");
    application.setApplicationName("Talvex");
    application.setApplicationDisplayName("LPXE_KELD_Utility");
    TfrmMain frmMain;
    TfrmLdr frmLdr(&frmMain);
    TfrmTerminal frmTerminal(&frmMain);
    frmMain.frmLdr = &frmLdr;
    frmMain.frmTerminal = &frmTerminal;
    frmMain.show();
    return application.exec();
}
