// Gentrans: copies the database of an installation of version 3.00 or later into a database folder.
#include "migration/GentransForm.h"

#include <QApplication>
#include <QStyleFactory>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName("TALVEX Migration Tool");
    QApplication::setApplicationDisplayName("TALVEX Migration Tool");
    if (QStyle* style = QStyleFactory::create("Fusion"))
        QApplication::setStyle(style);
    TGentransForm form;
    form.show();
    return application.exec();
}
