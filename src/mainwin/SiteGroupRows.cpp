#include "mainwin/SiteGroupRows.h"

#include "data/LocationFilter.h"

SiteGroupRows::SiteGroupRows(ads::TAdsTable& table, bool withGroupFields)
{
    table.SetFilter(QString());
    ads::TAdsField& location = table.FieldByName("LOCATION");
    ads::TAdsField& group = table.FieldByName("GROUP_ID");
    ads::TAdsField* number = withGroupFields ? &table.FieldByName("GRP_NODE") : nullptr;
    ads::TAdsField* connected = withGroupFields ? &table.FieldByName("CONNECTED") : nullptr;
    QString key;
    for (table.First(); !table.Eof(); table.Next()) {
        key.clear();
        AppendFoldedName(key, location.AsString());
        Row row { group.AsString().trimmed() };
        if (withGroupFields) {
            row.number = static_cast<int>(number->AsInteger());
            row.connected = connected->AsBool();
        }
        byLocation_[key].push_back(std::move(row));
    }
}

const std::vector<SiteGroupRows::Row>& SiteGroupRows::Of(const QString& location) const
{
    static const std::vector<Row> none;
    const auto it = byLocation_.constFind(FoldedName(location));
    return it == byLocation_.constEnd() ? none : *it;
}
