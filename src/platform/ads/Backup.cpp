#include "platform/ads/Backup.h"

#include "platform/ads/AdsError.h"
#include "platform/ads/Backend.h"
#include "platform/ads/Connection.h"

#include <QDir>
#include <QFileInfo>

namespace ads {

void BackupDatabase(TAdsConnection& connection, const QString& file)
{
    Backend& backend = connection.Engine();
    const QString target = QFileInfo(file).absoluteFilePath();
    if (!QDir().mkpath(QFileInfo(target).absolutePath()))
        throw EAdsDatabaseError(AdsErrorKind::Io, QString("Cannot create the folder of %1").arg(target));
    backend.Backup(target);
}

void RestoreDatabase(TAdsConnection& connection, const QString& file)
{
    Backend& backend = connection.Engine();
    if (!QFileInfo::exists(file))
        throw EAdsDatabaseError(AdsErrorKind::Io, QString("The backup file %1 does not exist").arg(file));
    backend.Restore(file);
    connection.NoteWrite();
}

} // namespace ads
