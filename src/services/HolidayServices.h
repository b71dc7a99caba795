#pragma once
// What the main window's Holidays page asks of the hidden holidays form TfrmHolidays, which lives in a
// higher folder and implements this interface: its holiday table, the location and the changed mark
// of the list, the block the send job sends, the start of that job and the Holiday Entry dialog.
#include "comm/HolidayEncodings.h"

#include <QDate>
#include <QString>

namespace ads {
class TAdsTable;
}

// What the Holiday Entry dialog shows and, after OK, what the operator entered.
struct HolidayEntryValues {
    QDate Date;
    QString Description;
    bool Yearly = false;
    bool DescriptionShown = true;
};

class HolidayServices {
public:
    virtual ~HolidayServices() = default;

    // HOLIDAYS.DBF, the table component apllHolidays with its insert and delete rules.
    virtual ads::TAdsTable& HolidayTable() = 0;
    // TfrmHolidays::Location, Modified and HolidayBlock.
    virtual QString& HolidayLocation() = 0;
    virtual bool& HolidaysChanged() = 0;
    virtual HolidaySendBlockBytes& HolidaySendBlock() = 0;
    // Resets the send job and starts its timers; the caller has filled the block, shown the progress
    // bar with progressTotal parts and started the job dialog.
    virtual void StartHolidaySend(int progressTotal) = 0;
    virtual void CloseHolidaysTable() = 0;
    // Shows the Holiday Entry dialog modally; true on OK, with values holding what was entered.
    virtual bool ExecHolidayEntry(HolidayEntryValues& values) = 0;
};
