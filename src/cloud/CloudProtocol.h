#pragma once
// What crosses the wire to the cloud service: requests with their fields in order, the replies as the
// service answers them, the path forms of the resources and the value formats.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

namespace cloud {

using Fields = QList<std::pair<QString, QString>>;

// The most of a reply's body a request reads unless it allows more.
inline constexpr qsizetype kMaxReplyBytes = 1 << 20;

struct CloudRequest {
    QByteArray Method; // "GET", "POST", "PUT" or "DELETE"
    QString Path; // relative to the base address, percent-encoded (see ResourcePath)
    cloud::Fields Fields; // form fields of a POST or PUT, in the order sent
    QString PhotoFile; // when set, the body is a multipart form with this file as the part "userPhoto"
    qsizetype MaxReplyBytes = kMaxReplyBytes; // reading stops one byte past this many (see CloudReply::Oversized)
};

struct CloudReply {
    bool Answered = false; // false: no answer at all (connection, TLS, time-out)
    int StatusCode = 0;
    QString StatusText; // the reason phrase, "OK", "Created", "Not Found", ...
    QByteArray Body;
    QString Failure; // why nothing answered
    bool Oversized = false; // the body went past the request's limit: Body holds only its first limit + 1 bytes
    QString RefusedRedirect {}; // the address a refused redirect pointed to (the request then counts as unanswered)
};

// The reason phrases a step takes as success.
inline const QStringList kOk { "OK" };
inline const QStringList kOkCreated { "OK", "Created" };
inline const QStringList kOkNotFound { "OK", "Not Found" };

// The request header values sent with every request.
inline constexpr char kAcceptValue[] = "application/json, text/plain; q=0.9, text/html;q=0.8,";
inline constexpr char kAcceptCharsetValue[] = "UTF-8, *;q=0.8";

// A path of a resource ("readers") and values placed after it, each value percent-encoded as one path
// segment so that no name can change the resource or the query. trailingSlash closes the path with
// "/"; a non-empty query follows after "?".
QString ResourcePath(const QString& resource, const QStringList& values, bool trailingSlash,
    const QString& query = {});
// The same with a leading "/" (the one form that has it).
QString RootedResourcePath(const QString& resource, const QStringList& values);
// A query of name=value pairs in order, each value percent-encoded ("," and "/" of the range forms kept).
QString Query(const QList<std::pair<QString, QString>>& items);
// "mobileDevices/?bulk=true": every device at once (the change flags, the lockdown state, ...).
const QString& MobileDevicesBulkPath();

// The body of a form post: name=value pairs in order, each percent-encoded.
QByteArray FormBody(const Fields& fields);

// "%04d-%02d-%02d %02d:%02d:%02d".
QString CloudDateTime(const QDateTime& when);
// The MS-DOS date-time number of a local time (date in the high 16 bits, time in the low 16 bits with
// two-second steps) as a signed decimal text.
QString DosDateTimeText(const QDateTime& when);
inline QString Flag(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }

// The change flags raised on every mobile device.
inline constexpr char kTransFlag[] = "TransChng";
inline constexpr char kUserFlag[] = "userChng";
inline constexpr char kReaderFlag[] = "rdrChng";
inline constexpr char kReaderGoneFlag[] = "RdrChng"; // the reader delete and rename spell it so
inline constexpr char kLocationFlag[] = "locChng";

} // namespace cloud
