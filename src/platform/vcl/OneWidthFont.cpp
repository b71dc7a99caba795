/*
 * Picks a font in which every character of a sample has the same advance width. It uses the system
 * fixed font if that font passes. Otherwise it takes the first installed family from a short list
 * that passes, at the system font's point size. If none passes, it returns the system fixed font
 * anyway.
 */
#include "platform/vcl/OneWidthFont.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <cmath>

namespace vcl {

namespace {

    // Printable ASCII from space to '~', followed by common accented Latin letters.
    QString DefaultSample()
    {
        QString sample;
        for (char16_t c = 0x20; c < 0x7F; ++c)
            sample += QChar(c);
        return sample + QStringLiteral("ÀÁÂÄÇÈÉÊËÎÏÑÓÔÖÙÚÛÜßàáâäçèéêëîïñóôöùúûü");
    }

} // namespace

bool HasOneWidth(const QFont& font, const QString& sample)
{
    const QString characters = sample.isEmpty() ? DefaultSample() : sample;
    const QFontMetricsF metrics(font);
    // The first character's advance is the reference; a zero or negative advance fails at once.
    const qreal width = metrics.horizontalAdvance(characters.front());
    if (width <= 0)
        return false;
    for (const QChar c : characters)
        if (std::abs(metrics.horizontalAdvance(c) - width) > 0.01)
            return false;
    return true;
}

QFont OneWidthFont()
{
    const QFont system = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (HasOneWidth(system))
        return system;
    for (const char* family : { "DejaVu Sans Mono", "Liberation Mono", "Noto Sans Mono", "Courier New", "Monospace" }) {
        QFont candidate(QString::fromLatin1(family));
        candidate.setStyleHint(QFont::TypeWriter);
        // The size is copied only when the system font gives it in points; a pixel-sized font
        // reports pointSizeF() as -1.
        if (system.pointSizeF() > 0)
            candidate.setPointSizeF(system.pointSizeF());
        // Only a family that is there: another would come out as whatever font stands in for it.
        if (QFontInfo(candidate).family().compare(candidate.family(), Qt::CaseInsensitive) == 0 && HasOneWidth(candidate))
            return candidate;
    }
    return system;
}

} // namespace vcl
