/*
 * Talks to ONVIF services with SOAP 1.2 over HTTP. Each public call builds a body string and hands
 * it to Call, which wraps it in an envelope with a fresh WS-Security header. Call posts it and
 * waits in a nested event loop bounded by waitMs_ and a reply size cap. It then turns the outcome
 * into error_ and flattens the SOAP body through ParseReply into a map from element names to
 * texts. The public calls read the few values they need from that map, and the URI calls also set
 * BadReply when the returned address is unusable.
 */
#include "platform/hcnet/OnvifClient.h"

#include "platform/hcnet/RecorderErrors.h"

#include <QCryptographicHash>
#include <QEventLoop>
#include <QMap>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QTimer>
#include <QXmlStreamReader>

namespace hcnet {

namespace {

// Declares the s, tds, trt, tptz, trp and tt prefixes used by the bodies; the security header
// declares wsse and wsu itself.
const char* const kEnvelopeOpen =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\""
    " xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\""
    " xmlns:trt=\"http://www.onvif.org/ver10/media/wsdl\""
    " xmlns:tptz=\"http://www.onvif.org/ver20/ptz/wsdl\""
    " xmlns:trp=\"http://www.onvif.org/ver10/replay/wsdl\""
    " xmlns:tt=\"http://www.onvif.org/ver10/schema\">";

// Caller-supplied text placed in a body passes through here, so a token such as a<b&c is sent as
// a&lt;b&amp;c and stays text.
QString Escaped(const QString& text) { return text.toHtmlEscaped(); }

// Asks for unicast RTP over RTSP. prefix is the calling service's namespace; for example, trt
// gives <trt:StreamSetup>.
QString StreamSetup(const QString& prefix)
{
    return QStringLiteral("<%1:StreamSetup><tt:Stream>RTP-Unicast</tt:Stream><tt:Transport><tt:Protocol>RTSP"
                          "</tt:Protocol></tt:Transport></%1:StreamSetup>")
        .arg(prefix);
}

// Reads the body of a SOAP reply: below the element replyName, the text of each leaf element and the
// attributes of each element ("name.attribute"); or the fault's subcode values. Returns NoError,
// CallRefused, LoginRefused or BadReply.
int ParseReply(const QByteArray& bytes, const QString& replyName, QMap<QString, QString>* values)
{
    QXmlStreamReader xml(bytes);
    // leaf stays true from a start element until the next end element, so text is recorded only
    // for elements without children.
    bool inBody = false, found = false, fault = false, leaf = false;
    QString faultCodes, text;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isCharacters()) {
            // Text is appended because the reader can deliver one text node in several pieces.
            text += xml.text();
            continue;
        }
        if (xml.isEndElement()) {
            // Keys are local names without prefixes, so a later element with the same name
            // overwrites an earlier one.
            if (found && leaf)
                values->insert(xml.name().toString(), text.trimmed());
            // Every leaf Value inside the fault is added to a space-separated list, and that list
            // is then searched for NotAuthorized.
            if (fault && leaf && xml.name() == QLatin1String("Value"))
                faultCodes += text + QLatin1Char(' ');
            leaf = false;
            continue;
        }
        if (!xml.isStartElement())
            continue;
        leaf = true;
        text.clear();
        const QString name = xml.name().toString();
        // Elements are matched by local name: Body first, then either a Fault or the reply element
        // inside it. found never resets, so attributes and leaves after the reply element closes
        // are recorded too.
        if (name == QLatin1String("Body"))
            inBody = true;
        else if (inBody && name == QLatin1String("Fault"))
            fault = true;
        else if (inBody && name == replyName)
            found = true;
        else if (found)
            for (const auto& attribute : xml.attributes())
                values->insert(name + QLatin1Char('.') + attribute.name().toString(), attribute.value().toString());
    }
    // Any reader error, including a truncated document, fails the reply even if the reply element
    // was seen.
    if (xml.hasError())
        return BadReply;
    // A fault takes precedence over a found reply element.
    if (fault)
        return faultCodes.contains(QLatin1String("NotAuthorized")) ? LoginRefused : CallRefused;
    return found ? NoError : BadReply;
}

} // namespace

// The nonce and created time go in as raw bytes; only the nonce's copy in the header is
// Base64-encoded.
QByteArray PasswordDigest(const QByteArray& nonce, const QByteArray& created, const QByteArray& password)
{
    return QCryptographicHash::hash(nonce + created + password, QCryptographicHash::Sha1).toBase64();
}

// The network manager is owned by the client and deleted in the destructor.
OnvifClient::OnvifClient(QString host, int port, QString user, QString password)
    : host_(std::move(host)), port_(port), user_(std::move(user)), password_(std::move(password)),
      network_(new QNetworkAccessManager)
{
}

OnvifClient::~OnvifClient() { delete network_; }

