// Two workstations starting at once on a new database: each connects, defines the program's tables
// in the dictionary and opens them, which creates what is missing, then makes the first user and its
// group. Everything is built once and neither start fails on the other's work: the user made by one
// is one the other is told already exists.
#include "AdsFixture.h"

#include "platform/ads/AdsError.h"
#include "platform/ads/Schema.h"

#include <atomic>
#include <future>
#include <latch>

using namespace ads;

using ConcurrentStartTest = AdsDatabaseTest;

TEST_P(ConcurrentStartTest, TwoWorkstationsStartingAtOnceOnANewDatabaseBuildItOnce)
{
    constexpr int kTables = 24;
    const auto tableName = [](int i) { return QString("SITE%1.DBF").arg(i); };
    std::latch connected(2), defined(2), opened(2);
    std::atomic<int> usersMade = 0;

    // One workstation's start; the steps meet the other's at each latch, whatever happened before.
    const auto start = [&]() -> std::string {
        std::string failure;
        const auto step = [&failure](const auto& work) {
            if (!failure.empty())
                return;
            try {
                work();
            } catch (const std::exception& e) {
                failure = e.what();
            }
        };
        TAdsConnection connection;
        Attach(connection);
        connected.arrive_and_wait();
        step([&] { connection.Connect(); });
        step([&] {
            TAdsTransaction transaction(connection);
            for (int i = 0; i < kTables; ++i) {
                TAdsTableDef definition;
                definition.name = tableName(i);
                definition.fields = ParseFieldList("NODE_ID,Numeric,3,0;READER_ID,Char,20;NOTES,Memo");
                definition.indexes = { { "BYNODE", "NODE_ID" }, { "BYREADER", "READER_ID" } };
                connection.Dictionary().DefineTable(definition);
            }
            transaction.Commit();
        });
        defined.arrive_and_wait();
        step([&] {
            for (int i = 0; i < kTables; ++i) {
                TAdsTable table(connection, tableName(i));
                table.Open();
            }
        });
        opened.arrive_and_wait();
        step([&] {
            TAdsDictionary& dictionary = connection.Dictionary();
            try {
                dictionary.CreateUser("ADMIN", {});
                ++usersMade;
            } catch (const EAdsDatabaseError& e) {
                if (e.Kind() != AdsErrorKind::BadName)
                    throw;
            }
            dictionary.CreateGroup("Administrators");
            dictionary.AddUserToGroup("ADMIN", "Administrators");
        });
        return failure;
    };
    std::future<std::string> first = std::async(std::launch::async, start);
    std::future<std::string> second = std::async(std::launch::async, start);
    EXPECT_EQ(first.get(), "");
    EXPECT_EQ(second.get(), "");

    TAdsConnection connection;
    Attach(connection);
    connection.Connect();
    EXPECT_EQ(connection.Dictionary().DefinedTables().size(), kTables);
    EXPECT_EQ(usersMade, 1);
    EXPECT_EQ(connection.Dictionary().Users(), QStringList { "ADMIN" });
    EXPECT_EQ(connection.Dictionary().Groups(), QStringList { "Administrators" });
    EXPECT_EQ(connection.Dictionary().UserGroups("ADMIN"), QStringList { "Administrators" });
    for (int i = 0; i < kTables; ++i) {
        SCOPED_TRACE(tableName(i).toStdString());
        ASSERT_TRUE(TableExists(connection, tableName(i)));
        EXPECT_EQ(ReadStructure(connection, tableName(i)).indexes.size(), 2);
    }
}

ADS_ON_BOTH_BACKENDS(ConcurrentStartTest);
