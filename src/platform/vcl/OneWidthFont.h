#pragma once
// A font whose characters all take one width, for text laid out in columns of characters. A font's own
// claim to be fixed-pitch is not trusted either way (fontconfig does not mark every monospace font so):
// the advances of the characters are measured.
#include <QFont>
#include <QString>

namespace vcl {

// True when every character of sample (by default the printable ASCII characters and the Latin letters
// of the program's languages) advances by the same width in the font.
bool HasOneWidth(const QFont& font, const QString& sample = QString());

// The system's monospace font when its characters are of one width, else the first monospace family
// installed whose characters are, at the system font's size; the system's font when none is.
QFont OneWidthFont();

} // namespace vcl
