/*
 * Tests connecting to the database and the dictionary that keeps its users, groups, version, table
 * definitions and procedure registrations, run on both backends through ADS_ON_BOTH_BACKENDS, plus
 * one local test on a temporary folder. The fixture's Attach points a connection at the test's
 * database, and ConnectAs builds a fresh connection from that attach step for each login attempt,
 * so the attempts do not affect one another. Other tests check who may change the dictionary, that
 * a connection works only on its own thread, how nested transactions and failing statements roll
 * back, and that a read-only database is refused without leaving files.
 */
#include "platform/ads/AdsError.h"
#include "platform/ads/Connection.h"
#include "platform/ads/Dictionary.h"
#include "platform/ads/Schema.h"
#include "platform/ads/Statement.h"
#include "platform/ads/Table.h"
#include "platform/ads/TableNames.h"
#include "AdsFixture.h"
#include "support/TempFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <functional>
#include <thread>

using namespace ads;

namespace {

// Returns the kind of the error that Connect raised, or Engine when the login succeeded, and
// checks that IsConnected agrees with the outcome; the connection closes when the function
// returns.
AdsErrorKind ConnectAs(const std::function<void(TAdsConnection&)>& attach, const QString& user, const QString& password)
{
    TAdsConnection connection;
    attach(connection);
    connection.SetUsername(user);
    connection.SetPassword(password);
    try {
        connection.Connect();
    } catch (const EAdsDatabaseError& e) {
        EXPECT_FALSE(connection.IsConnected());
        return e.Kind();
    }
    EXPECT_TRUE(connection.IsConnected());
    return AdsErrorKind::Engine; // stands for "connected" here
}

} // namespace

class ConnectionTest : public AdsDatabaseTest {
protected:
    // Captures this, so the returned callable uses the fixture's Attach and must not outlive the
    // test.
    std::function<void(TAdsConnection&)> Place() const
    {
        return [this](TAdsConnection& connection) { Attach(connection); };
    }
};

TEST_P(ConnectionTest, TheAdministratorCreatesTheDatabaseAndUsersLogInWithTheirPasswords)
{
    TAdsConnection admin;
    Attach(admin);
    bool connectedEvent = false;
    admin.AfterConnect = [&] { connectedEvent = true; };
    admin.Connect();
    EXPECT_TRUE(connectedEvent);
    // Only a local connection leaves a database file in the test folder to check for.
    if (!Remote()) {
        EXPECT_TRUE(QFileInfo::exists(folder.file(kDatabaseFileName)));
    }
    EXPECT_EQ(admin.ConnectionType(), Remote() ? "Remote" : "Local");
    EXPECT_TRUE(admin.IsAlive());

    TAdsDictionary& dictionary = admin.Dictionary();
    // An empty password is accepted when the user is created, but it leaves the user with no
    // usable password.
    dictionary.CreateUser("ADMIN", ""); // no usable password yet
    dictionary.CreateUser("Ann", "s3cret!", "Guard");
    EXPECT_FALSE(dictionary.HasUsablePassword("ADMIN"));
    // Looked up as "ann", because user names in the dictionary match regardless of case.
    EXPECT_TRUE(dictionary.HasUsablePassword("ann"));
    // Two first starts at once: only the first password given is kept.
    EXPECT_TRUE(dictionary.SetFirstPassword("ADMIN", "first!"));
    // SetFirstPassword acts only on a user with no usable password, so it returns false once ADMIN
    // has one, and it never applies to Ann.
    EXPECT_FALSE(dictionary.SetFirstPassword("ADMIN", "second!"));
    EXPECT_FALSE(dictionary.SetFirstPassword("Ann", "other!"));
    EXPECT_TRUE(dictionary.CheckPassword("ADMIN", "first!"));
    EXPECT_TRUE(dictionary.CheckPassword("Ann", "s3cret!"));

    const auto connected = AdsErrorKind::Engine;
    EXPECT_EQ(ConnectAs(Place(), "Ann", "s3cret!"), connected);
    EXPECT_EQ(ConnectAs(Place(), "ANN", "s3cret!"), connected); // user names are case-blind
    EXPECT_EQ(ConnectAs(Place(), "Ann", "S3cret!"), AdsErrorKind::LoginRefused);
    EXPECT_EQ(ConnectAs(Place(), "Ann", ""), AdsErrorKind::LoginRefused);
    // ADMIN now has "first!", so an empty password is refused rather than matching the earlier
    // empty one.
    EXPECT_EQ(ConnectAs(Place(), "ADMIN", ""), AdsErrorKind::LoginRefused);
    EXPECT_EQ(ConnectAs(Place(), "Bob", "s3cret!"), AdsErrorKind::LoginRefused);

    // SetUserPassword replaces a password that is already set, unlike SetFirstPassword, and it
    // raises an error for an empty new password.
    dictionary.SetUserPassword("ADMIN", "first");
    EXPECT_EQ(ConnectAs(Place(), "admin", "first"), connected);
    EXPECT_THROW(dictionary.SetUserPassword("ADMIN", ""), EAdsDatabaseError);

    // Passwords are stored only as salted hashes.
    TAdsTable users(admin, "__ads_users");
    EXPECT_THROW(users.Open(), EAdsDatabaseError); // the dictionary's own tables are not reachable as tables
}

