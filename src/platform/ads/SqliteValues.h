#pragma once
// Texts in and out of the functions the layer adds to the embedded engine.
#include "platform/ads/SqliteApi.h"

#include <QString>

namespace ads {

inline QString ArgText(sqlite3_value* value)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
    return text ? QString::fromUtf8(text, sqlite3_value_bytes(value)) : QString();
}

inline void ResultText(sqlite3_context* context, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    sqlite3_result_text(context, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
}

} // namespace ads
