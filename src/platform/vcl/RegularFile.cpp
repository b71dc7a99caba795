#include "platform/vcl/RegularFile.h"

#include <QFile>

#include <cerrno>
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
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        read.outcome = RegularFileRead::NotRegular;
        return read;
    }
    if (info.st_size > maxSize) {
        ::close(fd);
        read.outcome = RegularFileRead::TooLarge;
        return read;
    }
    // One byte more than allowed shows a file that grew since it was measured.
    QByteArray bytes(qsizetype(info.st_size) + 1, Qt::Uninitialized);
    qsizetype have = 0;
    for (;;) {
        if (have == bytes.size()) {
            if (have > maxSize)
                break;
            bytes.resize(qMin<qint64>(maxSize + 1, qint64(have) * 2 + 4096));
        }
        const ssize_t got = ::read(fd, bytes.data() + have, size_t(bytes.size() - have));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            ::close(fd);
            read.outcome = RegularFileRead::Unreadable;
            return read;
        }
        if (got == 0)
            break;
        have += got;
    }
    ::close(fd);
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
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace vcl
