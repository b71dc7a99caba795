// GStreamer's headers come first: GLib's use the words Qt defines as keywords.
#include <gst/gst.h>
#include <gst/rtsp-server/rtsp-server.h>

#include "sim/SimRecorder.h"

#include <QCryptographicHash>
#include <QTimeZone>
#include <QSize>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>
#include <QXmlStreamReader>

namespace sim {

// Holds the GLib and GStreamer objects of the recorder's RTSP side. The context is the one the
// loop thread runs, and the server, mounts and recording factories are released in the destructor
// after that thread has joined.
struct SimRecorder::Rtsp {
    GMainContext* context = nullptr;
    GMainLoop* loop = nullptr;
    GstRTSPServer* server = nullptr;
    GstRTSPMountPoints* mounts = nullptr;
    // Recording factories by channel, each with an extra reference held here, so OnPreDescribe can
    // still change their launch line after the mount points took theirs.
    std::map<int, GstRTSPMediaFactory*> recordings;
};

namespace {

// The one role name links the factories' permissions to the token given to the digest user.
const char* const kRole = "viewer";

// Each factory grants the role both access and construct permission, so the authenticated user may
// open and build its media.
GstRTSPMediaFactory* NewFactory(const QString& launch)
{
    GstRTSPMediaFactory* factory = gst_rtsp_media_factory_new();
    gst_rtsp_media_factory_set_launch(factory, launch.toUtf8().constData());
    gst_rtsp_media_factory_add_role(factory, kRole, GST_RTSP_PERM_MEDIA_FACTORY_ACCESS, G_TYPE_BOOLEAN, TRUE,
        GST_RTSP_PERM_MEDIA_FACTORY_CONSTRUCT, G_TYPE_BOOLEAN, TRUE, nullptr);
    return factory;
}

// Formats a colour as opaque ARGB hex for videotestsrc, padded to six digits: qRgb(255, 0, 0)
// gives 0xffff0000.
QString Colour(QRgb rgb) { return QStringLiteral("0xff%1").arg(rgb & 0xffffff, 6, 16, QLatin1Char('0')); }

// Wraps a body in a SOAP 1.2 envelope that declares every namespace prefix the answers use.
QByteArray Envelope(const QByteArray& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><env:Envelope xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\" "
           "xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\" xmlns:trt=\"http://www.onvif.org/ver10/media/wsdl\" "
           "xmlns:tptz=\"http://www.onvif.org/ver20/ptz/wsdl\" xmlns:trp=\"http://www.onvif.org/ver10/replay/wsdl\" "
           "xmlns:tt=\"http://www.onvif.org/ver10/schema\" xmlns:ter=\"http://www.onvif.org/ver10/error\">"
           "<env:Body>" +
        body + "</env:Body></env:Envelope>";
}

// A sender fault carrying the given subcode, such as ter:NotAuthorized.
QByteArray Fault(const char* subcode)
{
    return Envelope(QByteArray("<env:Fault><env:Code><env:Value>env:Sender</env:Value><env:Subcode><env:Value>") +
        subcode + "</env:Value></env:Subcode></env:Code><env:Reason><env:Text xml:lang=\"en\">refused</env:Text>"
                  "</env:Reason></env:Fault>");
}

// Any status other than 200 is labelled Bad Request, and the Connection: close header matches the
// disconnect after each answer.
QByteArray Http(int status, const QByteArray& body)
{
    return "HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK" : " Bad Request") +
        "\r\nContent-Type: application/soap+xml; charset=utf-8\r\nContent-Length: " + QByteArray::number(body.size()) +
        "\r\nConnection: close\r\n\r\n" + body;
}

// What a call carries: its element name under Body, every leaf's text and attributes by local name, and
// the user name token.
struct Request {
    // The first element opened inside Body, that is, the operation name.
    QString action;
    // Keys are local names; attributes are stored as element.attribute, such as PanTilt.x.
    std::map<QString, QString> values;
    QString user, password, passwordType, nonce, created;
};

// Walks the XML once, collecting the text between a start tag and the next end tag. An element
// counts as a leaf only if no child element started in between.
Request Parse(const QByteArray& body)
{
    Request request;
    QXmlStreamReader xml(body);
    bool inBody = false, leaf = false;
    QString text;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isCharacters()) {
            // Text is appended because a value can arrive in several character events.
            text += xml.text();
        } else if (xml.isEndElement()) {
            const QString name = xml.name().toString();
            if (leaf) {
                if (name == QLatin1String("Username"))
                    request.user = text;
                else if (name == QLatin1String("Password"))
                    request.password = text;
                else if (name == QLatin1String("Nonce"))
                    request.nonce = text;
                else if (name == QLatin1String("Created"))
                    request.created = text;
                else if (inBody)
                    request.values[name] = text;
            }
            // After an end tag, leaf is false, so an enclosing element's end stores nothing.
            leaf = false;
        } else if (xml.isStartElement()) {
            leaf = true;
            text.clear();
            const QString name = xml.name().toString();
            // Attributes are kept for every element, including those outside Body.
            for (const auto& a : xml.attributes())
                request.values[name + QLatin1Char('.') + a.name().toString()] = a.value().toString();
            // Answer uses the Type attribute to tell a digest password from a plain one.
            if (name == QLatin1String("Password"))
                request.passwordType = xml.attributes().value(QLatin1String("Type")).toString();
            if (name == QLatin1String("Body"))
                inBody = true;
            else if (inBody && request.action.isEmpty())
                request.action = name;
        }
    }
    return request;
}

