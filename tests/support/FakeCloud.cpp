/*
 * Serves HTTPS on a loopback port from its own thread. Server splits HTTP/1.1 requests out of each
 * socket's bytes. Answer then records each request, shows it to the watch and asks the script; by
 * default Apply changes an in-memory model of record lists per resource, plus photos keyed
 * "location/card". The test thread reads and changes those same requests, records, photos, script
 * and connection count through FakeCloud, under mutex_. The constructor returns once the server
 * listens, and methods that touch sockets run on the worker thread through blocking queued calls.
 */
#include "support/FakeCloud.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <future>
#include <memory>

#ifndef TALVEX_FAKE_CLOUD_CERTS
#error "TALVEX_FAKE_CLOUD_CERTS names the folder of the tests' certificates"
#endif

namespace {

// Names the field that the third path segment is matched against, per resource:
// /users/<Location>/<UserNum>.
const QHash<QString, QString> kKeyField { { "users", "UserNum" }, { "readers", "Reader_ID" },
    { "userGroups", "Group_ID" }, { "locations", "Location" }, { "transactions", "Reader_ID" } };
// The field a path's key position also selects by when no record has that key (the group renames).
const QHash<QString, QString> kGroupField { { "users", "UsrGrp_ID" }, { "readers", "Group_ID" } };

QString Decoded(const QByteArray& text) { return QUrl::fromPercentEncoding(text); }

// "a=1&b" gives (a, "1") and (b, ""). Repeated names are kept in order, and empty text gives no
// pairs.
FakeCloud::Fields DecodePairs(const QByteArray& text)
{
    FakeCloud::Fields pairs;
    if (text.isEmpty())
        return pairs;
    for (const QByteArray& pair : text.split('&')) {
        const int equals = pair.indexOf('=');
        pairs.append({ Decoded(equals < 0 ? pair : pair.left(equals)), equals < 0 ? QString() : Decoded(pair.mid(equals + 1)) });
    }
    return pairs;
}

// Returns the first value under name, or empty when the name is absent; Has tells an absent field
// from an empty one.
QString Lookup(const FakeCloud::Fields& pairs, const QString& name)
{
    for (const auto& [key, value] : pairs)
        if (key == name)
            return value;
    return {};
}

bool Has(const FakeCloud::Fields& pairs, const QString& name)
{
    for (const auto& pair : pairs)
        if (pair.first == name)
            return true;
    return false;
}

// Every pair that already has the name gets the value, duplicates included; names not yet present
// are appended at the end.
void SetFields(FakeCloud::Record& record, const FakeCloud::Fields& fields)
{
    for (const auto& [name, value] : fields) {
        bool found = false;
        for (auto& pair : record)
            if (pair.first == name) {
                pair.second = value;
                found = true;
            }
        if (!found)
            record.append({ name, value });
    }
}

// When a record repeats a name, its JSON object keeps only the last value.
QByteArray Json(const QList<FakeCloud::Record>& records)
{
    QJsonArray list;
    for (const FakeCloud::Record& record : records) {
        QJsonObject object;
        for (const auto& [name, value] : record)
            object.insert(name, value);
        list.append(object);
    }
    return QJsonDocument(list).toJson(QJsonDocument::Compact);
}

// The part named "userPhoto" of a multipart body.
QByteArray PhotoPart(const QByteArray& contentType, const QByteArray& body, QString& partName)
{
    const int at = contentType.indexOf("boundary=");
    if (at < 0)
        return {};
    // A quoted boundary has its quotes stripped. Each part's head ends at the first blank line,
    // and its content ends before CRLF and the next marker. partName keeps the last name read,
    // even when no part is the photo.
    QByteArray boundary = contentType.mid(at + 9);
    if (boundary.startsWith('"'))
        boundary = boundary.mid(1, boundary.indexOf('"', 1) - 1);
    const QByteArray marker = "--" + boundary;
    int from = body.indexOf(marker);
    while (from >= 0) {
        const int headEnd = body.indexOf("\r\n\r\n", from);
        const int next = body.indexOf("\r\n" + marker, headEnd);
        if (headEnd < 0 || next < 0)
            return {};
        const QByteArray head = body.mid(from, headEnd - from);
        const int name = head.indexOf("name=\"");
        if (name >= 0) {
            partName = QString::fromLatin1(head.mid(name + 6, head.indexOf('"', name + 6) - name - 6));
            if (partName == "userPhoto")
                return body.mid(headEnd + 4, next - headEnd - 4);
        }
        from = body.indexOf(marker, next);
    }
    return {};
}

} // namespace

