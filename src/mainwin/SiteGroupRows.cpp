/*
 * Each distinct location text gets a number from locations_, and byLocation_ grows to that number,
 * so the rows of one location gather in one vector in table order.
 */
#include "mainwin/SiteGroupRows.h"

SiteGroupRows::SiteGroupRows(ads::TAdsTable& table, bool withGroupFields)
{
    // The filter stays cleared after the walk, and the table is left at Eof.
    table.SetFilter(QString());
    ads::TAdsField& location = table.FieldByName("LOCATION");
    ads::TAdsField& group = table.FieldByName("GROUP_ID");
    ads::TAdsField* number = withGroupFields ? &table.FieldByName("GRP_NODE") : nullptr;
    ads::TAdsField* connected = withGroupFields ? &table.FieldByName("CONNECTED") : nullptr;
    for (table.First(); !table.Eof(); table.Next()) {
        const int place = locations_.Id(location.AsString());
        if (place >= int(byLocation_.size()))
            byLocation_.resize(size_t(place) + 1);
        Row row { group.AsString().trimmed() };
        if (withGroupFields) {
            row.number = static_cast<int>(number->AsInteger());
            row.connected = connected->AsBool();
        }
        byLocation_[size_t(place)].push_back(std::move(row));
    }
}

const std::vector<SiteGroupRows::Row>& SiteGroupRows::Of(const QString& location) const
{
    // An unknown location gets this shared empty list and adds no entry.
    static const std::vector<Row> none;
    const int place = locations_.Find(location);
    return place < 0 ? none : byLocation_[size_t(place)];
}
