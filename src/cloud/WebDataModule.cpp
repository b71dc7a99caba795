#include "cloud/WebDataModule.h"

#include "cloud/PhotoDownload.h"

#include "services/CloudServiceAddress.h"

#include "platform/vcl/Registry.h"
#include "platform/vcl/RegularFile.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QThread>
#include <QTimer>
#include <deque>
#include <future>
#include <mutex>

namespace cloud {

CloudClientSettings CloudClientSettings::FromSettings()
{
    CloudClientSettings settings;
    settings.BaseAddress = CloudBaseAddress();
    settings.CaFile = vcl::Registry::ReadString("Cloud", "CaFile");
    const int seconds = vcl::Registry::ReadInteger("Cloud", "TransferTimeout", 10);
    settings.TimeoutMs = (seconds > 0 ? seconds : 10) * 1000;
    return settings;
}

namespace {

// Scheme, host and port of an address, the port as the scheme implies when none is written.
bool SameOrigin(const QUrl& a, const QUrl& b)
{
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
        && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && a.port(443) == b.port(443);
}

} // namespace

// What the caller asks of the series lane, in its order.
struct LaneCommand {
    enum class Kind { Series, Stop, Resume } What = Kind::Series;
    QList<SeriesStep> Steps;
    QByteArray Authorization;
};

// The lane's commands and the replies of the series done, between the caller's thread and the
// module's.
struct TWDM::Lane {
    std::mutex Mutex;
    std::deque<LaneCommand> Commands;
    bool Parked = true; // the module's thread looks at the commands again only when woken
    std::deque<SeriesReplies> Done;
    // On the receiver's thread, set before the first series: where the replies are taken in.
    QObject* Mailbox = nullptr;
    std::function<void()> Take;
};

// The manager and its requests, on the module's own thread.
class TWDM::Worker : public QObject {
public:
    Worker(const CloudClientSettings& settings, std::shared_ptr<Lane> lane)
        : settings_(settings)
        , lane_(std::move(lane))
    {
    }

    // Takes the lane's commands until a series is under way or none is left.
    void Pump()
    {
        if (pumping_)
            return; // a series that ended at once; the loop below goes on
        pumping_ = true;
        while (!laneBusy_ && !closing_) {
            LaneCommand command;
            {
                std::lock_guard lock(lane_->Mutex);
                if (lane_->Commands.empty()) {
                    lane_->Parked = true;
                    break;
                }
                command = std::move(lane_->Commands.front());
                lane_->Commands.pop_front();
            }
            if (command.What == LaneCommand::Kind::Stop) {
                laneStopped_ = true;
            } else if (command.What == LaneCommand::Kind::Resume) {
                laneStopped_ = false;
            } else if (laneStopped_ || command.Steps.isEmpty()) {
                SeriesDone({});
            } else {
                laneBusy_ = true;
                SendStep(std::make_shared<Series>(Series { std::move(command), {} }));
            }
        }
        pumping_ = false;
    }

    // deliver is called once, on this thread, with the reply.
    void Send(const CloudRequest& request, const QByteArray& authorization, std::function<void(CloudReply)> handOver)
    {
        ++inFlight_;
        auto deliver = [this, handOver = std::move(handOver)](CloudReply reply) {
            handOver(std::move(reply));
            if (--inFlight_ == 0 && idle_)
                idle_();
        };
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
            deliver({ false, 0, {}, {}, QStringLiteral("not an https address") });
            return;
        }
        auto outgoing = std::make_shared<Outgoing>();
        outgoing->method = request.Method;
        outgoing->authorization = authorization;
        outgoing->limit = request.MaxReplyBytes;
        outgoing->deliver = std::move(deliver);
        if (!request.PhotoFile.isEmpty()) {
            // Only a regular file is read: a FIFO put in the photo's place would hold this thread.
            const vcl::RegularFileRead photo = vcl::ReadRegularFile(request.PhotoFile, kMaxPhotoBytes);
            if (!photo.ok()) {
                outgoing->deliver({ false, 0, {}, {}, QStringLiteral("photo file unreadable") });
                return;
            }
            outgoing->photo = photo.bytes;
            outgoing->photoName = QFileInfo(request.PhotoFile).fileName().remove('"');
            outgoing->photoType = request.PhotoFile.endsWith(".png", Qt::CaseInsensitive) ? "image/png" : "image/jpeg";
        } else if (request.Method == "POST" || request.Method == "PUT") {
            outgoing->form = FormBody(request.Fields);
        }
        // However slowly the replies come, the request (its redirects included) ends here.
        outgoing->deadline.setRemainingTime(settings_.TimeoutMs);
        Issue(outgoing, url);
    }