// Gives the number after a prefix, or -1 when the prefix is missing or the rest is not an integer:
// "Channel3" with prefix "Channel" gives 3.
int TokenNumber(const QString& token, const QString& prefix)
{
    bool ok = false;
    const int n = token.startsWith(prefix) ? token.mid(prefix.size()).toInt(&ok) : -1;
    return ok ? n : -1;
}

} // namespace

// Sets up both servers on loopback with ports the system picks. The ONVIF side runs on the Qt
// event loop of the creating thread; the RTSP side runs on its own GLib context, driven by
// loopThread_.
SimRecorder::SimRecorder(QString user, QString password)
    : user_(std::move(user)), password_(std::move(password)), http_(new QTcpServer(this)), rtsp_(new Rtsp)
{
    gst_init(nullptr, nullptr);
    // Port 0 picks a free port, which OnvifPort reads back.
    http_->listen(QHostAddress::LocalHost, 0);
    connect(http_, &QTcpServer::newConnection, this, &SimRecorder::OnConnection);

    rtsp_->context = g_main_context_new();
    rtsp_->loop = g_main_loop_new(rtsp_->context, FALSE);
    rtsp_->server = gst_rtsp_server_new();
    gst_rtsp_server_set_address(rtsp_->server, "127.0.0.1");
    // Service "0" lets the RTSP server choose its port, read back after attaching.
    gst_rtsp_server_set_service(rtsp_->server, "0");
    rtsp_->mounts = gst_rtsp_server_get_mount_points(rtsp_->server);

    GstRTSPAuth* auth = gst_rtsp_auth_new();
    // Only digest authentication is accepted, for the one user whose token carries the viewer
    // role.
    gst_rtsp_auth_set_supported_methods(auth, GST_RTSP_AUTH_DIGEST);
    GstRTSPToken* token = gst_rtsp_token_new(GST_RTSP_TOKEN_MEDIA_FACTORY_ROLE, G_TYPE_STRING, kRole, nullptr);
    gst_rtsp_auth_add_digest(auth, user_.toUtf8().constData(), password_.toUtf8().constData(), token);
    gst_rtsp_token_unref(token);
    gst_rtsp_server_set_auth(rtsp_->server, auth);
    g_object_unref(auth);

    // A captureless lambda turned into a plain function pointer with unary plus serves as the C
    // signal handler; self is the recorder.
    g_signal_connect(rtsp_->server, "client-connected", G_CALLBACK(+[](GstRTSPServer* s, GstRTSPClient* c, gpointer self) {
        OnClientConnected(s, c, self);
    }), this);
    // The bound port is only known after attaching, hence the read on the next line.
    gst_rtsp_server_attach(rtsp_->server, rtsp_->context);
    rtspPort_ = static_cast<quint16>(gst_rtsp_server_get_bound_port(rtsp_->server));
    // The loop runs until the destructor queues a quit on the same context.
    loopThread_ = std::thread([loop = rtsp_->loop] { g_main_loop_run(loop); });
}

SimRecorder::~SimRecorder()
{
    // Quit from inside the loop: a quit before the thread has entered it would be lost.
    GSource* quit = g_idle_source_new();
    g_source_set_callback(quit, +[](gpointer loop) {
        g_main_loop_quit(static_cast<GMainLoop*>(loop));
        return G_SOURCE_REMOVE;
    }, rtsp_->loop, nullptr);
    g_source_attach(quit, rtsp_->context);
    g_source_unref(quit);
    // Joined before anything is unreferenced, so no RTSP callback can run against released
    // objects.
    loopThread_.join();
    // Drops the extra references taken in AddChannel.
    for (auto& [channel, factory] : rtsp_->recordings)
        g_object_unref(factory);
    g_object_unref(rtsp_->mounts);
    g_object_unref(rtsp_->server);
    g_main_loop_unref(rtsp_->loop);
    g_main_context_unref(rtsp_->context);
}

