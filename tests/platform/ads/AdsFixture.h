#pragma once
// A database in a temporary folder with a small location-scoped table defined in its dictionary.
#include "platform/ads/Connection.h"
#include "platform/ads/Dictionary.h"
#include "platform/ads/Table.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

class AdsFixture : public ::testing::Test {
protected:
    AdsFixture()
    {
        connection.SetConnectPath(folder.path());
        connection.Connect();
        ads::TAdsTableDef readers;
        readers.name = "READERS.DBF";
        readers.fields = ads::ParseFieldList(
            "NODE_ID,Numeric,3,0;READER_ID,Char,20;LOCATION,Char,30;RDR_TYPE,Integer;PC_LOGIN,Logical;"
            "SW_REV,Numeric,6,2;INSTALLED,Date;NOTES,Memo");
        readers.indexes = { { "RDRLR", "LOCATION;READER_ID" }, { "Nodess", "NODE_ID" },
            { "rdrtrndloc", "STR(NODE_ID,3)+UPPER(LOCATION)" } };
        connection.Dictionary().DefineTable(readers);
    }

    // Appends one reader row.
    void AddReader(ads::TAdsTable& table, int node, const QString& reader, const QString& location, int type = 1)
    {
        table.Append();
        table.FieldByName("NODE_ID").SetInteger(node);
        table.FieldByName("READER_ID").SetString(reader);
        table.FieldByName("LOCATION").SetString(location);
        table.FieldByName("RDR_TYPE").SetInteger(type);
        table.Post();
    }

    // The values of one field over a walk of the table from its first row.
    static QStringList Walk(ads::TAdsDataSet& table, const QString& field)
    {
        QStringList values;
        for (table.First(); !table.Eof(); table.Next())
            values << table.FieldByName(field).AsString();
        return values;
    }

    TempFolder folder;
    ads::TAdsConnection connection;
};
