#pragma once
// The program clock's fields: the time-and-date dialog's one-second timer copies the PC clock into them
// and the transaction store dates every event from them. Before the first tick they hold 0; the store
// then fills the date itself.
#include <QtGlobal>

struct TProgramClockFields {
    quint16 ClockYear = 0;
    quint16 ClockMonth = 0;
    quint16 ClockDay = 0;
    quint16 ClockHour = 0;
    quint16 ClockMinute = 0;
    quint16 ClockSecond = 0;
};
