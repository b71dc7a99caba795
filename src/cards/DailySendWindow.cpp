#include "cards/DailySendWindow.h"

#include <algorithm>

namespace {

constexpr qint64 kWindowSeconds = 60;

} // namespace

QDateTime DailySendInstant(const QDate& date, const QTime& time, const QTimeZone& zone)
{
    const QDateTime wall(date, time, Qt::UTC);
    const QDateTime dayStart(date, QTime(0, 0), Qt::UTC);
    // The offsets in force around that day: the wall time read with each gives a candidate moment;
    // the earliest one whose local time really is the wall time wins.
    std::optional<QDateTime> best;
    for (const qint64 hours : { -26, 0, 26 }) {
        const QDateTime probe = dayStart.addSecs(hours * 3600 + 12 * 3600);
        const QDateTime candidate = wall.addSecs(-zone.offsetFromUtc(probe));
        const QDateTime local = candidate.toTimeZone(zone);
        if (local.date() == date && local.time() == time && (!best || candidate < *best))
            best = candidate;
    }
    if (best)
        return best->toTimeZone(zone);
    // Skipped by the clocks: the moment they jump over it.
    const QDateTime before = wall.addSecs(-zone.offsetFromUtc(dayStart));
    const QTimeZone::OffsetData jump = zone.previousTransition(before.addSecs(3 * 3600));
    return (jump.atUtc.isValid() ? jump.atUtc : before).toTimeZone(zone);
}

std::optional<QDate> DailyWindowDate(const QDateTime& now, const QTime& sendTime)
{
    if (!sendTime.isValid())
        return std::nullopt;
    const QTimeZone zone = now.timeZone();
    const QDate today = now.toTimeZone(zone).date();
    for (const QDate& date : { today, today.addDays(-1) }) {
        const QDateTime start = DailySendInstant(date, sendTime, zone);
        if (now >= start && now <= start.addSecs(kWindowSeconds))
            return date;
    }
    return std::nullopt;
}
