#pragma once
// The ACTION column of the activity log, oldest first, trimmed.
#include "platform/ads/Connection.h"
#include "platform/ads/Table.h"

#include <QStringList>

inline QStringList LoggedActions(ads::TAdsConnection& connection)
{
    QStringList actions;
    ads::TAdsTable log(connection, "ACTV_LOG");
    log.Open();
    for (log.First(); !log.Eof(); log.Next())
        actions << log.FieldByName("ACTION").AsString().trimmed();
    return actions;
}
