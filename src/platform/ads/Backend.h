#pragma once
// The database engine behind a connection. The layer writes one SQL for every engine (the embedded
// engine's syntax, with "?" and ":name" parameters); an engine that reads SQL otherwise translates
// it in its own backend. What cannot be written once (the catalogue, record numbers, table locks,
// backups, the functions the layer adds) is asked of the backend.
//
//     BackendStatement* statement = backend.Borrow("SELECT x FROM t WHERE y = ?");
//     statement->BindInt(1, 7);
//     while (statement->Step()) { ... statement->ColumnInt(0) ... }
//     backend.Return(statement);                 // reset, bindings cleared, kept for the next use
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <string>

namespace ads {

// Kinds of a value read from a column. 0 is kept for "not read" (see RowWindow.h).
enum ValueKind : int { kValueInteger = 1, kValueReal = 2, kValueText = 3, kValueBlob = 4, kValueNull = 5 };

// A value read from a column: its kind, with the integer or real, or for text and bytes their length
// and offset in a buffer of the reader's.
struct Cell {
    int type = 0; // a ValueKind, or 0 for not read
    quint32 length = 0;
    union {
        qint64 integer = 0;
        double real;
        quint64 offset;
    };
};

class BackendStatement {
public:
    virtual ~BackendStatement() = default;
    virtual const QString& Sql() const = 0;

    virtual int ParameterCount() const = 0;
    // The name of the parameter at a 1-based position without its mark (":name" gives "name"), empty
    // for "?".
    virtual QString ParameterName(int position) const = 0;
    virtual void BindNull(int position) = 0;
    virtual void BindInt(int position, qint64 value) = 0;
    virtual void BindDouble(int position, double value) = 0;
    virtual void BindText(int position, const char* utf8, int length) = 0;
    virtual void BindBlob(int position, const char* data, int length) = 0;

    // Runs the statement at its first call; true while a row is available. Raises EAdsDatabaseError
    // with the engine's message.
    virtual bool Step() = 0;
    // Back to before the first step; bindings cleared.
    virtual void Reset() = 0;
    // Rows changed by the statement's last run.
    virtual qint64 Changes() const = 0;

    virtual int ColumnCount() const = 0;
    virtual QString ColumnName(int column) const = 0;
    // The column's type as the layer declares it (see FieldDefs.h), empty for an expression.
    virtual QString ColumnDeclaredType(int column) const = 0;
    // The engine's type for a column of the statement's rows that no table declares (an expression),
    // to keep its values in a table of their own; empty when the layer's memo type holds anything.
    virtual QString ColumnStorageType(int column) const = 0;
    // The value of a column of the current row: its kind, with integer, real or data/length filled
    // as the kind says. Data (UTF-8 text or bytes) stays valid until the next step.
    virtual int ColumnValue(int column, qint64& integer, double& real, const char*& data, int& length) const = 0;
    // Columns 0 .. count - 1 of the current row into cells, text and bytes appended to arena: one
    // call a row for readers of many rows.
    virtual void ReadColumns(int count, Cell* cells, std::string& arena) const
    {
        for (int c = 0; c < count; ++c) {
            double real = 0;
            const char* data = nullptr;
            int length = 0;
            Cell& cell = cells[c];
            cell.type = ColumnValue(c, cell.integer, real, data, length);
            if (cell.type == kValueReal) {
                cell.real = real;
            } else if (cell.type == kValueText || cell.type == kValueBlob) {
                cell.length = static_cast<quint32>(length);
                cell.offset = arena.size();
                if (length)
                    arena.append(data, cell.length);
            }
        }
    }
};

struct BackendIndex {
    QString sqlName;
    bool unique = false;
    QStringList keyColumns;
};

struct BackendColumn {
    QString name;
    QString declaredType; // as FieldDefs.h declares it
};

class Backend {
public:
    virtual ~Backend() = default;

    virtual BackendStatement* Borrow(const QString& sql) = 0;
    virtual void Return(BackendStatement* statement) = 0;
    // The record number of the row the last INSERT added.
    virtual qint64 LastInsertId() = 0;
    // Whether the database still answers.
    virtual bool IsAlive() = 0;
    // Called now and then while a statement runs; returning false stops the statement. An empty
    // function removes the handler.
    virtual void SetProgressHandler(std::function<bool()> handler) = 0;
    // Ends an open transaction without raising (the connection is closing).
    virtual void AbandonTransaction() = 0;

    // The catalogue: table names are SQL names; the layer's own columns are included.
    virtual bool TableExists(const QString& sqlTable) = 0;
    virtual QList<BackendColumn> Columns(const QString& sqlTable) = 0;
    virtual QList<BackendIndex> Indexes(const QString& sqlTable) = 0;
    // Called after the layer created columns, so that Columns gives back their names and declared
    // types as defined.
    virtual void NoteColumns(const QString& sqlTable, const QList<BackendColumn>& columns) = 0;
    // Called after rows were copied into a table with their record numbers, so that new rows
    // number on after them.
    virtual void RecNosCopied(const QString& sqlTable) = 0;
    // The definition of the record-number column in CREATE TABLE.
    virtual QString RecNoColumnDefinition() const = 0;
    // The schema of the connection's temporary tables, as written before a table name ("temp").
    virtual QString TempSchema() const = 0;

    // Holds the database's schema lock until the open transaction ends: connections that create
    // tables or change the dictionary take it first, so that workstations starting at once build
    // the database one after the other.
    virtual void LockSchema() = 0;

    // Table open locks shared by every connection on the database. Changes this connection's hold
    // on the key from one level to another (Shared/Exclusive, or none); false when another
    // connection's hold conflicts.
    virtual bool ChangeLock(const QString& key, int from, int to) = 0;

    // Writes a consistent copy of the database into file (an empty file made for it), without the
    // tables leaveOut names (SQL names, upper case; none when it is empty) / replaces the database
    // with such a copy.
    virtual void Backup(const QString& file, const std::function<bool(const QString& sqlTable)>& leaveOut) = 0;
    virtual void Restore(const QString& file) = 0;
};

// Levels for ChangeLock.
inline constexpr int kLockNone = 0;
inline constexpr int kLockShared = 1;
inline constexpr int kLockExclusive = 2;

} // namespace ads
