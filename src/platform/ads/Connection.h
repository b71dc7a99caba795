#pragma once
// A connection to the database of one database folder.
//
//     TAdsConnection connection;
//     connection.SetAliasName("TalvexServerDB");      // or SetConnectPath(folder)
//     connection.SetUsername(operatorName);
//     connection.SetPassword(password);
//     connection.Connect();                          // raises EAdsDatabaseError when refused
//
// Local connections keep the database in one SQLite file in the folder (created with an empty
// dictionary on first connect). Remote connections reach a database on a PostgreSQL server, named by
// a libpq connection string (SetServerType(Remote) and SetServerConnection("host=... dbname=...")):
// everything the layer offers behaves the same on both.
//
// A connection to the program's database folder (the alias "TalvexServerDB" or that folder's path)
// is Remote on the server the setting Config/DatabaseServer names, when it names one.
//
// Users: the administrator (user name empty or kAdministratorUser) needs no password on a Local
// database; any other user name must be a dictionary user with a matching password. A free connection
// (SetFreeConnection(true)) reaches the bare folder for restructuring: it creates no table from the
// dictionary and reports dictionary version 0.0.
//
// A connection belongs to the thread that connected it; using it from another thread raises.
#include "platform/ads/Statement.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <thread>

namespace ads {

class Backend;
class TAdsDataSet;
class TAdsDictionary;
class TableLocks;
class TAdsProcedureHost;

inline constexpr const char* kAdministratorUser = "ADSSYS";

// Whether user is one of the names the layer keeps for itself: empty or blank, and kAdministratorUser
// in any case, with or without blanks around it. No dictionary user has such a name.
bool IsReservedUserName(const QString& user);

enum class TAdsServerType { Local, Remote };

class TAdsConnection {
public:
    TAdsConnection();
    ~TAdsConnection();
    TAdsConnection(const TAdsConnection&) = delete;
    TAdsConnection& operator=(const TAdsConnection&) = delete;

    // Settings, read by Connect.
    void SetConnectPath(const QString& folder) { connectPath_ = folder; }
    QString ConnectPath() const { return connectPath_; }
    // An alias names the folder instead of a path: "TalvexServerDB" is the program's database folder.
    void SetAliasName(const QString& alias) { aliasName_ = alias; }
    QString AliasName() const { return aliasName_; }
    void SetUsername(const QString& user) { username_ = user; }
    QString Username() const { return username_; }
    void SetPassword(const QString& password) { password_ = password; }
    void SetServerType(TAdsServerType type) { serverType_ = type; }
    // The server database of a Remote connection (a libpq connection string; no password in it is
    // needed: libpq reads ~/.pgpass and service files).
    void SetServerConnection(const QString& connection) { serverConnection_ = connection; }
    QString ServerConnection() const { return serverConnection_; }
    TAdsServerType ServerType() const { return serverType_; }
    QString ConnectionType() const { return serverType_ == TAdsServerType::Local ? "Local" : "Remote"; }
    QString ServerName() const;
    void SetFreeConnection(bool free) { free_ = free; }
    bool IsFreeConnection() const { return free_; }

    void Connect();
    // Closes every table and query open on the connection, then the database.
    void Disconnect();
    bool IsConnected() const { return backend_ != nullptr; }
    // Whether the database still answers (the periodic liveness check).
    bool IsAlive();
    bool IsAdministrator() const;

    // Events, called after a successful Connect and after Disconnect.
    std::function<void()> AfterConnect;
    std::function<void()> AfterDisconnect;

    TAdsDictionary& Dictionary();

    // Changes the logged-in user's own password; the current one must be given.
    void ChangeOwnPassword(const QString& current, const QString& replacement);

    // Transactions. Nested Begin calls join the outer transaction; only the outermost commits.
    void BeginTransaction();
    void Commit();
    void Rollback();
    bool InTransaction() const { return transactionDepth_ > 0; }

    // Runs one statement of the engine's own SQL (no dialect mapping) with positional parameters.
    int Execute(const QString& sql, const QVariantList& params = {});

    // Deleted rows are hidden from every cursor unless this process-wide switch is on.
    static void SetShowDeleted(bool show);
    static bool ShowDeleted();

    // Stored procedures run through a host (the procedure library); none is installed by default.
    void SetProcedureHost(std::shared_ptr<TAdsProcedureHost> host) { procedureHost_ = std::move(host); }
    TAdsProcedureHost* ProcedureHost() const { return procedureHost_.get(); }

    // For the layer itself: the engine behind the connection (raises when not connected).
    Backend& Engine();
    QString DatabaseFile() const;
    TableLocks& Locks();
    // Counts writes made through this connection; cursors re-read their rows when it moves.
    quint64 WriteGeneration() const { return writeGeneration_; }
    void NoteWrite() { ++writeGeneration_; }
    void Register(TAdsDataSet* dataSet) { dataSets_.insert(dataSet); }
    void Unregister(TAdsDataSet* dataSet) { dataSets_.remove(dataSet); }
    // Whether a cursor of this connection has the table open.
    bool HasOpenCursor(const QString& sqlTable) const;
    void CheckThread() const;

private:
    void ConnectTo(std::unique_ptr<Backend> backend);
    void CheckLogin();
    void CloseDatabase();

    QString connectPath_;
    QString aliasName_;
    QString username_;
    QString password_;
    QString serverConnection_;
    TAdsServerType serverType_ = TAdsServerType::Local;
    bool free_ = false;

    std::unique_ptr<Backend> backend_;
    std::thread::id owner_;
    std::unique_ptr<TAdsDictionary> dictionary_;
    std::unique_ptr<TableLocks> locks_;
    std::shared_ptr<TAdsProcedureHost> procedureHost_;
    QSet<TAdsDataSet*> dataSets_;
    quint64 writeGeneration_ = 0;
    int transactionDepth_ = 0;
};

// Holds a transaction for a scope: commits when Commit is called, rolls back otherwise.
class TAdsTransaction {
public:
    explicit TAdsTransaction(TAdsConnection& connection);
    ~TAdsTransaction();
    void Commit();

private:
    TAdsConnection& connection_;
    bool done_ = false;
};

} // namespace ads
