/*
 * Decodes a video file through a GStreamer pipeline that converts every frame to packed RGB and
 * hands it to an appsink. It returns the centre pixel and the presentation time in milliseconds of
 * each frame. A pipeline that cannot be built gives an empty list.
 */
#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include "sim/ClipFrames.h"

#include <QUrl>

namespace sim {

std::vector<ClipFrame> DecodeClip(const QString& file)
{
    // Later calls of gst_init do nothing, so each decode can call it.
    gst_init(nullptr, nullptr);
    std::vector<ClipFrame> frames;
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(
        "filesrc name=in ! decodebin ! videoconvert ! video/x-raw,format=RGB ! appsink name=out sync=false", &error);
    if (!pipeline) {
        g_clear_error(&error);
        return frames;
    }
    GstElement* in = gst_bin_get_by_name(GST_BIN(pipeline), "in");
    g_object_set(in, "location", file.toUtf8().constData(), nullptr);
    gst_object_unref(in);
    GstElement* out = gst_bin_get_by_name(GST_BIN(pipeline), "out");
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    // The loop ends when no sample comes within 5 seconds or the stream ends.
    while (GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(out), 5 * GST_SECOND)) {
        GstBuffer* buffer = gst_sample_get_buffer(sample);
        GstStructure* caps = gst_caps_get_structure(gst_sample_get_caps(sample), 0);
        int width = 0, height = 0;
        gst_structure_get_int(caps, "width", &width);
        gst_structure_get_int(caps, "height", &height);
        GstMapInfo map;
        if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            // GStreamer pads each RGB row to a multiple of 4 bytes; a width of 101 gives 303 bytes
            // and a stride of 304.
            const int stride = (width * 3 + 3) & ~3;
            const guint8* p = map.data + (height / 2) * stride + (width / 2) * 3;
            // The buffer's time is in nanoseconds, and dividing by GST_MSECOND gives milliseconds.
            frames.push_back({static_cast<qint64>(GST_BUFFER_PTS(buffer) / GST_MSECOND), qRgb(p[0], p[1], p[2])});
            gst_buffer_unmap(buffer, &map);
        }
        gst_sample_unref(sample);
    }
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(out);
    gst_object_unref(pipeline);
    return frames;
}

} // namespace sim
