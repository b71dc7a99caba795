// System backup, restore and import on real databases of both kinds (in temporary folders, and on the
// tests' own database server): every table kind goes out and comes back, what a restore keeps of the
// live database, the connection state it clears, and the backups it refuses without changing anything.
#include "backup/BackupForm.h"
#include "backup/SystemBackup.h"

#include "data/DataModule.h"
#include "data/DownloadLists.h"
#include "data/OldLayout.h"
#include "data/SchemaUpgrade.h"
#include "data/TableRestructure.h"
#include "support/PgServer.h"
#include "support/TempFolder.h"
#include "support/OpenDataModule.h"
#include "texts/LangStrings.h"

#include "platform/ads/Dictionary.h"
#include "platform/ads/Query.h"
#include "platform/ads/StagedRestore.h"
#include "platform/ads/Table.h"
#include "platform/ads/TableNames.h"
#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Registry.h"

#include <QCryptographicHash>
#include <QFile>
#include <QLineEdit>
#include <QMap>
#include <QProcess>
#include <QScopeGuard>
#include <csignal>
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <ostream>
#include <sqlite3.h>
#include <sys/resource.h>

// Lets Google Test print a QString in a failed expectation as its text between quotes, found by
// argument-dependent lookup because QString lives in the global namespace.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

using Checksums = QMap<QString, QByteArray>;
using ads::TAdsUserTable;

// The connection columns a restore clears, left out of the comparisons.
const QStringList ConnectionColumns { "CONNECTED", "CONNECT_BY", "CONNECT_WS", "CONNECT_HB", "COM_HANDEL", "PC_LOGIN" };

// Chooses which catalogue TableChecksums reads: the server's catalogue for Remote, the embedded
// file's master table otherwise.
bool IsRemote(const ads::TAdsConnection& connection)
{
    return connection.ServerType() == ads::TAdsServerType::Remote;
}

// Returns the first column of each row of the query as text, in the order the query gives them; an
// empty result gives an empty list.
QStringList Column(ads::TAdsConnection& connection, const QString& sql)
{
    ads::TAdsQuery query(connection, sql);
    query.Open();
    QStringList values;
    for (query.First(); !query.Eof(); query.Next())
        values << query.Fields(0).AsString();
    return values;
}

// A checksum of the rows of every table of the database (the engines' and the data layer's own tables
// aside), whatever order the rows are stored in.
Checksums TableChecksums(ads::TAdsConnection& connection, const QStringList& skipColumns = {})
{
    // On the server only ordinary tables (relkind 'r') of the current schema are listed, without
    // the layout table; on the embedded engine its own sqlite-prefixed tables are left out.
    const QStringList tables = Column(connection,
        IsRemote(connection) ? "SELECT c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace"
                               " WHERE c.relkind = 'r' AND n.nspname = current_schema() AND c.relname <> '__ads_layout'"
                             : "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%'");
    Checksums sums;
    for (const QString& table : tables) {
        // The data layer's own tables are skipped in any letter case, so only program tables are
        // compared.
        if (table.startsWith("__ads", Qt::CaseInsensitive))
            continue;
        ads::TAdsQuery rows(connection, QString("SELECT * FROM \"%1\"").arg(table));
        rows.Open();
        QStringList digests;
        for (rows.First(); !rows.Eof(); rows.Next()) {
            QCryptographicHash hash(QCryptographicHash::Sha1);
            // Each value is hashed as text followed by '|', with a null hashed as the word null; a
            // skipped column adds nothing, so two rows that differ only in connection columns give
            // the same digest.
            for (int c = 0; c < rows.FieldCount(); ++c) {
                ads::TAdsField& field = rows.Fields(c);
                if (skipColumns.contains(field.FieldName(), Qt::CaseInsensitive))
                    continue;
                hash.addData(field.IsNull() ? QByteArray("null") : field.AsString().toUtf8());
                hash.addData("|");
            }
            digests << hash.result().toHex();
        }
        // Sorting the row digests makes the sum independent of the order the engine returns rows
        // in.
        digests.sort();
        // Names are upper-cased so both engines' spellings meet under one key; the value is the
        // row count, a colon and a hash of the sorted digests, for example two rows give "2:"
        // followed by 40 hex digits.
        sums.insert(table.toUpper(), QByteArray::number(digests.size()) + ":"
                + QCryptographicHash::hash(digests.join(',').toUtf8(), QCryptographicHash::Sha1).toHex());
    }
    return sums;
}

