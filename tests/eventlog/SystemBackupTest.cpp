// System backup, restore and import on real databases in temporary folders: every table kind goes out
// and comes back, what a restore keeps of the live database, the connection state it clears, and the
// backups it refuses without changing anything.
#include "eventlog/BackupForm.h"
#include "eventlog/SystemBackup.h"

#include "data/DataModule.h"
#include "data/DownloadLists.h"
#include "data/SchemaUpgrade.h"
#include "data/TableRestructure.h"
#include "support/TempFolder.h"
#include "texts/LangStrings.h"

#include "platform/ads/Dictionary.h"
#include "platform/ads/SqliteBackend.h"
#include "platform/ads/StagedRestore.h"
#include "platform/ads/Table.h"
#include "platform/ads/TableNames.h"
#include "platform/vcl/MessageBoxes.h"
#include "platform/vcl/Registry.h"

#include <QCryptographicHash>
#include <QFile>
#include <QLineEdit>
#include <QMap>
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <ostream>
#include <sqlite3.h>

// Lets gtest print QString values as quoted text in failure messages.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

using Checksums = QMap<QString, QByteArray>;
using ads::TAdsUserTable;

// The connection columns a restore clears, left out of the comparisons.
const QStringList ConnectionColumns { "CONNECTED", "CONNECT_BY", "CONNECT_WS", "CONNECT_HB", "COM_HANDEL", "PC_LOGIN" };

// A row checksum per table of the database (the engine's own tables aside).
Checksums TableChecksums(ads::TAdsConnection& connection, const QStringList& skipColumns = {})
{
    // Lists tables straight from sqlite_master through the engine's handle, skipping SQLite's
    // internal tables.
    sqlite3* db = ads::SqliteHandle(connection);
    QStringList tables;
    sqlite3_stmt* list = nullptr;
    sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite%'", -1, &list,
        nullptr);
    while (sqlite3_step(list) == SQLITE_ROW)
        tables << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(list, 0)));
    sqlite3_finalize(list);
    Checksums sums;
    for (const QString& table : tables) {
        QCryptographicHash hash(QCryptographicHash::Sha1);
        sqlite3_stmt* rows = nullptr;
        // Rows are read in rowid order, so the sum depends on both the content and the order of
        // the rows. Each kept cell adds its type code, its bytes and a separator, so NULL, empty
        // text and 0 hash differently.
        const QByteArray sql = QString("SELECT * FROM \"%1\" ORDER BY rowid").arg(table).toUtf8();
        sqlite3_prepare_v2(db, sql.constData(), -1, &rows, nullptr);
        qint64 count = 0;
        while (sqlite3_step(rows) == SQLITE_ROW) {
            ++count;
            for (int c = 0; c < sqlite3_column_count(rows); ++c) {
                if (skipColumns.contains(QString::fromUtf8(sqlite3_column_name(rows, c))))
                    continue;
                hash.addData(QByteArray::number(sqlite3_column_type(rows, c)));
                hash.addData(QByteArray(reinterpret_cast<const char*>(sqlite3_column_blob(rows, c)), sqlite3_column_bytes(rows, c)));
                hash.addData("|");
            }
        }
        sqlite3_finalize(rows);
        // Keyed by upper-cased table name, with the value "count:hex SHA-1", e.g. "2:…" for two
        // rows.
        sums.insert(table.toUpper(), QByteArray::number(count) + ":" + hash.result().toHex());
    }
    return sums;
}

void AddRow(ads::TAdsConnection& connection, const QString& table, const QVariantMap& values)
{
    ads::TAdsTable t(connection, table);
    t.Open();
    t.Append();
    for (auto it = values.begin(); it != values.end(); ++it)
        t.FieldByName(it.key()).SetValue(it.value());
    t.Post();
}

// A database in a folder with its dictionary, as the program starts on it.
struct Database {
    // All four connections point at the folder before the dictionary is delivered; then the main
    // connection connects as administrator.
    explicit Database(const QString& folder)
    {
        dm = std::make_unique<TDM>();
        for (ads::TAdsConnection* connection :
            { &dm->AdsDictionary1, &dm->TalvexConnection, &dm->AdsConnectProc, &dm->adsFreeCon })
            connection->SetConnectPath(folder);
        dm->DeliverDictionary();
        dm->TalvexConnection.SetUsername(ads::kAdministratorUser);
        dm->TalvexConnection.Connect();
    }
    ads::TAdsConnection& connection() { return dm->TalvexConnection; }
    std::unique_ptr<TDM> dm;
};

