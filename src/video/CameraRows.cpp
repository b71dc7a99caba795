/*
 * Reads the camera rows of the VideoCom table for a location, or for one reader within it. It
 * turns a row into recorder connection settings according to the recorder kind, and builds event
 * times and the external player's argument. Passwords are deciphered by the caller's function
 * before they go into a CameraRow.
 */
#include "video/CameraRows.h"

#include "platform/ads/Connection.h"
#include "platform/ads/Table.h"

#include <QRegularExpression>

namespace video {

namespace {
constexpr quint16 DefaultRecorderPort = 8000;
constexpr int IpCameraChannelOffset = 32;
} // namespace

CameraRow ReadCameraRow(ads::TAdsDataSet& table, const QString& password)
{
    CameraRow row;
    row.location = table.FieldByName("LOCATION").AsString().trimmed();
    row.readerId = table.FieldByName("READER_ID").AsString().trimmed();
    row.description = table.FieldByName("CAM_DESCR").AsString().trimmed();
    row.address = table.FieldByName("SRVR_IP").AsString().trimmed();
    row.port = table.FieldByName("SRVR_PORT").AsString().trimmed();
    row.url = table.FieldByName("URL").AsString().trimmed();
    row.user = table.FieldByName("SRVR_USER").AsString().trimmed();
    // The password comes from the caller, not from the row's SRVR_PASS field.
    row.password = password;
    row.number = static_cast<int>(table.FieldByName("CAM_NUM").AsInteger());
    row.ipCamera = table.FieldByName("CAM_TYP").AsBool();
    return row;
}

void LoadCameraSettings(const CameraRow& row, const QString& kind, RecorderConnection& c)
{
    c.Channel = row.number;
    // HikVision uses CAM_NUM plus 32 for IP cameras, with the address, credentials and port. Every
    // other kind uses only the URL, with no credentials and port 0.
    if (kind == HikVisionKind) {
        if (row.ipCamera)
            c.Channel += IpCameraChannelOffset;
        c.Address = row.address;
        c.User = row.user;
        c.Password = row.password;
        bool ok = false;
        const uint port = row.port.toUInt(&ok);
        // An empty port, a port that does not parse, or one above 65535 falls back to 8000.
        c.Port = ok && port <= 65535 ? static_cast<quint16>(port) : DefaultRecorderPort;
    } else {
        c.Address = row.url;
        c.User.clear();
        c.Password.clear();
        c.Port = 0;
    }
}

void ClearCameraSettings(RecorderConnection& c) { c.ClearCamera(); }

std::vector<CameraRow> ReaderCameras(ads::TAdsConnection& connection, const QString& location,
    const QString& reader, const std::function<QString(const QString&)>& decipher)
{
    std::vector<CameraRow> rows;
    ads::TAdsTable table(connection, "VideoCom.dbf");
    table.Open();
    table.SetIndexName("LOCATION");
    // The location is padded to 30 characters and compared in upper case, to match the fixed-width
    // field.
    table.SetFilter("UPPER(LOCATION)=UPPER(Padr(?,30,' '))", { location });
    table.SetFiltered(true);
    // The index is switched after filtering, so FindKey seeks a reader only among the location's
    // rows.
    table.SetIndexName("READER_ID");
    // Trailing whitespace is dropped for the key. The loop then collects every following row whose
    // trimmed READER_ID still matches, because one reader's cameras sit next to each other in the
    // index.
    const QString wanted = QString(reader).remove(QRegularExpression("\\s+$"));
    if (table.FindKey({ wanted }))
        for (; !table.Eof() && table.FieldByName("READER_ID").AsString().trimmed() == wanted.trimmed(); table.Next())
            rows.push_back(ReadCameraRow(table, decipher(table.FieldByName("SRVR_PASS").AsString().trimmed())));
    table.Close();
    return rows;
}

std::vector<CameraRow> LocationCameras(ads::TAdsConnection& connection, const QString& location,
    const std::function<QString(const QString&)>& decipher)
{
    std::vector<CameraRow> rows;
    ads::TAdsTable table(connection, "VideoCom.dbf");
    table.Open();
    table.SetIndexName("LOCATION");
    table.SetFilter("(UPPER(LOCATION)=UPPER(Padr(?,30,' ')))", { location });
    table.SetFiltered(true);
    for (table.First(); !table.Eof(); table.Next())
        rows.push_back(ReadCameraRow(table, decipher(table.FieldByName("SRVR_PASS").AsString().trimmed())));
    table.Close();
    return rows;
}

QDateTime EventTime(const QDate& date, const QString& hoursMinutes, int second)
{
    // Example: "14:05 " with second 7 becomes "14:05:07". Text that does not parse gives an
    // invalid time, and so an invalid date-time.
    const QTime time = QTime::fromString(hoursMinutes.trimmed() + QStringLiteral(":%1").arg(second, 2, 10, QLatin1Char('0')),
        QStringLiteral("hh:mm:ss"));
    return QDateTime(date, time);
}

QString PlayerArgument(const QDateTime& eventTime, int cameraNumber)
{
    const int second = eventTime.time().second();
    // Second 0 is left as it is; any other second moves the time 2 seconds on. Example: 14:05:07
    // becomes 14:05:09.
    const QDateTime shown = eventTime.addSecs((second == 0 ? 0 : second + 2) - second);
    // The argument is seconds since the epoch, an underscore, and the camera number counted from
    // zero in two digits. Example: camera 1 gives "_00".
    return QString::asprintf("%lld_%02d", static_cast<long long>(shown.toSecsSinceEpoch()), cameraNumber - 1);
}

} // namespace video
