#include "platform/ads/SqliteBackend.h"

#include "platform/ads/AdsError.h"
#include "platform/ads/CaseBlindText.h"
#include "platform/ads/Connection.h"
#include "platform/ads/SqlFunctions.h"
#include "platform/ads/SqliteCaseBlindSchema.h"
#include "platform/ads/SqliteTextRule.h"
#include "platform/ads/SqliteValues.h"
#include "platform/ads/StagedRestore.h"
#include "platform/ads/WriteTurns.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMultiHash>
#include <QScopeGuard>
#include <cerrno>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <mutex>
#include <sqlite3.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace ads {

namespace {

    constexpr int kBusyTimeoutMs = static_cast<int>(WriteTurns::kBusyTimeout.count());

    [[noreturn]] void ThrowEngineError(sqlite3* db, int rc, const QString& context)
    {
        const int code = db ? sqlite3_extended_errcode(db) : rc;
        const QString engineText = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        const QString message = context.isEmpty() ? engineText : context + ": " + engineText;
        throw EAdsDatabaseError(AdsErrorKind::Engine, message, code ? code : rc);
    }

    void CheckBind(sqlite3_stmt* stmt, int rc)
    {
        if (rc != SQLITE_OK)
            ThrowEngineError(sqlite3_db_handle(stmt), rc, "Cannot bind a parameter");
    }

    // The database file and the engine's companion files must be readable and writable before the
    // engine opens them: it would open a read-only file read-only, create its shared-memory file with
    // the same permissions and leave that behind, so that the database stays unusable after its
    // permissions are mended. A file that no one may write counts as read-only for the super-user too.
    void CheckDatabaseFilesUsable(const QString& folder, const QString& database)
    {
        const QByteArray folderPath = QFile::encodeName(folder);
        if (::access(folderPath.constData(), W_OK | X_OK) != 0)
            throw EAdsDatabaseError(AdsErrorKind::Io, QString("The database folder %1 is read-only").arg(folder));
        for (const QString& path : { database, database + "-wal", database + "-shm" }) {
            const QByteArray file = QFile::encodeName(path);
            struct stat status {};
            if (::stat(file.constData(), &status) != 0)
                continue; // not there yet: the engine creates it
            if (::access(file.constData(), R_OK) != 0)
                throw EAdsDatabaseError(AdsErrorKind::Io, QString("The database file %1 cannot be read").arg(path));
            if (::access(file.constData(), W_OK) != 0 || (status.st_mode & 0222) == 0)
                throw EAdsDatabaseError(AdsErrorKind::Io, QString("The database file %1 is read-only").arg(path));
        }
    }

    // FNV-1a of the lock key, kept well inside the range of a lock offset.
    off_t LockOffset(const QString& key)
    {
        quint64 hash = 14695981039346656037ull;
        for (const char c : key.toUtf8()) {
            hash ^= static_cast<unsigned char>(c);
            hash *= 1099511628211ull;
        }
        return static_cast<off_t>(hash & ((1ull << 60) - 1));
    }

    // Copies database "main" of from into "main" of to in one pass.
    void Copy(sqlite3* from, sqlite3* to, sqlite3* errorDb, const QString& what)
    {
        sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main");
        if (!backup)
            ThrowEngineError(to, sqlite3_errcode(to), what);
        const int stepped = sqlite3_backup_step(backup, -1);
        const int finished = sqlite3_backup_finish(backup);
        if (stepped != SQLITE_DONE)
            ThrowEngineError(errorDb, stepped, what);
        if (finished != SQLITE_OK)
            ThrowEngineError(to, finished, what);
    }

    sqlite3* OpenFile(const QString& file, int flags)
    {
        sqlite3* db = nullptr;
        const int rc = sqlite3_open_v2(file.toUtf8().constData(), &db, flags, nullptr);
        if (rc != SQLITE_OK) {
            const QString message = QString("Cannot open %1: %2").arg(file, QString::fromUtf8(sqlite3_errmsg(db)));
            sqlite3_close_v2(db);
            throw EAdsDatabaseError(AdsErrorKind::Io, message, rc);
        }
        RegisterCaseBlindRule(db);
        return db;
    }

