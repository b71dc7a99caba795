#pragma once
// The web data module WDM: the one HTTP client of the cloud form's traffic. Its QNetworkAccessManager
// lives on a thread of its own; Start sends one request there and hands the reply to a receiver's
// thread later, so that thread never waits. A thread of its own (the synchronisation pass, a photo
// download) may wait for a reply with SendAndWait; the interface thread never does. HTTPS only with the peer verified,
// HTTP/1.1 (the reason phrase is the reply's status text), basic authentication on every request.
// Each request ends at the time-out however slowly its reply arrives, stops reading its reply one byte
// past its limit, and follows a redirect only within the base address's scheme, host and port: the
// account's credentials never go anywhere else; a request redirected more than five times got no
// answer.
#include "cloud/CloudProtocol.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <functional>
#include <memory>

namespace cloud {

// The client's settings, section "Cloud" of the program's registry key.
struct CloudClientSettings {
    QUrl BaseAddress; // "BaseAddress": ends in "/"; the service's address unless set
    QString CaFile; // "CaFile": PEM certificates trusted besides the system's, for a private service
    int TimeoutMs = 10000; // "TransferTimeout" in seconds: a request that long without an answer failed
    // Told the address of each redirect refused, on the thread that receives the reply.
    std::function<void(const QString& target)> RedirectRefused;

    static CloudClientSettings FromSettings();
};

struct LaneCommand;

// One request of a series, and the answers the series goes on after: a status text of Accepted, or
// else a status code of AcceptedCodes; with neither, any answer.
struct SeriesStep {
    CloudRequest Request;
    QStringList Accepted;
    QList<int> AcceptedCodes;

    bool GoesOnAfter(const CloudReply& reply) const
    {
        if (!reply.Answered)
            return false;
        if (!Accepted.isEmpty())
            return Accepted.contains(reply.StatusText);
        if (!AcceptedCodes.isEmpty())
            return AcceptedCodes.contains(reply.StatusCode);
        return true;
    }
};

// What became of a series: a reply for each request sent, in order; none when the series was not sent.
using SeriesReplies = QList<CloudReply>;

class TWDM {
public:
    explicit TWDM(const CloudClientSettings& settings);
    // Waits (at most the time-out) for the requests already sent to be answered; their replies are
    // delivered to receivers that still exist.
    ~TWDM();
    TWDM(const TWDM&) = delete;
    TWDM& operator=(const TWDM&) = delete;

    // The account of the basic authentication; kept in memory only.
    void SetCredentials(const QString& user, const QString& password);
    const CloudClientSettings& Settings() const { return settings_; }

    // Sends the request from a thread of its own and waits for its reply (at most the time-out); never
    // raises. On the interface thread it sends nothing and answers as a service that did not answer.
    CloudReply SendAndWait(const CloudRequest& request);
    // Sends the request and returns at once; done receives the reply (at most the time-out later) on
    // the receiver's thread, unless the receiver is gone by then.
    void Start(const CloudRequest& request, QObject* receiver, std::function<void(const CloudReply&)> done);
    // Told of every reply Start or a series delivers, on the receiver's thread just before its
    // receiver: whether the service answers.
    void SetReplyObserver(std::function<void(const CloudReply&)> observer);

    // The series lane. The module's thread sends the series handed over one after another, in the
    // order handed over, one request at a time, the next as soon as the last is done: the caller's
    // thread takes no part in between. A series ends after the first reply that is no answer or that
    // its step does not go on after. A reply that is no answer stops the lane: every series after it
    // is not sent (and told so) until ResumeSeries. Each series' replies go to the receiver's thread
    // in order, at most a tenth of a second after the series ended, together with those done
    // meanwhile: a slow service's replies wake that thread ten times a second at most.
    void SetSeriesReceiver(QObject* receiver, std::function<void(const SeriesReplies&)> done);
    void QueueSeries(QList<SeriesStep> steps);
    // Stops the lane as a reply that is no answer does, and takes it up again.
    void StopSeries();
    void ResumeSeries();

private:
    class Worker;
    struct Lane;
    void Command(LaneCommand command);
    // Past the time-out, how long a waiter gives the client's thread to deliver the request's end.
    static constexpr int kReplyGraceMs = 1000;
    void Post(const CloudRequest& request, std::function<void(CloudReply)> deliver);
    CloudReply Wait(const CloudRequest& request);
    CloudClientSettings settings_;
    QByteArray authorization_;
    std::shared_ptr<std::function<void(const CloudReply&)>> observer_;
    std::unique_ptr<class QThread> thread_;
    Worker* worker_ = nullptr; // lives on thread_
    std::shared_ptr<Lane> lane_;
    // On the series receiver's thread: where the lane's replies are taken in, and who takes them.
    void TakeSeriesReplies();
    std::unique_ptr<QObject> mailbox_;
    QPointer<QObject> seriesReceiver_;
    std::function<void(const SeriesReplies&)> seriesDone_;
};

} // namespace cloud