QString OnvifClient::SecurityHeader() const
{
    QByteArray nonce(16, '\0');
    // 16 bytes filled as four 32-bit words from the system generator; each header gets a fresh
    // nonce.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(nonce.data()), nonce.size() / 4);
    // The same created string goes into the digest and into the Created element, so the recorder
    // can recompute the digest.
    const QByteArray created = QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toLatin1();
    return QStringLiteral(
               "<s:Header><wsse:Security s:mustUnderstand=\"1\""
               " xmlns:wsse=\"http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd\""
               " xmlns:wsu=\"http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd\">"
               "<wsse:UsernameToken><wsse:Username>%1</wsse:Username>"
               "<wsse:Password Type=\"http://docs.oasis-open.org/wss/2004/01/"
               "oasis-200401-wss-username-token-profile-1.0#PasswordDigest\">%2</wsse:Password>"
               "<wsse:Nonce EncodingType=\"http://docs.oasis-open.org/wss/2004/01/"
               "oasis-200401-wss-soap-message-security-1.0#Base64Binary\">%3</wsse:Nonce>"
               "<wsu:Created>%4</wsu:Created></wsse:UsernameToken></wsse:Security></s:Header>")
        .arg(Escaped(user_), QString::fromLatin1(PasswordDigest(nonce, created, password_.toUtf8())),
            QString::fromLatin1(nonce.toBase64()), QString::fromLatin1(created));
}

bool OnvifClient::Call(const QString& path, const QString& action, const QString& body, const QString& replyName,
    QMap<QString, QString>* values)
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(host_);
    url.setPort(port_);
    url.setPath(path);
    // A bad URL, empty host or out-of-range port fails as ConnectFailed before anything is sent.
    if (!url.isValid() || host_.isEmpty() || port_ <= 0 || port_ > 65535) {
        error_ = ConnectFailed;
        return false;
    }
    QNetworkRequest request(url);
    // SOAP 1.2 carries the action as a parameter of the content type.
    request.setHeader(QNetworkRequest::ContentTypeHeader,
        QStringLiteral("application/soap+xml; charset=utf-8; action=\"%1\"").arg(action));
    // Redirects are not followed, so a 3xx reply reaches the status checks below and ends as
    // BadReply.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    const QByteArray envelope =
        (QString::fromLatin1(kEnvelopeOpen) + SecurityHeader() + QStringLiteral("<s:Body>") + body +
            QStringLiteral("</s:Body></s:Envelope>"))
            .toUtf8();

    QNetworkReply* reply = network_->post(request, envelope);
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    bool timedOut = false, tooLarge = false;
    // The timer and both size checks quit the loop early; finished quits it normally.
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] {
        // A declared Content-Length above the cap stops the wait before the body is read, and
        // downloadProgress catches replies that grow past the cap without declaring a length.
        if (reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() > MaxReplyBytes) {
            tooLarge = true;
            loop.quit();
        }
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, &loop, [&](qint64 received, qint64) {
        if (received > MaxReplyBytes) {
            tooLarge = true;
            loop.quit();
        }
    });
    // Buffering stops one byte past the cap, which is enough for the size check below to see an
    // over-size body.
    reply->setReadBufferSize(MaxReplyBytes + 1);
    timer.start(waitMs_);
    // A reply that has already finished needs no loop.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);

    // Status, body and network error are read before abort, which ends a reply still running when
    // the wait stopped; deleteLater frees it once an event loop runs.
    const QByteArray bytes = reply->isFinished() && !tooLarge ? reply->readAll() : QByteArray();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError networkError = reply->isFinished() ? reply->error() : QNetworkReply::NoError;
    reply->abort();
    reply->deleteLater();

    // The checks run in this order: size, then time-out, then HTTP 401, then no status at all. For
    // example, a reply that grew past the cap and then timed out reports ReplyTooLarge.
    if (tooLarge || bytes.size() > MaxReplyBytes) {
        error_ = ReplyTooLarge;
        return false;
    }
    if (timedOut) {
        error_ = TimedOut;
        return false;
    }
    if (status == 401) {
        error_ = LoginRefused;
        return false;
    }
    // Status 0 means no HTTP response arrived. Refused or unresolvable connections become
    // ConnectFailed; any other transport error becomes BadReply.
    if (status == 0) {
        error_ = networkError == QNetworkReply::ConnectionRefusedError ||
                    networkError == QNetworkReply::HostNotFoundError
            ? ConnectFailed
            : BadReply;
        return false;
    }
    QMap<QString, QString> parsed;
    error_ = ParseReply(bytes, replyName, &parsed);
    // A well-formed reply with a status other than 200 fails as BadReply. A fault keeps its
    // CallRefused or LoginRefused code whatever the status.
    if (error_ == NoError && status != 200)
        error_ = BadReply;
    // values receives whatever was parsed, even when the call failed.
    if (values)
        *values = parsed;
    return error_ == NoError;
}

bool OnvifClient::GetDeviceInformation(DeviceInformation* out)
{
    QMap<QString, QString> values;
    if (!Call(QStringLiteral("/onvif/device_service"),
            QStringLiteral("http://www.onvif.org/ver10/device/wsdl/GetDeviceInformation"),
            QStringLiteral("<tds:GetDeviceInformation/>"), QStringLiteral("GetDeviceInformationResponse"), &values))
        return false;
    if (out)
        *out = {values.value(QStringLiteral("Manufacturer")), values.value(QStringLiteral("Model")),
            values.value(QStringLiteral("FirmwareVersion")), values.value(QStringLiteral("SerialNumber"))};
    return true;
}

