/*
 * Copies an old installation's DBF tables, the transaction archives that its ARC_LIST table names
 * and its photo folder into the destination database. CheckSource reads every source table first,
 * so damage raises before anything is written. Run then opens one transaction on the destination
 * and, if asked, drops the destination's tables. It replaces each table through
 * ReplaceWithDbfTable, copies the listed archives and resets the schema version before committing.
 * Per-table problems become TMigrationFailure entries instead of exceptions, and the photos are
 * copied only after the commit and the disconnect.
 */
#include "migration/CopyMigration.h"

#include "migration/DbfImport.h"

#include "data/SchemaUpgrade.h"
#include "platform/ads/AdsError.h"
#include "platform/ads/Connection.h"
#include "platform/ads/Dictionary.h"
#include "platform/ads/Schema.h"
#include "platform/ads/Table.h"
#include "platform/ads/TableNames.h"
#include "platform/dbf/DbfTable.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace {

const char* const kMemoFiles[] = { "CARDUS2.fpt", "RdrCfg.fpt" };
const char* const kBadgeFiles[] = { "BadgeLayouts.adm", "BadgeLayouts.adt", "BadgeLayouts.adi" };
constexpr const char* kPhotoFolder = "User_photos";

QString Reason(const std::exception& error)
{
    return QString::fromUtf8(error.what());
}

// An archive's name as ARC_LIST keeps it, without a ".dbf" it may carry.
QString ArchiveName(const QString& listed)
{
    const QString name = listed.trimmed();
    // Only a trailing ".dbf", in any case, is cut after trimming: " ARC0101.DBF " becomes
    // "ARC0101", while "ARC0101" stays as it is.
    return name.endsWith(".dbf", Qt::CaseInsensitive) ? name.chopped(4) : name;
}

bool PlainFileName(const QString& name)
{
    // Rejects names that would leave the source folder or name the folder itself: "", "a/b",
    // "a\b", "." and "..".
    return !name.isEmpty() && !name.contains('/') && !name.contains('\\') && name != "." && name != "..";
}

} // namespace

TCopyMigration::TCopyMigration(const QString& sourceFolder, const QString& destinationFolder)
    : source_(sourceFolder)
    , destination_(destinationFolder)
{
}

const QStringList& TCopyMigration::TableNames()
{
    // Built once, on the first call. This order is the copy order, and its 15 names give 15 of the
    // kParts progress steps.
    static const QStringList names = { "TZONE", "HOLIDAYS", "LOCATIONS", "GROUPS", "CARDUS2", "READERS", "RdrCfg",
        "QVTRANS", "grp_rdr", "usrGroups", "usrGrpRdr", "ACTV_LOG", "ARC_LIST", "OPGRPPRIV", "VideoCom" };
    return names;
}

const QStringList& TCopyMigration::DestinationTableNames()
{
    // DOWNLOAD, DWLDANSWER and NEWRDRS are dropped on replacement but are not in TableNames, so
    // the copy does not bring them back.
    static const QStringList names = { "CARDUS2", "GROUPS", "GRP_RDR", "HOLIDAYS", "LOCATIONS", "RDRCFG", "READERS",
        "QVTRANS", "TZONE", "USRGROUPS", "USRGRPRDR", "ACTV_LOG", "ARC_LIST", "DOWNLOAD", "DWLDANSWER", "NEWRDRS",
        "OPGRPPRIV", "VIDEOCOM" };
    return names;
}

bool TCopyMigration::DestinationHasTables() const
{
    // Without the database file the answer is false, and no connection is opened.
    if (!QFileInfo::exists(QDir(destination_).filePath(ads::kDatabaseFileName)))
        return false;
    ads::TAdsConnection connection;
    connection.SetConnectPath(destination_);
    connection.Connect();
    // Only the card-holder table is tested; other tables in the destination do not make this true.
    return ads::TableExists(connection, "CARDUS2.DBF");
}

void TCopyMigration::Status(const QString& text) const
{
    if (OnStatus)
        OnStatus(text);
}

void TCopyMigration::Part() const
{
    if (OnPart)
        OnPart();
}

void TCopyMigration::CheckSource(const std::function<void()>& perTable)
{
    for (const QString& name : TableNames()) {
        // A table missing in the source is passed over here; Run lists it as a failure instead.
        const QString path = dbf::TDbfTable::FindFile(source_, name + ".dbf");
        if (!path.isEmpty()) {
            dbf::TDbfTable table(path);
            table.Verify();
        }
        // Called once per name, whether the table was found or not.
        if (perTable)
            perTable();
    }
}

