/*
 * Builds the program's file and folder paths from the standard locations, the running program's
 * folder, an environment variable and settings read through Registry.
 */
#include "platform/vcl/AppPaths.h"

#include "platform/vcl/Registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace vcl {

QString ConfigFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)).filePath("Talvex");
}

QString ProgramFolder()
{
    // applicationDirPath needs an application object, so before one exists the current folder
    // stands in.
    return QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
}

QString FileBesideProgram(const QString& name)
{
    const QString own = QDir(ConfigFolder()).filePath(name);
    if (QFileInfo::exists(own))
        return own;
    const QString shipped = QDir(ProgramFolder()).filePath(name);
    if (QFileInfo::exists(shipped))
        return shipped;
    // When neither copy exists, the writable path is returned, so a new file lands in the
    // configuration folder.
    return own;
}

QString WritableFileBesideProgram(const QString& name)
{
    QDir().mkpath(ConfigFolder());
    return QDir(ConfigFolder()).filePath(name);
}

QString DatabaseFolder()
{
    const QString fromEnvironment = qEnvironmentVariable("TALVEX_DATABASE");
    // An empty variable counts as unset.
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    const QString fromSettings = Registry::ReadString("Config", "DatabaseFolder");
    if (!fromSettings.isEmpty())
        return fromSettings;
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath("Talvex/Database");
}

QString SerialDevicePath(int comNumber)
{
    // Example: COM1 defaults to /dev/ttyS0.
    return Registry::ReadString("Com", QString("Port%1").arg(comNumber),
                                QString("/dev/ttyS%1").arg(comNumber - 1));
}

} // namespace vcl
