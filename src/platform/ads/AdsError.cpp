#include "platform/ads/AdsError.h"

#include <sqlite3.h>

namespace ads {

EAdsDatabaseError::EAdsDatabaseError(AdsErrorKind kind, const QString& message, int engineCode)
    : std::runtime_error(message.toStdString())
    , kind_(kind)
    , engineCode_(engineCode)
{
}

void Abort() { throw EAdsAbort(); }

void ThrowEngineError(sqlite3* db, int rc, const QString& context)
{
    const int code = db ? sqlite3_extended_errcode(db) : rc;
    const QString engineText = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    const QString message = context.isEmpty() ? engineText : context + ": " + engineText;
    throw EAdsDatabaseError(AdsErrorKind::Engine, message, code ? code : rc);
}

void CheckEngine(sqlite3* db, int rc, const QString& context)
{
    if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE)
        ThrowEngineError(db, rc, context);
}

} // namespace ads