    [[noreturn]] void ThrowFileError(const QString& what, const QString& path)
    {
        throw EAdsDatabaseError(
            AdsErrorKind::Io, QString("%1 %2: %3").arg(what, path, QString::fromLocal8Bit(std::strerror(errno))));
    }

    void SyncFile(const QString& path)
    {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        const bool synced = fd >= 0 && ::fsync(fd) == 0;
        if (fd >= 0)
            ::close(fd);
        if (!synced)
            ThrowFileError("Cannot write", path);
    }

    // Copies the file from over the contents of the existing file to (keeping its permissions), in the
    // kernel where it can, and writes it to the disk.
    void CopyFileInto(const QString& from, const QString& to)
    {
        const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC);
        if (in < 0)
            ThrowFileError("Cannot read", from);
        const auto closeIn = qScopeGuard([in] { ::close(in); });
        const int out = ::open(QFile::encodeName(to).constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (out < 0)
            ThrowFileError("Cannot write", to);
        const auto closeOut = qScopeGuard([out] { ::close(out); });
        QByteArray buffer;
        for (;;) {
            ssize_t copied = buffer.isEmpty() ? ::copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0) : -1;
            if (copied < 0 && buffer.isEmpty()
                && (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL)) {
                buffer.resize(1 << 20); // no copy in the kernel between these files: through memory
                continue;
            }
            if (!buffer.isEmpty()) {
                copied = ::read(in, buffer.data(), buffer.size());
                for (ssize_t written = 0; copied > 0 && written < copied;) {
                    const ssize_t n = ::write(out, buffer.constData() + written, size_t(copied - written));
                    if (n <= 0)
                        ThrowFileError("Cannot write", to);
                    written += n;
                }
            }
            if (copied < 0)
                ThrowFileError("Cannot copy to", to);
            if (copied == 0)
                break;
        }
        if (::fsync(out) != 0)
            ThrowFileError("Cannot write", to);
    }

    // Renames staged over the database file live, with the live file's permissions, while no connection
    // is open on it. A handle of its own takes the live file out of write-ahead logging (the engine
    // allows that only to a connection alone on it, and folds the log into the old file first) and
    // holds it exclusively through the rename, so no connection can be on it until the new file is in
    // place. False, with nothing changed, while another connection is open on it.
    bool MoveOverDatabase(const QString& staged, const QString& live)
    {
        sqlite3* hold = OpenFile(live, SQLITE_OPEN_READWRITE);
        const auto close = qScopeGuard([hold] { sqlite3_close_v2(hold); });
        QString mode;
        const int rc = sqlite3_exec(
            hold, "PRAGMA journal_mode=DELETE",
            [](void* out, int, char** values, char**) {
                *static_cast<QString*>(out) = QString::fromUtf8(values[0] ? values[0] : "");
                return 0;
            },
            &mode, nullptr);
        if (rc != SQLITE_OK || mode.compare("delete", Qt::CaseInsensitive) != 0)
            return false;
        if (sqlite3_exec(hold, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK)
            return false;
        struct stat status {};
        const QByteArray from = QFile::encodeName(staged);
        const QByteArray to = QFile::encodeName(live);
        if (::stat(to.constData(), &status) != 0 || ::chmod(from.constData(), status.st_mode & 07777) != 0)
            ThrowFileError("Cannot write", staged);
        // The other users of the database keep their access: a file this user cannot give the live
        // file's owner and group is copied in instead.
        if (::chown(from.constData(), status.st_uid, status.st_gid) != 0)
            return false;
        // The new file's pages are on the disk before its name is: a crash leaves the one or the other whole.
        SyncFile(staged);
        if (::rename(from.constData(), to.constData()) != 0)
            ThrowFileError("Cannot replace", live);
        SyncFile(QFileInfo(live).absolutePath());
        sqlite3_exec(hold, "ROLLBACK", nullptr, nullptr, nullptr);
        return true;
    }

    void Padr(sqlite3_context* context, int argc, sqlite3_value** argv)
    {
        if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
            return sqlite3_result_null(context);
        const QString fill = argc > 2 ? ArgText(argv[2]) : QString(" ");
        ResultText(context, XbasePadr(ArgText(argv[0]), sqlite3_value_int(argv[1]), fill.isEmpty() ? ' ' : fill[0]));
    }

    void Str(sqlite3_context* context, int argc, sqlite3_value** argv)
    {
        if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
            return sqlite3_result_null(context);
        const int width = argc > 1 ? sqlite3_value_int(argv[1]) : 10;
        const int decimals = argc > 2 ? sqlite3_value_int(argv[2]) : 0;
        const double value = sqlite3_value_double(argv[0]);
        // Filters call it on every row they read; whole numbers are written without a text.
        char buffer[64];
        const int length = XbaseWholeStr(value, width, decimals, buffer, sizeof buffer);
        if (length >= 0)
            return sqlite3_result_text(context, buffer, length, SQLITE_TRANSIENT);
        ResultText(context, XbaseStr(value, width, decimals));
    }

    void Dtos(sqlite3_context* context, int, sqlite3_value** argv)
    {
        if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
            return ResultText(context, QString(8, ' '));
        ResultText(context, XbaseDtos(ArgText(argv[0])));
    }

    // MEMO_TEXT and TEXT_MEMO: a memo holds its text as it is here; the server keeps memos as bytes.
    void AsText(sqlite3_context* context, int, sqlite3_value** argv)
    {
        if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
            return sqlite3_result_null(context);
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
        sqlite3_result_text(context, text, sqlite3_value_bytes(argv[0]), SQLITE_TRANSIENT);
    }

    // NUMBER_OF(text): the number a text begins with, 0 when none.
    void NumberOf(sqlite3_context* context, int, sqlite3_value** argv)
    {
        if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
            return sqlite3_result_null(context);
        sqlite3_result_double(context, sqlite3_value_double(argv[0]));
    }

    void RegisterSqlFunctions(sqlite3* db)
    {
        const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
        for (int argc : { 2, 3 })
            sqlite3_create_function(db, "PADR", argc, flags, nullptr, Padr, nullptr, nullptr);
        for (int argc : { 1, 2, 3 })
            sqlite3_create_function(db, "STR", argc, flags, nullptr, Str, nullptr, nullptr);
        sqlite3_create_function(db, "DTOS", 1, flags, nullptr, Dtos, nullptr, nullptr);
        for (const char* name : { "MEMO_TEXT", "TEXT_MEMO" })
            sqlite3_create_function(db, name, 1, flags, nullptr, AsText, nullptr, nullptr);
        sqlite3_create_function(db, "NUMBER_OF", 1, flags, nullptr, NumberOf, nullptr, nullptr);
    }

} // namespace

