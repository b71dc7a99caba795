#pragma once
// The texts a transaction row shows besides its stored fields: the calculated fields of the
// transaction tables, also made by the grids from the row's values.
#include <QString>

struct TransactionRowValues {
    int Hour = 0, Minute = 0, Type = 0;
    QString LastName, FirstName, Group, Reader, Location;
};

struct TransactionRowTexts {
    QString Time; // "hh:mm"
    // "First Last" (the page) or "First Last - Group" (the live view); "Visitor " for a visitor; empty
    // for a row without names or an event that names no card holder.
    QString UserName;
    QString UserAndGroup; // "First Last - Group" (the page)
    QString ReaderAndLocation; // "reader/ location", or "reader->Remote / location" for remote events
};

TransactionRowTexts TransactionTexts(const TransactionRowValues& row, bool liveView);

// Each text on its own, from the values it is made of (a grid cell makes only its own).
QString TransactionTimeText(int hour, int minute);
QString TransactionUserName(const TransactionRowValues& row, bool liveView);
QString TransactionUserAndGroup(const TransactionRowValues& row);
QString TransactionReaderAndLocation(const TransactionRowValues& row);

namespace ads {
class TAdsDataSet;
}
// The values of the current row of a transaction table.
TransactionRowValues TransactionRowOf(ads::TAdsDataSet& table);
