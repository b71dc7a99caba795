/*
 * Reads the card holders of one location from Cardus2.dbf, filtered to that location and limited
 * through the "User" index to first..last, and keys each holder's joined first and last name by
 * USERNUM.
 */
#include "config/CardHolderNames.h"

#include "data/DataModule.h"
#include "data/LocationFilter.h"

#include "platform/ads/Table.h"

QMap<int, QString> HolderNamesInRange(const QString& location, int first, int last)
{
    QMap<int, QString> names;
    // Without DM or a connected TalvexConnection the result is an empty map, not an error.
    if (!DM || !DM->TalvexConnection.IsConnected())
        return names;
    ads::TAdsTable holders(DM->TalvexConnection, "Cardus2.dbf");
    holders.Open();
    holders.SetFilter(kLocationFilter, { location });
    holders.SetFiltered(true);
    holders.SetIndexName("User");
    holders.SetRange({ first }, { last });
    for (holders.First(); !holders.Eof(); holders.Next())
        names.insert(holders.FieldByName("USERNUM").AsInteger(),
            holders.FieldByName("FIRSTNAME").AsString().trimmed() + " "
                + holders.FieldByName("LASTNAME").AsString().trimmed());
    holders.Close();
    return names;
}