// A database with its dictionary, as the program starts on it: in a folder, or on the server when a
// connection string is given.
struct Database {
    // With an empty server string the database opens in the folder; otherwise on the server
    // database the string names.
    explicit Database(const QString& folder, const QString& server = {})
        : dm(OpenDataModule(folder, server))
    {
    }
    ads::TAdsConnection& connection() { return dm->TalvexConnection; }
    // Owns the data module; the reference connection() returns is valid only while this Database
    // lives.
    std::unique_ptr<TDM> dm;
};

// One row in every kind of table, with two locations connected and readers logged in at both.
void FillEveryTableKind(ads::TAdsConnection& c, const QString& tag)
{
    // Each location gets a row in the three tables that carry connection state, with that state
    // set, plus its own send archive and answer table, whose names CreateLocationTable returns.
    for (const char* location : { "North", "South" }) {
        AppendRow(c, "LOCATIONS.DBF",
            { { "LOCATION", location }, { "CONNECTED", true }, { "CONNECT_BY", "ADMIN" },
                { "CONNECT_WS", "ws1" }, { "CITY", tag } });
        AppendRow(c, "GROUPS.DBF", { { "LOCATION", location }, { "CONNECTED", true }, { "COM_HANDEL", 7 } });
        AppendRow(c, "READERS.DBF",
            { { "LOCATION", location }, { "READER_ID", tag + location }, { "PC_LOGIN", true } });
        const QString send = download::CreateLocationTable(c, TAdsUserTable::SendArchive, location);
        // The tag's length makes these rows differ between the two databases: "src" gives 33,
        // "live" gives 44.
        AppendRow(c, send, { { "LOCATION", location }, { "USERNUM", tag.size() * 11 } });
        const QString answer = download::CreateLocationTable(c, TAdsUserTable::AnswerTable, location);
        AppendRow(c, answer, { { "LOCATION", location }, { "USERNUM", 12 } });
    }
    AppendRow(c, "CARDUS2.DBF", { { "USERNUM", 100 }, { "LASTNAME", tag }, { "LOCATION", "North" } });
    AppendRow(c, "QVTRANS.DBF", { { "USER_ID", 100 }, { "LOCATION", "North" }, { "LASTNAME", tag } });
    AppendRow(c, "ARC_LIST.DBF", { { "ARC_FILE", "Old" + tag } });
    // The archive table is named from the same "Old" plus tag text that ARC_LIST records.
    AppendRow(c, restructure::CreateArchiveTable(c, "Old" + tag), { { "USER_ID", 5 }, { "LASTNAME", tag } });
    AppendRow(c, "DOWNLOAD.DBF", { { "USERNUM", 9 }, { "LOCATION", tag } });
    AppendRow(c, "BadgeLayouts.adt", { { "LAYOUT_NAME", tag } });
    AppendRow(c, "OPGRPPRIV.DBF", { { "OP_GRP", "Group " + tag }, { "ADMIN_PRIV", 1 } });
    AppendRow(c, "ACTV_LOG", { { "OPERATOR", "ADMIN" }, { "ACTION", "Work " + tag } });
    // The operator user lets the tests check whose operators survive a restore: OP_src in the
    // backup, OP_live in the live database.
    c.Dictionary().CreateUser("OP_" + tag, "secret password");
}

// Operator and activity-log tables are kept in every case; transaction tables only when the first
// flag is set, and import-kept tables only when the second is.
bool Kept(const QString& table, bool transactions, bool import)
{
    return systembackup::IsOperatorTable(table) || systembackup::IsActivityLogTable(table)
        || (transactions && systembackup::IsTransactionTable(table)) || (import && systembackup::IsImportKeptTable(table));
}

