/*
 * Runs one RTSP transfer as a GStreamer pipeline built from a text description: a decoding
 * pipeline that ends in an app sink for live and playback sessions, or a remuxing pipeline that
 * ends in a file for downloads. Start builds and starts the pipeline, then runs a local event loop
 * until the first data, an error or the end of the stream arrives. Pipeline threads report through
 * a bus sync handler, the app sink callbacks or a one-shot pad probe; these set the atomic flags
 * firstData_, ended_ and failed_ and emit Changed, which wakes WaitUntil. Decoded frames are
 * copied under frameMutex_ and handed to the sink by a queued Present call, and Stop, also run by
 * the destructor, tears the pipeline down.
 */
#include "platform/hcnet/MediaSession.h"

#include "platform/hcnet/FrameSink.h"
#include "platform/hcnet/RecorderErrors.h"

#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

namespace hcnet {

namespace {

// BGRx caps give four bytes per pixel, which matches QImage::Format_RGB32 in TakeSample. With
// max-buffers=2 and drop=true the app sink discards old frames instead of holding the stream back,
// and sync=false hands frames over as soon as they are decoded.
const char* const kDecodePipeline = "rtspsrc name=src latency=0 ! decodebin ! videoconvert ! "
                                    "video/x-raw,format=BGRx ! appsink name=sink sync=false max-buffers=2 drop=true";
// parsebin only parses the compressed stream, so mp4mux must accept the recorder's codec as it is;
// this is why CodeOf maps a download's stream errors to UnsupportedCodec.
const char* const kRemuxPipeline = "rtspsrc name=src latency=0 ! parsebin ! mp4mux name=mux ! filesink name=file";

// Maps resource errors by their code, a download's stream failures to UnsupportedCodec, and
// everything else to StreamFailed. For example, GST_STREAM_ERROR_FORMAT becomes UnsupportedCodec
// for a download but StreamFailed for a live view, and GST_RESOURCE_ERROR_NOT_AUTHORIZED becomes
// LoginRefused for any kind.
int CodeOf(GError* error, MediaSession::Kind kind)
{
    if (error->domain == GST_RESOURCE_ERROR) {
        switch (error->code) {
        case GST_RESOURCE_ERROR_NOT_AUTHORIZED: return LoginRefused;
        case GST_RESOURCE_ERROR_OPEN_READ:
        case GST_RESOURCE_ERROR_OPEN_READ_WRITE: return ConnectFailed;
        case GST_RESOURCE_ERROR_OPEN_WRITE:
        case GST_RESOURCE_ERROR_WRITE:
        case GST_RESOURCE_ERROR_NO_SPACE_LEFT: return FileWriteFailed;
        default: break;
        }
    }
    if (kind == MediaSession::Kind::Download && error->domain == GST_STREAM_ERROR &&
        (error->code == GST_STREAM_ERROR_FAILED || error->code == GST_STREAM_ERROR_FORMAT ||
            error->code == GST_STREAM_ERROR_CODEC_NOT_FOUND))
        return UnsupportedCodec;
    return StreamFailed;
}

} // namespace

// sinkGuard_ holds the sink only when the sink is also a QObject, and guarded_ records that fact.
// Present can then tell an unguarded sink, which is always used, from a guarded sink whose
// QPointer has turned null because the sink was destroyed.
MediaSession::MediaSession(Kind kind, Source source, FrameSink* sink, QString file, qint64 windowMs)
    : kind_(kind), source_(std::move(source)), sink_(sink), sinkGuard_(dynamic_cast<QObject*>(sink)), guarded_(!sinkGuard_.isNull()),
      file_(std::move(file)), windowMs_(windowMs)
{
}

MediaSession::~MediaSession() { Stop(); }

bool MediaSession::Start(int waitMs)
{
    GError* parseError = nullptr;
    // A parse can return a pipeline and still set an error, so either condition counts as failure,
    // and the error is freed in both cases.
    pipeline_ = gst_parse_launch(kind_ == Kind::Download ? kRemuxPipeline : kDecodePipeline, &parseError);
    if (!pipeline_ || parseError) {
        if (parseError)
            g_error_free(parseError);
        error_ = StreamFailed;
        return false;
    }
    GstElement* src = gst_bin_get_by_name(GST_BIN(pipeline_), "src");
    // The URL is passed fully encoded; the user name and password go through the source's own
    // properties, and only when a user name is given.
    g_object_set(src, "location", source_.url.toString(QUrl::FullyEncoded).toUtf8().constData(), nullptr);
    if (!source_.user.isEmpty()) {
        g_object_set(src, "user-id", source_.user.toUtf8().constData(), nullptr);
        g_object_set(src, "user-pw", source_.password.toUtf8().constData(), nullptr);
    }
    // Set from a string because the property is a flags type; this forces RTSP over TCP.
    gst_util_set_object_arg(G_OBJECT(src), "protocols", "tcp");
    gst_object_unref(src);

    if (kind_ == Kind::Download) {
        GstElement* file = gst_bin_get_by_name(GST_BIN(pipeline_), "file");
        g_object_set(file, "location", file_.toUtf8().constData(), nullptr);
        GstPad* pad = gst_element_get_static_pad(file, "sink");
        // A download never produces frames, so a probe on the file sink's input detects the first
        // written buffer. It sets firstData_ once, emits Changed to wake Start's wait, and removes
        // itself after that buffer.
        gst_pad_add_probe(
            pad, GST_PAD_PROBE_TYPE_BUFFER,
            [](GstPad*, GstPadProbeInfo*, gpointer self) {
                auto* session = static_cast<MediaSession*>(self);
                if (!session->firstData_.exchange(true))
                    emit session->Changed();
                return GST_PAD_PROBE_REMOVE;
            },
            this, nullptr);
        gst_object_unref(pad);
        gst_object_unref(file);
    } else {
        GstElement* appsink = gst_bin_get_by_name(GST_BIN(pipeline_), "sink");
        // Both callbacks forward to static members with this as user data. Samples and prerolls
        // both go through TakeSample, so a frame is also taken when the pipeline prerolls.
        GstAppSinkCallbacks callbacks{};
        callbacks.new_sample = [](GstAppSink* s, gpointer self) {
            return static_cast<GstFlowReturn>(OnSample(s, self));
        };
        callbacks.new_preroll = [](GstAppSink* s, gpointer self) {
            return static_cast<GstFlowReturn>(OnPreroll(s, self));
        };
        gst_app_sink_set_callbacks(GST_APP_SINK(appsink), &callbacks, this, nullptr);
        gst_object_unref(appsink);
    }

    GstBus* bus = gst_element_get_bus(pipeline_);
    // The sync handler runs on the thread that posts the message, so OnBus only touches atomics
    // and emits Changed. Returning GST_BUS_DROP means the bus never queues messages.
    gst_bus_set_sync_handler(
        bus, [](GstBus* b, GstMessage* m, gpointer self) { return static_cast<GstBusSyncReply>(OnBus(b, m, self)); },
        this, nullptr);
    gst_object_unref(bus);

    // A failed state change counts only if the bus has not already recorded a more specific error.
    if (gst_element_set_state(pipeline_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE && !failed_)
        error_ = StreamFailed, failed_ = true;
    // Waits until any flag is set or waitMs passes. An end of stream without data counts as a
    // start, not as a time-out.
    WaitUntil([this] { return firstData_.load() || failed_.load() || ended_.load(); }, waitMs);
    if (failed_)
        return false;
    if (!firstData_ && !ended_) {
        error_ = TimedOut;
        failed_ = true;
        return false;
    }
    return true;
}

// Returns at once when done already holds. Otherwise it runs a nested event loop that ends on the
// single-shot timer or on a Changed that makes done true. Queued calls such as Present still run
// during the wait; user input is held back.
bool MediaSession::WaitUntil(const std::function<bool()>& done, int waitMs)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    // Changed may be emitted on a pipeline thread. With the loop as the context object, this
    // lambda runs queued on the waiting thread, where done is checked again.
    connect(this, &MediaSession::Changed, &loop, [&] {
        if (done())
            loop.quit();
    });
    timer.start(waitMs);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return done();
}

int MediaSession::OnBus(GstBus*, GstMessage* message, void* self)
{
    auto* session = static_cast<MediaSession*>(self);
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_ERROR: {
        GError* error = nullptr;
        gst_message_parse_error(message, &error, nullptr);
        // exchange lets only the first error set error_, even when errors arrive from several
        // threads.
        if (!session->failed_.exchange(true))
            session->error_ = CodeOf(error, session->kind_);
        g_error_free(error);
        emit session->Changed();
        break;
    }
    case GST_MESSAGE_EOS:
        session->ended_ = true;
        emit session->Changed();
        break;
    default: break;
    }
    return GST_BUS_DROP;
}

