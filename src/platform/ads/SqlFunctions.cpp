#include "platform/ads/SqlFunctions.h"

namespace ads {

QString XbaseStr(double value, int width, int decimals)
{
    if (width <= 0)
        width = 10;
    decimals = std::max(0, decimals);
    const QString text = QString::number(value, 'f', decimals);
    if (text.size() > width)
        return QString(width, '*');
    return text.rightJustified(width, ' ');
}

QString XbasePadr(const QString& text, int width, QChar fill)
{
    width = std::max(0, width);
    QString out = text.left(width);
    if (fill == ' ') {
        while (!out.isEmpty() && out.back() == ' ')
            out.chop(1);
        return out;
    }
    return out.leftJustified(width, fill);
}

QString XbaseDtos(const QString& isoDate)
{
    if (isoDate.size() < 10)
        return QString(8, ' ');
    return isoDate.left(4) + isoDate.mid(5, 2) + isoDate.mid(8, 2);
}

} // namespace ads
