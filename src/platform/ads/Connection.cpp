/*
 * Opens and closes a connection to one database: a local one through SqliteBackend in a folder, or
 * a remote one through PgBackend named by a connection string. It also keeps the per-connection
 * state that the cursors share. Connect resolves the alias, the folder and the
 * Config/DatabaseServer setting into one backend. ConnectTo then records the owning thread, builds
 * the table locks, ensures the catalogue and checks the login, and undoes all of it if any step
 * throws. Engine guards every later use with the connected and same-thread checks, and
 * transactions nest as savepoints inside one outer transaction.
 */
#include "platform/ads/Connection.h"

#include "platform/ads/AdsError.h"
#include "platform/ads/DataSet.h"
#include "platform/ads/Dictionary.h"
#include "platform/ads/ProcedureHost.h"
#include "platform/ads/PgBackend.h"
#include "platform/ads/SqliteBackend.h"
#include "platform/ads/TableLocks.h"
#include "platform/ads/TableNames.h"
#include "platform/vcl/AppPaths.h"
#include "platform/vcl/Registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostInfo>
#include <atomic>

namespace ads {

namespace {

    // Process-wide rather than per connection, and atomic because connections owned by different
    // threads all read it through ShowDeleted.
    std::atomic<bool> showDeleted { false };

} // namespace

TAdsConnection::TAdsConnection() = default;

// Disconnect can throw, for example WrongThread from CheckThread or an error from the procedure
// host or a cursor's Close. A destructor must not let that escape, so any error is dropped here.
TAdsConnection::~TAdsConnection()
{
    try {
        Disconnect();
    } catch (...) {
    }
}

QString TAdsConnection::ServerName() const { return QHostInfo::localHostName(); }

QString TAdsConnection::DatabaseFile() const { return QDir(connectPath_).filePath(kDatabaseFileName); }

// Connect on an open connection does nothing, so settings changed since then only apply after a
// Disconnect.
void TAdsConnection::Connect()
{
    if (backend_)
        return;
    if (serverType_ == TAdsServerType::Remote)
        return ConnectTo(nullptr);
    // The alias fills only an empty folder: a path given with SetConnectPath wins over it.
    if (connectPath_.isEmpty() && aliasName_.compare("TalvexServerDB", Qt::CaseInsensitive) == 0)
        connectPath_ = vcl::DatabaseFolder();
    if (connectPath_.isEmpty())
        throw EAdsDatabaseError(AdsErrorKind::NotConnected, "No database folder is set for the connection");
    // The program's database lives on a server when the setting names one.
    if (QDir(connectPath_).absolutePath() == QDir(vcl::DatabaseFolder()).absolutePath()) {
        const QString server = vcl::Registry::ReadString("Config", "DatabaseServer").trimmed();
        if (!server.isEmpty()) {
            // The switch to Remote is stored on the object, so a later Connect after Disconnect
            // goes straight to the server without reading the setting again. Paths are compared as
            // absolute paths, so a relative path to the same folder also matches.
            serverType_ = TAdsServerType::Remote;
            serverConnection_ = server;
            return ConnectTo(nullptr);
        }
    }
    // mkpath also succeeds when the folder already exists. Only a folder that cannot be created
    // throws, and it does so before any backend is built.
    if (!QDir().mkpath(connectPath_))
        throw EAdsDatabaseError(AdsErrorKind::Io, QString("Cannot create the database folder %1").arg(connectPath_));

    ConnectTo(std::make_unique<SqliteBackend>(connectPath_, DatabaseFile()));
}

void TAdsConnection::ConnectTo(std::unique_ptr<Backend> backend)
{
    if (!backend) {
        if (serverConnection_.trimmed().isEmpty())
            throw EAdsDatabaseError(AdsErrorKind::NotConnected, "No database server is set for the Remote connection");
        backend = std::make_unique<PgBackend>(serverConnection_);
    }
    backend_ = std::move(backend);
    // The owner is recorded before the catalogue and login steps, because they go through Engine
    // and CheckThread, which compare the calling thread against it.
    owner_ = std::this_thread::get_id();
    try {
        locks_ = std::make_unique<TableLocks>(*backend_);
        // If any step here fails, the catch below drops locks, dictionary and backend. IsConnected
        // is then false again and AfterConnect is not called.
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
    // Administrators skip the password check entirely; that includes every free connection and an
    // empty user name.
    if (IsAdministrator())
        return;
    if (!Dictionary().CheckPassword(username_, password_))
        throw EAdsDatabaseError(AdsErrorKind::LoginRefused,
            QString("The user name or password is not valid for user \"%1\"").arg(username_));
}

// The name is trimmed before comparing, so " adssys " is reserved, and an all-blank name trims to
// empty and is reserved too.
bool IsReservedUserName(const QString& user)
{
    const QString name = user.trimmed();
    return name.isEmpty() || name.compare(kAdministratorUser, Qt::CaseInsensitive) == 0;
}

bool TAdsConnection::IsAdministrator() const
{
    // Compares the user name as stored, without trimming and ignoring case: "adssys" and "" both
    // count as administrator.
    return free_ || username_.isEmpty() || username_.compare(kAdministratorUser, Qt::CaseInsensitive) == 0;
}

void TAdsConnection::Disconnect()
{
    if (!backend_)
        return;
    // A Disconnect from a foreign thread raises before anything is closed.
    CheckThread();
    // The procedure host hears first, while the database and cursors are still open.
    if (procedureHost_)
        procedureHost_->Disconnecting(*this);
    // Iterates a copy, because each Close calls Unregister, which removes the cursor from
    // dataSets_.
    for (TAdsDataSet* dataSet : QSet<TAdsDataSet*>(dataSets_))
        dataSet->Close();
    CloseDatabase();
    if (AfterDisconnect)
        AfterDisconnect();
}

void TAdsConnection::CloseDatabase()
{
    // An open transaction is abandoned through the backend and the depth reset, so the next
    // connection starts outside any transaction.
    if (transactionDepth_ > 0) {
        backend_->AbandonTransaction();
        transactionDepth_ = 0;
    }
    // The dictionary and locks go before the backend, because the locks were built on *backend_.
    dictionary_.reset();
    locks_.reset();
    backend_.reset();
}

// Returns false when not connected, but raises WrongThread when called from another thread.
bool TAdsConnection::IsAlive()
{
    if (!backend_)
        return false;
    CheckThread();
    return backend_->IsAlive();
}

Backend& TAdsConnection::Engine()
{
    if (!backend_)
        throw EAdsDatabaseError(AdsErrorKind::NotConnected, "The database connection is not open");
    CheckThread();
    return *backend_;
}

void TAdsConnection::CheckThread() const
{
    if (backend_ && std::this_thread::get_id() != owner_)
        throw EAdsDatabaseError(AdsErrorKind::WrongThread,
            "A database connection was used by a thread other than the one that opened it");
}

// Built lazily on first use after each connect and dropped by CloseDatabase. Engine raises first
// when the connection is closed or foreign.
TAdsDictionary& TAdsConnection::Dictionary()
{
    Engine();
    if (!dictionary_)
        dictionary_ = std::make_unique<TAdsDictionary>(*this);
    return *dictionary_;
}

TableLocks& TAdsConnection::Locks()
{
    Engine();
    return *locks_;
}

// password_ also takes the new value, so a later Connect of this object logs in with it.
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

// Binding starts at position 1: params[0] goes to the first "?".
int TAdsConnection::Execute(const QString& sql, const QVariantList& params)
{
    Statement statement(*this, sql);
    for (int i = 0; i < params.size(); ++i)
        statement.Bind(i + 1, params[i]);
    return statement.Execute();
}

// Trace: at depth 0 BEGIN IMMEDIATE gives depth 1. A second Begin issues SAVEPOINT ads_1 and gives
// depth 2. Commit at depth 2 releases ads_1, and Commit at depth 1 issues COMMIT. The savepoint
// name is always one less than the depth after its Begin.
void TAdsConnection::BeginTransaction()
{
    Engine();
    if (transactionDepth_ == 0)
        Execute("BEGIN IMMEDIATE");
    else
        Execute(QString("SAVEPOINT ads_%1").arg(transactionDepth_));
    ++transactionDepth_;
}

void TAdsConnection::Commit()
{
    // The depth drops only after the statement succeeds, so a failed COMMIT or RELEASE leaves the
    // level open for a Rollback.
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
    // Decrements first. At depth 2 it rolls back to and releases ads_1, the savepoint the second
    // Begin made; at depth 1 it ends the whole transaction.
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

// done_ is set only after Commit succeeds, so a Commit that throws is still followed by a Rollback
// here. Errors from that Rollback are dropped, since a destructor must not throw.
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
