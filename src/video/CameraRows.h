#pragma once
// The rows of the camera table as the Video page and the clips read them, and what a row sets of the
// recorder connection for each recorder kind.
#include "services/VideoServices.h"
#include "video/RecorderConnection.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <functional>
#include <vector>

namespace ads {
class TAdsConnection;
class TAdsDataSet;
} // namespace ads

namespace video {

struct CameraRow {
    QString location, readerId, description;
    QString address, port, url, user, password;
    int number = 0;
    bool ipCamera = false;
};

// The current row of a data set over the camera table. password: the row's password in clear text.
CameraRow ReadCameraRow(ads::TAdsDataSet& table, const QString& password);

// What a camera row sets of the connection for the kind: for "HIK Vision" the recorder's address, port
// (8000 when the column holds no whole number), login and channel (plus 32 for an IP camera); for any
// other kind the URL column as address, no login, port 0 and the camera number as channel.
void LoadCameraSettings(const CameraRow& row, const QString& kind, RecorderConnection& connection);
// Forgets the camera: no address, login or channel.
void ClearCameraSettings(RecorderConnection& connection);

// The cameras of a reader at a location, in the order of the reader index. decipher turns a stored
// password into clear text.
std::vector<CameraRow> ReaderCameras(ads::TAdsConnection& connection, const QString& location,
    const QString& reader, const std::function<QString(const QString&)>& decipher);

// The cameras of a location, in the order of the location index.
std::vector<CameraRow> LocationCameras(ads::TAdsConnection& connection, const QString& location,
    const std::function<QString(const QString&)>& decipher);

// The moment of a transaction: its date, its "hh:mm" time text and its second, in local time.
QDateTime EventTime(const QDate& date, const QString& hoursMinutes, int second);

// The external player's argument for a camera: the event's local time in seconds since 1970 (the second
// taken as the event's second plus 2, or 0 when it is 0), "_", and the camera number less one in at
// least two digits.
QString PlayerArgument(const QDateTime& eventTime, int cameraNumber);

} // namespace video
