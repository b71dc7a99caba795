#include "platform/ads/Backup.h"

#include "platform/ads/AdsError.h"
#include "platform/ads/Connection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

namespace ads {

namespace {

    // Copies database "main" of from into "main" of to in one pass.
    void Copy(sqlite3* from, sqlite3* to, sqlite3* errorDb, const QString& what)
    {
        sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main");
        if (!backup)
            ThrowEngineError(to, sqlite3_errcode(to), what);
        const int stepped = sqlite3_backup_step(backup, -1);
        const int finished = sqlite3_backup_finish(backup);
        if (stepped != SQLITE_DONE)
            ThrowEngineError(errorDb, stepped, what);
        if (finished != SQLITE_OK)
            ThrowEngineError(to, finished, what);
    }

    sqlite3* OpenFile(const QString& file, int flags)
    {
        sqlite3* db = nullptr;
        const int rc = sqlite3_open_v2(file.toUtf8().constData(), &db, flags, nullptr);
        if (rc != SQLITE_OK) {
            const QString message = QString("Cannot open %1: %2").arg(file, QString::fromUtf8(sqlite3_errmsg(db)));
            sqlite3_close_v2(db);
            throw EAdsDatabaseError(AdsErrorKind::Io, message, rc);
        }
        return db;
    }

} // namespace

void BackupDatabase(TAdsConnection& connection, const QString& file)
{
    sqlite3* source = connection.Handle();
    const QString target = QFileInfo(file).absoluteFilePath();
    if (!QDir().mkpath(QFileInfo(target).absolutePath()))
        throw EAdsDatabaseError(AdsErrorKind::Io, QString("Cannot create the folder of %1").arg(target));
    const QString partial = target + ".part";
    QFile::remove(partial);
    sqlite3* copy = OpenFile(partial, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    try {
        Copy(source, copy, copy, QString("Backup to %1 failed").arg(target));
    } catch (...) {
        sqlite3_close_v2(copy);
        QFile::remove(partial);
        throw;
    }
    sqlite3_close_v2(copy);
    QFile::remove(target);
    if (!QFile::rename(partial, target)) {
        QFile::remove(partial);
        throw EAdsDatabaseError(AdsErrorKind::Io, QString("Cannot write the backup file %1").arg(target));
    }
}

void RestoreDatabase(TAdsConnection& connection, const QString& file)
{
    sqlite3* target = connection.Handle();
    if (!QFileInfo::exists(file))
        throw EAdsDatabaseError(AdsErrorKind::Io, QString("The backup file %1 does not exist").arg(file));
    sqlite3* source = OpenFile(file, SQLITE_OPEN_READONLY);
    try {
        Copy(source, target, target, QString("Restore from %1 failed").arg(file));
    } catch (...) {
        sqlite3_close_v2(source);
        throw;
    }
    sqlite3_close_v2(source);
    connection.NoteWrite();
}

} // namespace ads
