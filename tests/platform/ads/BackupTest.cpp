/*
 * These tests take backups of a connected database with BackupDatabase and load them again with
 * RestoreDatabase, on each backend the fixture provides. They check that a restore brings back the
 * rows and tables as of the backup, even while a table is open. They also check that missing,
 * damaged or cut-off backups throw and leave the database unchanged. Only on the remote backend,
 * they move backups between databases whose layer objects sit in different schemas. Only on the
 * local backend, they check that rows another SQLite connection left in the write-ahead log are in
 * the backup.
 */
#include "AdsFixture.h"

#include "platform/ads/AdsError.h"
#include "platform/ads/Backup.h"
#include "platform/ads/Schema.h"
#include "platform/ads/SqliteTextRule.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <sqlite3.h>

using namespace ads;

using BackupTest = AdsFixture;

TEST_P(BackupTest, ABackupTakenWhileTablesAreOpenRestoresTheirRows)
{
    TAdsTable readers(connection, "READERS");
    readers.Open();
    AddReader(readers, 1, "Door", "Main");
    AddReader(readers, 2, "Lift", "Main");

    // The backup goes into a subfolder of the test folder.
    const QString file = folder.file("Backup/TALVEXDATA.backup");
    BackupDatabase(connection, file);
    EXPECT_TRUE(QFileInfo::exists(file));
    // A finished backup leaves no file named after it with .part appended.
    EXPECT_FALSE(QFileInfo::exists(file + ".part"));

    AddReader(readers, 3, "Gate", "Main");
    // A table made after the backup (with a field of each type) is gone after the restore.
    CreateTable(connection, "LATER.DBF", "NAME,Char,10;NOTES,Memo;ON,Logical;SINCE,Date;PHOTO,Blob");
    // The restore runs while the readers table is still open, so it must be refreshed before its
    // rows are read.
    RestoreDatabase(connection, file);
    readers.Refresh();
    EXPECT_EQ(readers.RecordCount(), 2);
    EXPECT_EQ(Walk(readers, "READER_ID").join(','), "Door,Lift");
    EXPECT_FALSE(TableExists(connection, "LATER.DBF"));
    AddReader(readers, 4, "Side", "Main");
    // Appending after the restore works on the restored table: two rows plus one makes three.
    EXPECT_EQ(readers.RecordCount(), 3);

    // A missing backup and a path that cannot be written both throw the database error.
    EXPECT_THROW(RestoreDatabase(connection, folder.file("missing.backup")), EAdsDatabaseError);
    EXPECT_THROW(BackupDatabase(connection, "/proc/no/such/place/x.backup"), EAdsDatabaseError);
}

// This instantiation covers every TEST_P of the suite, the tests below included.
ADS_ON_BOTH_BACKENDS(BackupTest);

TEST_P(BackupTest, AFailedRestoreLeavesTheDatabaseAsItWas)
{
    TAdsTable readers(connection, "READERS");
    readers.Open();
    AddReader(readers, 1, "Door", "Main");
    CreateTable(connection, "LATER.DBF", "NAME,Char,10");

    const QString damaged = folder.file("damaged.backup");
    // 8192 'x' bytes are not a backup, and the restore throws.
    folder.write("damaged.backup", QByteArray(8192, 'x'));
    EXPECT_THROW(RestoreDatabase(connection, damaged), EAdsDatabaseError);

    // A backup that breaks off in the middle of its rows.
    const QString file = folder.file("whole.backup");
    BackupDatabase(connection, file);
    QFile whole(file);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    // Only the first three quarters of a real backup are kept, so it ends partway through.
    folder.write("cut.backup", whole.read(whole.size() * 3 / 4));
    EXPECT_THROW(RestoreDatabase(connection, folder.file("cut.backup")), EAdsDatabaseError);

    // After both failed restores, the row and the later table made before them are still there.
    readers.Refresh();
    EXPECT_EQ(Walk(readers, "READER_ID").join(','), "Door");
    EXPECT_TRUE(TableExists(connection, "LATER.DBF"));
}

