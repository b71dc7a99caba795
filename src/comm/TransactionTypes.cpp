/*
 * Classifies the 88 event codes. Categories is built once at compile time: every code starts as a
 * system event, and listed codes are overwritten as valid uses or violations. The predicates test
 * ranges of the TransactionType values, and some build on others: TypeShowsCardHolder and
 * TypeCarriesCard use TypeIsCardRead, and TypeNamesWholePanel uses TypeShownOnEveryDoor.
 */
#include "comm/TransactionTypes.h"

#include <array>
#include <cstdint>

namespace eventlog {

namespace {

constexpr std::array<std::int8_t, TransactionTypeCount> Categories = [] {
    std::array<std::int8_t, TransactionTypeCount> c {};
    c.fill(SystemEvent);
    // For example, 14 and 32 appear in no list, so they stay system events; 72 to 76 are
    // violations, but 77 is not.
    for (int t : { 0, 12, 13, 15, 16, 28, 29, 30, 31, 33 })
        c[t] = ValidUse;
    for (int t = 1; t <= 11; ++t)
        c[t] = Violation;
    for (int t = 17; t <= 27; ++t)
        c[t] = Violation;
    for (int t : { 34, 35, 61, 70, 72, 73, 74, 75, 76 })
        c[t] = Violation;
    for (int t = 78; t <= 86; ++t)
        c[t] = Violation;
    return c;
}();

bool Between(int type, int first, int last) { return type >= first && type <= last; }

} // namespace

int CategoryOfType(int type)
{
    // Codes outside 0..87 never index the table and give NoCategory.
    return type >= 0 && type < TransactionTypeCount ? int(Categories[type]) : int(NoCategory);
}

bool PanelRecordsType(int type)
{
    // Only the upper bound and the PC's own codes 70 and 71 are tested here.
    return type < TransactionTypeCount && type != CommunicationsLost && type != CommunicationsRestored;
}

bool TypeCarriesCard(int type)
{
    return TypeIsCardRead(type) || type == PinRetryAlarm;
}

bool TypeIsCardRead(int type)
{
    // Every code below PowerReset (32) counts as a card read, refused ones such as 7 as well as
    // valid ones.
    return type < PowerReset;
}

bool TypeShowsCardHolder(int type)
{
    return TypeIsCardRead(type) || TypeTakesVisitor(type);
}

bool TypeTakesVisitor(int type)
{
    return type == OpenedDoorViaPc || type == OpenedDoorViaSensor;
}

bool TypeIsEditable(int type)
{
    switch (type) {
    case ValidEntry:
    case AntipassbackViolation:
    case VoidCard:
    case ValidExit:
    case ValidAccess:
    case RemoteValidEntry:
    case RemoteAntipassbackViolation:
    case RemoteVoidCard:
    case RemoteValidExit:
    case RemoteValidAccess:
    case OpenedDoorViaPc:
    case OpenedDoorViaSensor:
        return true;
    default:
        return false;
    }
}

bool TypeIsRemote(int type)
{
    // Inclusive bounds: 16 and 29 are both remote.
    return Between(type, RemoteValidEntry, RemoteValidAccess);
}

bool TypeNamesWholePanel(int type)
{
    // For example, 76 qualifies through the 75..77 range, and 63 through TypeShownOnEveryDoor.
    return type == RapbForgiveCardViaPc || type == PowerRecovery || TypeShownOnEveryDoor(type)
        || Between(type, BatteryFail, BatteryRestored);
}

bool TypeShownOnEveryDoor(int type)
{
    return type == PowerReset || Between(type, ClearTransactionsViaPanel, MasterRapbEnabled);
}

} // namespace eventlog
