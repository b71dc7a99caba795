/*
 * Joins the site and card table lists into the one list that both the dictionary setup and the
 * single-table lookup walk.
 */
#include "data/TalvexSchema.h"

#include "platform/ads/Dictionary.h"
#include "platform/ads/TableNames.h"

QList<ads::TAdsTableDef> TalvexTableDefinitions()
{
    return SiteTableDefinitions() + CardTableDefinitions();
}

void DefineTalvexTables(ads::TAdsDictionary& dictionary)
{
    for (const ads::TAdsTableDef& table : TalvexTableDefinitions())
        dictionary.DefineTable(table);
}

std::optional<ads::TAdsTableDef> TalvexTableDefinition(const QString& tableName)
{
    // Both names go through ResolveTableName before the compare, and the first definition that
    // matches is returned.
    const QString sqlName = ads::ResolveTableName(tableName);
    for (const ads::TAdsTableDef& table : TalvexTableDefinitions()) {
        if (ads::ResolveTableName(table.name) == sqlName)
            return table;
    }
    return std::nullopt;
}
