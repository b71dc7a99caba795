// Servlift: converts the tables of an older installation into a database folder.
#include "migration/ServliftForm.h"

#include <QApplication>
#include <QStyleFactory>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    TServliftForm::ReadLanguage();
    QApplication::setApplicationName("TALVEX 3 Database Migration Utility");
    QApplication::setApplicationDisplayName("TALVEX 3 Database Migration Utility");
    if (QStyle* style = QStyleFactory::create("Fusion"))
        QApplication::setStyle(style);
    TServliftForm form;
    form.show();
    return application.exec();
}
