// Panelkit: the service technician's utility for one extended panel on a serial port.
#include "panelkit/Fwloader.h"
#include "panelkit/Utilmain.h"
#include "platform/vcl/AppExceptions.h"
#include "widgets/TerminalForm.h"

#include <QApplication>
#include <exception>

namespace {

// Every event handler runs here, so an error that escapes one is shown by the application.
class UtilityApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& error) {
            vcl::Application::HandleException(receiver, error);
        }
        return false;
    }
};

} // namespace

int main(int argc, char** argv)
{
    UtilityApplication application(argc, argv);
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
