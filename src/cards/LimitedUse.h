#pragma once
// Limited-use cards: the entry a Card Status report carries for a card, how the user dialog shows it,
// and the value a chosen end date gives.
#include <QDate>
#include <QString>
#include <cstdint>

// Limited-use types, the panels' codes and the user dialog's type box items.
enum class LimitedUseType { Days = 0, DaysAfterUse = 1, Weeks = 2, Uses = 3, Counter = 4, None = 5 };

inline constexpr int kLimitedUseMaxValue = 500;

// One card's entry: value bits 0-7 in low, value bit 8 in bit 0 of high, the type in bits 1-3 of high.
struct LimitedUseEntry {
    int Type = 5; // 0-7 as the panel reports it
    int Value = 0; // 9 bits
};
LimitedUseEntry DecodeLimitedUseEntry(std::uint8_t high, std::uint8_t low);

// What the dialog shows for a reported entry: the type box item (types 5-7 are "None") and the value
// text (empty for "None", ">500" for an unused counter).
struct LimitedUseShown {
    LimitedUseType Type = LimitedUseType::None;
    QString Value;
};
LimitedUseShown ShowLimitedUse(const LimitedUseEntry& entry);

// The value that an end date gives, counted in calendar days from today (day 0): 0 for a date before
// today; otherwise n = days + 1, for Days n, for the other types n div 7; at most 500.
int LimitedUseValueForDate(const QDate& today, const QDate& date, LimitedUseType type);
