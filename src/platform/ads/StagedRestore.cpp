/*
 * Examines, trims and restores backup files of the embedded database through raw engine handles,
 * and hands the Remote kind to PgBackend. RawDatabase wraps one handle with the case-blind rule
 * registered, and its Run and Column carry every query here; TablesOf and HasTable read the schema
 * catalogue through them. A Local restore copies the backup into a fresh staging folder beside the
 * live file, can swap in live tables and run Prepare on a connection of its own, and only then
 * replaces the live file or copies into it. StagingCleanUp removes that folder on every way out
 * once it exists.
 */
#include "platform/ads/StagedRestore.h"

#include "platform/ads/AdsError.h"
#include "platform/ads/Backend.h"
#include "platform/ads/Connection.h"
#include "platform/ads/PgBackend.h"
#include "platform/ads/SqliteBackend.h"
#include "platform/ads/SqliteTextRule.h"
#include "platform/ads/TableNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

namespace ads {

namespace {

    // One raw handle on a file, closed with its scope.
    class RawDatabase {
    public:
        RawDatabase(const QString& file, int flags)
        {
            // The engine can hand back a handle even when the open fails, so the error text is
            // read from it before it is closed; db_ is set to null because a throw from a
            // constructor skips the destructor.
            const int rc = sqlite3_open_v2(file.toUtf8().constData(), &db_, flags, nullptr);
            if (rc != SQLITE_OK) {
                const QString message = QString("Cannot open %1: %2").arg(file, QString::fromUtf8(sqlite3_errmsg(db_)));
                sqlite3_close_v2(db_);
                db_ = nullptr;
                throw EAdsDatabaseError(AdsErrorKind::Io, message, rc);
            }
            // Registered on every handle so that statements on Char columns and their indexes, the
            // integrity check and CREATE INDEX among them, find the case-blind collation.
            RegisterCaseBlindRule(db_);
        }
        ~RawDatabase() { sqlite3_close_v2(db_); }
        RawDatabase(const RawDatabase&) = delete;
        RawDatabase& operator=(const RawDatabase&) = delete;

        sqlite3* Handle() const { return db_; }

        // The message joins what was attempted with the handle's latest error text, and the
        // engine's code is kept in the exception.
        [[noreturn]] void Fail(int rc, const QString& what) const
        {
            throw EAdsDatabaseError(
                AdsErrorKind::Io, QString("%1: %2").arg(what, QString::fromUtf8(sqlite3_errmsg(db_))), rc);
        }

        // Runs sql with text arguments; each row's first column goes to row when given.
        void Run(const QString& sql, const QStringList& arguments = {},
            const std::function<void(sqlite3_stmt*)>& row = {}) const
        {
            sqlite3_stmt* statement = nullptr;
            const QByteArray text = sql.toUtf8();
            // A failed prepare leaves statement null, so Fail can throw with nothing to finalize.
            int rc = sqlite3_prepare_v2(db_, text.constData(), int(text.size()), &statement, nullptr);
            if (rc != SQLITE_OK)
                Fail(rc, sql);
            // The UTF-8 copies live in values until finalize because SQLITE_STATIC tells the
            // engine not to copy them; arguments[0] binds to the first placeholder.
            QList<QByteArray> values;
            for (const QString& argument : arguments)
                values << argument.toUtf8();
            for (int i = 0; i < values.size(); ++i)
                sqlite3_bind_text(statement, i + 1, values[i].constData(), int(values[i].size()), SQLITE_STATIC);
            while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
                if (row)
                    row(statement);
            }
            // Finalized before rc is checked so the statement is released either way; rc is the
            // code that ended stepping, SQLITE_DONE when every row was read.
            sqlite3_finalize(statement);
            if (rc != SQLITE_DONE)
                Fail(rc, sql);
        }

        // The first column of every row as text; a NULL comes back as a null QString.
        QStringList Column(const QString& sql, const QStringList& arguments = {}) const
        {
            QStringList values;
            Run(sql, arguments, [&](sqlite3_stmt* statement) { values << Text(statement, 0); });
            return values;
        }

