#pragma once
// Colours as the preferences, the registry and the database keep them: one int 0x00BBGGRR (red in the
// low byte). Every reader and writer of such a value converts here.
#include <QColor>

// A kept colour value as a colour; the top byte is ignored.
QColor PreferenceColour(int value);
// A colour as the value kept for it (its alpha is not kept).
int PreferenceColourValue(const QColor& colour);