TEST_P(ConnectionTest, OnlyTheAdministratorChangesTheDictionaryAndUsersChangeTheirOwnPassword)
{
    TAdsConnection admin;
    Attach(admin);
    admin.Connect();
    admin.Dictionary().CreateUser("Ann", "one");
    admin.Dictionary().CreateGroup("Guards");
    admin.Dictionary().CreateGroup("Supervisors");
    admin.Dictionary().AddUserToGroup("Ann", "Guards");
    admin.Dictionary().AddUserToGroup("Ann", "Supervisors");
    // Adding a user to a group that was never created fails; it does not create the group.
    EXPECT_THROW(admin.Dictionary().AddUserToGroup("Ann", "Nobody"), EAdsDatabaseError);
    admin.Dictionary().SetVersion(6, 2);

    TAdsConnection ann;
    Attach(ann);
    ann.SetUsername("Ann");
    ann.SetPassword("one");
    ann.Connect();
    EXPECT_EQ(ann.Dictionary().UserGroups("Ann").join(';'), "Guards;Supervisors");
    // The version 6.2 written by the administrator reads back for another user as 6 * 10 + 2 = 62.
    EXPECT_EQ(ann.Dictionary().VersionMajor() * 10 + ann.Dictionary().VersionMinor(), 62);
    // A user who is not the administrator can't create users, set passwords (not even their own
    // through SetUserPassword) or set the version; their own password changes only through
    // ChangeOwnPassword with the current password.
    EXPECT_THROW(ann.Dictionary().CreateUser("Eve", "x"), EAdsDatabaseError);
    EXPECT_THROW(ann.Dictionary().SetUserPassword("Ann", "two"), EAdsDatabaseError);
    EXPECT_THROW(ann.Dictionary().SetVersion(9, 9), EAdsDatabaseError);
    EXPECT_THROW(ann.ChangeOwnPassword("wrong", "two"), EAdsDatabaseError);
    ann.ChangeOwnPassword("one", "two");
    EXPECT_EQ(ConnectAs(Place(), "Ann", "two"), AdsErrorKind::Engine);

    admin.Dictionary().RemoveUserFromGroup("Ann", "Guards");
    EXPECT_EQ(admin.Dictionary().UserGroups("Ann").join(';'), "Supervisors");
    admin.Dictionary().DropUser("Ann");
    // Dropping the user refuses later logins but keeps the groups the user belonged to.
    EXPECT_EQ(ConnectAs(Place(), "Ann", "two"), AdsErrorKind::LoginRefused);
    EXPECT_EQ(admin.Dictionary().Groups().join(';'), "Guards;Supervisors");

    // A free connection reaches the bare folder: no dictionary version, no tables made from definitions.
    TAdsConnection free;
    Attach(free);
    free.SetFreeConnection(true);
    free.Connect();
    EXPECT_EQ(free.Dictionary().VersionMajor(), 0);
}