// The Local databases open in this process, by file, with the thread that opened each.
class SqliteBackend::OpenBackends {
public:
    static void Add(SqliteBackend* backend)
    {
        std::lock_guard lock(mutex_);
        all_.insert(backend->path_, { backend, std::this_thread::get_id() });
    }
    static void Remove(SqliteBackend* backend)
    {
        std::lock_guard lock(mutex_);
        for (auto it = all_.find(backend->path_); it != all_.end() && it.key() == backend->path_; ++it) {
            if (it->backend == backend) {
                all_.erase(it);
                return;
            }
        }
    }
    static QList<SqliteBackend*> OnThisThread(const QString& path)
    {
        std::lock_guard lock(mutex_);
        QList<SqliteBackend*> backends;
        for (auto it = all_.find(path); it != all_.end() && it.key() == path; ++it) {
            if (it->thread == std::this_thread::get_id())
                backends << it->backend;
        }
        return backends;
    }

private:
    struct Entry {
        SqliteBackend* backend;
        std::thread::id thread;
    };
    static inline std::mutex mutex_;
    static inline QMultiHash<QString, Entry> all_;
};

class SqliteBackend::Stmt : public BackendStatement {
public:
    Stmt(sqlite3_stmt* stmt, const QString& sql, WriteTurns& turns)
        : stmt_(stmt)
        , sql_(sql)
        , turns_(turns)
        , takesWriteLock_(TakesWriteLock(stmt, sql))
    {
    }
    ~Stmt() override { sqlite3_finalize(stmt_); }

