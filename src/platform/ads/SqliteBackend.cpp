#include "platform/ads/SqliteBackend.h"

#include "platform/ads/AdsError.h"
#include "platform/ads/Connection.h"
#include "platform/ads/SqlFunctions.h"
#include "platform/ads/StagedRestore.h"
#include "platform/ads/WriteTurns.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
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
        return db;
    }

    QString ArgText(sqlite3_value* value)
    {
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
        return text ? QString::fromUtf8(text, sqlite3_value_bytes(value)) : QString();
    }

    void ResultText(sqlite3_context* context, const QString& text)
    {
        const QByteArray bytes = text.toUtf8();
        sqlite3_result_text(context, bytes.constData(), bytes.size(), SQLITE_TRANSIENT);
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
        ResultText(context, XbaseStr(sqlite3_value_double(argv[0]), width, decimals));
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
{
    const QString path = QFileInfo(databaseFile).absoluteFilePath();
    CheckDatabaseFilesUsable(folder, path);
    const QByteArray file = path.toUtf8();
    const int rc = sqlite3_open_v2(
        file.constData(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const QString message
            = QString("Cannot open the database %1: %2").arg(path, QString::fromUtf8(sqlite3_errmsg(db_)));
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw EAdsDatabaseError(AdsErrorKind::Engine, message, rc);
    }
    try {
        sqlite3_extended_result_codes(db_, 1);
        const QString lockFile = QDir(folder).filePath("TALVEXDATA.lck");
        lockFd_ = ::open(lockFile.toLocal8Bit().constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (lockFd_ < 0)
            throw EAdsDatabaseError(AdsErrorKind::Io,
                QString("Cannot open the lock file %1: %2").arg(lockFile, QString::fromLocal8Bit(std::strerror(errno))));
        turns_ = std::make_unique<WriteTurns>(lockFd_);
        sqlite3_busy_handler(db_, &SqliteBackend::Busy, turns_.get());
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
        RegisterSqlFunctions(db_);
    } catch (...) {
        sqlite3_close_v2(db_);
        turns_.reset();
        if (lockFd_ >= 0)
            ::close(lockFd_);
        throw;
    }
}

SqliteBackend::~SqliteBackend()
{
    for (Stmt* stmt : std::as_const(idle_))
        delete stmt;
    sqlite3_close_v2(db_);
    turns_.reset();
    if (lockFd_ >= 0)
        ::close(lockFd_);
}

int SqliteBackend::Busy(void* turns, int attempt) { return static_cast<WriteTurns*>(turns)->Wait(attempt) ? 1 : 0; }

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

void SqliteBackend::Backup(const QString& target, const std::function<bool(const QString& sqlTable)>& leaveOut)
{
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
    } catch (...) {
        turns_->Done();
        sqlite3_close_v2(source);
        throw;
    }
    sqlite3_close_v2(source);
}

sqlite3* SqliteHandle(TAdsConnection& connection)
{
    auto* backend = dynamic_cast<SqliteBackend*>(&connection.Engine());
    if (!backend)
        throw EAdsDatabaseError(AdsErrorKind::NotSupported, "The connection is not a Local one");
    return backend->Handle();
}

} // namespace ads
