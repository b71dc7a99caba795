/*
 * Keeps the newest frame and the caption, and calls update() after each change. paintEvent then
 * draws black, the frame stretched to the whole panel, and the caption centred and word-wrapped in
 * white. A left-button release inside the panel emits Clicked.
 */
#include "video/VideoPanel.h"

#include <QMouseEvent>
#include <QPainter>

namespace video {

VideoPanel::VideoPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName("RzPnlVideo");
    // paintEvent fills every pixel, so Qt need not clear the background before each paint.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void VideoPanel::ShowFrame(const QImage& frame)
{
    frame_ = frame;
    ++framesShown_;
    update();
}

void VideoPanel::ClearFrame()
{
    frame_ = QImage();
    update();
}

void VideoPanel::SetCaption(const QString& caption)
{
    caption_ = caption;
    update();
}

void VideoPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (!frame_.isNull())
        painter.drawImage(rect(), frame_);
    if (!caption_.isEmpty()) {
        painter.setPen(Qt::white);
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, caption_);
    }
}

void VideoPanel::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit Clicked();
    QWidget::mouseReleaseEvent(event);
}

} // namespace video
