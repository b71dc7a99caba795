#pragma once
// A prepared statement borrowed from its connection's cache: bound, stepped, read, and given back
// (reset, bindings cleared) when it goes out of scope. Values cross as QVariant at the edges only;
// the hot paths read columns directly.
#include <QByteArray>
#include <QString>
#include <QVariant>

namespace ads {

class TAdsConnection;
class BackendStatement;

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
    int ParameterCount() const;
    // The name of a ":name" parameter without its mark; empty for "?".
    QString ParameterName(int position) const;

    // Steps once: true when a row is available.
    bool Step();
    // Runs to the end and returns the number of rows changed. Cursors of the connection re-read
    // their rows afterwards; a caller that writes many rows in a row may pass noteWrite false and
    // call TAdsConnection::NoteWrite once at the end.
    int Execute(bool noteWrite = true);

    int ColumnCount() const;
    QString ColumnName(int column) const;
    QString ColumnDeclaredType(int column) const;
    QString ColumnStorageType(int column) const;
    qint64 Int(int column) const;
    QString Text(int column) const;
    QVariant Value(int column) const;
    bool IsNull(int column) const;

    BackendStatement& Handle() const { return *stmt_; }
    const QString& Sql() const { return sql_; }

private:
    TAdsConnection& connection_;
    QString sql_;
    BackendStatement* stmt_ = nullptr;
};

// Binds a value for the engine: the one place where Qt values become engine values.
void BindVariant(BackendStatement& stmt, int position, const QVariant& value);

} // namespace ads
