/*
 * Opens the file named by StartDir and FileName with the desktop's default handler, and reports a
 * missing or unopenable file in an error box. When the shared Recorder function is set, Launch
 * only passes it the joined path and opens nothing.
 */
#include "mainwin/Launcher.h"

#include "platform/vcl/MessageBoxes.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

TLauncher::TLauncher(const QString& name, QObject* parent)
    : QObject(parent)
{
    setObjectName(name);
}

std::function<void(const QString&)>& TLauncher::Recorder()
{
    static std::function<void(const QString&)> recorder;
    return recorder;
}

void TLauncher::Launch()
{
    const QString path = QDir(StartDir).filePath(FileName);
    if (Recorder()) {
        Recorder()(path);
        return;
    }
    if (!QFileInfo::exists(path)) {
        vcl::MessageDlg("The file \"" + path + "\" was not found.", vcl::MsgKind::Error);
        return;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        vcl::MessageDlg("The file \"" + path + "\" could not be opened.", vcl::MsgKind::Error);
}
