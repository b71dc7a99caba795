/*
 * Keeps a top-level window inside one screen: the screen sharing the most area with its frame is
 * chosen, the window shrinks to that screen's available area less its frame, then its frame is
 * moved inside. Maximized and full-screen windows are left alone.
 */
#include "widgets/ScreenFit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {

QScreen* ScreenHolding(const QRect& frame)
{
    QScreen* best = nullptr;
    qint64 bestArea = 0;
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect shared = screen->availableGeometry().intersected(frame);
        const qint64 area = qint64(shared.width()) * shared.height();
        if (area > bestArea) {
            best = screen;
            bestArea = area;
        }
    }
    return best ? best : QGuiApplication::primaryScreen();
}

} // namespace

void FitOnScreen(QWidget& window)
{
    if (window.isMaximized() || window.isFullScreen())
        return;
    const QRect frame = window.frameGeometry();
    QScreen* screen = ScreenHolding(frame);
    if (!screen)
        return;
    const QRect room = screen->availableGeometry();
    // The frame (title bar and borders) stays on the screen together with the window.
    const int frameWidth = frame.width() - window.width();
    const int frameHeight = frame.height() - window.height();
    const QSize size(qMin(window.width(), room.width() - frameWidth), qMin(window.height(), room.height() - frameHeight));
    if (size != window.size())
        window.resize(size);
    QRect placed = window.frameGeometry();
    // For a room 0..1919 wide and a frame 800 wide, left is held to 0..1120; the qMax keeps a
    // frame wider than the room at the room's left edge.
    placed.moveLeft(qBound(room.left(), placed.left(), qMax(room.left(), room.right() + 1 - placed.width())));
    placed.moveTop(qBound(room.top(), placed.top(), qMax(room.top(), room.bottom() + 1 - placed.height())));
    if (placed.topLeft() != window.frameGeometry().topLeft())
        window.move(placed.topLeft());
}
