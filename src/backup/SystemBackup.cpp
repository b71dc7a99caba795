/*
 * Performs the system backup, its check and its restore on the ads data layer. TakeBackup writes
 * the database copy, leaving out the transaction tables when asked, and copies the site key beside
 * it. CheckBackup looks at the file's presence, integrity, dictionary and versions, in that order.
 * RestoreBackup gives ads::RestoreDatabaseStaged a KeepLive rule for the tables that stay live and
 * a Prepare step that clears the connection state on the staged copy; the site key is copied back
 * only after the swap returns. The table predicates match SQL table names and serve both the
 * backup filter and KeepLive.
 */
#include "backup/SystemBackup.h"

#include "data/DataModule.h"
#include "data/SchemaUpgrade.h"

#include "platform/ads/Backup.h"
#include "platform/ads/Connection.h"
#include "platform/ads/StagedRestore.h"
#include "platform/ads/Table.h"
#include "platform/ads/TableNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>

namespace systembackup {

namespace {

    // Read and write for the owner; group and others get nothing.
    constexpr QFileDevice::Permissions OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

    // Copies a file over another, readable by its owner only; the target is replaced only once the
    // whole copy is written.
    void CopyOwnerOnly(const QString& from, const QString& to)
    {
        // The copy goes to a .part file first. Any leftover part is removed because QFile::copy
        // does not overwrite an existing file.
        const QString partial = to + ".part";
        QFile::remove(partial);
        if (!QFile::copy(from, partial) || !QFile::setPermissions(partial, OwnerOnly)) {
            QFile::remove(partial);
            throw std::runtime_error(QString("Cannot copy %1 to %2").arg(from, to).toStdString());
        }
        // The target is removed first because QFile::rename does not replace an existing file.
        QFile::remove(to);
        if (!QFile::rename(partial, to)) {
            QFile::remove(partial);
            throw std::runtime_error(QString("Cannot write %1").arg(to).toStdString());
        }
    }

    // The major version decides first. With equal majors, a higher minor is newer: ours 2.1
    // against a file's 2.3 gives true. Otherwise the schema version property decides, and a
    // missing property reads as 0.
    bool NewerThanOurs(const ads::BackupFileFacts& facts)
    {
        if (facts.VersionMajor != kDictionaryVersionMajor)
            return facts.VersionMajor > kDictionaryVersionMajor;
        if (facts.VersionMinor > kDictionaryVersionMinor)
            return true;
        return facts.Properties.value(kSchemaVersionProperty).toInt() > kSchemaVersion;
    }

    // A file at 1.x against ours at 2.y, or 2.0 against 2.1, is older. CheckBackup tests this
    // before NewerThanOurs, so a lower minor never reaches the schema comparison.
    bool OlderThanReadable(const ads::BackupFileFacts& facts)
    {
        return facts.VersionMajor < kDictionaryVersionMajor
            || (facts.VersionMajor == kDictionaryVersionMajor && facts.VersionMinor < kDictionaryVersionMinor);
    }

    // Every location, connection group and reader of the staged database disconnected and logged out.
    // Returns the locations whose readers were logged in.
    QStringList ClearConnectionState(ads::TAdsConnection& staged)
    {
        // Only rows that are connected or still hold a workstation are edited, so the other rows
        // are never posted.
        ads::TAdsTable locations(staged, "LOCATIONS.DBF");
        locations.Open();
        for (locations.First(); !locations.Eof(); locations.Next()) {
            if (!locations.FieldByName("CONNECTED").AsBool() && locations.FieldByName("CONNECT_WS").IsNull())
                continue;
            locations.Edit();
            locations.FieldByName("CONNECTED").SetBool(false);
            locations.FieldByName("CONNECT_BY").Clear();
            locations.FieldByName("CONNECT_WS").Clear();
            locations.FieldByName("CONNECT_HB").SetInteger(0);
            locations.Post();
        }
        // Groups are edited only when connected or still holding a port handle.
        ads::TAdsTable groups(staged, "GROUPS.DBF");
        groups.Open();
        for (groups.First(); !groups.Eof(); groups.Next()) {
            if (!groups.FieldByName("CONNECTED").AsBool() && groups.FieldByName("COM_HANDEL").AsInteger() == 0)
                continue;
            groups.Edit();
            groups.FieldByName("CONNECTED").SetBool(false);
            groups.FieldByName("COM_HANDEL").SetInteger(0);
            groups.Post();
        }
        // Each logged-in reader's trimmed location is added once, and the reader is logged out.
        // Readers at A, B and A give A, B.
        QStringList loggedIn;
        ads::TAdsTable readers(staged, "READERS.DBF");
        readers.Open();
        for (readers.First(); !readers.Eof(); readers.Next()) {
            if (!readers.FieldByName("PC_LOGIN").AsBool())
                continue;
            const QString location = readers.FieldByName("LOCATION").AsString().trimmed();
            if (!loggedIn.contains(location))
                loggedIn << location;
            readers.Edit();
            readers.FieldByName("PC_LOGIN").SetBool(false);
            readers.Post();
        }
        return loggedIn;
    }