int MediaSession::OnSample(GstAppSink* sink, void* self)
{
    // The pulled sample is owned here and released right after TakeSample copies the pixels. OK is
    // always returned, so an unreadable frame is dropped without stopping the stream.
    if (GstSample* sample = gst_app_sink_pull_sample(sink)) {
        static_cast<MediaSession*>(self)->TakeSample(sample);
        gst_sample_unref(sample);
    }
    return GST_FLOW_OK;
}

int MediaSession::OnPreroll(GstAppSink* sink, void* self)
{
    if (GstSample* sample = gst_app_sink_pull_preroll(sink)) {
        static_cast<MediaSession*>(self)->TakeSample(sample);
        gst_sample_unref(sample);
    }
    return GST_FLOW_OK;
}

void MediaSession::TakeSample(void* opaque)
{
    auto* sample = static_cast<GstSample*>(opaque);
    GstVideoInfo info;
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    // A sample without a buffer, or with caps that are not video, is skipped.
    if (!buffer || !gst_video_info_from_caps(&info, gst_sample_get_caps(sample)))
        return;
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READ))
        return;
    // The stride comes from the caps because rows may be padded; for example, 1920 pixels of BGRx
    // give a stride of at least 7680 bytes. The copy detaches the image from the mapped memory,
    // which is unmapped next.
    QImage frame = QImage(map.data, info.width, info.height, GST_VIDEO_INFO_PLANE_STRIDE(&info, 0), QImage::Format_RGB32)
                       .copy();
    gst_buffer_unmap(buffer, &map);

    // presentPending_ merges frames: only the first frame since the last Present posts a call, and
    // later frames just replace lastFrame_. At most one Present is queued, and it shows the newest
    // frame.
    bool post = false;
    {
        QMutexLocker lock(&frameMutex_);
        lastFrame_ = std::move(frame);
        post = !presentPending_;
        presentPending_ = true;
    }
    if (post)
        QMetaObject::invokeMethod(this, &MediaSession::Present, Qt::QueuedConnection);
    // For live and playback sessions, the first frame is what ends Start's wait.
    if (!firstData_.exchange(true))
        emit Changed();
}

