#pragma once
// Puts a file that is not a regular file where a reader expects one: a FIFO (which would hold an ordinary
// open for ever), a directory, or a character device (a device node when this user may make one, else a
// link to /dev/null).
#include <QDir>
#include <QFile>
#include <QFileInfo>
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

// Everything that can stand in a file's place in a folder the user (or another program) can write, as the
// table of the settings folder's files is tested: the kinds above, a device node proper, a link to a device
// that reads without end, and a link to a file of another folder (which must stay as it was).
enum class PlacedKind { Fifo, Directory, DeviceNode, LinkToDevice, LinkToOtherFile };

inline const PlacedKind kPlacedKinds[] = { PlacedKind::Fifo, PlacedKind::Directory, PlacedKind::DeviceNode,
    PlacedKind::LinkToDevice, PlacedKind::LinkToOtherFile };

inline const char* PlacedKindName(PlacedKind kind)
{
    switch (kind) {
    case PlacedKind::Fifo:
        return "FIFO";
    case PlacedKind::Directory:
        return "directory";
    case PlacedKind::DeviceNode:
        return "device node";
    case PlacedKind::LinkToDevice:
        return "link to a device";
    case PlacedKind::LinkToOtherFile:
        return "link to a file of another folder";
    }
    return "?";
}

struct Placed {
    bool ok = false;
    QString skipped; // why the kind could not be made here (a device node needs root)
    QString otherFile; // LinkToOtherFile: the link's target, mode 0600, holding OtherFileBytes
};

inline const QByteArray OtherFileBytes = "another folder's file\n";

// Puts the kind at path; otherFolder is where a link's target file is made.
inline Placed PlaceInstead(PlacedKind kind, const QString& path, const QString& otherFolder)
{
    Placed placed;
    QFile::remove(path);
    const QByteArray native = QFile::encodeName(path);
    switch (kind) {
    case PlacedKind::Fifo:
        placed.ok = ::mkfifo(native.constData(), 0600) == 0;
        break;
    case PlacedKind::Directory:
        placed.ok = QDir().mkpath(path);
        break;
    case PlacedKind::DeviceNode:
        // /dev/zero's numbers: it reads without end.
        placed.ok = ::mknod(native.constData(), S_IFCHR | 0600, makedev(1, 5)) == 0;
        if (!placed.ok)
            placed.skipped = "making a device node needs root";
        break;
    case PlacedKind::LinkToDevice:
        placed.ok = QFile::link("/dev/zero", path);
        break;
    case PlacedKind::LinkToOtherFile: {
        placed.otherFile = QDir(otherFolder).filePath("target-" + QFileInfo(path).fileName());
        QFile other(placed.otherFile);
        placed.ok = other.open(QIODevice::WriteOnly | QIODevice::Truncate) && other.write(OtherFileBytes) > 0
            && other.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        other.close();
        placed.ok = placed.ok && QFile::link(placed.otherFile, path);
        break;
    }
    }
    return placed;
}

// The other folder's file is as it was made: its bytes, its mode, a regular file.
inline bool OtherFileUntouched(const Placed& placed)
{
    if (placed.otherFile.isEmpty())
        return true;
    struct stat info { };
    QFile file(placed.otherFile);
    return ::lstat(QFile::encodeName(placed.otherFile).constData(), &info) == 0 && S_ISREG(info.st_mode)
        && (info.st_mode & 07777) == 0600 && file.open(QIODevice::ReadOnly) && file.readAll() == OtherFileBytes;
}
