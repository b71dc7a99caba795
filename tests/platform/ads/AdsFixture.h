#pragma once
// The data layer's tests run on both backends: a database in a temporary folder (Local) and a
// database of the test's own PostgreSQL server (Remote). Suites derive from AdsDatabaseTest (a
// place for databases) or AdsFixture (a connected database with a small location-scoped table
// defined in its dictionary) and are instantiated with ADS_ON_BOTH_BACKENDS(Suite).
#include "platform/ads/Connection.h"
#include "platform/ads/Dictionary.h"
#include "platform/ads/Table.h"
#include "support/PgServer.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

// Points a connection at a database named by AdsDatabaseTest::Target.
inline void AttachTarget(ads::TAdsConnection& connection, const QString& target)
{
    if (target.startsWith("remote:")) {
        connection.SetServerType(ads::TAdsServerType::Remote);
        connection.SetServerConnection(target.mid(7));
    } else {
        connection.SetConnectPath(target.mid(6));
    }
}

class AdsDatabaseTest : public ::testing::TestWithParam<ads::TAdsServerType> {
protected:
    void SetUp() override
    {
        if (Remote()) {
            PgServer& server = PgServer::Instance();
            if (!server.Available())
                GTEST_SKIP() << "Remote backend skipped: " << server.Reason().toStdString();
            serverDatabase = server.NewDatabase();
        }
    }

    bool Remote() const { return GetParam() == ads::TAdsServerType::Remote; }

    // Points a connection at the test's database.
    void Attach(ads::TAdsConnection& connection) const
    {
        if (Remote()) {
            connection.SetServerType(ads::TAdsServerType::Remote);
            connection.SetServerConnection(serverDatabase);
        } else {
            connection.SetConnectPath(folder.path());
        }
    }

    // The same, as text another process can use (see AttachTarget).
    QString Target() const { return Remote() ? "remote:" + serverDatabase : "local:" + folder.path(); }
    TempFolder folder;
    QString serverDatabase;
};

class AdsFixture : public AdsDatabaseTest {
protected:
    void SetUp() override
    {
        AdsDatabaseTest::SetUp();
        if (IsSkipped())
            return;
        Attach(connection);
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

    ads::TAdsConnection connection;
};

inline std::string AdsBackendName(const ::testing::TestParamInfo<ads::TAdsServerType>& info)
{
    return info.param == ads::TAdsServerType::Remote ? "Remote" : "Local";
}

#define ADS_ON_BOTH_BACKENDS(Suite)                                                                                    \
    INSTANTIATE_TEST_SUITE_P(Backends, Suite,                                                                          \
        ::testing::Values(ads::TAdsServerType::Local, ads::TAdsServerType::Remote), AdsBackendName)