// One row in every kind of table, with two locations connected and readers logged in at both.
void FillEveryTableKind(ads::TAdsConnection& c, const QString& tag)
{
    // Each location gets a LOCATIONS, GROUPS and READERS row with connection or login state set,
    // plus its own send-archive and answer tables. USERNUM tag.size()*11 is 33 for "src" and 44
    // for "live", so the send archives differ between the two databases.
    for (const char* location : { "North", "South" }) {
        AddRow(c, "LOCATIONS.DBF", { { "LOCATION", location }, { "CONNECTED", true }, { "CONNECT_BY", "ADMIN" },
                                      { "CONNECT_WS", "ws1" }, { "CITY", tag } });
        AddRow(c, "GROUPS.DBF", { { "LOCATION", location }, { "CONNECTED", true }, { "COM_HANDEL", 7 } });
        AddRow(c, "READERS.DBF", { { "LOCATION", location }, { "READER_ID", tag + location }, { "PC_LOGIN", true } });
        const QString send = download::CreateLocationTable(c, TAdsUserTable::SendArchive, location);
        AddRow(c, send, { { "LOCATION", location }, { "USERNUM", tag.size() * 11 } });
        const QString answer = download::CreateLocationTable(c, TAdsUserTable::AnswerTable, location);
        AddRow(c, answer, { { "LOCATION", location }, { "USERNUM", 12 } });
    }
    AddRow(c, "CARDUS2.DBF", { { "USERNUM", 100 }, { "LASTNAME", tag }, { "LOCATION", "North" } });
    AddRow(c, "QVTRANS.DBF", { { "USER_ID", 100 }, { "LOCATION", "North" }, { "LASTNAME", tag } });
    AddRow(c, "ARC_LIST.DBF", { { "ARC_FILE", "Old" + tag } });
    // Archive table named "Old"+tag, also listed in ARC_LIST above.
    AddRow(c, restructure::CreateArchiveTable(c, "Old" + tag), { { "USER_ID", 5 }, { "LASTNAME", tag } });
    AddRow(c, "DOWNLOAD.DBF", { { "USERNUM", 9 }, { "LOCATION", tag } });
    AddRow(c, "BadgeLayouts.adt", { { "LAYOUT_NAME", tag } });
    AddRow(c, "OPGRPPRIV.DBF", { { "OP_GRP", "Group " + tag }, { "ADMIN_PRIV", 1 } });
    AddRow(c, "ACTV_LOG", { { "OPERATOR", "ADMIN" }, { "ACTION", "Work " + tag } });
    // A per-tag operator, OP_src or OP_live, tells afterwards whose operators survived.
    c.Dictionary().CreateUser("OP_" + tag, "secret password");
}

bool Kept(const QString& table, bool transactions, bool import)
{
    // A table keeps its live content after a restore if it holds operators or the activity log.
    // Transaction tables are also kept when transactions is set, and import-kept tables when
    // import is set.
    return systembackup::IsOperatorTable(table) || systembackup::IsActivityLogTable(table)
        || (transactions && systembackup::IsTransactionTable(table)) || (import && systembackup::IsImportKeptTable(table));
}

class SystemBackupTest : public ::testing::Test {
protected:
    // Takes a backup of a filled source database, then starts a fresh live database with rows of its own.
    void SetUp() override
    {
        {
            // The source database lives in its own block, so it is destroyed before the live one
            // is created. Its sums leave out the connection columns, which a restore clears.
            Database source(sourceFolder.path());
            FillEveryTableKind(source.connection(), "src");
            ASSERT_NO_THROW(systembackup::TakeBackup(source.connection(), sourceFolder.path(), backupFolder.path(), true));
            sourceSums = TableChecksums(source.connection(), ConnectionColumns);
        }
        live = std::make_unique<Database>(liveFolder.path());
        FillEveryTableKind(live->connection(), "live");
        liveSums = TableChecksums(live->connection());
    }

