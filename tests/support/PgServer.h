#pragma once
// A PostgreSQL server of the test's own: a cluster in a temporary folder on a free loopback port,
// trusting loopback connections only, started on first use and stopped when the test program ends.
// As root the server runs as the system user scripts/setup creates (the server refuses root).
// The server is a child of the test program and ends with it, however the program ends.
//
//     PgServer& server = PgServer::Instance();
//     if (!server.Available()) GTEST_SKIP() << server.Reason();
//     QString conninfo = server.NewDatabase();   // "host=127.0.0.1 port=... dbname=t3 user=talvex"
#include <QString>
#include <sys/types.h>

class PgServer {
public:
    static PgServer& Instance();
    ~PgServer();

    bool Available();
    // Why the server is not available.
    QString Reason() const { return reason_; }
    // Creates an empty database and returns its connection string.
    QString NewDatabase();
    // Runs statements on a database (a connection string NewDatabase gave) with the server's own
    // client, as another program would; the rows it prints, one a line, values joined by "|".
    QString Psql(const QString& database, const QString& sql) const;
    // The connection string of a database that does not exist / of a closed port.
    QString MissingDatabase() const;
    QString ClosedPort() const;
    QString BinFolder() const { return bin_; }
    int Port() const { return port_; }
    // The server's process id (0 when it does not run).
    pid_t ServerPid() const { return serverPid_; }
    // Stops the server as an administrator's restart does (every session ends, the data stays);
    // StartAgain brings it back on the same port.
    void StopForRestart();
    bool StartAgain();

private:
    PgServer() = default;
    bool Start();
    void Stop();
    bool Launch(uid_t owner, gid_t group);
    bool OwnerOfServer(uid_t* owner, gid_t* group);

    bool tried_ = false;
    bool running_ = false;
    QString reason_;
    QString bin_;
    QString base_;
    QString data_;
    QString runAs_; // empty: this user
    int port_ = 0;
    pid_t serverPid_ = 0;
    int databases_ = 0;
};
