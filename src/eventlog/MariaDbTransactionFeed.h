#pragma once
// The transaction feed on a MySQL or MariaDB server, through the MariaDB client library: one row of
// reader_control.reader_halvorine per stored transaction. Where the server is comes from the
// settings; the password never does: the client library reads it from the user's option file (group
// [talvex-feed] of ~/.my.cnf, mode 0600), as the server's own tools read theirs.
#include "eventlog/TransactionFeed.h"

#include <QString>
#include <memory>

struct TQuillowConnection;
struct TQuillowTable;

struct TransactionFeedEndpoint {
    QString Host; // empty with a socket
    unsigned Port = 3306;
    QString Socket; // a unix socket of a server on this machine
    QString Database;
    QString User;
    QString OptionFile; // empty: the client library's own option files
    QString OptionGroup = "talvex-feed";
    unsigned TimeoutSeconds = 5; // connect, read and write: a hung server cannot hold the intake long

    // The setting Config/TransactionFeedServer: "host", "host:port" or the path of a unix socket.
    // Database and user are the connection's.
    static TransactionFeedEndpoint FromSettings(const TQuillowConnection& connection);
    void SetServer(const QString& server);
};

class MariaDbTransactionFeed : public TransactionFeed {
public:
    // Writes into the table on its connection, whose Connected flag and after-connect and
    // after-disconnect events follow the feed.
    MariaDbTransactionFeed(TQuillowTable& table, TransactionFeedEndpoint endpoint);
    ~MariaDbTransactionFeed() override;

    bool Connect() override;
    bool Connected() const override;
    void Append(const TransactionFeedRow& row) override;
    void MarkDown() override;
    QString LastError() const override { return lastError_; }

private:
    struct Session;
    void Close();

    TQuillowTable& table_;
    TQuillowConnection& connection_;
    TransactionFeedEndpoint endpoint_;
    std::unique_ptr<Session> session_;
    QString lastError_;
};
