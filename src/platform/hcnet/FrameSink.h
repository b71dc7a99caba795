#pragma once
// What a live view or a clip playback paints into: the video panel implements it. Frames arrive on the
// thread that started the view, at most one waiting at a time (a slow painter sees the newest frame).
#include <QImage>

namespace hcnet {

class FrameSink {
public:
    virtual ~FrameSink() = default;
    virtual void ShowFrame(const QImage& frame) = 0;
};

} // namespace hcnet
