#pragma once
// The groups of every location (GROUPS or USRGROUPS), read in one walk over the table in its current
// order and kept by location, so the site tree reads each table once rather than once per location.
// A location's rows keep the order its filtered walk would show them in.
#include "data/LocationFilter.h"
#include "platform/ads/Table.h"

#include <QString>
#include <vector>

class SiteGroupRows {
public:
    struct Row {
        QString group; // GROUP_ID, trimmed
        int number = 0; // GRP_NODE (GROUPS only)
        bool connected = false; // CONNECTED (GROUPS only)
    };

    // Walks the whole table, its filter cleared; withGroupFields reads GRP_NODE and CONNECTED.
    SiteGroupRows(ads::TAdsTable& table, bool withGroupFields);

    // The rows whose LOCATION matches as the location filter matches (the case-blind rule).
    const std::vector<Row>& Of(const QString& location) const;

private:
    CaseBlindNames locations_;
    std::vector<std::vector<Row>> byLocation_; // by the location's number
};
