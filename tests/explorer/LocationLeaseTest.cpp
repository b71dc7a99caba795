// The lease of a location on one database shared by several running programs, each with its own
// connection, on both backends.
#include "explorer/LocationLease.h"

#include "data/DataModuleFixture.h"
#include "platform/ads/Query.h"
#include "platform/ads/Table.h"
#include "platform/vcl/Clock.h"
#include "support/PgServer.h"

#include <QDateTime>

namespace {

// The apostrophe must come through intact in every statement the lease runs.
constexpr char Location[] = "O'Brien's";

// One database holds two locations, Location and Annex. dm and other are two connections to it,
// each standing for a separately running program.
class LocationLeaseTest : public ::testing::TestWithParam<ads::TAdsServerType> {
protected:
    void SetUp() override
    {
        QString server;
        if (Remote()) {
            if (!PgServer::Instance().Available())
                GTEST_SKIP() << "Remote backend skipped: " << PgServer::Instance().Reason().toStdString();
            server = PgServer::Instance().NewDatabase();
        }
        dm = OpenDataModule(folder.path(), server);
        ads::TAdsTable locations(dm->TalvexConnection, "LOCATIONS.DBF");
        locations.Open();
        for (const char* name : { Location, "Annex" }) {
            locations.Append();
            locations.FieldByName("LOCATION").SetString(name);
            locations.Post();
        }
        // The second connection reaches the same database, remotely through the same server string
        // or locally through the same folder.
        if (Remote()) {
            other.SetServerType(ads::TAdsServerType::Remote);
            other.SetServerConnection(server);
        } else {
            other.SetConnectPath(folder.path());
        }
        other.SetUsername(ads::kAdministratorUser);
        other.Connect();
    }

    bool Remote() const { return GetParam() == ads::TAdsServerType::Remote; }

    TLocationHolder Row(const QString& location)
    {
        // A lease with empty user and workstation only reads the row; value_or gives a default
        // holder when Holder finds nothing.
        return TLocationLease(other, {}, {}).Holder(location).value_or(TLocationHolder());
    }

    // The holder stopped renewing seconds ago: its heartbeat is that much older.
    void Age(const QString& location, qint64 seconds)
    {
        // Heartbeats are seconds, so subtracting makes the holder look silent for that long; the
        // location is compared case-insensitively and passed as a bound parameter.
        ads::TAdsQuery age(other, "UPDATE [LOCATIONS.DBF] SET CONNECT_HB = CONNECT_HB - ? WHERE UPPER(LOCATION) = UPPER(?)");
        age.SetParams({ seconds, location });
        age.ExecSQL();
    }

    // Only the workstations' clock; the heartbeat test moves it to show the server's time is used.
    vcl::TestClock clock;
    TempFolder folder;
    std::unique_ptr<TDM> dm;
    ads::TAdsConnection other;
};

std::string BackendName(const ::testing::TestParamInfo<ads::TAdsServerType>& info)
{
    return info.param == ads::TAdsServerType::Remote ? "Remote" : "Local";
}

} // namespace

TEST_P(LocationLeaseTest, OnlyOneProgramHoldsALocationUntilItsLeaseGoesStale)
{
    TLocationLease a(dm->TalvexConnection, "ADSSYS", "WS-A");
    TLocationLease b(other, "ADSSYS", "WS-B"); // the same operator on another workstation

    ASSERT_TRUE(a.Claim(Location));
    EXPECT_FALSE(b.Claim(Location));
    EXPECT_FALSE(b.Release(Location));
    EXPECT_FALSE(b.Renew(Location));
    EXPECT_FALSE(b.ClearStale(Location));
    TLocationHolder row = Row(Location);
    EXPECT_TRUE(row.Connected);
    EXPECT_EQ(row.User, "ADSSYS");
    EXPECT_EQ(row.Workstation, "WS-A");
    EXPECT_TRUE(a.HeldHere(row));
    EXPECT_TRUE(b.HeldElsewhere(row));
    EXPECT_EQ(a.HeldLocations(), QStringList { Location });
    EXPECT_TRUE(b.HeldLocations().isEmpty());

    // Renewed within the limit, the lease stays A's.
    Age(Location, TLocationLease::StaleSeconds - 5);
    ASSERT_TRUE(a.Renew(Location));
    Age(Location, TLocationLease::StaleSeconds - 5);
    EXPECT_FALSE(b.Claim(Location));
    EXPECT_FALSE(b.ClearStale(Location));

    // A stops renewing: B may take the location over, and A cannot take it back or free it.
    Age(Location, 10);
    EXPECT_FALSE(b.HeldElsewhere(Row(Location)));
    ASSERT_TRUE(b.Claim(Location));
    EXPECT_FALSE(a.Renew(Location));
    EXPECT_FALSE(a.Release(Location));
    EXPECT_EQ(Row(Location).Workstation, "WS-B");

    EXPECT_TRUE(b.Release(Location));
    row = Row(Location);
    EXPECT_FALSE(row.Connected);
    EXPECT_TRUE(row.User.isEmpty());
    // Release clears the row, so the former holder may claim again; Annex is never touched.
    EXPECT_TRUE(a.Claim(Location));
    EXPECT_FALSE(Row("Annex").Connected);
}

