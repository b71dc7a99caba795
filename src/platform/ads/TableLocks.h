#pragma once
// Table open locks shared by every connection and process on one database.
//
// A connection holds a shared lock on a table while it has the table open shared and an exclusive
// one while it has it open exclusive; the backend keeps them where every connection sees them (byte
// locks on the folder's lock file for a Local database, session locks of the server for a Remote
// one), and they end with the connection or the process. Within one connection, opens are counted
// and never conflict with each other.
//
// Record locks work the same way: a cursor holds its record's lock from Edit to Post or Cancel, so
// that a second connection's Edit of the record is refused instead of overwriting the first one's
// change. Within one connection, record locks are counted and never conflict.
#include <QHash>
#include <QString>

namespace ads {

class Backend;

enum class TAdsLockMode { Shared, Exclusive };

class TableLocks {
public:
    explicit TableLocks(Backend& backend);
    TableLocks(const TableLocks&) = delete;
    TableLocks& operator=(const TableLocks&) = delete;

    // Takes one more open of the table; raises EAdsDatabaseError (TableLocked) when another
    // connection or process holds a conflicting open.
    void Acquire(const QString& sqlTable, TAdsLockMode mode);
    void Release(const QString& sqlTable, TAdsLockMode mode);
    // Whether this connection has the table open exclusive.
    bool HoldsExclusive(const QString& sqlTable) const;

    // Takes one more lock of a record; raises EAdsDatabaseError (RecordLocked) when another
    // connection or process holds it.
    void LockRecord(const QString& sqlTable, qint64 recNo);
    // Gives one back; never raises (a lock of a lost session is gone with it).
    void UnlockRecord(const QString& sqlTable, qint64 recNo) noexcept;

private:
    struct Holds {
        int shared = 0;
        int exclusive = 0;
    };
    static int Level(const Holds& holds);

    Backend& backend_;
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
