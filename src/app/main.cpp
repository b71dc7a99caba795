/*
 * Builds the main window and its job dialog, publishes the dialog through the global job-dialog
 * pointer while the event loop runs, then clears it.
 */
#include "data/JobDialog.h"
#include "mainwin/MainForm.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setOrganizationName("Halvorine");
    app.setApplicationName("Talvex");
    app.setApplicationVersion(TALVEX_VERSION);

    TQVMainForm mainForm;
    TfrmTagUpdateWait jobDialog(&mainForm, &mainForm);
    frmTagUpdateWait = &jobDialog;
    mainForm.RefreshStatusGlyphs();
    mainForm.show();
    const int result = app.exec();
    frmTagUpdateWait = nullptr;
    return result;
}