    // Gives up the requests still running (their callers stopped waiting for them).
    void AbortAll()
    {
        for (QNetworkReply* reply : findChildren<QNetworkReply*>())
            reply->abort();
    }

    // Lets the requests handed over so far finish, for at most ms: each ends at its time-out anyway,
    // so this only bounds a clock that misbehaves.
    void Drain(int ms)
    {
        // Only what is out: the lane's further series and steps stay unsent.
        closing_ = true;
        if (inFlight_ == 0)
            return;
        QEventLoop loop;
        idle_ = [&loop] { loop.quit(); };
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
        idle_ = nullptr;
    }

private:
    // A series under way and the replies it has had.
    struct Series {
        LaneCommand Command;
        SeriesReplies Replies;
    };

    void SendStep(const std::shared_ptr<Series>& series)
    {
        const SeriesStep& step = series->Command.Steps[series->Replies.size()];
        Send(step.Request, series->Command.Authorization, [this, series](CloudReply reply) {
            const SeriesStep& step = series->Command.Steps[series->Replies.size()];
            const bool goesOn = step.GoesOnAfter(reply);
            if (!reply.Answered)
                laneStopped_ = true;
            series->Replies << std::move(reply);
            if (goesOn && !closing_ && series->Replies.size() < series->Command.Steps.size())
                return SendStep(series);
            SeriesDone(series->Replies);
            laneBusy_ = false;
            Pump();
        });
    }

    // Hands the replies to the receiver's thread a little later, together with those done meanwhile:
    // one wake of that thread for all of them, however the service paces its answers.
    void SeriesDone(SeriesReplies replies)
    {
        bool first = false;
        {
            std::lock_guard lock(lane_->Mutex);
            first = lane_->Done.empty();
            lane_->Done.push_back(std::move(replies));
        }
        if (!first)
            return;
        if (!handOver_) {
            handOver_ = new QTimer(this);
            handOver_->setSingleShot(true);
            handOver_->setInterval(kHandOverMs);
            QObject::connect(handOver_, &QTimer::timeout, this, [this] {
                QObject* mailbox = nullptr;
                std::function<void()> take;
                {
                    std::lock_guard lock(lane_->Mutex);
                    mailbox = lane_->Mailbox;
                    take = lane_->Take;
                }
                if (mailbox)
                    QMetaObject::invokeMethod(mailbox, std::move(take), Qt::QueuedConnection);
            });
        }
        if (!handOver_->isActive())
            handOver_->start();
    }

    // One request with what it needs to be sent again after a redirect.
    struct Outgoing {
        QByteArray method;
        QByteArray authorization;
        QByteArray form; // the form body of a POST or PUT
        QByteArray photo; // the photo part, when there is one
        QString photoName;
        QByteArray photoType;
        qsizetype limit = kMaxReplyBytes;
        std::function<void(CloudReply)> deliver;
        QDeadlineTimer deadline;
        int redirects = 0;
    };
    // Each reply's body as it arrives and why the reply was cut off, if it was.
    struct Progress {
        QByteArray body;
        bool oversized = false;
        bool timedOut = false;
    };
    static constexpr int kMaxRedirects = 5;