    systembackup::RestoreOutcome Restore(bool withTransactions, bool import)
    {
        // Fields in order: backup folder, live folder, import, transactions, and an empty hook
        // (the failure test supplies one that throws).
        systembackup::RestoreRequest request { backupFolder.path(), liveFolder.path(), import, withTransactions, {} };
        return systembackup::RestoreBackup(live->connection(), request);
    }

    // After a restore: the kept tables as the live database had them, every other table as the source.
    void ExpectRestored(bool transactionsKept, bool import)
    {
        const Checksums after = TableChecksums(live->connection(), ConnectionColumns);
        // Covers the union of both sides. value() yields an empty array for a table missing on
        // either side, so a dropped or extra table fails too.
        for (const QString& table : after.keys() + sourceSums.keys()) {
            if (table.startsWith("__ADS_TABLES") || table == "__ADS_DICTIONARY")
                continue;
            // Each test must fill liveConnectionFree before restoring; otherwise every kept table
            // is compared with an empty value.
            const Checksums& expected = Kept(table, transactionsKept, import) ? liveConnectionFree : sourceSums;
            EXPECT_EQ(after.value(table), expected.value(table)) << table.toStdString();
        }
    }

    TempFolder sourceFolder, backupFolder, liveFolder;
    std::unique_ptr<Database> live;
    Checksums sourceSums, liveSums, liveConnectionFree;
};

TEST_F(SystemBackupTest, EveryTableKindComesBackButTheKeptOnesAndTheConnectionState)
{
    // Restoring with transactions and no import, so transaction tables must come from the source.
    liveConnectionFree = TableChecksums(live->connection(), ConnectionColumns);
    const auto outcome = Restore(true, false);
    ExpectRestored(false, false);
    // Both locations are reported, as both had connection and login state set before the restore.
    EXPECT_EQ(outcome.loggedInLocations, (QStringList { "North", "South" }));

    // Nothing is connected or logged in afterwards, whatever the backup held.
    auto& c = live->connection();
    for (const char* table : { "LOCATIONS.DBF", "GROUPS.DBF", "READERS.DBF" }) {
        ads::TAdsTable t(c, table);
        t.Open();
        EXPECT_EQ(t.RecordCount(), 2) << table;
        for (t.First(); !t.Eof(); t.Next()) {
            // FindField guards the tables that lack a column.
            const bool connected = t.FindField("CONNECTED") && t.FieldByName("CONNECTED").AsBool();
            const bool loggedIn = t.FindField("PC_LOGIN") && t.FieldByName("PC_LOGIN").AsBool();
            const bool handle = QString(table) == "GROUPS.DBF" && t.FieldByName("COM_HANDEL").AsInteger() != 0;
            EXPECT_FALSE(connected || loggedIn || handle) << table;
        }
    }
    // The operators stay those of the live database.
    EXPECT_TRUE(c.Dictionary().UserExists("OP_live"));
    EXPECT_FALSE(c.Dictionary().UserExists("OP_src"));
    // The staging folder is gone once the restore finishes.
    EXPECT_FALSE(QDir(ads::StagingFolder(c)).exists());
}

TEST_F(SystemBackupTest, WithoutTheTransactionsTheLiveOnesStay)
{
    liveConnectionFree = TableChecksums(live->connection(), ConnectionColumns);
    // Declined at the restore.
    Restore(false, false);
    ExpectRestored(true, false);

    // Left out of the backup: the file holds no transactions, and the restore keeps the live ones.
    {
        // Reopens the source folder from SetUp and overwrites the backup without transactions.
        Database source(sourceFolder.path());
        systembackup::TakeBackup(source.connection(), sourceFolder.path(), backupFolder.path(), false);
    }
    const auto check = systembackup::CheckBackup(backupFolder.path());
    EXPECT_EQ(check.refusal, systembackup::Refusal::None);
    EXPECT_FALSE(check.hasTransactions);
    // Transactions are requested, but the backup holds none, so the live ones still stay.
    Restore(true, false);
    ExpectRestored(true, false);
}

TEST_F(SystemBackupTest, ImportKeepsTheDownloadTablesAndCardSendArchives)
{
    liveConnectionFree = TableChecksums(live->connection(), ConnectionColumns);
    Restore(true, true);
    ExpectRestored(false, true);
    // The live send archive for North is among the compared tables, so the import check above
    // covered it.
    EXPECT_TRUE(liveConnectionFree.contains(ads::UserTableName(TAdsUserTable::SendArchive, "North")));
}

