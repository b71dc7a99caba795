#pragma once
// Where a recorder channel is found on the recorder's services: the one place that maps channel numbers
// (camera number, plus 32 for an IP camera) to ONVIF profile and recording tokens, and a clip's time
// window to the replay address.
#include <QDateTime>
#include <QString>
#include <QUrl>

namespace hcnet {

// Six fields of local time, as the clip window and the recorder's clock are given.
struct RecorderTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;

    static RecorderTime FromLocal(const QDateTime& local);
    // The local time these fields name; invalid when they name none.
    QDateTime ToLocal() const;
};

QString ProfileToken(int channel);
QString RecordingToken(int channel);

// The replay address of a clip: the recorder's replay address with the window in UTC as its query.
QUrl ClipUrl(const QUrl& replayUrl, const QDateTime& start, const QDateTime& end);

// An address the recorder handed back, pointed at the host the login used: a recorder behind address
// translation names its inner address, and credentials go to no host the operator did not name.
// Empty when the address is not an RTSP address.
QUrl OnLoginHost(const QUrl& reported, const QString& loginHost);

} // namespace hcnet
