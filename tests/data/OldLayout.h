#pragma once
// A database as an installation of an older version left it: readers without GROUP_ID and with 2-byte
// model and number fields, groups without CONNECTED, locations without the lockdown and cloud columns,
// card holders, access groups and transactions without INCLOUD, "Card Issuer" with full admin rights.
// North Gate has an "All Readers" group; Annex has none.
#include "platform/ads/Connection.h"
#include "platform/ads/Schema.h"
#include "platform/ads/Table.h"

#include <QVariantMap>

inline void AppendRow(ads::TAdsConnection& db, const QString& table, const QVariantMap& values)
{
    ads::TAdsTable t(db, table);
    t.Open();
    t.Append();
    for (auto it = values.begin(); it != values.end(); ++it)
        t.FieldByName(it.key()).SetValue(it.value());
    t.Post();
}

inline void BuildOldLayout(ads::TAdsConnection& db)
{
    auto Append = [&db](const QString& table, const QVariantMap& values) { AppendRow(db, table, values); };

    ads::CreateTable(db, "LOCATIONS.DBF",
        "LOCATION,Char,30;MODEM_PHON,Char,30;COM_PORT,Numeric,2,0;BAUDRATE,Numeric,6,0;GATEWAY,Logical;"
        "CON_TYPE,Numeric,2,0;TCP_ADDR,Char,30;TCP_PORT,Char,10;CONNECTED,Logical;TIMESTAMP1,Numeric,10,0;"
        "SENDCOK,Char,10;DL_STRT,Date;DL_END,Date;DL_MODE,Integer;SIGNATURE1,Numeric,10,0");
    ads::CreateTable(db, "GROUPS.DBF", "GROUP_ID,Char,30;LOCATION,Char,30;GRP_NODE,Numeric,5,0");
    ads::CreateTable(db, "READERS.DBF",
        "NODE_ID,Numeric,5,0;READER_ID,Char,20;LOCATION,Char,30;RDR_TYPE,Numeric,2,0;RDR_NUM,Numeric,2,0");
    ads::CreateTable(db, "USRGROUPS.DBF", "GROUP_ID,Char,20;LOCATION,Char,30;TIME_ZONE,Numeric,5,0");
    ads::CreateTable(db, "CARDUS2.DBF", "USERNUM,Numeric,10,0;LASTNAME,Char,20;LOCATION,Char,30");
    ads::CreateTable(db, "QVTRANS.DBF", "NODE_ID,Numeric,3,0;LOCATION,Char,30;HOUR,Numeric,2,0");
    ads::CreateTable(db, "OPGRPPRIV.DBF",
        "OP_GRP,Char,50;TRANS_PRIV,Numeric,5,0;USER_PRIV,Numeric,5,0;EXP_PRIV,Numeric,5,0;"
        "ADMIN_PRIV,Numeric,5,0;MISC_PRIV,Numeric,5,0");
    ads::EnsureTable(db, "DOWNLOAD.DBF");

    Append("LOCATIONS.DBF",
        { { "LOCATION", "North Gate" }, { "MODEM_PHON", "555-0101" }, { "COM_PORT", 3 }, { "BAUDRATE", 9600 },
            { "GATEWAY", true }, { "CON_TYPE", 2 }, { "TCP_ADDR", "10.0.0.7" }, { "TCP_PORT", "10002" } });
    Append("LOCATIONS.DBF", { { "LOCATION", "Annex" }, { "CON_TYPE", 1 } });
    Append("GROUPS.DBF", { { "GROUP_ID", "All Readers" }, { "LOCATION", "North Gate" }, { "GRP_NODE", 0 } });
    Append("GROUPS.DBF", { { "GROUP_ID", "Lobby" }, { "LOCATION", "North Gate" }, { "GRP_NODE", 3 } });
    // Annex has no "All Readers" group: it gets no connection group.
    Append("GROUPS.DBF", { { "GROUP_ID", "Dock" }, { "LOCATION", "Annex" }, { "GRP_NODE", 4 } });
    Append("READERS.DBF",
        { { "NODE_ID", 1 }, { "READER_ID", "Front" }, { "LOCATION", "North Gate" }, { "RDR_TYPE", 42 },
            { "RDR_NUM", 7 } });
    Append("READERS.DBF",
        { { "NODE_ID", 2 }, { "READER_ID", "Back" }, { "LOCATION", "Annex" }, { "RDR_TYPE", 12 },
            { "RDR_NUM", 99 } });
    Append("USRGROUPS.DBF", { { "GROUP_ID", "Staff" }, { "LOCATION", "North Gate" }, { "TIME_ZONE", 2 } });
    Append("CARDUS2.DBF", { { "USERNUM", 1001 }, { "LASTNAME", "Lee" }, { "LOCATION", "North Gate" } });
    Append("QVTRANS.DBF", { { "NODE_ID", 1 }, { "LOCATION", "North Gate" }, { "HOUR", 9 } });
    Append("OPGRPPRIV.DBF", { { "OP_GRP", "Administrators" }, { "ADMIN_PRIV", 0 } });
    Append("OPGRPPRIV.DBF", { { "OP_GRP", "Card Issuer" }, { "ADMIN_PRIV", 0 }, { "TRANS_PRIV", 1 } });
}
