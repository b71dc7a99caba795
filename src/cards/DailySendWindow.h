#pragma once
// When the daily send to all locations is due: in the minute from the moment the wall clock of the
// zone reaches the send time. A send time the clocks skip is reached when they jump over it; in an
// hour the clocks repeat, its first occurrence counts. A send time in the day's last minute has its
// window run into the next day.
#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QTimeZone>
#include <optional>

// The moment the wall clock of zone reaches time on date.
QDateTime DailySendInstant(const QDate& date, const QTime& time, const QTimeZone& zone);
// The date whose send window holds now (in now's zone), if any.
std::optional<QDate> DailyWindowDate(const QDateTime& now, const QTime& sendTime);
