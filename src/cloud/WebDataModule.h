#pragma once
// The web data module WDM: the one HTTP client of the cloud form's traffic. Its QNetworkAccessManager
// lives on a thread of its own; Execute sends one request there and blocks the caller until the reply
// is in or the transfer time-out has passed, without running an event loop of the caller's, so no
// timer or message handler of the caller's thread runs meanwhile; Start sends one and hands the reply
// to a receiver's thread later, so that thread never waits. HTTPS only with the peer verified,
// HTTP/1.1 (the reason phrase is the reply's status text), basic authentication on every request.
// Each request ends at the time-out however slowly its reply arrives, stops reading its reply one byte
// past its limit, and follows a redirect only within the base address's scheme, host and port: the
// account's credentials never go anywhere else.
#include "cloud/CloudProtocol.h"

#include <QString>
#include <QObject>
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

class TWDM {
public:
    explicit TWDM(const CloudClientSettings& settings);
    ~TWDM();
    TWDM(const TWDM&) = delete;
    TWDM& operator=(const TWDM&) = delete;

    // The account of the basic authentication; kept in memory only.
    void SetCredentials(const QString& user, const QString& password);
    const CloudClientSettings& Settings() const { return settings_; }

    // Sends the request and waits for its reply (at most the time-out). Never raises.
    CloudReply Execute(const CloudRequest& request);
    // Sends the request and returns at once; done receives the reply (at most the time-out later) on
    // the receiver's thread, unless the receiver is gone by then.
    void Start(const CloudRequest& request, QObject* receiver, std::function<void(const CloudReply&)> done);

private:
    class Worker;
    void Post(const CloudRequest& request, std::function<void(CloudReply)> deliver);
    CloudClientSettings settings_;
    QByteArray authorization_;
    std::unique_ptr<class QThread> thread_;
    Worker* worker_ = nullptr; // lives on thread_
};

} // namespace cloud
