/*
 * Formats values the way the xBase functions STR, PADR and DTOS do. XbaseWholeStr is a path for
 * whole numbers that writes STR's result into a buffer the caller provides.
 */
#include "platform/ads/SqlFunctions.h"

#include <algorithm>
#include <cmath>

namespace ads {

QString XbaseStr(double value, int width, int decimals)
{
    if (width <= 0)
        width = 10;
    decimals = std::max(0, decimals);
    const QString text = QString::number(value, 'f', decimals);
    // Too long means the result is filled with stars: a value of 123456 at width 5 gives "*****".
    // Otherwise the text is right-aligned: 3.5 at width 6 with 1 decimal gives "   3.5".
    if (text.size() > width)
        return QString(width, '*');
    return text.rightJustified(width, ' ');
}

int XbaseWholeStr(double value, int width, int decimals, char* out, int size)
{
    if (width <= 0)
        width = 10;
    decimals = std::max(0, decimals);
    // Fractions, -0 and magnitudes from 1e15 up are left to XbaseStr.
    if (value != std::trunc(value) || std::abs(value) >= 1e15 || (value == 0 && std::signbit(value)))
        return -1;
    // The width must be smaller than the buffer size.
    if (width >= size)
        return -1;
    char digits[24];
    long long magnitude = std::llabs(static_cast<long long>(value));
    int n = 0;
    do {
        digits[n++] = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude > 0);
    // For example, -42 with 2 decimals takes 2 digits, 1 sign and ".00", which is 6 characters.
    const int length = n + (value < 0 ? 1 : 0) + (decimals > 0 ? decimals + 1 : 0);
    if (length > width) {
        std::fill(out, out + width, '*');
        return width;
    }
    char* p = std::fill_n(out, width - length, ' ');
    if (value < 0)
        *p++ = '-';
    while (n > 0)
        *p++ = digits[--n];
    if (decimals > 0) {
        *p++ = '.';
        p = std::fill_n(p, decimals, '0');
    }
    return width;
}

QString XbasePadr(const QString& text, int width, QChar fill)
{
    width = std::max(0, width);
    QString out = text.left(width);
    // A blank fill strips trailing blanks after the cut: "ab  " cut to 3 gives "ab".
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
