#pragma once
// The card holders of a location in card order, each as "card:field:field...", the fields trimmed.
#include "platform/ads/Connection.h"
#include "platform/ads/Table.h"

#include <QStringList>

inline QStringList HolderRows(ads::TAdsConnection& db, const QString& location, const QStringList& fields)
{
    ads::TAdsTable users(db, "CARDUS2.DBF");
    users.SetIndexName("User");
    users.SetFilter("UPPER(LOCATION)=UPPER(Padr(?,30,' '))", { location });
    users.SetFiltered(true);
    users.Open();
    QStringList out;
    for (users.First(); !users.Eof(); users.Next()) {
        QStringList row { QString::number(users.FieldByName("USERNUM").AsInteger()) };
        for (const QString& field : fields)
            row << users.FieldByName(field).AsString().trimmed();
        out << row.join(':');
    }
    return out;
}
