/*
 * Keeps, for one connection, counts of shared and exclusive opens per table and exclusive locks
 * per record, all in one hash keyed by upper-cased name. The backend's lock is changed only when
 * the strongest level held for a key changes, so repeated opens by the same connection cost no
 * backend call. Acquire and LockRecord store new counts only after the backend grants the change.
 * Release and UnlockRecord swallow backend failures. TableLockGuard ties one Acquire to one
 * Release over a scope.
 */
#include "platform/ads/TableLocks.h"

#include "platform/ads/AdsError.h"
#include "platform/ads/Backend.h"

namespace ads {

TableLocks::TableLocks(Backend& backend)
    : backend_(backend)
{
}

// Exclusive outranks shared: counts {shared 2, exclusive 1} give kLockExclusive, {0, 0} gives
// kLockNone.
int TableLocks::Level(const Holds& holds)
{
    return holds.exclusive > 0 ? kLockExclusive : (holds.shared > 0 ? kLockShared : kLockNone);
}

void TableLocks::Acquire(const QString& sqlTable, TAdsLockMode mode)
{
    const QString key = sqlTable.toUpper();
    // operator[] inserts an empty entry for a new table, and the failure path removes it so no
    // all-zero entry is left behind.
    Holds& holds = holds_[key];
    const int from = Level(holds);
    Holds wanted = holds;
    (mode == TAdsLockMode::Exclusive ? wanted.exclusive : wanted.shared)++;
    const int to = Level(wanted);
    // A second shared open of a table already open shared keeps the level at shared, so no backend
    // call is made; a first exclusive open over shared ones asks for an upgrade from shared to
    // exclusive.
    if (to != from && !backend_.ChangeLock(key, from, to)) {
        if (from == kLockNone)
            holds_.remove(key);
        throw EAdsDatabaseError(AdsErrorKind::TableLocked,
            mode == TAdsLockMode::Exclusive
                ? QString("Table %1 is in use by another user; it cannot be opened exclusively").arg(sqlTable)
                : QString("Table %1 is opened exclusively by another user").arg(sqlTable));
    }
    holds = wanted;
}

void TableLocks::Release(const QString& sqlTable, TAdsLockMode mode)
{
    const QString key = sqlTable.toUpper();
    auto it = holds_.find(key);
    if (it == holds_.end())
        return;
    const int from = Level(*it);
    int& count = mode == TAdsLockMode::Exclusive ? it->exclusive : it->shared;
    // A release with no matching acquire leaves the count at zero instead of going negative.
    if (count > 0)
        --count;
    const int to = Level(*it);
    // A downgrade or release never conflicts; one that fails (the connection is lost) leaves nothing
    // held, since the server ends a lost session's locks with it. Closing never raises for it.
    if (to != from) {
        try {
            backend_.ChangeLock(key, from, to);
        } catch (const EAdsDatabaseError&) {
        }
    }
    // The entry is dropped once nothing is held, whatever the backend answered.
    if (to == kLockNone)
        holds_.erase(it);
}

bool TableLocks::HoldsExclusive(const QString& sqlTable) const
{
    // Upper-cases the name the same way Acquire does, so lookups are case-blind.
    const auto it = holds_.constFind(sqlTable.toUpper());
    return it != holds_.constEnd() && it->exclusive > 0;
}

namespace {

    // Table names hold no "#", so a record's key never meets a table's.
    QString RecordKey(const QString& sqlTable, qint64 recNo)
    {
        return sqlTable.toUpper() + '#' + QString::number(recNo);
    }

} // namespace

void TableLocks::LockRecord(const QString& sqlTable, qint64 recNo)
{
    const QString key = RecordKey(sqlTable, recNo);
    const auto held = holds_.find(key);
    // A nested lock of a record this connection already holds only adds to the count, with no
    // backend call.
    if (held != holds_.end()) {
        ++held->exclusive;
        return;
    }
    if (!backend_.ChangeLock(key, kLockNone, kLockExclusive))
        throw EAdsDatabaseError(AdsErrorKind::RecordLocked,
            QString("Record %1 of table %2 is locked by another user").arg(recNo).arg(sqlTable));
    holds_[key].exclusive = 1;
}

void TableLocks::UnlockRecord(const QString& sqlTable, qint64 recNo) noexcept
{
    try {
        const QString key = RecordKey(sqlTable, recNo);
        const auto held = holds_.find(key);
        // The entry is erased before the backend call, so a throwing backend still leaves the
        // record unlocked here.
        if (held == holds_.end() || --held->exclusive > 0)
            return;
        holds_.erase(held);
        backend_.ChangeLock(key, kLockExclusive, kLockNone);
    } catch (...) {
        // The session that held the lock is gone, and the lock with it.
    }
}

TableLockGuard::TableLockGuard(TableLocks& locks, const QString& sqlTable, TAdsLockMode mode)
    : locks_(locks)
    , table_(sqlTable)
    , mode_(mode)
{
    // If Acquire throws, the guard is never constructed and its destructor never runs, so no
    // unmatched Release happens.
    locks_.Acquire(table_, mode_);
}

TableLockGuard::~TableLockGuard() { locks_.Release(table_, mode_); }

} // namespace ads
