#pragma once
// How values become field values: Char text is cut to its width and loses its trailing blanks,
// numbers must fit their width, logicals are 0 or 1, dates are "yyyy-MM-dd" (empty for no date).
// Raises EAdsDatabaseError (BadValue) for a value the field cannot hold.
#include "platform/ads/FieldDefs.h"

#include <QVariant>

namespace ads {

QVariant NormalizeFieldValue(const TAdsFieldDef& field, const QVariant& value);
// The value a field holds when nothing was written to it.
QVariant EmptyFieldValue(const TAdsFieldDef& field);
QString RightTrimmed(const QString& text);

} // namespace ads
