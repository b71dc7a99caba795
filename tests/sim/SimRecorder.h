#pragma once
// A simulated network video recorder on 127.0.0.1: RTSP (gst-rtsp-server, digest authentication, a port
// the kernel chooses) with live MJPEG channels of one fixed colour each and recordings that tests write as
// one colour per second; and an HTTP server for the ONVIF device, media, PTZ and replay calls that checks
// each call's WS-Security password digest and records the pan/tilt/zoom commands and clock settings.
// Knobs make the ONVIF side refuse every call, stay silent, answer garbage or answer too much.
#include <QDateTime>
#include <QObject>
#include <QRgb>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class QTcpServer;
class QTcpSocket;

namespace sim {

class SimRecorder : public QObject {
    Q_OBJECT
public:
    enum class Mode { Normal, Refusing, Silent, Garbage, Oversized };
    struct PtzCall {
        QString kind; // "move" or "stop"
        QString profile;
        double pan = 0, tilt = 0, zoom = 0;
    };

    SimRecorder(QString user, QString password);
    ~SimRecorder() override;

    // A live channel showing one colour, as MJPEG at the given size and rate.
    void AddChannel(int channel, QRgb colour, int width = 320, int height = 240, int fps = 10);
    // The recording of a channel: colours[i] fills the second starting at start + i seconds (UTC).
    // Seconds outside every written clip are black.
    void WriteClip(int channel, const QDateTime& start, const std::vector<QRgb>& colours);
    // The colour recorded on a channel at a moment; black outside the clips.
    QRgb RecordedColour(int channel, const QDateTime& at) const;

    quint16 OnvifPort() const;
    quint16 RtspPort() const { return rtspPort_; }
    void SetMode(Mode mode) { mode_ = mode; }

    const std::vector<PtzCall>& PtzCalls() const { return ptz_; }
    const std::vector<QDateTime>& ClockSettings() const { return clock_; }
    // The ONVIF calls answered, by element name, in order; and those refused for a wrong digest.
    const QStringList& Calls() const { return calls_; }
    int DigestFailures() const { return digestFailures_; }
    // The recordings asked for over RTSP, as "channel start end" (UTC, ISO).
    QStringList ClipRequests() const;

    static constexpr int ClipFps = 5;

private:
    struct Rtsp;
    void OnConnection();
    void Serve(QTcpSocket* socket);
    QByteArray Answer(const QByteArray& body);
    QString ClipLaunch(int channel, const QDateTime& from, const QDateTime& to) const;
    static void OnClientConnected(void* server, void* client, void* self);
    static void OnPreDescribe(void* client, void* context, void* self);

    QString user_, password_;
    Mode mode_ = Mode::Normal;
    QTcpServer* http_;
    std::unique_ptr<Rtsp> rtsp_;
    quint16 rtspPort_ = 0;
    std::thread loopThread_;

    mutable std::mutex mutex_;
    std::map<int, std::vector<std::pair<QDateTime, std::vector<QRgb>>>> clips_;
    std::map<int, QSize> channelSizes_;
    QStringList clipRequests_;

    std::vector<PtzCall> ptz_;
    std::vector<QDateTime> clock_;
    QStringList calls_;
    int digestFailures_ = 0;
};

} // namespace sim