// Each test runs once per backend: the embedded file and the server.
class SystemBackupTest : public ::testing::TestWithParam<ads::TAdsServerType> {
protected:
    // Takes a backup of a filled source database, then starts a fresh live database with rows of its own.
    void SetUp() override
    {
        // Without a reachable server the Remote run is skipped; otherwise source and live each get
        // a fresh server database, while Local leaves both strings empty so Database uses the
        // folders.
        if (GetParam() == ads::TAdsServerType::Remote) {
            PgServer& server = PgServer::Instance();
            if (!server.Available())
                GTEST_SKIP() << "Remote backend skipped: " << server.Reason().toStdString();
            sourceServer = server.NewDatabase();
            liveServer = server.NewDatabase();
        }
        {
            Database source = Source();
            FillEveryTableKind(source.connection(), "src");
            ASSERT_NO_THROW(systembackup::TakeBackup(source.connection(), sourceFolder.path(), backupFolder.path(), true));
            sourceSums = TableChecksums(source.connection(), ConnectionColumns);
        }
        // liveSums keeps the connection columns, so tests that expect nothing changed compare
        // every column.
        live = std::make_unique<Database>(liveFolder.path(), liveServer);
        FillEveryTableKind(live->connection(), "live");
        liveSums = TableChecksums(live->connection());
    }

    // liveServer is filled only in the Remote branch of SetUp.
    bool Remote() const { return !liveServer.isEmpty(); }
    Database Source() { return Database(sourceFolder.path(), sourceServer); }
    QString BackupFile(const QString& folder) { return systembackup::BackupFileIn(live->connection(), folder); }

    // The request carries the backup folder, the live folder, the import flag, the transactions
    // flag and an empty hook; other tests put a callable in that last place that throws or removes
    // the staged file.
    systembackup::RestoreOutcome Restore(bool withTransactions, bool import)
    {
        systembackup::RestoreRequest request { backupFolder.path(), liveFolder.path(), import, withTransactions, {} };
        return systembackup::RestoreBackup(live->connection(), request);
    }

    // After a restore: the kept tables as the live database had them, every other table as the source.
    void ExpectRestored(bool transactionsKept, bool import)
    {
        // Precondition: the test fills liveConnectionFree before restoring, or each kept table is
        // compared against an empty value and fails.
        const Checksums after = TableChecksums(live->connection(), ConnectionColumns);
        // Keys from both sides are checked, so a table present on only one side compares with an
        // empty value and fails.
        for (const QString& table : after.keys() + sourceSums.keys()) {
            if (table.startsWith("__ADS_TABLES") || table == "__ADS_DICTIONARY")
                continue;
            const Checksums& expected = Kept(table, transactionsKept, import) ? liveConnectionFree : sourceSums;
            EXPECT_EQ(after.value(table), expected.value(table)) << table.toStdString();
        }
    }

    TempFolder sourceFolder, backupFolder, liveFolder;
    QString sourceServer, liveServer;
    std::unique_ptr<Database> live;
    Checksums sourceSums, liveSums, liveConnectionFree;
};

// The test names end in Local or Remote after the backend.
INSTANTIATE_TEST_SUITE_P(Backends, SystemBackupTest,
    ::testing::Values(ads::TAdsServerType::Local, ads::TAdsServerType::Remote),
    [](const ::testing::TestParamInfo<ads::TAdsServerType>& info) {
        return std::string(info.param == ads::TAdsServerType::Remote ? "Remote" : "Local");
    });

TEST_P(SystemBackupTest, EveryTableKindComesBackButTheKeptOnesAndTheConnectionState)
{
    // The live sums without connection columns are taken before the restore replaces the data.
    liveConnectionFree = TableChecksums(live->connection(), ConnectionColumns);
    const auto outcome = Restore(true, false);
    ExpectRestored(false, false);
    // Both databases had North and South connected with readers logged in, and the outcome names
    // both.
    EXPECT_EQ(outcome.loggedInLocations, (QStringList { "North", "South" }));

    // Nothing is connected or logged in afterwards, whatever the backup held.
    auto& c = live->connection();
    // Each of the three tables holds one row per location, and no row keeps a connection flag, a
    // login flag or a nonzero COM_HANDEL; FindField guards the columns a table lacks.
    for (const char* table : { "LOCATIONS.DBF", "GROUPS.DBF", "READERS.DBF" }) {
        ads::TAdsTable t(c, table);
        t.Open();
        EXPECT_EQ(t.RecordCount(), 2) << table;
        for (t.First(); !t.Eof(); t.Next()) {
            const bool connected = t.FindField("CONNECTED") && t.FieldByName("CONNECTED").AsBool();
            const bool loggedIn = t.FindField("PC_LOGIN") && t.FieldByName("PC_LOGIN").AsBool();
            const bool handle = QString(table) == "GROUPS.DBF" && t.FieldByName("COM_HANDEL").AsInteger() != 0;
            EXPECT_FALSE(connected || loggedIn || handle) << table;
        }
    }
    // The operators stay those of the live database.
    EXPECT_TRUE(c.Dictionary().UserExists("OP_live"));
    // The backup's operator is not added to the live dictionary.
    EXPECT_FALSE(c.Dictionary().UserExists("OP_src"));
    // Only the embedded backend stages the result in a folder, which must be gone after success.
    if (!Remote()) {
        EXPECT_FALSE(QDir(ads::StagingFolder(c)).exists());
    }
}