        static QString Text(sqlite3_stmt* statement, int column)
        {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
            return text ? QString::fromUtf8(text, sqlite3_column_bytes(statement, column)) : QString();
        }

    private:
        sqlite3* db_ = nullptr;
    };

    // The tables of a schema ("main" or an attached one) that are not the engine's own.
    QStringList TablesOf(const RawDatabase& db, const QString& schema)
    {
        // The underscore is escaped because a bare _ in LIKE matches any one character:
        // sqlite_sequence is left out, a table named sqliteX is kept. The schema is pasted into
        // the text; callers here pass only "main" or "live".
        return db.Column(QString("SELECT name FROM %1.sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' "
                                 "ESCAPE '\\' ORDER BY name")
                             .arg(schema));
    }

    bool HasTable(const RawDatabase& db, const QString& schema, const QString& table)
    {
        return !db.Column(QString("SELECT name FROM %1.sqlite_master WHERE type = 'table' AND name = ?").arg(schema),
                      { table })
                    .isEmpty();
    }

    void CopyFile(const QString& from, const QString& to)
    {
        // The source is read-only; the target file is created when missing.
        RawDatabase source(from, SQLITE_OPEN_READONLY);
        RawDatabase target(to, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        sqlite3_backup* backup = sqlite3_backup_init(target.Handle(), "main", source.Handle(), "main");
        if (!backup)
            target.Fail(sqlite3_errcode(target.Handle()), QString("Cannot copy %1").arg(from));
        // -1 copies every page in one step. Finish runs before either result is checked so the
        // backup object is always released; a step failure is described by the source's handle, a
        // finish failure by the target's.
        const int stepped = sqlite3_backup_step(backup, -1);
        const int finished = sqlite3_backup_finish(backup);
        if (stepped != SQLITE_DONE)
            source.Fail(stepped, QString("Cannot copy %1").arg(from));
        if (finished != SQLITE_OK)
            target.Fail(finished, QString("Cannot copy %1").arg(from));
    }

    // A backup file closed cleanly is the whole database: a copy of the file is a copy of the
    // database. So is one with an empty write-ahead log beside it (the engine leaves one behind a
    // read-only connection, as the check's). One with changes in its log is copied page by page through
    // the engine.
    void StageFile(const QString& from, const QString& to)
    {
        // QFileInfo gives size 0 also when no -wal file exists, so a backup without a log takes
        // the plain copy. QFile::copy does not overwrite, and the staging folder is new, so the
        // target is absent. Owner read and write are set because the staged file is opened for
        // writing next.
        if (QFileInfo(from + "-wal").size() == 0 && QFile::copy(from, to)
            && QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner))
            return;
        // A partial copy is removed before the engine writes the file afresh.
        QFile::remove(to);
        CopyFile(from, to);
    }

