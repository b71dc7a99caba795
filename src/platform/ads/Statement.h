#pragma once
// A prepared statement borrowed from its connection's cache: bound, stepped, read, and given back
// (reset, bindings cleared) when it goes out of scope. Values cross as QVariant at the edges only;
// the hot paths read columns directly.
#include <QByteArray>
#include <QString>
#include <QVariant>
#include <sqlite3.h>

namespace ads {

class TAdsConnection;

class Statement {
public:
    Statement(TAdsConnection& connection, const QString& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Binds by 1-based position. QString binds as text, QByteArray as a blob, bool as 0/1, QDate as
    // "yyyy-MM-dd", an invalid QVariant as NULL.
    void Bind(int position, const QVariant& value);
    void BindInt(int position, qint64 value);
    void BindText(int position, const QString& value);
    int ParameterCount() const { return sqlite3_bind_parameter_count(stmt_); }
    int ParameterIndex(const QString& name) const;

    // Steps once: true when a row is available.
    bool Step();
    // Runs to the end and returns the number of rows changed. Cursors of the connection re-read
    // their rows afterwards; a caller that writes many rows in a row may pass noteWrite false and
    // call TAdsConnection::NoteWrite once at the end.
    int Execute(bool noteWrite = true);

    int ColumnCount() const { return sqlite3_column_count(stmt_); }
    qint64 Int(int column) const { return sqlite3_column_int64(stmt_, column); }
    QString Text(int column) const;
    QVariant Value(int column) const;
    bool IsNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

    sqlite3_stmt* Handle() const { return stmt_; }
    const QString& Sql() const { return sql_; }

private:
    TAdsConnection& connection_;
    QString sql_;
    sqlite3_stmt* stmt_ = nullptr;
    bool cached_ = false;
};

// Binds a value for the engine: the one place where Qt values become engine values.
void BindVariant(sqlite3* db, sqlite3_stmt* stmt, int position, const QVariant& value);

} // namespace ads
