#pragma once
// Table open locks shared by every connection and process on one database folder.
//
// Each table maps to one byte of the folder's lock file; a connection holds a read lock on that byte
// while it has the table open shared and a write lock while it has it open exclusive. The locks are
// open-file-description locks, so two connections of one process conflict just as two processes do,
// and the system drops them when a process ends. Within one connection, opens are counted and never
// conflict with each other.
#include <QHash>
#include <QString>

namespace ads {

enum class TAdsLockMode { Shared, Exclusive };

class TableLocks {
public:
    explicit TableLocks(const QString& lockFile);
    ~TableLocks();
    TableLocks(const TableLocks&) = delete;
    TableLocks& operator=(const TableLocks&) = delete;

    // Takes one more open of the table; raises EAdsDatabaseError (TableLocked) when another
    // connection or process holds a conflicting open.
    void Acquire(const QString& sqlTable, TAdsLockMode mode);
    void Release(const QString& sqlTable, TAdsLockMode mode);
    // Whether this connection has the table open exclusive.
    bool HoldsExclusive(const QString& sqlTable) const;

private:
    struct Holds {
        int shared = 0;
        int exclusive = 0;
    };
    bool SetLock(const QString& sqlTable, short type);

    int fd_ = -1;
    QString lockFile_;
    QHash<QString, Holds> holds_;
};

// Acquires in the constructor, releases in the destructor.
class TableLockGuard {
public:
    TableLockGuard(TableLocks& locks, const QString& sqlTable, TAdsLockMode mode);
    ~TableLockGuard();
    TableLockGuard(const TableLockGuard&) = delete;
    TableLockGuard& operator=(const TableLockGuard&) = delete;

private:
    TableLocks& locks_;
    QString table_;
    TAdsLockMode mode_;
};

} // namespace ads