TEST_P(LocationLeaseTest, TwoProgramsOfOneUserOnOneHostAreTwoHolders)
{
    const QString first = TLocationLease::NewProgramHolder();
    const QString second = TLocationLease::NewProgramHolder();
    EXPECT_NE(first, second);
    // Both holders share the part before " #" and differ only after it.
    EXPECT_EQ(first.section(" #", 0, 0), second.section(" #", 0, 0)); // user@host
    EXPECT_LE(first.size(), 60);
    TLocationLease one(dm->TalvexConnection, "ADSSYS", first);
    TLocationLease two(other, "ADSSYS", second);

    ASSERT_TRUE(one.Claim(Location));
    const TLocationHolder row = Row(Location);
    EXPECT_EQ(row.Workstation, first);
    EXPECT_FALSE(two.HeldHere(row));
    EXPECT_TRUE(two.HeldElsewhere(row));
    EXPECT_FALSE(two.Claim(Location));
    EXPECT_FALSE(two.Release(Location));
    EXPECT_FALSE(two.ClearStale(Location));
    EXPECT_TRUE(two.HeldLocations().isEmpty());
    EXPECT_TRUE(Row(Location).Connected);

    // Only once the first program stops renewing.
    Age(Location, TLocationLease::StaleSeconds + 10);
    EXPECT_TRUE(two.ClearStale(Location));
    EXPECT_TRUE(two.Claim(Location));
}

TEST_P(LocationLeaseTest, HeartbeatsGoByTheDatabasesClockNotTheWorkstations)
{
    if (!Remote())
        GTEST_SKIP() << "a Local database's engine runs on the programs' own host, with its clock";
    TLocationLease a(dm->TalvexConnection, "ADSSYS", "WS-A");
    TLocationLease b(other, "ADSSYS", "WS-B");
    ASSERT_TRUE(a.Claim(Location));
    // Written by the server's clock, whatever the workstation's says.
    EXPECT_NEAR(double(Row(Location).Heartbeat), double(QDateTime::currentSecsSinceEpoch()), 30.0);

    // The workstations' clock moves 90 seconds on, twice; the server's does not.
    for (int turn = 0; turn < 2; ++turn) {
        // Two 90-second jumps of the workstation clock, with A renewing after each, must not make
        // the row look stale to B.
        clock.Advance(90 * 1000);
        const TLocationHolder row = Row(Location);
        EXPECT_FALSE(b.Stale(row));
        EXPECT_TRUE(b.HeldElsewhere(row));
        EXPECT_FALSE(b.Claim(Location));
        EXPECT_FALSE(b.ClearStale(Location));
        ASSERT_TRUE(a.Renew(Location));
    }
    EXPECT_EQ(Row(Location).Workstation, "WS-A");
}

TEST_P(LocationLeaseTest, AMarkLeftByTheSameUserBeforeHoldersWereRecordedIsTheirs)
{
    TLocationLease mine(dm->TalvexConnection, "ADSSYS", "WS-A");
    ads::TAdsTable locations(dm->TalvexConnection, "LOCATIONS.DBF");
    locations.Open();
    ASSERT_TRUE(locations.Locate("LOCATION", { "Annex" }));
    // The mark has user and fresh heartbeat but no workstation, the form of a row left before
    // workstations were stored.
    locations.Edit();
    locations.FieldByName("CONNECTED").SetBool(true);
    locations.FieldByName("CONNECT_BY").SetString("ADSSYS");
    locations.FieldByName("CONNECT_HB").SetInteger(mine.NowSeconds());
    locations.Post();

    TLocationLease otherUser(other, "GUARD", "WS-B");
    EXPECT_EQ(mine.HeldLocations(), QStringList { "Annex" });
    EXPECT_FALSE(otherUser.Claim("Annex"));
    EXPECT_TRUE(mine.Claim("Annex"));
    EXPECT_EQ(Row("Annex").Workstation, "WS-A");
    // Claiming a location with no row fails.
    EXPECT_FALSE(mine.Claim("No Such Place"));
}

INSTANTIATE_TEST_SUITE_P(Backends, LocationLeaseTest,
    ::testing::Values(ads::TAdsServerType::Local, ads::TAdsServerType::Remote), BackendName);
