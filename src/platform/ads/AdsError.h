#pragma once
// The one exception type of the data layer. Every failure of the database, of a statement, of a
// filter or of a table operation raises EAdsDatabaseError with a readable message; when the database
// engine reported the failure, its own message and result code are carried unchanged.
#include <QString>
#include <stdexcept>

namespace ads {

// What kind of failure it was, for callers that react to one in particular.
enum class AdsErrorKind {
    Engine, // the database engine refused (its message and code are in the exception)
    LoginRefused, // unknown user or wrong password
    ForeignDatabase, // the server's database holds another program's objects and none of the layer's
    NotConnected, // the connection is closed
    WrongThread, // a connection used by a thread other than the one that connected it
    TableNotFound, // no such table and no definition to create it from
    TableLocked, // another connection or process holds the table (exclusive open, pack, restructure)
    RecordLocked, // another connection or process is editing the record
    IndexNotFound,
    FieldNotFound,
    BadName, // a table, field or index name that is not allowed
    BadValue, // a value that does not fit its field
    BadState, // an operation that the cursor's state does not allow (Post while browsing, ...)
    Syntax, // a filter, key expression, column list or statement that cannot be read
    NotSupported, // a stored procedure that is not installed, a statement form the layer does not map
    Io, // a file operation (backup, lock file) failed
    DuplicateKey, // two keys of a unique index the case-blind rule takes for one (the file is unchanged)
};

class EAdsDatabaseError : public std::runtime_error {
public:
    EAdsDatabaseError(AdsErrorKind kind, const QString& message, int engineCode = 0);

    AdsErrorKind Kind() const { return kind_; }
    // The engine's extended result code, 0 when the layer itself raised.
    int EngineCode() const { return engineCode_; }
    QString Message() const { return QString::fromUtf8(what()); }

private:
    AdsErrorKind kind_;
    int engineCode_;
};

// Raised by event handlers to stop the operation they run in without an error message (a
// before-insert handler that refuses the new row, for instance).
class EAdsAbort : public std::exception {
public:
    const char* what() const noexcept override { return "Operation aborted"; }
};

[[noreturn]] void Abort();

} // namespace ads
