/*
 * Trims the text, then checks it in a fixed order: empty, not a number, out of range, and only
 * then Valid.
 */
#include "config/CardNumberText.h"

CardText ReadCardText(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    bool ok = false;
    const qlonglong number = trimmed.toLongLong(&ok);
    if (!ok)
        return { CardTextState::NotNumber, 0 };
    // The range is checked on the 64-bit value, so 65536 is OutOfRange rather than wrapping to 0.
    if (number < 0 || number > 0xFFFF)
        return { CardTextState::OutOfRange, 0 };
    return { CardTextState::Valid, static_cast<quint16>(number) };
}