TEST_P(SystemBackupTest, WithoutTheTransactionsTheLiveOnesStay)
{
    liveConnectionFree = TableChecksums(live->connection(), ConnectionColumns);
    // Declined at the restore.
    Restore(false, false);
    // Declining transactions keeps the live transaction tables, hence true for the kept flag.
    ExpectRestored(true, false);

    // Left out of the backup: the file holds no transactions, and the restore keeps the live ones.
    {
        Database source = Source();
        // A fresh backup without transactions is taken into the same folder; the restore below
        // reads that one.
        systembackup::TakeBackup(source.connection(), sourceFolder.path(), backupFolder.path(), false);
    }
    const auto check = systembackup::CheckBackup(live->connection(), backupFolder.path());
    EXPECT_EQ(check.refusal, systembackup::Refusal::None);
    EXPECT_FALSE(check.hasTransactions);
    // Transactions are asked for, but the file holds none, so the live ones stay as before.
    Restore(true, false);
    ExpectRestored(true, false);
}

TEST_P(SystemBackupTest, ImportKeepsTheDownloadTablesAndCardSendArchives)
{
    liveConnectionFree = TableChecksums(live->connection(), ConnectionColumns);
    Restore(true, true);
    ExpectRestored(false, true);
    // The North send archive was among the live tables, so the comparison above covered a kept
    // send archive.
    EXPECT_TRUE(liveConnectionFree.contains(ads::UserTableName(TAdsUserTable::SendArchive, "North")));
}

TEST_P(SystemBackupTest, AFailureBeforeTheSwapChangesNothing)
{
    // The hook throws before the swap; the restore must pass the exception on and leave every
    // column, connection state included, as it was.
    systembackup::RestoreRequest request { backupFolder.path(), liveFolder.path(), false, true,
        [] { throw std::runtime_error("disk full"); } };
    EXPECT_THROW(systembackup::RestoreBackup(live->connection(), request), std::runtime_error);
    EXPECT_EQ(TableChecksums(live->connection()), liveSums);
    if (!Remote()) {
        EXPECT_FALSE(QDir(ads::StagingFolder(live->connection())).exists());
    }
}

// Failures where the result is built beside the live database: a disk that fills while the backup is
// copied, and a result gone at the swap, when the live database is already closed for it.
TEST_P(SystemBackupTest, AFailureAtTheSwapLeavesTheLiveDatabaseWholeAndInUse)
{
    // The Remote restore has no staging file to fill or remove.
    if (Remote())
        GTEST_SKIP() << "a Remote restore is built in one transaction";
    const QString staged = QDir(ads::StagingFolder(live->connection())).filePath(ads::kDatabaseFileName);
    // The backup's size sets the file-size limit: a 400 KB backup gives a 200 KB limit, so the
    // copy fails halfway.
    const qint64 backupSize = QFileInfo(BackupFile(backupFolder.path())).size();
    struct Case {
        const char* name;
        std::function<void()> beforeRestore;
        std::function<void()> beforeSwap;
    };
    // The current limit is saved and the scope guard puts it back even when an assertion leaves
    // the test early.
    rlimit unlimited {};
    getrlimit(RLIMIT_FSIZE, &unlimited);
    const auto restoreLimit = qScopeGuard([&] { setrlimit(RLIMIT_FSIZE, &unlimited); });
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
    // process.
    std::signal(SIGXFSZ, SIG_IGN);
    const Case cases[] = {
        { "the disk fills while the backup is copied",
            [&] {
                rlimit shortDisk = unlimited;
                // Only the soft limit is lowered, so setrlimit can raise it again afterwards.
                shortDisk.rlim_cur = rlim_t(backupSize / 2);
                setrlimit(RLIMIT_FSIZE, &shortDisk);
            },
            {} },
        { "the result is gone at the swap", {}, [&] { QFile::remove(staged); } },
    };
    // Each case prepares its failure just before the restore; the second removes the staged file
    // from the hook, after the live database has been closed for the swap.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        systembackup::RestoreRequest request { backupFolder.path(), liveFolder.path(), false, true, c.beforeSwap };
        if (c.beforeRestore)
            c.beforeRestore();
        EXPECT_ANY_THROW(systembackup::RestoreBackup(live->connection(), request));
        // The limit is lifted before the checksums are read so nothing else fails to write.
        setrlimit(RLIMIT_FSIZE, &unlimited);
        EXPECT_EQ(TableChecksums(live->connection()), liveSums);
        EXPECT_FALSE(QDir(ads::StagingFolder(live->connection())).exists());
    }
    // The connection goes on writing to the live database.
    AppendRow(live->connection(), "ARC_LIST.DBF", { { "ARC_FILE", "After" } });
    EXPECT_EQ(Column(live->connection(), "SELECT ARC_FILE FROM ARC_LIST WHERE ARC_FILE = 'After'"), QStringList { "After" });
}

