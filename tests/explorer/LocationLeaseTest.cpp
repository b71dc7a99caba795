// The lease of a location on one database shared by two workstations, each with its own connection.
#include "explorer/LocationLease.h"

#include "data/DataModuleFixture.h"
#include "platform/ads/Table.h"
#include "platform/vcl/Clock.h"

namespace {

constexpr char Location[] = "O'Brien's";

class LocationLeaseTest : public DataModuleFixture {
protected:
    void SetUp() override
    {
        DataModuleFixture::SetUp();
        ads::TAdsTable locations(dm->TalvexConnection, "LOCATIONS.DBF");
        locations.Open();
        for (const char* name : { Location, "Annex" }) {
            locations.Append();
            locations.FieldByName("LOCATION").SetString(name);
            locations.Post();
        }
        other.SetConnectPath(folder.path());
        other.SetUsername(ads::kAdministratorUser);
        other.Connect();
    }

    TLocationHolder Row(const QString& location)
    {
        return TLocationLease(other, {}, {}).Holder(location).value_or(TLocationHolder());
    }

    vcl::TestClock clock;
    ads::TAdsConnection other;
};

} // namespace

TEST_F(LocationLeaseTest, OnlyOneWorkstationHoldsALocationUntilItsLeaseGoesStale)
{
    TLocationLease a(dm->TalvexConnection, "ADSSYS", "WS-A");
    TLocationLease b(other, "ADSSYS", "WS-B"); // the same operator on another workstation

    ASSERT_TRUE(a.Claim(Location));
    EXPECT_FALSE(b.Claim(Location));
    EXPECT_FALSE(b.Release(Location));
    EXPECT_FALSE(b.Renew(Location));
    TLocationHolder row = Row(Location);
    EXPECT_TRUE(row.Connected);
    EXPECT_EQ(row.User, "ADSSYS");
    EXPECT_EQ(row.Workstation, "WS-A");
    EXPECT_TRUE(a.HeldHere(row));
    EXPECT_TRUE(b.HeldElsewhere(row));
    EXPECT_EQ(a.HeldLocations(), QStringList { Location });
    EXPECT_TRUE(b.HeldLocations().isEmpty());

    // Renewed within the limit, the lease stays A's.
    clock.Advance(TLocationLease::StaleSeconds * 1000);
    ASSERT_TRUE(a.Renew(Location));
    clock.Advance(TLocationLease::StaleSeconds * 1000);
    EXPECT_FALSE(b.Claim(Location));

    // A stops renewing: B may take the location over, and A cannot take it back or free it.
    clock.Advance(1000);
    EXPECT_FALSE(b.HeldElsewhere(Row(Location)));
    ASSERT_TRUE(b.Claim(Location));
    EXPECT_FALSE(a.Renew(Location));
    EXPECT_FALSE(a.Release(Location));
    EXPECT_EQ(Row(Location).Workstation, "WS-B");

    EXPECT_TRUE(b.Release(Location));
    row = Row(Location);
    EXPECT_FALSE(row.Connected);
    EXPECT_TRUE(row.User.isEmpty());
    EXPECT_TRUE(a.Claim(Location));
    EXPECT_FALSE(Row("Annex").Connected);
}

TEST_F(LocationLeaseTest, AMarkLeftByTheSameUserBeforeWorkstationsWereRecordedIsTheirs)
{
    ads::TAdsTable locations(dm->TalvexConnection, "LOCATIONS.DBF");
    locations.Open();
    ASSERT_TRUE(locations.Locate("LOCATION", { "Annex" }));
    locations.Edit();
    locations.FieldByName("CONNECTED").SetBool(true);
    locations.FieldByName("CONNECT_BY").SetString("ADSSYS");
    locations.FieldByName("CONNECT_HB").SetInteger(TLocationLease::NowSeconds());
    locations.Post();

    TLocationLease mine(dm->TalvexConnection, "ADSSYS", "WS-A");
    TLocationLease otherUser(other, "GUARD", "WS-B");
    EXPECT_EQ(mine.HeldLocations(), QStringList { "Annex" });
    EXPECT_FALSE(otherUser.Claim("Annex"));
    EXPECT_TRUE(mine.Claim("Annex"));
    EXPECT_EQ(Row("Annex").Workstation, "WS-A");
    EXPECT_FALSE(mine.Claim("No Such Place"));
}
