#pragma once
// Two locations with readers, access groups and card holders for the download list and the answer
// tables, and the rows an SQL join says the download list of a location must hold.
//
// "Main": readers Door (node 1) and Gate (node 2) on the link "Link A" (handle 3), Dock (node 5) on
// "Link B" (handle 4). Access group rows: Staff opens Door (zone 2), Gate (zone 0) and the deleted
// reader Gone (zone 3); STAFF, the same name in capitals, opens Dock (zone 4); Guests opens Dock
// (zone 5). Card holders: 100 Staff, 101 STAFF, 0 Staff, 102 Guests, 103 of a group without readers,
// 104 Staff stored under "MAIN". "Annex" has its own Door (node 1, handle 7) opened to Staff (zone 6)
// and holder 200.
#include "platform/ads/Connection.h"
#include "platform/ads/Query.h"
#include "platform/ads/Table.h"

#include <QStringList>
#include <algorithm>

namespace downloadsites {

inline void AddRow(
    ads::TAdsConnection& db, const QString& table, const QList<std::pair<const char*, QVariant>>& values)
{
    ads::TAdsTable t(db, table);
    t.Open();
    t.Append();
    for (const auto& [field, value] : values)
        t.FieldByName(field).SetValue(value);
    t.Post();
}

inline void AddReader(ads::TAdsConnection& db, const QString& location, const QString& name, int node,
    const QString& link, int handle)
{
    AddRow(db, "READERS.DBF",
        { { "LOCATION", location }, { "READER_ID", name }, { "NODE_ID", node }, { "GROUP_ID", link },
            { "COM_HANDEL", handle }, { "COMM_OK", true } });
}

inline void AddAccess(ads::TAdsConnection& db, const QString& location, const QString& group,
    const QString& reader, int node, int zone)
{
    AddRow(db, "USRGRPRDR.DBF",
        { { "LOCATION", location }, { "GROUP_ID", group }, { "READER_ID", reader }, { "NODE_ID", node },
            { "TIME_ZONE", zone } });
}

inline void AddHolder(ads::TAdsConnection& db, const QString& location, qint64 card, const QString& group)
{
    AddRow(db, "CARDUS2.DBF", { { "LOCATION", location }, { "USERNUM", card }, { "USRGRP_ID", group } });
}

inline void AddLocation(ads::TAdsConnection& db, const QString& location, const QString& sendState = {})
{
    AddRow(db, "LOCATIONS.DBF", { { "LOCATION", location }, { "SENDCOK", sendState } });
}

inline void Fill(ads::TAdsConnection& db)
{
    AddLocation(db, "Main");
    AddLocation(db, "Annex");
    AddReader(db, "Main", "Door", 1, "Link A", 3);
    AddReader(db, "Main", "Gate", 2, "Link A", 3);
    AddReader(db, "Main", "Dock", 5, "Link B", 4);
    AddReader(db, "Annex", "Door", 1, "Link A", 7);
    AddAccess(db, "Main", "Staff", "Door", 1, 2);
    AddAccess(db, "Main", "Staff", "Gate", 2, 0);
    AddAccess(db, "Main", "Staff", "Gone", 3, 3);
    AddAccess(db, "Main", "STAFF", "Dock", 5, 4);
    AddAccess(db, "Main", "Guests", "Dock", 5, 5);
    AddAccess(db, "Annex", "Staff", "Door", 1, 6);
    AddHolder(db, "Main", 100, "Staff");
    AddHolder(db, "Main", 101, "STAFF");
    AddHolder(db, "Main", 0, "Staff");
    AddHolder(db, "Main", 102, "Guests");
    AddHolder(db, "Main", 103, "Visitors");
    AddHolder(db, "MAIN", 104, "Staff");
    AddHolder(db, "Annex", 200, "Staff");
}

// "node/card/zone/link/handle" of each row of a query, sorted.
inline QStringList Rows(ads::TAdsQuery& query)
{
    QStringList out;
    query.Open();
    for (query.First(); !query.Eof(); query.Next())
        out << QString("%1/%2/%3/%4/%5")
                   .arg(query.Fields(0).AsInteger())
                   .arg(query.Fields(1).AsInteger())
                   .arg(query.Fields(2).AsInteger())
                   .arg(query.Fields(3).AsString())
                   .arg(query.Fields(4).AsInteger());
    std::sort(out.begin(), out.end());
    return out;
}

// The rows of a download-layout table as its cursors show them (without rows marked deleted).
inline QStringList TableRows(ads::TAdsConnection& db, const QString& sqlTable)
{
    ads::TAdsTable table(db, sqlTable);
    table.Open();
    QStringList out;
    for (table.First(); !table.Eof(); table.Next())
        out << QString("%1/%2/%3/%4/%5")
                   .arg(table.FieldByName("NODE_ID").AsInteger())
                   .arg(table.FieldByName("USERNUM").AsInteger())
                   .arg(table.FieldByName("TIME_ZONE").AsInteger())
                   .arg(table.FieldByName("CONN_GROUP").AsString())
                   .arg(table.FieldByName("COM_HANDEL").AsInteger());
    std::sort(out.begin(), out.end());
    return out;
}

// What the download list of a location must hold: every card holder of the location (case-blind)
// with a card, joined to the access-group rows of exactly its group and to the reader they name.
inline QStringList JoinedRows(ads::TAdsConnection& db, const QString& location)
{
    ads::TAdsQuery query(db,
        "SELECT g.NODE_ID, h.USERNUM, g.TIME_ZONE, r.GROUP_ID, r.COM_HANDEL FROM [CARDUS2.DBF] h "
        "JOIN [USRGRPRDR.DBF] g ON g.GROUP_ID = h.USRGRP_ID COLLATE BINARY AND UPPER(g.LOCATION) = UPPER(?) "
        "JOIN [READERS.DBF] r ON UPPER(r.LOCATION) = UPPER(g.LOCATION) AND UPPER(r.READER_ID) = "
        "UPPER(g.READER_ID) "
        "WHERE UPPER(h.LOCATION) = UPPER(?) AND h.USERNUM <> 0");
    query.SetParams({ location, location });
    return Rows(query);
}

} // namespace downloadsites