    // The fixed start of the SQL names of a kind of tables named after user data.
    QString UserTablePrefix(ads::TAdsUserTable kind)
    {
        // Builds the name for the placeholder X and drops its last character, so the placeholder
        // must end the name.
        return ads::UserTableName(kind, "X").chopped(1);
    }

} // namespace

QString BackupFileIn(const ads::TAdsConnection& connection, const QString& folder)
{
    return QDir(folder).filePath(ads::BackupFileName(connection));
}

bool IsTransactionTable(const QString& sqlTable)
{
    // Used both as the backup's leave-out rule and, when transactions are not taken, to keep the
    // live ones during a restore.
    return sqlTable == "QVTRANS" || sqlTable == "ARC_LIST"
        || sqlTable.startsWith(UserTablePrefix(ads::TAdsUserTable::TransactionArchive));
}

bool IsOperatorTable(const QString& sqlTable)
{
    return sqlTable == "__ADS_USERS" || sqlTable == "__ADS_GROUPS" || sqlTable == "__ADS_MEMBERS"
        || sqlTable == "OPGRPPRIV";
}

bool IsActivityLogTable(const QString& sqlTable)
{
    return sqlTable == "ACTV_LOG";
}

bool IsImportKeptTable(const QString& sqlTable)
{
    return sqlTable == "DOWNLOAD" || sqlTable == "DWNLDARC"
        || sqlTable.startsWith(UserTablePrefix(ads::TAdsUserTable::SendArchive));
}

// The path " /tmp/x/ " gives "/tmp/x"; a file or a missing path gives empty.
QString ChosenFolder(const QString& folder)
{
    const QString trimmed = folder.trimmed();
    if (trimmed.isEmpty() || !QFileInfo(trimmed).isDir())
        return {};
    return QDir::cleanPath(QFileInfo(trimmed).absoluteFilePath());
}

bool IsDatabaseFolder(const QString& chosen, const QString& databaseFolder)
{
    // canonicalFilePath resolves links but is empty for a path that does not exist. In that case
    // the cleaned paths are compared as text.
    const QString a = QFileInfo(chosen).canonicalFilePath();
    const QString b = QFileInfo(databaseFolder).canonicalFilePath();
    if (!a.isEmpty() && !b.isEmpty())
        return a == b;
    return QDir::cleanPath(chosen) == QDir::cleanPath(databaseFolder);
}

void TakeBackup(ads::TAdsConnection& connection, const QString& databaseFolder, const QString& folder,
    bool withTransactions)
{
    // With transactions an empty rule is passed; without them IsTransactionTable is the rule.
    ads::BackupDatabase(connection, BackupFileIn(connection, folder), withTransactions ? ads::TableRule {} : IsTransactionTable);
    // The site key is copied beside the backup only when it exists in the database folder.
    const QString siteKey = QDir(databaseFolder).filePath(kSiteKeyFile);
    if (QFileInfo::exists(siteKey))
        CopyOwnerOnly(siteKey, QDir(folder).filePath(kSiteKeyFile));
}

BackupCheck CheckBackup(const ads::TAdsConnection& connection, const QString& folder)
{
    const ads::BackupFileFacts facts = ads::InspectBackupFile(connection, BackupFileIn(connection, folder));
    BackupCheck check;
    // The checks are ordered from the most basic to the least basic, and the first one that fails
    // sets the refusal.
    if (!facts.Exists)
        check.refusal = Refusal::NoFile;
    else if (!facts.Intact)
        check.refusal = Refusal::Damaged;
    else if (!facts.HasDictionary || OlderThanReadable(facts))
        check.refusal = Refusal::NotOurs;
    else if (NewerThanOurs(facts))
        check.refusal = Refusal::Newer;
    // This is set even when a refusal is recorded; RunRestore uses it only when the refusal is
    // None.
    check.hasTransactions = facts.Tables.contains("QVTRANS");
    return check;
}

RestoreOutcome RestoreBackup(ads::TAdsConnection& connection, const RestoreRequest& request)
{
    const QString file = BackupFileIn(connection, request.folder);
    // The request's choice counts only if the file really holds the transaction table. Otherwise
    // the live transactions are kept.
    const bool withTransactions = request.withTransactions && ads::BackupFileTables(connection, file).contains("QVTRANS");
    RestoreOutcome outcome;
    ads::StagedRestoreSteps steps;
    // Operators and the activity log always stay live. Transactions stay live when they are not
    // taken, and an import also keeps the download tables and the send archives.
    steps.KeepLive = [&](const QString& table) {
        return IsOperatorTable(table) || IsActivityLogTable(table) || (!withTransactions && IsTransactionTable(table))
            || (request.import && IsImportKeptTable(table));
    };
    // Runs on the staged copy before the swap: the connection state is cleared first, then the
    // hook, whose exception stops the run.
    steps.Prepare = [&](ads::TAdsConnection& staged) {
        outcome.loggedInLocations = ClearConnectionState(staged);
        if (request.beforeSwap)
            request.beforeSwap();
    };
    ads::RestoreDatabaseStaged(connection, file, steps);

    // The site key is copied back only after the staged restore has returned, and only when the
    // backup folder holds one.
    const QString siteKey = QDir(request.folder).filePath(kSiteKeyFile);
    if (QFileInfo::exists(siteKey))
        CopyOwnerOnly(siteKey, QDir(request.databaseFolder).filePath(kSiteKeyFile));
    return outcome;
}

} // namespace systembackup
