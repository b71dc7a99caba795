#pragma once
// What a video file shows: the centre colour of each frame with its time from the start, decoded by
// GStreamer on its own (playbin), for checks of downloaded clips.
#include <QRgb>
#include <QString>
#include <vector>

namespace sim {

struct ClipFrame {
    qint64 ms;
    QRgb centre;
};

// Empty when the file does not decode.
std::vector<ClipFrame> DecodeClip(const QString& file);

} // namespace sim
