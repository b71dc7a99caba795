#include "platform/ads/TableLocks.h"

#include "platform/ads/AdsError.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace ads {

namespace {

    // FNV-1a of the table name, kept well inside the range of a lock offset.
    off_t LockOffset(const QString& sqlTable)
    {
        quint64 hash = 14695981039346656037ull;
        for (const char c : sqlTable.toUpper().toUtf8()) {
            hash ^= static_cast<unsigned char>(c);
            hash *= 1099511628211ull;
        }
        return static_cast<off_t>(hash & ((1ull << 60) - 1));
    }

} // namespace

TableLocks::TableLocks(const QString& lockFile)
    : lockFile_(lockFile)
{
    fd_ = ::open(lockFile.toLocal8Bit().constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0)
        throw EAdsDatabaseError(AdsErrorKind::Io,
            QString("Cannot open the lock file %1: %2").arg(lockFile, QString::fromLocal8Bit(std::strerror(errno))));
}

TableLocks::~TableLocks()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool TableLocks::SetLock(const QString& sqlTable, short type)
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = LockOffset(sqlTable);
    lock.l_len = 1;
    lock.l_pid = 0;
    if (::fcntl(fd_, F_OFD_SETLK, &lock) == 0)
        return true;
    if (errno == EAGAIN || errno == EACCES)
        return false;
    throw EAdsDatabaseError(AdsErrorKind::Io,
        QString("Cannot lock table %1: %2").arg(sqlTable, QString::fromLocal8Bit(std::strerror(errno))));
}

void TableLocks::Acquire(const QString& sqlTable, TAdsLockMode mode)
{
    const QString key = sqlTable.toUpper();
    Holds& holds = holds_[key];
    const bool needWrite = mode == TAdsLockMode::Exclusive && holds.exclusive == 0;
    const bool needRead = mode == TAdsLockMode::Shared && holds.shared == 0 && holds.exclusive == 0;
    if ((needWrite && !SetLock(key, F_WRLCK)) || (needRead && !SetLock(key, F_RDLCK))) {
        if (holds.shared == 0 && holds.exclusive == 0)
            holds_.remove(key);
        throw EAdsDatabaseError(AdsErrorKind::TableLocked,
            mode == TAdsLockMode::Exclusive
                ? QString("Table %1 is in use by another user; it cannot be opened exclusively").arg(sqlTable)
                : QString("Table %1 is opened exclusively by another user").arg(sqlTable));
    }
    (mode == TAdsLockMode::Exclusive ? holds.exclusive : holds.shared)++;
}

void TableLocks::Release(const QString& sqlTable, TAdsLockMode mode)
{
    const QString key = sqlTable.toUpper();
    auto it = holds_.find(key);
    if (it == holds_.end())
        return;
    int& count = mode == TAdsLockMode::Exclusive ? it->exclusive : it->shared;
    if (count > 0)
        --count;
    if (it->exclusive > 0)
        return;
    if (it->shared > 0) {
        SetLock(key, F_RDLCK); // a downgrade never conflicts
        return;
    }
    SetLock(key, F_UNLCK);
    holds_.erase(it);
}

bool TableLocks::HoldsExclusive(const QString& sqlTable) const
{
    const auto it = holds_.constFind(sqlTable.toUpper());
    return it != holds_.constEnd() && it->exclusive > 0;
}

TableLockGuard::TableLockGuard(TableLocks& locks, const QString& sqlTable, TAdsLockMode mode)
    : locks_(locks)
    , table_(sqlTable)
    , mode_(mode)
{
    locks_.Acquire(table_, mode_);
}

TableLockGuard::~TableLockGuard() { locks_.Release(table_, mode_); }

} // namespace ads