// Runs on the session's thread. The pending flag is cleared before the frame is copied, so a frame
// that arrives during ShowFrame posts a new call.
void MediaSession::Present()
{
    QImage frame;
    {
        QMutexLocker lock(&frameMutex_);
        presentPending_ = false;
        frame = lastFrame_;
    }
    // Nothing is shown if there is no sink, if a guarded sink has been destroyed, or if no frame
    // has arrived yet.
    if (sink_ && (!guarded_ || sinkGuard_) && !frame.isNull())
        sink_->ShowFrame(frame);
}

QImage MediaSession::LastFrame() const
{
    QMutexLocker lock(&frameMutex_);
    return lastFrame_;
}

qint64 MediaSession::PositionMs()
{
    gint64 position = 0;
    // The pipeline reports nanoseconds; a failed query or a negative value gives 0.
    if (!pipeline_ || !gst_element_query_position(pipeline_, GST_FORMAT_TIME, &position) || position < 0)
        return 0;
    return position / GST_MSECOND;
}

int MediaSession::Position()
{
    if (failed_)
        return 101;
    if (ended_)
        return 100;
    if (windowMs_ <= 0)
        return 0;
    // For example, windowMs_ 60000 and a position of 30000 ms give 50. The clamp keeps a running
    // clip at 99 or below, so 100 and 101, which are checked first, keep their meaning.
    return static_cast<int>(std::clamp<qint64>(PositionMs() * 100 / windowMs_, 0, 99));
}

