#pragma once
// The database server: a Remote connection's database is a PostgreSQL database, reached through
// libpq with a connection string ("host=... port=... dbname=... user=..."); passwords come from
// libpq's own sources (~/.pgpass, a service file), never from the program.
//
// The server keeps what the layer needs of its own in the database: a case-blind collation, three
// domains for the field types the server has no name for, and the xBase functions. Table open
// locks are advisory locks of the session, so they end with the session, also when the
// workstation dies. A statement that changes a table raises the database's layout version with
// it; a statement that writes rows checks the version in the same exchange and is undone and run
// again, prepared afresh, when it moved (see PgBackend::LearnLayoutVersion). Backups are pg_dump
// archives (custom format); a restore gives back exactly the archive's tables, in one transaction.
#include "platform/ads/Backend.h"

#include <QHash>

struct pg_conn;

namespace ads {

class TAdsConnection;
struct BackupFileFacts;
struct StagedRestoreSteps;

class PgBackend : public Backend {
public:
    // Connects; raises EAdsDatabaseError with the server's message when it cannot.
    explicit PgBackend(const QString& connectionString);
    ~PgBackend() override;

    BackendStatement* Borrow(const QString& sql) override;
    void Return(BackendStatement* statement) override;
    qint64 LastInsertId() override;
    bool IsAlive() override;
    void SetProgressHandler(std::function<bool()> handler) override { progress_ = std::move(handler); }
    void AbandonTransaction() override;

    bool TableExists(const QString& sqlTable) override;
    QList<BackendColumn> Columns(const QString& sqlTable) override;
    QList<BackendIndex> Indexes(const QString& sqlTable) override;
    void NoteColumns(const QString& sqlTable, const QList<BackendColumn>& columns) override;
    void RecNosCopied(const QString& sqlTable) override;
    QString RecNoColumnDefinition() const override;
    QString TempSchema() const override { return "pg_temp"; }

    void LockSchema() override;
    bool ChangeLock(const QString& key, int from, int to) override;

    void Backup(const QString& file, const std::function<bool(const QString& sqlTable)>& leaveOut) override;
    void Restore(const QString& file) override;
    // What a backup archive holds, read to its end without changing anything (StagedRestore.h).
    static BackupFileFacts InspectArchive(const QString& file);
    // The tables (SQL names, upper case) an archive holds, from its table of contents.
    static QStringList ArchiveTables(const QString& file);
    // Replaces the database with an archive's tables, changed as the steps say, in one transaction of
    // connection (whose backend this is) that commits only after the steps ran (StagedRestore.h).
    void RestoreStaged(TAdsConnection& connection, const QString& file, const StagedRestoreSteps& steps);

    pg_conn* Handle() const { return conn_; }
    // Raises the layer's error for a failed call, with the server's message; a lost connection says so.
    [[noreturn]] void Fail(const QString& message) const;
    [[noreturn]] void FailWith(const QString& message, int code) const;
    // The declared type (FieldDefs.h) of a column of a table, by the table's id and column number.
    QString DeclaredType(unsigned table, int column, QString* name);

private:
    class Stmt;
    void Exec(const QString& sql);
    QString QueryText(const QString& sql, const QStringList& params);
    void PrepareDatabase();
    // Reads the database's layout version; true when it moved from the one known, after which every
    // prepared statement is prepared again before it runs.
    bool LearnLayoutVersion();
    void LayoutRaised(quint64 version);
    // Raises the database's layout version within the open transaction.
    void RaiseLayout();
    // The first column of a query's rows (QueryText: of its first row, empty for none or NULL).
    QStringList QueryColumn(const QString& sql, const QStringList& params = {});
    // Runs a script that pg_restore wrote, its COPY data included, on this connection.
    void RunScript(const QString& script);
    // Writes the statements that make an archive's tables (its rows included) into folder.
    QString RestoreScript(const QString& file, const QString& folder);
    // In the open transaction: replaces the database's tables with those the script makes, but for the
    // live ones keepLive names (with their dictionary definitions).
    void RestoreTables(const QString& script, const std::function<bool(const QString& sqlTable)>& keepLive);

    pg_conn* conn_ = nullptr;
    QString connectionString_;
    QHash<QString, Stmt*> idle_;
    QHash<quint64, QPair<QString, QString>> declared_; // (table id, column) -> (name, type)
    int nextName_ = 0;
    // The layout version known to this connection, and the changes of its own temporary tables
    // (see Stmt::Outdated).
    quint64 layoutVersion_ = 0;
    quint64 ownChanges_ = 0;
    std::function<bool()> progress_;
};

} // namespace ads
