#pragma once
// The texts a Door State report (101) becomes, in the operator's language, and what they mean for the
// location's door condition and for the check after a real-time event.
#include <QString>
#include <cstdint>

struct DoorStateReport {
    QString ReaderName;     // [4..23], up to the first NUL
    QString CurrentMode;    // READERS.CUR_MODE
    QString PhysicalState;  // READERS.PHYS_STATE; empty when the report carries no door position
    int LockdownLevel = 0;  // [31]: 1-3, or 0 for none
};

DoorStateReport ReadDoorStateReport(const std::uint8_t* message);
// The text of a DoorState code (7-21), "Unknown" for any other.
QString DoorStateText(int code);
// 3 forced open, 2 held open, 1 unlocked, 0 none of these (the first that matches of one reader's row).
int DoorConditionOf(const QString& currentMode, const QString& physicalState);
// The text CUR_MODE should contain after an event of that type; empty when the type is not checked.
QString ExpectedModeAfterEvent(int eventType);