void MediaSession::Pause()
{
    if (pipeline_)
        gst_element_set_state(pipeline_, GST_STATE_PAUSED);
}

void MediaSession::Play(double rate)
{
    if (!pipeline_)
        return;
    // A rate change needs a flushing seek. A forward rate restarts at the current position, while
    // a backward rate plays the segment from 0 up to the current position. KEY_UNIT snaps to a
    // keyframe, so playback may resume slightly off the current position.
    if (rate != rate_) {
        const gint64 at = PositionMs() * GST_MSECOND;
        const auto flags = static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_KEY_UNIT);
        if (rate > 0)
            gst_element_seek(pipeline_, rate, GST_FORMAT_TIME, flags, GST_SEEK_TYPE_SET, at, GST_SEEK_TYPE_NONE, -1);
        else
            gst_element_seek(pipeline_, rate, GST_FORMAT_TIME, flags, GST_SEEK_TYPE_SET, 0, GST_SEEK_TYPE_SET, at);
        rate_ = rate;
    }
    gst_element_set_state(pipeline_, GST_STATE_PLAYING);
}

void MediaSession::StepFrame()
{
    if (!pipeline_)
        return;
    gst_element_set_state(pipeline_, GST_STATE_PAUSED);
    // The pipeline is paused first, then stepped by one buffer at normal rate with a flush.
    gst_element_send_event(pipeline_, gst_event_new_step(GST_FORMAT_BUFFERS, 1, 1.0, TRUE, FALSE));
}

void MediaSession::SeekPercent(int percent)
{
    if (!pipeline_ || windowMs_ <= 0)
        return;
    // Multiplying before dividing keeps precision: windowMs_ 90000 and 37 percent give 3330000 /
    // 100 = 33300 ms. percent is first bounded to 0..100.
    const gint64 at = windowMs_ * qBound(0, percent, 100) / 100 * GST_MSECOND;
    gst_element_seek_simple(pipeline_, GST_FORMAT_TIME,
        static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_KEY_UNIT), at);
}

void MediaSession::Stop()
{
    if (!pipeline_)
        return;
    // Only a download that has written data and is still running gets an end-of-stream event, and
    // Stop waits at most 2000 ms for it before tearing down.
    if (kind_ == Kind::Download && firstData_ && !ended_ && !failed_) {
        // The file's index is written when the end of the stream reaches the muxer.
        gst_element_send_event(pipeline_, gst_event_new_eos());
        WaitUntil([this] { return ended_.load() || failed_.load(); }, 2000);
    }
    // The pipeline goes to NULL before the bus handler is cleared and the last reference dropped.
    // pipeline_ then becomes null, so a second Stop, such as the one in the destructor, returns at
    // once.
    gst_element_set_state(pipeline_, GST_STATE_NULL);
    GstBus* bus = gst_element_get_bus(pipeline_);
    gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
    gst_object_unref(bus);
    gst_object_unref(pipeline_);
    pipeline_ = nullptr;
}

} // namespace hcnet
