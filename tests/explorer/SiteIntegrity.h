/*
 * Builds one COUNT(*) query per rule, hands each to the caller's count function and keeps a "name:
 * n" line for each nonzero result, so an empty list means every rule held. Only live rows count:
 * each alias, inside and outside every subquery, is tested against __deleted = 0. Names compare
 * case-blind through UPPER on both sides, while node numbers must match exactly.
 */
#pragma once
// The integrity query every change of the site tables must keep: rows that break the site, counted by
// the caller's SQL count on the database.
#include <QString>
#include <QStringList>
#include <functional>

// Rows that break the site: a location, connection group, reader group, reader, access group or
// lockdown default that does not exist, or READERS and RDRCFG out of one to one.
inline QStringList SiteIntegrityFaults(const std::function<int(const QString&)>& count)
{
    QStringList faults;
    // A count of 0 adds nothing; two readers in a missing group give "READERS group: 2".
    const auto check = [&](const QString& what, const QString& sql) {
        if (const int n = count(sql))
            faults << QString("%1: %2").arg(what).arg(n);
    };
    const QString live = "__deleted = 0";
    // same("l.LOCATION", "x.LOCATION") gives UPPER(l.LOCATION) = UPPER(x.LOCATION).
    const auto same = [](const QString& a, const QString& b) { return QString("UPPER(%1) = UPPER(%2)").arg(a, b); };
    // The live rows of each of these tables must name a live location.
    for (const char* table :
        { "GROUPS", "READERS", "GRP_RDR", "USRGROUPS", "USRGRPRDR", "RDRCFG", "VIDEOCOM", "TZONE", "HOLIDAYS", "CARDUS2" })
        check(QString("%1 location").arg(table),
            QString("SELECT COUNT(*) FROM %1 x WHERE x.%2 AND NOT EXISTS (SELECT 1 FROM LOCATIONS l WHERE l.%2 AND %3)")
                .arg(table, live, same("l.LOCATION", "x.LOCATION")));
    // All three placeholders are filled by one arg call, so a member matches a reader only on
    // location, name and node number together.
    const QString reader = "EXISTS (SELECT 1 FROM READERS r WHERE r.%1 AND %2 AND %3 AND r.NODE_ID = x.NODE_ID)";
    const QString readerOf = reader.arg(live, same("r.LOCATION", "x.LOCATION"), same("r.READER_ID", "x.READER_ID"));
    // A reader's group must be a connection group (GRP_NODE 0), while a reader-group member's
    // group must be a reader group (GRP_NODE not 0).
    check("READERS group", QString("SELECT COUNT(*) FROM READERS x WHERE x.%1 AND NOT EXISTS (SELECT 1 FROM GROUPS g "
                                   "WHERE g.%1 AND g.GRP_NODE = 0 AND %2 AND %3)")
                               .arg(live, same("g.LOCATION", "x.LOCATION"), same("g.GROUP_ID", "x.GROUP_ID")));
    check("GRP_RDR group", QString("SELECT COUNT(*) FROM GRP_RDR x WHERE x.%1 AND NOT EXISTS (SELECT 1 FROM GROUPS g "
                                   "WHERE g.%1 AND g.GRP_NODE <> 0 AND %2 AND %3)")
                               .arg(live, same("g.LOCATION", "x.LOCATION"), same("g.GROUP_ID", "x.GROUP_ID")));
    for (const char* table : { "GRP_RDR", "USRGRPRDR", "RDRCFG" })
        check(QString("%1 reader").arg(table),
            QString("SELECT COUNT(*) FROM %1 x WHERE x.%2 AND NOT %3").arg(table, live, readerOf));
    // VIDEOCOM rows match a reader by location and name only, not by node.
    check("VIDEOCOM reader", QString("SELECT COUNT(*) FROM VIDEOCOM x WHERE x.%1 AND NOT EXISTS (SELECT 1 FROM READERS r "
                                     "WHERE r.%1 AND %2 AND %3)")
                                 .arg(live, same("r.LOCATION", "x.LOCATION"), same("r.READER_ID", "x.READER_ID")));
    // Zero RDRCFG rows and two or more are both faults.
    check("READERS without one RDRCFG",
        QString("SELECT COUNT(*) FROM READERS r WHERE r.%1 AND (SELECT COUNT(*) FROM RDRCFG x WHERE x.%1 AND %2 AND "
                "%3 AND x.NODE_ID = r.NODE_ID) <> 1")
            .arg(live, same("r.LOCATION", "x.LOCATION"), same("r.READER_ID", "x.READER_ID")));
    // Only %1 is filled here; the last two are filled at each use, so CARDUS2 compares its own
    // USRGRP_ID column with the group name.
    const QString accessGroup = QString("EXISTS (SELECT 1 FROM USRGROUPS a WHERE a.%1 AND %2 AND %3)").arg(live);
    check("USRGRPRDR group", QString("SELECT COUNT(*) FROM USRGRPRDR x WHERE x.%1 AND NOT ").arg(live)
            + accessGroup.arg(same("a.LOCATION", "x.LOCATION"), same("a.GROUP_ID", "x.GROUP_ID")));
    check("CARDUS2 group", QString("SELECT COUNT(*) FROM CARDUS2 x WHERE x.%1 AND NOT ").arg(live)
            + accessGroup.arg(same("a.LOCATION", "x.LOCATION"), same("a.GROUP_ID", "x.USRGRP_ID")));
    // A blank or null default lockdown group passes; any other must name a live reader group of
    // the same location.
    check("DEF_LD_GRP", QString("SELECT COUNT(*) FROM LOCATIONS x WHERE x.%1 AND TRIM(COALESCE(x.DEF_LD_GRP, '')) <> '' "
                                "AND NOT EXISTS (SELECT 1 FROM GROUPS g WHERE g.%1 AND g.GRP_NODE <> 0 AND %2 AND %3)")
                            .arg(live, same("g.LOCATION", "x.LOCATION"), same("g.GROUP_ID", "x.DEF_LD_GRP")));
    return faults;
}
