// Two workstations on one server database, each a process of its own with the program's data
// module: the location lease and the card holders one posts and the other sees.
#include "data/DataModule.h"
#include "explorer/LocationLease.h"
#include "platform/ads/Dictionary.h"
#include "platform/ads/Table.h"
#include "support/PgServer.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>
#include <string>

namespace {

constexpr char Location[] = "North Gate";

// A data module whose connections all reach the server database, connected as the administrator.
std::unique_ptr<TDM> DataModuleOn(const QString& database)
{
    auto dm = std::make_unique<TDM>();
    for (ads::TAdsConnection* connection :
        { &dm->AdsDictionary1, &dm->TalvexConnection, &dm->AdsConnectProc, &dm->adsFreeCon }) {
        connection->SetServerType(ads::TAdsServerType::Remote);
        connection->SetServerConnection(database);
    }
    dm->DeliverDictionary();
    dm->TalvexConnection.SetUsername(ads::kAdministratorUser);
    dm->TalvexConnection.Connect();
    return dm;
}

// Waits for the other workstation's next answer (claimed, refused, posted), past the test
// framework's lines; empty when it ended first.
QByteArray ReadAnswer(QProcess& process)
{
    for (;;) {
        while (!process.canReadLine())
            if (!process.waitForReadyRead(60000))
                return {};
        const QByteArray line = process.readLine().trimmed();
        if (line == "claimed" || line == "refused" || line == "posted")
            return line;
    }
}

} // namespace

// Run as the other workstation by the test below: claims the location, then posts two card
// holders when told, and ends when its input ends.
TEST(TwoWorkstationsTest, OtherWorkstation)
{
    const QString database = qEnvironmentVariable("TALVEX_OTHER_WORKSTATION");
    if (database.isEmpty())
        GTEST_SKIP() << "only run as the other workstation of TwoWorkstationsTest";
    std::unique_ptr<TDM> dm = DataModuleOn(database);
    TLocationLease lease(dm->TalvexConnection, ads::kAdministratorUser, "WS-B");
    std::cout << (lease.Claim(Location) ? "claimed" : "refused") << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line != "post")
            continue;
        ads::TAdsTable holders(dm->TalvexConnection, "CARDUS2.DBF");
        holders.Open();
        for (const int number : { 501, 502 }) {
            holders.Append();
            holders.FieldByName("USERNUM").SetInteger(number);
            holders.FieldByName("LASTNAME").SetString(QString("Holder %1").arg(number));
            holders.FieldByName("LOCATION").SetString(Location);
            holders.Post();
        }
        std::cout << "posted" << std::endl;
    }
}

TEST(TwoWorkstationsTest, ALocationHeldByOneIsRefusedToTheOtherAndPostedCardHoldersReachItsNextRefresh)
{
    PgServer& server = PgServer::Instance();
    if (!server.Available())
        GTEST_SKIP() << "no database server: " << server.Reason().toStdString();
    const QString database = server.NewDatabase();
    std::unique_ptr<TDM> dm = DataModuleOn(database);
    {
        ads::TAdsTable locations(dm->TalvexConnection, "LOCATIONS.DBF");
        locations.Open();
        locations.Append();
        locations.FieldByName("LOCATION").SetString(Location);
        locations.Post();
    }
    ads::TAdsTable holders(dm->TalvexConnection, "CARDUS2.DBF");
    holders.SetIndexName("USER");
    holders.Open();
    ASSERT_EQ(holders.RecordCount(), 0);

    QProcess other;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TALVEX_OTHER_WORKSTATION", database);
    other.setProcessEnvironment(environment);
    other.start(QCoreApplication::applicationFilePath(), { "--gtest_filter=TwoWorkstationsTest.OtherWorkstation" });
    ASSERT_TRUE(other.waitForStarted(30000));
    ASSERT_EQ(ReadAnswer(other), "claimed") << other.readAllStandardError().toStdString();

    TLocationLease here(dm->TalvexConnection, ads::kAdministratorUser, "WS-A");
    EXPECT_FALSE(here.Claim(Location));
    const TLocationHolder holder = here.Holder(Location).value_or(TLocationHolder());
    EXPECT_TRUE(here.HeldElsewhere(holder));
    EXPECT_EQ(holder.Workstation, "WS-B");
    EXPECT_TRUE(here.HeldLocations().isEmpty());

    other.write("post\n");
    ASSERT_EQ(ReadAnswer(other), "posted");
    holders.Refresh();
    EXPECT_EQ(holders.RecordCount(), 2);
    QStringList names;
    for (holders.First(); !holders.Eof(); holders.Next())
        names << holders.FieldByName("LASTNAME").AsString();
    EXPECT_EQ(names, (QStringList { "Holder 501", "Holder 502" }));

    other.closeWriteChannel();
    EXPECT_TRUE(other.waitForFinished(30000));
    EXPECT_EQ(other.exitCode(), 0);
}