TEST_F(SystemBackupTest, AFailureBeforeTheSwapChangesNothing)
{
    // The hook throws. RestoreBackup must pass the exception on and leave the live sums and the
    // absent staging folder exactly as before.
    systembackup::RestoreRequest request { backupFolder.path(), liveFolder.path(), false, true,
        [] { throw std::runtime_error("disk full"); } };
    EXPECT_THROW(systembackup::RestoreBackup(live->connection(), request), std::runtime_error);
    EXPECT_EQ(TableChecksums(live->connection()), liveSums);
    EXPECT_FALSE(QDir(ads::StagingFolder(live->connection())).exists());
}

TEST_F(SystemBackupTest, TheBackupIsReadableByItsOwnerOnlyAndCarriesTheSiteKey)
{
    Database source(sourceFolder.path());
    // A site key written into the source folder travels with the backup.
    QFile key(QDir(sourceFolder.path()).filePath("siteKey.ini"));
    ASSERT_TRUE(key.open(QIODevice::WriteOnly));
    key.write("[Key]\nValue=1234\n");
    key.close();
    systembackup::TakeBackup(source.connection(), sourceFolder.path(), backupFolder.path(), true);
    for (const QString& name : { systembackup::BackupFileIn(backupFolder.path()), backupFolder.file("siteKey.ini") }) {
        // 0x0FFF keeps Qt's user, group and other bits. After user read and write are removed, any
        // group or other access, or a user execute bit, fails the check.
        EXPECT_EQ(QFile::permissions(name) & 0x0FFF & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
            QFile::Permissions()) << name.toStdString();
    }
    Restore(true, false);
    // The restore puts the site key into the live folder, with the size written above.
    EXPECT_EQ(QFile(QDir(liveFolder.path()).filePath("siteKey.ini")).size(), key.size());
}

// Writes a backup file changed by change into a folder of its own.
void ChangeBackup(const QString& from, const QString& to, const std::function<void(QByteArray&)>& change)
{
    // An ASSERT failure here returns from this helper only; the caller's case then sees no usable
    // backup file.
    QFile in(systembackup::BackupFileIn(from));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QByteArray bytes = in.readAll();
    change(bytes);
    QFile out(systembackup::BackupFileIn(to));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
}

