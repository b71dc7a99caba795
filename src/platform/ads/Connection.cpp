#include "platform/ads/Connection.h"

#include "platform/ads/AdsError.h"
#include "platform/ads/DataSet.h"
#include "platform/ads/Dictionary.h"
#include "platform/ads/ProcedureHost.h"
#include "platform/ads/SqlFunctions.h"
#include "platform/ads/TableLocks.h"
#include "platform/ads/TableNames.h"
#include "platform/vcl/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostInfo>
#include <atomic>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ads {

namespace {

    std::atomic<bool> showDeleted { false };

    constexpr int kBusyTimeoutMs = 5000;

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

} // namespace

TAdsConnection::TAdsConnection() = default;

TAdsConnection::~TAdsConnection()
{
    try {
        Disconnect();
    } catch (...) {
    }
}

QString TAdsConnection::ServerName() const { return QHostInfo::localHostName(); }

QString TAdsConnection::DatabaseFile() const { return QDir(connectPath_).filePath(kDatabaseFileName); }

void TAdsConnection::Connect()
{
    if (db_)
        return;
    if (serverType_ == TAdsServerType::Remote)
        throw EAdsDatabaseError(AdsErrorKind::NotSupported, "Remote database servers are not supported yet");
    if (connectPath_.isEmpty() && aliasName_.compare("TalvexServerDB", Qt::CaseInsensitive) == 0)
        connectPath_ = vcl::DatabaseFolder();
    if (connectPath_.isEmpty())
        throw EAdsDatabaseError(AdsErrorKind::NotConnected, "No database folder is set for the connection");
    if (!QDir().mkpath(connectPath_))
        throw EAdsDatabaseError(AdsErrorKind::Io, QString("Cannot create the database folder %1").arg(connectPath_));

    const QString databaseFile = QFileInfo(DatabaseFile()).absoluteFilePath();
    CheckDatabaseFilesUsable(connectPath_, databaseFile);
    const QByteArray file = databaseFile.toUtf8();
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(
        file.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = QString("Cannot open the database %1: %2")
                                    .arg(QString::fromUtf8(file), QString::fromUtf8(sqlite3_errmsg(db)));
        sqlite3_close_v2(db);
        throw EAdsDatabaseError(AdsErrorKind::Engine, message, rc);
    }
    db_ = db;
    owner_ = std::this_thread::get_id();
    try {
        sqlite3_extended_result_codes(db_, 1);
        sqlite3_busy_timeout(db_, kBusyTimeoutMs);
        Execute("PRAGMA journal_mode=WAL");
        Execute("PRAGMA synchronous=NORMAL");
        // Read the file through memory mapping and keep more pages: walks over large tables are
        // bound by page reads otherwise.
        Execute("PRAGMA mmap_size=1073741824");
        Execute("PRAGMA cache_size=-32768");
        RegisterSqlFunctions(db_);
        locks_ = std::make_unique<TableLocks>(QDir(connectPath_).filePath("TALVEXDATA.lck"));
        TAdsDictionary::EnsureCatalogue(*this);
        CheckLogin();
    } catch (...) {
        CloseDatabase();
        throw;
    }
    if (AfterConnect)
        AfterConnect();
}

void TAdsConnection::CheckLogin()
{
    if (IsAdministrator())
        return;
    if (!Dictionary().CheckPassword(username_, password_))
        throw EAdsDatabaseError(AdsErrorKind::LoginRefused,
            QString("The user name or password is not valid for user \"%1\"").arg(username_));
}

bool IsReservedUserName(const QString& user)
{
    const QString name = user.trimmed();
    return name.isEmpty() || name.compare(kAdministratorUser, Qt::CaseInsensitive) == 0;
}

bool TAdsConnection::IsAdministrator() const
{
    return free_ || username_.isEmpty() || username_.compare(kAdministratorUser, Qt::CaseInsensitive) == 0;
}

void TAdsConnection::Disconnect()
{
    if (!db_)
        return;
    CheckThread();
    if (procedureHost_)
        procedureHost_->Disconnecting(*this);
    for (TAdsDataSet* dataSet : QSet<TAdsDataSet*>(dataSets_))
        dataSet->Close();
    CloseDatabase();
    if (AfterDisconnect)
        AfterDisconnect();
}

void TAdsConnection::CloseDatabase()
{
    if (transactionDepth_ > 0) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        transactionDepth_ = 0;
    }
    for (sqlite3_stmt* stmt : std::as_const(idleStatements_))
        sqlite3_finalize(stmt);
    idleStatements_.clear();
    dictionary_.reset();
    locks_.reset();
    sqlite3_close_v2(db_);
    db_ = nullptr;
}

