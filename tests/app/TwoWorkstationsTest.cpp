// Two workstations on one server database, each a process of its own with the program's data
// module: the location lease and the card holders one posts and the other sees, and two first starts
// at once on a new database, each making the first operator and the default rows when missing.
#include "data/DataModule.h"
#include "data/SchemaUpgrade.h"
#include "data/WorkstationSession.h"
#include "explorer/LocationLease.h"
#include "operators/OperatorLogin.h"
#include "platform/ads/Dictionary.h"
#include "platform/ads/Table.h"
#include "support/PgServer.h"
#include "support/OpenDataModule.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>
#include <string>

namespace {

constexpr char Location[] = "North Gate";

// A data module whose connections all reach the server database, not yet connected.
std::unique_ptr<TDM> UnconnectedDataModuleOn(const QString& database)
{
    auto dm = std::make_unique<TDM>();
    PointDataModule(*dm, QString(), database);
    return dm;
}

// The database work of a start: the dictionary with its groups and first operator, then the tables
// and first rows of the layout.
void BuildDatabase(TDM& dm)
{
    PrepareDictionary(dm);
    TWorkstationSession session;
    TSchemaUpgrade upgrade(dm, session, [](const QString&) { }, [](const QString&) { });
    upgrade.SetOperatorGroups({ "Administrators" });
    upgrade.Run();
}

// The number of rows of each table of a database, as "TABLE=n" lines.
QStringList RowCounts(TDM& dm)
{
    QStringList counts;
    for (const QString& table : dm.AdsDictionary1.Dictionary().DefinedTables()) {
        ads::TAdsTable t(dm.AdsDictionary1, table);
        t.Open();
        counts << QString("%1=%2").arg(table).arg(t.RecordCount());
    }
    return counts;
}

// The dictionary's users with their groups, then its groups.
QStringList Accounts(TDM& dm)
{
    ads::TAdsDictionary& dictionary = dm.AdsDictionary1.Dictionary();
    QStringList accounts;
    for (const QString& user : dictionary.Users())
        accounts << user + ": " + dictionary.UserGroups(user).join(", ");
    accounts << "groups: " + dictionary.Groups().join(", ");
    return accounts;
}

// A data module whose connections all reach the server database, connected as the administrator.
std::unique_ptr<TDM> DataModuleOn(const QString& database)
{
    std::unique_ptr<TDM> dm = UnconnectedDataModuleOn(database);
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
        if (line == "claimed" || line == "refused" || line == "posted" || line == "ready" || line == "built"
            || line == "failed")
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

// Run as a starting workstation by the test below: builds the database when told.
TEST(TwoWorkstationsTest, StartingWorkstation)
{
    const QString database = qEnvironmentVariable("TALVEX_STARTING_WORKSTATION");
    if (database.isEmpty())
        GTEST_SKIP() << "only run as a starting workstation of TwoWorkstationsTest";
    std::unique_ptr<TDM> dm = UnconnectedDataModuleOn(database);
    dm->AdsDictionary1.Connect();
    std::cout << "ready" << std::endl;
    std::string line;
    if (!std::getline(std::cin, line))
        return;
    try {
        BuildDatabase(*dm);
        std::cout << "built" << std::endl;
    } catch (const std::exception& error) {
        std::cerr << error.what() << std::endl;
        std::cout << "failed" << std::endl;
    }
}

TEST(TwoWorkstationsTest, TwoFirstStartsAtOnceBuildEveryTableAndFirstRowOnce)
{
    PgServer& server = PgServer::Instance();
    if (!server.Available())
        GTEST_SKIP() << "no database server: " << server.Reason().toStdString();
    const QString database = server.NewDatabase();
    QProcess starts[2];
    for (QProcess& start : starts) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("TALVEX_STARTING_WORKSTATION", database);
        start.setProcessEnvironment(environment);
        start.start(QCoreApplication::applicationFilePath(), { "--gtest_filter=TwoWorkstationsTest.StartingWorkstation" });
        ASSERT_TRUE(start.waitForStarted(30000));
    }
    for (QProcess& start : starts)
        ASSERT_EQ(ReadAnswer(start), "ready");
    for (QProcess& start : starts)
        start.write("go\n");
    for (QProcess& start : starts) {
        EXPECT_EQ(ReadAnswer(start), "built") << start.readAllStandardError().toStdString();
        start.closeWriteChannel();
        EXPECT_TRUE(start.waitForFinished(30000));
    }

    // The same rows as one start alone builds.
    std::unique_ptr<TDM> alone = UnconnectedDataModuleOn(server.NewDatabase());
    BuildDatabase(*alone);
    std::unique_ptr<TDM> both = UnconnectedDataModuleOn(database);
    both->AdsDictionary1.Connect();
    EXPECT_EQ(RowCounts(*both), RowCounts(*alone));
    EXPECT_EQ(Accounts(*both), Accounts(*alone));
    EXPECT_TRUE(Accounts(*both).contains(QString("%1: %2").arg(kFirstOperator, kFirstOperatorGroup)));
}