// Lives on the worker thread, and reads or writes the owner's shared state only under
// owner_.mutex_.
class FakeCloud::Server : public QObject {
public:
    Server(FakeCloud& owner, bool untrusted)
        : owner_(owner)
    {
        const QString folder = TALVEX_FAKE_CLOUD_CERTS;
        // untrusted picks the rogue key pair instead of the server one; both are read from the
        // certificate folder.
        const QString name = untrusted ? "rogue" : "server";
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        QFile cert(folder + '/' + name + ".pem"), key(folder + '/' + name + ".key");
        cert.open(QIODevice::ReadOnly);
        key.open(QIODevice::ReadOnly);
        tls.setLocalCertificate(QSslCertificate(cert.readAll(), QSsl::Pem));
        tls.setPrivateKey(QSslKey(key.readAll(), QSsl::Rsa, QSsl::Pem));
        tls.setPeerVerifyMode(QSslSocket::VerifyNone);
        server_ = new QSslServer(this);
        server_->setSslConfiguration(tls);
        connect(server_, &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (QTcpSocket* socket = server_->nextPendingConnection())
                Take(static_cast<QSslSocket*>(socket));
        });
    }

    // Port 0 lets the system pick a free port; 0 is returned when listening fails.
    quint16 Listen() { return server_->listen(QHostAddress::LocalHost, 0) ? server_->serverPort() : 0; }

    void ReleaseHeld()
    {
        // The list is emptied before writing, and sockets already destroyed are skipped.
        for (const auto& [socket, reply] : std::exchange(held_, {}))
            if (socket)
                socket->write(reply);
    }

