#pragma once
// A MariaDB server of the test's own: a data folder in a temporary folder, a free loopback port and a
// unix socket beside the data, run as the current user, started on first use and ended with the test
// program however it ends. The administrator (root, no password) is reached through the socket.
//
//     MariaDbServer& server = MariaDbServer::Instance();
//     if (!server.Available()) GTEST_SKIP() << server.Reason();
//     server.Run("CREATE DATABASE shop");
//     QString rows = server.Query("SELECT * FROM shop.items"); // one line per row, tab-separated
#include <QString>
#include <sys/types.h>

class MariaDbServer {
public:
    static MariaDbServer& Instance();
    ~MariaDbServer();

    // Starts the server (again, after Stop).
    bool Available();
    QString Reason() const { return reason_; }
    // Runs SQL as the administrator; a failure ends the test program.
    void Run(const QString& sql);
    // The rows a query returns, one line per row, fields separated by tabs, no header.
    QString Query(const QString& sql);
    // Ends the server at once, as a crash or a pulled cable would; its data stays for a restart.
    void Stop();
    int Port() const { return port_; }
    QString Socket() const { return base_ + "/mariadb.sock"; }
    QString Folder() const { return base_; }

private:
    MariaDbServer() = default;
    bool Prepare();
    bool Launch();
    void Remove();

    bool prepared_ = false;
    bool running_ = false;
    QString reason_;
    QString server_;
    QString client_;
    QString base_;
    int port_ = 0;
    pid_t serverPid_ = 0;
};
