#pragma once
// The embedded engine: the database of a Local connection is one SQLite file in the database folder,
// and table open locks are byte locks on a lock file beside it.
#include "platform/ads/Backend.h"

#include <QHash>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace ads {

class TAdsConnection;
class WriteTurns;

class SqliteBackend : public Backend {
public:
    // Opens (creating when missing) the database file in folder; raises EAdsDatabaseError.
    SqliteBackend(const QString& folder, const QString& databaseFile);
    ~SqliteBackend() override;

    BackendStatement* Borrow(const QString& sql) override;
    void Return(BackendStatement* statement) override;
    qint64 LastInsertId() override;
    bool IsAlive() override;
    void SetProgressHandler(std::function<bool()> handler) override;
    void AbandonTransaction() override;

    bool TableExists(const QString& sqlTable) override;
    QList<BackendColumn> Columns(const QString& sqlTable) override;
    QList<BackendIndex> Indexes(const QString& sqlTable) override;
    void NoteColumns(const QString&, const QList<BackendColumn>&) override { }
    void RecNosCopied(const QString&) override { }
    QString RecNoColumnDefinition() const override;
    QString TempSchema() const override { return "temp"; }

    // A transaction holds the database's write lock from its start (BEGIN IMMEDIATE).
    void LockSchema() override { }
    bool ChangeLock(const QString& key, int from, int to) override;

    void Backup(const QString& file, const std::function<bool(const QString& sqlTable)>& leaveOut) override;
    void Restore(const QString& file) override;

    // Puts the complete database file staged (on the same file system) in place of this one by renaming
    // it, and reopens this thread's connections on it. Only while no other thread or program has the
    // file open and no connection of this thread holds a statement or a query result on it: otherwise
    // returns false and leaves both files as they are. Raises EAdsDatabaseError when the rename fails;
    // the database is then as it was.
    bool ReplaceFile(const QString& staged);

    sqlite3* Handle() const { return db_; }

private:
    class Stmt;
    class OpenBackends;
    void OpenDatabase();
    // Copies the database file as it is to target when the write-ahead log can be folded into it
    // first; false when it cannot (the engine then copies the database page by page).
    bool CopyWholeFile(const QString& target);
    // Closes the handle unless a statement or a temporary table lives on it.
    bool CloseDatabase();
    void Exec(const char* sql);
    int StoredIndexOrder();
    void BuildIndexesInCaseBlindOrder();
    void RebuildCaseBlindIndexes();
    static int Progress(void* self);
    static int Busy(void* turns, int attempt);

    QString path_;
    sqlite3* db_ = nullptr;
    int lockFd_ = -1;
    std::unique_ptr<WriteTurns> turns_;
    QHash<QString, Stmt*> idle_;
    std::function<bool()> progress_;
};

// The engine handle of a Local connection, for measurements against the bare engine; raises on a
// Remote connection.
sqlite3* SqliteHandle(TAdsConnection& connection);

} // namespace ads