private:
    void Take(QSslSocket* socket)
    {
        {
            QMutexLocker lock(&owner_.mutex_);
            ++owner_.connections_;
        }
        connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QSslSocket::readyRead, socket, [this, socket] { Read(socket); });
        // Reads at once as well, for bytes that arrived before readyRead was connected.
        Read(socket);
    }

    void Read(QSslSocket* socket)
    {
        QByteArray& buffer = buffers_[socket];
        buffer += socket->readAll();
        // Loops to serve several requests from one buffer. It returns when a head or a body is
        // still incomplete and waits for more bytes.
        for (;;) {
            const int headEnd = buffer.indexOf("\r\n\r\n");
            if (headEnd < 0)
                return;
            const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            Request request;
            request.method = first.value(0);
            for (int n = 1; n < lines.size(); ++n) {
                const int colon = lines[n].indexOf(':');
                if (colon > 0)
                    request.headers.insert(lines[n].left(colon).trimmed().toLower(), lines[n].mid(colon + 1).trimmed());
            }
            // Without Content-Length the body is empty. A head ending at 100 with length 20 needs
            // 124 buffered bytes.
            const int length = request.headers.value("content-length", "0").toInt();
            if (buffer.size() < headEnd + 4 + length)
                return;
            const QByteArray body = buffer.mid(headEnd + 4, length);
            buffer.remove(0, headEnd + 4 + length);

            QByteArray target = first.value(1);
            const int question = target.indexOf('?');
            const QByteArray rawPath = question < 0 ? target : target.left(question);
            request.query = DecodePairs(question < 0 ? QByteArray() : target.mid(question + 1));
            // "/api/users/7/12" leaves the segments users, 7 and 12; path keeps empty segments,
            // while segments drops them.
            QList<QByteArray> parts = rawPath.split('/');
            // "/api/<resource>/..." from the base address; "/api//<resource>" for the rooted form.
            parts.removeFirst();
            if (!parts.isEmpty() && parts.first() == "api")
                parts.removeFirst();
            if (!parts.isEmpty() && parts.first().isEmpty()) {
                request.rooted = true;
                parts.removeFirst();
            }
            QStringList decoded;
            for (const QByteArray& part : parts)
                decoded << Decoded(part);
            request.path = decoded.join('/');
            for (const QString& segment : decoded)
                if (!segment.isEmpty())
                    request.segments << segment;
            const QByteArray type = request.headers.value("content-type");
            // Only a multipart body yields a photo; any other body is read as form pairs.
            if (type.startsWith("multipart/form-data"))
                request.photo = PhotoPart(type, body, request.photoPartName);
            else
                request.fields = DecodePairs(body);
            Answer(socket, request);
        }
    }

    void Answer(QSslSocket* socket, const Request& request)
    {
        std::optional<FakeCloud::Answer> scripted;
        FakeCloud::Watch watch;
        {
            QMutexLocker lock(&owner_.mutex_);
            // The watch is copied under the lock and called outside it, so it may call FakeCloud's
            // locking methods. The script runs with the lock held, so it must not call them.
            watch = owner_.watch_;
        }
        if (watch)
            watch(request);
        {
            QMutexLocker lock(&owner_.mutex_);
            owner_.requests_.append(request);
            if (owner_.script_)
                scripted = owner_.script_(request);
        }
        FakeCloud::Answer answer;
        // The model is updated when there is no script answer, when its code is 0, or when it is
        // marked applied; a nonzero scripted code then replaces only the code and the reason.
        // Otherwise the scripted answer stands and the model is untouched. For example, {500,
        // applied} changes the record yet answers 500.
        if (!scripted || scripted->code == 0 || scripted->applied) {
            answer = owner_.Apply(request);
            if (scripted && scripted->code != 0) {
                answer.code = scripted->code;
                answer.reason = scripted->reason;
            }
        } else {
            answer = *scripted;
        }
        const Manner manner = scripted ? scripted->manner : Manner::Answer;
        // Never writes nothing and leaves the connection open. Close drops the connection with no
        // reply, after any model change.
        if (manner == Manner::Never)
            return;
        if (manner == Manner::Close) {
            socket->abort();
            return;
        }
        // A manner other than Answer only comes from a script, so scripted is set here.
        if (manner == Manner::Drip || manner == Manner::Flood) {
            Stream(socket, answer, *scripted);
            return;
        }
        // A scripted body wins. Otherwise a successful GET returns the model as it stands after
        // Apply, and anything else gets an empty body.
        QByteArray body = !answer.body.isEmpty()           ? answer.body
            : answer.code == 200 && request.method == "GET" ? Body(request)
                                                            : QByteArray();
        QByteArray reply = "HTTP/1.1 " + QByteArray::number(answer.code) + ' ' + answer.reason
            + "\r\nContent-Type: application/json\r\n" + (scripted ? scripted->headers : QByteArray())
            + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
        // Held replies wait for ReleaseHeld.
        if (manner == Manner::Held) {
            held_.append({ QPointer<QSslSocket>(socket), reply });
            return;
        }
        if (manner == Manner::Late) {
            QPointer<QSslSocket> alive(socket);
            // The timer runs on the server thread, and the QPointer skips a socket closed in the
            // meantime.
            QTimer::singleShot(scripted->delayMs, this, [alive, reply] {
                if (alive)
                    alive->write(reply);
            });
            return;
        }
        socket->write(reply);
    }

    void Stream(QSslSocket* socket, const FakeCloud::Answer& answer, const FakeCloud::Answer& scripted)
    {
        // Drip promises a million bytes and writes "[" every delayMs, at least 1 ms, so the body
        // never completes; its timer is the socket's child and goes with it. Flood sends no length
        // and ends by closing the connection.
        const QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.code) + ' ' + answer.reason
            + "\r\nContent-Type: application/json\r\n" + scripted.headers
            + (scripted.manner == Manner::Drip ? "Content-Length: 1000000\r\n" : "Connection: close\r\n") + "\r\n";
        socket->write(head);
        QPointer<QSslSocket> alive(socket);
        if (scripted.manner == Manner::Drip) {
            auto* drip = new QTimer(socket);
            connect(drip, &QTimer::timeout, socket, [alive] {
                if (alive)
                    alive->write("[");
            });
            drip->start(qMax(1, scripted.delayMs));
            return;
        }
        // The next chunk goes when the last has left, so neither side holds much of the body.
        auto left = std::make_shared<qint64>(scripted.floodBytes);
        // A floodBytes of 150000 goes out as 65536, 65536 and 18928 bytes, then the socket
        // disconnects.
        const QByteArray chunk(64 * 1024, ' ');
        const auto more = [alive, left, chunk] {
            // encryptedBytesWritten triggers this; it returns while either the plain or the
            // encrypted queue still holds bytes.
            if (!alive || *left <= 0 || alive->encryptedBytesToWrite() + alive->bytesToWrite() > 0)
                return;
            const qint64 n = qMin<qint64>(*left, chunk.size());
            *left -= n;
            alive->write(chunk.left(n));
            if (*left <= 0)
                alive->disconnectFromHost();
        };
        connect(socket, &QSslSocket::encryptedBytesWritten, socket, more);
        // Sends the first chunk; later chunks follow encryptedBytesWritten.
        more();
    }

    // userPhotos returns the stored bytes for location/card. Any other resource returns its whole
    // record list, whatever further segments the path has.
    QByteArray Body(const Request& request)
    {
        QMutexLocker lock(&owner_.mutex_);
        const QString resource = request.segments.value(0);
        if (resource == "userPhotos")
            return owner_.photos_.value(request.segments.mid(1).join('/'));
        return Json(owner_.model_.value(resource));
    }

    FakeCloud& owner_;
    QSslServer* server_;
    QHash<QSslSocket*, QByteArray> buffers_;
    QList<std::pair<QPointer<QSslSocket>, QByteArray>> held_;
};