QList<TMigrationFailure> TCopyMigration::Run()
{
    QList<TMigrationFailure> failures;
    QDir().mkpath(destination_);
    ads::TAdsConnection connection;
    connection.SetConnectPath(destination_);
    connection.Connect();
    {
        // Everything up to Commit is one transaction. An exception before Commit skips the commit
        // and leaves Run.
        ads::TAdsTransaction transaction(connection);
        // The drop happens inside the transaction, so a failed run keeps the destination's old
        // tables.
        if (replace_)
            for (const QString& table : DestinationTableNames())
                ads::DropTableIfExists(connection, table);
        for (const QString& name : TableNames()) {
            const QString file = name + ".dbf";
            Status("Status: Copy " + file);
            const QString path = dbf::TDbfTable::FindFile(source_, file);
            if (path.isEmpty()) {
                // A missing table is listed and the loop goes on. Part still runs, so the bar
                // advances once for every name.
                failures << TMigrationFailure { file, "missing in the source folder" };
            } else {
                try {
                    dbf::TDbfTable table(path);
                    // The target is the base name plus ".DBF", so "grp_rdr" becomes "grp_rdr.DBF".
                    // Only the two error types caught below become failures.
                    ReplaceWithDbfTable(table, connection, name + ".DBF", OnBusy);
                } catch (const dbf::EDbfError& error) {
                    failures << TMigrationFailure { file, Reason(error) };
                } catch (const ads::EAdsDatabaseError& error) {
                    failures << TMigrationFailure { file, Reason(error) };
                }
            }
            Part();
        }
        // The memo files came with their tables.
        for (const char* memo : kMemoFiles) {
            Status(QString("Status: Copy ") + memo);
            Part();
        }
        // Runs after the table loop because it reads the ARC_LIST table that the loop just copied
        // into the destination.
        CopyArchives(connection, failures);
        Status("Status: Copy badge layout database");
        for (const char* badge : kBadgeFiles) {
            // A badge-layout file is reported only when it is present in the source; an absent one
            // is no failure.
            if (!dbf::TDbfTable::FindFile(source_, badge).isEmpty())
                failures << TMigrationFailure { badge, "not migrated: not a DBF table" };
            Part();
        }
        // The start of the program brings the copied tables to the current layout.
        connection.Dictionary().SetProperty(kSchemaVersionProperty, "0");
        transaction.Commit();
    }
    connection.Disconnect();
    // The photos are copied outside any transaction, so a photo failure cannot undo the tables.
    CopyPhotos(failures);
    // The last of the kParts steps, counted even when there were no photos.
    Part();
    return failures;
}

void TCopyMigration::CopyArchives(ads::TAdsConnection& connection, QList<TMigrationFailure>& failures)
{
    if (!ads::TableExists(connection, "ARC_LIST.DBF"))
        return;
    ads::TAdsTable list(connection, "ARC_LIST.DBF");
    list.Open();
    list.First();
    while (!list.Eof()) {
        // Rows come from the destination's ARC_LIST, so the failure branch below edits that table
        // inside Run's transaction.
        const QString listed = list.FieldByName("ARC_FILE").AsString();
        const QString name = ArchiveName(listed);
        const QString file = name + ".dbf";
        Status("Status: Copy " + file);
        QString reason;
        // A name with a path part is never looked up and ends as "missing in the source folder".
        const QString path = PlainFileName(name) ? dbf::TDbfTable::FindFile(source_, file) : QString();
        if (path.isEmpty()) {
            reason = "missing in the source folder";
        } else {
            try {
                dbf::TDbfTable table(path);
                ReplaceWithDbfTable(
                    table, connection, ads::UserTableName(ads::TAdsUserTable::TransactionArchive, name), OnBusy);
            } catch (const std::exception& error) {
                reason = Reason(error);
            }
        }
        if (reason.isEmpty()) {
            // Next runs only for a kept row; a failed row is deleted instead, with no Next.
            list.Next();
            continue;
        }
        // The list names only archives that came across.
        failures << TMigrationFailure { file, reason };
        list.Delete();
    }
}

void TCopyMigration::CopyPhotos(QList<TMigrationFailure>& failures)
{
    const QDir from(QDir(source_).filePath(kPhotoFolder));
    const QDir to(QDir(destination_).filePath(kPhotoFolder));
    if (!from.exists() || from.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot))
        return;
    // canonicalFilePath is empty for a path that does not exist, so a destination folder not yet
    // created never matches.
    if (QFileInfo(from.path()).canonicalFilePath() == QFileInfo(to.path()).canonicalFilePath())
        return; // the same folder: the photos are there already
    Status("Status: Copy user photo files");
    QDirIterator it(from.path(), QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString relative = from.relativeFilePath(file);
        const QString target = to.filePath(relative);
        QDir().mkpath(QFileInfo(target).path());
        // QFile::copy does not overwrite an existing file, so any earlier copy is removed first. A
        // failure is listed by its relative path, such as "User_photos/a/b.jpg".
        QFile::remove(target);
        if (!QFile::copy(file, target))
            failures << TMigrationFailure { QString(kPhotoFolder) + '/' + relative, "could not be copied" };
        if (OnBusy)
            OnBusy();
    }
}