bool OnvifClient::SetSystemDateAndTime(const QDateTime& utc)
{
    // Converted to UTC first; the numbers are sent without leading zeros, so 09:05:03 UTC becomes
    // Hour 9, Minute 5, Second 3.
    const QDateTime t = utc.toUTC();
    const QString body =
        QStringLiteral("<tds:SetSystemDateAndTime><tds:DateTimeType>Manual</tds:DateTimeType>"
                       "<tds:DaylightSavings>false</tds:DaylightSavings><tds:UTCDateTime>"
                       "<tt:Time><tt:Hour>%1</tt:Hour><tt:Minute>%2</tt:Minute><tt:Second>%3</tt:Second></tt:Time>"
                       "<tt:Date><tt:Year>%4</tt:Year><tt:Month>%5</tt:Month><tt:Day>%6</tt:Day></tt:Date>"
                       "</tds:UTCDateTime></tds:SetSystemDateAndTime>")
            .arg(t.time().hour())
            .arg(t.time().minute())
            .arg(t.time().second())
            .arg(t.date().year())
            .arg(t.date().month())
            .arg(t.date().day());
    return Call(QStringLiteral("/onvif/device_service"),
        QStringLiteral("http://www.onvif.org/ver10/device/wsdl/SetSystemDateAndTime"), body,
        QStringLiteral("SetSystemDateAndTimeResponse"), nullptr);
}

bool OnvifClient::ContinuousMove(const QString& profile, const PtzVelocity& v)
{
    // Velocities are written with three decimals: pan 0.5 becomes 0.500 and -1 becomes -1.000.
    const QString body = QStringLiteral("<tptz:ContinuousMove><tptz:ProfileToken>%1</tptz:ProfileToken>"
                                        "<tptz:Velocity><tt:PanTilt x=\"%2\" y=\"%3\"/><tt:Zoom x=\"%4\"/>"
                                        "</tptz:Velocity></tptz:ContinuousMove>")
                             .arg(Escaped(profile))
                             .arg(v.pan, 0, 'f', 3)
                             .arg(v.tilt, 0, 'f', 3)
                             .arg(v.zoom, 0, 'f', 3);
    return Call(QStringLiteral("/onvif/ptz_service"), QStringLiteral("http://www.onvif.org/ver20/ptz/wsdl/ContinuousMove"),
        body, QStringLiteral("ContinuousMoveResponse"), nullptr);
}

bool OnvifClient::Stop(const QString& profile)
{
    // Stops both pan/tilt and zoom for the profile.
    const QString body = QStringLiteral("<tptz:Stop><tptz:ProfileToken>%1</tptz:ProfileToken>"
                                        "<tptz:PanTilt>true</tptz:PanTilt><tptz:Zoom>true</tptz:Zoom></tptz:Stop>")
                             .arg(Escaped(profile));
    return Call(QStringLiteral("/onvif/ptz_service"), QStringLiteral("http://www.onvif.org/ver20/ptz/wsdl/Stop"), body,
        QStringLiteral("StopResponse"), nullptr);
}

QUrl OnvifClient::GetStreamUri(const QString& profile)
{
    QMap<QString, QString> values;
    const QString body = QStringLiteral("<trt:GetStreamUri>%1<trt:ProfileToken>%2</trt:ProfileToken></trt:GetStreamUri>")
                             .arg(StreamSetup(QStringLiteral("trt")), Escaped(profile));
    if (!Call(QStringLiteral("/onvif/media_service"), QStringLiteral("http://www.onvif.org/ver10/media/wsdl/GetStreamUri"),
            body, QStringLiteral("GetStreamUriResponse"), &values))
        return {};
    // The Uri leaf is parsed in strict mode. A missing Uri gives an empty URL, which fails as
    // BadReply even though the call itself succeeded.
    const QUrl url(values.value(QStringLiteral("Uri")).trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.isEmpty()) {
        error_ = BadReply;
        return {};
    }
    return url;
}

QUrl OnvifClient::GetReplayUri(const QString& recording)
{
    QMap<QString, QString> values;
    const QString body =
        QStringLiteral("<trp:GetReplayUri>%1<trp:RecordingToken>%2</trp:RecordingToken></trp:GetReplayUri>")
            .arg(StreamSetup(QStringLiteral("trp")), Escaped(recording));
    // Same flow as GetStreamUri, but on the replay service with a recording token.
    if (!Call(QStringLiteral("/onvif/replay_service"), QStringLiteral("http://www.onvif.org/ver10/replay/wsdl/GetReplayUri"),
            body, QStringLiteral("GetReplayUriResponse"), &values))
        return {};
    const QUrl url(values.value(QStringLiteral("Uri")).trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.isEmpty()) {
        error_ = BadReply;
        return {};
    }
    return url;
}

} // namespace hcnet
