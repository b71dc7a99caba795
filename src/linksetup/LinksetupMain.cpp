// Linksetup: finds the TCP/IP serial converters on the local network, sets them up, names the panel
// gateway behind each and writes the choice to "tcpFind.txt" for Talvex. "Go" as the first argument
// starts the search as soon as the window shows.
#include "linksetup/ConverterWizard.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName("TCP Connection Wizard");
    TForm1 form(linksetup::DeviceEndpoints(), QApplication::arguments().mid(1));
    form.show();
    return application.exec();
}