    void Issue(const std::shared_ptr<Outgoing>& outgoing, const QUrl& url)
    {
        QNetworkRequest http(url);
        http.setSslConfiguration(tls_);
        http.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
        // Redirects are looked at here (see Finished): the credentials go to the base address only.
        http.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        http.setTransferTimeout(settings_.TimeoutMs);
        http.setRawHeader("Authorization", outgoing->authorization);
        http.setRawHeader("Accept", kAcceptValue);
        http.setRawHeader("Accept-Charset", kAcceptCharsetValue);
        QNetworkReply* reply = nullptr;
        if (!outgoing->photoName.isEmpty()) {
            auto* form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
            QHttpPart part;
            part.setHeader(QNetworkRequest::ContentDispositionHeader,
                QStringLiteral("form-data; name=\"userPhoto\"; filename=\"%1\"").arg(outgoing->photoName));
            part.setHeader(QNetworkRequest::ContentTypeHeader, outgoing->photoType);
            part.setBody(outgoing->photo);
            form->append(part);
            reply = manager_->sendCustomRequest(http, outgoing->method, form);
            form->setParent(reply);
        } else if (outgoing->method == "POST" || outgoing->method == "PUT") {
            http.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
            reply = manager_->sendCustomRequest(http, outgoing->method, outgoing->form);
        } else {
            reply = manager_->sendCustomRequest(http, outgoing->method);
        }
        // Little is kept inside the reply: the body is taken into progress as it arrives.
        reply->setReadBufferSize(64 * 1024);
        auto progress = std::make_shared<Progress>();
        const qsizetype limit = outgoing->limit;
        const auto take = [reply, limit, progress] {
            if (progress->oversized)
                return;
            progress->body += reply->read(limit + 1 - progress->body.size());
            if (progress->body.size() > limit) {
                progress->oversized = true;
                reply->abort();
            }
        };
        QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, limit, progress] {
            const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
            if (length.isValid() && length.toLongLong() > limit) {
                progress->oversized = true;
                reply->abort();
            }
        });
        QObject::connect(reply, &QNetworkReply::readyRead, reply, take);
        auto* deadline = new QTimer(reply);
        deadline->setSingleShot(true);
        QObject::connect(deadline, &QTimer::timeout, reply, [reply, progress] {
            progress->timedOut = true;
            reply->abort();
        });
        deadline->start(qMax<qint64>(0, outgoing->deadline.remainingTime()));
        QObject::connect(reply, &QNetworkReply::finished, this, [this, reply, url, outgoing, progress, take] {
            if (reply->isOpen())
                take();
            reply->deleteLater();
            Finished(reply, url, outgoing, *progress);
        });
    }

    void Finished(QNetworkReply* reply, const QUrl& url, const std::shared_ptr<Outgoing>& outgoing, Progress& progress)
    {
        CloudReply answer;
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // A reply cut off in the network (not by its own limit) is no answer, whatever its status said.
        // (The network and proxy errors; the others below 400 are what a status like 400 maps to.)
        const QNetworkReply::NetworkError error = reply->error();
        const bool cutOff = !progress.oversized
            && ((error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied)
                || error == QNetworkReply::ProtocolFailure);
        answer.Answered = status.isValid() && !cutOff && !progress.timedOut;
        const QVariant location = reply->attribute(QNetworkRequest::RedirectionTargetAttribute);
        if (answer.Answered && location.isValid() && status.toInt() / 100 == 3) {
            const QUrl target = url.resolved(location.toUrl());
            if (!SameOrigin(target, url)) {
                answer = { false, 0, {}, {}, QStringLiteral("redirected to ") + target.toString() };
                answer.RefusedRedirect = target.toString();
                outgoing->deliver(std::move(answer));
                return;
            }
            if (++outgoing->redirects <= kMaxRedirects) {
                // As for any client: after "303 See Other" the new address is read, not written to.
                if (status.toInt() == 303) {
                    outgoing->method = "GET";
                    outgoing->form.clear();
                    outgoing->photoName.clear();
                }
                Issue(outgoing, target);
                return;
            }
            // A service that sends a request round in circles does not answer it.
            outgoing->deliver({ false, 0, {}, {}, QStringLiteral("too many redirects") });
            return;
        }
        if (answer.Answered) {
            answer.StatusCode = status.toInt();
            answer.StatusText = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
            answer.Body = std::move(progress.body);
            answer.Oversized = progress.oversized;
        } else {
            answer.Failure = progress.timedOut ? QStringLiteral("no answer within the time-out") : reply->errorString();
        }
        outgoing->deliver(std::move(answer));
    }

    CloudClientSettings settings_;
    QNetworkAccessManager* manager_ = nullptr;
    QSslConfiguration tls_;
    std::shared_ptr<Lane> lane_;
    bool laneBusy_ = false; // a series is under way
    bool laneStopped_ = false;
    bool pumping_ = false;
    bool closing_ = false; // the module goes: no further request starts
    QTimer* handOver_ = nullptr; // hands the replies of the series done to the receiver's thread
    static constexpr int kHandOverMs = 100; // the marks and lines they bring can wait that long
    int inFlight_ = 0; // requests sent whose reply has not been delivered
    std::function<void()> idle_; // told when the last of them is delivered
};

TWDM::TWDM(const CloudClientSettings& settings)
    : settings_(settings)
    , thread_(std::make_unique<QThread>())
    , lane_(std::make_shared<Lane>())
{
    thread_->setObjectName("WDM");
    worker_ = new Worker(settings_, lane_);
    worker_->moveToThread(thread_.get());
    thread_->start();
    SetCredentials({}, {});
}

TWDM::~TWDM()
{
    // What was handed over before goes out and gets its reply (a program that closes still reports
    // itself offline), each request within its time-out; then the manager and its replies end on their
    // own thread.
    QMetaObject::invokeMethod(
        worker_,
        [worker = worker_, ms = settings_.TimeoutMs + kReplyGraceMs] {
            worker->Drain(ms);
            delete worker;
        },
        Qt::BlockingQueuedConnection);
    thread_->quit();
    thread_->wait();
}

