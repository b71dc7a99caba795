/*
 * Sends stored transactions to a MySQL or MariaDB table, one row each, through the client
 * library's prepared statements. The endpoint comes from the Config/TransactionFeedServer setting
 * plus the connection's database and user. Connect opens a session and prepares one ten-column
 * INSERT, and publishes the session only after both succeed. Append binds a row to that statement
 * and runs it, so it needs a successful Connect first. Close, reached through MarkDown, drops the
 * session and passes the change to the shared connection's Connected flag and its after-disconnect
 * event.
 */
#include "eventlog/MariaDbTransactionFeed.h"

#include "data/QuillowFeed.h"

#include "platform/vcl/Registry.h"

#include <QRegularExpression>
#include <array>
#include <mysql.h>
#include <stdexcept>

namespace {

// Number of parameters in the INSERT and the size of Append's bind array; it must match the ten
// column names and placeholders of the prepared statement.
constexpr int FeedColumns = 10;

// The table name goes into the statement's text: a plain identifier only.
bool PlainIdentifier(const QString& name)
{
    // A letter or underscore, then up to 63 letters, digits or underscores. "reader_halvorine"
    // passes; "a-b" or any name holding a backquote fails, so the name cannot leave the backquoted
    // identifier it is pasted into.
    static const QRegularExpression plain("^[A-Za-z_][A-Za-z0-9_]{0,63}$");
    return plain.match(name).hasMatch();
}

} // namespace

// Owns the two client-library handles. The destructor closes the statement before its connection,
// and it also closes a half-built session that has a connection but no statement.
struct MariaDbTransactionFeed::Session {
    MYSQL* mysql = nullptr;
    MYSQL_STMT* insert = nullptr;

    ~Session()
    {
        if (insert)
            mysql_stmt_close(insert);
        if (mysql)
            mysql_close(mysql);
    }
};

// Example: "db1:3307" gives Host "db1" and Port 3307. "db1" or "db1:x" gives Host as written and
// leaves Port as it was (3306 by default). A path such as "/run/mysqld/mysqld.sock" sets only
// Socket. A colon at position 0 is not taken as a port separator.
void TransactionFeedEndpoint::SetServer(const QString& server)
{
    const QString text = server.trimmed();
    Host.clear();
    Socket.clear();
    if (text.startsWith('/')) {
        Socket = text;
        return;
    }
    const int colon = text.lastIndexOf(':');
    bool numeric = false;
    const uint port = colon > 0 ? text.mid(colon + 1).toUInt(&numeric) : 0;
    if (numeric && port > 0 && port < 65536) {
        Host = text.left(colon);
        Port = port;
    } else {
        Host = text;
    }
}

TransactionFeedEndpoint TransactionFeedEndpoint::FromSettings(const TQuillowConnection& connection)
{
    TransactionFeedEndpoint endpoint;
    endpoint.SetServer(vcl::Registry::ReadString("Config", "TransactionFeedServer"));
    endpoint.Database = connection.DatabaseName;
    endpoint.User = connection.Username;
    return endpoint;
}

MariaDbTransactionFeed::MariaDbTransactionFeed(TQuillowTable& table, TransactionFeedEndpoint endpoint)
    : table_(table)
    , connection_(*table.Connection)
    , endpoint_(std::move(endpoint))
{
}

// Unlike Close, this clears the connection's Connected flag without firing AfterDisconnect.
MariaDbTransactionFeed::~MariaDbTransactionFeed()
{
    session_.reset();
    connection_.Connected = false;
}

bool MariaDbTransactionFeed::Connected() const
{
    return session_ != nullptr;
}

