#include "cloud/WebDataModule.h"

#include "platform/vcl/Registry.h"

#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QThread>
#include <QTimer>
#include <future>

namespace cloud {

CloudClientSettings CloudClientSettings::FromSettings()
{
    CloudClientSettings settings;
    QString base = vcl::Registry::ReadString("Cloud", "BaseAddress", kDefaultBaseAddress).trimmed();
    if (!base.endsWith('/'))
        base += '/';
    settings.BaseAddress = QUrl(base);
    settings.CaFile = vcl::Registry::ReadString("Cloud", "CaFile");
    const int seconds = vcl::Registry::ReadInteger("Cloud", "TransferTimeout", 10);
    settings.TimeoutMs = (seconds > 0 ? seconds : 10) * 1000;
    return settings;
}

// The manager and its requests, on the module's own thread.
class TWDM::Worker : public QObject {
public:
    explicit Worker(const CloudClientSettings& settings)
        : settings_(settings)
    {
    }

    void Send(const CloudRequest& request, const QByteArray& authorization,
        const std::shared_ptr<std::promise<CloudReply>>& done)
    {
        if (!manager_) {
            manager_ = new QNetworkAccessManager(this);
            tls_ = QSslConfiguration::defaultConfiguration();
            if (!settings_.CaFile.isEmpty()) {
                QList<QSslCertificate> trusted = tls_.caCertificates();
                trusted += QSslCertificate::fromPath(settings_.CaFile, QSsl::Pem);
                tls_.setCaCertificates(trusted);
            }
            tls_.setPeerVerifyMode(QSslSocket::VerifyPeer);
        }
        // The path follows the base address's closing "/" as it is (the rooted form gives "//").
        const QUrl url = QUrl::fromEncoded(settings_.BaseAddress.toEncoded() + request.Path.toLatin1(), QUrl::StrictMode);
        if (url.scheme() != QLatin1String("https") || !url.isValid()) {
            done->set_value({ false, 0, {}, {}, QStringLiteral("not an https address") });
            return;
        }
        QNetworkRequest http(url);
        http.setSslConfiguration(tls_);
        http.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
        http.setTransferTimeout(settings_.TimeoutMs);
        http.setRawHeader("Authorization", authorization);
        http.setRawHeader("Accept", kAcceptValue);
        http.setRawHeader("Accept-Charset", kAcceptCharsetValue);

        QNetworkReply* reply = nullptr;
        if (!request.PhotoFile.isEmpty()) {
            auto* form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
            auto* file = new QFile(request.PhotoFile, form);
            if (!file->open(QIODevice::ReadOnly)) {
                delete form;
                done->set_value({ false, 0, {}, {}, QStringLiteral("photo file unreadable") });
                return;
            }
            QHttpPart part;
            part.setHeader(QNetworkRequest::ContentDispositionHeader,
                QStringLiteral("form-data; name=\"userPhoto\"; filename=\"%1\"")
                    .arg(QFileInfo(request.PhotoFile).fileName().remove('"')));
            part.setHeader(QNetworkRequest::ContentTypeHeader,
                request.PhotoFile.endsWith(".png", Qt::CaseInsensitive) ? "image/png" : "image/jpeg");
            part.setBodyDevice(file);
            form->append(part);
            reply = manager_->sendCustomRequest(http, request.Method, form);
            form->setParent(reply);
        } else if (request.Method == "POST" || request.Method == "PUT") {
            http.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
            reply = manager_->sendCustomRequest(http, request.Method, FormBody(request.Fields));
        } else {
            reply = manager_->sendCustomRequest(http, request.Method);
        }
        current_ = reply;
        QObject::connect(reply, &QNetworkReply::finished, this, [this, reply, done] {
            CloudReply answer;
            const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            answer.Answered = status.isValid();
            answer.StatusCode = status.toInt();
            answer.StatusText = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
            if (reply->isOpen())
                answer.Body = reply->readAll();
            if (!answer.Answered)
                answer.Failure = reply->errorString();
            if (current_ == reply)
                current_ = nullptr;
            reply->deleteLater();
            done->set_value(std::move(answer));
        });
    }

    // Gives up the request still running (the caller stopped waiting for it).
    void AbortCurrent()
    {
        if (current_)
            current_->abort();
    }

private:
    CloudClientSettings settings_;
    QNetworkAccessManager* manager_ = nullptr;
    QSslConfiguration tls_;
    QNetworkReply* current_ = nullptr;
};

TWDM::TWDM(const CloudClientSettings& settings)
    : settings_(settings)
    , thread_(std::make_unique<QThread>())
{
    thread_->setObjectName("WDM");
    worker_ = new Worker(settings_);
    worker_->moveToThread(thread_.get());
    thread_->start();
    SetCredentials({}, {});
}

TWDM::~TWDM()
{
    // The manager and its replies end on their own thread.
    QMetaObject::invokeMethod(worker_, [worker = worker_] { delete worker; }, Qt::BlockingQueuedConnection);
    thread_->quit();
    thread_->wait();
}

void TWDM::SetCredentials(const QString& user, const QString& password)
{
    authorization_ = "Basic " + (user + ':' + password).toUtf8().toBase64();
}

CloudReply TWDM::Execute(const CloudRequest& request)
{
    auto done = std::make_shared<std::promise<CloudReply>>();
    std::future<CloudReply> reply = done->get_future();
    Worker* worker = worker_;
    const QByteArray authorization = authorization_;
    QMetaObject::invokeMethod(
        worker_, [worker, request, authorization, done] { worker->Send(request, authorization, done); },
        Qt::QueuedConnection);
    // The transfer time-out ends a silent request; one that answers drop by drop is cut off here.
    if (reply.wait_for(std::chrono::milliseconds(settings_.TimeoutMs)) == std::future_status::ready)
        return reply.get();
    // Given up at once; the abort runs on the module's thread before any later request starts there.
    QMetaObject::invokeMethod(worker_, [worker] { worker->AbortCurrent(); }, Qt::QueuedConnection);
    return { false, 0, {}, {}, QStringLiteral("no answer within the time-out") };
}

} // namespace cloud
