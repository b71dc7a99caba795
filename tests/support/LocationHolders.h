#pragma once
// The card holders of a location as "card:value" of one column, in card order, for comparisons.
#include "data/DataModule.h"
#include "data/LocationFilter.h"

#include "platform/ads/Table.h"

#include <QStringList>

inline QStringList LocationHolders(TDM& dm, const QString& location, const QString& column = "USRGRP_ID")
{
    ads::TAdsTable users(dm.TalvexConnection, "CARDUS2.DBF");
    users.SetIndexName("User");
    users.SetFilter(kLocationFilter, { location });
    users.SetFiltered(true);
    users.Open();
    QStringList out;
    for (users.First(); !users.Eof(); users.Next())
        out << QString("%1:%2").arg(users.FieldByName("USERNUM").AsInteger()).arg(users.FieldByName(column).AsString());
    return out;
}
