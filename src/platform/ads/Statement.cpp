/*
 * Holds one backend statement borrowed from the connection's engine for the life of a Statement,
 * and converts values both ways. BindVariant turns a QVariant into an engine binding; the column
 * readers ask ColumnValue which kind the value has (integer, real, text, blob or null) and convert
 * it to the type wanted. Execute steps to the end, reads the change count, resets the statement
 * and tells the connection a write happened.
 */
#include "platform/ads/Statement.h"

#include "platform/ads/AdsError.h"
#include "platform/ads/Backend.h"
#include "platform/ads/Connection.h"

#include <QDate>
#include <QDateTime>

namespace ads {

namespace {

    // The server's text type cannot hold a NUL character and would end the text there; neither
    // backend stores one, so a text is the same on both.
    QByteArray TextBytes(const QString& text)
    {
        // Checked on every text bind, so a NUL raises BadValue on both backends instead of cutting
        // the text short on one.
        if (text.contains(QChar(0)))
            throw EAdsDatabaseError(AdsErrorKind::BadValue, "A text value may not contain a NUL character");
        return text.toUtf8();
    }

} // namespace

void BindVariant(BackendStatement& stmt, int position, const QVariant& value)
{
    // An invalid QVariant and a typed null both bind NULL.
    if (!value.isValid() || value.isNull())
        return stmt.BindNull(position);
    switch (value.typeId()) {
    case QMetaType::Bool:
        return stmt.BindInt(position, value.toBool() ? 1 : 0);
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::UChar:
        // Every integer kind widens through toLongLong to the engine's 64-bit integer.
        return stmt.BindInt(position, value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return stmt.BindDouble(position, value.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return stmt.BindBlob(position, bytes.constData(), static_cast<int>(bytes.size()));
    }
    case QMetaType::QDate: {
        // Dates and date-times bind as text; the date-time keeps whole seconds only, so
        // 10:15:30.750 binds as "10:15:30" after its date.
        const QByteArray text = value.toDate().toString("yyyy-MM-dd").toUtf8();
        return stmt.BindText(position, text.constData(), static_cast<int>(text.size()));
    }
    case QMetaType::QDateTime: {
        const QByteArray text = value.toDateTime().toString("yyyy-MM-dd HH:mm:ss").toUtf8();
        return stmt.BindText(position, text.constData(), static_cast<int>(text.size()));
    }
    default: {
        // Any other type, QString among them, binds as its toString text and passes the NUL check.
        const QByteArray text = TextBytes(value.toString());
        return stmt.BindText(position, text.constData(), static_cast<int>(text.size()));
    }
    }
}

Statement::Statement(TAdsConnection& connection, const QString& sql)
    : connection_(connection)
    , sql_(sql)
{
    stmt_ = connection_.Engine().Borrow(sql);
}

// Returned to the engine's cache while connected; otherwise this object deletes the statement
// itself.
Statement::~Statement()
{
    // The connection may have closed meanwhile (a statement outliving a failed connect).
    if (connection_.IsConnected())
        connection_.Engine().Return(stmt_);
    else
        delete stmt_;
}

void Statement::Bind(int position, const QVariant& value) { BindVariant(*stmt_, position, value); }

void Statement::BindInt(int position, qint64 value) { stmt_->BindInt(position, value); }

void Statement::BindText(int position, const QString& value)
{
    const QByteArray text = TextBytes(value);
    stmt_->BindText(position, text.constData(), static_cast<int>(text.size()));
}

int Statement::ParameterCount() const { return stmt_->ParameterCount(); }
QString Statement::ParameterName(int position) const { return stmt_->ParameterName(position); }

bool Statement::Step() { return stmt_->Step(); }

int Statement::Execute(bool noteWrite)
{
    // Rows are stepped through and discarded; Changes is read before Reset.
    while (Step()) { }
    const int changes = static_cast<int>(stmt_->Changes());
    stmt_->Reset();
    if (noteWrite)
        connection_.NoteWrite();
    return changes;
}

int Statement::ColumnCount() const { return stmt_->ColumnCount(); }
QString Statement::ColumnName(int column) const { return stmt_->ColumnName(column); }
QString Statement::ColumnDeclaredType(int column) const { return stmt_->ColumnDeclaredType(column); }
QString Statement::ColumnStorageType(int column) const { return stmt_->ColumnStorageType(column); }

// A real is cut toward zero (2.9 gives 2, -2.9 gives -2); text is trimmed and parsed, so " 42 "
// gives 42 and "4x" gives 0; a blob or NULL gives 0.
qint64 Statement::Int(int column) const
{
    qint64 integer = 0;
    double real = 0;
    const char* data = nullptr;
    int length = 0;
    switch (stmt_->ColumnValue(column, integer, real, data, length)) {
    case kValueInteger:
        return integer;
    case kValueReal:
        return static_cast<qint64>(real);
    case kValueText:
        return QByteArray(data, length).trimmed().toLongLong();
    default:
        return 0;
    }
}

QString Statement::Text(int column) const
{
    qint64 integer = 0;
    double real = 0;
    const char* data = nullptr;
    int length = 0;
    switch (stmt_->ColumnValue(column, integer, real, data, length)) {
    case kValueInteger:
        return QString::number(integer);
    case kValueReal:
        // Up to 15 significant digits in %g style: 0.1 gives "0.1", 1e20 gives "1e+20".
        return QString::number(real, 'g', 15);
    case kValueText:
    // Blob bytes are read as UTF-8 text like a text value.
    case kValueBlob:
        return QString::fromUtf8(data, length);
    default:
        return {};
    }
}

QVariant Statement::Value(int column) const
{
    qint64 integer = 0;
    double real = 0;
    const char* data = nullptr;
    int length = 0;
    // Integers come back as qlonglong; NULL gives an invalid QVariant.
    switch (stmt_->ColumnValue(column, integer, real, data, length)) {
    case kValueInteger:
        return QVariant(static_cast<qlonglong>(integer));
    case kValueReal:
        return QVariant(real);
    case kValueText:
        return QVariant(QString::fromUtf8(data, length));
    case kValueBlob:
        return QVariant(QByteArray(data, length));
    default:
        return {};
    }
}

bool Statement::IsNull(int column) const
{
    qint64 integer = 0;
    double real = 0;
    const char* data = nullptr;
    int length = 0;
    return stmt_->ColumnValue(column, integer, real, data, length) == kValueNull;
}

} // namespace ads