    // Puts the live tables the rule names in place of the staged ones, with their indexes and
    // dictionary definitions.
    void KeepLiveTables(const RawDatabase& staged, const QString& liveFile, const TableRule& keepLive)
    {
        staged.Run("ATTACH DATABASE ? AS live", { liveFile });
        try {
            // BEGIN IMMEDIATE takes the write lock at once, so every drop, copy and catalogue row
            // lands together or, on failure, none does.
            staged.Run("BEGIN IMMEDIATE");
            QStringList names;
            // Names from both sides are deduplicated case-blind, the first spelling kept; the rule
            // is asked with the name upper case.
            for (const QString& name : TablesOf(staged, "main") + TablesOf(staged, "live")) {
                if (!names.contains(name, Qt::CaseInsensitive) && keepLive(name.toUpper()))
                    names << name;
            }
            const bool catalogue = HasTable(staged, "main", "__ads_tables") && HasTable(staged, "live", "__ads_tables");
            for (const QString& name : names) {
                const QString quoted = QuoteIdentifier(name);
                // The staged table is dropped whether or not live has one, so a kept table that
                // only the backup has is gone afterwards.
                staged.Run(QString("DROP TABLE IF EXISTS main.%1").arg(quoted));
                const QStringList create
                    = staged.Column("SELECT sql FROM live.sqlite_master WHERE type = 'table' AND name = ?", { name });
                if (!create.isEmpty()) {
                    // The live CREATE text names no schema, so the table is created in main.
                    staged.Run(create.first());
                    staged.Run(QString("INSERT INTO main.%1 SELECT * FROM live.%1").arg(quoted));
                    // Indexes are rebuilt after the rows are in; automatic indexes have no sql
                    // here and come back with the CREATE TABLE itself.
                    for (const QString& index : staged.Column(
                             "SELECT sql FROM live.sqlite_master WHERE type = 'index' AND tbl_name = ? AND sql IS NOT NULL",
                             { name }))
                        staged.Run(index);
                }
                // Dictionary rows are swapped only when both files carry the catalogue table,
                // matched case-blind through upper.
                if (catalogue) {
                    staged.Run("DELETE FROM main.__ads_tables WHERE upper(name) = upper(?)", { name });
                    staged.Run("INSERT INTO main.__ads_tables SELECT * FROM live.__ads_tables WHERE upper(name) = upper(?)",
                        { name });
                }
            }
            staged.Run("COMMIT");
        } catch (...) {
            // Rollback and detach results are ignored so the first error is the one rethrown;
            // DETACH follows ROLLBACK because a database cannot be detached inside an open
            // transaction.
            sqlite3_exec(staged.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_exec(staged.Handle(), "DETACH DATABASE live", nullptr, nullptr, nullptr);
            throw;
        }
        staged.Run("DETACH DATABASE live");
    }

    // Removes the staging folder whatever way the restore ends.
    struct StagingCleanUp {
        QString folder;
        ~StagingCleanUp() { QDir(folder).removeRecursively(); }
    };

} // namespace

// Read-only and without the integrity check; the layer's own __ADS_ tables stay in the list, and a
// file that cannot be opened raises EAdsDatabaseError.
QStringList BackupFileTables(const TAdsConnection& connection, const QString& file)
{
    if (connection.ServerType() == TAdsServerType::Remote)
        return PgBackend::ArchiveTables(file);
    RawDatabase db(file, SQLITE_OPEN_READONLY);
    QStringList tables;
    for (const QString& table : TablesOf(db, "main"))
        tables << table.toUpper();
    return tables;
}

void NoteDictionaryRow(BackupFileFacts& facts, const QString& key, const QString& value)
{
    // Unknown keys are ignored and a non-numeric version becomes 0 through toInt. The nine
    // characters of "property:" are cut, so "property:Colour" is stored under "Colour".
    if (key == "version_major")
        facts.VersionMajor = value.toInt();
    else if (key == "version_minor")
        facts.VersionMinor = value.toInt();
    else if (key.startsWith("property:"))
        facts.Properties.insert(key.mid(9), value);
}

BackupFileFacts InspectBackupFile(const TAdsConnection& connection, const QString& file)
{
    BackupFileFacts facts;
    facts.Exists = QFileInfo(file).isFile();
    // A missing file returns with every other fact false or empty.
    if (!facts.Exists)
        return facts;
    if (connection.ServerType() == TAdsServerType::Remote)
        return PgBackend::InspectArchive(file);
    try {
        RawDatabase db(file, SQLITE_OPEN_READONLY);
        const QStringList check = db.Column("PRAGMA integrity_check");
        // Intact only when the check answers with the single row "ok"; any listed problem leaves
        // it false.
        facts.Intact = check == QStringList { "ok" };
        if (!facts.Intact)
            return facts;
        for (const QString& table : TablesOf(db, "main"))
            facts.Tables << table.toUpper();
        facts.HasDictionary = facts.Tables.contains("__ADS_DICTIONARY") && facts.Tables.contains("__ADS_TABLES");
        if (!facts.HasDictionary)
            return facts;
        db.Run("SELECT key, value FROM __ads_dictionary", {}, [&](sqlite3_stmt* row) {
            NoteDictionaryRow(facts, RawDatabase::Text(row, 0), RawDatabase::Text(row, 1));
        });
        // The __ADS_ tables are removed only once a dictionary was found; without one they stay in
        // Tables.
        facts.Tables.removeIf([](const QString& table) { return table.startsWith("__ADS_"); });
    } catch (const EAdsDatabaseError&) {
        // Tables may be partly filled when the error comes, and Exists stays true.
        facts.Intact = false;
        facts.HasDictionary = false;
    }
    return facts;
}

void LeaveTablesOut(const QString& file, const TableRule& leaveOut)
{
    // Opened without CREATE, so a missing file raises instead of becoming an empty database.
    RawDatabase db(file, SQLITE_OPEN_READWRITE);
    QStringList names;
    for (const QString& name : TablesOf(db, "main")) {
        if (leaveOut(name.toUpper()))
            names << name;
    }
    // Nothing to drop means no transaction and no VACUUM.
    if (names.isEmpty())
        return;
    const bool catalogue = HasTable(db, "main", "__ads_tables");
    db.Run("BEGIN IMMEDIATE");
    try {
        for (const QString& name : names) {
            db.Run(QString("DROP TABLE %1").arg(QuoteIdentifier(name)));
            if (catalogue)
                db.Run("DELETE FROM __ads_tables WHERE upper(name) = upper(?)", { name });
        }
        db.Run("COMMIT");
    } catch (...) {
        sqlite3_exec(db.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    // VACUUM runs after COMMIT because the engine refuses it inside a transaction; it rewrites the
    // file without the dropped tables' pages.
    db.Run("VACUUM");
}

QString StagingFolder(const TAdsConnection& connection)
{
    return QFileInfo(connection.DatabaseFile()).absoluteDir().filePath(".restore");
}

void RestoreDatabaseStaged(TAdsConnection& connection, const QString& file, const StagedRestoreSteps& steps)
{
    if (!QFileInfo(file).isFile())
        throw EAdsDatabaseError(AdsErrorKind::Io, QString("The backup file %1 does not exist").arg(file));
    // A PgBackend engine restores in its own transaction; nothing below runs for it.
    if (auto* server = dynamic_cast<PgBackend*>(&connection.Engine()))
        return server->RestoreStaged(connection, file, steps);
    Backend& live = connection.Engine();
    const QString folder = StagingFolder(connection);
    // A folder left by an earlier run is cleared so the copy goes into an empty one.
    QDir(folder).removeRecursively();
    if (!QDir().mkpath(folder))
        throw EAdsDatabaseError(AdsErrorKind::Io, QString("Cannot create the folder %1").arg(folder));
    // Declared once the folder exists, so the folder is removed on every exit from here on, by
    // return or throw.
    StagingCleanUp cleanUp { folder };
    const QString stagedFile = QDir(folder).filePath(kDatabaseFileName);

    StageFile(file, stagedFile);
    if (steps.KeepLive) {
        // Scoped to this block, so the handle is closed before Prepare opens its own connection
        // and before the swap.
        RawDatabase staged(stagedFile, SQLITE_OPEN_READWRITE);
        KeepLiveTables(staged, QFileInfo(connection.DatabaseFile()).absoluteFilePath(), steps.KeepLive);
    }
    // A throw from Prepare leaves the function before anything touches the live file.
    if (steps.Prepare) {
        TAdsConnection stagedConnection;
        stagedConnection.SetConnectPath(folder);
        stagedConnection.Connect();
        steps.Prepare(stagedConnection);
        stagedConnection.Disconnect();
    }
    // The staged file, closed by every connection on it, is the whole result: it takes the live file's
    // place. Where that cannot be, it is copied in through the engine.
    auto* local = dynamic_cast<SqliteBackend*>(&live);
    // The engine copies the result in when the live engine is not a SqliteBackend, when a -wal
    // file still sits beside the staged one that a file swap would leave behind, or when
    // ReplaceFile reports failure.
    if (!local || QFileInfo::exists(stagedFile + "-wal") || !local->ReplaceFile(stagedFile))
        live.Restore(stagedFile);
    // Cursors of the connection re-read their rows after the swap.
    connection.NoteWrite();
}

} // namespace ads
