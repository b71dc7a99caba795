/*
 * Draws the site pictures in code and caches them: SiteImage maps an index to node-kind badges,
 * reader icons or door glyphs at any square size, and StateImage draws five 16-pixel state marks.
 * Each function keeps its own static cache, so a picture is painted once per index (and size) and
 * later calls return the stored copy; SiteImage caches the null pixmap of an unknown index as
 * well.
 */
#include "widgets/SiteImages.h"

#include <QHash>
#include <QPainter>

namespace {

constexpr int ReaderIconCount = 16;
constexpr int FirstReader = 20;

QColor KindColour(int kind)
{
    // Indexed by node kind 0 to 14; Draw calls it only within that range.
    static const QColor colours[] = { QColor(70, 90, 140), QColor(40, 110, 60), QColor(150, 100, 30),
        QColor(120, 60, 140), QColor(60, 120, 160), QColor(60, 120, 160), QColor(180, 60, 60), QColor(90, 90, 90),
        QColor(180, 60, 60), QColor(60, 120, 160), QColor(40, 90, 170), QColor(110, 110, 40), QColor(30, 130, 130),
        QColor(80, 80, 80), QColor(170, 90, 30) };
    return colours[kind];
}

QPixmap Draw(int index, int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // All drawing below uses a 16-unit grid; at size 32 the scale is 2, so the badge at
    // (1,2,14,12) covers (2,4,28,24) pixels.
    p.scale(size / 16.0, size / 16.0);
    if (index >= 0 && index <= 14) {
        p.setPen(Qt::NoPen);
        p.setBrush(KindColour(index));
        p.drawRoundedRect(QRectF(1, 2, 14, 12), 2, 2);
        p.setPen(Qt::white);
        QFont font = p.font();
        font.setPixelSize(9);
        font.setBold(true);
        p.setFont(font);
        p.drawText(QRectF(1, 2, 14, 12), Qt::AlignCenter, QString::number(index));
    } else if (index >= FirstReader && index < FirstReader + 2 * ReaderIconCount) {
        // Two indexes per reader icon: index 27 gives (27-20)/2 = icon 3, and its odd offset 7
        // makes it the silent one, grey and struck through.
        const int icon = (index - FirstReader) / 2;
        const bool silent = (index - FirstReader) % 2 != 0;
        p.setPen(QColor(60, 60, 60));
        // Each of the 16 icons gets its own hue, icon × 360 / 16, so icon 3 gets 67 degrees.
        p.setBrush(silent ? QColor(170, 170, 170) : QColor::fromHsv(icon * 360 / ReaderIconCount, 120, 200));
        p.drawRect(QRectF(4, 1, 8, 14));
        p.setBrush(Qt::black);
        p.drawEllipse(QPointF(10, 8), 1, 1);
        if (silent) {
            p.setPen(QPen(QColor(200, 0, 0), 2));
            p.drawLine(QPointF(3, 3), QPointF(13, 13));
        }
    } else if (index >= 53 && index <= 56) {
        static const QColor glyphs[] = { QColor(0, 160, 0), QColor(210, 0, 0), QColor(230, 190, 0), QColor(230, 120, 0) };
        p.setPen(Qt::darkGray);
        p.setBrush(glyphs[index - 53]);
        p.drawEllipse(QRectF(3, 3, 10, 10));
    } else {
        return QPixmap();
    }
    return pixmap;
}

} // namespace

QPixmap SiteImage(int index, int size)
{
    static QHash<qint64, QPixmap> cache;
    // Size goes in the upper 32 bits and index in the lower, so (16, 5) and (32, 5) are separate
    // entries; the quint32 cast keeps a negative index out of the size bits.
    const qint64 key = qint64(size) << 32 | quint32(index);
    auto it = cache.find(key);
    if (it == cache.end())
        it = cache.insert(key, Draw(index, size));
    return *it;
}

QPixmap StateImage(int index)
{
    static QHash<int, QPixmap> cache;
    if (index < 0 || index > 4)
        return QPixmap();
    if (cache.contains(index))
        return cache.value(index);
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    switch (index) {
    case 0: // not answering
        p.setPen(QPen(QColor(200, 0, 0), 2.5));
        p.drawLine(4, 4, 12, 12);
        p.drawLine(12, 4, 4, 12);
        break;
    case 1: // logged in
        p.setPen(QPen(QColor(0, 150, 0), 2.5));
        p.drawLine(3, 9, 7, 13);
        p.drawLine(7, 13, 13, 3);
        break;
    case 2: // the connected location
        p.setPen(Qt::darkGreen);
        p.setBrush(QColor(0, 190, 0));
        p.drawEllipse(3, 3, 10, 10);
        break;
    case 3: // held by another workstation
        p.setPen(Qt::darkGray);
        p.setBrush(QColor(230, 140, 0));
        p.drawRect(4, 7, 8, 7);
        p.setBrush(Qt::NoBrush);
        p.drawArc(5, 2, 6, 9, 0, 180 * 16);
        break;
    case 4: // an open connection group
        p.setPen(QPen(QColor(0, 90, 200), 2));
        p.drawEllipse(2, 5, 7, 6);
        p.drawEllipse(7, 5, 7, 6);
        break;
    default:
        break;
    }
    p.end();
    cache.insert(index, pixmap);
    return pixmap;
}
