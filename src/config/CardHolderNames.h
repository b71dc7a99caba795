#pragma once
// The names of a location's card holders by card number, for lists of card ranges.
#include <QMap>
#include <QString>

// "FIRSTNAME LASTNAME" (each trimmed) of every card holder of the location whose card lies from first to
// last; empty without a database.
QMap<int, QString> HolderNamesInRange(const QString& location, int first, int last);