// Every connection on the database reads the restored rows: another program's, and the program's own
// others.
TEST_P(SystemBackupTest, EveryConnectionOnTheDatabaseReadsTheRestoredRows)
{
    if (Remote())
        GTEST_SKIP() << "a Remote restore is built in one transaction";
    const QString citySql = "SELECT DISTINCT trim(CITY) FROM LOCATIONS";
    liveConnectionFree = TableChecksums(live->connection(), ConnectionColumns);
    {
        sqlite3* other = nullptr;
        // A separate engine connection opens the same database file, independent of the program's
        // connections.
        ASSERT_EQ(sqlite3_open(live->connection().DatabaseFile().toUtf8().constData(), &other), SQLITE_OK);
        const auto close = qScopeGuard([other] { sqlite3_close(other); });
        auto cities = [&] {
            QStringList values;
            // The callback collects the first column of each row and returns 0 so every row is
            // read.
            sqlite3_exec(
                other, citySql.toUtf8().constData(),
                [](void* out, int, char** row, char**) {
                    *static_cast<QStringList*>(out) << QString::fromUtf8(row[0]);
                    return 0;
                },
                &values, nullptr);
            return values;
        };
        ASSERT_EQ(cities(), QStringList { "live" });
        Restore(true, false);
        ExpectRestored(false, false);
        EXPECT_EQ(cities(), QStringList { "src" });
    }

    // The data module's second connection is opened explicitly so a restore happens while it is
    // connected.
    ads::TAdsConnection& own = live->dm->AdsConnectProc;
    own.Connect();
    // Every location row gets the same city, so the distinct query gives one value.
    own.Execute("UPDATE LOCATIONS SET CITY = 'again'");
    ASSERT_EQ(Column(own, citySql), QStringList { "again" });
    Restore(true, false);
    ExpectRestored(false, false);
    EXPECT_EQ(Column(own, citySql), QStringList { "src" });
    // A write through the second connection is read through the main one, showing both use the
    // restored file.
    own.Execute("UPDATE LOCATIONS SET CITY = 'after'");
    EXPECT_EQ(Column(live->connection(), citySql), QStringList { "after" });

    // A query open across the restore still reads the rows it found.
    ads::TAdsQuery open(own, citySql);
    open.Open();
    Restore(true, false);
    open.First();
    ASSERT_FALSE(open.Eof());
    EXPECT_EQ(open.Fields(0).AsString(), "after");
    EXPECT_EQ(Column(live->connection(), citySql), QStringList { "src" });
}

TEST_P(SystemBackupTest, TheBackupIsReadableByItsOwnerOnlyAndCarriesTheSiteKey)
{
    Database source = Source();
    // The site key file sits beside the source database; the backup carries it and the restore
    // puts it in the live folder.
    QFile key(QDir(sourceFolder.path()).filePath("siteKey.ini"));
    ASSERT_TRUE(key.open(QIODevice::WriteOnly));
    key.write("[Key]\nValue=1234\n");
    key.close();
    systembackup::TakeBackup(source.connection(), sourceFolder.path(), backupFolder.path(), true);
    for (const QString& name : { BackupFile(backupFolder.path()), backupFolder.file("siteKey.ini") }) {
        // Masking with 0x0FFF drops the Owner flags, and clearing the user read and write flags
        // leaves only group, other and user-execute bits, which must all be zero.
        EXPECT_EQ(QFile::permissions(name) & 0x0FFF & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
            QFile::Permissions()) << name.toStdString();
    }
    Restore(true, false);
    EXPECT_EQ(QFile(QDir(liveFolder.path()).filePath("siteKey.ini")).size(), key.size());
}