// A second call while connected does nothing. Every early return drops the local session, whose
// destructor closes the handles it already holds, so session_ stays null and LastError says why.
bool MariaDbTransactionFeed::Connect()
{
    if (session_)
        return true;
    lastError_.clear();
    if (endpoint_.Host.isEmpty() && endpoint_.Socket.isEmpty()) {
        lastError_ = "no server is set for the transaction feed (Config/TransactionFeedServer)";
        return false;
    }
    if (!PlainIdentifier(table_.TableName)) {
        lastError_ = "the feed's table name is not a plain name";
        return false;
    }
    auto session = std::make_unique<Session>();
    session->mysql = mysql_init(nullptr);
    if (!session->mysql) {
        lastError_ = "out of memory";
        return false;
    }
    MYSQL* mysql = session->mysql;
    const unsigned timeout = endpoint_.TimeoutSeconds;
    mysql_options(mysql, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
    mysql_options(mysql, MYSQL_OPT_READ_TIMEOUT, &timeout);
    mysql_options(mysql, MYSQL_OPT_WRITE_TIMEOUT, &timeout);
    const QByteArray optionFile = endpoint_.OptionFile.toLocal8Bit();
    const QByteArray optionGroup = endpoint_.OptionGroup.toUtf8();
    if (!optionFile.isEmpty())
        mysql_options(mysql, MYSQL_READ_DEFAULT_FILE, optionFile.constData());
    if (!optionGroup.isEmpty())
        mysql_options(mysql, MYSQL_READ_DEFAULT_GROUP, optionGroup.constData());
    mysql_options(mysql, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    // With a socket set, the socket protocol is requested explicitly, and the empty Host goes to
    // the connect call as nullptr.
    if (!endpoint_.Socket.isEmpty()) {
        const unsigned protocol = MYSQL_PROTOCOL_SOCKET;
        mysql_options(mysql, MYSQL_OPT_PROTOCOL, &protocol);
    }

    const QByteArray host = endpoint_.Host.toUtf8();
    const QByteArray socket = endpoint_.Socket.toLocal8Bit();
    const QByteArray user = endpoint_.User.toUtf8();
    const QByteArray database = endpoint_.Database.toUtf8();
    // No password here: the option file gives it.
    if (!mysql_real_connect(mysql, host.isEmpty() ? nullptr : host.constData(), user.constData(), nullptr,
            database.constData(), endpoint_.Port, socket.isEmpty() ? nullptr : socket.constData(), 0)) {
        lastError_ = QString::fromUtf8(mysql_error(mysql));
        return false;
    }
    // The table name is pasted in as text because identifiers cannot be bound; PlainIdentifier has
    // already checked it. The statement is prepared once here and reused by every Append.
    const QByteArray statement
        = QString("INSERT INTO `%1` (LOCATION, READER_ID, DATE_TIME, TRANS_TYPE, STR_TRANS, "
                  "TRANS_CAT, USER_ID, LASTNAME, FIRSTNAME, USRGRP_ID) "
                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
              .arg(table_.TableName)
              .toUtf8();
    session->insert = mysql_stmt_init(mysql);
    if (!session->insert
        || mysql_stmt_prepare(
               session->insert, statement.constData(), static_cast<unsigned long>(statement.size()))
            != 0) {
        lastError_ = session->insert ? QString::fromUtf8(mysql_stmt_error(session->insert))
                                     : QString::fromUtf8(mysql_error(mysql));
        return false;
    }
    // The session becomes visible only once the statement is prepared, so Connected() never
    // reports a session that Append cannot use. AfterConnect runs last, with the flag already set.
    session_ = std::move(session);
    connection_.Connected = true;
    if (connection_.AfterConnect)
        connection_.AfterConnect();
    return true;
}

// Throws std::runtime_error when the feed is not connected or when binding or executing fails. A
// failed row leaves the session open, so the caller decides whether to call MarkDown.
void MariaDbTransactionFeed::Append(const TransactionFeedRow& row)
{
    if (!session_)
        throw std::runtime_error("the transaction feed is not connected");
    // The binds point into these UTF-8 copies and lengths, so they must live until execution.
    // Indices 0 to 5 are Location, ReaderId, StrTrans, LastName, FirstName and UsrGrpId, which is
    // not the column order.
    std::array<QByteArray, 6> texts { row.Location.toUtf8(), row.ReaderId.toUtf8(), row.StrTrans.toUtf8(),
        row.LastName.toUtf8(), row.FirstName.toUtf8(), row.UsrGrpId.toUtf8() };
    std::array<unsigned long, 6> lengths {};
    for (std::size_t i = 0; i < texts.size(); ++i)
        lengths[i] = static_cast<unsigned long>(texts[i].size());
    int transType = row.TransType;
    int transCat = row.TransCat;
    int userId = row.UserId;
    MYSQL_TIME when {};
    when.year = static_cast<unsigned>(row.DateTime.date().year());
    when.month = static_cast<unsigned>(row.DateTime.date().month());
    when.day = static_cast<unsigned>(row.DateTime.date().day());
    when.hour = static_cast<unsigned>(row.DateTime.time().hour());
    when.minute = static_cast<unsigned>(row.DateTime.time().minute());
    when.second = static_cast<unsigned>(row.DateTime.time().second());
    when.time_type = MYSQL_TIMESTAMP_DATETIME;
    // An invalid DateTime sends DATE_TIME as NULL, and the server then ignores the fields filled
    // in above.
    my_bool noDate = row.DateTime.isValid() ? 0 : 1;

    std::array<MYSQL_BIND, FeedColumns> bind {};
    const auto text = [&](MYSQL_BIND& b, std::size_t index) {
        b.buffer_type = MYSQL_TYPE_STRING;
        b.buffer = texts[index].data();
        b.buffer_length = lengths[index];
        b.length = &lengths[index];
    };
    const auto integer = [](MYSQL_BIND& b, int& value) {
        b.buffer_type = MYSQL_TYPE_LONG;
        b.buffer = &value;
    };
    // The binds follow the statement's column order, so text index 2 (StrTrans) goes to bind 4,
    // between TRANS_TYPE and TRANS_CAT.
    text(bind[0], 0);
    text(bind[1], 1);
    bind[2].buffer_type = MYSQL_TYPE_DATETIME;
    bind[2].buffer = &when;
    bind[2].is_null = &noDate;
    integer(bind[3], transType);
    text(bind[4], 2);
    integer(bind[5], transCat);
    integer(bind[6], userId);
    text(bind[7], 3);
    text(bind[8], 4);
    text(bind[9], 5);

    MYSQL_STMT* insert = session_->insert;
    if (mysql_stmt_bind_param(insert, bind.data()) != 0 || mysql_stmt_execute(insert) != 0)
        throw std::runtime_error(mysql_stmt_error(insert));
}

void MariaDbTransactionFeed::MarkDown()
{
    Close();
}

// Does nothing when no session is open, so AfterDisconnect fires once per connected period.
void MariaDbTransactionFeed::Close()
{
    if (!session_)
        return;
    session_.reset();
    connection_.Connected = false;
    if (connection_.AfterDisconnect)
        connection_.AfterDisconnect();
}