void TWDM::SetCredentials(const QString& user, const QString& password)
{
    authorization_ = "Basic " + (user + ':' + password).toUtf8().toBase64();
}

void TWDM::Post(const CloudRequest& request, std::function<void(CloudReply)> deliver)
{
    Worker* worker = worker_;
    const QByteArray authorization = authorization_;
    QMetaObject::invokeMethod(
        worker_,
        [worker, request, authorization, deliver = std::move(deliver)]() mutable {
            worker->Send(request, authorization, std::move(deliver));
        },
        Qt::QueuedConnection);
}

CloudReply TWDM::SendAndWait(const CloudRequest& request)
{
    const QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread())
        return { false, 0, {}, {}, QStringLiteral("not waited for on the interface thread") };
    return Wait(request);
}

void TWDM::SetReplyObserver(std::function<void(const CloudReply&)> observer)
{
    observer_ = std::make_shared<std::function<void(const CloudReply&)>>(std::move(observer));
}

CloudReply TWDM::Wait(const CloudRequest& request)
{
    auto done = std::make_shared<std::promise<CloudReply>>();
    std::future<CloudReply> reply = done->get_future();
    Post(request, [done](CloudReply answer) { done->set_value(std::move(answer)); });
    // The module's thread ends the request at the time-out; this wait is bounded besides.
    if (reply.wait_for(std::chrono::milliseconds(settings_.TimeoutMs + kReplyGraceMs)) != std::future_status::ready) {
        QMetaObject::invokeMethod(worker_, [worker = worker_] { worker->AbortAll(); }, Qt::QueuedConnection);
        return { false, 0, {}, {}, QStringLiteral("no answer within the time-out") };
    }
    CloudReply answer = reply.get();
    if (!answer.RefusedRedirect.isEmpty() && settings_.RedirectRefused)
        settings_.RedirectRefused(answer.RefusedRedirect);
    return answer;
}

void TWDM::Start(const CloudRequest& request, QObject* receiver, std::function<void(const CloudReply&)> done)
{
    QPointer<QObject> alive(receiver);
    const auto refused = settings_.RedirectRefused;
    Post(request, [alive, refused, observer = observer_, done = std::move(done)](CloudReply answer) {
        if (!alive)
            return;
        QMetaObject::invokeMethod(
            alive.data(),
            [refused, observer, done, answer = std::move(answer)] {
                if (!answer.RefusedRedirect.isEmpty() && refused)
                    refused(answer.RefusedRedirect);
                if (observer && *observer)
                    (*observer)(answer);
                done(answer);
            },
            Qt::QueuedConnection);
    });
}

void TWDM::SetSeriesReceiver(QObject* receiver, std::function<void(const SeriesReplies&)> done)
{
    seriesReceiver_ = receiver;
    seriesDone_ = std::move(done);
    if (!mailbox_) {
        mailbox_ = std::make_unique<QObject>();
        std::lock_guard lock(lane_->Mutex);
        lane_->Mailbox = mailbox_.get();
        lane_->Take = [this] { TakeSeriesReplies(); };
    }
}

void TWDM::TakeSeriesReplies()
{
    std::deque<SeriesReplies> done;
    {
        std::lock_guard lock(lane_->Mutex);
        done.swap(lane_->Done);
    }
    for (const SeriesReplies& replies : done) {
        for (const CloudReply& answer : replies) {
            if (!answer.RefusedRedirect.isEmpty() && settings_.RedirectRefused)
                settings_.RedirectRefused(answer.RefusedRedirect);
            if (observer_ && *observer_)
                (*observer_)(answer);
        }
        if (seriesReceiver_ && seriesDone_)
            seriesDone_(replies);
    }
}

void TWDM::Command(LaneCommand command)
{
    bool wake = false;
    {
        std::lock_guard lock(lane_->Mutex);
        lane_->Commands.push_back(std::move(command));
        wake = std::exchange(lane_->Parked, false);
    }
    if (wake)
        QMetaObject::invokeMethod(worker_, [worker = worker_] { worker->Pump(); }, Qt::QueuedConnection);
}

void TWDM::QueueSeries(QList<SeriesStep> steps)
{
    Command({ LaneCommand::Kind::Series, std::move(steps), authorization_ });
}

void TWDM::StopSeries() { Command({ LaneCommand::Kind::Stop, {}, {} }); }

void TWDM::ResumeSeries() { Command({ LaneCommand::Kind::Resume, {}, {} }); }

} // namespace cloud