TEST_P(ConnectionTest, TableDefinitionsAndProcedureRegistrationsAreKept)
{
    TAdsConnection admin;
    Attach(admin);
    admin.Connect();
    // The definition is given as a name, a parsed field list and one index, NAME, on LAYOUT_NAME.
    TAdsTableDef def { "BadgeLayouts.adt", ParseFieldList("LAYOUT_NAME,Char,60;SHOW_CARD,Logical"), { { "NAME", "LAYOUT_NAME" } } };
    admin.Dictionary().DefineTable(def);
    // Looked up in lower case and without the extension, while DefinedTables still lists the name
    // exactly as it was defined.
    const auto read = admin.Dictionary().TableDefinition("badgelayouts");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->fields, def.fields);
    EXPECT_EQ(read->indexes.value(0).expression, "LAYOUT_NAME");
    EXPECT_EQ(admin.Dictionary().DefinedTables().join(';'), "BadgeLayouts.adt");
    // A name with a blank and an index expression that does not parse are both refused when the
    // table is defined.
    EXPECT_THROW(admin.Dictionary().DefineTable({ "BAD NAME.DBF", def.fields, {} }), EAdsDatabaseError);
    EXPECT_THROW(admin.Dictionary().DefineTable({ "X.DBF", def.fields, { { "I", "NOSUCH(" } } }), EAdsDatabaseError);

    // Procedures are found regardless of case, as Procedure("updateanswerblock") shows, and
    // unregistering the only one leaves the list empty.
    admin.Dictionary().RegisterProcedure({ "UpdateAnswerBlock", "libAdsTalvexProcs.so", "UpdateAnswerBlock",
        "cardLoc,Char,30;stNum,Integer", "result,Integer", "answer upkeep" });
    EXPECT_EQ(admin.Dictionary().Procedures().join(';'), "UpdateAnswerBlock");
    EXPECT_EQ(admin.Dictionary().Procedure("updateanswerblock")->library, "libAdsTalvexProcs.so");
    admin.Dictionary().UnregisterProcedure("UpdateAnswerBlock");
    EXPECT_TRUE(admin.Dictionary().Procedures().isEmpty());
}

TEST_P(ConnectionTest, AConnectionBelongsToTheThreadThatOpenedIt)
{
    TAdsConnection connection;
    Attach(connection);
    connection.Connect();
    // Starts as Engine, so the check below fails if the call on the other thread raises nothing.
    AdsErrorKind kind = AdsErrorKind::Engine;
    std::thread other([&] {
        try {
            // Uses the connection opened on the test thread, which must be refused with
            // WrongThread.
            connection.Execute("SELECT 1");
        } catch (const EAdsDatabaseError& e) {
            kind = e.Kind();
        }
    });
    other.join();
    EXPECT_EQ(kind, AdsErrorKind::WrongThread);

    // Each thread opens its own connection to the same folder.
    bool worked = false;
    // A connection opened and used on the same worker thread works; the result of Execute is only
    // checked not to be negative.
    std::thread own([&] {
        TAdsConnection mine;
        Attach(mine);
        mine.Connect();
        worked = mine.Execute("CREATE TABLE T1(a INTEGER)") >= 0;
    });
    own.join();
    EXPECT_TRUE(worked);
}

TEST_P(ConnectionTest, TransactionsCommitOrRollBackAsAWhole)
{
    TAdsConnection connection;
    Attach(connection);
    connection.Connect();
    CreateTable(connection, "COUNTS.DBF", "N,Integer");
    {
        // The inner transaction ends without Commit and undoes only its insert of 2, the outer
        // commit keeps 1, and the third transaction is never committed and undoes 3, so one row is
        // left.
        TAdsTransaction outer(connection);
        connection.Execute("INSERT INTO COUNTS(N) VALUES (1)");
        {
            TAdsTransaction inner(connection);
            connection.Execute("INSERT INTO COUNTS(N) VALUES (2)");
        } // rolled back
        outer.Commit();
    }
    {
        TAdsTransaction dropped(connection);
        connection.Execute("INSERT INTO COUNTS(N) VALUES (3)");
    }
    // Opened as "COUNTS" although it was created as "COUNTS.DBF".
    TAdsTable counts(connection, "COUNTS");
    counts.Open();
    EXPECT_EQ(counts.RecordCount(), 1);
    EXPECT_EQ(counts.FieldByName("N").AsInteger(), 1);

    bool disconnected = false;
    connection.AfterDisconnect = [&] { disconnected = true; };
    // Disconnect fires AfterDisconnect and leaves IsAlive false.
    connection.Disconnect();
    EXPECT_TRUE(disconnected);
    EXPECT_FALSE(counts.Active()); // closing the connection closes its tables
    EXPECT_FALSE(connection.IsAlive());
}