void RunSql(const QString& file, const char* sql)
{
    // Opens the file with SQLite directly, bypassing the engine and its dictionary.
    sqlite3* db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

TEST_F(SystemBackupTest, TheDialogRefusesWhatItCannotReadBackAndChangesNothing)
{
    // Each case builds a folder and expects exactly one message box, whose text is the language
    // string numbered text.
    struct Case {
        const char* name;
        std::function<void(const QString& folder)> make;
        int text;
    };
    const QString good = backupFolder.path();
    const Case cases[] = {
        { "truncated", [&](const QString& f) { ChangeBackup(good, f, [](QByteArray& b) { b.truncate(b.size() * 3 / 4); }); }, 4922 },
        { "flipped bytes",
            [&](const QString& f) {
                ChangeBackup(good, f, [](QByteArray& b) {
                    // Reads the page size from bytes 16–17 of the SQLite header, where 1 means
                    // 65536. It then inverts 64 bytes at the start of the third page.
                    const int page = (uchar(b[16]) << 8 | uchar(b[17])) == 1 ? 65536 : (uchar(b[16]) << 8 | uchar(b[17]));
                    for (int i = 0; i < 64; ++i)
                        b[2 * page + i] = char(~b[2 * page + i]);
                });
            },
            4922 },
        { "text file", [&](const QString& f) { ChangeBackup(good, f, [](QByteArray& b) { b = "Locations and readers\n"; }); }, 4922 },
        { "another program's database", [&](const QString& f) { RunSql(systembackup::BackupFileIn(f), "CREATE TABLE notes(x TEXT)"); }, 4923 },
        { "newer layout",
            [&](const QString& f) {
                // An unchanged copy, then the schema version property is raised one above
                // kSchemaVersion.
                ChangeBackup(good, f, [](QByteArray&) {});
                RunSql(systembackup::BackupFileIn(f),
                    QString("INSERT OR REPLACE INTO __ads_dictionary VALUES ('property:%1', '%2')")
                        .arg(kSchemaVersionProperty).arg(kSchemaVersion + 1).toUtf8().constData());
            },
            4924 },
        { "no file", [](const QString&) {}, 4921 },
        { "the database folder", {}, 548 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        // The case with no maker uses the live folder itself, given with a trailing separator,
        // which must still be recognised and refused.
        if (c.make)
            c.make(folder.path());
        // Yes is preset, so any question would be answered. Only the refusal box may appear, and
        // the live sums must stay unchanged.
        vcl::MessageBoxRecorder boxes;
        boxes.Answer(vcl::mrYes);
        TfrmBackup dialog(live->connection(), liveFolder.path());
        dialog.BackupMode = false;
        dialog.DirectoryListBox1->setText(c.make ? folder.path() : liveFolder.path() + "/");
        // BitBtn1Click returns false when the restore is refused.
        EXPECT_FALSE(dialog.BitBtn1Click());
        EXPECT_EQ(boxes.Texts(), QStringList { LoadLangString(c.text) });
        EXPECT_EQ(TableChecksums(live->connection()), liveSums);
        EXPECT_NE(dialog.result(), QDialog::Accepted);
    }
}

TEST_F(SystemBackupTest, TheDialogRestoresAfterTheTransactionQuestion)
{
    liveConnectionFree = TableChecksums(live->connection(), ConnectionColumns);
    vcl::MessageBoxRecorder boxes;
    // No to the transaction question keeps the live transactions. A completed restore also stores
    // its folder under "Backup path".
    boxes.Answer(vcl::mrNo);
    TfrmBackup dialog(live->connection(), liveFolder.path());
    dialog.BackupMode = false;
    dialog.DirectoryListBox1->setText(backupFolder.path());
    EXPECT_TRUE(dialog.BitBtn1Click());
    EXPECT_EQ(boxes.Texts(), QStringList { LoadLangString(4111) });
    EXPECT_EQ(dialog.StatusLines.last(), LoadLangString(547));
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
    EXPECT_EQ(vcl::Registry::ReadString("Config", "Backup path"), liveFolder.path());
}

TEST_F(SystemBackupTest, TheDialogBacksUpWithOrWithoutTheTransactions)
{
    // Yes includes the transactions in the backup, and CheckBackup reports them.
    for (const int answer : { vcl::mrYes, vcl::mrNo }) {
        TempFolder target;
        vcl::MessageBoxRecorder boxes;
        boxes.Answer(answer);
        TfrmBackup dialog(live->connection(), liveFolder.path());
        // Given with a trailing separator, the folder is stored without it.
        dialog.DirectoryListBox1->setText(target.path() + "/");
        EXPECT_TRUE(dialog.BitBtn1Click());
        EXPECT_EQ(boxes.Texts(), QStringList { LoadLangString(4110) });
        EXPECT_EQ(dialog.StatusLines.last(), LoadLangString(529));
        EXPECT_EQ(vcl::Registry::ReadString("Config", "Backup path"), target.path());
        const auto check = systembackup::CheckBackup(target.path());
        EXPECT_EQ(check.refusal, systembackup::Refusal::None);
        EXPECT_EQ(check.hasTransactions, answer == vcl::mrYes);
    }
}

TEST(ChosenFolderTest, TrailingSeparatorsGoTheRootStaysAndLinksToTheDatabaseFolderAreFound)
{
    TempFolder folder;
    QDir(folder.path()).mkpath("db");
    QFile::link(folder.file("db"), folder.file("link"));
    // The root keeps its separator, other trailing separators go, and a missing folder yields an
    // empty string. IsDatabaseFolder treats a link to the database folder as that folder, but a
    // parent folder is not.
    EXPECT_EQ(systembackup::ChosenFolder("/"), "/");
    EXPECT_EQ(systembackup::ChosenFolder(folder.file("db") + "//"), folder.file("db"));
    EXPECT_EQ(systembackup::ChosenFolder(folder.file("none")), "");
    EXPECT_TRUE(systembackup::IsDatabaseFolder(folder.file("link"), folder.file("db") + "/"));
    EXPECT_FALSE(systembackup::IsDatabaseFolder(folder.path(), folder.file("db")));
}

} // namespace
