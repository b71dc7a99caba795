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

// Short name for the shared PgServer instance, which every test here asks for ports, fresh
// databases and psql runs.
PgServer& Server() { return PgServer::Instance(); }

} // namespace

TEST(ServerConnectionTest, RefusedConnectsRaiseTheLayersErrorWithTheServersMessage)
{
    // A machine without a PostgreSQL server skips these tests instead of failing them, and
    // Reason() says why.
    if (!PgServer::Instance().Available())
        GTEST_SKIP() << "Remote backend skipped: " << PgServer::Instance().Reason().toStdString();
    // Each case pairs a connection string with a piece of text that the raised error's message
    // must contain. It is matched with contains, so the server can word the rest of the message
    // freely.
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
            // Connect must throw EAdsDatabaseError. An exception of any other type escapes the
            // catch, and gtest reports it as an error in the test.
            connection.Connect();
            ADD_FAILURE() << "connected";
        } catch (const EAdsDatabaseError& e) {
            EXPECT_TRUE(e.Message().contains(c.message)) << e.what();
        }
        // Whatever the cause, a refused Connect must leave the connection reporting itself as not
        // connected.
        EXPECT_FALSE(connection.IsConnected());
    }
}

TEST(ServerConnectionTest, ASessionEndedByTheServerRaisesOnTheNextStatementAndIsNoLongerAlive)
{
    if (!PgServer::Instance().Available())
        GTEST_SKIP() << "Remote backend skipped: " << PgServer::Instance().Reason().toStdString();
    // Both connections use one new database: victim is the session that gets ended, and other ends
    // it and must outlive it.
    const QString database = Server().NewDatabase();
    TAdsConnection victim, other;
    for (TAdsConnection* connection : { &victim, &other }) {
        connection->SetServerType(TAdsServerType::Remote);
        connection->SetServerConnection(database);
        connection->Connect();
    }
    // Checked first so that the later false result can only come from the termination.
    ASSERT_TRUE(victim.IsAlive());
    TAdsTableDef keys;
    keys.name = "KEYS1.DBF";
    keys.fields = ParseFieldList("K,Integer");
    // Defining and opening a table gives the victim session state that the server has to drop
    // along with the session.
    victim.Dictionary().DefineTable(keys);
    TAdsTable table(victim, "KEYS1");
    table.Open(); // holds the table's open lock in the session
    qint64 pid = 0;
    {
        // pg_backend_pid returns the server process serving the victim's session; the other
        // connection needs it to end that session.
        Statement query(victim, "SELECT pg_backend_pid()");
        ASSERT_TRUE(query.Step());
        pid = query.Int(0);
    }
    {
        // pg_terminate_backend, run from the other connection, ends the victim's server process.
        // Step returning true means the call produced its row.
        Statement end(other, "SELECT pg_terminate_backend(?)");
        end.BindInt(1, pid);
        ASSERT_TRUE(end.Step());
    }
    try {
        // The first statement after the termination must fail with an Engine error that carries
        // the server's text, not an empty message.
        victim.Execute("SELECT 1");
        ADD_FAILURE() << "a statement ran on an ended session";
    } catch (const EAdsDatabaseError& e) {
        EXPECT_EQ(e.Kind(), AdsErrorKind::Engine);
        EXPECT_FALSE(e.Message().isEmpty());
    }
    EXPECT_FALSE(victim.IsAlive()); // what the periodic check treats as a lost database
    // Only the ended session is lost; a second connection to the same database keeps working.
    EXPECT_TRUE(other.IsAlive());

    // The lock ended with the session: closing the table and the connection raise nothing.
    EXPECT_NO_THROW(table.Close());
    EXPECT_FALSE(table.Active());
    EXPECT_NO_THROW(victim.Disconnect());
    EXPECT_FALSE(victim.IsConnected());
}

namespace {

// Every object of the database's catalogue with the transaction that last wrote it: an object made,
// dropped or replaced changes the listing.
constexpr const char* kCatalogue
    = "SELECT 'class', oid, xmin, relname FROM pg_class UNION ALL SELECT 'proc', oid, xmin, proname FROM pg_proc"
      " UNION ALL SELECT 'type', oid, xmin, typname FROM pg_type"
      " UNION ALL SELECT 'collation', oid, xmin, collname FROM pg_collation"
      " UNION ALL SELECT 'namespace', oid, xmin, nspname FROM pg_namespace ORDER BY 1, 2";

} // namespace

