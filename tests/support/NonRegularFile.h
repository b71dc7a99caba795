#pragma once
// Puts a file that is not a regular file where a reader expects one: a FIFO (which would hold an ordinary
// open for ever), a directory, or a character device (a device node when this user may make one, else a
// link to /dev/null).
#include <QDir>
#include <QFile>
#include <QString>
#include <sys/stat.h>
#include <sys/sysmacros.h>

enum class NonRegularKind { Fifo, Directory, Device };

inline const NonRegularKind kNonRegularKinds[] = { NonRegularKind::Fifo, NonRegularKind::Directory,
    NonRegularKind::Device };

inline const char* NonRegularKindName(NonRegularKind kind)
{
    switch (kind) {
    case NonRegularKind::Fifo:
        return "FIFO";
    case NonRegularKind::Directory:
        return "directory";
    case NonRegularKind::Device:
        return "device";
    }
    return "?";
}

inline bool PlaceNonRegularFile(NonRegularKind kind, const QString& path)
{
    QFile::remove(path);
    const QByteArray native = QFile::encodeName(path);
    switch (kind) {
    case NonRegularKind::Fifo:
        return ::mkfifo(native.constData(), 0600) == 0;
    case NonRegularKind::Directory:
        return QDir().mkpath(path);
    case NonRegularKind::Device:
        return ::mknod(native.constData(), S_IFCHR | 0600, makedev(1, 3)) == 0 || QFile::link("/dev/null", path);
    }
    return false;
}
