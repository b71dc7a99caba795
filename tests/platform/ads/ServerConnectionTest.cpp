// What only a Remote connection meets: a server that cannot be reached, a database or role it
// refuses, and a session the server ends while the program holds it.
#include "platform/ads/AdsError.h"
#include "platform/ads/Connection.h"
#include "platform/ads/Dictionary.h"
#include "platform/ads/FieldDefs.h"
#include "platform/ads/Statement.h"
#include "platform/ads/Table.h"
#include "support/PgServer.h"

#include <gtest/gtest.h>

using namespace ads;

namespace {

PgServer& Server() { return PgServer::Instance(); }

} // namespace

TEST(ServerConnectionTest, RefusedConnectsRaiseTheLayersErrorWithTheServersMessage)
{
    if (!PgServer::Instance().Available())
        GTEST_SKIP() << "Remote backend skipped: " << PgServer::Instance().Reason().toStdString();
    const struct {
        const char* name;
        QString server;
        const char* message;
    } cases[] = {
        { "no server on the port", Server().ClosedPort(), "Connection refused" },
        { "no such database", Server().MissingDatabase(), "database \"nosuchdatabase\" does not exist" },
        { "refused role", QString("host=127.0.0.1 port=%1 dbname=postgres user=nobodyhere").arg(Server().Port()),
            "role \"nobodyhere\" does not exist" },
        { "no server named", QString(), "No database server is set" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TAdsConnection connection;
        connection.SetServerType(TAdsServerType::Remote);
        connection.SetServerConnection(c.server);
        try {
            connection.Connect();
            ADD_FAILURE() << "connected";
        } catch (const EAdsDatabaseError& e) {
            EXPECT_TRUE(e.Message().contains(c.message)) << e.what();
        }
        EXPECT_FALSE(connection.IsConnected());
    }
}

TEST(ServerConnectionTest, ASessionEndedByTheServerRaisesOnTheNextStatementAndIsNoLongerAlive)
{
    if (!PgServer::Instance().Available())
        GTEST_SKIP() << "Remote backend skipped: " << PgServer::Instance().Reason().toStdString();
    const QString database = Server().NewDatabase();
    TAdsConnection victim, other;
    for (TAdsConnection* connection : { &victim, &other }) {
        connection->SetServerType(TAdsServerType::Remote);
        connection->SetServerConnection(database);
        connection->Connect();
    }
    ASSERT_TRUE(victim.IsAlive());
    TAdsTableDef keys;
    keys.name = "KEYS1.DBF";
    keys.fields = ParseFieldList("K,Integer");
    victim.Dictionary().DefineTable(keys);
    TAdsTable table(victim, "KEYS1");
    table.Open(); // holds the table's open lock in the session
    qint64 pid = 0;
    {
        Statement query(victim, "SELECT pg_backend_pid()");
        ASSERT_TRUE(query.Step());
        pid = query.Int(0);
    }
    {
        Statement end(other, "SELECT pg_terminate_backend(?)");
        end.BindInt(1, pid);
        ASSERT_TRUE(end.Step());
    }
    try {
        victim.Execute("SELECT 1");
        ADD_FAILURE() << "a statement ran on an ended session";
    } catch (const EAdsDatabaseError& e) {
        EXPECT_EQ(e.Kind(), AdsErrorKind::Engine);
        EXPECT_FALSE(e.Message().isEmpty());
    }
    EXPECT_FALSE(victim.IsAlive()); // what the periodic check treats as a lost database
    EXPECT_TRUE(other.IsAlive());

    // The lock ended with the session: closing the table and the connection raise nothing.
    EXPECT_NO_THROW(table.Close());
    EXPECT_FALSE(table.Active());
    EXPECT_NO_THROW(victim.Disconnect());
    EXPECT_FALSE(victim.IsConnected());
}
