#pragma once
// The xBase functions that filters and statements use, offered by every backend:
//   PADR(text, n [, c])  text cut to n characters; with c other than a blank, padded with c to n.
//                        With a blank it returns the text without trailing blanks, since Char
//                        values are kept that way and compare ignoring trailing blanks.
//   STR(number [, w [, d]]) number right-aligned in w characters (10 by default) with d decimals;
//                        "*" repeated w times when it does not fit.
//   DTOS(date)           "yyyymmdd" of a stored "yyyy-mm-dd" date; blanks for an empty date.
#include <QString>

namespace ads {

// The functions themselves, for every engine and for constant folding in the filter compiler.
QString XbaseStr(double value, int width, int decimals);
QString XbasePadr(const QString& text, int width, QChar fill);
QString XbaseDtos(const QString& isoDate);

// STR of a whole number written into out, as XbaseStr writes it, without building a text: the
// length written, or -1 for a value it leaves to XbaseStr (a fraction, -0, beyond 15 digits, a
// result longer than size).
int XbaseWholeStr(double value, int width, int decimals, char* out, int size);

} // namespace ads