TEST_P(ConnectionTest, AFailedStatementUndoesItselfOnlyAndTheTransactionGoesOn)
{
    TAdsConnection connection;
    Attach(connection);
    connection.Connect();
    connection.Execute("CREATE TABLE KEYS1(K INTEGER NOT NULL)");
    const auto count = [&] {
        Statement statement(connection, "SELECT COUNT(*) FROM KEYS1");
        statement.Step();
        return statement.Int(0);
    };
    // A statement refused when it runs, one refused before it runs, and one that changes rows first.
    const QStringList failing { "INSERT INTO KEYS1(K) VALUES (NULL)", "INSERT INTO NOSUCHTABLE(K) VALUES (1)",
        "INSERT INTO KEYS1(K) SELECT CASE WHEN K = 1 THEN 5 ELSE NULL END FROM KEYS1" };
    // The third statement inserts 5 for the row with K = 1 and then fails on NULL for K = 2, so it
    // checks that a partial change is undone, not only a refused statement.
    for (const QString& sql : failing) {
        SCOPED_TRACE(sql.toStdString());
        // Emptied outside any transaction, so each failing statement starts from no rows.
        connection.Execute("DELETE FROM KEYS1");
        {
            TAdsTransaction outer(connection);
            connection.Execute("INSERT INTO KEYS1(K) VALUES (1)");
            connection.Execute("INSERT INTO KEYS1(K) VALUES (2)");
            EXPECT_THROW(connection.Execute(sql), EAdsDatabaseError);
            connection.Execute("INSERT INTO KEYS1(K) VALUES (3)");
            {
                TAdsTransaction inner(connection);
                connection.Execute("INSERT INTO KEYS1(K) VALUES (4)");
                EXPECT_THROW(connection.Execute(sql), EAdsDatabaseError);
            } // rolled back to where it began
            // Rows 1, 2 and 3 remain, because each failed statement undid only itself and the
            // inner transaction also undid its row 4.
            EXPECT_EQ(count(), 3);
            outer.Commit();
        }
        // After Commit no transaction is left open, and the committed count is still 3.
        EXPECT_FALSE(connection.InTransaction());
        EXPECT_EQ(count(), 3);
    }
}

TEST(LocalConnectionTest, AReadOnlyDatabaseIsRefusedBeforeItIsOpenedAndLeavesNothingBehind)
{
    const QFile::Permissions readOnly = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
    const QFile::Permissions readWrite = readOnly | QFile::WriteOwner;
    // The database file itself, or the engine's companion files left read-only by an earlier open.
    for (const QString& suffix : { QString(), QString("-shm"), QString("-wal") }) {
        SCOPED_TRACE(suffix.toStdString());
        TempFolder folder;
        const QString database = QDir(folder.path()).filePath(kDatabaseFileName);
        {
            TAdsConnection admin;
            admin.SetConnectPath(folder.path());
            admin.Connect();
            admin.Dictionary().CreateUser("GUARD1", "night shift");
        }
        const QString readOnlyFile = database + suffix;
        // A companion file is written empty so that there is a file of that name to make
        // read-only.
        if (!suffix.isEmpty())
            folder.write(QFileInfo(readOnlyFile).fileName(), {});
        ASSERT_TRUE(QFile::setPermissions(readOnlyFile, readOnly));
        // The folder's file list, compared after the refused open to show that nothing was
        // created.
        const QStringList before = QDir(folder.path()).entryList(QDir::Files);

        TAdsConnection connection;
        connection.SetConnectPath(folder.path());
        try {
            connection.Connect();
            ADD_FAILURE() << "a read-only database was opened";
        } catch (const EAdsDatabaseError& error) {
            // The error is of kind Io, and its message says read-only and names the file.
            EXPECT_EQ(error.Kind(), AdsErrorKind::Io);
            EXPECT_TRUE(error.Message().contains("read-only")) << error.Message().toStdString();
            EXPECT_TRUE(error.Message().contains(readOnlyFile)) << error.Message().toStdString();
        }
        EXPECT_FALSE(connection.IsConnected());
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), before);

        // Once its permissions are mended the database opens and keeps its users.
        ASSERT_TRUE(QFile::setPermissions(readOnlyFile, readWrite));
        // The same connection object, after its refused Connect, logs in as GUARD1, which shows
        // the user created earlier survived.
        connection.SetUsername("GUARD1");
        connection.SetPassword("night shift");
        EXPECT_NO_THROW(connection.Connect());
    }
}

ADS_ON_BOTH_BACKENDS(ConnectionTest);
