#pragma once
// One RTSP transfer from a recorder through GStreamer: a live view or a clip playback decoded into a
// frame sink, or a clip download remuxed (not decoded) into an MP4 file. The pipeline runs on
// GStreamer's threads; frames and state changes reach the thread that made the session by queued calls.
#include <QImage>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <atomic>

typedef struct _GstElement GstElement;
typedef struct _GstBus GstBus;
typedef struct _GstMessage GstMessage;
typedef struct _GstAppSink GstAppSink;

namespace hcnet {

class FrameSink;

class MediaSession : public QObject {
    Q_OBJECT
public:
    enum class Kind { Live, Playback, Download };
    struct Source {
        QUrl url;
        QString user, password;
    };

    // windowMs: the length of the clip (playback and download), for the position.
    MediaSession(Kind kind, Source source, FrameSink* sink, QString file, qint64 windowMs);
    ~MediaSession() override;

    Kind kind() const { return kind_; }
    // Starts the transfer and waits at most waitMs, keeping the message loop running, for the first
    // frame (the first data of a download). False with Error() set when it failed or stayed silent.
    bool Start(int waitMs);
    int Error() const { return error_.load(); }
    // 0 to 99 while the clip runs, 100 when it has ended, 101 when it failed.
    int Position();
    void Pause();
    // Plays forward (or backward for a negative rate) from where the clip stands.
    void Play(double rate);
    void StepFrame();
    void SeekPercent(int percent);
    QImage LastFrame() const;
    // Ends the transfer; a download's file is completed with what arrived.
    void Stop();

signals:
    void Changed();

private:
    static int OnSample(GstAppSink* sink, void* self);
    static int OnPreroll(GstAppSink* sink, void* self);
    static int OnBus(GstBus* bus, GstMessage* message, void* self);
    void TakeSample(void* sample);
    void Present();
    bool WaitUntil(const std::function<bool()>& done, int waitMs);
    qint64 PositionMs();

    Kind kind_;
    Source source_;
    FrameSink* sink_;
    QPointer<QObject> sinkGuard_; // set when the sink is a QObject that may go first
    bool guarded_;
    QString file_;
    qint64 windowMs_;
    double rate_ = 1.0;
    GstElement* pipeline_ = nullptr;

    mutable QMutex frameMutex_;
    QImage lastFrame_;
    bool presentPending_ = false;
    std::atomic<bool> firstData_{false}, ended_{false}, failed_{false};
    std::atomic<int> error_{0};
};

} // namespace hcnet
