/*
 * Builds the text forms the cloud requests use: resource paths with each value percent-encoded as
 * a single segment, query strings, form bodies, and two date-time formats.
 */
#include "cloud/CloudProtocol.h"

#include <QUrl>

namespace cloud {

QString ResourcePath(const QString& resource, const QStringList& values, bool trailingSlash, const QString& query)
{
    QString path = resource;
    // E.g. ("readers", {"Main Hall", "R/1"}, true) gives "readers/Main%20Hall/R%2F1/"; a "/"
    // inside a value cannot add a segment.
    for (const QString& value : values)
        path += '/' + QString::fromLatin1(QUrl::toPercentEncoding(value));
    if (trailingSlash)
        path += '/';
    if (!query.isEmpty())
        path += '?' + query;
    return path;
}

QString RootedResourcePath(const QString& resource, const QStringList& values)
{
    return '/' + ResourcePath(resource, values, false);
}

QString Query(const QList<std::pair<QString, QString>>& items)
{
    QStringList pairs;
    for (const auto& [name, value] : items)
        pairs << QString::fromLatin1(QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value, ",/"));
    return pairs.join('&');
}

const QString& MobileDevicesBulkPath()
{
    static const QString path = ResourcePath("mobileDevices", {}, true, Query({ { "bulk", "true" } }));
    return path;
}

QByteArray FormBody(const Fields& fields)
{
    QByteArray body;
    for (const auto& [name, value] : fields) {
        if (!body.isEmpty())
            body += '&';
        body += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    return body;
}

QString CloudDateTime(const QDateTime& when)
{
    const QDate d = when.date();
    const QTime t = when.time();
    return QString::asprintf(
        "%04d-%02d-%02d %02d:%02d:%02d", d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second());
}

QString DosDateTimeText(const QDateTime& when)
{
    const QDate d = when.date();
    const QTime t = when.time();
    // E.g. 2020-03-05 10:30:45: date (40<<9)|(3<<5)|5 = 20581, time (10<<11)|(30<<5)|22 = 21462.
    // Odd seconds round down, and years from 2044 set bit 31, so the text turns negative.
    const quint32 date = quint32((d.year() - 1980) << 9 | d.month() << 5 | d.day());
    const quint32 time = quint32(t.hour() << 11 | t.minute() << 5 | t.second() / 2);
    return QString::number(qint32(date << 16 | time));
}

} // namespace cloud
