#pragma once
// ONVIF's device, media, PTZ and replay services as the recorder calls need them: SOAP 1.2 over HTTP with
// a WS-Security user name token whose password travels only as a digest. Every call waits at most the
// connect time and keeps the message loop running meanwhile; a reply that is late, refused, malformed or
// larger than any answer can be fails with one of our error codes.
#include <QDateTime>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;

namespace hcnet {

struct DeviceInformation {
    QString manufacturer, model, firmwareVersion, serialNumber;
};

struct PtzVelocity {
    double pan = 0, tilt = 0, zoom = 0;
};

class OnvifClient {
public:
    OnvifClient(QString host, int port, QString user, QString password);
    ~OnvifClient();
    OnvifClient(const OnvifClient&) = delete;
    OnvifClient& operator=(const OnvifClient&) = delete;

    void SetWaitMs(int ms) { waitMs_ = ms; }
    // The code of the last failed call, NoError after a call that succeeded.
    int Error() const { return error_; }
    const QString& Host() const { return host_; }
    const QString& User() const { return user_; }
    const QString& Password() const { return password_; }

    bool GetDeviceInformation(DeviceInformation* out);
    bool SetSystemDateAndTime(const QDateTime& utc);
    bool ContinuousMove(const QString& profile, const PtzVelocity& velocity);
    bool Stop(const QString& profile);
    QUrl GetStreamUri(const QString& profile);
    QUrl GetReplayUri(const QString& recording);

    // The largest reply the calls accept.
    static constexpr qint64 MaxReplyBytes = 256 * 1024;

private:
    // Posts body to the service at path and returns the reply's SOAP body element named replyName
    // (its text content for a single value, in values by element name). False on any failure.
    bool Call(const QString& path, const QString& action, const QString& body, const QString& replyName,
        QMap<QString, QString>* values);
    QString SecurityHeader() const;

    QString host_;
    int port_;
    QString user_, password_;
    int waitMs_ = 2000;
    int error_ = 0;
    QNetworkAccessManager* network_;
};

// The WS-Security password digest: Base64(SHA-1(nonce + created + password)).
QByteArray PasswordDigest(const QByteArray& nonce, const QByteArray& created, const QByteArray& password);

} // namespace hcnet