    const QString& Sql() const override { return sql_; }
    int ParameterCount() const override { return sqlite3_bind_parameter_count(stmt_); }
    QString ParameterName(int position) const override
    {
        const char* name = sqlite3_bind_parameter_name(stmt_, position);
        return name && name[0] != '?' ? QString::fromUtf8(name + 1) : QString();
    }
    void BindNull(int position) override { CheckBind(stmt_, sqlite3_bind_null(stmt_, position)); }
    void BindInt(int position, qint64 value) override { CheckBind(stmt_, sqlite3_bind_int64(stmt_, position, value)); }
    void BindDouble(int position, double value) override
    {
        CheckBind(stmt_, sqlite3_bind_double(stmt_, position, value));
    }
    void BindText(int position, const char* utf8, int length) override
    {
        CheckBind(stmt_, sqlite3_bind_text(stmt_, position, utf8, length, SQLITE_TRANSIENT));
    }
    void BindBlob(int position, const char* data, int length) override
    {
        CheckBind(stmt_, sqlite3_bind_blob(stmt_, position, data, length, SQLITE_TRANSIENT));
    }

    bool Step() override
    {
        sqlite3* db = sqlite3_db_handle(stmt_);
        // The write lock is taken at the first step of a write outside a transaction, or by the
        // transaction's start.
        if (takesWriteLock_ && !sqlite3_stmt_busy(stmt_) && sqlite3_get_autocommit(db))
            turns_.GiveWay();
        const int rc = sqlite3_step(stmt_);
        turns_.Done();
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE) {
            changes_ = sqlite3_changes64(db);
            return false;
        }
        const EAdsDatabaseError error(
            AdsErrorKind::Engine, QString::fromUtf8(sqlite3_errmsg(db)), sqlite3_extended_errcode(db));
        sqlite3_reset(stmt_);
        throw error;
    }
    void Reset() override
    {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    qint64 Changes() const override { return changes_; }

    int ColumnCount() const override { return sqlite3_column_count(stmt_); }
    QString ColumnName(int column) const override { return QString::fromUtf8(sqlite3_column_name(stmt_, column)); }
    QString ColumnDeclaredType(int column) const override
    {
        const char* declared = sqlite3_column_decltype(stmt_, column);
        return QString::fromUtf8(declared ? declared : "");
    }
    QString ColumnStorageType(int) const override { return {}; }
    int ColumnValue(int column, qint64& integer, double& real, const char*& data, int& length) const override
    {
        sqlite3_value* value = sqlite3_column_value(stmt_, column);
        switch (sqlite3_value_type(value)) {
        case SQLITE_INTEGER:
            integer = sqlite3_value_int64(value);
            return kValueInteger;
        case SQLITE_FLOAT:
            real = sqlite3_value_double(value);
            return kValueReal;
        case SQLITE_TEXT:
            data = reinterpret_cast<const char*>(sqlite3_value_text(value));
            length = sqlite3_value_bytes(value);
            return kValueText;
        case SQLITE_BLOB:
            data = static_cast<const char*>(sqlite3_value_blob(value));
            length = sqlite3_value_bytes(value);
            return kValueBlob;
        default:
            return kValueNull;
        }
    }
    void ReadColumns(int count, Cell* cells, std::string& arena) const override
    {
        for (int c = 0; c < count; ++c) {
            Cell& cell = cells[c];
            sqlite3_value* value = sqlite3_column_value(stmt_, c);
            switch (sqlite3_value_type(value)) {
            case SQLITE_INTEGER:
                cell.type = kValueInteger;
                cell.integer = sqlite3_value_int64(value);
                break;
            case SQLITE_FLOAT:
                cell.type = kValueReal;
                cell.real = sqlite3_value_double(value);
                break;
            case SQLITE_TEXT:
                Keep(cell, kValueText, sqlite3_value_text(value), sqlite3_value_bytes(value), arena);
                break;
            case SQLITE_BLOB:
                Keep(cell, kValueBlob, sqlite3_value_blob(value), sqlite3_value_bytes(value), arena);
                break;
            default:
                cell.type = kValueNull;
            }
        }
    }

private:
    static void Keep(Cell& cell, int kind, const void* data, int length, std::string& arena)
    {
        cell.type = kind;
        cell.length = static_cast<quint32>(length);
        cell.offset = arena.size();
        if (length)
            arena.append(static_cast<const char*>(data), cell.length);
    }

    // A statement that changes the database, or a transaction's start that takes the write lock at
    // once (the engine counts transaction control as reading).
    static bool TakesWriteLock(sqlite3_stmt* stmt, const QString& sql)
    {
        if (!sqlite3_stmt_readonly(stmt))
            return true;
        const QString start = sql.trimmed().simplified().toUpper();
        return start.startsWith("BEGIN IMMEDIATE") || start.startsWith("BEGIN EXCLUSIVE");
    }

    sqlite3_stmt* stmt_;
    QString sql_;
    WriteTurns& turns_;
    bool takesWriteLock_;
    qint64 changes_ = 0;
};