bool TAdsConnection::IsAlive()
{
    if (!db_)
        return false;
    try {
        Statement probe(*this, "SELECT count(*) FROM sqlite_master");
        probe.Step();
        return true;
    } catch (const EAdsDatabaseError&) {
        return false;
    }
}

sqlite3* TAdsConnection::Handle()
{
    if (!db_)
        throw EAdsDatabaseError(AdsErrorKind::NotConnected, "The database connection is not open");
    CheckThread();
    return db_;
}

void TAdsConnection::CheckThread() const
{
    if (db_ && std::this_thread::get_id() != owner_)
        throw EAdsDatabaseError(AdsErrorKind::WrongThread,
            "A database connection was used by a thread other than the one that opened it");
}

TAdsDictionary& TAdsConnection::Dictionary()
{
    Handle();
    if (!dictionary_)
        dictionary_ = std::make_unique<TAdsDictionary>(*this);
    return *dictionary_;
}

TableLocks& TAdsConnection::Locks()
{
    Handle();
    return *locks_;
}

void TAdsConnection::ChangeOwnPassword(const QString& current, const QString& replacement)
{
    if (IsAdministrator())
        throw EAdsDatabaseError(AdsErrorKind::BadState, "The administrator has no password to change");
    if (!Dictionary().CheckPassword(username_, current))
        throw EAdsDatabaseError(AdsErrorKind::LoginRefused, "The current password is not correct");
    Dictionary().StorePassword(username_, replacement);
    password_ = replacement;
}

bool TAdsConnection::HasOpenCursor(const QString& sqlTable) const
{
    for (const TAdsDataSet* dataSet : dataSets_) {
        if (dataSet->Active() && dataSet->SqlTableName().compare(sqlTable, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

sqlite3_stmt* TAdsConnection::BorrowStatement(const QString& sql, bool& cached)
{
    sqlite3* db = Handle();
    if (auto it = idleStatements_.find(sql); it != idleStatements_.end()) {
        sqlite3_stmt* stmt = it.value();
        idleStatements_.erase(it);
        cached = true;
        return stmt;
    }
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* stmt = nullptr;
    const int rc = sqlite3_prepare_v3(db, text.constData(), text.size(), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    if (rc != SQLITE_OK)
        ThrowEngineError(db, rc, {});
    if (!stmt)
        throw EAdsDatabaseError(AdsErrorKind::Syntax, "The statement is empty");
    cached = true;
    return stmt;
}

void TAdsConnection::ReturnStatement(sqlite3_stmt* stmt, bool cached)
{
    if (!stmt)
        return;
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    if (!cached || !db_ || idleStatements_.size() > 256) {
        sqlite3_finalize(stmt);
        return;
    }
    const QString sql = QString::fromUtf8(sqlite3_sql(stmt));
    if (idleStatements_.contains(sql))
        sqlite3_finalize(stmt); // a second copy, borrowed while the first was in use
    else
        idleStatements_.insert(sql, stmt);
}

int TAdsConnection::Execute(const QString& sql, const QVariantList& params)
{
    Statement statement(*this, sql);
    for (int i = 0; i < params.size(); ++i)
        statement.Bind(i + 1, params[i]);
    return statement.Execute();
}

void TAdsConnection::BeginTransaction()
{
    Handle();
    if (transactionDepth_ == 0)
        Execute("BEGIN IMMEDIATE");
    else
        Execute(QString("SAVEPOINT ads_%1").arg(transactionDepth_));
    ++transactionDepth_;
}

void TAdsConnection::Commit()
{
    if (transactionDepth_ == 0)
        throw EAdsDatabaseError(AdsErrorKind::BadState, "Commit without a transaction");
    if (transactionDepth_ == 1)
        Execute("COMMIT");
    else
        Execute(QString("RELEASE ads_%1").arg(transactionDepth_ - 1));
    --transactionDepth_;
}

void TAdsConnection::Rollback()
{
    if (transactionDepth_ == 0)
        throw EAdsDatabaseError(AdsErrorKind::BadState, "Rollback without a transaction");
    --transactionDepth_;
    if (transactionDepth_ == 0) {
        Execute("ROLLBACK");
    } else {
        Execute(QString("ROLLBACK TO ads_%1").arg(transactionDepth_));
        Execute(QString("RELEASE ads_%1").arg(transactionDepth_));
    }
}

void TAdsConnection::SetShowDeleted(bool show) { showDeleted = show; }
bool TAdsConnection::ShowDeleted() { return showDeleted; }

TAdsTransaction::TAdsTransaction(TAdsConnection& connection)
    : connection_(connection)
{
    connection_.BeginTransaction();
}

TAdsTransaction::~TAdsTransaction()
{
    if (!done_) {
        try {
            connection_.Rollback();
        } catch (...) {
        }
    }
}

void TAdsTransaction::Commit()
{
    connection_.Commit();
    done_ = true;
}

} // namespace ads
