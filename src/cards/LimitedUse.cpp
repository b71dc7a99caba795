/*
 * Decodes a card's two-byte limited-use entry into type and value, turns an entry into the type
 * item and text the dialog shows, and works out the value an end date gives.
 */
#include "cards/LimitedUse.h"

#include "comm/CardStatusBlock.h"

#include <algorithm>

LimitedUseEntry DecodeLimitedUseEntry(std::uint8_t high, std::uint8_t low)
{
    const std::uint8_t bytes[] = { high, low };
    const comm::LimitedUseEntry entry = comm::ReadLimitedUseEntry(bytes);
    return { entry.Type, entry.Count };
}

LimitedUseShown ShowLimitedUse(const LimitedUseEntry& entry)
{
    // Types 5 to 7 all show as None with no text.
    if (entry.Type >= int(LimitedUseType::None))
        return { LimitedUseType::None, {} };
    if (entry.Type == int(LimitedUseType::Counter))
        return { LimitedUseType::Counter,
            entry.Value == 0 ? QString(">%1").arg(kLimitedUseMaxValue)
                             : QString::number(kLimitedUseMaxValue + 1 - entry.Value) };
    // The other types show one less than stored, so a stored 1 shows 0.
    return { LimitedUseType(entry.Type), QString::number(entry.Value - 1) };
}

int LimitedUseValueForDate(const QDate& today, const QDate& date, LimitedUseType type)
{
    if (!today.isValid() || !date.isValid() || date < today)
        return 0;
    // A date equal to today gives n = 1, so Days gives 1 and Weeks gives 0; a date 14 days ahead
    // gives 15 and 2.
    const qint64 n = today.daysTo(date) + 1;
    const qint64 value = type == LimitedUseType::Days ? n : n / 7;
    return int(std::min<qint64>(value, kLimitedUseMaxValue));
}