// Writes a copy of a backup file, changed by change.
void ChangeBackup(const QString& from, const QString& to, const std::function<void(QByteArray&)>& change)
{
    // Reads the whole file, lets change alter the bytes, and writes them to the new path; a failed
    // open ends the helper through the assertion.
    QFile in(from);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QByteArray bytes = in.readAll();
    change(bytes);
    QFile out(to);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
}

// A backup of a database that is not one of this program: a file of the embedded engine, or an
// archive of an empty server database.
void ForeignBackup(const QString& file, bool remote)
{
    // Locally a new engine file with one unrelated table; on the server a custom-format dump of a
    // fresh empty database, allowed 60 seconds.
    if (!remote) {
        sqlite3* db = nullptr;
        sqlite3_open(file.toUtf8().constData(), &db);
        EXPECT_EQ(sqlite3_exec(db, "CREATE TABLE notes(x TEXT)", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        return;
    }
    QProcess dump;
    dump.start(PgServer::Instance().BinFolder() + "/pg_dump",
        { "--format=custom", "--file=" + file, "--dbname=" + PgServer::Instance().NewDatabase() });
    ASSERT_TRUE(dump.waitForFinished(60000));
    EXPECT_EQ(dump.exitCode(), 0) << dump.readAllStandardError().toStdString();
}

TEST_P(SystemBackupTest, TheDialogRefusesWhatItCannotReadBackAndChangesNothing)
{
    struct Case {
        const char* name;
        std::function<void(const QString& file)> make;
        int text;
        bool localOnly = false;
    };
    const QString good = BackupFile(backupFolder.path());
    const Case cases[] = {
        { "truncated", [&](const QString& f) { ChangeBackup(good, f, [](QByteArray& b) { b.truncate(b.size() * 3 / 4); }); }, 4922 },
        { "flipped bytes",
            [&](const QString& f) {
                ChangeBackup(good, f, [](QByteArray& b) {
                    // The engine file header stores the page size big-endian at bytes 16 and 17,
                    // with 1 meaning 65536; the first 64 bytes of the third page are then
                    // inverted, so a 4096-byte page gives bytes 8192 to 8255.
                    const int page = (uchar(b[16]) << 8 | uchar(b[17])) == 1 ? 65536 : (uchar(b[16]) << 8 | uchar(b[17]));
                    for (int i = 0; i < 64; ++i)
                        b[2 * page + i] = char(~b[2 * page + i]);
                });
            },
            4922, true },
        { "text file", [&](const QString& f) { ChangeBackup(good, f, [](QByteArray& b) { b = "Locations and readers\n"; }); }, 4922 },
        { "another program's database", [&](const QString& f) { ForeignBackup(f, Remote()); }, 4923 },
        { "newer layout",
            [&](const QString& f) {
                Database source = Source();
                // The schema version is set one above the program's before the backup is taken
                // into the case's folder.
                source.connection().Dictionary().SetProperty(kSchemaVersionProperty, QString::number(kSchemaVersion + 1));
                systembackup::TakeBackup(source.connection(), sourceFolder.path(), QFileInfo(f).path(), true);
            },
            4924 },
        { "no file", [](const QString&) {}, 4921 },
        { "the database folder", {}, 548 },
    };
    // Cases marked local-only are skipped on Remote, where the backup is not an engine file.
    for (const Case& c : cases) {
        if (c.localOnly && Remote())
            continue;
        SCOPED_TRACE(c.name);
        TempFolder folder;
        // The no-file case writes nothing, leaving the folder empty; the database-folder case has
        // no maker and points at the live folder with a trailing slash.
        if (c.make)
            c.make(BackupFile(folder.path()));
        vcl::MessageBoxRecorder boxes;
        boxes.Answer(vcl::mrYes);
        TfrmBackup dialog(live->connection(), liveFolder.path());
        dialog.BackupMode = false;
        dialog.DirectoryListBox1->setText(c.make ? folder.path() : liveFolder.path() + "/");
        // Each refusal shows exactly one message, leaves every live row as it was and does not
        // accept the dialog, even with Yes answered to any question.
        EXPECT_FALSE(dialog.BitBtn1Click());
        EXPECT_EQ(boxes.Texts(), QStringList { LoadLangString(c.text) });
        EXPECT_EQ(TableChecksums(live->connection()), liveSums);
        EXPECT_NE(dialog.result(), QDialog::Accepted);
    }
}

TEST_P(SystemBackupTest, TheDialogRestoresAfterTheTransactionQuestion)
{
    liveConnectionFree = TableChecksums(live->connection(), ConnectionColumns);
    vcl::MessageBoxRecorder boxes;
    // Answering No to the transaction question keeps the live transaction tables, which
    // ExpectRestored checks with true.
    boxes.Answer(vcl::mrNo);
    TfrmBackup dialog(live->connection(), liveFolder.path());
    dialog.BackupMode = false;
    dialog.DirectoryListBox1->setText(backupFolder.path());
    EXPECT_TRUE(dialog.BitBtn1Click());
    EXPECT_EQ(boxes.Texts(), QStringList { LoadLangString(4111) });
    EXPECT_EQ(dialog.StatusLines.last(), LoadLangString(547));
    // A restore remembers the chosen folder in the registry.
    EXPECT_EQ(vcl::Registry::ReadString("Config", "Backup path"), backupFolder.path());
    ExpectRestored(true, false);

    // An import leaves the remembered backup folder as it was.
    vcl::Registry::WriteString("Config", "Backup path", liveFolder.path());
    boxes.Answer(vcl::mrYes);
    TfrmBackup import(live->connection(), liveFolder.path());
    import.BackupMode = false;
    import.ImportMode = true;
    import.DirectoryListBox1->setText(backupFolder.path());
    EXPECT_TRUE(import.BitBtn1Click());
    EXPECT_EQ(import.StatusLines.last(), LoadLangString(4614));
    // The import leaves the remembered folder at the value written just before.
    EXPECT_EQ(vcl::Registry::ReadString("Config", "Backup path"), liveFolder.path());
}

TEST_P(SystemBackupTest, TheDialogBacksUpWithOrWithoutTheTransactions)
{
    // Yes takes the transactions into the backup and No leaves them out, as CheckBackup reports
    // afterwards.
    for (const int answer : { vcl::mrYes, vcl::mrNo }) {
        TempFolder target;
        vcl::MessageBoxRecorder boxes;
        boxes.Answer(answer);
        TfrmBackup dialog(live->connection(), liveFolder.path());
        dialog.DirectoryListBox1->setText(target.path() + "/");
        EXPECT_TRUE(dialog.BitBtn1Click());
        EXPECT_EQ(boxes.Texts(), QStringList { LoadLangString(4110) });
        EXPECT_EQ(dialog.StatusLines.last(), LoadLangString(529));
        // The trailing slash given to the dialog is gone from the remembered path.
        EXPECT_EQ(vcl::Registry::ReadString("Config", "Backup path"), target.path());
        const auto check = systembackup::CheckBackup(live->connection(), target.path());
        EXPECT_EQ(check.refusal, systembackup::Refusal::None);
        EXPECT_EQ(check.hasTransactions, answer == vcl::mrYes);
    }
}

TEST(ChosenFolderTest, TrailingSeparatorsGoTheRootStaysAndLinksToTheDatabaseFolderAreFound)
{
    TempFolder folder;
    QDir(folder.path()).mkpath("db");
    QFile::link(folder.file("db"), folder.file("link"));
    // The root keeps its only separator, trailing separators are dropped, and a folder that does
    // not exist gives an empty string.
    EXPECT_EQ(systembackup::ChosenFolder("/"), "/");
    EXPECT_EQ(systembackup::ChosenFolder(folder.file("db") + "//"), folder.file("db"));
    EXPECT_EQ(systembackup::ChosenFolder(folder.file("none")), "");
    // A link to the database folder counts as that folder even with a trailing slash; its parent
    // folder does not.
    EXPECT_TRUE(systembackup::IsDatabaseFolder(folder.file("link"), folder.file("db") + "/"));
    EXPECT_FALSE(systembackup::IsDatabaseFolder(folder.path(), folder.file("db")));
}

} // namespace
