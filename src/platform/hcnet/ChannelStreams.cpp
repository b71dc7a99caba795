/*
 * Converts between QDateTime and the six-field recorder time, names a channel's ONVIF tokens, and
 * shapes RTSP addresses. A clip's window goes into the replay address as UTC query items, and a
 * reported address is moved onto the login host with its credentials dropped.
 */
#include "platform/hcnet/ChannelStreams.h"

#include <QUrlQuery>

namespace hcnet {

RecorderTime RecorderTime::FromLocal(const QDateTime& local)
{
    const QDate d = local.date();
    const QTime t = local.time();
    return {d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second()};
}

QDateTime RecorderTime::ToLocal() const
{
    const QDate d(year, month, day);
    const QTime t(hour, minute, second);
    // Fields that name no real date or time, such as the all-zero default or a month of 13, give
    // an invalid QDateTime.
    if (!d.isValid() || !t.isValid())
        return {};
    return QDateTime(d, t);
}

QString ProfileToken(int channel) { return QStringLiteral("Channel%1").arg(channel); }

QString RecordingToken(int channel) { return QStringLiteral("Recording%1").arg(channel); }

QUrl ClipUrl(const QUrl& replayUrl, const QDateTime& start, const QDateTime& end)
{
    // The quoted 'Z' is literal text, so each time must be converted to UTC before formatting.
    const QString format = QStringLiteral("yyyyMMdd'T'HHmmss'Z'");
    QUrl url = replayUrl;
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("starttime"), start.toUTC().toString(format));
    query.addQueryItem(QStringLiteral("endtime"), end.toUTC().toString(format));
    // setQuery replaces any query the replay address already carried.
    url.setQuery(query);
    return url;
}

QUrl OnLoginHost(const QUrl& reported, const QString& loginHost)
{
    if (!reported.isValid() || reported.scheme().compare(QLatin1String("rtsp"), Qt::CaseInsensitive) != 0)
        return {};
    QUrl url = reported;
    // Clearing the user info removes both the user name and the password from the address.
    url.setUserInfo(QString());
    url.setHost(loginHost);
    return url;
}

} // namespace hcnet
