/*
 * Constructs EAdsDatabaseError with the message as its what() text; Abort always throws EAdsAbort.
 */
#include "platform/ads/AdsError.h"

namespace ads {

EAdsDatabaseError::EAdsDatabaseError(AdsErrorKind kind, const QString& message, int engineCode)
    : std::runtime_error(message.toStdString())
    , kind_(kind)
    , engineCode_(engineCode)
{
}

void Abort() { throw EAdsAbort(); }

} // namespace ads