FakeCloud::FakeCloud(bool untrusted)
    : thread_(std::make_unique<QThread>())
{
    thread_->setObjectName("FakeCloud");
    thread_->start();
    context_ = new QObject;
    context_->moveToThread(thread_.get());
    std::promise<quint16> listening;
    // The server is built by a queued call on the worker thread, so it and its sockets belong to
    // that thread. The promise holds the constructor until the port is known; the port is 0 when
    // listening failed.
    QMetaObject::invokeMethod(
        context_,
        [this, untrusted, &listening] {
            server_ = new Server(*this, untrusted);
            server_->setParent(context_);
            listening.set_value(server_->Listen());
        },
        Qt::QueuedConnection);
    port_ = listening.get_future().get();
}

FakeCloud::~FakeCloud()
{
    // Deleting context_ on its own thread takes the server and its sockets with it before the
    // thread stops.
    QMetaObject::invokeMethod(context_, [this] { delete context_; }, Qt::BlockingQueuedConnection);
    thread_->quit();
    thread_->wait();
}

QString FakeCloud::BaseAddress() const { return QString("https://127.0.0.1:%1/api/").arg(port_); }

QString FakeCloud::CaFile() { return QStringLiteral(TALVEX_FAKE_CLOUD_CERTS) + "/ca.pem"; }

QList<FakeCloud::Request> FakeCloud::Requests() const
{
    QMutexLocker lock(&mutex_);
    return requests_;
}

void FakeCloud::SetWatch(Watch watch)
{
    QMutexLocker lock(&mutex_);
    watch_ = std::move(watch);
}

void FakeCloud::SetScript(Script script)
{
    QMutexLocker lock(&mutex_);
    script_ = std::move(script);
}

void FakeCloud::ClearRequests()
{
    QMutexLocker lock(&mutex_);
    requests_.clear();
}

QList<FakeCloud::Record> FakeCloud::Records(const QString& resource) const
{
    QMutexLocker lock(&mutex_);
    return model_.value(resource);
}

void FakeCloud::AddRecord(const QString& resource, const Record& record)
{
    QMutexLocker lock(&mutex_);
    model_[resource].append(record);
}

QByteArray FakeCloud::Photo(const QString& location, const QString& card) const
{
    QMutexLocker lock(&mutex_);
    return photos_.value(location + '/' + card);
}

void FakeCloud::AddPhoto(const QString& location, const QString& card, const QByteArray& content)
{
    QMutexLocker lock(&mutex_);
    photos_.insert(location + '/' + card, content);
}

void FakeCloud::CloseConnections()
{
    QMetaObject::invokeMethod(
        context_,
        [this] {
            // findChildren searches the whole tree below the server, so it reaches the accepted
            // sockets.
            for (QSslSocket* socket : server_->findChildren<QSslSocket*>())
                socket->abort();
        },
        Qt::BlockingQueuedConnection);
}

void FakeCloud::ReleaseHeld()
{
    QMetaObject::invokeMethod(context_, [this] { server_->ReleaseHeld(); }, Qt::BlockingQueuedConnection);
}