quint16 SimRecorder::OnvifPort() const { return http_->serverPort(); }

// Mounts two streams per channel: a shared live solid-colour MJPEG stream at /live/N, and an
// unshared /recording/N whose launch line OnPreDescribe rewrites for each request.
void SimRecorder::AddChannel(int channel, QRgb colour, int width, int height, int fps)
{
    const QString live = QStringLiteral("( videotestsrc is-live=true pattern=solid-color foreground-color=%1 ! "
                                        "video/x-raw,format=I420,width=%2,height=%3,framerate=%4/1 ! jpegenc ! "
                                        "rtpjpegpay name=pay0 pt=26 )")
                             .arg(Colour(colour))
                             .arg(width)
                             .arg(height)
                             .arg(fps);
    GstRTSPMediaFactory* factory = NewFactory(live);
    // Shared, so every client of a live channel gets the same pipeline.
    gst_rtsp_media_factory_set_shared(factory, TRUE);
    gst_rtsp_mount_points_add_factory(rtsp_->mounts, QStringLiteral("/live/%1").arg(channel).toUtf8().constData(),
        factory);

    std::lock_guard lock(mutex_);
    channelSizes_[channel] = QSize(width, height);
    // The first launch line sends a single test frame; once a valid describe has set a clip, the
    // last clip's launch line stays in place.
    GstRTSPMediaFactory* recording = NewFactory(QStringLiteral("( videotestsrc num-buffers=1 ! jpegenc ! rtpjpegpay name=pay0 )"));
    // Not shared, so each describe builds a new pipeline from the launch line set just before it.
    gst_rtsp_media_factory_set_shared(recording, FALSE);
    g_object_ref(recording);
    rtsp_->recordings[channel] = recording;
    gst_rtsp_mount_points_add_factory(rtsp_->mounts,
        QStringLiteral("/recording/%1").arg(channel).toUtf8().constData(), recording);
}

void SimRecorder::WriteClip(int channel, const QDateTime& start, const std::vector<QRgb>& colours)
{
    std::lock_guard lock(mutex_);
    // Clips are stored in UTC and appended; RecordedColour searches them in this order, so where
    // clips overlap the one written first wins.
    clips_[channel].push_back({start.toUTC(), colours});
}

// Each colour covers one second from its clip's start, so a clip of three colours starting at
// 10:00:00 covers 10:00:00 to 10:00:02. Any other time, or a channel with no clip, is black.
QRgb SimRecorder::RecordedColour(int channel, const QDateTime& at) const
{
    std::lock_guard lock(mutex_);
    const auto it = clips_.find(channel);
    if (it == clips_.end())
        return qRgb(0, 0, 0);
    for (const auto& [start, colours] : it->second) {
        const qint64 second = start.secsTo(at);
        if (second >= 0 && second < static_cast<qint64>(colours.size()))
            return colours[second];
    }
    return qRgb(0, 0, 0);
}

QStringList SimRecorder::ClipRequests() const
{
    std::lock_guard lock(mutex_);
    return clipRequests_;
}

// Builds a concat pipeline with one source per second of the range. Each source sends ClipFps
// frames at ClipFps per second, so it lasts exactly one second. A channel without a stored size
// uses 320 by 240.
QString SimRecorder::ClipLaunch(int channel, const QDateTime& from, const QDateTime& to) const
{
    QSize size(320, 240);
    {
        // The lock is released before the loop because RecordedColour takes the same mutex.
        std::lock_guard lock(mutex_);
        if (channelSizes_.count(channel))
            size = channelSizes_.at(channel);
    }
    QString launch = QStringLiteral("( concat name=c ! videoconvert ! video/x-raw,format=I420 ! openh264enc ! "
                                    "rtph264pay name=pay0 pt=96 config-interval=-1 ");
    for (QDateTime second = from; second < to; second = second.addSecs(1))
        launch += QStringLiteral("videotestsrc pattern=solid-color foreground-color=%1 num-buffers=%2 ! "
                                 "video/x-raw,width=%3,height=%4,framerate=%2/1 ! c. ")
                      .arg(Colour(RecordedColour(channel, second)))
                      .arg(ClipFps)
                      .arg(size.width())
                      .arg(size.height());
    return launch + QStringLiteral(")");
}

