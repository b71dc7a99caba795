/*
 * Converts kept 0x00BBGGRR ints to and from QColor, one byte per channel.
 */
#include "services/PreferenceColours.h"

QColor PreferenceColour(int value)
{
    // ClrGreen, 32768 or 0x008000, gives red 0, green 128, blue 0.
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

int PreferenceColourValue(const QColor& colour)
{
    return colour.blue() << 16 | colour.green() << 8 | colour.red();
}
