#pragma once
// The video panel of the Video page: paints the newest frame of the live view or clip scaled into itself,
// and over it its caption, which carries the page's status and error texts. A left click starts live view.
#include "platform/hcnet/FrameSink.h"

#include <QImage>
#include <QWidget>

namespace video {

class VideoPanel : public QWidget, public hcnet::FrameSink {
    Q_OBJECT
public:
    explicit VideoPanel(QWidget* parent = nullptr);

    void ShowFrame(const QImage& frame) override;
    // Forgets the frame shown: the panel shows its caption on black.
    void ClearFrame();
    void SetCaption(const QString& caption);
    QString Caption() const { return caption_; }
    const QImage& Frame() const { return frame_; }
    int FramesShown() const { return framesShown_; }

signals:
    void Clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QImage frame_;
    QString caption_;
    int framesShown_ = 0;
};

} // namespace video