// Hooks each new client's pre-describe request, where the launch line can still change before the
// media is built.
void SimRecorder::OnClientConnected(void*, void* client, void* self)
{
    g_signal_connect(client, "pre-describe-request",
        G_CALLBACK(+[](GstRTSPClient* c, GstRTSPContext* ctx, gpointer s) {
            OnPreDescribe(c, ctx, s);
            // The describe always proceeds; OnPreDescribe only changes what it will stream.
            return GST_RTSP_STS_OK;
        }),
        self);
}

// Chooses what a recording's next describe streams: the seconds its query asks for.
void SimRecorder::OnPreDescribe(void*, void* opaque, void* self)
{
    auto* context = static_cast<GstRTSPContext*>(opaque);
    auto* recorder = static_cast<SimRecorder*>(self);
    const QString path = QString::fromUtf8(context->uri->abspath);
    if (!path.startsWith(QLatin1String("/recording/")))
        return;
    // mid(11) skips the eleven characters of "/recording/"; a path part that is not a number gives
    // channel 0.
    const int channel = path.mid(11).toInt();
    const QUrlQuery query(QString::fromUtf8(context->uri->query ? context->uri->query : ""));
    // Times must match this compact form with a literal T and Z; anything else is invalid, and the
    // describe keeps the previous launch line.
    const QString format = QStringLiteral("yyyyMMdd'T'HHmmss'Z'");
    QDateTime from = QDateTime::fromString(query.queryItemValue(QStringLiteral("starttime")), format);
    QDateTime to = QDateTime::fromString(query.queryItemValue(QStringLiteral("endtime")), format);
    // The parsed times are read as UTC whatever the local zone.
    from.setTimeZone(QTimeZone::utc());
    to.setTimeZone(QTimeZone::utc());
    // An invalid or reversed range, or one over an hour, leaves the launch line as it was.
    if (!from.isValid() || !to.isValid() || to <= from || from.secsTo(to) > 3600)
        return;
    GstRTSPMediaFactory* factory = nullptr;
    {
        std::lock_guard lock(recorder->mutex_);
        const auto it = recorder->rtsp_->recordings.find(channel);
        if (it == recorder->rtsp_->recordings.end())
            return;
        factory = it->second;
        // The first describe of a client is refused for its digest: only the one that passes counts.
        gchar* authorization = nullptr;
        // Each logged entry is the channel followed by start and end in ISO form.
        if (gst_rtsp_message_get_header(context->request, GST_RTSP_HDR_AUTHORIZATION, &authorization, 0) == GST_RTSP_OK)
            recorder->clipRequests_ << QStringLiteral("%1 %2 %3").arg(channel).arg(from.toString(Qt::ISODate), to.toString(Qt::ISODate));
    }
    // Set outside the lock because ClipLaunch takes the same mutex; the factory stays valid
    // through the recorder's own reference.
    gst_rtsp_media_factory_set_launch(factory, recorder->ClipLaunch(channel, from, to).toUtf8().constData());
}

void SimRecorder::OnConnection()
{
    // Takes every pending connection; each socket deletes itself once its peer disconnects.
    while (QTcpSocket* socket = http_->nextPendingConnection()) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Serve(socket); });
    }
}

void SimRecorder::Serve(QTcpSocket* socket)
{
    // Partial reads build up in a property on the socket until the headers and the whole body have
    // arrived.
    QByteArray buffered = socket->property("buffered").toByteArray() + socket->readAll();
    socket->setProperty("buffered", buffered);
    const int headerEnd = buffered.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return;
    qint64 length = 0;
    // Content-Length is found case-insensitively; without it the body is taken as empty.
    for (const QByteArray& line : buffered.left(headerEnd).split('\n'))
        if (line.toLower().startsWith("content-length:"))
            length = line.mid(15).trimmed().toLongLong();
    if (buffered.size() < headerEnd + 4 + length)
        return;
    const QByteArray body = buffered.mid(headerEnd + 4, length);
    // Cleared before answering, so a later request on a socket left open starts afresh.
    socket->setProperty("buffered", QByteArray());

    switch (mode_) {
    // Silent reads the request and never answers, leaving the connection open.
    case Mode::Silent: return;
    case Mode::Refusing: socket->write(Http(400, Fault("ter:NotAuthorized"))); break;
    // The explicit length keeps the embedded zero byte in the body.
    case Mode::Garbage: socket->write(Http(200, QByteArray("\x01\xfe<<not a reply>>\x00\x7f", 20))); break;
    case Mode::Oversized: {
        // A 2 MiB model field makes the answer far larger than any normal reply.
        const QByteArray filler(2 * 1024 * 1024, 'x');
        socket->write(Http(200, Envelope("<tds:GetDeviceInformationResponse><tds:Model>" + filler +
            "</tds:Model></tds:GetDeviceInformationResponse>")));
        break;
    }
    case Mode::Normal: socket->write(Answer(body)); break;
    }
    socket->disconnectFromHost();
}

