#pragma once
// A location row with its fixed IN and OUT reader groups (nodes 224 and 225); the password is stored
// scrambled, further location columns as given.
#include "data/DefaultRows.h"
#include "data/OldLayout.h"

inline void AppendLocationWithFixedGroups(
    ads::TAdsConnection& db, const QString& location, const QString& password, QVariantMap columns)
{
    columns.insert("LOCATION", location);
    columns.insert("PASSWORD", ScrambledLocationPassword(password));
    AppendRow(db, "LOCATIONS.DBF", columns);
    for (const char* fixed : { "IN Readers", "OUT Readers" })
        AppendRow(db, "GROUPS.DBF",
            { { "GROUP_ID", fixed }, { "LOCATION", location }, { "GRP_NODE", fixed[0] == 'I' ? 224 : 225 } });
}
