#pragma once
// A stand-in of the cloud service for tests: a real HTTPS server (HTTP/1.1, keep-alive) on 127.0.0.1
// at a port the kernel picks, on a thread of its own, with a certificate signed by the tests' CA (made
// at build time) or, on request, one nobody trusts. It keeps a model of the eight resources and
// applies every path form to it (item, location, bulk, bulk delete, group, range, range delete,
// rooted item), logs each request (method, decoded path and query, headers, form fields in order) and
// answers "200 OK", "201 Created" or "404 Not Found" as the model decides, unless the test's script
// gives another status line, a late answer, none at all, or a closed connection.
//
//     FakeCloud cloud;
//     cloud.SetScript([](const FakeCloud::Request& r) -> std::optional<FakeCloud::Answer> {
//         if (r.path.startsWith("readers")) return FakeCloud::Answer { 500, "Internal Server Error" };
//         return std::nullopt; });
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QObject;
class QThread;

class FakeCloud {
public:
    using Fields = QList<std::pair<QString, QString>>;

    struct Request {
        QByteArray method;
        QString path; // decoded segments joined by "/", no leading "/" kept ("readers/A B/Door 1/")
        QStringList segments; // the decoded segments (empty ones dropped)
        bool rooted = false; // the target began with "/" + resource, not the base path
        Fields query; // decoded, in order
        QHash<QByteArray, QByteArray> headers; // names in lower case
        Fields fields; // the form fields in order
        QByteArray photo; // the multipart part "userPhoto"
        QString photoPartName;
    };
    // Drip: the status line and headers, then one byte of the body every delayMs, for ever.
    // Flood: the status line and headers, then a body without a length, written as fast as the client
    // takes it until floodBytes are sent or the client goes.
    // Held: the answer (as the model gave it on arrival) is written when the test calls ReleaseHeld.
    enum class Manner { Answer, Late, Never, Close, Drip, Flood, Held };
    struct Answer {
        int code = 0; // 0: the model's own status line
        QByteArray reason;
        Manner manner = Manner::Answer;
        int delayMs = 0; // for Late
        bool applied = false; // the model takes the request although the status says otherwise
        QByteArray body {}; // sent instead of the model's answer (a scripted status only)
        QByteArray headers {}; // header lines sent besides, each ending in "\r\n" ("Location: ...\r\n")
        qint64 floodBytes = 0; // for Flood
    };
    using Record = Fields;

    // untrusted: serve a self-signed certificate that the tests' CA did not sign.
    explicit FakeCloud(bool untrusted = false);
    ~FakeCloud();

    // "https://127.0.0.1:<port>/api/".
    QString BaseAddress() const;
    // The tests' CA certificate (PEM), to be trusted by the client.
    static QString CaFile();

    // Asked for every request on the server's thread; nullopt: the model answers.
    using Script = std::function<std::optional<Answer>(const Request&)>;
    void SetScript(Script script);
    // Called on the server's thread for every request before it is logged and answered, outside the
    // model's lock (so it may wait for the client's side).
    using Watch = std::function<void(const Request&)>;
    void SetWatch(Watch watch);

    QList<Request> Requests() const;
    void ClearRequests();
    // The records of a resource ("readers", "users", ...); customers holds one record.
    QList<Record> Records(const QString& resource) const;
    void AddRecord(const QString& resource, const Record& record);
    QByteArray Photo(const QString& location, const QString& card) const;
    // A photo the service holds, answered as it is to a GET of "userPhotos/<location>/<card>".
    void AddPhoto(const QString& location, const QString& card, const QByteArray& content);
    // Ends every open connection at once, as a service that goes away does.
    void CloseConnections();
    // Writes the answers held so far (Manner::Held), in the order their requests came.
    void ReleaseHeld();
    // Connections the server took (a client reusing its connection makes one).
    int Connections() const;

    // The value of a field of a record, empty when it has none.
    static QString Value(const Record& record, const QString& field);
    // Waits (running no event loop) until n requests were logged; false after the time.
    bool WaitForRequests(int n, int ms) const;

private:
    class Server;
    friend class Server;
    // Applies a request to the model and returns its status line.
    Answer Apply(const Request& request);

    mutable QMutex mutex_;
    Script script_;
    Watch watch_;
    QList<Request> requests_;
    QHash<QString, QList<Record>> model_;
    QHash<QString, QByteArray> photos_;
    int connections_ = 0;
    quint16 port_ = 0;
    std::unique_ptr<QThread> thread_;
    QObject* context_ = nullptr; // lives on thread_ and owns the server
    Server* server_ = nullptr;
};
