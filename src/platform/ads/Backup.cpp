/*
 * Backs up and restores a connection's database through its engine backend. A backup goes to a
 * .part file beside the target, made owner-only before the engine fills it, then renamed over the
 * target, and any failure removes it. A restore checks that the file exists, lets the backend
 * replace the database, then notes a write on the connection.
 */
#include "platform/ads/Backup.h"

#include "platform/ads/AdsError.h"
#include "platform/ads/Backend.h"
#include "platform/ads/Connection.h"
#include "platform/ads/TableNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace ads {

QString BackupFileName(const TAdsConnection& connection)
{
    // The name depends only on whether the server is Remote.
    return connection.ServerType() == TAdsServerType::Remote ? kServerBackupFileName : kDatabaseFileName;
}

void BackupDatabase(TAdsConnection& connection, const QString& file, const TableRule& leaveOut)
{
    Backend& backend = connection.Engine();
    const QString target = QFileInfo(file).absoluteFilePath();
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(QFileInfo(target).absolutePath()))
        throw EAdsDatabaseError(AdsErrorKind::Io, QString("Cannot create the folder of %1").arg(target));
    // The copy holds the operators' password hashes: it is its owner's only from the start (both
    // engines keep the mode of the file they write into).
    const QString partial = target + ".part";
    // Clears a partial file left by an earlier failed backup.
    QFile::remove(partial);
    QFile empty(partial);
    if (!empty.open(QIODevice::WriteOnly) || !empty.setPermissions(QFile::ReadOwner | QFile::WriteOwner))
        throw EAdsDatabaseError(AdsErrorKind::Io, QString("Cannot write the backup file %1").arg(partial));
    empty.close();
    try {
        backend.Backup(partial, leaveOut);
    } catch (...) {
        QFile::remove(partial);
        throw;
    }
    // QFile::rename fails when the destination exists, so the old backup goes first.
    QFile::remove(target);
    if (!QFile::rename(partial, target)) {
        QFile::remove(partial);
        throw EAdsDatabaseError(AdsErrorKind::Io, QString("Cannot write the backup file %1").arg(target));
    }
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