// Checks the WS-Security username token, then dispatches on the action. calls_, clock_ and ptz_
// record the calls that got through.
QByteArray SimRecorder::Answer(const QByteArray& body)
{
    const Request r = Parse(body);
    // The expected digest is the Base64 of SHA-1 over the decoded nonce, the created text and the
    // password, as the WS-Security username token profile defines.
    const QByteArray expected =
        QCryptographicHash::hash(QByteArray::fromBase64(r.nonce.toLatin1()) + r.created.toUtf8() + password_.toUtf8(),
            QCryptographicHash::Sha1)
            .toBase64();
    // A wrong user, a non-digest password type and a wrong digest each count one digest failure
    // and get the same fault.
    if (r.user != user_ || !r.passwordType.endsWith(QLatin1String("#PasswordDigest")) || r.password.toLatin1() != expected) {
        ++digestFailures_;
        return Http(400, Fault("ter:NotAuthorized"));
    }
    // Every authenticated call is recorded, unknown actions included.
    calls_ << r.action;
    const auto value = [&](const char* name) {
        const auto it = r.values.find(QString::fromLatin1(name));
        return it == r.values.end() ? QString() : it->second;
    };
    const QByteArray rtspBase = "rtsp://127.0.0.1:" + QByteArray::number(rtspPort_);
    if (r.action == QLatin1String("GetDeviceInformation"))
        return Http(200, Envelope("<tds:GetDeviceInformationResponse><tds:Manufacturer>Sim</tds:Manufacturer>"
                                  "<tds:Model>Recorder</tds:Model><tds:FirmwareVersion>1.0</tds:FirmwareVersion>"
                                  "<tds:SerialNumber>SIM0001</tds:SerialNumber><tds:HardwareId>1</tds:HardwareId>"
                                  "</tds:GetDeviceInformationResponse>"));
    if (r.action == QLatin1String("SetSystemDateAndTime")) {
        // A missing field reads as 0, which gives an invalid date that is still recorded.
        const QDateTime utc(QDate(value("Year").toInt(), value("Month").toInt(), value("Day").toInt()),
            QTime(value("Hour").toInt(), value("Minute").toInt(), value("Second").toInt()), QTimeZone::utc());
        clock_.push_back(utc);
        return Http(200, Envelope("<tds:SetSystemDateAndTimeResponse/>"));
    }
    if (r.action == QLatin1String("ContinuousMove")) {
        // Pan, tilt and zoom come from the x and y attributes of the PanTilt and Zoom elements;
        // missing ones read as 0.
        ptz_.push_back({QStringLiteral("move"), value("ProfileToken"), value("PanTilt.x").toDouble(),
            value("PanTilt.y").toDouble(), value("Zoom.x").toDouble()});
        return Http(200, Envelope("<tptz:ContinuousMoveResponse/>"));
    }
    if (r.action == QLatin1String("Stop")) {
        ptz_.push_back({QStringLiteral("stop"), value("ProfileToken")});
        return Http(200, Envelope("<tptz:StopResponse/>"));
    }
    if (r.action == QLatin1String("GetStreamUri")) {
        // Profile tokens are Channel followed by a number; only channels added with AddChannel get
        // a URI.
        const int channel = TokenNumber(value("ProfileToken"), QStringLiteral("Channel"));
        std::lock_guard lock(mutex_);
        if (!channelSizes_.count(channel))
            return Http(400, Fault("ter:NoProfile"));
        return Http(200, Envelope("<trt:GetStreamUriResponse><trt:MediaUri><tt:Uri>" + rtspBase + "/live/" +
            QByteArray::number(channel) + "</tt:Uri></trt:MediaUri></trt:GetStreamUriResponse>"));
    }
    if (r.action == QLatin1String("GetReplayUri")) {
        // Recording tokens follow the same rule with the prefix Recording.
        const int channel = TokenNumber(value("RecordingToken"), QStringLiteral("Recording"));
        std::lock_guard lock(mutex_);
        if (!channelSizes_.count(channel))
            return Http(400, Fault("ter:NoRecording"));
        return Http(200, Envelope("<trp:GetReplayUriResponse><trp:Uri>" + rtspBase + "/recording/" +
            QByteArray::number(channel) + "</trp:Uri></trp:GetReplayUriResponse>"));
    }
    // Any other authenticated action gets a fault after it has been recorded in calls_.
    return Http(400, Fault("ter:ActionNotSupported"));
}

} // namespace sim