TEST(ServerConnectionTest, AnotherProgramsDatabaseIsRefusedBeforeAnythingInItChanges)
{
    if (!PgServer::Instance().Available())
        GTEST_SKIP() << "Remote backend skipped: " << PgServer::Instance().Reason().toStdString();
    // Each program leaves in its database objects that the layer did not make: ordinary tables, a
    // domain and a function with names like the layer's own, a lone function, or a separate
    // schema. Connect must refuse every one of these.
    const struct {
        const char* name;
        const char* objects;
    } programs[] = {
        { "tables and a function of the layer's name",
            "CREATE TABLE customers(id integer PRIMARY KEY, name text); INSERT INTO customers VALUES (1, 'Ann');"
            "CREATE DOMAIN ads_memo AS text;"
            "CREATE FUNCTION str(v double precision, w integer, d integer) RETURNS text LANGUAGE sql"
            " AS $$SELECT 'theirs'$$" },
        { "only a function", "CREATE FUNCTION padr(v text, w integer) RETURNS text LANGUAGE sql AS $$SELECT v$$" },
        { "tables in a schema of its own", "CREATE SCHEMA shop; CREATE TABLE shop.orders(id integer)" },
    };
    for (const auto& program : programs) {
        SCOPED_TRACE(program.name);
        const QString database = Server().NewDatabase();
        Server().Psql(database, program.objects);
        // Taken before Connect. Any object the layer creates, drops or rewrites changes an oid or
        // an xmin in this listing.
        const QString before = Server().Psql(database, kCatalogue);
        TAdsConnection connection;
        connection.SetServerType(TAdsServerType::Remote);
        connection.SetServerConnection(database);
        try {
            connection.Connect();
            ADD_FAILURE() << "connected";
        } catch (const EAdsDatabaseError& e) {
            EXPECT_EQ(e.Kind(), AdsErrorKind::ForeignDatabase) << e.what();
        }
        EXPECT_FALSE(connection.IsConnected());
        // An unchanged listing proves the refusal came before the layer created or altered
        // anything in the other program's database.
        EXPECT_EQ(Server().Psql(database, kCatalogue), before);
    }
}

TEST(ServerConnectionTest, TheLayersTypesAndFunctionsLiveInTheirOwnSchema)
{
    if (!PgServer::Instance().Available())
        GTEST_SKIP() << "Remote backend skipped: " << PgServer::Instance().Reason().toStdString();
    const QString database = Server().NewDatabase();
    // The first connect to the new database installs the layer's objects, and the second must find
    // them and use them without building them again.
    for (int start = 0; start < 2; ++start) { // made by the first, used as it is by the next
        TAdsConnection connection;
        connection.SetServerType(TAdsServerType::Remote);
        connection.SetServerConnection(database);
        connection.Connect();
        Statement str(connection, "SELECT STR(7, 3, 0), PADR('ab', 4, '.')");
        ASSERT_TRUE(str.Step());
        // STR(7, 3, 0) right-aligns 7 in a width of 3 with no decimals, giving "  7". PADR pads
        // 'ab' with '.' to a width of 4, giving "ab..".
        EXPECT_EQ(str.Value(0).toString(), "  7");
        EXPECT_EQ(str.Value(1).toString(), "ab..");
    }
    // The database's own schema holds the layer's tables and nothing else of it.
    EXPECT_EQ(Server().Psql(database,
                  "SELECT (SELECT count(*) FROM pg_proc WHERE pronamespace = 'public'::regnamespace)"
                  " + (SELECT count(*) FROM pg_type WHERE typnamespace = 'public'::regnamespace AND typtype <> 'c'"
                  "    AND typcategory <> 'A')"
                  " + (SELECT count(*) FROM pg_collation WHERE collnamespace = 'public'::regnamespace)")
                  .trimmed(),
        "0");
    // The public count checked above skips composite and array types, because PostgreSQL makes one
    // of each for every table. The layer's schema must hold exactly nine functions, so adding a
    // function to the layer or removing one means changing this number.
    EXPECT_EQ(Server().Psql(database, "SELECT count(*) FROM pg_proc WHERE pronamespace = 'ads_layer'::regnamespace")
                  .trimmed(),
        "9");
}