int FakeCloud::Connections() const
{
    QMutexLocker lock(&mutex_);
    return connections_;
}

QString FakeCloud::Value(const Record& record, const QString& field) { return Lookup(record, field); }

bool FakeCloud::WaitForRequests(int n, int ms) const
{
    // Polls every 5 ms. A request counts once it is recorded, which happens before its reply is
    // written.
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        {
            QMutexLocker lock(&mutex_);
            if (requests_.size() >= n)
                return true;
        }
        QThread::msleep(5);
    }
    return false;
}

FakeCloud::Answer FakeCloud::Apply(const Request& request)
{
    const Answer ok { 200, "OK" }, created { 201, "Created" }, notFound { 404, "Not Found" };
    QMutexLocker lock(&mutex_);
    const QStringList& s = request.segments;
    const QString resource = s.value(0);
    const QByteArray& method = request.method;
    // customers is a single record, created on first use; any request to it merges its fields and
    // answers 200.
    if (resource == "customers") {
        QList<Record>& customers = model_["customers"];
        if (customers.isEmpty())
            customers.append(Record());
        SetFields(customers.first(), request.fields);
        return ok;
    }
    // POST stores or replaces the photo, DELETE removes it, and any other method reports whether
    // it exists.
    if (resource == "userPhotos") {
        const QString key = s.mid(1).join('/');
        if (method == "POST") {
            photos_.insert(key, request.photo);
            return created;
        }
        if (method == "DELETE")
            return photos_.remove(key) ? ok : notFound;
        return photos_.contains(key) ? ok : notFound;
    }
    // Indexing model_ creates an empty list for an unknown resource.
    QList<Record>& records = model_[resource];
    if (method == "POST" && s.size() == 1) {
        records.append(request.fields);
        return created;
    }
    // The records the path and query select.
    const bool bulk = Lookup(request.query, "bulk") == "true";
    const bool remove = method == "DELETE" || Lookup(request.query, "delete").startsWith("true");
    QString range = Lookup(request.query, "range");
    if (range.endsWith('/'))
        range.chop(1);
    const QString separator = range.contains(',') ? "," : "-";
    // range=10-20/ and range=10,20 both give 10 to 20; a text such as all gives 0 and 0.
    const int first = range.section(separator, 0, 0).toInt(), last = range.section(separator, 1, 1).toInt();
    QList<int> selected;
    for (int n = 0; n < records.size(); ++n) {
        const Record& record = records[n];
        bool take = false;
        // Mobile devices are chosen by MobID, or all of them when there is no id and the query has
        // bulk or range=all. A bare resource is chosen only with bulk. Otherwise Location must
        // equal segment 1, and then the key field must equal segment 2; with no key, an optional
        // Group_ID query and the UserNum range apply.
        if (resource == "mobileDevices") {
            take = s.size() > 1 ? Lookup(record, "MobID") == s[1] : (bulk || range == "all");
        } else if (s.size() == 1) {
            take = bulk;
        } else if (Lookup(record, "Location") != s[1]) {
            take = false;
        } else if (s.size() > 2) {
            take = Lookup(record, kKeyField.value(resource)) == s[2];
        } else {
            take = true;
            if (Has(request.query, "Group_ID"))
                take = Lookup(record, "Group_ID") == Lookup(request.query, "Group_ID");
            if (!range.isEmpty()) {
                const int card = Lookup(record, "UserNum").toInt();
                take = take && card >= first && card <= last;
            }
        }
        if (take)
            selected << n;
    }
    // A group name in the key position selects the group's records.
    if (selected.isEmpty() && s.size() > 2 && kGroupField.contains(resource))
        for (int n = 0; n < records.size(); ++n)
            if (Lookup(records[n], "Location") == s[1] && Lookup(records[n], kGroupField.value(resource)) == s[2])
                selected << n;
    // A GET answers 200 whatever was selected; Body builds its reply later from the whole
    // resource.
    if (method == "GET")
        return ok;
    if (selected.isEmpty())
        return notFound;
    if (remove) {
        // Removes from the highest index down, so the indices still to be removed stay valid.
        for (int n = int(selected.size()) - 1; n >= 0; --n)
            records.removeAt(selected[n]);
        return ok;
    }
    // Any other method merges the request's fields into each selected record.
    for (int n : selected)
        SetFields(records[n], request.fields);
    return ok;
}
