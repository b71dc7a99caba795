/*
 * Draws prepared pages through any QPainter and measures text with the same fonts. PaintPage
 * scales the painter and paints the page background colour and picture. It then draws each band in
 * order: gradients, pictures, boxes, rules, then texts. Later kinds therefore cover earlier ones
 * within a band, and later bands cover earlier ones. The painter's state is saved and restored
 * around the whole page, so scale, pen and font do not leak to the caller.
 */
#include "platform/report/PagePainter.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

namespace report {

namespace {

// Every Font field is carried over, strike-out included.
QFont QtFont(const Font& font)
{
    QFont result(font.family);
    result.setPointSizeF(font.pointSize);
    result.setBold(font.bold);
    result.setItalic(font.italic);
    result.setUnderline(font.underline);
    result.setStrikeOut(font.strikeOut);
    return result;
}

int Flags(const TextStyle& style)
{
    // There are only two vertical choices: top, or centred when centreVertically is set.
    int flags = style.centreVertically ? Qt::AlignVCenter : Qt::AlignTop;
    flags |= style.align == HAlign::Centre ? Qt::AlignHCenter : style.align == HAlign::Right ? Qt::AlignRight : Qt::AlignLeft;
    if (style.wordWrap)
        flags |= Qt::TextWordWrap;
    return flags;
}

} // namespace

void PaintPage(QPainter& painter, const PreparedReport& report, const PreparedPage& page, double unitsPerReportUnit)
{
    painter.save();
    painter.scale(unitsPerReportUnit, unitsPerReportUnit);
    // Fonts are sized in points for a 96-dpi page whatever the device's resolution.
    const double fontScale = 96.0 / painter.device()->logicalDpiY();
    const QRectF pageRect(QPointF(0, 0), page.size);
    if (page.background.isValid())
        painter.fillRect(pageRect, page.background);
    if (!page.backgroundImage.isNull())
        painter.drawImage(pageRect, page.backgroundImage);
    for (const PreparedBand& band : page.bands) {
        for (const PreparedGradient& gradient : band.gradients) {
            // The gradient runs vertically, from the from colour at the rect's top to the to
            // colour at its bottom.
            QLinearGradient fill(gradient.rect.topLeft(), gradient.rect.bottomLeft());
            fill.setColorAt(0, gradient.from);
            fill.setColorAt(1, gradient.to);
            painter.fillRect(gradient.rect, fill);
        }
        for (const PreparedPicture& picture : band.pictures) {
            if (picture.image.isNull())
                continue;
            QRectF target = picture.rect;
            if (picture.keepAspect) {
                // A 200×100 image in a 100×100 rect fits as 100×50 and is moved down by 25 to sit
                // in the middle.
                const QSizeF fitted = QSizeF(picture.image.size()).scaled(target.size(), Qt::KeepAspectRatio);
                target = QRectF(target.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
            }
            painter.drawImage(target, picture.image);
        }
        for (const PreparedBox& box : band.boxes)
            painter.fillRect(box.rect, box.colour);
        for (const PreparedRule& rule : band.rules) {
            painter.setPen(QPen(rule.colour, rule.width));
            painter.drawLine(rule.line);
        }
        for (const PreparedText& text : band.texts) {
            if (text.text.isEmpty())
                continue;
            const TextStyle& style = report.styles.at(text.style);
            QFont font = QtFont(style.font);
            // On a 600-dpi device with unitsPerReportUnit 6.25, fontScale is 0.16, so a 10 pt font
            // is set to 1.6 pt, which the painter's 6.25 scale brings back to 10 pt on paper.
            font.setPointSizeF(style.font.pointSize * fontScale);
            painter.setFont(font);
            painter.setPen(style.colour);
            // With clip off, Qt::TextDontClip lets text spill outside its rect instead of being
            // cut at the edges.
            painter.drawText(text.rect, Flags(style) | (style.clip ? 0 : Qt::TextDontClip), text.text);
        }
    }
    painter.restore();
}

double TextWidth(const Font& font, const QString& text)
{
    // Measured on a page of 96 dots an inch, where one report unit is one dot.
    QImage page(1, 1, QImage::Format_RGB32);
    // 96 dots per inch expressed as dots per metre rounds to 3780, so the metrics come out in
    // report units.
    page.setDotsPerMeterX(qRound(96 / 0.0254));
    page.setDotsPerMeterY(qRound(96 / 0.0254));
    // No fontScale correction is applied here, since on a 96-dpi device that factor would be 1.
    return QFontMetricsF(QtFont(font), &page).horizontalAdvance(text);
}

} // namespace report
