/*
 * Turns a door state report's bytes into the language texts stored as a reader's current mode and
 * physical state. It also classifies those texts back into a door condition, and gives the mode
 * text expected after a real-time event. DoorConditionOf searches stored texts for the strings
 * loaded now, so a match needs both to come from the same language.
 */
#include "services/DoorStateTexts.h"

#include "texts/LangStrings.h"

namespace {

constexpr int FirstDoorStateCode = 7;
constexpr int LastDoorStateCode = 21;
constexpr int DoorStateTextBase = 1193; // the text of code c is string 1193 + c
constexpr int UnknownText = 1215;
constexpr int ValidCardText = 4750;
constexpr int RemoteOpenText = 1206;
constexpr int RemoteOpenButtonText = 2407;
constexpr int FirstLockdownLevelText = 4762;
constexpr int ScheduleDisabledText = 4057;
constexpr int HolidayText = 2270;
constexpr int ForcedOpenText = 1072;
constexpr int HeldOpenText = 1073;
constexpr int OpenText = 4751;
constexpr int ClosedText = 4769;
constexpr int InactiveUnlockedText = 1208;
constexpr int ActiveText = 1207;
constexpr int ScheduleUnlockText = 1213;

constexpr int ValidCardBit = 0x40;

} // namespace

QString DoorStateText(int code)
{
    // Codes map to consecutive strings: code 7 gives string 1200 and code 21 gives 1214, while 6
    // or 22 gives UnknownText.
    return code >= FirstDoorStateCode && code <= LastDoorStateCode ? LoadLangString(DoorStateTextBase + code)
                                                                   : LoadLangString(UnknownText);
}

DoorStateReport ReadDoorStateReport(const std::uint8_t* m)
{
    DoorStateReport report;
    // The name takes at most 20 bytes, indexes 4 to 23, and stops at the first zero; each byte
    // becomes one QChar of that code value. The buffer must reach at least index 32.
    for (int k = 4; k < 24 && m[k] != 0; ++k)
        report.ReaderName += QChar(m[k]);
    const int level = m[31];
    const int presented = m[32];
    // At lockdown levels 1-3 the mode ignores the door state code in m[25] and the schedule and
    // holiday flags.
    if (level >= 1 && level <= 3) {
        report.LockdownLevel = level;
        // A valid card always wins. Any other non-zero presented byte reads as remote open, except
        // at level 3, which keeps the lockdown text; level 2 with nothing presented gives string
        // 4763.
        if (presented & ValidCardBit)
            report.CurrentMode = LoadLangString(ValidCardText);
        else if (presented != 0 && level != 3)
            report.CurrentMode = LoadLangString(RemoteOpenText);
        else
            report.CurrentMode = LoadLangString(FirstLockdownLevelText + level - 1);
    } else {
        // The door state text is the base, and it is replaced when a card or remote open is
        // flagged.
        report.CurrentMode = DoorStateText(m[25]);
        if (presented & ValidCardBit)
            report.CurrentMode = LoadLangString(ValidCardText);
        else if (presented != 0)
            report.CurrentMode = LoadLangString(RemoteOpenText);
        // Both flags append with " - ", so a mode can end up as state, schedule-disabled and
        // holiday text joined.
        if (m[26] != 0)
            report.CurrentMode += " - " + LoadLangString(ScheduleDisabledText);
        if (m[27] != 0)
            report.CurrentMode += " - " + LoadLangString(HolidayText);
    }
    // Without bit 0x80 of m[24], PhysicalState stays empty.
    if (m[24] & 0x80) {
        const int position = m[29];
        // Forced open outranks held open, which outranks open: position 0x83 gives forced open,
        // 0x80 gives open, and 0 gives closed.
        report.PhysicalState = LoadLangString((position & 0x01) ? ForcedOpenText
                : (position & 0x02)                              ? HeldOpenText
                : (position & 0x80)                              ? OpenText
                                                                 : ClosedText);
    }
    return report;
}

int DoorConditionOf(const QString& currentMode, const QString& physicalState)
{
    // The checks are substring matches in priority order, so a forced-open state returns 3
    // whatever the mode says.
    if (physicalState.contains(LoadLangString(ForcedOpenText)))
        return 3;
    if (physicalState.contains(LoadLangString(HeldOpenText)))
        return 2;
    for (int id : { InactiveUnlockedText, ScheduleUnlockText, RemoteOpenButtonText, ValidCardText })
        if (currentMode.contains(LoadLangString(id)))
            return 1;
    return 0;
}

QString ExpectedModeAfterEvent(int eventType)
{
    switch (eventType) {
    case 38:
    case 41:
    case 46:
        return LoadLangString(InactiveUnlockedText);
    case 40:
    case 43:
    case 45:
    case 53:
    case 54:
        return LoadLangString(ActiveText);
    case 48:
    case 49:
    case 50:
    case 51:
    case 52:
        return LoadLangString(ScheduleUnlockText);
    default:
        // Any event type not listed gets an empty text.
        return {};
    }
}