// A database made before the layer kept its types and functions in a schema of their own has them in
// the database's schema, and so do its backups.
TEST_P(BackupTest, BackupsMoveBetweenDatabasesThatKeepTheLayersObjectsInEitherSchema)
{
    if (!Remote())
        GTEST_SKIP() << "the embedded engine keeps its functions in the program";
    TAdsTable readers(connection, "READERS");
    // This index's key uses the layer's STR(), so reading through it proves the moved functions
    // still work.
    readers.SetIndexName("rdrtrndloc"); // a key of the layer's STR()
    readers.Open();
    AddReader(readers, 7, "Door", "Main");
    readers.Close();
    connection.Disconnect();
    // The layer's functions, domains and collation are moved into the public schema and its own
    // schema is dropped, which turns this database into the older layout.
    PgServer::Instance().Psql(serverDatabase, R"sql(
        DO $$ DECLARE r record; BEGIN
          FOR r IN SELECT oid::regprocedure AS f FROM pg_proc WHERE pronamespace = 'ads_layer'::regnamespace LOOP
            EXECUTE 'ALTER FUNCTION ' || r.f || ' SET SCHEMA public';
          END LOOP;
          FOR r IN SELECT oid::regtype AS t FROM pg_type WHERE typnamespace = 'ads_layer'::regnamespace AND typtype = 'd' LOOP
            EXECUTE 'ALTER DOMAIN ' || r.t || ' SET SCHEMA public';
          END LOOP;
          ALTER COLLATION ads_layer.ads_nocase SET SCHEMA public;
          DROP SCHEMA ads_layer;
        END $$)sql");
    connection.Connect();
    const QString older = folder.file("older.backup");
    BackupDatabase(connection, older);

    TAdsConnection newer;
    newer.SetServerType(TAdsServerType::Remote);
    newer.SetServerConnection(PgServer::Instance().NewDatabase());
    newer.Connect();
    const QString newerFile = folder.file("newer.backup");
    CreateTable(newer, "GATES.DBF", "NAME,Char,10;ON,Logical");
    BackupDatabase(newer, newerFile);

    // A backup of the older layout restores into a database that has the newer layout.
    RestoreDatabase(newer, older);
    TAdsTable restored(newer, "READERS");
    restored.SetIndexName("rdrtrndloc");
    restored.Open();
    EXPECT_EQ(Walk(restored, "READER_ID").join(','), "Door");

    // Going the other way, the newer backup replaces the older database's tables, so READERS is
    // gone and GATES exists.
    RestoreDatabase(connection, newerFile);
    EXPECT_TRUE(TableExists(connection, "GATES.DBF"));
    EXPECT_FALSE(TableExists(connection, "READERS"));
}

// Rows another program committed to the write-ahead log are in the backup, whether that program still
// reads from the log (the log cannot be folded into the file then) or not.
TEST_P(BackupTest, ABackupHoldsTheRowsAnotherConnectionLeftInTheLog)
{
    if (Remote())
        GTEST_SKIP() << "the server writes its own archive";
    TAdsTable readers(connection, "READERS");
    readers.Open();
    AddReader(readers, 1, "Door", "Main");
    for (const bool otherReads : { false, true }) {
        SCOPED_TRACE(otherReads ? "the other program reads on" : "the other program is idle");
        // A second, raw SQLite connection plays the other program. Its scope guard closes it at
        // the end of each pass.
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open(connection.DatabaseFile().toUtf8().constData(), &other), SQLITE_OK);
        const auto close = qScopeGuard([other] { sqlite3_close(other); });
        // The other program has the case-blind rule, as the extension talvex_caseblind gives it.
        ASSERT_EQ(RegisterCaseBlindRule(other), SQLITE_OK);
        // Turning off automatic checkpoints keeps the inserted row in the write-ahead log rather
        // than in the main file.
        ASSERT_EQ(sqlite3_exec(other, "PRAGMA wal_autocheckpoint=0; INSERT INTO READERS (READER_ID) SELECT 'Added'",
                      nullptr, nullptr, nullptr),
            SQLITE_OK)
            << sqlite3_errmsg(other);
        if (otherReads) {
            // The open transaction keeps a read snapshot, so the log cannot be folded into the
            // file while the backup runs.
            ASSERT_EQ(sqlite3_exec(other, "BEGIN; SELECT count(*) FROM READERS", nullptr, nullptr, nullptr), SQLITE_OK);
        }

        const QString file = folder.file("Backup/TALVEXDATA.backup");
        BackupDatabase(connection, file);
        sqlite3* backup = nullptr;
        ASSERT_EQ(sqlite3_open_v2(file.toUtf8().constData(), &backup, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        const auto closeBackup = qScopeGuard([backup] { sqlite3_close(backup); });
        int rows = -1;
        // The callback stores the single count from the backup's READERS table into rows.
        sqlite3_exec(
            backup, "SELECT count(*) FROM READERS",
            [](void* out, int, char** values, char**) {
                *static_cast<int*>(out) = QByteArray(values[0]).toInt();
                return 0;
            },
            &rows, nullptr);
        // The first pass sees Door plus one added row (2), and the second pass adds one more (3).
        EXPECT_EQ(rows, otherReads ? 3 : 2);
    }
}