SqliteBackend::SqliteBackend(const QString& folder, const QString& databaseFile)
    : path_(QFileInfo(databaseFile).absoluteFilePath())
{
    CheckDatabaseFilesUsable(folder, path_);
    const QString lockFile = QDir(folder).filePath("TALVEXDATA.lck");
    lockFd_ = ::open(lockFile.toLocal8Bit().constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (lockFd_ < 0)
        throw EAdsDatabaseError(AdsErrorKind::Io,
            QString("Cannot open the lock file %1: %2").arg(lockFile, QString::fromLocal8Bit(std::strerror(errno))));
    turns_ = std::make_unique<WriteTurns>(lockFd_);
    try {
        OpenDatabase();
    } catch (...) {
        turns_.reset();
        ::close(lockFd_);
        throw;
    }
    OpenBackends::Add(this);
}

void SqliteBackend::OpenDatabase()
{
    const QByteArray file = path_.toUtf8();
    const int rc = sqlite3_open_v2(
        file.constData(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const QString message
            = QString("Cannot open the database %1: %2").arg(path_, QString::fromUtf8(sqlite3_errmsg(db_)));
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw EAdsDatabaseError(AdsErrorKind::Engine, message, rc);
    }
    try {
        sqlite3_extended_result_codes(db_, 1);
        sqlite3_busy_handler(db_, &SqliteBackend::Busy, turns_.get());
        RegisterSqlFunctions(db_);
        RegisterCaseBlindRule(db_);
        // Before the switch to WAL: an open refused here leaves the file as it was, in its journal mode.
        BuildIndexesInCaseBlindOrder();
        // Switching a new database to WAL needs it alone for a moment, and SQLite answers "busy" at once
        // to a second program opening it at that instant instead of waiting: try again within the
        // busy time-out.
        for (int waited = 0;; waited += 2) {
            const int walRc = sqlite3_exec(db_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
            turns_->Done();
            if (walRc == SQLITE_OK)
                break;
            if ((walRc & 0xff) != SQLITE_BUSY || waited >= kBusyTimeoutMs)
                ThrowEngineError(db_, walRc, {});
            sqlite3_sleep(2);
        }
        Exec("PRAGMA synchronous=NORMAL");
        // A changed or deleted value leaves no copy in the file's free space: a secret replaced by its
        // enciphered form is gone from the file.
        Exec("PRAGMA secure_delete=ON");
        // Read the file through memory mapping and keep more pages: walks over large tables are
        // bound by page reads otherwise.
        Exec("PRAGMA mmap_size=1073741824");
        Exec("PRAGMA cache_size=-32768");
        // Index statistics sample each index instead of reading it whole: a bulk load's ANALYZE stays
        // short, and the counts are close enough to choose between indexes.
        Exec("PRAGMA analysis_limit=1000");
        if (progress_)
            sqlite3_progress_handler(db_, 10000, &SqliteBackend::Progress, this);
    } catch (...) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw;
    }
}

SqliteBackend::~SqliteBackend()
{
    OpenBackends::Remove(this);
    for (Stmt* stmt : std::as_const(idle_))
        delete stmt;
    sqlite3_close_v2(db_);
    turns_.reset();
    if (lockFd_ >= 0)
        ::close(lockFd_);
}

int SqliteBackend::Busy(void* turns, int attempt) { return static_cast<WriteTurns*>(turns)->Wait(attempt) ? 1 : 0; }

int SqliteBackend::StoredIndexOrder()
{
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db_, "PRAGMA user_version", -1, &stmt, nullptr);
    const int order = rc == SQLITE_OK && (rc = sqlite3_step(stmt)) == SQLITE_ROW ? sqlite3_column_int(stmt, 0) : 0;
    sqlite3_finalize(stmt);
    turns_->Done();
    if (rc != SQLITE_ROW)
        ThrowEngineError(db_, rc, "Cannot read the database's index order");
    return order;
}

// The file's user version names the order its case-blind indexes were built in. A file whose
// case-blind columns still name the engine's NOCASE (one of an earlier release, or a backup of one)
// has them renamed to the program's collation, and a file of another order (one of a collation library
// that orders differently) has its indexes built again, all in one transaction: a failure leaves the
// file as it was.
void SqliteBackend::BuildIndexesInCaseBlindOrder()
{
    const int order = static_cast<int>(CaseBlindOrderVersion());
    if (StoredIndexOrder() == order && !NamesEngineNoCase(db_))
        return;
    try {
        Exec("BEGIN IMMEDIATE");
        const bool renamed = NamesEngineNoCase(db_);
        RenameEngineNoCase(db_);
        if (renamed || StoredIndexOrder() != order) {
            RebuildCaseBlindIndexes();
            Exec(QString("PRAGMA user_version = %1").arg(order).toUtf8().constData());
        }
        Exec("COMMIT");
    } catch (const EAdsDatabaseError& error) {
        AbandonTransaction();
        throw EAdsDatabaseError(error.Kind(),
            QString("Cannot rebuild the database's case-blind indexes: %1").arg(error.Message()), error.EngineCode());
    }
}

// Within the rebuild's transaction. Two keys of a unique index that the old order told apart and the
// rule does not ("Ÿvonne", "ÿvonne") stop it: the refusal names the index and the two rows.
void SqliteBackend::RebuildCaseBlindIndexes()
{
    try {
        Exec(QString("REINDEX %1").arg(kCaseBlindCollation).toUtf8().constData());
    } catch (const EAdsDatabaseError& error) {
        if (error.EngineCode() != SQLITE_CONSTRAINT_UNIQUE
            && error.EngineCode() != SQLITE_CONSTRAINT_PRIMARYKEY)
            throw;
        QString colliding;
        try {
            colliding = CollidingKeys(db_);
        } catch (const EAdsDatabaseError&) {
            // the engine's own message says enough
        }
        turns_->Done();
        if (colliding.isEmpty())
            throw;
        throw EAdsDatabaseError(AdsErrorKind::DuplicateKey,
            QString(
                "%1. The database file is unchanged: change one of the two rows with another program (the "
                "README shows how), then start again")
                .arg(colliding),
            error.EngineCode());
    }
}

void SqliteBackend::Exec(const char* sql)
{
    char* error = nullptr;
    const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &error);
    turns_->Done();
    sqlite3_free(error);
    if (rc != SQLITE_OK)
        ThrowEngineError(db_, rc, {});
}

