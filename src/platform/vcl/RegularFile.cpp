/*
 * Reads and writes files at paths where something else may have been put, using POSIX calls so the
 * kind of file can be checked on the open descriptor itself. A read opens without blocking,
 * confirms with fstat that the file is regular and within the limit, then reads to end of file
 * with one spare byte to notice growth. A write inspects the name with lstat, creates an unused
 * temporary name beside it with O_EXCL, writes and fsyncs it, then renames it over the name,
 * removing the temporary on any failure. RefusalReason turns a read outcome into the phrase a
 * message puts after the file's name.
 */
#include "platform/vcl/RegularFile.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vcl {

RegularFileRead ReadRegularFile(const QString& path, qint64 maxSize)
{
    RegularFileRead read;
    const QByteArray native = QFile::encodeName(path);
    // Without O_NONBLOCK the open of a FIFO would wait for a writer.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        // A missing file, or a path through something that is not a directory, counts as Missing.
        // ENXIO (such as a socket) and EISDIR count as NotRegular. Any other error, such as a
        // denied permission, counts as Unreadable.
        read.outcome = errno == ENOENT || errno == ENOTDIR ? RegularFileRead::Missing
            : errno == ENXIO || errno == EISDIR            ? RegularFileRead::NotRegular
                                                           : RegularFileRead::Unreadable;
        return read;
    }
    struct stat info { };
    if (::fstat(fd, &info) != 0) {
        ::close(fd);
        read.outcome = RegularFileRead::Unreadable;
        return read;
    }
    // The test is on the descriptor already opened, so a file swapped in after the open cannot
    // slip past it; a FIFO or a directory opened here is refused before any read.
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        read.outcome = RegularFileRead::NotRegular;
        return read;
    }
    // The size is checked before any byte is read: with maxSize 100, a file stated at 150 bytes is
    // refused at once.
    if (info.st_size > maxSize) {
        ::close(fd);
        read.outcome = RegularFileRead::TooLarge;
        return read;
    }
    // One byte more than allowed shows a file that grew since it was measured.
    QByteArray bytes(qsizetype(info.st_size) + 1, Qt::Uninitialized);
    qsizetype have = 0;
    for (;;) {
        // The buffer is full. If it already holds more than maxSize bytes, the file grew past the
        // limit and reading stops. Otherwise the buffer grows to twice its length plus 4096,
        // capped at maxSize + 1. For example, a file stated at 10 bytes that keeps growing, with
        // maxSize 100000, goes from 11 to 4118 bytes of room.
        if (have == bytes.size()) {
            if (have > maxSize)
                break;
            bytes.resize(qMin<qint64>(maxSize + 1, qint64(have) * 2 + 4096));
        }
        const ssize_t got = ::read(fd, bytes.data() + have, size_t(bytes.size() - have));
        // A read cut short by a signal is retried, not reported.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            ::close(fd);
            read.outcome = RegularFileRead::Unreadable;
            return read;
        }
        // End of file: have counts the bytes the file really had, which is fewer than stated if it
        // shrank meanwhile.
        if (got == 0)
            break;
        have += got;
    }
    ::close(fd);
    // Only a buffer filled to maxSize + 1 gets here, meaning the file grew beyond the limit while
    // it was being read.
    if (have > maxSize) {
        read.outcome = RegularFileRead::TooLarge;
        return read;
    }
    bytes.truncate(have);
    read.outcome = RegularFileRead::Ok;
    read.bytes = std::move(bytes);
    return read;
}

bool IsRegularFile(const QString& path)
{
    struct stat info { };
    // stat follows a symbolic link, so a link to a regular file counts; any stat failure gives
    // false.
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

QString RefusalReason(RegularFileRead::Outcome outcome, qint64 maxSize)
{
    switch (outcome) {
    case RegularFileRead::Ok:
        return {};
    case RegularFileRead::Missing:
        return QStringLiteral("is missing");
    case RegularFileRead::NotRegular:
        return QStringLiteral("is not a regular file");
    case RegularFileRead::TooLarge:
        return QString("is larger than %1 bytes").arg(maxSize);
    case RegularFileRead::Unreadable:
        break;
    }
    // Unreadable, and any value outside the enumeration, end up here.
    return QStringLiteral("cannot be read");
}

namespace {

    QString SystemError(int error) { return QString::fromLocal8Bit(::strerror(error)); }

    // Loops because write may take fewer bytes than asked. An interrupted call is retried. A count
    // of zero, or any other error, returns false and leaves errno for the caller.
    bool WriteAll(int fd, const QByteArray& bytes)
    {
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t wrote = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
            if (wrote < 0 && errno == EINTR)
                continue;
            if (wrote <= 0)
                return false;
            done += wrote;
        }
        return true;
    }

} // namespace

RegularFileWrite WriteRegularFile(const QString& path, const QByteArray& bytes, bool ownerOnly)
{
    RegularFileWrite result;
    const QByteArray native = QFile::encodeName(path);
    // The name itself, not what a link in its place points to.
    struct stat named { };
    mode_t mode = 0;
    // lstat examines the name itself. A regular file gives its permission bits to keep, a link
    // gives none, and anything else is refused and left alone. No entry at all (ENOENT) is not an
    // error: the file is new.
    if (::lstat(native.constData(), &named) == 0) {
        if (!S_ISREG(named.st_mode) && !S_ISLNK(named.st_mode)) {
            result.outcome = RegularFileWrite::NotRegular;
            result.error = path + ": is not a regular file and was left as it is";
            return result;
        }
        if (S_ISREG(named.st_mode))
            mode = named.st_mode & 07777;
    } else if (errno != ENOENT) {
        result.error = path + ": " + SystemError(errno);
        return result;
    }
    // ownerOnly overrides any mode kept from the replaced file.
    if (ownerOnly)
        mode = 0600;

    // A new name beside the file; the system takes the umask off the mode of a new file.
    QByteArray temporary;
    int fd = -1;
    // Up to 100 random base-36 names are tried. O_EXCL refuses a name that exists (EEXIST, try
    // another), and O_NOFOLLOW refuses a link planted under the name. Any other error ends the
    // search.
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temporary = native + '.' + QByteArray::number(QRandomGenerator::global()->generate64(), 36) + ".tmp";
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, ownerOnly ? 0600 : 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        result.error = path + ": " + SystemError(errno);
        return result;
    }
    int error = 0;
    errno = 0;
    // A mode of 0 means a new file without ownerOnly, so the open's mode less the umask stands.
    // The first failing step stops the chain. errno was cleared first, so a step that fails
    // without setting it (WriteAll on a zero count) is still recorded, as EIO.
    if ((mode != 0 && ::fchmod(fd, mode) != 0) || !WriteAll(fd, bytes) || ::fsync(fd) != 0)
        error = errno ? errno : EIO;
    // A close error counts only when nothing failed before it.
    if (::close(fd) != 0 && error == 0)
        error = errno;
    // rename() replaces a symbolic link of that name, never its target.
    if (error == 0 && ::rename(temporary.constData(), native.constData()) != 0)
        error = errno;
    // On any failure the temporary is unlinked so no stray file stays beside the name. EISDIR from
    // rename means a directory sits at the name, which is reported as NotRegular.
    if (error != 0) {
        ::unlink(temporary.constData());
        result.outcome = error == EISDIR ? RegularFileWrite::NotRegular : RegularFileWrite::Failed;
        result.error = path + ": " + (error == EISDIR ? QStringLiteral("is not a regular file and was left as it is")
                                                        : SystemError(error));
        return result;
    }
    result.outcome = RegularFileWrite::Ok;
    return result;
}

} // namespace vcl