BackendStatement* SqliteBackend::Borrow(const QString& sql)
{
    if (auto it = idle_.find(sql); it != idle_.end()) {
        Stmt* stmt = it.value();
        idle_.erase(it);
        return stmt;
    }
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* stmt = nullptr;
    const int rc = sqlite3_prepare_v3(db_, text.constData(), text.size(), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    if (rc != SQLITE_OK)
        ThrowEngineError(db_, rc, {});
    if (!stmt)
        throw EAdsDatabaseError(AdsErrorKind::Syntax, "The statement is empty");
    return new Stmt(stmt, sql, *turns_);
}

void SqliteBackend::Return(BackendStatement* statement)
{
    auto* stmt = static_cast<Stmt*>(statement);
    if (!stmt)
        return;
    stmt->Reset();
    if (idle_.size() > 256 || idle_.contains(stmt->Sql()))
        delete stmt; // a second copy, borrowed while the first was in use
    else
        idle_.insert(stmt->Sql(), stmt);
}

qint64 SqliteBackend::LastInsertId() { return sqlite3_last_insert_rowid(db_); }

bool SqliteBackend::IsAlive()
{
    try {
        Exec("SELECT count(*) FROM sqlite_master");
        return true;
    } catch (const EAdsDatabaseError&) {
        return false;
    }
}

int SqliteBackend::Progress(void* self)
{
    try {
        return static_cast<SqliteBackend*>(self)->progress_() ? 0 : 1;
    } catch (...) {
        return 1;
    }
}

void SqliteBackend::SetProgressHandler(std::function<bool()> handler)
{
    progress_ = std::move(handler);
    if (progress_)
        sqlite3_progress_handler(db_, 10000, &SqliteBackend::Progress, this);
    else
        sqlite3_progress_handler(db_, 0, nullptr, nullptr);
}

void SqliteBackend::AbandonTransaction()
{
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    turns_->Done();
}

bool SqliteBackend::TableExists(const QString& sqlTable)
{
    BackendStatement* query = Borrow("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE");
    const QByteArray name = sqlTable.toUtf8();
    query->BindText(1, name.constData(), name.size());
    bool found = false;
    try {
        found = query->Step();
    } catch (...) {
        Return(query);
        throw;
    }
    Return(query);
    return found;
}

namespace {

    // Runs a catalogue query with one text argument, handing each row to read.
    template <typename Read>
    void EachRow(SqliteBackend& backend, const char* sql, const QString& argument, Read read)
    {
        BackendStatement* query = backend.Borrow(sql);
        const QByteArray text = argument.toUtf8();
        query->BindText(1, text.constData(), text.size());
        try {
            while (query->Step())
                read(*query);
        } catch (...) {
            backend.Return(query);
            throw;
        }
        backend.Return(query);
    }

    QString TextOf(const BackendStatement& statement, int column)
    {
        qint64 integer = 0;
        double real = 0;
        const char* data = nullptr;
        int length = 0;
        const int kind = statement.ColumnValue(column, integer, real, data, length);
        if (kind == kValueText || kind == kValueBlob)
            return QString::fromUtf8(data, length);
        return kind == kValueInteger ? QString::number(integer) : QString();
    }

} // namespace

QList<BackendColumn> SqliteBackend::Columns(const QString& sqlTable)
{
    QList<BackendColumn> columns;
    EachRow(*this, "SELECT name, type FROM pragma_table_info(?)", sqlTable,
        [&](BackendStatement& row) { columns << BackendColumn { TextOf(row, 0), TextOf(row, 1) }; });
    return columns;
}

QList<BackendIndex> SqliteBackend::Indexes(const QString& sqlTable)
{
    QList<BackendIndex> indexes;
    EachRow(*this, "SELECT name, \"unique\" FROM pragma_index_list(?)", sqlTable,
        [&](BackendStatement& row) { indexes << BackendIndex { TextOf(row, 0), TextOf(row, 1) != "0", {} }; });
    for (BackendIndex& index : indexes) {
        EachRow(*this, "SELECT name FROM pragma_index_info(?) ORDER BY seqno", index.sqlName,
            [&](BackendStatement& row) { index.keyColumns << TextOf(row, 0); });
    }
    return indexes;
}

QString SqliteBackend::RecNoColumnDefinition() const { return "__recno INTEGER PRIMARY KEY"; }

bool SqliteBackend::ChangeLock(const QString& key, int, int to)
{
    struct flock lock {};
    lock.l_type = to == kLockExclusive ? F_WRLCK : (to == kLockShared ? F_RDLCK : F_UNLCK);
    lock.l_whence = SEEK_SET;
    lock.l_start = LockOffset(key);
    lock.l_len = 1;
    lock.l_pid = 0;
    if (::fcntl(lockFd_, F_OFD_SETLK, &lock) == 0)
        return true;
    if (errno == EAGAIN || errno == EACCES)
        return false;
    throw EAdsDatabaseError(
        AdsErrorKind::Io, QString("Cannot lock table %1: %2").arg(key, QString::fromLocal8Bit(std::strerror(errno))));
}

bool SqliteBackend::CopyWholeFile(const QString& target)
{
    if (!sqlite3_get_autocommit(db_))
        return false;
    // Fold the log into the file, without waiting: another connection reading or writing the log
    // leaves the copy to the engine.
    sqlite3_busy_handler(db_, nullptr, nullptr);
    int logFrames = -1;
    const int folded = sqlite3_wal_checkpoint_v2(db_, "main", SQLITE_CHECKPOINT_TRUNCATE, &logFrames, nullptr);
    sqlite3_busy_handler(db_, &SqliteBackend::Busy, turns_.get());
    if (folded != SQLITE_OK || logFrames != 0)
        return false;
    // A read transaction that began on an empty log reads the file alone, and no checkpoint writes into
    // the file while it lasts.
    Exec("BEGIN");
    const auto end = qScopeGuard([this] {
        sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
        turns_->Done();
    });
    Exec("SELECT count(*) FROM sqlite_master");
    if (QFileInfo(path_ + "-wal").size() != 0)
        return false;
    CopyFileInto(path_, target);
    return true;
}

void SqliteBackend::Backup(const QString& target, const std::function<bool(const QString& sqlTable)>& leaveOut)
{
    if (CopyWholeFile(target)) {
        if (leaveOut)
            LeaveTablesOut(target, leaveOut);
        return;
    }
    sqlite3* copy = OpenFile(target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    try {
        Copy(db_, copy, copy, QString("Backup to %1 failed").arg(target));
        turns_->Done();
    } catch (...) {
        turns_->Done();
        sqlite3_close_v2(copy);
        throw;
    }
    sqlite3_close_v2(copy);
    if (leaveOut)
        LeaveTablesOut(target, leaveOut);
}

void SqliteBackend::Restore(const QString& file)
{
    sqlite3* source = OpenFile(file, SQLITE_OPEN_READONLY);
    try {
        turns_->GiveWay();
        Copy(source, db_, db_, QString("Restore from %1 failed").arg(file));
        turns_->Done();
        BuildIndexesInCaseBlindOrder();
    } catch (...) {
        turns_->Done();
        sqlite3_close_v2(source);
        throw;
    }
    sqlite3_close_v2(source);
}

bool SqliteBackend::CloseDatabase()
{
    for (Stmt* stmt : std::as_const(idle_))
        delete stmt;
    idle_.clear();
    // A statement a cursor still holds, or a query's result table, lives only as long as the handle.
    if (sqlite3_next_stmt(db_, nullptr))
        return false;
    bool temporaryTables = false;
    sqlite3_exec(
        db_, "SELECT 1 FROM temp.sqlite_master LIMIT 1",
        [](void* found, int, char**, char**) {
            *static_cast<bool*>(found) = true;
            return 0;
        },
        &temporaryTables, nullptr);
    if (temporaryTables || sqlite3_close(db_) != SQLITE_OK)
        return false;
    db_ = nullptr;
    return true;
}

bool SqliteBackend::ReplaceFile(const QString& staged)
{
    // This thread's connections on the file close for the swap (a connection is used only by the thread
    // that opened it, so none of them is in the middle of a statement); another thread's stays open,
    // and then the file cannot be swapped.
    QList<SqliteBackend*> closed;
    // Every closed connection is opened again, also when one of them fails to open.
    auto reopen = [&] {
        std::exception_ptr failure;
        for (SqliteBackend* backend : std::as_const(closed)) {
            try {
                backend->OpenDatabase();
            } catch (...) {
                failure = failure ? failure : std::current_exception();
            }
        }
        if (failure)
            std::rethrow_exception(failure);
    };
    for (SqliteBackend* backend : OpenBackends::OnThisThread(path_)) {
        if (!backend->CloseDatabase()) {
            reopen();
            return false;
        }
        closed << backend;
    }
    bool moved = false;
    try {
        moved = MoveOverDatabase(staged, path_);
    } catch (...) {
        reopen();
        throw;
    }
    reopen();
    return moved;
}

sqlite3* SqliteHandle(TAdsConnection& connection)
{
    auto* backend = dynamic_cast<SqliteBackend*>(&connection.Engine());
    if (!backend)
        throw EAdsDatabaseError(AdsErrorKind::NotSupported, "The connection is not a Local one");
    return backend->Handle();
}

} // namespace ads
